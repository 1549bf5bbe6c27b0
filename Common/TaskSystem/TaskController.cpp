/*
 * Drives a tree of tasks frame by frame and keeps a stack of scenes, each made of a root task and
 * the ring of top-level tasks it heads. Init has to succeed before Frame can run. Frame then
 * moves, draws, releases and switches scenes in a fixed order, so a task that dies while moving
 * first leaves the draw ring and is deleted only once the picture is done. The current root heads
 * two rings, one for moving and one for drawing. Linked tasks are deleted through InrTaskRelease,
 * which also clears the controller's root pointers to them.
 */
#include "Common/TaskSystem/TaskController.h"

#include <new>

#include "Common/DirectGraphics/IGraphicsDevice.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/Log.h"
#include "Platform/win/FreedMemory.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/WinSync.h"

CTaskController* g_pTaskController = nullptr;

namespace {

constexpr HRESULT E_TASK_NOT_SET = MakeHr(0x80040203);
constexpr HRESULT E_TASK_WRONG_STATE = MakeHr(0x80040202);
constexpr DWORD MOSAIC_POOL_SIZE = 100;
constexpr INT SCREEN_WIDTH = 800;
constexpr INT SCREEN_HEIGHT = 600;

// Every member of the ring headed by `head`, the head excluded; the following member is read
// before the visit, so the visit may take the member out of the ring.
template <class F>
void ForEachInRing(CChain& head, F&& visit) {
    // Only the visited member may leave during the visit. If the visit also deleted the following
    // one, `next` would dangle.
    for (CChain* node = head.Next(); node != &head;) {
        CChain* next = node->Next();
        visit(CTaskInfo::FromMoveNode(node));
        node = next;
    }
}

}  // namespace

const STaskFrameInput& GetFrameInput() {
    // Static because the function hands out a reference, which has to stay valid after the call
    // when there is no controller.
    static const STaskFrameInput still;
    return g_pTaskController ? g_pTaskController->GetCurrentFrameInput() : still;
}

CTaskController::~CTaskController() {
    // Runs while the global pointer is still set, so release functions that go through it can
    // still reach this controller.
    ReleaseAll();
    if (g_pTaskController == this) g_pTaskController = nullptr;
}

bool CTaskController::Init(GsUIF::CControl* control, IGraphicsDevice* graphics) {
    // Comes before the argument check, so a failed Init also leaves the controller empty rather
    // than with its earlier scene.
    ReleaseAll();
    if (!control || !graphics) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    CTaskInfo* root = new (std::nothrow) CTaskInfo;
    if (!root) {
        LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    root->SetName(u"DefaultRootTask");
    if (m_FrameMosaic.Create(MOSAIC_POOL_SIZE, SCREEN_WIDTH, SCREEN_HEIGHT) != MOSAIC_OK) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        // The root is not yet stored in a member here, so ReleaseAll would not find it and it has
        // to be deleted by hand.
        delete root;
        return false;
    }
    // Stored only after the last step that can fail. Until then `m_pRoot` stays null and Frame
    // refuses to run.
    m_pRoot = root;
    m_pDefaultRoot = root;
    root->Start();
    root->SetReleaseFunc(NoWorkReleaseFunc);
    m_pControl = control;
    m_pGraphics = graphics;
    m_QuitFlag = 0;
    return true;
}

