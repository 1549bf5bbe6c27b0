// The wait icon: the small animated mark that tells the player the game waits (click to go on,
// page end, auto, skip, fast-forward, voice). The adventure takes an entry of the window skin from
// the message window, places it and hands both to the icon, which only animates and draws it. The
// adventure shows and hides the task. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Common/WindowControl/SkinInfo.h"

class CVTexture;

namespace AdvWindow {
class CSkinVTextureList;
}

struct SWaitIconCreateParams {
    DWORD movePriority;
    DWORD drawPriority;
};

class CTWork_WaitIcon : public ITaskWork {
public:
    // Only while shown and with frames: a frame of the interval or longer advances one frame,
    // the rest carried to the next.
    void Advance(DWORD elapsed);
    HRESULT Draw();

    AdvWindow::SWaitIconInfo m_Icon{};
    DWORD m_Time = 0;
    DWORD m_Frame = 0;
    INT m_X = 0;
    INT m_Y = 0;
    CVTexture* m_pTexture = nullptr;  // not owned
    WORD m_Opacity = 256;
    CTaskInfo* m_pTask = nullptr;
};

// E_INVALIDARG without a record; E_FAIL (task destroyed) when the task or its work can't be made.
// The task is added under the parent, hidden.
HRESULT CreateWaitIconTask(CTaskInfo** slot, CTaskInfo* parent, const SWaitIconCreateParams* params);
// The entry's image from the window's skin textures (their errors answered); the animation
// restarts only when the picture or its frames change, not for a new interval alone.
HRESULT WaitIconSetIcon(CTaskInfo* task, const AdvWindow::SWaitIconInfo* entry,
                        AdvWindow::CSkinVTextureList* textures, INT x, INT y);
HRESULT WaitIconSetPosition(CTaskInfo* task, INT x, INT y);
