/*
 * Drives the task controller frame by frame against a test world with scripted tasks, a fake
 * graphics device and a captured log. Scripts decide what a task returns or does when moved or
 * drawn, and the tests then read move and draw counts, the shared event list, the deletion list
 * and the graphics calls. A task made before or during a frame is drawn in that frame but moves
 * only from the next, so many tests run one settling frame first. Frame returning false means that
 * the program is to end, either normally or after a logged fatal error.
 */
#include "Common/TaskSystem/TaskController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/main/FrameTimer.h"
#include "Lib/dx/InputPlus.h"
#include "tests/support/TaskKit.h"

namespace {

using TestSupport::CScriptWork;
using TestSupport::CTaskWorld;
using TestSupport::EVENT_LOST;
using TestSupport::ScriptOf;
using TestSupport::STaskEvent;
using TestSupport::STaskOptions;
using TestSupport::TaskEvents;
using Names = std::vector<std::string>;

class TaskControllerTest : public ::testing::Test {
protected:
    CTaskController& Controller() { return *w.controller; }
    // Runs a frame after which every task made so far may move.
    void Settle() { ASSERT_TRUE(Controller().Frame()); }
    // The names that heard the message, in order.
    static Names Heard(DWORD msg) {
        Names names;
        for (const STaskEvent& e : TaskEvents()) {
            if (e.msg == msg) names.push_back(e.task);
        }
        return names;
    }