bool CTaskController::Frame(const STaskFrameInput& input) {
    if (!m_pRoot || !m_pGraphics) {
        ReportExitErrorHr(SRC_LOC, E_TASK_NOT_SET);
        return false;
    }
    m_FrameFlag = false;
    // Copied before the dispatch, so that anything the controls set off already reads this frame's
    // input through GetFrameInput.
    m_FrameInput = input;

    if (m_pControl) {
        // The controls see the low 32 action bits, as their messages carry them.
        const GsUIF::SUIFFrameInput controls{
            input.pointer.x,
            input.pointer.y,
            input.idleTime,
            {static_cast<DWORD>(input.held), static_cast<DWORD>(input.pressed),
             static_cast<DWORD>(input.pressedOrRepeat), static_cast<DWORD>(input.released)}};
        m_pControl->Dispatch(controls, input.wheel, input.cursorMoving);
    }

    if (InrMovePass() != EMoveResult::Continue) return false;
    // The player confirmed quitting and the confirmation task has gone.
    if (m_QuitFlag && !IsTaskAlive(m_pModalTask)) return false;

    if (!m_SurfaceCopyTargets.empty()) {
        // The surface copies need a draw pass of their own, which tasks can recognise by
        // GetDrawPassMode. The main pass below then clears the screen and draws everything again.
        const HRESULT hr = InrDrawPass(DRAW_PASS_SURFACE_COPY, true);
        m_SurfaceCopyTargets.clear();
        if (FAILED(hr)) {
            ReportExitErrorHr(SRC_LOC, hr);
            return false;
        }
    }
    HRESULT hr = InrDrawPass(DRAW_PASS_MAIN, false);
    // Emptied on success and failure alike, since the targets are one-shot. The copies were made
    // inside the pass, after the drawing, so a target that a draw function added has been served
    // too.
    m_ScreenCopyTargets.clear();
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return false;
    }

    if (m_pGraphics->GetStateFlags() & GRAPHICS_TEMP_RELEASE_PENDING) {
        hr = m_pGraphics->ProcessTempReleases();
        if (FAILED(hr)) {
            ReportExitErrorHr(SRC_LOC, hr);
            return false;
        }
    }

    // The order matters: dead tasks go first, then a dead root gives way to the parked scene, and
    // only then is a pending root pushed. When a root ends and names a successor in the same
    // frame, the successor is therefore pushed on top of the restored scene.
    InrReleaseEnded();
    if (!InrScenePop()) return false;
    InrScenePush();

    if (m_QuitQueryRequested) {
        m_QuitQueryRequested = false;
        // Without a handler there is nobody to ask, so the request itself ends the loop.
        if (!m_pfnQuitQuery) return false;
        hr = m_pfnQuitQuery(&m_pModalTask, &m_QuitFlag);
        if (FAILED(hr)) {
            ReportExitErrorHr(SRC_LOC, hr);
            return false;
        }
    }

    // Tasks added during this frame become ordinary ones here. A task added in the move pass can
    // thus be drawn in the same frame, but its first move comes in the next.
    InrClearNewBits(m_pRoot);
    ForEachInRing(*m_pRoot, [this](CTaskInfo* task) { InrClearNewBits(task); });
    return true;
}

// ---- move pass

CTaskController::EMoveResult CTaskController::InrMovePass() {
    CTaskInfo* root = m_pRoot;
    EMoveResult result = InrMoveTask(root, 0, true);
    if (result != EMoveResult::Continue) return result;
    // Read after the root's own visit, so that top-level tasks the root adds are seen.
    DWORD count = 1;
    for (CChain* node = root->Next(); node != root; ++count) {
        // Taken before the visit, so a task inserted directly behind this one is passed over for
        // this frame. AddTask marks it new, so its move would not have run yet anyway.
        CChain* next = node->Next();
        result = InrMoveTask(CTaskInfo::FromMoveNode(node), count, false);
        if (result != EMoveResult::Continue) return result;
        node = next;
    }
    return EMoveResult::Continue;
}

