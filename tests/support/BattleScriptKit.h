// Battle scripts for tests: the scenario world's variables (with "rv"), sources compiled against
// the battle's table into "<data>/bscp/<name>.bin", and a script initialised with the battle
// command table.
#pragma once

#include <string>

#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlescript/BattleScript.h"
#include "tests/support/ScenarioKit.h"

namespace TestSupport {

// The local variable that scripts name "rv".
constexpr DWORD BATTLE_TEST_RV = 499;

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

}  // namespace TestSupport