    CTaskWorld w;
};

TEST_F(TaskControllerTest, TaskAddedDuringAFrameIsDrawnButNotMovedInThatFrame) {
    CTaskInfo* spawner = w.Make("spawner");
    CTaskInfo* late = nullptr;
    ScriptOf(spawner)->onMove = [&](CTaskInfo*) {
        // The guard makes the second task once only, although the spawner moves again in the next
        // frame.
        if (!late) late = w.Make("late", nullptr, {.drPrio = 5});
        return TASK_DONE;
    };
    EXPECT_TRUE(Controller().Frame());
    EXPECT_EQ(ScriptOf(spawner)->moves, 0);  // added before the first frame: new in it

    EXPECT_TRUE(Controller().Frame());
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(ScriptOf(spawner)->moves, 1);
    EXPECT_EQ(ScriptOf(late)->moves, 0);
    EXPECT_EQ(ScriptOf(late)->draws, 1);

    EXPECT_TRUE(Controller().Frame());
    EXPECT_EQ(ScriptOf(late)->moves, 1);
}

// The frame's record reaches the controls and every work, and stays until the next frame.
TEST_F(TaskControllerTest, FrameRecordReachesTheControlsAndTheWorks) {
    GsUIF::SUIFItemDesc desc{};
    desc.id = 1;
    desc.flags = GsUIF::UIF_ITEM_FOCUSABLE;
    // The item covers 100 to 120 across and 200 to 220 down, so the pointer at (110, 210) used
    // below lies inside it and takes the focus as soon as the controls are told of it.
    desc.x = 100;
    desc.y = 200;
    desc.width = desc.height = 20;
    GsUIF::CItem* item = nullptr;
    ASSERT_EQ(w.control.CreateItem(&item, nullptr, u"Item", &desc, nullptr), S_OK);
    CTaskInfo* reader = w.Make("reader");
    std::vector<STaskFrameInput> seen;
    ScriptOf(reader)->onMove = [&](CTaskInfo*) {
        seen.push_back(GetFrameInput());
        return TASK_DONE;
    };
    Settle();

    STaskFrameInput record;
    record.gameDelta = 33;
    record.held = INPUT_FAST_FORWARD | INPUT_DECIDE;
    record.pressed = INPUT_DECIDE;
    record.pressedOrRepeat = INPUT_DECIDE | INPUT_NEXT;
    record.released = INPUT_CANCEL;
    record.pointer = {110, 210};
    record.wheel = {-2, 3};
    // A gliding cursor keeps the pointer from the controls, even with no idle time.
    record.cursorMoving = true;
    ASSERT_TRUE(Controller().Frame(record));
    EXPECT_EQ(w.control.GetFocusItem(), nullptr);
    record.cursorMoving = false;
    ASSERT_TRUE(Controller().Frame(record));
    EXPECT_EQ(w.control.GetFocusItem(), item);

    ASSERT_EQ(seen.size(), 2u);  // new in the settling frame: it moves from the next
    const STaskFrameInput& last = seen.back();
    EXPECT_EQ(last.gameDelta, 33u);
    EXPECT_TRUE(last.IsDown(INPUT_FAST_FORWARD));
    EXPECT_TRUE(last.IsPressed(INPUT_DECIDE));
    // INPUT_NEXT is set only in the repeat mask, so it must not count as a fresh press, whereas
    // the repeat query accepts it.
    EXPECT_FALSE(last.IsPressed(INPUT_NEXT));
    EXPECT_TRUE(last.IsPressedOrRepeat(INPUT_NEXT));
    EXPECT_TRUE(last.IsReleased(INPUT_CANCEL));
    EXPECT_EQ(last.pointer.x, 110);
    EXPECT_EQ(last.pointer.y, 210);
    EXPECT_EQ(last.wheel.notches, -2);
    EXPECT_EQ(last.wheel.scrollLines, 3u);
    EXPECT_EQ(GetFrameInput().gameDelta, 33u);  // between frames: the last one's

    ASSERT_TRUE(Controller().Frame());  // a still frame
    EXPECT_EQ(seen.back().gameDelta, 0u);
    EXPECT_EQ(seen.back().pressed, 0u);
    // The record is stored in the controller, and the free function reaches it through this
    // global. With the global null it answers an empty record; once the pointer is back, the
    // stored 33 is seen again. The pointer must be restored for the code that follows.
    g_pTaskController = nullptr;
    Controller().SetFrameInput(record);
    EXPECT_EQ(GetFrameInput().gameDelta, 0u);  // no controller: nothing moves
    g_pTaskController = &Controller();
    EXPECT_EQ(GetFrameInput().gameDelta, 33u);
}

struct SAgainCase {
    int agains;
    bool frameGoesOn;
};

// gtest finds this overload through the namespace of the type and uses it to describe the
// parameter, which it would otherwise print as raw bytes.
void PrintTo(const SAgainCase& c, std::ostream* os) {
    *os << c.agains << " agains";
}

class TaskAgainLimitTest : public TaskControllerTest, public ::testing::WithParamInterface<SAgainCase> {};

// The limit is on the result, not on the call. With 2999 agains the 3000th call returns done and
// the frame goes on; with 3000 the 3000th call asks for yet another turn and ends the program.
// Both cases therefore make 3000 calls, and only the return value and the log tell them apart.
TEST_P(TaskAgainLimitTest, ThreeThousandthAgainIsFatal) {
    w.Make("first");
    // The higher move priority places the spinner after the first task, in line with the Count=2
    // in the expected text.
    CTaskInfo* spinner = w.Make("spinner", nullptr, {.mvPrio = 1});
    int calls = 0;
    const int agains = GetParam().agains;
    ScriptOf(spinner)->onMove = [&](CTaskInfo*) { return ++calls <= agains ? TASK_AGAIN : TASK_DONE; };
    Settle();

    EXPECT_EQ(Controller().Frame(), GetParam().frameGoesOn);
    const bool limit = !GetParam().frameGoesOn;
    EXPECT_EQ(calls, limit ? 3000 : agains + 1);
    EXPECT_EQ(
        w.log.HasRecord("過剰な繰り返し実行が発生しました。\nCount=2\nName=\"spinner\"\nContinue=3000\n"),
        limit);
    EXPECT_EQ(w.log.HasRecord("ExitErrorReprot entry : error=1, type=0, code=0x00000000"), limit);
}

INSTANTIATE_TEST_SUITE_P(Counts, TaskAgainLimitTest,
                         ::testing::Values(SAgainCase{2999, true}, SAgainCase{3000, false}),
                         [](const auto& info) { return "Agains" + std::to_string(info.param.agains); });

// The task asks for another turn after ending itself. The controller must look at the ended state
// before it obeys, or this script would be called again until the limit made the frame fatal.
TEST_F(TaskControllerTest, AgainStopsWhenTheTaskEndsItself) {
    CTaskInfo* task = w.Make("quitter");
    ScriptOf(task)->onMove = [](CTaskInfo* t) {
        EndTask(t);
        return TASK_AGAIN;
    };
    Settle();
    ASSERT_TRUE(Controller().Frame());
    EXPECT_EQ(CScriptWork::Deleted(), Names{"quitter"});
}

struct SFatalCase {
    const char* name;
    STaskResult move;
    STaskResult draw;
    HRESULT tempRelease;
    // Matched as part of a log line. Null means that the frame still returns false, but with no
    // error report.
    const char* entry;  // expected fatal entry, or null for a normal end
};

void PrintTo(const SFatalCase& c, std::ostream* os) {
    *os << c.name;
}

class TaskFatalFrameTest : public TaskControllerTest, public ::testing::WithParamInterface<SFatalCase> {};

// In all the cases the last frame returns false; they differ in the logged entry, whose code is
// the offending result itself. TASK_AGAIN is a good answer from a move but a fatal one from a
// draw, so it appears as code 2.
TEST_P(TaskFatalFrameTest, FrameEnds) {
    const SFatalCase& c = GetParam();
    CTaskInfo* task = w.Make("victim");
    ScriptOf(task)->onMove = [&](CTaskInfo*) { return c.move; };
    ScriptOf(task)->onDraw = [&](CTaskInfo*) { return c.draw; };
    if (FAILED(c.tempRelease)) {
        w.graphics.flags |= GRAPHICS_TEMP_RELEASE_PENDING;
        w.graphics.tempReleaseResult = c.tempRelease;
    }
    // The first frame moves nothing (the task is new), but draws.
    if (c.draw == TASK_DONE && SUCCEEDED(c.tempRelease)) Settle();

    EXPECT_FALSE(Controller().Frame());
    if (c.entry) {
        EXPECT_TRUE(w.log.HasRecord(c.entry)) << c.name;
    } else {
        EXPECT_FALSE(w.log.HasRecord("ExitErrorReprot")) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Results, TaskFatalFrameTest,
    ::testing::Values(
        SFatalCase{"end", TASK_END, TASK_DONE, S_OK, nullptr},
        SFatalCase{"error", TASK_ERROR, TASK_DONE, S_OK, "error=15, type=3, code=0xffffffff"},
        SFatalCase{"unknown", STaskResult{7}, TASK_DONE, S_OK, "error=15, type=3, code=0x00000007"},
        SFatalCase{"draw again", TASK_DONE, TASK_AGAIN, S_OK, "error=15, type=3, code=0x00000002"},
        SFatalCase{"temp release", TASK_DONE, TASK_DONE, E_OUTOFMEMORY, "type=3, code=0x8007000e"}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in the name of a parameterised test,
        // so the blanks of the case names are replaced.
        std::string n = info.param.name;
        for (char& ch : n) {
            if (ch == ' ') ch = '_';
        }
        return n;
    });

TEST_F(TaskControllerTest, FrozenSubtreesDoNotMoveWhileTheModalTaskLives) {
    // The handler is a lambda without captures, so it reaches the test through statics. The world
    // and the counter are set again on entry because statics keep their values when the test is
    // repeated in one process.
    static CTaskWorld* world;
    static DWORD* quitFlag;
    static int hookCalls;
    world = &w;
    hookCalls = 0;
    Controller().SetQuitQueryHandler([](CTaskInfo** slot, DWORD* flag) -> HRESULT {
        ++hookCalls;
        quitFlag = flag;
        world->Make("confirm", nullptr, {.mvPrio = 1, .drPrio = 0xFFFFFFFE}, true, slot);
        return S_OK;
    });
    CTaskInfo* battle = w.Make("battle", nullptr, {.extraFlags = TASK_FROZEN});
    CTaskInfo* battleChild = w.Make("battleChild", battle);
    CTaskInfo* free = w.Make("free");
    Settle();
    ASSERT_TRUE(Controller().Frame());
    EXPECT_EQ(ScriptOf(battle)->moves, 1);

    Controller().RequestQuitQuery();
    ASSERT_TRUE(Controller().Frame());  // the hook runs at the end of this frame
    ASSERT_EQ(hookCalls, 1);
    ASSERT_TRUE(IsModalTaskRunning());
    // Had this request been kept, the hook would run a second time, and the count would be 2 after
    // the next frames.
    Controller().RequestQuitQuery();  // ignored while the confirmation lives

    const int drawsBefore = ScriptOf(battle)->draws;
    ASSERT_TRUE(Controller().Frame());
    ASSERT_TRUE(Controller().Frame());
    EXPECT_EQ(hookCalls, 1);
    // The battle moved in the frame before the request and in the request's own frame, since the
    // hook runs after the moves, and then stood still for two. The free task moved in all four.
    // The child has no frozen flag of its own but stops with its parent.
    EXPECT_EQ(ScriptOf(battle)->moves, 2);
    EXPECT_EQ(ScriptOf(battleChild)->moves, 2);
    EXPECT_EQ(ScriptOf(free)->moves, 4);
    EXPECT_EQ(ScriptOf(Controller().GetModalTask())->moves, 2);
    EXPECT_EQ(ScriptOf(battle)->draws, drawsBefore + 2);  // still drawn

    // The player confirms: the game runs on until the confirmation task has gone.
    *quitFlag = 1;
    ASSERT_TRUE(Controller().Frame());
    EndTask(Controller().GetModalTask());
    EXPECT_FALSE(Controller().Frame());
}

TEST_F(TaskControllerTest, QuitQueryWithoutAHookQuitsAtOnce) {
    Controller().RequestQuitQuery();
    EXPECT_FALSE(Controller().Frame());
}

// Follows a scene change both ways. A push takes effect in the next frame: tasks of the old scene
// are parked and neither move nor appear in the draw ring, while the flagged one goes along to the
// new scene. Ending the scene's root brings the parked tasks back in their old order, with the
// flagged task in its old place behind them.
TEST_F(TaskControllerTest, ScenePushAndPopKeepFlaggedTasksAndRestoreOrder) {
    w.Make("D", nullptr, {.mvPrio = 1, .drPrio = 1});
    CTaskInfo* a = w.Make("A", nullptr, {.mvPrio = 5, .drPrio = 2});
    w.Make("B", nullptr, {.mvPrio = 5, .drPrio = 2});
    CTaskInfo* e = w.Make("E", nullptr, {.mvPrio = 5, .drPrio = 2});
    CTaskInfo* c = w.Make("C", nullptr, {.mvPrio = 5, .drPrio = 3, .extraFlags = TASK_KEEP});
    Settle();
    EXPECT_EQ(w.TopLevel(), (Names{"D", "A", "B", "E", "C"}));

    // The false keeps the root out of the running scene, as the push is to bring it in. Its move
    // priority of 7 must be 0 after the switch.
    CTaskInfo* scene = w.Make("scene", nullptr, {.mvPrio = 7, .drPrio = 7}, false);
    EXPECT_EQ(PushSceneTask(scene), nullptr);
    EXPECT_EQ(GetPendingSceneRoot(), scene);
    // Cleared so that the 1 read later can only come from the scene switch, which asks the frame
    // timer to start afresh. The same is done before the pop.
    g_FrameTimer.m_resetRequest = 0;
    TaskEvents().clear();
    ASSERT_TRUE(Controller().Frame());

    EXPECT_EQ(Controller().GetCurrentRoot(), scene);
    EXPECT_EQ(GetPendingSceneRoot(), nullptr);
    EXPECT_EQ(scene->GetMvPrio(), 0u);
    EXPECT_EQ(Controller().GetSceneDepth(), 1u);
    EXPECT_EQ(w.control.GetInputLevel(0), 1);
    EXPECT_EQ(g_FrameTimer.m_resetRequest, 1u);
    EXPECT_EQ(w.TopLevel(), Names{"C"});
    EXPECT_EQ(w.DrawRing(), Names{"C"});
    EXPECT_EQ(Heard(TASKMSG_STATE), (Names{"scene", "C"}));

    const int aMoves = ScriptOf(a)->moves;
    ASSERT_TRUE(Controller().Frame());
    EXPECT_EQ(ScriptOf(a)->moves, aMoves);  // parked
    EXPECT_EQ(ScriptOf(c)->moves, 2);

    // A parked task is not visited by the frames, so its end waits until its scene returns. It
    // still hears the state message on the pop, but is deleted after the scene root and no longer
    // appears in either list.
    EndTask(e);  // ended while parked: released on the pop
    EndTask(scene);
    TaskEvents().clear();
    g_FrameTimer.m_resetRequest = 0;
    ASSERT_TRUE(Controller().Frame());

    EXPECT_EQ(Controller().GetCurrentRoot(), Controller().GetDefaultRoot());
    EXPECT_EQ(Controller().GetSceneDepth(), 0u);
    EXPECT_EQ(w.control.GetInputLevel(0), 0);
    EXPECT_EQ(g_FrameTimer.m_resetRequest, 1u);
    EXPECT_EQ(w.TopLevel(), (Names{"D", "A", "B", "C"}));
    EXPECT_EQ(w.DrawRing(), (Names{"D", "A", "B", "C"}));
    EXPECT_EQ(CScriptWork::Deleted(), (Names{"scene", "E"}));
    EXPECT_EQ(Heard(TASKMSG_STATE), (Names{"scene", "D", "A", "B", "E", "C"}));

    // The pop came too late for the parked tasks to move in that frame, so the count rises by one
    // only now.
    ASSERT_TRUE(Controller().Frame());
    EXPECT_EQ(ScriptOf(a)->moves, aMoves + 1);
}

// The default root is the bottom of the scene stack. Ending the pushed root uncovers it and the
// program goes on; ending the default root leaves no scene to return to.
TEST_F(TaskControllerTest, EndingTheLastSceneRootEndsTheProgram) {
    CTaskInfo* scene = w.Make("scene", nullptr, {}, false);
    PushSceneTask(scene);
    Settle();
    EndTask(scene);
    EXPECT_TRUE(Controller().Frame());  // the scene below comes back
    EndTask(Controller().GetDefaultRoot());
    EXPECT_FALSE(Controller().Frame());
}

TEST_F(TaskControllerTest, EndedTasksGoWithTheirSubtreesAtTheEndOfTheFrame) {
    CTaskInfo *parentSlot = nullptr, *childSlot = nullptr, *grandchildSlot = nullptr, *deepSlot = nullptr;
    CTaskInfo* parent = w.Make("P", nullptr, {}, true, &parentSlot);
    CTaskInfo* child = w.Make("C", parent, {}, true, &childSlot);
    w.Make("G", child, {}, true, &grandchildSlot);
    CTaskInfo* survivor = w.Make("S", nullptr, {.mvPrio = 1});
    w.Make("X", survivor, {}, true, &deepSlot);
    Settle();

    // The two ways to end a task differ in the caller's pointer: this one leaves the slot filled
    // until the next move pass, the other clears it at once. In both cases the task is released
    // during the frame, not in the call.
    EndTaskKeepSlot(parent);
    EndTask(deepSlot);
    EXPECT_EQ(parentSlot, parent);  // kept until the move pass
    EXPECT_EQ(deepSlot, nullptr);
    TaskEvents().clear();
    ASSERT_TRUE(Controller().Frame());

    EXPECT_EQ(parentSlot, nullptr);
    EXPECT_EQ(childSlot, nullptr);
    EXPECT_EQ(grandchildSlot, nullptr);
    // Children are deleted before their parents, so G goes first and P after C. X is ended alone
    // and its parent S stays alive and keeps moving.
    EXPECT_EQ(CScriptWork::Deleted(), (Names{"G", "C", "P", "X"}));
    EXPECT_EQ(w.TopLevel(), Names{"S"});
    EXPECT_EQ(w.DrawRing(), Names{"S"});
    EXPECT_EQ(ScriptOf(survivor)->moves, 1);
    // The dead parent's child ended in the same pass, before anything was released.
    const std::vector<STaskEvent> events = TaskEvents();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], (STaskEvent{"C", TASKMSG_STATE, 0}));
    EXPECT_EQ(events[1], (STaskEvent{"G", TASKMSG_PARENT, 0}));
}

