// The adventure part: the root task's state that plays the scenario once a game has started. It
// owns one child, the adventure task (AdventureWork.h), waits for it, and when it reports how it
// ended (message 16) chooses the root task's next state: restore a save, start the adventure
// again over the current save data, or go back to the title. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

// The adventure task is the part's screen task (partTask).
class CTWork_AdvPart : public CTWork_GamePart {
public:
    // Releases the back log's picture; the base then ends the adventure task.
    ~CTWork_AdvPart() override;
};

// The part's entry state, installed by the game-start chain. A work still attached is the calling
// part's error: logged box, error result. A failed adventure start is a fatal report.
STaskResult AdvPartEnter(CTaskInfo* task);
// The root task's message function while the part runs: message 16 from the adventure task, kind
// 0 (load the slot of the value), 1 (again) or 2 (title); anything else is ignored.
int AdvPartMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg);
// Leaves the adventure (its save data and the game's hook, unless it starts again), then the part
// as every game part leaves (LeaveGamePart).
STaskResult AdvPartLeave(CTaskInfo* task);
// E_INVALIDARG for a null argument, 0x80040203 without a work, 0x80040204 for another work.
HRESULT GetAdvPartWork(CTaskInfo* task, CTWork_AdvPart** out);
