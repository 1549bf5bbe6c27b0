/*
 * Keeps the screen as it stood when a transition began and runs the steps that the kinds have in
 * common. StartTransitionTask frees the slot and creates the task, and InitTransitionTask puts two
 * capture steps before the kind's own. The capture draw copies the back buffer to a surface; the
 * capture move, which has to come after it, takes that copy through m_pCaptured into the work's
 * picture. The works share g_TransManager: its owner reserves the surface between those steps, its
 * user count decides when texture and surface are dropped, and GetTexture binds the one texture to
 * the picture being drawn.
 */
#include "Common/EffectControl/TransManager.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/GsCopy.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/TaskSystem/TaskFrameInput.h"

namespace {

// The smallest power of two not below the dimension; 0 when 32 doublings don't reach it.
UINT InrPowerOfTwo(UINT dimension) {
    // Counting in 64 bits lets the doubling pass 2^31: 1280 gives 2048, while a dimension above
    // 2^31 ends at 2^32, which the conversion to UINT turns into 0, the value Setup refuses. A
    // dimension of 0 gives 1.
    ULONGLONG side = 1;
    for (int i = 0; i < 32 && side < dimension; ++i) side <<= 1;
    return side < dimension ? 0 : static_cast<UINT>(side);
}

// Has nothing to restore, because a lost device already ends the transition.
bool InrResetDeviceDone(CTaskInfo*) {
    return true;
}

// The cast of a capture step; a failure is the fatal error.
CTWork_TransitionBase* InrCaptureWork(CTaskInfo* task) {
    CTWork_TransitionBase* work = nullptr;
    const HRESULT hr = CastTransitionWork(task, &work);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return nullptr;
    }
    // Unlike a bad cast, a missing manager is only logged; in both cases the null makes the
    // capture step answer TASK_ERROR.
    if (!work->m_pManager) {
        Log(SRC_LOC, LOG_ERROR, u"transition \"%s\": no transition manager", work->m_pName);
        return nullptr;
    }
    return work;
}

}  // namespace

// ---- manager

CTransManager::~CTransManager() {
    Release();
}

HRESULT CTransManager::Setup(CGraphics* device) {
    if (!device) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"transition manager: no device");
    const UINT width = device->m_PresentParams.BackBufferWidth;
    const UINT height = device->m_PresentParams.BackBufferHeight;
    const UINT sideW = InrPowerOfTwo(width);
    const UINT sideH = InrPowerOfTwo(height);
    if (!sideW || !sideH)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"transition manager: unusable screen size %u x %u", width,
                     height);
    // The texture is square, so the longer side decides: 1280 x 720 gives 2048 and 1024, hence
    // 2048.
    const UINT side = sideW > sideH ? sideW : sideH;
    // Remembered before anything can fail, so that AddUser can try again when the next transition
    // starts.
    m_pSetupDevice = device;
    if (m_pTexture && m_pTexture->GetSize() >= side) return S_OK;

    // The old pair goes before the new one is made, so the two don't take memory together. If a
    // creation then fails, the manager holds nothing.
    InrReleaseObjects();
    CVTexture* texture = nullptr;
    HRESULT hr = device->CreateTexture(&texture, side, 1, 0, false, u"");
    if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"transition manager: capture texture of side %u not made", side);
    }
    CVSurface* surface = nullptr;
    hr = device->CreateSurface(&surface, width, height, -1, true, true, u"");
    if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
        // The texture is not in the members yet, so InrReleaseObjects would not find it.
        device->ReleaseTexture(texture);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"transition manager: capture surface of %u x %u not made", width,
                     height);
    }
    // The members are filled only when both objects exist, and m_pDevice then also marks that
    // there is something to release.
    m_pTexture = texture;
    m_pSurface = surface;
    m_pDevice = device;
    m_pOwner = nullptr;
    // A success code other than S_OK, so callers have to test with FAILED and not compare with
    // S_OK.
    return 1;
}

void CTransManager::Release() {
    // With this cleared, AddUser answers S_OK without making anything. The user count stays, since
    // works still alive will call RemoveUser.
    m_pSetupDevice = nullptr;
    InrReleaseObjects();
}

void CTransManager::InrReleaseObjects() {
    if (!m_pDevice) return;
    if (m_pTexture) m_pDevice->ReleaseTexture(m_pTexture);
    if (m_pSurface) m_pDevice->ReleaseSurface(m_pSurface);
    m_pTexture = nullptr;
    m_pSurface = nullptr;
    m_pDevice = nullptr;
}