TEST_F(TaskControllerTest, AddingATaskUnderItselfOrItsSubtreeChangesNothing) {
    CTaskInfo* parent = w.Make("P");
    CTaskInfo* child = w.Make("C", parent);
    CTaskInfo* grandchild = w.Make("G", child);
    Settle();
    const Names drawRing = w.DrawRing();
    TaskEvents().clear();

    // Putting P below G, C or itself would close a loop in the tree, and a walk over it would not
    // end. The refusal must come before anything is unlinked or announced, hence the checks on
    // messages, order and draw ring.
    for (CTaskInfo* under : {grandchild, child, parent}) {
        SCOPED_TRACE(TestSupport::TaskName(under));
        EXPECT_FALSE(Controller().AddTask(under, parent));
    }
    EXPECT_TRUE(TaskEvents().empty());
    EXPECT_EQ(w.TopLevel(), Names{"P"});
    EXPECT_EQ(w.DrawRing(), drawRing);
    ASSERT_TRUE(Controller().Frame());
    EXPECT_EQ(ScriptOf(parent)->moves, 1);  // new in the settling frame, moved in this one
    EXPECT_EQ(ScriptOf(grandchild)->moves, 1);
}

// Registers duplicates, a removed target and a null one. A target added twice is copied once,
// removing it a second time gives S_FALSE, and after the frame the list is empty.
TEST_F(TaskControllerTest, CopyTargetsAreOneShotAndCopiedOnce) {
    CTaskInfo* drawer = w.Make("drawer");
    std::vector<DWORD> modes;
    ScriptOf(drawer)->onDraw = [&](CTaskInfo*) {
        modes.push_back(GetDrawPassMode());
        const SMosaicShape shape{MOSAIC_SHAPE_CENTRED, {100, 100, 10, 10}, 0.0f};
        GetTaskDirtyArea()->AddShape(&shape);
        return TASK_DONE;
    };
    CEsMosaicArea area;
    ASSERT_EQ(area.Create(4, 800, 600), MOSAIC_OK);
    EXPECT_EQ(AddScreenCopyTarget(w.graphics.Texture(0)), S_OK);
    EXPECT_EQ(AddScreenCopyTarget(w.graphics.Texture(0)), S_OK);
    EXPECT_EQ(Controller().AddScreenCopyTarget(w.graphics.Texture(1), &area), S_OK);
    EXPECT_EQ(AddScreenCopyTarget(w.graphics.Texture(2)), S_OK);
    EXPECT_EQ(RemoveScreenCopyTarget(w.graphics.Texture(2)), S_OK);
    EXPECT_EQ(RemoveScreenCopyTarget(w.graphics.Texture(2)), S_FALSE);
    EXPECT_EQ(AddScreenCopyTarget(nullptr), E_INVALIDARG);
    EXPECT_EQ(Controller().AddSurfaceCopyTarget(w.graphics.Surface(4), nullptr), S_OK);
    EXPECT_EQ(Controller().AddSurfaceCopyTarget(w.graphics.Surface(4), nullptr), S_OK);

    ASSERT_TRUE(Controller().Frame());
    EXPECT_EQ(w.graphics.CallsStartingWith("Copy"),
              (Names{"CopySurface:4", "CopyTexture:0", "CopyTexture:1"}));
    // The surface target adds a drawing pass ahead of the main one, so the script runs twice in
    // one frame. It adds its shape both times, yet the area attached to texture 1 must hold a
    // single shape.
    EXPECT_EQ(modes, (std::vector<DWORD>{DRAW_PASS_SURFACE_COPY, DRAW_PASS_MAIN}));
    EXPECT_EQ(GetDrawPassMode(), DRAW_PASS_MAIN);
    EXPECT_EQ(area.GetCount(), 1u);  // the frame's shape, not one per pass

    w.graphics.calls.clear();
    ASSERT_TRUE(Controller().Frame());
    EXPECT_TRUE(w.graphics.CallsStartingWith("Copy").empty());
}

