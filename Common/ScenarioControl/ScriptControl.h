// Moving a running script between files and labels: goto, call and return over the call stack
// kept in the scene parameters. A call's frame names the calling file and the return point that
// marks the call command; returning reopens that file there and steps over the call and its
// parameters. Main thread only.
#pragma once

#include "Common/SaveControl/LocalSceneParam.h"
#include "Common/TaskSystem/TaskInfo.h"

// The running file's name, a return point, a file or label: longer is refused.
constexpr DWORD SCRIPT_NAME_MAX = SCENE_NAME_MAX;

// Moves the cursor: with a file (non-empty) that file is started at its beginning, with a label
// (non-empty) the cursor goes to it, with neither to the beginning of the running file; the
// cursor's offset is stored in the scene. The caller then starts at the cursor
// (StartScenarioAtCursor). E_INVALIDARG (logged) without task or scene; a file that can't be
// started logs both messages and answers the start's error; a missing label E_FAIL (logged).
HRESULT ScenarioGoto(CTaskInfo* task, CLocalSceneParam* scene, const WCHAR* file, const WCHAR* label);
// Pushes a frame {running file, return point, source line, no argument level} and goes to the
// target as ScenarioGoto. E_INVALIDARG (logged) without task, scene or label; a name or return
// point above 128 characters 0x8007007A (logged); E_OUTOFMEMORY.
HRESULT ScenarioCall(CTaskInfo* task, CLocalSceneParam* scene, const WCHAR* file, const WCHAR* label,
                     const WCHAR* returnLabel);
// Pops the top frame (and the argument level when the frame pushed one), reopens its file at its
// return point and steps over the call command, whose handler is then the next to run.
// E_CALL_STACK_EMPTY (logged) with nothing to return to; a file that can't be reopened answers
// its error.
HRESULT ScenarioReturn(CTaskInfo* task);