HRESULT CTransManager::AddUser() {
    // Counted even when making the objects fails, because the work's destructor calls RemoveUser
    // either way.
    ++m_Users;
    if (m_pTexture || !m_pSetupDevice) return S_OK;
    const HRESULT hr = Setup(m_pSetupDevice);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"transition manager: capture texture and surface not made again");
    return S_OK;
}

void CTransManager::RemoveUser() {
    // The test for 0 comes first, so a surplus call can't wrap the count. With two users the first
    // call leaves 1 and returns; the second reaches 0 and goes on to the release.
    if (m_Users == 0 || --m_Users != 0) return;
    // Nothing draws the previous screen any more: its texture and surface would only hold memory.
    m_pOwner = nullptr;
    InrReleaseObjects();
}

CVTexture* CTransManager::GetTexture(CSTexture* picture) {
    if (!picture || !m_pTexture) {
        Log(SRC_LOC, LOG_ERROR, u"transition manager: no %s", picture ? u"capture texture" : u"picture");
        return nullptr;
    }
    // When two transitions draw in one frame, each call binds the texture to its own picture
    // again. The answer shows this picture only until a call with another one, so it has to be
    // drawn before that.
    if (m_pTexture->GetSource() != picture) {
        const HRESULT hr = m_pTexture->SetSource(picture);
        if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    }
    const HRESULT hr = m_pTexture->Upload(false);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return m_pTexture;
}

HRESULT SetupTransManager() {
    // Setup's 1 for newly made objects becomes S_OK for the caller.
    const HRESULT hr = g_TransManager.Setup(&g_Graphics);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"transition manager: set-up failed");
    return S_OK;
}

void ReleaseTransManager() {
    g_TransManager.Release();
}

// ---- work

CTWork_TransitionBase::~CTWork_TransitionBase() {
    // Otherwise the manager would keep a pointer to a destroyed work, and its surface would stay
    // reserved.
    if (m_pManager && m_pManager->GetOwner() == this) m_pManager->SetOwner(nullptr);
    m_OwnSurface.Release();
    // Unbinds the capture texture when this picture is its upload source.
    m_Picture.Release();
    // Comes last because the last user's going releases the capture texture, which the picture has
    // to be unbound from first.
    if (m_pManager) m_pManager->RemoveUser();
}

CVTexture* CTWork_TransitionBase::GetPrevScreenTexture() {
    if (!m_pManager) {
        Log(SRC_LOC, LOG_ERROR, u"transition \"%s\": no transition manager", m_pName);
        return nullptr;
    }
    return m_pManager->GetTexture(&m_Picture);
}

HRESULT CastTransitionWorkOrNull(CTaskInfo* task, CTWork_TransitionBase** out) {
    if (out) *out = nullptr;
    if (!task || !out) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"transition: null task or output");
    ITaskWork* work = task->GetWork();
    if (!work) return S_OK;
    return CastTaskWork(out, work);
}

HRESULT CastTransitionWork(CTaskInfo* task, CTWork_TransitionBase** out) {
    const HRESULT hr = CastTransitionWorkOrNull(task, out);
    // A null output has already failed in the call above, so with S_OK *out can be read.
    if (hr == S_OK && !*out)
        return LogHr(E_TASK_NO_WORK, SRC_LOC, LOG_ERROR, u"transition: task \"%s\" has no work", task->GetName());
    return hr;
}

HRESULT InitTransitionTask(CTaskInfo* task, const WCHAR* name, TaskFunc move, TaskFunc draw) {
    CTWork_TransitionBase* work = nullptr;
    const HRESULT hr = CastTransitionWork(task, &work);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"transition: not a transition's task");
    // Only the pointer is kept, so the string has to outlive the work, as a literal does.
    work->m_pName = name ? name : u"";
    // A work that is set up again first gives up its old place, so that it counts as one user and
    // not two.
    if (work->m_pManager) work->m_pManager->RemoveUser();
    work->m_pManager = &g_TransManager;
    // Without them (a failure is logged) the transition runs all the same and draws no previous
    // screen, as with a manager that never had them.
    g_TransManager.AddUser();
    work->m_pCaptured = nullptr;
    task->SetMvPrio(TRANS_MOVE_PRIORITY);
    task->SetMoveFunc(TransitionCaptureMoveProc, move);
    task->SetDrawFunc(TransitionCaptureDrawProc, draw);
    task->SetLostDeviceFunc(TransitionLostDeviceProc);
    task->SetResetDeviceFunc(InrResetDeviceDone);
    return S_OK;
}

