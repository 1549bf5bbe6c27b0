/*
 * Shows a still copy of the screen as the background of a scene opened on top of it. Open
 * registers a system-memory texture as a screen copy target, Start makes a drawable texture from
 * it and a task that draws that texture every frame, and Release undoes both. Open must come
 * first, and the screen has to be copied into the target before Start reads it.
 */
#include "Common/WindowControl/InterruptBg.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/Log.h"

namespace {

STaskResult InrDraw(CTaskInfo* task) {
    CTWork_InterruptBg* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    // A scene that can't begin only skips this drawing: the answer is TASK_DONE and nothing is
    // reported.
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    // The texture is a power-of-two square, so only its screen part is drawn: 800 x 600 out of
    // 1024 x 1024.
    const RECT source{0, 0, static_cast<LONG>(work->m_Width), static_cast<LONG>(work->m_Height)};
    const HRESULT hr = DrawTexture(&g_Graphics, nullptr, work->m_X, work->m_Y, work->m_pPicture, &source,
                                   0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 255, 0);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        // The open scene is closed on this path too, or the next BeginScene would fail.
        g_Graphics.EndScene();
        return TASK_ERROR;
    }
    g_Graphics.EndScene();
    return TASK_DONE;
}

}  // namespace

HRESULT StartInterruptBg(CTaskInfo** slot, CTaskInfo* parent, CVTexture* picture) {
    if (!picture || picture->GetSize() == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const SChildTaskDesc desc{.what = u"screen copy background",
                              .parent = parent,
                              .movePriority = INTERRUPT_BG_MOVE_PRIORITY,
                              .drawPriority = INTERRUPT_BG_DRAW_PRIORITY,
                              .move = TaskDoneFunc,
                              .draw = InrDraw,
                              .shown = true};
    return CreateChildTask<CTWork_InterruptBg>(
        SRC_LOC, slot, desc, nullptr, [picture](CTaskInfo*, CTWork_InterruptBg* work) {
            work->m_pPicture = picture;
            work->m_Width = g_Graphics.m_PresentParams.BackBufferWidth;
            work->m_Height = g_Graphics.m_PresentParams.BackBufferHeight;
            return S_OK;
        });
}

HRESULT CInterruptScreenCopy::Open() {
    // Opening again first drops the earlier task, texture and registration.
    Release();
    const UINT side = NextPowerOfTwo(
        std::max(g_Graphics.m_PresentParams.BackBufferWidth, g_Graphics.m_PresentParams.BackBufferHeight));
    HRESULT hr = m_Screen.CreateSystemMemory(&g_Graphics, side, 0);
    if (SUCCEEDED(hr)) hr = AddScreenCopyTarget(&m_Screen);
    if (FAILED(hr)) {
        // m_Target is still false here, so Release won't try to remove a target that was not
        // added.
        m_Screen.Release();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    m_Target = true;
    return S_OK;
}

HRESULT CInterruptScreenCopy::Start(CTaskInfo* parent) {
    HRESULT hr = g_Graphics.CreateTextureFrom(&m_pCopy, &m_Screen, 1, false, nullptr, true);
    if (SUCCEEDED(hr)) hr = StartInterruptBg(&m_pBgTask, parent, m_pCopy);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The picture is taken: the screen needs no copying in later frames.
    RemoveScreenCopyTarget(&m_Screen);
    m_Target = false;
    return S_OK;
}

void CInterruptScreenCopy::Release() {
    // The task draws from m_pCopy without owning it, so it ends before the texture is released.
    EndTask(m_pBgTask);
    m_pBgTask = nullptr;
    if (m_pCopy) g_Graphics.ReleaseTexture(m_pCopy);
    m_pCopy = nullptr;
    // The registration refers to m_Screen by address and goes before its pixels do.
    if (m_Target) RemoveScreenCopyTarget(&m_Screen);
    m_Target = false;
    m_Screen.Release();
}