CTaskController::EMoveResult CTaskController::InrMoveTask(CTaskInfo* task, DWORD count, bool isRoot) {
    const DWORD flags = task->GetStateFlags();
    // Returns before the child loop, so the whole subtree of a frozen task stands still while the
    // modal task lives. The modal task itself is exempt, or it could never finish.
    if ((flags & TASK_FROZEN) && task != m_pModalTask && IsTaskAlive(m_pModalTask))
        return EMoveResult::Continue;

    // Looks at the task's own flags only. A new or suspended task skips its move, but its children
    // are still visited below.
    if (!(flags & TASK_NEW) && (flags & TASK_ALIVE) && !(flags & TASK_SUSPENDED)) {
        DWORD again = 0;
        for (;;) {
            const STaskResult result = task->RunMove();
            if (result == TASK_DONE) break;
            if (result == TASK_END) return EMoveResult::End;
            if (result != TASK_AGAIN) {
                ReportExitError(SRC_LOC, EXIT_ERROR_OTHER, EXIT_ERROR_TYPE_HR,
                                static_cast<DWORD>(result.code));
                return EMoveResult::Fail;
            }
            // The counter belongs to one task in one frame. With the limit at 3000, the 3000th
            // run-again answer in a row raises it to 3000 and ends the program; 2999 followed by
            // TASK_DONE is accepted.
            if (++again >= TASK_AGAIN_LIMIT) {
                Log(SRC_LOC, LOG_ERROR,
                    u"過剰な繰り返し実行が発生しました。\nCount=%u\nName=\"%s\"\nContinue=%u\n", count,
                    task->GetName(), again);
                ReportExitError(SRC_LOC, EXIT_ERROR_GENERAL, EXIT_ERROR_TYPE_NONE, 0);
                return EMoveResult::Fail;
            }
            // The flags are read afresh because the move may have ended or suspended its own task,
            // and then a run-again answer is not followed.
            const DWORD now = task->GetStateFlags();
            if (!(now & TASK_ALIVE) || (now & TASK_SUSPENDED)) break;
        }
    }

    // Asked after the move, so a task that ended itself a moment ago is caught in this pass. The
    // root is left out because its draw node heads the draw ring and its death is handled by
    // InrScenePop.
    if (!isRoot && !IsTaskAlive(task)) {
        // A dead task leaves the picture at once, and its subtree dies in this same pass.
        task->DrawNode().Unlink();
        task->DetachOwnerSlot();
        // Ends the direct children only. The loop below then visits them, finds them dead and ends
        // their children in turn, which carries the death down the tree.
        ForEachInRing(task->Children(), [](CTaskInfo* child) {
            if (IsTaskAlive(child)) child->End();
        });
    }

    for (CChain* node = task->Children().Next(); node != &task->Children();) {
        CChain* next = node->Next();
        const EMoveResult result = InrMoveTask(CTaskInfo::FromMoveNode(node), count, false);
        if (result != EMoveResult::Continue) return result;
        node = next;
    }
    return EMoveResult::Continue;
}

// ---- draw pass

HRESULT CTaskController::InrDrawPass(DWORD mode, bool surfaces) {
    if (mode > 3) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_INVALIDARG;
    }
    // The mode is put back on the way out, on failure as well, so tasks see this pass's mode only
    // while it runs.
    const DWORD previous = m_DrawPassMode;
    m_DrawPassMode = mode;
    // Shapes left from an earlier pass would otherwise be handed on with the copies of this one.
    m_FrameMosaic.RemoveAll();
    HRESULT hr = InrDrawRing();
    if (SUCCEEDED(hr)) hr = InrFinishPass(surfaces);
    m_DrawPassMode = previous;
    return hr;
}

// Serves both the first drawing of a pass and the redraw after a device reset, so it sets up
// viewport, states and transforms each time instead of relying on what was set before.
HRESULT CTaskController::InrDrawRing() {
    if (!m_pGraphics->HasDevice()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_FAIL;
    }
    m_pGraphics->ResetViewport();
    m_pGraphics->ApplyDefaultStates();
    m_pGraphics->SetDefaultTransforms();
    m_pGraphics->ClearScreen();
    // The root's own draw node heads the ring; its draw function is never called.
    CChain* head = &m_pRoot->DrawNode();
    for (CChain* node = head->Next(); node != head;) {
        CChain* next = node->Next();
        CTaskInfo* task = CTaskInfo::FromDrawNode(node);
        const DWORD flags = task->GetStateFlags();
        if ((flags & TASK_SHOWN) && !(flags & TASK_SUSPENDED)) {
            const STaskResult result = task->RunDraw();
            // Drawing has no run-again or end answer: anything but TASK_DONE fails the pass, and
            // Frame then ends the loop.
            if (result != TASK_DONE) {
                ReportExitError(SRC_LOC, EXIT_ERROR_OTHER, EXIT_ERROR_TYPE_HR,
                                static_cast<DWORD>(result.code));
                Log(SRC_LOC, LOG_ERROR, u"error : Name=\"%s\", result=%d", task->GetName(), result.code);
                return E_FAIL;
            }
        }
        node = next;
    }
    return S_OK;
}

