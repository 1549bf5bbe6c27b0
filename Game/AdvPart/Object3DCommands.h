// The script commands of the adventure's 3D object: create it on a layer, wait for its scene,
// show, move its camera, remove it, and start, wait for and end its sub-animation. Each reads its
// parameters, acts on the adventure work or the object's task and steps on in the same frame,
// except the waits. A failure (no object, a bad name) is logged and ends the scenario with it.
// Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

namespace AdvPart {

// The sub-animation wait's record: skipping or interrupt input may end the animation.
class CQavWork_Object3DSubAnimWait : public IScriptCommandWork {
public:
    BYTE skippable = 0;
};

HRESULT Object3DCreateProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
// Polls itself while the object's pack still loads.
HRESULT Object3DLoadWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT Object3DShowProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT Object3DDeleteProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT Object3DEyeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT Object3DLookAtProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT Object3DFovProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT Object3DSubAnimeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
// A looping sub-animation steps on at once; otherwise SubAnimWaitProc waits for its end.
HRESULT Object3DSubAnimeWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT Object3DNopProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT Object3DSubAnimeEndProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
// E_NOTIMPL.
HRESULT UnimplementedProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
// Each frame: the wait work must be a CQavWork_Object3DSubAnimWait (none: E_POINTER, another
// class: 0x80040204, logged); a skippable wait ends the animation on skip or interrupt input;
// steps on (continuing) once the animation no longer plays.
HRESULT SubAnimWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);

}  // namespace AdvPart

void SetObject3DScriptCommands(ScriptCommandHandler* table, DWORD count);
