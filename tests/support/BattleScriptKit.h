// Battle scripts for tests: the scenario world's variables (with "rv"), sources compiled against
// the battle's table into "<data>/bscp/<name>.bin", and a script initialised with the battle
// command table; for texts, the adventure's window world with the battle's message window.
#pragma once

#include <string>

#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlescript/BattleScript.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/ScenarioKit.h"

namespace TestSupport {

// The local variable that scripts name "rv".
constexpr DWORD BATTLE_TEST_RV = 499;

// Compiles the battle source into the data folder as "bscp/<name>.bin".
void WriteBattleScript(const CTempDir& data, const std::string& name, const std::string& source);

class CBattleScriptWorld {
public:
    CBattleScriptWorld();

    // Compiles the battle source as "<name>.bin" of "bscp.arc" (a loose file of the data folder).
    void Write(const std::string& name, const std::string& source) const;
    // Runs the script once with the world's battle work.
    HRESULT Run() { return script.Run(nullptr, &work); }
    // Local variable "lN" (and "rv", N 499).
    DWORD& Local(DWORD n) { return *world.locals.GetValuePtr(n); }

    CScenarioWorld world;
    CWork_Battle work;
    CBattleScript script;
};

// The window world of the adventure's tests (skin "Normal", fonts, fake clock, the scenario's
// variables) with the battle's message window in its sub-task slot, shown, and a script over the
// current variable sets. The battle control's flags start clear.
class CBattleTextWorld {
public:
    CBattleTextWorld();
    ~CBattleTextWorld();

    void Write(const std::string& name, const std::string& source) const {
        WriteBattleScript(adv.ui.dir, name, source);
    }
    // One frame of `ms`: the frame's moves, then a run of the script; the run's result.
    HRESULT Frame(DWORD ms = 16);
    CTaskInfo* Window() const;

    CAdvWorld adv;
    CWork_Battle work;
    CBattleScript script;
};

}  // namespace TestSupport
