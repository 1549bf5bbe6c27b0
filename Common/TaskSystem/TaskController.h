// The task controller runs the task tree once per frame: it feeds the frame's input to the
// windowless controls, moves the current scene's tasks (parent before children), draws them in
// draw-priority order, copies the finished picture into the targets that asked for it, releases
// the tasks that ended and carries out scene pops and pushes. There is one controller, reached by
// the task API through `g_pTaskController`. Main thread only; it takes no lock.
#pragma once

#include <vector>

#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/TaskSystem/TaskInfo.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Lib/app/MosaicAreaEs.h"

class IGraphicsDevice;
class CTexture;
class CSurface;

// Asked at the end of a frame in which a quit query was requested, with the modal task slot
// and the quit flag. It either sets the flag or creates the quit-confirmation task in the slot.
using QuitQueryHandler = HRESULT (*)(CTaskInfo** modalSlot, DWORD* quitFlag);
// Told after every scene push and pop, so that the frame clock can restart: a new scene's first
// step then measures nothing.
using SceneSwitchHandler = void (*)();

// Draw pass modes.
constexpr DWORD DRAW_PASS_MAIN = 0;
constexpr DWORD DRAW_PASS_SURFACE_COPY = 2;

// Waiting for a lost device inside a draw pass: tries and the wait after each.
constexpr DWORD TASK_RESTORE_TRIES = 100;
constexpr DWORD TASK_RESTORE_WAIT_MS = 500;
// Consecutive run-again answers of one move function that end the program.
constexpr DWORD TASK_AGAIN_LIMIT = 3000;

class CTaskController {
public:
    CTaskController() = default;
    virtual ~CTaskController();
    CTaskController(const CTaskController&) = delete;
    CTaskController& operator=(const CTaskController&) = delete;

    // Releases every task, creates and starts the default root "DefaultRootTask" (priorities 0,
    // release function `NoWorkReleaseFunc`, no move function: the caller installs it) and the
    // frame's mosaic area (100 pooled shapes over 800x600), and keeps both references. Null
    // arguments or a failed creation are logged and answer false.
    bool Init(GsUIF::CControl* control, IGraphicsDevice* graphics);

    // One frame; false ends the main loop (a task answered end, the last scene ended, a quit was
    // confirmed, or a fatal error was reported). The record is what the controls and the works
    // read (GetFrameInput) until the next frame; the default is a still one.
    bool Frame(const STaskFrameInput& input = {});
    // The record the works read, set without running a frame.
    void SetFrameInput(const STaskFrameInput& input) { m_FrameInput = input; }
    const STaskFrameInput& GetCurrentFrameInput() const { return m_FrameInput; }

    // Makes the task alive and new (message 1 (1)) and links it under the parent, or into the
    // current scene's ring when the parent is null, and its draw node into the draw ring when it
    // has a draw function now. It first leaves whatever rings it was in. Logged false for a null
    // task, no scene, the current root itself, or a parent that refuses the child; a parent in
    // the task's own subtree (or the task itself) is refused with nothing changed.
    bool AddTask(CTaskInfo* parent, CTaskInfo* task);
    // Only for an alive task whose draw node is in the current draw ring: sets `DrPrio` and
    // re-inserts the node; false otherwise.
    bool SetDrawPriority(CTaskInfo* task, DWORD priority);

    // The pending scene root, taken over at the end of the frame; answers the previous one.
    CTaskInfo* SetNextRoot(CTaskInfo* task);
    CTaskInfo* GetPendingRoot() const { return m_pPendingRoot; }

    void SetQuitQueryHandler(QuitQueryHandler hook) { m_pfnQuitQuery = hook; }
    void SetSceneSwitchHandler(SceneSwitchHandler hook) { m_pfnSceneSwitch = hook; }
    // Ignored while the modal task exists and is alive.
    void RequestQuitQuery();

    // One-shot copy targets of the next frame, each with an optional mosaic area that receives a
    // copy of the frame's mosaic shapes. A texture or surface already listed is not added again;
    // null is logged and answers E_INVALIDARG.
    HRESULT AddScreenCopyTarget(CTexture* texture, CEsMosaicArea* area);
    // 0 removed, 1 not listed or null.
    HRESULT RemoveScreenCopyTarget(CTexture* texture);
    HRESULT AddSurfaceCopyTarget(CSurface* surface, CEsMosaicArea* area);