TEST_F(TaskControllerTest, DrawPassGivesUpOnADeviceThatStaysLost) {
    w.Make("drawer");
    AddScreenCopyTarget(w.graphics.Texture(0));
    w.graphics.lost = true;
    ASSERT_TRUE(Controller().Frame());  // not fatal: the frame loop waits for the device
    // The first try comes without a wait and a wait precedes each further one, so there is one
    // more try than waits. Drawing is not repeated, as the device did not return.
    EXPECT_EQ(w.graphics.tries, TASK_RESTORE_TRIES + 1);
    EXPECT_EQ(w.controller->waits, TASK_RESTORE_TRIES);
    EXPECT_TRUE(w.Logged("復旧の試行回数が規定値を超えました。"));
    EXPECT_EQ(w.graphics.CallsStartingWith("Draw:").size(), 1u);
    EXPECT_FALSE(w.log.HasRecord("ExitErrorReprot"));
}

TEST_F(TaskControllerTest, DrawPassRedrawsOnceTheDeviceIsBack) {
    w.Make("drawer");
    AddScreenCopyTarget(w.graphics.Texture(0));
    w.graphics.lost = true;
    w.graphics.restoreOnTry = 3;
    ASSERT_TRUE(Controller().Frame());
    // The device returns on the third try, after two waits. The frame is then drawn and copied
    // again, which gives two of each, so the copy targets must survive until a pass has succeeded.
    EXPECT_EQ(w.graphics.tries, 3u);
    EXPECT_EQ(w.controller->waits, 2u);
    EXPECT_EQ(w.graphics.flags & (GRAPHICS_LOST | GRAPHICS_RESET_DONE), 0u);
    EXPECT_EQ(w.graphics.CallsStartingWith("Draw:").size(), 2u);
    EXPECT_EQ(w.graphics.CallsStartingWith("CopyTexture").size(), 2u);
    EXPECT_FALSE(w.Logged("復旧の試行回数"));
}

