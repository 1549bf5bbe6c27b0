/*
 * Draws a picture handed in by the caller as the background of a scene. StartInterruptBg checks
 * the picture, makes the task and stores the picture and the back buffer size in its work; InrDraw
 * then reads them from there in each frame.
 */
#include "Common/Tasks/InterruptBg.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/Texture.h"
#include "Lib/app/ExitError.h"

namespace {

STaskResult InrDraw(CTaskInfo* task) {
    CTWork_InterruptBg* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    const RECT source{0, 0, static_cast<LONG>(work->m_Width), static_cast<LONG>(work->m_Height)};
    const HRESULT hr = DrawTexture(&g_Graphics, nullptr, work->m_X, work->m_Y, work->m_pPicture, &source,
                                   0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 255, 0);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        // A successful BeginScene needs its EndScene on the error path too, or the next BeginScene
        // fails.
        g_Graphics.EndScene();
        return TASK_ERROR;
    }
    g_Graphics.EndScene();
    return TASK_DONE;
}

}  // namespace

HRESULT StartInterruptBg(CTaskInfo** slot, CTaskInfo* parent, CVTexture* picture) {
    if (!picture || picture->GetSize() == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CTaskInfo* task = CreateTask(SRC_LOC, slot, u"");
    if (!task) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    auto* work = AttachTaskWorkOf<CTWork_InterruptBg>(task);
    if (!work) {
        DestroyTask(task, __FILE__, __LINE__);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    work->m_pPicture = picture;
    // Read once at the start, so a later change of the back buffer size does not reach the source
    // rectangle.
    work->m_Width = g_Graphics.m_PresentParams.BackBufferWidth;
    work->m_Height = g_Graphics.m_PresentParams.BackBufferHeight;
    task->SetMvPrio(INTERRUPT_BG_MOVE_PRIORITY);
    task->SetDrPrio(INTERRUPT_BG_DRAW_PRIORITY);
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    task->SetDrawFunc(InrDraw, nullptr);
    ShowTask(task);
    // The task is not yet under a parent when this fails, so it is destroyed here.
    if (!AddTaskToParent(parent, task, 0)) {
        DestroyTask(task, __FILE__, __LINE__);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}
