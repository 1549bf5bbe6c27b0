/*
 * Runs the free task functions against a CTaskWorld, which supplies the controller, graphics, log
 * and scripted works. Tests take a task from its owner slot through attaching a work and joining
 * the tree or becoming the next scene, to its destruction, and call Frame() where an effect is due
 * only at a frame's end. Results are read from the task, the slot, the log, and the shared lists
 * of events and deleted works. Owner slots are written to when their task goes, so a slot must
 * live at least as long as its task.
 */
#include "Common/TaskSystem/TaskUtility.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/TaskKit.h"

namespace TaskUtilityTestWorks {
// Two empty but distinct types, so that a cast from one to the other has to fail. The named
// namespace gives the type a fixed name to look for in the log.
class CWorkA : public ITaskWork {};
class CWorkB : public ITaskWork {};
}  // namespace TaskUtilityTestWorks

namespace {

using TaskUtilityTestWorks::CWorkA;
using TaskUtilityTestWorks::CWorkB;
using TestSupport::CScriptWork;
using TestSupport::CTaskWorld;
using TestSupport::TaskEvents;
using Names = std::vector<std::string>;

class TaskUtilityTest : public ::testing::Test {
protected:
    // Owner slots of tasks that live until the world goes: the world's release writes null into
    // them, so they must outlive it (declared before it).
    CTaskInfo* m_LastingSlots[2] = {};
    CTaskWorld w;
};

TEST_F(TaskUtilityTest, CreateTaskOnAFilledSlotRenamesTheTaskThere) {
    CTaskInfo* slot = nullptr;
    CTaskInfo* task = CreateTask(SRC_LOC, &slot, u"first");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(slot, task);
    EXPECT_EQ(task->GetOwnerSlot(), &slot);
    EXPECT_FALSE(task->IsLinked());  // not in the scene yet

    // A filled slot means the task already exists, so no second one is made: the same pointer
    // comes back under the new name.
    EXPECT_EQ(CreateTask(SRC_LOC, &slot, u"second"), task);
    EXPECT_EQ(std::u16string(task->GetName()), u"second");

    DestroyTask(task, __FILE__, __LINE__);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(TaskUtilityTest, OtherThreadsAreRefused) {
    CTaskInfo* existing = w.Make("existing");
    CTaskInfo* slot = nullptr;
    // The results start from values a refusal does not return, such as true, S_OK or a real task,
    // so the checks below can be met only if the calls in the worker assign them.
    CTaskInfo* created = existing;
    bool added = true, prio = true;
    CTaskInfo* pushed = existing;
    HRESULT copy = S_OK, remove = S_OK;
    CEsMosaicArea* area = w.controller->GetFrameMosaicArea();
    std::thread worker([&] {
        created = CreateTask(SRC_LOC, &slot, u"x");
        added = AddTaskToParent(nullptr, existing, 0);
        pushed = PushSceneTask(existing);
        copy = AddScreenCopyTarget(w.graphics.Texture(0));
        remove = RemoveScreenCopyTarget(w.graphics.Texture(0));
        area = GetTaskDirtyArea();
        prio = SetTaskDrawPriority(existing, 9);
        DestroyTask(existing, __FILE__, __LINE__);
    });
    // The worker writes to these locals by reference, so they may be read only after the join.
    worker.join();

    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_FALSE(added);
    EXPECT_EQ(pushed, nullptr);
    EXPECT_EQ(GetPendingSceneRoot(), nullptr);
    EXPECT_EQ(copy, MakeHr(0x80040202));
    EXPECT_EQ(remove, MakeHr(0x80040202));
    EXPECT_EQ(area, nullptr);
    EXPECT_FALSE(prio);
    // Still the initial 0, not the 9 the worker asked for.
    EXPECT_EQ(existing->GetDrPrio(), 0u);
    EXPECT_EQ(w.TopLevel(), Names{"existing"});
    // DestroyTask gives no result here, so its refusal shows in the work not being deleted and the
    // task staying at the top level.
    EXPECT_TRUE(CScriptWork::Deleted().empty());
    EXPECT_TRUE(w.log.HasRecord("error : not the main thread"));
}

TEST_F(TaskUtilityTest, WorkCastsAreChecked) {
    CTaskInfo* task = CreateTask(SRC_LOC, nullptr, u"T");
    CWorkA* a = nullptr;
    CWorkB* b = nullptr;
    // Having no work has its own error code, distinct from E_INVALIDARG for a null task or a null
    // output pointer.
    EXPECT_EQ(GetTaskWorkAs(task, &a), MakeHr(0x80040203));
    EXPECT_EQ(GetTaskWorkAs(task, static_cast<CWorkA**>(nullptr)), E_INVALIDARG);
    EXPECT_EQ(GetTaskWorkAs(static_cast<CTaskInfo*>(nullptr), &a), E_INVALIDARG);

    CTaskWorkAlloc<CWorkA> allocA;
    CTaskWorkAlloc<CWorkB> allocB;
    ITaskWork* work = AttachTaskWork(task, ReleaseTaskWorkFunc, &allocA, typeid(CWorkA));
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(task->GetReleaseFunc(), ReleaseTaskWorkFunc);
    // Attaching the same type again returns the work already there and ignores the new release
    // function. A different type gets null, and the first work stays.
    EXPECT_EQ(AttachTaskWork(task, NoWorkReleaseFunc, &allocA, typeid(CWorkA)), work);
    EXPECT_EQ(task->GetReleaseFunc(), ReleaseTaskWorkFunc);  // unchanged
    EXPECT_EQ(AttachTaskWork(task, ReleaseTaskWorkFunc, &allocB, typeid(CWorkB)), nullptr);
    EXPECT_EQ(task->GetWork(), work);

    EXPECT_EQ(GetTaskWorkAs(task, &a), S_OK);
    EXPECT_EQ(a, work);
    // A failed cast also leaves the output null, so a caller cannot go on with a pointer of the
    // wrong type.
    EXPECT_EQ(GetTaskWorkAs(task, &b), MakeHr(0x80040204));
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(w.log.HasRecord("bad cast : from \"TaskUtilityTestWorks::CWorkA\""));

    // A null work is not a failed cast: it gives S_FALSE, which still passes a SUCCEEDED check, so
    // callers that need a work must compare with S_OK.
    EXPECT_EQ(CastTaskWork(&b, nullptr), S_FALSE);
    EXPECT_EQ(CastTaskWork(&a, work), S_OK);
    EXPECT_FALSE(allocB.IsKindOf(nullptr));
    EXPECT_TRUE(w.log.HasRecord("error : hr=0x80004003"));
    DestroyTask(task, __FILE__, __LINE__);
}

// A part's entry state takes a fresh work; a work left on the task is refused with the box at the
// part's own line, and the work left stays.
TEST_F(TaskUtilityTest, APartWorkIsAttachedOnlyToATaskWithoutOne) {
    EXPECT_EQ(AttachPartWork<CWorkA>(SRC_LOC, nullptr), nullptr);

    CTaskInfo* task = CreateTask(SRC_LOC, nullptr, u"part");
    CWorkA* work = AttachPartWork<CWorkA>(SRC_LOC, task);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(task->GetWork(), work);
    EXPECT_EQ(task->GetReleaseFunc(), ReleaseTaskWorkFunc);

    // A made-up place, so that the record can be told apart from ones carrying this test's own
    // location.
    static constexpr SSrcLoc part{"./part.cpp", 12};
    // Stricter than AttachTaskWork: even a work of the same type is refused instead of being
    // handed back.
    EXPECT_EQ(AttachPartWork<CWorkA>(&part, task), nullptr);
    EXPECT_EQ(task->GetWork(), work);
    bool boxAtThePart = false;
    for (const auto& r : w.log.Records())
        boxAtThePart |= r.sourceFile == "./part.cpp" && r.line == 12 &&
                        r.Text().find(u"タスクのワークが設定されたままです。") != std::u16string::npos;
    EXPECT_TRUE(boxAtThePart);
    DestroyTask(task, __FILE__, __LINE__);
}

TEST_F(TaskUtilityTest, DestroyTaskDeletesAnUnaddedTaskAtOnce) {
    CTaskInfo* slot = nullptr;
    // With false the task is created but not added to the tree. Nothing else walks over it, so it
    // can be deleted at once without waiting for a frame.
    w.Make("loose", nullptr, {}, false, &slot);
    DestroyTask(slot, __FILE__, __LINE__);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(CScriptWork::Deleted(), Names{"loose"});

    // A release function that leaves the work behind is reported at the caller's line.
    CTaskInfo* leaky = w.Make("leaky", nullptr, {}, false);
    // Fetched now because the task is gone after DestroyTask. TaskDoneFunc does not delete the
    // work, so the test has to do that itself at the end.
    ITaskWork* work = leaky->GetWork();
    leaky->SetReleaseFunc(TaskDoneFunc);
    DestroyTask(leaky, "./caller.cpp", 77);
    bool found = false;
    for (const auto& r : w.log.Records()) {
        found |= r.sourceFile == "./caller.cpp" && r.line == 77 &&
                 r.Text() == u"ワークメモリが開放されていないようです。";
    }
    EXPECT_TRUE(found);
    delete work;
}

TEST_F(TaskUtilityTest, DestroyingThePendingSceneRootLeavesNoPushBehind) {
    CTaskInfo* scene = w.Make("scene", nullptr, {}, false);
    // The push only marks the scene as pending. Destroying it must withdraw that mark, or the next
    // frame would take up a deleted task; the depth of 0 after a frame confirms that nothing was
    // pushed.
    PushSceneTask(scene);
    DestroyTask(scene, __FILE__, __LINE__);
    EXPECT_EQ(GetPendingSceneRoot(), nullptr);
    ASSERT_TRUE(w.controller->Frame());
    EXPECT_EQ(w.controller->GetSceneDepth(), 0u);
}

TEST_F(TaskUtilityTest, DestroyTaskKillsAnAddedTaskThatGoesAtTheEndOfTheFrame) {
    CTaskInfo* parent = w.Make("parent");
    CTaskInfo* slot = nullptr;
    CTaskInfo* task = w.Make("added", parent, {}, true, &slot);
    TaskEvents().clear();
    DestroyTask(task, __FILE__, __LINE__);

    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(CScriptWork::Deleted(), Names{"added"});  // the work goes now
    EXPECT_EQ(task->GetWork(), nullptr);
    EXPECT_EQ(task->GetParent(), parent);  // the task stays linked until the frame ends
    EXPECT_EQ(task->GetMoveFunc(), TaskDoneFunc);
    EXPECT_EQ(task->GetResumeFunc(), nullptr);
    EXPECT_EQ(task->GetReleaseFunc(), NoWorkReleaseFunc);
    // This is a copy, taken after the destroy, which may have recorded messages of its own. Only
    // growth from here on would show that the old handler is still called.
    const auto heard = TaskEvents();
    EXPECT_EQ(task->SendMessage(1, 1), 0);
    EXPECT_EQ(TaskEvents().size(), heard.size());  // the recording handler is gone

    ASSERT_TRUE(w.controller->Frame());
    // An unlinked head means an empty ring: the parent has no children left.
    EXPECT_EQ(parent->Children().IsLinked(), false);
}

TEST_F(TaskUtilityTest, ReleaseTaskWorkReportsAWorkLeftBehind) {
    // A null task counts as having nothing to release.
    EXPECT_TRUE(ReleaseTaskWork(nullptr));
    CTaskInfo* clean = w.Make("clean", nullptr, {}, false);
    EXPECT_TRUE(ReleaseTaskWork(clean));
    // The release function is swapped once the work is gone, so destroying the task later does not
    // run the old one again.
    EXPECT_EQ(clean->GetReleaseFunc(), TaskDoneFunc);
    EXPECT_EQ(CScriptWork::Deleted(), Names{"clean"});

    CTaskInfo* leaky = w.Make("leaky", nullptr, {}, false);
    ITaskWork* work = leaky->GetWork();
    leaky->SetReleaseFunc(TaskDoneFunc);
    EXPECT_FALSE(ReleaseTaskWork(leaky));
    // The pointer is taken off the task before the work is deleted, so the DestroyTask below does
    // not meet a dangling one.
    leaky->SetWork(nullptr);
    delete work;
    DestroyTask(clean, __FILE__, __LINE__);
    DestroyTask(leaky, __FILE__, __LINE__);

    EXPECT_EQ(ReleaseTaskWorkFunc(nullptr), TASK_ERROR);
    EXPECT_TRUE(w.log.HasRecord("ExitErrorReprot entry : error=1, type=3, code=0x80070057"));
}

// A child task joins with its work, priorities and functions, or shown, or as the next scene.
TEST_F(TaskUtilityTest, CreateChildTaskJoinsAsDescribed) {
    CTaskInfo* parent = w.Make("parent");
    CTaskInfo*& slot = m_LastingSlots[0];
    SChildTask<CWorkA> child;
    ASSERT_EQ(CreateChildTask(SRC_LOC, &slot,
                              {.parent = parent,
                               .movePriority = 7,
                               .drawPriority = 9,
                               .move = TaskDoneFunc,
                               .draw = TaskDoneFunc,
                               .shown = true},
                              &child),
              S_OK);
    EXPECT_EQ(slot, child.task);
    EXPECT_EQ(child.task->GetWork(), child.work);
    EXPECT_EQ(child.task->GetReleaseFunc(), ReleaseTaskWorkFunc);
    EXPECT_EQ(child.task->GetParent(), parent);
    EXPECT_EQ(child.task->GetMvPrio(), 7u);
    EXPECT_EQ(child.task->GetDrPrio(), 9u);
    EXPECT_EQ(child.task->GetMoveFunc(), TaskDoneFunc);
    // Asking for shown does two things: it links the task for drawing and sets TASK_SHOWN.
    EXPECT_TRUE(child.task->DrawNode().IsLinked());
    EXPECT_NE(child.task->GetStateFlags() & TASK_SHOWN, 0u);

    CTaskInfo*& scene = m_LastingSlots[1];
    // A next scene has no parent. It stays pending and unlinked until a frame takes it up, which
    // raises the scene depth from 0 to 1. The result pointer may be null when the caller needs
    // only the slot.
    ASSERT_EQ(CreateChildTask<CWorkB>(SRC_LOC, &scene, {.move = TaskDoneFunc, .join = ETaskJoin::NextScene},
                                      nullptr),
              S_OK);
    EXPECT_EQ(GetPendingSceneRoot(), scene);
    EXPECT_FALSE(scene->IsLinked());
    ASSERT_TRUE(w.controller->Frame());
    EXPECT_EQ(w.controller->GetSceneDepth(), 1u);
}

// A failed step takes the task away again and names what failed; a work the caller keeps survives.
TEST_F(TaskUtilityTest, CreateChildTaskUndoesAFailedStep) {
    CTaskInfo* slot = nullptr;
    int prepared = 0;
    // The callback counts its calls and then fails. Its own code is returned unchanged, and the
    // text in what opens the log line.
    EXPECT_EQ(CreateChildTask<CWorkA>(SRC_LOC, &slot, {.what = u"test window"}, nullptr,
                                      [&](CTaskInfo*, CWorkA*) { return ++prepared, E_ACCESSDENIED; }),
              E_ACCESSDENIED);
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(w.log.HasRecord("test window: setting it up failed"));

    // A task that is its own parent joins nowhere: the reused task in the slot is taken away, and a
    // work the caller keeps is handed back rather than released.
    CWorkB kept;
    STaskWorkSource source;
    source.kept = &kept;
    source.keptRelease = ReleaseTaskWorkFunc;  // would delete the work, were it called
    // The first pass lets CreateChildTask allocate a CWorkA; the second lends it the work on this
    // stack, which must not be deleted.
    for (const bool keep : {false, true}) {
        SChildTask<ITaskWork> first;
        // Gives both overloads one signature, so the checks below serve both passes.
        const auto create = [&](CTaskInfo* parent, SChildTask<ITaskWork>* out) {
            if (keep)
                return CreateChildTask(SRC_LOC, &slot, {.what = u"own parent", .parent = parent}, source, {},
                                       out);
            SChildTask<CWorkA> typed;
            const HRESULT hr =
                CreateChildTask(SRC_LOC, &slot, {.what = u"own parent", .parent = parent}, &typed);
            if (out) *out = {typed.task, typed.work};
            return hr;
        };
        ASSERT_EQ(create(nullptr, &first), S_OK) << keep;
        // The slot is filled, so this call reuses the first task and then asks it to be its own
        // parent. AddChild refuses that, which gives E_FAIL.
        EXPECT_EQ(create(first.task, nullptr), E_FAIL) << keep;
        EXPECT_EQ(slot, nullptr) << keep;
        // The task can still be read because it joined the tree in the first call and goes only at
        // the end of the frame. The Frame() below removes it before the next pass.
        EXPECT_EQ(first.task->GetWork(), nullptr) << keep;
        ASSERT_TRUE(w.controller->Frame());
    }
    EXPECT_TRUE(w.log.HasRecord("own parent: its task could not join the task tree"));
}

TEST_F(TaskUtilityTest, StepToResumeFuncHandsOverToTheResumeFunctionAfterOneFrame) {
    CTaskInfo task;
    // NoWorkReleaseFunc is just a recognisable address here: the single RunMove runs
    // StepToResumeFunc, which makes the stored function current and leaves none stored.
    task.SetMoveFunc(StepToResumeFunc, NoWorkReleaseFunc);
    EXPECT_EQ(task.RunMove(), TASK_DONE);
    EXPECT_EQ(task.GetMoveFunc(), NoWorkReleaseFunc);
    EXPECT_EQ(task.GetResumeFunc(), nullptr);
}

TEST_F(TaskUtilityTest, GamePartIdAcceptsUpToSeven) {
    EXPECT_TRUE(SetGamePartId(0));
    EXPECT_TRUE(SetGamePartId(7));
    // One past the limit is refused, and the 7 set before stays in force.
    EXPECT_FALSE(SetGamePartId(8));
    EXPECT_EQ(GetGamePartId(), 7u);
    // Set back to 0 so that the 7 does not carry over into later tests.
    EXPECT_TRUE(SetGamePartId(0));
}

}  // namespace