// The device comes back on the first try but is lost again after that. Tries are counted over the
// whole frame and not per loss, or this would loop forever.
TEST_F(TaskControllerTest, DrawPassEndsWhenTheDeviceKeepsGettingLostAgain) {
    w.Make("drawer");
    w.graphics.lost = true;
    w.graphics.relapse = true;
    w.graphics.restoreOnTry = 1;
    ASSERT_TRUE(Controller().Frame());
    EXPECT_EQ(w.graphics.tries, TASK_RESTORE_TRIES + 1);
    EXPECT_EQ(w.graphics.CallsStartingWith("Draw:").size(),
              TASK_RESTORE_TRIES + 2);  // first draw, then one per restore
    EXPECT_TRUE(w.Logged("復旧の試行回数が規定値を超えました。"));
}

// A restore that fails with an error is not retried, unlike a device that is merely still lost:
// one try, then the fatal exit with the error as its code.
TEST_F(TaskControllerTest, FailedRestoreIsFatal) {
    w.Make("drawer");
    w.graphics.lost = true;
    w.graphics.restoreResult = E_FAIL;
    EXPECT_FALSE(Controller().Frame());
    EXPECT_EQ(w.graphics.tries, 1u);
    EXPECT_TRUE(w.log.HasRecord("ExitErrorReprot entry : error=1, type=3, code=0x80004005"));
}