    // The tasks' lost-device and reset-device functions: the current scene parents first, the
    // root once more, the pending root, then each parked entry with its subtree and once more.
    // The first false stops the walk, is logged and answers false.
    bool OnDeviceLost();
    bool OnDeviceReset();

    // Every task of every scene, deepest first. The first negative answer is logged and
    // returned; 1 without a current root.
    HRESULT BroadcastMessage(DWORD msg, DWORD_PTR arg);
    // Message 7 (0) to the default root's subtree, then to the default root; 0x80040202 without
    // a default root.
    HRESULT NotifySave();

    // Releases every task of every scene, empties the stack and the copy lists, releases the
    // mosaic area, drops both references and clears the quit flag and the frame record.
    void ReleaseAll();

    CTaskInfo* GetCurrentRoot() const { return m_pRoot; }
    CTaskInfo* GetDefaultRoot() const { return m_pDefaultRoot; }
    DWORD GetSceneDepth() const { return m_SceneDepth; }
    DWORD GetDrawPassMode() const { return m_DrawPassMode; }
    CEsMosaicArea* GetFrameMosaicArea() { return &m_FrameMosaic; }
    CTaskInfo* GetModalTask() const { return m_pModalTask; }
    bool GetFrameFlag() const { return m_FrameFlag; }
    void SetFrameFlag(bool on) { m_FrameFlag = on; }

protected:
    // The wait after each try to restore a lost device during a draw pass.
    virtual void InrRestoreWait(DWORD milliseconds);

private:
    struct SScreenCopyTarget {
        CTexture* texture;
        CEsMosaicArea* area;
    };
    struct SSurfaceCopyTarget {
        CSurface* surface;
        CEsMosaicArea* area;
    };
    enum class EMoveResult { Continue, End, Fail };
    using DeviceCall = bool (CTaskInfo::*)();

    EMoveResult InrMovePass();
    EMoveResult InrMoveTask(CTaskInfo* task, DWORD count, bool isRoot);
    HRESULT InrDrawPass(DWORD mode, bool surfaces);
    HRESULT InrDrawRing();
    HRESULT InrFinishPass(bool surfaces);
    void InrCopyTargets(bool surfaces);
    bool InrInDrawRing(CTaskInfo* task);
    void InrLinkDrawSubtree(CTaskInfo* task);
    void InrReleaseEnded();
    void InrReleaseDeadIn(CTaskInfo* task);
    void InrReleaseTree(CTaskInfo* task);
    void InrTaskRelease(CTaskInfo* task);
    bool InrScenePop();
    void InrScenePush();
    void InrAddKept(CChain& keep);
    void InrClearNewBits(CTaskInfo* task);
    bool InrDeviceWalk(DeviceCall call);
    bool InrDeviceCall(CTaskInfo* task, DeviceCall call);
    bool InrDeviceCallTree(CTaskInfo* task, DeviceCall call);
    HRESULT InrBroadcastTo(CTaskInfo* task, DWORD msg, DWORD_PTR arg);

    CTaskInfo* m_pRoot = nullptr;
    std::vector<CTaskInfo*> m_SceneStack;  // per push: null, the parked top-level tasks, the root
    DWORD m_SceneDepth = 0;
    CTaskInfo* m_pPendingRoot = nullptr;
    CTaskInfo* m_pDefaultRoot = nullptr;
    GsUIF::CControl* m_pControl = nullptr;
    IGraphicsDevice* m_pGraphics = nullptr;
    bool m_FrameFlag = false;
    DWORD m_DrawPassMode = DRAW_PASS_MAIN;
    CEsMosaicArea m_FrameMosaic;
    std::vector<SScreenCopyTarget> m_ScreenCopyTargets;
    std::vector<SSurfaceCopyTarget> m_SurfaceCopyTargets;
    QuitQueryHandler m_pfnQuitQuery = nullptr;
    SceneSwitchHandler m_pfnSceneSwitch = nullptr;
    STaskFrameInput m_FrameInput;
    bool m_QuitQueryRequested = false;
    CTaskInfo* m_pModalTask = nullptr;  // an owner slot
    DWORD m_QuitFlag = 0;
};

// The one task controller; null before the device start and after shutdown.
extern CTaskController* g_pTaskController;