// Copies the targets, then checks the device. If it was lost, the picture is restored, redrawn and
// copied again until a check succeeds or the tries run out.
HRESULT CTaskController::InrFinishPass(bool surfaces) {
    // One budget of tries for the whole pass: while the device stays lost the pass ends, and the
    // frame loop skips frames until the device is back. A device that comes back and is lost
    // again spends the same budget, so the pass always ends.
    DWORD triesLeft = TASK_RESTORE_TRIES;
    for (bool firstRound = true;; firstRound = false) {
        InrCopyTargets(surfaces);
        HRESULT hr = m_pGraphics->TestCooperativeLevel();
        if (SUCCEEDED(hr)) return hr;

        if (!firstRound) {
            if (!triesLeft) {
                Log(SRC_LOC, LOG_REPORT, u"復旧の試行回数が規定値を超えました。");
                return S_OK;
            }
            --triesLeft;
        }
        // The first round's try here costs nothing from the budget. With 100 tries and 500 ms
        // after each, a device that stays lost holds the pass for up to about 50 seconds.
        hr = m_pGraphics->TryRestoreDevice(true);
        // A failure here fails the pass, whereas a failure inside the loop below is only logged
        // and ends the waiting.
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
        while (m_pGraphics->GetStateFlags() & GRAPHICS_LOST) {
            if (!triesLeft) {
                Log(SRC_LOC, LOG_REPORT, u"復旧の試行回数が規定値を超えました。");
                break;
            }
            --triesLeft;
            hr = m_pGraphics->TryRestoreDevice(true);
            if (FAILED(hr)) {
                LogDxError(SRC_LOC, hr);
                break;
            }
            InrRestoreWait(TASK_RESTORE_WAIT_MS);
        }
        // Counts as success although the device is still lost, so the program goes on instead of
        // ending with an error.
        if (m_pGraphics->GetStateFlags() & GRAPHICS_LOST) return S_OK;

        m_pGraphics->ClearStateFlags(GRAPHICS_RESET_DONE);
        // The redraw adds its shapes again; without this they would be in the area twice.
        m_FrameMosaic.RemoveAll();
        if (FAILED(InrDrawRing())) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            return E_FAIL;
        }
    }
}

// Blocks the calling thread, so no frame runs meanwhile. Being virtual, the wait can be replaced
// by a derived class.
void CTaskController::InrRestoreWait(DWORD milliseconds) {
    Sleep(milliseconds);
}

// A failed copy drops the remaining targets and is only logged. The caller learns of a lost device
// from its own check, not from here.
void CTaskController::InrCopyTargets(bool surfaces) {
    if (!surfaces) {
        for (const SScreenCopyTarget& target : m_ScreenCopyTargets) {
            const HRESULT hr = m_pGraphics->CopyScreenToTexture(target.texture);
            if (FAILED(hr)) {
                LogDxError(SRC_LOC, hr);
                return;
            }
            // Copied only once the picture has arrived, so the shapes in the area belong to the
            // texture's contents.
            if (target.area) target.area->CopyFrom(&m_FrameMosaic, nullptr);
        }
        return;
    }
    for (const SSurfaceCopyTarget& target : m_SurfaceCopyTargets) {
        HRESULT hr = m_pGraphics->ResolveRenderTarget();
        if (SUCCEEDED(hr)) hr = m_pGraphics->CopyScreenToSurface(target.surface);
        if (FAILED(hr)) {
            LogDxError(SRC_LOC, hr);
            return;
        }
        if (target.area) target.area->CopyFrom(&m_FrameMosaic, nullptr);
    }
}

// ---- adding and draw priorities