TEST_F(TaskControllerTest, DeviceEventsReachEveryTaskOfEveryScene) {
    CTaskInfo* root = Controller().GetDefaultRoot();
    // The default root gets recording callbacks here so that it shows up in the event list beside
    // the scripted tasks.
    root->SetLostDeviceFunc(TestSupport::ScriptLostFunc);
    root->SetMessageFunc(TestSupport::RecordMessageFunc);
    CTaskInfo* t = w.Make("T");
    w.Make("TC", t);
    CTaskInfo* scene = w.Make("R1", nullptr, {}, false);
    PushSceneTask(scene);
    Settle();
    CTaskInfo* u = w.Make("U");
    CTaskInfo* pending = w.Make("P", nullptr, {}, false);
    PushSceneTask(pending);

    TaskEvents().clear();
    EXPECT_TRUE(Controller().OnDeviceLost());
    // The current scene comes first, then the root still waiting to be pushed, then the parked
    // tasks. A task with children is told before and after them, as R1 around U and T around TC.
    EXPECT_EQ(Heard(EVENT_LOST),
              (Names{"R1", "U", "R1", "P", "T", "TC", "T", "DefaultRootTask", "DefaultRootTask"}));

    TaskEvents().clear();
    // A false answer stops the walk at once: U is second in line, so nobody after it hears of the
    // loss.
    ScriptOf(u)->onLost = [](CTaskInfo*) { return false; };
    EXPECT_FALSE(Controller().OnDeviceLost());
    EXPECT_EQ(Heard(EVENT_LOST), (Names{"R1", "U"}));

    TaskEvents().clear();
    EXPECT_EQ(Controller().BroadcastMessage(TASKMSG_ACTIVATE, 1), S_OK);
    // This walk calls a task once and leaves out the pending root, and the parked child TC hears
    // the message before its parent.
    EXPECT_EQ(Heard(TASKMSG_ACTIVATE), (Names{"R1", "U", "TC", "T", "DefaultRootTask"}));

    TaskEvents().clear();
    EXPECT_EQ(Controller().NotifySave(), S_OK);  // the default root's own subtree only
    EXPECT_EQ(Heard(TASKMSG_SAVE), Names{"DefaultRootTask"});
    // Withdraws the pending root before it is destroyed, so the controller is not left with a
    // pointer to a deleted task.
    PushSceneTask(nullptr);
    DestroyTask(pending, __FILE__, __LINE__);
}

// A successful change also moves the task in the ring: from 1 to 3 it passes the one at 2. A task
// that does not draw has no place there, and an ended one is refused as well.
TEST_F(TaskControllerTest, DrawPriorityMovesOnlyTasksOfTheDrawRing) {
    CTaskInfo* first = w.Make("first", nullptr, {.drPrio = 1});
    w.Make("second", nullptr, {.drPrio = 2});
    CTaskInfo* silent = w.Make("silent", nullptr, {.draws = false});
    EXPECT_TRUE(SetTaskDrawPriority(first, 3));
    EXPECT_EQ(w.DrawRing(), (Names{"second", "first"}));
    EXPECT_EQ(first->GetDrPrio(), 3u);
    EXPECT_FALSE(SetTaskDrawPriority(silent, 0));
    EndTask(first);
    EXPECT_FALSE(SetTaskDrawPriority(first, 0));
}

}  // namespace
