/*
 * Builds the table of battle script handlers on the first call, letting the four command groups
 * fill in their own slots, and hands out the same array afterwards. Slots start as null, and a
 * slot set by two groups would keep the later one's handler.
 */
#include "Game/battlepart/battlescripthandler/BattleScriptCommandTable.h"

#include <array>

#include "Common/cdreader/BattleCommandTable.h"
#include "Game/battlepart/battlescripthandler/BattleCalcCommands.h"
#include "Game/battlepart/battlescripthandler/BattleCharaCommands.h"
#include "Game/battlepart/battlescripthandler/BattleFlowCommands.h"
#include "Game/battlepart/battlescripthandler/BattleTextCommands.h"

static_assert(BATTLE_SCRIPT_COMMAND_COUNT == BATTLE_COMMAND_SLOTS);

const BattleScriptCommandHandler* GetBattleScriptCommandTable() {
    static const std::array<BattleScriptCommandHandler, BATTLE_SCRIPT_COMMAND_COUNT> table = [] {
        std::array<BattleScriptCommandHandler, BATTLE_SCRIPT_COMMAND_COUNT> t{};
        SetBattleFlowCommands(t.data());
        SetBattleCalcCommands(t.data());
        SetBattleTextCommands(t.data());
        SetBattleCharaCommands(t.data());
        return t;
    }();
    return table.data();
}