bool CTaskController::AddTask(CTaskInfo* parent, CTaskInfo* task) {
    if (!task || !m_pRoot || task == m_pRoot) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // A parent in the task's own subtree refuses it: refused before anything changes, so that the
    // task stays where it was rather than out of every ring.
    if (parent && (parent == task || parent->HasAncestor(task))) {
        Log(SRC_LOC, LOG_ERROR, u"error : Name=\"%s\", Parent=\"%s\"", task->GetName(), parent->GetName());
        return false;
    }
    // Both links are cut first, because the task may come from another parent, a keep ring or a
    // parked scene.
    task->DrawNode().Unlink();
    task->UnlinkMove();
    task->SetStateFlag(TASK_ALIVE, true);
    task->SendMessage(TASKMSG_STATE, 1);
    task->SetStateFlag(TASK_NEW, true);
    if (parent) {
        if (!parent->AddChild(task)) {
            Log(SRC_LOC, LOG_ERROR, u"error : Name=\"%s\", Parent=\"%s\"", task->GetName(),
                parent->GetName());
            return false;
        }
    } else {
        m_pRoot->InsertByPriority(task);
    }
    // Links this task's node only. Draw nodes of its children are left alone, which is why a scene
    // pop follows AddTask with InrLinkDrawSubtree.
    if (task->GetDrawFunc()) m_pRoot->DrawNode().InsertByPriority(&task->DrawNode());
    return true;
}

// Walks from the current head instead of asking whether the node is linked, since children of
// parked tasks are not unlinked by a scene push and may be linked without being in this ring.
bool CTaskController::InrInDrawRing(CTaskInfo* task) {
    CChain* head = &m_pRoot->DrawNode();
    for (CChain* node = head->Next(); node != head; node = node->Next()) {
        if (node == &task->DrawNode()) return true;
    }
    return false;
}

bool CTaskController::SetDrawPriority(CTaskInfo* task, DWORD priority) {
    if (!IsTaskAlive(task) || !m_pRoot || !InrInDrawRing(task)) return false;
    // Set before the insertion, which finds the node's place by it.
    task->SetDrPrio(priority);
    m_pRoot->DrawNode().InsertByPriority(&task->DrawNode());
    return true;
}

// Leaves out the task itself: its node is either the ring's head or already linked by AddTask.
void CTaskController::InrLinkDrawSubtree(CTaskInfo* task) {
    ForEachInRing(task->Children(), [this](CTaskInfo* child) {
        if (child->GetDrawFunc()) m_pRoot->DrawNode().InsertByPriority(&child->DrawNode());
        InrLinkDrawSubtree(child);
    });
}

// ---- scenes

CTaskInfo* CTaskController::SetNextRoot(CTaskInfo* task) {
    CTaskInfo* previous = m_pPendingRoot;
    // Until the push, the controller owns the pending root and ReleaseAll deletes it. A root
    // replaced here is no longer known to the controller, so the caller has to take care of the
    // returned one.
    m_pPendingRoot = task;
    return previous;
}

void CTaskController::RequestQuitQuery() {
    if (!IsTaskAlive(m_pModalTask)) m_QuitQueryRequested = true;
}

void CTaskController::InrAddKept(CChain& keep) {
    while (keep.IsLinked()) {
        CTaskInfo* task = CTaskInfo::FromMoveNode(keep.Next());
        // AddTask takes the task out of `keep`, which moves the loop forward. If it refuses, the
        // task must be unlinked here, or the loop would meet it forever.
        if (!AddTask(nullptr, task)) task->UnlinkMove();
    }
}

