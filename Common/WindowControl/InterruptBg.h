// The picture under a system screen: a screen that opens as a new scene hands a texture holding a
// copy of the screen it covers, and a task of the new scene draws that picture first, unscaled
// from its top-left corner, in every frame. The opener keeps the texture alive and ends the task.
// Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

#include "Common/DirectGraphics/Texture.h"
#include "Lib/app/ExitError.h"

class CVTexture;

constexpr DWORD INTERRUPT_BG_MOVE_PRIORITY = 10;
constexpr DWORD INTERRUPT_BG_DRAW_PRIORITY = 0;

class CTWork_InterruptBg : public ITaskWork {
public:
    INT m_X = 0;
    INT m_Y = 0;
    // The source rectangle's size: the back buffer's at start.
    DWORD m_Width = 0;
    DWORD m_Height = 0;
    CVTexture* m_pPicture = nullptr;  // not owned
};

// Makes the task in the slot, shown, under the parent (null: a top-level task of the current
// scene). E_INVALIDARG (logged, no task) for a null picture or one of size 0; E_FAIL (logged, the
// task destroyed) when the task or its work can't be made or added.
HRESULT StartInterruptBg(CTaskInfo** slot, CTaskInfo* parent, CVTexture* picture);

// The opener's side: a system-memory copy of the screen, registered as a copy target when the
// screen opens, uploaded into a video texture in the new scene's first move and handed to the
// background task, which this ends with it.
class CInterruptScreenCopy {
public:
    CInterruptScreenCopy() = default;
    ~CInterruptScreenCopy() { Release(); }
    CInterruptScreenCopy(const CInterruptScreenCopy&) = delete;
    CInterruptScreenCopy& operator=(const CInterruptScreenCopy&) = delete;

    // The copy's side is the smallest power of two not below the larger screen side.
    HRESULT Open();
    // Uploads the copy and starts the background task under the parent.
    HRESULT Start(CTaskInfo* parent);
    // Ends the background task, releases the textures and removes the copy target.
    void Release();

    CTaskInfo* m_pBgTask = nullptr;
    CVTexture* m_pCopy = nullptr;
    CSTexture m_Screen;

private:
    bool m_Target = false;
};

// The first move of a screen opened over a copy of the screen: the task's work of class T (which
// holds the copy as m_Copy) with its picture started under the task. A missing work or a failed
// start is the program's fatal error: null.
template <class T>
T* StartInterruptScreenWork(CTaskInfo* task) {
    T* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr == S_OK) hr = work->m_Copy.Start(task);
    if (hr == S_OK) return work;
    ReportExitErrorHr(SRC_LOC, FAILED(hr) ? hr : E_TASK_NO_WORK);
    return nullptr;
}