HRESULT ReleaseSlotTransition(CTaskInfo** slot) {
    if (!slot || !*slot) return S_OK;
    CTaskInfo* task = *slot;
    CTWork_TransitionBase* work = nullptr;
    // The OrNull cast lets through a task whose work is already gone. A work of another class is
    // refused, and its task is left alone.
    const HRESULT hr = CastTransitionWorkOrNull(task, &work);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"transition: the slot holds another task");
    if (!IsTaskAlive(task)) {
        // This takes the old work off the manager's users before the new one is added. If it was
        // the last, texture and surface go as well and AddUser makes them again.
        task->ReleaseWork();
        return S_OK;
    }
    return LogHr(E_TRANS_SLOT_BUSY, SRC_LOC, LOG_ERROR, u"transition: \"%s\" still runs in this slot",
                 work ? work->m_pName : task->GetName());
}

HRESULT EndTransitionTask(CTaskInfo* task) {
    if (!task) return S_OK;
    CTWork_TransitionBase* work = nullptr;
    const HRESULT hr = CastTransitionWorkOrNull(task, &work);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"transition: not a transition's task");
    EndTaskKeepSlot(task);
    return S_OK;
}

bool TransitionLostDeviceProc(CTaskInfo* task) {
    EndTransitionTask(task);
    return true;
}

STaskResult TransitionCaptureDrawProc(CTaskInfo* task) {
    CTWork_TransitionBase* work = InrCaptureWork(task);
    if (!work) return TASK_ERROR;
    // Asked for before the early returns below, so the frame's time is not counted even when
    // nothing gets captured.
    RequestZeroFrameDelta();
    // The surface-copy pass draws the frame again for the save thumbnails: nothing to capture.
    if (GetDrawPassMode() == 2) return TASK_DONE;
    HRESULT hr = g_Graphics.BeginScene();
    if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
        return TASK_DONE;
    }
    CTransManager* manager = work->m_pManager;
    IDirect3DSurface9* target = nullptr;
    // The owner holds the surface from this draw to its own capture move. A second transition
    // drawn in between finds another owner and makes its own surface; the same work drawn again
    // reuses the manager's.
    if (manager->GetCaptureSurface() && (!manager->GetOwner() || manager->GetOwner() == work)) {
        manager->SetOwner(work);
        target = manager->GetCaptureSurface()->GetSurface();
    } else {
        const UINT width = g_Graphics.m_PresentParams.BackBufferWidth;
        const UINT height = g_Graphics.m_PresentParams.BackBufferHeight;
        hr = work->m_OwnSurface.CreateSystemMemory(&g_Graphics, width, height, -1);
        if (FAILED(hr)) {
            LogHr(hr, SRC_LOC, LOG_ERROR, u"transition \"%s\": own capture surface of %u x %u not made",
                  work->m_pName, width, height);
        } else {
            target = work->m_OwnSurface.GetSurface();
        }
    }
    if (target) {
        IDirect3DSurface9* backBuffer = nullptr;
        // GetRenderTarget adds a reference to the surface, which the Release after the copy gives
        // back.
        hr = g_Graphics.m_pDevice ? g_Graphics.m_pDevice->GetRenderTarget(0, &backBuffer) : E_FAIL;
        if (SUCCEEDED(hr)) {
            hr = D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, backBuffer, nullptr, nullptr,
                                            D3DX_FILTER_NONE, 0);
            backBuffer->Release();
        }
        if (FAILED(hr)) LogDxError(SRC_LOC, hr);
        // A borrowed pointer without a reference of its own: the surface has to live until the
        // capture move has read it.
        work->m_pCaptured = target;
    }
    g_Graphics.EndScene();
    return TASK_DONE;
}

STaskResult TransitionCaptureMoveProc(CTaskInfo* task) {
    CTWork_TransitionBase* work = InrCaptureWork(task);
    if (!work) return TASK_ERROR;
    // The capture steps run once; from here on the kind's own move and draw take over.
    task->SetMoveFunc(nullptr, nullptr);
    task->SetDrawFunc(nullptr, nullptr);
    CTransManager* manager = work->m_pManager;
    const UINT side = manager->GetCaptureTexture() ? manager->GetCaptureTexture()->GetSize() : 0;
    // The picture takes the capture texture's side and later serves as its source. The copy goes
    // to (0, 0), so the screen fills only the top-left part.
    HRESULT hr = work->m_Picture.CreateSystemMemory(&g_Graphics, side, 0);
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"transition \"%s\": picture of side %u not made", work->m_pName, side);
    } else if (work->m_pCaptured) {
        IDirect3DSurface9* level = nullptr;
        hr = work->m_Picture.GetSurfaceLevel(0, &level);
        if (SUCCEEDED(hr)) {
            hr = CopySurfaceRect(level, 0, 0, work->m_pCaptured, nullptr);
            level->Release();
        }
        if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    }
    // Reached after a failure too. The surfaces may be given up only now that the copy is done:
    // the work's own is released, the manager's becomes free for the next capture.
    work->m_OwnSurface.Release();
    if (manager->GetOwner() == work) manager->SetOwner(nullptr);
    work->m_pCaptured = nullptr;
    RequestZeroFrameDelta();
    return TASK_DONE;
}

