/*
 * Gathers the script handlers of all command groups into one table indexed by command id. The
 * table is built on the first request and then shared, so callers get the same pointer each time.
 * A caller must keep its ids below GetAdvCommandCount before it indexes the table.
 */
#include "Game/AdvPart/AdvCommandTable.h"

#include "Common/AdvObject/ObjectScriptCommands.h"
#include "Common/ScenarioControl/ScriptCalcCommands.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/BlockIndicatorCommands.h"
#include "Game/AdvPart/DebugPartSign.h"
#include "Game/AdvPart/EffectCommands.h"
#include "Game/AdvPart/HandOverCommands.h"
#include "Game/AdvPart/InquiryCommands.h"
#include "Game/AdvPart/Object3DCommands.h"
#include "Game/AdvPart/SaveCommands.h"
#include "Game/AdvPart/SceneStateCommands.h"
#include "Game/AdvPart/SoundCommands.h"
#include "Game/AdvPart/CharCommands.h"
#include "Game/AdvPart/ChoiceCommands.h"
#include "Game/AdvPart/TextCommands.h"
#include "Game/AdvPart/BgCommands.h"
#include "Game/AdvPart/BustupCommands.h"
#include "Game/AdvPart/TheaterCommands.h"
#include "Game/AdvPart/TransitionCommands.h"

namespace {

// The constructor passes the same array and its slot count to each group in turn, and each group
// enters its own handlers. The array starts out zeroed, so a slot that no group fills stays empty.
// Where two groups write the same slot, the later call wins, so the order of the calls matters.
struct SAdvCommands {
    ScriptCommandHandler table[SCRIPT_COMMAND_SLOTS] = {};
    SAdvCommands() {
        SetStandardScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetArithmeticScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetObjectScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetSoundScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetEffectScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetTextScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetChoiceScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetCharScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetBgScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetBustupScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetTransitionScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetBlockIndicatorScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetDebugPartSignScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetHandOverScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetTheaterScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetInquiryScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetObject3DScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetSceneStateScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetSaveScriptCommands(table, SCRIPT_COMMAND_SLOTS);
    }
};

// A function-local static is built once, on the first call, and lives until the program ends, so
// the pointer handed out stays valid. It also avoids depending on the order in which globals of
// other sources are initialised.
const SAdvCommands& InrCommands() {
    static const SAdvCommands commands;
    return commands;
}

}  // namespace

const ScriptCommandHandler* GetAdvCommandTable() {
    return InrCommands().table;
}

// This is the size of the table, not the number of filled slots: with 267 slots the valid ids run
// from 0 to 266.
DWORD GetAdvCommandCount() {
    return SCRIPT_COMMAND_SLOTS;
}
