/*
 * Creates and steers the system button bar and shows the auto-save notice, each as a task.
 * LoadSystemTrayResources makes the shared video texture, which must exist before a notice can be
 * created. Most functions fetch the bar's work from its task through InrBar, change a field or
 * call the work, and hand back an error when the task or work does not fit. Windows attach to the
 * bar, state which buttons they allow, and detach again, after which the button states are worked
 * out anew.
 */
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/WindowControl/SystemTray.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/WindowControl/SystemTrayWork.h"
#include "Common/WindowControl/WindowTaskDraw.h"

// Handle of the single notice task. ShowAutoSaveNotice uses it to tell a running notice from a
// finished one, and ReleaseSystemTrayResources kills the task through it.
CTaskInfo* g_AutoSaveNoticeTask = nullptr;

namespace {

constexpr const WCHAR* kArchive = u"wnd.arc";
constexpr const WCHAR* kImageName = u"SystemTray.vyk";
// Left, top, right, bottom of the notice within the picture: 97, 68 to 190, 84, which is 93 by 16
// pixels.
constexpr RECT kNoticeSource{97, 68, 97 + 93, 68 + 16};
// Adding the source width of 93 gives 800 for the right edge.
constexpr INT kNoticeX = 707;
constexpr INT kNoticeY = 0;
constexpr DWORD kAutoHideHold = 2000;

// The video texture keeps this image as its upload source, so it is a global that is released
// after that texture.
CSTexture g_SystemTrayImage;
CVTexture* g_pSystemTrayTexture = nullptr;

// The work behind the bar task; null (logged) for a null task or another work.
CTWork_SystemTray* InrBar(CTaskInfo* task, HRESULT* hr) {
    CTWork_SystemTray* work = nullptr;
    *hr = task ? GetTaskWorkAs(task, &work) : E_SYSTEM_TRAY_NO_TASK;
    // S_FALSE counts as a success code. Left as it is, callers that return hr when the work is
    // null would report success without having done anything.
    if (*hr == S_FALSE) *hr = E_TASK_NO_WORK;
    return *hr == S_OK ? work : nullptr;
}

// Both flags must be set, so a task that is alive but hidden does not count as active, and neither
// does a null one.
bool InrIsActive(const CTaskInfo* task) {
    return task && (task->GetStateFlags() & (TASK_ALIVE | TASK_SHOWN)) == (TASK_ALIVE | TASK_SHOWN);
}

// A change of state or visibility can change whether the bar is active, so the items are brought
// in line on these two messages. Other messages pass with the same answer of 0.
int InrBarMessage(CTaskInfo* task, DWORD msg, DWORD_PTR) {
    if (msg != TASKMSG_STATE && msg != TASKMSG_SHOW) return 0;
    CTWork_SystemTray* work = nullptr;
    if (CastTaskWork(&work, task->GetWork()) == S_OK) work->ApplyItemState(InrIsActive(task));
    return 0;
}

STaskResult InrNoticeMove(CTaskInfo* task) {
    CTWork_AutoSaveNotify* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    work->Step(GetFrameInput().gameDelta);
    return TASK_DONE;
}

STaskResult InrNoticeDraw(CTaskInfo* task) {
    CTWork_AutoSaveNotify* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    // A texture that is missing or temporarily released is an ordinary state here: the frame goes
    // without a notice and the task still reports success.
    if (!work->m_pTexture || !work->m_pTexture->GetTexture() || work->m_pTexture->IsTempReleased())
        return TASK_DONE;
    // States and viewport are set anew so that the notice does not depend on what was drawn before
    // it.
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    // EndScene is reached only after a BeginScene that succeeded, which keeps the two paired.
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    DrawTexture(&g_Graphics, nullptr, kNoticeX, kNoticeY, work->m_pTexture, &kNoticeSource, 0.0f, 0.0f, 1.0f,
                1.0f, 0.0f, 0xFFFFFF, work->m_Opacity, 0);
    g_Graphics.EndScene();
    return TASK_DONE;
}

}  // namespace

CVTexture* GetSystemTrayTexture() {
    return g_pSystemTrayTexture;
}