// ---- starting and ending

HRESULT StartTransitionTask(const SSrcLoc* location, CTaskInfo** slot, CTaskInfo* parent,
                            const STransitionStart& start, ITaskWorkAlloc* alloc, const std::type_info& type,
                            const std::function<void(ITaskWork*)>& setup) {
    const WCHAR* name = start.name;
    if (!slot) return LogHr(E_INVALIDARG, location, LOG_ERROR, u"transition \"%s\": no owner slot", name);
    // A running transition is not replaced: the start fails here, before anything is created.
    HRESULT hr = ReleaseSlotTransition(slot);
    if (FAILED(hr)) return LogHr(hr, location, LOG_ERROR, u"transition \"%s\": its slot is busy", name);
    const SChildTaskDesc desc{.what = u"transition",
                              .parent = parent,
                              .drawPriority = start.drawPriority,
                              .shown = true,
                              .name = name};
    STaskWorkSource source;
    source.alloc = alloc;
    source.type = &type;
    return CreateChildTask(
        location, slot, desc, source,
        [&](CTaskInfo* task, ITaskWork* work) {
            const HRESULT init = InitTransitionTask(task, name, start.move, start.draw);
            if (FAILED(init)) return init;
            // InitTransitionTask has checked that the work is a transition's.
            auto* transition = dynamic_cast<CTWork_TransitionBase*>(work);
            // Duration and elapsed time go in before the setup, because the kinds compute their
            // first values there and divide by the duration.
            transition->m_Duration = ClampTransitionDuration(start.duration, start.minDuration);
            transition->m_Elapsed = 0;
            if (setup) setup(work);
            return init;
        },
        nullptr);
}

DWORD ClampTransitionDuration(DWORD duration, DWORD minimum) {
    // The minimum has to be at least 1, since TransitionProgress divides by the result. With a
    // minimum of 10, 0 becomes 10, 500 stays and 50000 becomes 30000.
    if (duration < minimum) return minimum;
    return duration > TRANS_DURATION_MAX ? TRANS_DURATION_MAX : duration;
}

bool AdvanceTransition(CTaskInfo* task, CTWork_TransitionBase* work) {
    work->m_Elapsed += GetFrameInput().gameDelta;
    if (work->m_Elapsed < work->m_Duration) return false;
    // Cutting off the overshoot makes the kind's last values exact: 990 ms plus a delta of 16 in a
    // duration of 1000 gives 1006, stored as 1000.
    work->m_Elapsed = work->m_Duration;
    task->End();
    return true;
}

float TransitionProgress(const CTWork_TransitionBase* work) {
    // Nothing is clamped here; the upper limit of 1 rests on AdvanceTransition.
    return static_cast<float>(work->m_Elapsed) / static_cast<float>(work->m_Duration);
}

// ---- drawing helpers of the kinds

LONG TransScreenWidth() {
    // Signed, because callers subtract from it: a zoom below scale 1 has negative rectangle edges.
    return static_cast<LONG>(g_Graphics.m_PresentParams.BackBufferWidth);
}

LONG TransScreenHeight() {
    return static_cast<LONG>(g_Graphics.m_PresentParams.BackBufferHeight);
}

// A kind has to call this before it draws, as the copy takes whatever the back buffer holds at
// that moment. The next capture into the shared texture replaces the content.
void CaptureNewScene() {
    if (!g_SharedScreenTexture) {
        Log(SRC_LOC, LOG_ERROR, u"transition: no shared screen texture to capture the new scene into");
        return;
    }
    const HRESULT hr = g_Graphics.CaptureScreenToTexture(g_SharedScreenTexture);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
}

HRESULT DrawTransitionTexture(CVTexture* texture, INT x, INT y, WORD alpha, DWORD blend) {
    // The texture's side is a power of two, so the source is limited to the part holding the
    // screen, such as 1280 x 720 out of 2048 x 2048.
    const RECT source{0, 0, TransScreenWidth(), TransScreenHeight()};
    return DrawTexture(&g_Graphics, nullptr, x, y, texture, &source, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF,
                       alpha > 255 ? 255 : alpha, blend);
}