void CTaskController::InrScenePush() {
    if (!m_pPendingRoot) return;
    CTaskInfo* root = m_pRoot;
    size_t members = 0;
    for (CChain* node = root->Next(); node != root; node = node->Next())
        ++members;
    // Room first, so that the push never stops half-way.
    try {
        // The two extra places are for the null marker and the root. With three top-level tasks,
        // one of them kept, room for five is reserved and four are used: null, two tasks, root.
        m_SceneStack.reserve(m_SceneStack.size() + members + 2);
    } catch (const std::exception&) {
        LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        // Nothing has changed yet and the pending root is still set, so the push is tried again at
        // the end of the next frame.
        return;
    }

    CTaskInfo* next = m_pPendingRoot;
    next->SetMvPrio(0);
    next->SetDrPrio(0);
    // Marks where this scene's entries begin; the pop searches back to it.
    m_SceneStack.push_back(nullptr);
    CChain keep;
    ForEachInRing(*root, [&](CTaskInfo* task) {
        task->DrawNode().Unlink();
        task->UnlinkMove();
        if (task->GetStateFlags() & TASK_KEEP) {
            keep.InsertByPriority(task);
        } else {
            m_SceneStack.push_back(task);
        }
    });
    // Pushed last, so the pop finds the root at the back of the stack.
    m_SceneStack.push_back(root);
    root->DrawNode().Unlink();
    root->UnlinkMove();

    // From here on AddTask links into the new scene, so the kept tasks can be added only after
    // this. Draw nodes of parked children are out of reach as well, since drawing starts from the
    // new root's node.
    m_pRoot = next;
    m_pPendingRoot = nullptr;
    next->DrawNode().Unlink();
    next->UnlinkMove();
    next->Start();
    InrAddKept(keep);

    ++m_SceneDepth;
    if (m_pControl) m_pControl->PushInputLevel(nullptr);
    if (m_pfnSceneSwitch) m_pfnSceneSwitch();
}

bool CTaskController::InrScenePop() {
    CTaskInfo* ending = m_pRoot;
    if (IsTaskAlive(ending)) return true;
    // The last scene has ended. Frame returns false at once, even if a pending root is waiting.
    if (!m_SceneDepth) return false;
    if (m_SceneStack.empty() || !m_SceneStack.back()) {
        Log(SRC_LOC, LOG_ERROR, u"error : scene stack");
        return false;
    }

    if (m_pControl) m_pControl->PopInputLevel(nullptr);
    CChain keep;
    ForEachInRing(*ending, [&](CTaskInfo* task) {
        task->DrawNode().Unlink();
        task->UnlinkMove();
        if (task->GetStateFlags() & TASK_KEEP) {
            keep.InsertByPriority(task);
        } else {
            // Tasks without TASK_KEEP die with their scene, while kept ones move down to the
            // restored scene.
            InrReleaseTree(task);
        }
    });
    // This also sets `m_pRoot` to null, so no task can be added until the restored root is in
    // place.
    InrReleaseTree(ending);

    CTaskInfo* restored = m_SceneStack.back();
    m_SceneStack.pop_back();
    m_pRoot = restored;
    InrLinkDrawSubtree(restored);

    // The parked tasks go back in the order they had, so equal priorities keep their order.
    size_t first = m_SceneStack.size();
    // Example with two parked scenes, stack null, A, R0, null, B, C, R1: after R1 is taken off,
    // six entries remain and `first` stops at 4, so B and C go back. The resize to 3 drops the
    // marker as well and leaves R0 at the back for the next pop.
    while (first > 0 && m_SceneStack[first - 1])
        --first;
    for (size_t i = first; i < m_SceneStack.size(); ++i) {
        CTaskInfo* task = m_SceneStack[i];
        // A task can end while parked. It has to be released here, because AddTask would set its
        // alive flag again.
        if (IsTaskAlive(task)) {
            AddTask(nullptr, task);
            InrLinkDrawSubtree(task);
        } else {
            InrReleaseTree(task);
        }
    }
    m_SceneStack.resize(first > 0 ? first - 1 : 0);
    InrAddKept(keep);
    Platform::ReturnFreedMemory();

    --m_SceneDepth;
    if (m_pfnSceneSwitch) m_pfnSceneSwitch();
    return true;
}

// ---- release

// A screen that closed (a task of the root's ring) leaves its memory free in the heap; it goes
// back to the system at once, so the resident memory is that of the screens shown.
void CTaskController::InrReleaseEnded() {
    // Covers the root's children only. A dead root is left for InrScenePop, which needs it to find
    // the ring of the ending scene.
    InrReleaseDeadIn(m_pRoot);
    bool screenClosed = false;
    ForEachInRing(*m_pRoot, [&](CTaskInfo* task) {
        if (IsTaskAlive(task)) {
            InrReleaseDeadIn(task);
        } else {
            InrReleaseTree(task);
            screenClosed = true;
        }
    });
    if (screenClosed) Platform::ReturnFreedMemory();
}

