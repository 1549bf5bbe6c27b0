// The part sign: script command 256 announces a part of the story with one of the battle's mode
// displays over the adventure screen, and the script waits until it has ended. The command's wait
// work owns the sign's task and the sign's task owns the display, so a step elsewhere (which
// deletes the wait work) takes both away. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"
#include "Common/TaskSystem/TaskUtility.h"

namespace AdvPart {

constexpr DWORD PART_SIGN_DRAW_PRIORITY = 0x600276E;
constexpr DWORD PART_SIGN_KINDS = 3;

class CQavWork_DebugPartSign : public IScriptCommandWork {
public:
    // Kills the sign's task.
    ~CQavWork_DebugPartSign() override;
    DWORD paramCount = 1;
    CTaskInfo* sign = nullptr;
};

enum EDebugPartSignPhase : DWORD {
    PART_SIGN_PHASE_NONE = 0,
    PART_SIGN_PHASE_START,  // the display starts (kind 0, 1, 2: mode 4, 3, 2)
    PART_SIGN_PHASE_SHOWN,  // the task ends once the display has ended
};

class CTWork_DebugPartSign : public ITaskWork {
public:
    // Kills the display's task.
    ~CTWork_DebugPartSign() override;
    // Kind 3 or more: E_INVALIDARG (logged). A display left from before is killed; hidden; the
    // start phase.
    HRESULT Setup(CTaskInfo* task, DWORD movePriority, DWORD drawPriority, DWORD kind);
    HRESULT RunPhase();

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pDisplay = nullptr;
    EDebugPartSignPhase m_Phase = PART_SIGN_PHASE_NONE;
    DWORD m_Kind = 0;
    DWORD m_DrawPriority = 0;
};

// The sign's task in the slot under the parent, set up; E_OUTOFMEMORY when the task or its work
// can't be made, else the set-up's result (the task destroyed; logged).
HRESULT CreateDebugPartSignTask(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                                DWORD kind);

// While the sign lives the script waits; then it passes the command and its parameter record.
HRESULT DebugPartSignWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);

}  // namespace AdvPart

void SetDebugPartSignScriptCommands(ScriptCommandHandler* table, DWORD count);
