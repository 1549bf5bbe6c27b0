// The script commands that drive the global screen-object manager: create, delete, show, place,
// turn, fade, colour and picture setters, key-frame moves and fades, and the waits for a picture
// load and for a motion. Each command takes the object type and a local id; local id 0 means
// every object of the type. A missing object or a bad opacity or picture value is logged and the
// script goes on; a bad alignment, blend mode, a type without a range for local id 0, or a failed
// load or motion set-up ends the scenario task. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

// Motions of motion id 1 to 10 live under module key id + 10.
constexpr DWORD OBJECT_MOTION_KEY_BASE = 10;
constexpr DWORD OBJECT_MOTION_ID_MAX = 10;

// What ObjectImageLoadWait keeps while its targets load.
class CQavWork_ObjectImageLoadWait : public IScriptCommandWork {
public:
    BYTE type = 0;
    DWORD localId = 0;
    bool blocking = false;
};

// What ObjectMoveWait keeps while the motion runs.
class CQavWork_ObjectMoveWait : public IScriptCommandWork {
public:
    DWORD objectId = 0;
    DWORD moduleKey = 0;
    bool finishOnInput = false;
};

// The waits' frame functions: no wait work is E_POINTER, one of another class 0x80040204.
HRESULT ScriptObjectImageLoadWaitFrameProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptObjectMoveWaitFrameProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);

// Puts the handlers above into their slots of an adventure command table (slots at or beyond
// `count` are left out).
void SetObjectScriptCommands(ScriptCommandHandler* table, DWORD count);