void CTaskController::InrReleaseDeadIn(CTaskInfo* task) {
    ForEachInRing(task->Children(), [this](CTaskInfo* child) {
        if (IsTaskAlive(child)) {
            InrReleaseDeadIn(child);
        } else {
            // Below a dead task everything goes, whether or not the descendants are still alive.
            InrReleaseTree(child);
        }
    });
}

void CTaskController::InrReleaseTree(CTaskInfo* task) {
    // Takes the first child until none is left, so descendants are deleted before their parents.
    // It ends only because InrTaskRelease unlinks each child.
    while (task->Children().IsLinked())
        InrReleaseTree(CTaskInfo::FromMoveNode(task->Children().Next()));
    InrTaskRelease(task);
}

// The scene stack is not searched, so a caller that releases a parked task has to remove its entry
// too.
void CTaskController::InrTaskRelease(CTaskInfo* task) {
    if (m_pPendingRoot == task) m_pPendingRoot = nullptr;
    if (m_pDefaultRoot == task) m_pDefaultRoot = nullptr;
    if (m_pRoot == task) m_pRoot = nullptr;
    task->End();
    task->DrawNode().Unlink();
    task->UnlinkMove();
    task->ReleaseWork();
    // Work that is still set after its release function ran is reported with its address, and the
    // task is deleted all the same.
    if (task->GetWork()) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONWARNING, u"CTaskController::InrTaskRelease()",
                  u"タスクワークが開放されていないようです。 : Addr=%08zx Name=\"%s\" Work=%08zx\n",
                  reinterpret_cast<DWORD_PTR>(task), task->GetName(),
                  reinterpret_cast<DWORD_PTR>(task->GetWork()));
    }
    delete task;
}

void CTaskController::InrClearNewBits(CTaskInfo* task) {
    task->SetStateFlag(TASK_NEW, false);
    ForEachInRing(task->Children(), [this](CTaskInfo* child) { InrClearNewBits(child); });
}

void CTaskController::ReleaseAll() {
    if (m_pRoot) ForEachInRing(*m_pRoot, [this](CTaskInfo* task) { InrReleaseTree(task); });
    // Should the pending root also be the current one, releasing it sets `m_pRoot` to null as
    // well, and the next line does not delete it twice.
    if (m_pPendingRoot) InrReleaseTree(m_pPendingRoot);
    if (m_pRoot) InrReleaseTree(m_pRoot);
    for (CTaskInfo* entry : m_SceneStack) {
        if (entry) InrReleaseTree(entry);
    }
    // The entries point to deleted tasks by now, so they must not outlive this call.
    m_SceneStack.clear();
    m_SceneDepth = 0;
    m_pRoot = nullptr;
    m_pPendingRoot = nullptr;
    m_pDefaultRoot = nullptr;
    m_ScreenCopyTargets.clear();
    m_SurfaceCopyTargets.clear();
    m_FrameMosaic.Release();
    m_pControl = nullptr;
    m_pGraphics = nullptr;
    m_QuitFlag = 0;
    m_FrameInput = {};
}

// ---- copy targets

