// The transition manager and what every transition shares. A transition is a short-lived task
// that copies the screen as it stands on its first frame (the previous screen) and then, over the
// new scene that the tasks below it keep drawing, draws a blend of the two until its time runs out.
//
// Life of a transition task: started (its first draw captures the back buffer drawn so far) ->
// captured (its first move keeps the copy in the work's picture) -> running (the kind's move and
// draw each frame) -> ended by the kind's move when the time is up, or by a lost device; the
// controller releases it with its work at the end of that frame. Both capture frames ask the frame
// clock for a zero game delta, so the copy's cost is not counted as elapsed time.
//
// The manager holds one capture texture (the previous screen as the kinds draw it; its side the
// power of two covering the screen) and one capture surface (screen size, back-buffer format). The
// first transition to draw in a frame captures into the manager's surface; another one drawing
// before that one's first move captures into a system surface of its own. Each later draw binds
// the capture texture to the drawing work's picture, so every transition shows its own previous
// screen. Both live only while a transition does: the last transition work to go releases them,
// with their video memory, and the next one to start makes them again on the set-up device, so a
// screen at rest keeps no screen-sized copy. Main thread only.
#pragma once

#include "Common/DirectGraphics/Surface.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Lib/app/ExitError.h"

class CGraphics;
class CTWork_TransitionBase;

// A transition still runs in the owner slot that a new one was asked to start in.
constexpr HRESULT E_TRANS_SLOT_BUSY = MakeHr(0x80040200);
constexpr DWORD TRANS_MOVE_PRIORITY = 10010;
constexpr DWORD TRANS_DURATION_MAX = 30000;

class CTransManager {
public:
    CTransManager() = default;
    virtual ~CTransManager();
    CTransManager(const CTransManager&) = delete;
    CTransManager& operator=(const CTransManager&) = delete;

    // Makes the capture texture and surface for the device's back buffer: 1 when (re)made, 0 when
    // the texture it holds is already large enough (nothing changes), E_INVALIDARG (logged) for a
    // null device or a screen size no power of two reaches, else the creation's error (logged,
    // nothing made).
    HRESULT Setup(CGraphics* device);
    // Releases both through the device they were made on and forgets the set-up device, so that no
    // later transition makes them again; nothing without one.
    void Release();
    // A transition work starts to use them: when the last user before it released them, they are
    // made again on the set-up device. S_OK, or the error of making them (logged).
    HRESULT AddUser();
    // A work is done with them: the last user's going releases both; the set-up device is kept.
    void RemoveUser();
    DWORD GetUserCount() const { return m_Users; }
    // The capture texture bound to the picture and brought up to date with it; null (logged)
    // without either. A failed bind or upload is logged and the texture answered all the same.
    CVTexture* GetTexture(CSTexture* picture);

    CVTexture* GetCaptureTexture() const { return m_pTexture; }
    CVSurface* GetCaptureSurface() const { return m_pSurface; }
    CGraphics* GetDevice() const { return m_pDevice; }
    CTWork_TransitionBase* GetOwner() const { return m_pOwner; }
    void SetOwner(CTWork_TransitionBase* owner) { m_pOwner = owner; }

private:
    CVTexture* m_pTexture = nullptr;
    CVSurface* m_pSurface = nullptr;
    CGraphics* m_pDevice = nullptr;
    CGraphics* m_pSetupDevice = nullptr;
    CTWork_TransitionBase* m_pOwner = nullptr;
    DWORD m_Users = 0;

    void InrReleaseObjects();
};

extern CTransManager g_TransManager;

// The base of every transition's work.
class CTWork_TransitionBase : public ITaskWork {
public:
    ~CTWork_TransitionBase() override;

    // The previous screen: the manager's capture texture holding this work's picture at its
    // top-left; null (logged) without a manager or a capture texture.
    CVTexture* GetPrevScreenTexture();

    const WCHAR* m_pName = u"";
    // The manager this work is a user of, from InitTransitionTask on.
    CTransManager* m_pManager = nullptr;
    CSSurface m_OwnSurface;
    IDirect3DSurface9* m_pCaptured = nullptr;
    CSTexture m_Picture;
    // Every kind runs for its duration (ms, clamped at the start) and counts its time against it.
    DWORD m_Duration = 1;
    DWORD m_Elapsed = 0;
};

// Start-up: the manager on the program's device; a failure is logged and returned, else S_OK.
HRESULT SetupTransManager();
// Shutdown: releases the manager's texture and surface.
void ReleaseTransManager();

