// The prologue's script while the logo part stands in for the adventure: "main" runs in a
// scenario task under the part with the engine's standard, arithmetic and screen-object commands,
// so that the script itself makes the night sky and the bust-ups and moves and fades them. Its
// notes stand in for the text command: the script stops at each until the part has shown that
// line and moved on from it, so that a wait of the script (a motion) holds the next line.
// Main thread only.
#pragma once

#include "Common/SaveControl/LocalSceneParam.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/TaskSystem/TaskUtility.h"

constexpr DWORD PROLOGUE_SCRIPT_MOVE_PRIORITY = 5;  // before the screen objects it moves

// What the script and the part tell each other about the notes.
struct SPrologueLineGate {
    DWORD reached = 0;  // notes the script has come to
    DWORD passed = 0;   // notes the part has let it pass
};

// What the script runs on; it belongs to the part's work, which ends the task before it goes.
class CPrologueScriptState : public ITaskWork {
public:
    ~CPrologueScriptState() override;

    SPrologueLineGate gate;
    CScenarioVariable locals;
    CLocalSceneParam scene;
};

// The scenario task in the slot under the parent, running "main" from its start over the state's
// local set and scene (made the current ones while none is); the state is the task's owner.
// Failures are logged and returned, with the task ended.
HRESULT StartPrologueScript(CTaskInfo** slot, CTaskInfo* parent, CPrologueScriptState* state);