HRESULT CTaskController::AddScreenCopyTarget(CTexture* texture, CEsMosaicArea* area) {
    if (!texture) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_INVALIDARG;
    }
    for (const SScreenCopyTarget& target : m_ScreenCopyTargets) {
        // The first entry wins: a second call with another area answers success, but that area
        // receives nothing.
        if (target.texture == texture) return S_OK;
    }
    try {
        m_ScreenCopyTargets.push_back({texture, area});
    } catch (const std::exception&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// The list holds a bare pointer until the next main pass, so a texture destroyed before then has
// to be taken out first.
HRESULT CTaskController::RemoveScreenCopyTarget(CTexture* texture) {
    if (!texture) return S_FALSE;
    for (auto it = m_ScreenCopyTargets.begin(); it != m_ScreenCopyTargets.end(); ++it) {
        if (it->texture == texture) {
            m_ScreenCopyTargets.erase(it);
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT CTaskController::AddSurfaceCopyTarget(CSurface* surface, CEsMosaicArea* area) {
    if (!surface) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_INVALIDARG;
    }
    for (const SSurfaceCopyTarget& target : m_SurfaceCopyTargets) {
        // As with textures, the area given first is kept. The surface is filled by the extra pass
        // ahead of the main one.
        if (target.surface == surface) return S_OK;
    }
    try {
        m_SurfaceCopyTargets.push_back({surface, area});
    } catch (const std::exception&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// ---- device events and broadcasts

bool CTaskController::InrDeviceCall(CTaskInfo* task, DeviceCall call) {
    if ((task->*call)()) return true;
    Log(SRC_LOC, LOG_ERROR, u"error : Name=\"%s\"", task->GetName());
    return false;
}

bool CTaskController::InrDeviceCallTree(CTaskInfo* task, DeviceCall call) {
    if (!InrDeviceCall(task, call)) return false;
    // Parents come before their children, and a false answer anywhere stops the whole walk through
    // the returns.
    for (CChain* node = task->Children().Next(); node != &task->Children(); node = node->Next()) {
        if (!InrDeviceCallTree(CTaskInfo::FromMoveNode(node), call)) return false;
    }
    return true;
}

bool CTaskController::InrDeviceWalk(DeviceCall call) {
    if (!m_pRoot) return true;
    if (!InrDeviceCallTree(m_pRoot, call)) return false;
    for (CChain* node = m_pRoot->Next(); node != m_pRoot; node = node->Next()) {
        if (!InrDeviceCallTree(CTaskInfo::FromMoveNode(node), call)) return false;
    }
    // The root and the parked entries are called twice in one walk, so their device functions must
    // bear a second call.
    if (!InrDeviceCall(m_pRoot, call)) return false;
    if (m_pPendingRoot && !InrDeviceCall(m_pPendingRoot, call)) return false;
    for (CTaskInfo* entry : m_SceneStack) {
        // Parked tasks are not drawn but may still hold resources of the device, so they are told
        // as well. Null entries are only scene markers.
        if (entry && (!InrDeviceCallTree(entry, call) || !InrDeviceCall(entry, call))) return false;
    }
    return true;
}

bool CTaskController::OnDeviceLost() {
    return InrDeviceWalk(&CTaskInfo::CallLostDeviceFunc);
}

bool CTaskController::OnDeviceReset() {
    return InrDeviceWalk(&CTaskInfo::CallResetDeviceFunc);
}

HRESULT CTaskController::InrBroadcastTo(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    // The subtree hears the message before the task itself; if it answers negative, the task is
    // not asked at all. Positive answers are not passed on, they become S_OK.
    const int deep = task->BroadcastMessage(msg, arg);
    if (deep < 0) return deep;
    const int own = task->SendMessage(msg, arg);
    if (own < 0) LogDxError(SRC_LOC, own);
    return own < 0 ? own : S_OK;
}

// A pending root gets nothing until it has been taken over as the current one.
HRESULT CTaskController::BroadcastMessage(DWORD msg, DWORD_PTR arg) {
    if (!m_pRoot) return S_FALSE;
    HRESULT hr = InrBroadcastTo(m_pRoot, msg, arg);
    for (CChain* node = m_pRoot->Next(); SUCCEEDED(hr) && node != m_pRoot;) {
        CChain* next = node->Next();
        hr = InrBroadcastTo(CTaskInfo::FromMoveNode(node), msg, arg);
        node = next;
    }
    for (size_t i = 0; SUCCEEDED(hr) && i < m_SceneStack.size(); ++i) {
        if (m_SceneStack[i]) hr = InrBroadcastTo(m_SceneStack[i], msg, arg);
    }
    return hr;
}

HRESULT CTaskController::NotifySave() {
    // The default root is forgotten when it is released, so a save notice after that ends here.
    // While it is merely parked under another scene, it still gets the message.
    if (!m_pDefaultRoot) return LogHr(E_TASK_WRONG_STATE, SRC_LOC, LOG_ERROR, u"error");
    return InrBroadcastTo(m_pDefaultRoot, TASKMSG_SAVE, 0);
}
