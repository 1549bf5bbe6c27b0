// The picture under a system screen: a screen that opens as a new scene hands a texture holding a
// copy of the screen it covers, and a task of the new scene draws that picture first, unscaled
// from its top-left corner, in every frame. The opener keeps the texture alive and ends the task.
// Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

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
