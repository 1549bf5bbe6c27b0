// The extras part: a state sequence on the root task, entered from the title with a mode, whose
// frame task loads the common image, cross-fades in from the title, keeps the menu background
// behind the screens, runs one screen (gallery, recollection, music room) at a time, switches
// between them on their word and, when a screen leaves, waits for the background and the
// cross-fade to be gone before it ends; the root task then returns to the title. Main thread only.
#pragma once

#include "Game/AppendixPart/AppendixCommon.h"

constexpr LONG EXTRAS_BGM = 15;
constexpr DWORD EXTRAS_FRAME_MOVE_PRIORITY = 10;
constexpr DWORD EXTRAS_FRAME_DRAW_PRIORITY = 0;
constexpr DWORD EXTRAS_CROSS_FADE_MS = 500;
constexpr DWORD EXTRAS_CROSS_FADE_PRIORITY = 0xFE002710;

// The part's work on the root task: the frame task's slot.
class CTWork_AppendixPart : public CTWork_GamePart {};

// The frame's work.
class CTWork_Appendix : public ITaskWork {
public:
    // Kills the screen, the cross-fade and the background; releases the common image.
    ~CTWork_Appendix() override;

    // Mode 0, 1 or 2 (else logged, E_INVALIDARG): the frame's functions, the common image, the
    // entry cross-fade when the interface animation is on, a 0 ms next frame.
    HRESULT Setup(CTaskInfo* task, DWORD mode);
    // Message 16 of the current screen: {screen, type, value} (EExtrasMessage).
    int OnMessage(const STaskResultMsg* message);

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pScreen = nullptr;
    CTaskInfo* m_pCrossFade = nullptr;
    CTaskInfo* m_pMenuBg = nullptr;
    DWORD m_Mode = EXTRAS_MODE_CG;
    CAppendixCommonRes m_Res;
};

// The title's results 3, 4 and 5: the extras in mode 0, 1 or 2; a failure is a fatal error report.
STaskResult StartExtrasCgState(CTaskInfo* task);
STaskResult StartExtrasRecollectionState(CTaskInfo* task);
STaskResult StartExtrasMusicState(CTaskInfo* task);
// Game part 3; a work still on the root task is a logged box and E_FAIL; BGM 15; the part work,
// the wait screen hidden at once, the frame task; then ExtrasPartWaitState.
HRESULT StartExtrasPart(CTaskInfo* task, DWORD mode);
// While the frame task lives; then ReturnToTitle.
STaskResult ExtrasPartWaitState(CTaskInfo* task);

// The frame task under the parent (move priority 10, draw priority 0), set up for the mode.
HRESULT CreateExtrasFrameTask(CTaskInfo** slot, CTaskInfo* parent, DWORD mode);

// The frame's states: the previous screen killed and the background started (unless alive or
// leaving), then the mode's screen, idle while it runs; when leaving, the end once the cross-fade
// and the background are gone.
STaskResult ExtrasOpenModeState(CTaskInfo* task);
STaskResult ExtrasStartModeState(CTaskInfo* task);
STaskResult ExtrasIdleState(CTaskInfo* task);
STaskResult ExtrasLeaveState(CTaskInfo* task);
int OnExtrasFrameMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg);
