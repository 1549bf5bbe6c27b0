/*
 * Animates and draws a small icon from a row or grid of equally sized cells in a skin texture. The
 * task is created hidden and without an icon; WaitIconSetIcon supplies the cells, texture and
 * position. While the task is shown, its move function adds game time to choose the cell, and the
 * draw function paints that cell.
 */
#include "Common/WindowControl/WindowWaitIcon.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/WindowControl/SkinImage.h"
#include "Common/WindowControl/WindowTaskDraw.h"
#include "Lib/app/ExitError.h"

namespace {

// Returns null exactly when *hr is not S_OK. S_FALSE is replaced by an error code so that callers
// can pass *hr on as a failure.
CTWork_WaitIcon* InrIcon(CTaskInfo* task, HRESULT* hr) {
    CTWork_WaitIcon* work = nullptr;
    *hr = GetTaskWorkAs(task, &work);
    if (*hr == S_FALSE) *hr = E_TASK_NO_WORK;
    return *hr == S_OK ? work : nullptr;
}

STaskResult InrMove(CTaskInfo* task) {
    HRESULT hr;
    CTWork_WaitIcon* work = InrIcon(task, &hr);
    if (!work) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    // A hidden icon gathers no time and resumes at the cell where it stopped.
    if (task->GetStateFlags() & TASK_SHOWN) work->Advance(GetFrameInput().gameDelta);
    return TASK_DONE;
}

// The frame interval is not compared, so a change of speed alone does not restart the animation.
bool SameFrames(const AdvWindow::SWaitIconInfo& a, const AdvWindow::SWaitIconInfo& b) {
    return a.image == b.image && a.srcX == b.srcX && a.srcY == b.srcY && a.width == b.width &&
           a.height == b.height && a.frameCount == b.frameCount && a.nextCellX == b.nextCellX &&
           a.nextCellY == b.nextCellY;
}

}  // namespace

// Moves on by at most one cell per call and carries the rest over. With an interval of 100, an
// elapsed 250 advances one cell and leaves 150, so the next call advances again. The early return
// also keeps the modulo from dividing by zero.
void CTWork_WaitIcon::Advance(DWORD elapsed) {
    if (m_Icon.frameCount == 0) return;
    m_Time += elapsed;
    if (m_Time >= m_Icon.frameInterval) {
        m_Time -= m_Icon.frameInterval;
        m_Frame = (m_Frame + 1) % m_Icon.frameCount;
    }
}

HRESULT CTWork_WaitIcon::Draw() {
    if (m_Icon.frameCount == 0 || !m_pTexture) return S_OK;
    // The cell offset is a multiple of the step: with srcX 10, nextCellX 32 and frame 2 the source
    // starts at 74.
    const LONG x = m_Icon.srcX + static_cast<LONG>(m_Frame) * m_Icon.nextCellX;
    const LONG y = m_Icon.srcY + static_cast<LONG>(m_Frame) * m_Icon.nextCellY;
    const RECT source{x, y, x + m_Icon.width, y + m_Icon.height};
    return DrawTexture(&g_Graphics, nullptr, m_X, m_Y, m_pTexture, &source, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                       0xFFFFFF, m_Opacity, 0);
}

HRESULT CreateWaitIconTask(CTaskInfo** slot, CTaskInfo* parent, const SWaitIconCreateParams* params) {
    if (!params) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const SChildTaskDesc desc{.what = u"wait icon",
                              .parent = parent,
                              .movePriority = params->movePriority,
                              .drawPriority = params->drawPriority,
                              .move = InrMove,
                              .draw = DrawWindowTaskWork<CTWork_WaitIcon>};
    SChildTask<CTWork_WaitIcon> child;
    const HRESULT hr = CreateChildTask(SRC_LOC, slot, desc, &child);
    if (FAILED(hr)) return hr;
    HideTask(child.task);
    child.work->m_pTask = child.task;
    return S_OK;
}

HRESULT WaitIconSetIcon(CTaskInfo* task, const AdvWindow::SWaitIconInfo* entry,
                        AdvWindow::CSkinVTextureList* textures, INT x, INT y) {
    HRESULT hr;
    CTWork_WaitIcon* work = InrIcon(task, &hr);
    if (!work) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (!entry || !textures) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CVTexture* texture = nullptr;
    hr = textures->GetTexture(entry->image, &texture);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // Setting the same icon again leaves the animation running. The texture is compared too,
    // because another list may hold a different one under the same image index. A changed frame
    // count resets m_Frame, which keeps it below the count.
    if (!SameFrames(work->m_Icon, *entry) || work->m_pTexture != texture) {
        work->m_Time = 0;
        work->m_Frame = 0;
    }
    work->m_Icon = *entry;
    work->m_pTexture = texture;
    work->m_X = x;
    work->m_Y = y;
    return S_OK;
}

// Moves the icon without touching its cell or time.
HRESULT WaitIconSetPosition(CTaskInfo* task, INT x, INT y) {
    HRESULT hr;
    CTWork_WaitIcon* work = InrIcon(task, &hr);
    if (!work) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    work->m_X = x;
    work->m_Y = y;
    return S_OK;
}