// The texture pointer is the mark of loaded resources, so a repeated call returns at once.
// Otherwise each step runs only if the one before it succeeded: read the picture, create a texture
// of its size, make the picture its source, upload.
HRESULT LoadSystemTrayResources() {
    if (g_pSystemTrayTexture) return S_OK;
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, kArchive, kImageName);
    if (SUCCEEDED(hr)) {
        DWORD size[2] = {};
        hr = LoadVykImageToTexture(&g_SystemTrayImage, size, file.GetHandle(), 0, true, 0, 0, 0, kImageName,
                                   nullptr, 0);
        file.Close();
        if (SUCCEEDED(hr))
            hr = g_Graphics.CreateTexture(&g_pSystemTrayTexture, g_SystemTrayImage.GetSize(), 1, 0, false,
                                          nullptr);
        if (SUCCEEDED(hr)) hr = g_pSystemTrayTexture->SetSource(&g_SystemTrayImage);
        if (SUCCEEDED(hr)) hr = g_pSystemTrayTexture->Upload(true);
    }
    if (FAILED(hr)) {
        // Needed because a texture that was created but not filled would pass the test at the top
        // and make the next call report success.
        ReleaseSystemTrayResources();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// The order matters. The notice's work holds a copy of the texture pointer, so its task goes
// first; the texture uses the image as its source, so the image goes last. The pointer is set to
// null so that a later load starts afresh.
void ReleaseSystemTrayResources() {
    KillTask(g_AutoSaveNoticeTask);
    if (g_pSystemTrayTexture) g_Graphics.ReleaseTexture(g_pSystemTrayTexture);
    g_pSystemTrayTexture = nullptr;
    g_SystemTrayImage.Release();
}

HRESULT CreateSystemTrayTask(CTaskInfo** slot, CTaskInfo* parent, const SSystemTrayCreateParams* params) {
    if (!params || params->itemId == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const SChildTaskDesc desc{.what = u"system button bar",
                              .parent = parent,
                              .movePriority = static_cast<DWORD>(params->movePriority),
                              .drawPriority = params->drawPriority,
                              .move = RunWindowTaskMove<CTWork_SystemTray>,
                              .draw = DrawWindowTaskWork<CTWork_SystemTray>};
    SChildTask<CTWork_SystemTray> child;
    HRESULT hr = CreateChildTask(SRC_LOC, slot, desc, &child);
    if (FAILED(hr)) return hr;
    hr = child.work->Setup(child.task, *params);
    if (FAILED(hr)) {
        // The task already exists when Setup fails, so it is ended here and no bar without its
        // buttons is left running.
        EndTask(child.task);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"system button bar: setting up its buttons failed");
    }
    // Set after Setup has succeeded, so InrBarMessage does not meet a half-made work. The state is
    // then applied once directly, since changes made before this point did not pass through the
    // handler.
    child.task->SetMessageFunc(InrBarMessage);
    child.work->ApplyItemState(InrIsActive(child.task));
    return S_OK;
}

HRESULT PollSystemTray(CTaskInfo* task, INT* code, bool keepModes) {
    HRESULT hr;
    CTWork_SystemTray* work = InrBar(task, &hr);
    if (!work) return hr;
    hr = work->Poll(code, keepModes);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // Any success code from Poll is reported as plain S_OK.
    return S_OK;
}

HRESULT SystemTraySetAutoWait(CTaskInfo* task, DWORD milliseconds) {
    HRESULT hr;
    CTWork_SystemTray* work = InrBar(task, &hr);
    if (!work) return hr;
    work->m_AutoWait = milliseconds;
    return S_OK;
}

// A wait of 0 means that none is running, and a bar that is missing or of another kind counts as
// not waiting.
bool SystemTrayIsAutoWaiting(CTaskInfo* task) {
    HRESULT hr;
    const CTWork_SystemTray* work = InrBar(task, &hr);
    return work && work->m_AutoWait != 0;
}

HRESULT SystemTraySetEnabled(CTaskInfo* task, bool enable) {
    // Having no bar is not an error here: S_FALSE passes a FAILED test, while a task with the
    // wrong work still gives an error.
    if (!task) return S_FALSE;
    HRESULT hr;
    CTWork_SystemTray* work = InrBar(task, &hr);
    if (!work) return hr;
    work->m_CallerDisabled = enable ? 0 : 1;
    // Runs after the flag is stored, so the items are set with the new value rather than the old
    // one.
    work->ApplyItemState(InrIsActive(task));
    return S_OK;
}

HRESULT SystemTrayEnableButton2(CTaskInfo* task, bool enable) {
    if (!task) return S_FALSE;
    CTWork_SystemTray* work = nullptr;
    // A task with other work is passed over with S_OK, unlike in SystemTraySetEnabled.
    if (CastTaskWork(&work, task->GetWork()) != S_OK) return S_OK;
    work->EnableButtons(enable ? 0x2 : 0, 0x2);
    return S_OK;
}

GsUIF::CItem* SystemTrayFindSelectableButton(CTaskInfo* task, bool first) {
    HRESULT hr;
    const CTWork_SystemTray* work = task ? InrBar(task, &hr) : nullptr;
    return work ? work->FindSelectableButton(first) : nullptr;
}

HRESULT SystemTrayAttachWindow(CTaskInfo* bar, CTaskInfo* window) {
    HRESULT hr;
    CTWork_SystemTray* work = InrBar(bar, &hr);
    if (!work) return hr;
    if (!IsTaskAlive(window)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Attaching twice is harmless and keeps the button mask the window has already set.
    if (work->m_Windows.contains(window)) return S_OK;
    try {
        // The stored mask holds the buttons a window forbids, so 0 means that a newly attached
        // window forbids none.
        work->m_Windows.emplace(window, 0);
    } catch (const std::exception&) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// For callers that go on without the bar: a null bar is skipped silently and a failure is only
// logged.
void SystemTrayAttachWindowOrLog(CTaskInfo* bar, CTaskInfo* window, const WCHAR* what) {
    if (!bar) return;
    const HRESULT hr = SystemTrayAttachWindow(bar, window);
    if (FAILED(hr))
        Log(SRC_LOC, LOG_ERROR,
            u"%s: the system button bar did not take it; the bar's buttons stay as they were (hr=0x%08x)", what, hr);
}

void AskParentForFocusTarget(CTaskInfo* window, GsUIF::SUIFFocusAdjust* adjust) {
    if (!adjust) return;
    // The record lives on this stack and its target is read straight after the send, so the parent
    // must write its answer during the call and must not keep the address.
    SWindowFocusMsg record{window, 0, FocusDirectionBits(adjust->direction), nullptr};
    if (window) window->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&record));
    adjust->target = record.target;
}

// Sorts the messages of a window's item. A non-null return is a button notification for the caller
// to act on; on null the message is dealt with and result holds the answer to give.
const GsUIF::SUIFNotify* TakeButtonNotify(CTaskInfo* window, GsUIF::CItem* item, DWORD message, void* parameter,
                                          void* user, int* result) {
    *result = 0;
    if (message == GsUIF::UIF_MSG_FOCUS_ADJUST) {
        auto* adjust = static_cast<GsUIF::SUIFFocusAdjust*>(parameter);
        // A target that is already chosen is left to the default handling; only an empty one is
        // asked of the parent.
        if (!adjust || adjust->target) *result = GsUIF::DefaultItemProc(item, message, parameter, user);
        else AskParentForFocusTarget(window, adjust);
        return nullptr;
    }
    if (message != GsUIF::UIF_MSG_NOTIFY) {
        *result = GsUIF::DefaultItemProc(item, message, parameter, user);
        return nullptr;
    }
    const auto* notify = static_cast<const GsUIF::SUIFNotify*>(parameter);
    // Notifications count only from direct children of the item. One from a deeper item is dropped
    // with a result of 0.
    if (!notify || !notify->sender || notify->sender->GetParent() != item) return nullptr;
    return notify;
}

HRESULT SystemTrayDetachWindow(CTaskInfo* bar, CTaskInfo* window) {
    HRESULT hr;
    CTWork_SystemTray* work = InrBar(bar, &hr);
    if (!work) return hr;
    if (work->m_Windows.erase(window) == 0) return LogHr(HR_ENTRY_NOT_FOUND, SRC_LOC, LOG_ERROR, u"error");
    // The erased window may have been forbidding buttons, so the states must be worked out again
    // without it.
    work->UpdateButtonStates();
    return S_OK;
}

HRESULT SystemTraySetWindowButtons(CTaskInfo* bar, CTaskInfo* window, DWORD allowed) {
    HRESULT hr;
    CTWork_SystemTray* work = InrBar(bar, &hr);
    if (!work) return hr;
    const auto found = work->m_Windows.find(window);
    if (found == work->m_Windows.end()) return LogHr(HR_ENTRY_NOT_FOUND, SRC_LOC, LOG_ERROR, u"error");
    // Stored inverted: allowing 0x5 stores 0xFFFFFFFA. The window must have been attached before,
    // otherwise the call fails with HR_ENTRY_NOT_FOUND.
    found->second = ~allowed;
    work->UpdateButtonStates();
    return S_OK;
}

HRESULT SystemTrayRefreshButtons(CTaskInfo* task) {
    HRESULT hr;
    CTWork_SystemTray* work = InrBar(task, &hr);
    if (!work) return hr;
    work->UpdateButtonStates();
    return S_OK;
}

HRESULT SystemTrayStartAutoHide(CTaskInfo* task) {
    HRESULT hr;
    CTWork_SystemTray* work = InrBar(task, &hr);
    if (!work) return hr;
    // The player's setting is read at this moment, so changing it later does not alter a hold time
    // already stored; with the setting off the hold time becomes 0.
    work->m_HoldTime = g_SystemInf.IsSystemTrayAutoHide() ? kAutoHideHold : 0;
    return S_OK;
}

HRESULT SystemTraySetAvailableButtons(CTaskInfo* task, DWORD mask) {
    HRESULT hr;
    CTWork_SystemTray* work = InrBar(task, &hr);
    if (!work) return hr;
    // Only stores the mask. Unlike SystemTraySetWindowButtons it does not call UpdateButtonStates;
    // SystemTrayRefreshButtons does that.
    work->m_AvailableButtons = mask;
    return S_OK;
}

HRESULT SystemTrayTempReleaseTextures(CTaskInfo* task) {
    HRESULT hr;
    CTWork_SystemTray* work = InrBar(task, &hr);
    if (!work) return hr;
    // A bar without a texture has nothing to release, which counts as success.
    return work->m_pTexture ? work->m_pTexture->RequestTempRelease() : S_OK;
}

HRESULT SystemTrayRestoreTempReleasedTextures(CTaskInfo* task) {
    HRESULT hr;
    CTWork_SystemTray* work = InrBar(task, &hr);
    if (!work) return hr;
    return work->m_pTexture ? work->m_pTexture->RestoreTempRelease() : S_OK;
}

// At most one notice runs through this handle: a call during a running notice restarts it instead
// of adding a second task.
HRESULT ShowAutoSaveNotice() {
    CTWork_AutoSaveNotify* work = nullptr;
    if (IsTaskAlive(g_AutoSaveNoticeTask)) {
        const HRESULT hr = GetTaskWorkAs(g_AutoSaveNoticeTask, &work);
        if (hr != S_OK)
            return LogHr(hr == S_FALSE ? E_TASK_NO_WORK : hr, SRC_LOC, LOG_ERROR,
                         u"auto-save notice: its running task has no notice work");
    } else {
        // Checked only on this path, because a running notice already holds the texture and
        // ReleaseSystemTrayResources ends it before the texture goes.
        if (!g_pSystemTrayTexture)
            return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR,
                         u"auto-save notice: the system button bar's picture is not loaded");
        const SChildTaskDesc desc{.what = u"auto-save notice",
                                  .movePriority = AUTO_SAVE_NOTICE_PRIORITY,
                                  .drawPriority = AUTO_SAVE_NOTICE_PRIORITY,
                                  .move = InrNoticeMove,
                                  .draw = InrNoticeDraw};
        SChildTask<CTWork_AutoSaveNotify> child;
        const HRESULT hr = CreateChildTask(SRC_LOC, &g_AutoSaveNoticeTask, desc, &child,
                                           [](CTaskInfo* task, CTWork_AutoSaveNotify* notice) {
                                               // Borrowed, not owned: the texture is released by
                                               // ReleaseSystemTrayResources.
                                               notice->m_pTexture = g_pSystemTrayTexture;
                                               notice->m_pTask = task;
                                               return S_OK;
                                           });
        if (FAILED(hr)) return hr;
        child.task->SetStateFlag(TASK_KEEP, true);
        HideTask(child.task);
        work = child.work;
    }
    // Both paths meet here, so a new notice and a reused one begin in the same way.
    work->Restart();
    return S_OK;
}
