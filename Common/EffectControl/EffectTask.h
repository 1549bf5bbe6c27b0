// What the screen-effect tasks (flash, shake, vibrate) share: the checked cast of their work, the
// scene around their drawing, and the screen-effect option that may switch their drawing off.
// Main thread only.
#pragma once

#include <functional>

#include "Common/TaskSystem/TaskUtility.h"

class CVTexture;

// The task's work as a T; a task without its work, or with another class's, is reported as the
// fatal error at the location and answers null.
ITaskWork* InrEffectWork(const SSrcLoc* location, CTaskInfo* task, ITaskWorkAlloc* alloc);
template <class T>
T* GetEffectWork(const SSrcLoc* location, CTaskInfo* task) {
    CTaskWorkAlloc<T> alloc;
    return static_cast<T*>(InrEffectWork(location, task, &alloc));
}

// Default states and the whole viewport, then the drawing between BeginScene and EndScene; a
// failed BeginScene draws nothing this frame. Answers the drawing's result (0 when skipped).
HRESULT DrawEffectScene(const std::function<HRESULT()>& draw);

// An effect started as "draw only with the option" draws only while the screen-effect option is
// on; it moves on either way.
bool IsEffectDrawn(bool drawOnlyWithOption);

// The back buffer's rectangle (0, 0, width, height).
RECT GetEffectScreenRect();

// Copies the screen drawn so far (that rectangle of the current render target) into the top-left
// of the texture's level 0, without filtering and converting the format: the shared texture has
// the default texture format, which need not be the back buffer's. Failures are logged and answered.
HRESULT CopyScreenToEffectTexture(CVTexture* texture, const WCHAR* effect);