// Checked casts of a task's work: E_INVALIDARG for a null argument, 0x80040203 without a work
// (the OrNull form: S_OK and null), 0x80040204 (logged) for a work of another class.
HRESULT CastTransitionWork(CTaskInfo* task, CTWork_TransitionBase** out);
HRESULT CastTransitionWorkOrNull(CTaskInfo* task, CTWork_TransitionBase** out);

// Makes the task a transition of the kind: the work's name and manager (the work becomes its user),
// move priority 10010, the capture steps in front of the kind's move and draw, a lost device ending it.
HRESULT InitTransitionTask(CTaskInfo* task, const WCHAR* name, TaskFunc move, TaskFunc draw);
// Frees the slot for a new transition: S_OK when it is empty or its transition has ended (the
// ended one's work is released now); 0x80040200 (logged) while its transition runs.
HRESULT ReleaseSlotTransition(CTaskInfo** slot);
// Ends the transition (a null task is ignored); the owner slot is cleared by the move pass.
HRESULT EndTransitionTask(CTaskInfo* task);
bool TransitionLostDeviceProc(CTaskInfo* task);
STaskResult TransitionCaptureMoveProc(CTaskInfo* task);
STaskResult TransitionCaptureDrawProc(CTaskInfo* task);

// What a kind's start hands the common start besides its own fields.
struct STransitionStart {
    const WCHAR* name;
    TaskFunc move;
    TaskFunc draw;
    DWORD duration;  // ms, clamped to minDuration..30000 (0 becomes the minimum)
    DWORD minDuration;
    DWORD drawPriority;
};

// The kinds' common start: the slot freed, the task made in it with a new TWork, made a
// transition of the kind, shown at the draw priority, the duration clamped into the work, `setup`
// run on the work (the kind's fields and first step), then added under the parent (null: the
// current scene). A null slot is E_INVALIDARG; any failure is logged, leaves no new task and is
// returned.
HRESULT StartTransitionTask(const SSrcLoc* location, CTaskInfo** slot, CTaskInfo* parent,
                            const STransitionStart& start, ITaskWorkAlloc* alloc, const std::type_info& type,
                            const std::function<void(ITaskWork*)>& setup);
template <class TWork>
HRESULT StartTransition(const SSrcLoc* location, CTaskInfo** slot, CTaskInfo* parent,
                        const STransitionStart& start, const std::function<void(TWork*)>& setup) {
    CTaskWorkAlloc<TWork> alloc;
    return StartTransitionTask(location, slot, parent, start, &alloc, typeid(TWork),
                               [&setup](ITaskWork* work) {
                                   if (setup) setup(static_cast<TWork*>(work));
                               });
}

// A duration clamped to minimum..30000 ms (0 becomes the minimum).
DWORD ClampTransitionDuration(DWORD duration, DWORD minimum);
// The kind's work of a running step; a failed cast is the fatal error (the step answers error).
template <class TWork>
TWork* TransitionStepWork(CTaskInfo* task) {
    TWork* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK || !work) {
        ReportExitErrorHr(SRC_LOC, E_TASK_BAD_CAST);
        return nullptr;
    }
    return work;
}
// The end rule: the work's elapsed time grows by the frame's game delta; when it reaches the
// duration it is set to the duration and the task ends. True when the task ended.
bool AdvanceTransition(CTaskInfo* task, CTWork_TransitionBase* work);
// A kind's move step that computes its values from the elapsed time after the end rule.
template <class TWork, void (*Values)(TWork*)>
STaskResult TransitionMoveStep(CTaskInfo* task) {
    auto* work = TransitionStepWork<TWork>(task);
    if (!work) return TASK_ERROR;
    AdvanceTransition(task, work);
    Values(work);
    return TASK_DONE;
}
// The elapsed share of the duration, 0..1.
float TransitionProgress(const CTWork_TransitionBase* work);

// The screen's width and height (the back buffer's).
LONG TransScreenWidth();
LONG TransScreenHeight();
// The new scene (the back buffer drawn so far) copied into the shared screen texture; a failure is
// logged and the texture keeps its old content.
void CaptureNewScene();
// Draws the screen-sized top-left of a texture at (x, y), white, unscaled: how every kind draws the
// previous screen or the captured new scene. A missing texture is logged and draws nothing.
HRESULT DrawTransitionTexture(CVTexture* texture, INT x, INT y, WORD alpha, DWORD blend);
