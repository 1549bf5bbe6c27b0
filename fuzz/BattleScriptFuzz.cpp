// A battle script as a battle runs it: the input is "t.bin" of "bscp.arc" (a loose file of the
// data folder, which wins over the archive), started and run for at most a thousand commands on a
// battle work without windows, over the scenario's variables with "rv", for a fighter whose skill
// mode takes the motions. Whatever the bytes, the runs end, fail or wait; the call stack never
// passes its bound.
#include <cstdint>
#include <string_view>

#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlescript/BattleScript.h"
#include "Game/battlepart/battlescripthandler/BattleScriptCommandTable.h"
#include "Lib/app/Log.h"
#include "fuzz/support/FuzzInput.h"

namespace {

constexpr int kRuns = 8;

struct SVariables {
    CScenarioVariableNameList globalNames, localNames;
    CScenarioVariable globals, locals;

    SVariables() {
        if (FAILED(localNames.Add(u"rv", 0)) || FAILED(globals.Init(16, &globalNames)) ||
            FAILED(locals.Init(64, &localNames)))
            __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzSupport::Quiet();
    static SVariables variables;
    FuzzSupport::WriteData("bscp/t.bin", std::string_view(reinterpret_cast<const char*>(data), size));

    CBattleScript script;
    if (FAILED(script.Init(&variables.globals, &variables.locals, 0x8000, GetBattleScriptCommandTable(),
                           BATTLE_SCRIPT_COMMAND_COUNT, nullptr)))
        __builtin_trap();
    if (FAILED(script.LoadAndStart(u"t"))) return 0;
    CBattleChar actor;
    actor.SetEditMode(BATTLE_MODE_SKILL);
    CWork_Battle work;
    work.m_pCurrentChar = &actor;
    // Runs of at most BATTLE_SCRIPT_RUN_LIMIT commands; a wait is asked again as the next frame.
    for (int i = 0; i < kRuns; ++i) {
        const HRESULT hr = script.Run(nullptr, &work);
        if (script.GetFile().GetCallDepth() > BATTLE_SCRIPT_CALL_DEPTH) __builtin_trap();
        if (hr != 1) break;
    }
    return 0;
}
