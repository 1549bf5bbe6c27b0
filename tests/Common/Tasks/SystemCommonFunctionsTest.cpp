/*
 * Plays the system common functions through as a player would and checks what they leave behind:
 * the notices sent to the caller, the input level, the fade cover and the exit error. A small
 * caller task records each notice, and the task under test is started as its child; frames then
 * run and actions are pressed until the task reaches its idle phase. The input control, the
 * confirmation settings and the current text history are globals, so a test that starts several
 * tasks must end one and run a frame before the next. Quick load runs outside the fixture, in a
 * world with a sound manager.
 */
#include "Common/Tasks/SystemCommonFunctions.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "Common/BackLogControl/BackLog.h"
#include "Common/BackLogControl/TextHistory.h"
#include "Common/EffectControl/Fade.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/DialogKit.h"
#include "tests/support/SoundManagerKit.h"

namespace {

using Notices = std::vector<std::pair<DWORD, DWORD>>;

// The caller: it keeps the notices its system-function child sends and answers them with `answer`.
class CCallerWork : public ITaskWork {
public:
    // Pairs of notice code and value in order of arrival; tests clear the list between runs and
    // compare it whole, so an extra or swapped notice fails too.
    Notices notices;
    // Returned to the child for each notice: 0 lets it go on, while -1 counts as a refusal and
    // ends in a fatal error.
    int answer = 0;
};

// Message function of the caller task. The argument of a notice is a pointer to the sender's
// SSystemFunctionNotice, so code and value are copied out here and the pointer is not kept. Other
// messages get 0, as does a notice that arrives when the task has no work.
int CallerMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    auto* work = static_cast<CCallerWork*>(task->GetWork());
    if (msg != SYSFN_NOTICE_MESSAGE || !work) return 0;
    const auto* notice = reinterpret_cast<const SSystemFunctionNotice*>(arg);
    work->notices.emplace_back(notice->code, notice->value);
    return work->answer;
}

// A resting caller under the current scene, whose notices the test reads.
CCallerWork* MakeCaller(CTaskInfo** slot) {
    // The returned work belongs to the task in the slot, so the pointer is good only while that
    // task lives. It is null if the creation failed.
    SChildTask<CCallerWork> made;
    const SChildTaskDesc desc{.what = u"caller", .move = TaskDoneFunc};
    EXPECT_EQ(CreateChildTask<CCallerWork>(SRC_LOC, slot, desc, &made), S_OK);
    if (made.task) made.task->SetMessageFunc(CallerMessage);
    return made.work;
}

// Counts the nodes in the draw list of the current root. The list is a ring whose head is not a
// task, so the walk starts after the head and stops on coming back to it; an empty list gives 0.
// Tests compare counts before and after instead of expecting a fixed number.
size_t DrawnTasks() {
    size_t count = 0;
    CChain* head = &g_pTaskController->GetCurrentRoot()->DrawNode();
    for (CChain* node = head->Next(); node != head; node = node->Next())
        ++count;
    return count;
}

// Dialog world, caller task and slot for the task under test. The members are public because the
// lambdas in the case table reach them through a SystemCommonFunctionsTest pointer, which
// protected access from the derived test class would not allow.
class SystemCommonFunctionsTest : public ::testing::Test {
public:
    SystemCommonFunctionsTest() {
        ResetExitErrorReport();
        // The back log and the save screen load their window pictures from these files, so they
        // must exist before a test opens either screen.
        kit.world.WriteWindowPicture("Log.vyk", 1024, 620, 0xFF203040);
        kit.world.WriteWindowPicture("SaveDataWindow.vyk", 1024, 1024, 0xFF203040);
        history.SetCapacity(TEXT_HISTORY_CAPACITY);
        history.SetMaxLineBytes(TEXT_HISTORY_LINE_BYTES);
        g_CurrentTextHistory = &history;
        caller = MakeCaller(&callerTask);
        // Lets the task system take in the caller before a test hangs a child under it.
        kit.world.Frame();
    }
    ~SystemCommonFunctionsTest() override {
        // The child goes before the caller it reports to, and the frames run while the text
        // history is still set. Only then is the global cleared, since it points at a member that
        // dies with the fixture.
        EndTask(task);
        EndTask(callerTask);
        kit.world.Frame();
        kit.world.Frame();
        g_CurrentTextHistory = nullptr;
        ReleaseBackLogTexture();
        ResetExitErrorReport();
    }
    // Starts a function under the caller and returns the result unchecked, so that refused
    // requests can be tested as well. On success the task is in the slot and Work() gives its
    // work.
    HRESULT Start(DWORD function, DWORD options = 0) {
        return StartSystemCommonFunctions(&task, callerTask, function, options, 0, 0x100, &callerByte, &g_UIControl);
    }
    CTWork_SystemCommonFunctions* Work() const {
        return task ? static_cast<CTWork_SystemCommonFunctions*>(task->GetWork()) : nullptr;
    }
    // The return query once it waits for the player, or null.
    CTWork_QueryDialog* WaitForQuery() {
        // The dialog sits two tasks down: the function's m_pDialog holds a CTWork_QueryDialogEs,
        // whose own m_pDialog holds the CTWork_QueryDialog with the buttons. Either may not exist
        // yet, so each step is checked anew on every frame, and a dialog that is not yet in its
        // wait phase counts as none.
        CTWork_QueryDialog* dialog = nullptr;
        kit.world.FrameUntil([&] {
            auto* es = Work() && Work()->m_pDialog ? static_cast<CTWork_QueryDialogEs*>(Work()->m_pDialog->GetWork())
                                                   : nullptr;
            dialog = es && es->m_pDialog ? static_cast<CTWork_QueryDialog*>(es->m_pDialog->GetWork()) : nullptr;
            return dialog && dialog->m_Phase == DIALOG_PHASE_WAIT;
        });
        return dialog;
    }
    // "はい" or cancel.
    void Answer(bool yes) {
        CTWork_QueryDialog* dialog = WaitForQuery();
        ASSERT_NE(dialog, nullptr);
        // Button 0 is "はい". It gets the focus first because the decide action works on the focused
        // item; cancel needs no focus.
        if (yes) {
            ASSERT_TRUE(dialog->m_Buttons[0].item->SetFocus(0));
        }
        // Only queues the action; the dialog sees it in a frame the caller runs afterwards.
        kit.world.Press(yes ? INPUT_DECIDE : INPUT_CANCEL);
    }
    // The save screen, once it takes input, closed with the cancel action (result slot -1).
    void CloseSaveScreen() {
        // Cancel is pressed again at each check because a press made before the screen takes input
        // has no effect. The loop ends as soon as the slot reads -1, before the function has
        // reported, which lets a case put another slot in its place.
        ASSERT_TRUE(kit.world.FrameUntil([this] {
            kit.world.Press(INPUT_CANCEL);
            return Work()->m_SaveParam.slot == -1;
        }));
    }
    // Idle is the phase a function rests in once it is done; the task itself stays alive until the
    // test ends it, so its work can still be read.
    bool FramesUntilIdle(int limit = 100) {
        return kit.world.FrameUntil([this] { return Work() && Work()->m_Phase == SYSFN_PHASE_IDLE; }, limit);
    }

    TestSupport::CDialogWorld kit;
    CTextRecord history;
    CTaskInfo* callerTask = nullptr;
    CCallerWork* caller = nullptr;
    CTaskInfo* task = nullptr;
    // Passed by address to the task, which is expected to show the same value, 1, in its
    // m_CallerByte.
    BYTE callerByte = 1;
};

// What each function tells its caller, driven as the player would.
TEST_F(SystemCommonFunctionsTest, EachFunctionTellsItsCallerWhatHappened) {
    const struct {
        const char* what;
        DWORD function;
        DWORD options;
        std::function<void(SystemCommonFunctionsTest*)> drive;
        // The exact sequence expected, as pairs of code and value: a chosen slot 5 ends in {4, 5},
        // a screen closed without a choice in {3, 0}.
        Notices notices;
        DWORD saveFlags;
        bool blackened;  // the fade slot holds a black cover at the end
    } cases[] = {
        {"save screen closed without a choice", SYSFN_SAVE, 0, [](SystemCommonFunctionsTest* t) { t->CloseSaveScreen(); },
         {{0, 0}, {1, 0}, {3, 0}}, SAVE_WINDOW_FADE_OUT, false},
        {"load screen with option bit 0: a slot chosen, nothing blanked",
         SYSFN_LOAD,
         SYSFN_OPTION_NO_SAVE,
         [](SystemCommonFunctionsTest* t) {
             // The screen writes its answer back when it closes; the player chose slot 5 there.
             t->CloseSaveScreen();
             // Must be written before the next frame: the task reads the slot after the screen has
             // closed, and -1 would be reported as no choice.
             t->Work()->m_SaveParam.slot = 5;
         },
         {{0, 0}, {1, 0}, {4, 5}},
         SAVE_WINDOW_NO_SAVE,
         false},
        {"load screen: a slot chosen, blanked at once",
         SYSFN_LOAD,
         0,
         [](SystemCommonFunctionsTest* t) {
             t->CloseSaveScreen();
             t->Work()->m_SaveParam.slot = 7;
         },
         {{0, 0}, {1, 0}, {4, 7}},
         SAVE_WINDOW_FADE_OUT,
         true},
        {"return query cancelled", SYSFN_RETURN_QUERY, 0, [](SystemCommonFunctionsTest* t) { t->Answer(false); },
         {{3, 0}}, 0, false},
        {"back log closed", SYSFN_BACK_LOG, 0,
         [](SystemCommonFunctionsTest* t) {
             ASSERT_TRUE(t->kit.world.FrameUntil([t] { return t->Work()->m_pScreen != nullptr; }));
             // The back log closes on a cancel once it takes input.
             EXPECT_TRUE(t->kit.world.FrameUntil([t] {
                 // Pressed on each check, as the log ignores the action until it takes input.
                 t->kit.world.Press(INPUT_CANCEL);
                 return t->Work()->m_Phase == SYSFN_PHASE_IDLE;
             }));
         },
         {{0, 0}, {1, 0}, {3, 0}}, 0, false},
        {"settings closed", SYSFN_SETTINGS, 0,
         [](SystemCommonFunctionsTest* t) {
             // Configuration mode holds the sheet open until the player closes it.
             ASSERT_TRUE(t->kit.world.FrameUntil([] { return IsSettingDialogOpen(); }));
             g_SettingLPDialog.m_frame.GetDialog()->Click(IDCANCEL);
         },
         {{0, 0}, {1, 0}, {3, 0}},
         0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        caller->notices.clear();
        const INT level = g_UIControl.GetInputLevel(0);
        ASSERT_EQ(Start(c.function, c.options), S_OK);
        // Checked before any frame has run: the start itself raises the level, so the caller's
        // controls are blocked at once.
        EXPECT_EQ(g_UIControl.GetInputLevel(0), level + 1);
        if (c.drive) c.drive(this);
        ASSERT_TRUE(FramesUntilIdle(300));
        EXPECT_EQ(caller->notices, c.notices);
        // Only the save and load rows fill in the save parameters; in the other rows saveFlags is
        // an unused 0.
        if (c.function <= SYSFN_LOAD) {
            EXPECT_EQ(Work()->m_SaveParam.flags, c.saveFlags);
            // The save screen is given the address of the task's own byte, not that of the
            // fixture's callerByte.
            EXPECT_EQ(Work()->m_SaveParam.inputFlag, &Work()->m_CallerByte);
            EXPECT_EQ(Work()->m_CallerByte, 1);
        }
        EXPECT_EQ(Work()->m_pFade != nullptr, c.blackened);
        // The task is idle but not yet ended here, so the level comes down with the function's
        // completion and not with the task's death.
        EXPECT_EQ(g_UIControl.GetInputLevel(0), level) << "lowered when done";
        EXPECT_FALSE(HasExitError());
        EndTask(task);
        kit.world.Frame();
    }
}

// Yes fades to black over 200 ms, then code 6; a key during the fade blackens the screen at once
// and code 6 comes in that same frame.
TEST_F(SystemCommonFunctionsTest, AYesFadesToBlackAndAKeyCutsTheFadeShort) {
    for (const bool key : {false, true}) {
        SCOPED_TRACE(key ? "key" : "no key");
        caller->notices.clear();
        ASSERT_EQ(Start(SYSFN_RETURN_QUERY), S_OK);
        Answer(true);
        ASSERT_TRUE(kit.world.FrameUntil([this] { return IsFadeRunning(Work()->m_pFade); }));
        // Puts the fade part of the way through, so that the key has something left to cut short.
        kit.world.Frame(50);
        EXPECT_TRUE(caller->notices.empty());
        if (key) {
            kit.world.Press(INPUT_DECIDE);
            kit.world.Frame(16);
        } else {
            // At most 50 + 6 × 20 = 170 ms have passed since the fade was seen running, still
            // short of 200, so no notice may have come.
            for (int i = 0; i < 6 && caller->notices.empty(); ++i)
                kit.world.Frame(20);
            EXPECT_TRUE(caller->notices.empty()) << "before 200 ms";
            ASSERT_TRUE(kit.world.FrameUntil([this] { return !caller->notices.empty(); }, 10, 20));
        }
        EXPECT_EQ(caller->notices, (Notices{{6, 0}}));
        auto* fade = static_cast<CTWrok_Fade*>(Work()->m_pFade->GetWork());
        EXPECT_FALSE(IsFadeRunning(Work()->m_pFade));
        // Level 255 with colour 0 is a full black cover, and it stays up after the notice so that
        // the caller can change scenes behind it.
        EXPECT_EQ(fade->m_Level, 255);
        EXPECT_EQ(fade->m_Color, 0u);
        EndTask(task);
        kit.world.Frame();
    }
}

TEST_F(SystemCommonFunctionsTest, TheReturnQueryAsksForTheTitleOrTheSceneSelection) {
    const struct {
        DWORD options;
        const char16_t* text;
        DWORD confirmId;
    } cases[] = {{0, u"タイトルに戻ります。よろしいですか？", SYSFN_CONFIRM_TO_TITLE},
                 {SYSFN_OPTION_SCENE_SELECT, u"シーン選択に戻ります。よろしいですか？", SYSFN_CONFIRM_SCENE_SELECT}};
    // Each row runs twice, first with its confirmation on to read the dialog, then with it off;
    // the setting is global and is turned on again before the next row.
    for (const auto& c : cases) {
        ASSERT_EQ(Start(SYSFN_RETURN_QUERY, c.options), S_OK);
        ASSERT_NE(WaitForQuery(), nullptr);
        const auto* es = static_cast<CTWork_QueryDialogEs*>(Work()->m_pDialog->GetWork());
        EXPECT_EQ(es->m_Text, c.text);
        EXPECT_EQ(es->m_ConfirmId, c.confirmId);
        EXPECT_EQ(es->m_Labels[0], u"はい");
        EXPECT_EQ(es->m_Labels[1], u"キャンセル");
        EndTask(task);
        kit.world.Frame();
        // With that confirmation off the answer is yes at once: the fade starts without a dialog.
        ASSERT_TRUE(g_SystemInf.SetConfirm(c.confirmId, false));
        ASSERT_EQ(Start(SYSFN_RETURN_QUERY, c.options), S_OK);
        EXPECT_TRUE(kit.world.FrameUntil([this] { return IsFadeRunning(Work()->m_pFade); }, 5));
        EXPECT_EQ(Work()->m_pDialog, nullptr);
        ASSERT_TRUE(g_SystemInf.SetConfirm(c.confirmId, true));
        EndTask(task);
        kit.world.Frame();
    }
}

TEST_F(SystemCommonFunctionsTest, ABadRequestMakesNoTask) {
    // SYSFN_COUNT is the bound of the function ids and not a function itself.
    EXPECT_EQ(Start(SYSFN_COUNT), E_INVALIDARG);
    EXPECT_EQ(task, nullptr);
    // Here the input control is missing; in the next call it is the slot that would receive the
    // task.
    EXPECT_EQ(StartSystemCommonFunctions(&task, callerTask, SYSFN_BACK_LOG, 0, 0, 0, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(task, nullptr);
    EXPECT_EQ(StartSystemCommonFunctions(nullptr, callerTask, SYSFN_BACK_LOG, 0, 0, 0, nullptr, &g_UIControl),
              E_INVALIDARG);
}

// Ended while its dialog, or its fade, is up: both go and the input level comes back down.
TEST_F(SystemCommonFunctionsTest, EndingTheTaskTakesItsDialogAndFadeAndTheInputLevel) {
    const INT level = g_UIControl.GetInputLevel(0);
    const size_t drawn = DrawnTasks();
    ASSERT_EQ(Start(SYSFN_RETURN_QUERY), S_OK);
    ASSERT_NE(WaitForQuery(), nullptr);
    // Greater, not an exact number, because the query may put more than one task in the draw list.
    EXPECT_GT(DrawnTasks(), drawn);
    EndTask(task);
    kit.world.Frame();
    EXPECT_EQ(DrawnTasks(), drawn);
    EXPECT_EQ(g_UIControl.GetInputLevel(0), level);

    ASSERT_EQ(Start(SYSFN_RETURN_QUERY), S_OK);
    Answer(true);
    ASSERT_TRUE(kit.world.FrameUntil([this] { return IsFadeRunning(Work()->m_pFade); }));
    // One more than at the start: the fade alone is left, the query's tasks having gone after the
    // answer.
    EXPECT_EQ(DrawnTasks(), drawn + 1);
    EndTask(task);
    kit.world.Frame();
    EXPECT_EQ(DrawnTasks(), drawn);
    EXPECT_EQ(g_UIControl.GetInputLevel(0), level);
}

TEST_F(SystemCommonFunctionsTest, AFailingPhaseIsAFatalError) {
    // The caller refuses the notice that the screen has gone black.
    caller->answer = -1;
    // With the confirmation off the function goes straight to the fade, so notice 6 is the first
    // one the caller can refuse.
    ASSERT_TRUE(g_SystemInf.SetConfirm(SYSFN_CONFIRM_TO_TITLE, false));
    ASSERT_EQ(Start(SYSFN_RETURN_QUERY), S_OK);
    // The result is not asserted here: the global confirmation has to be turned on again before a
    // failed check could leave the test.
    kit.world.FrameUntil([] { return HasExitError(); }, 40);
    ASSERT_TRUE(g_SystemInf.SetConfirm(SYSFN_CONFIRM_TO_TITLE, true));
    EXPECT_TRUE(HasExitError());
    EXPECT_TRUE(kit.world.log.HasRecord("the parent refused notice 6"));
}

// Quick load with its confirmation off: no dialog, the loaded sound and, one update later, code 4
// with the newest quick save.
TEST(SystemCommonFunctionsSoundTest, QuickLoadWithoutConfirmationPlaysItsSoundAndReportsTheSlot) {
    TestSupport::CSoundManagerWorld world;
    CTaskInfo* callerTask = nullptr;
    CTaskInfo* task = nullptr;
    CCallerWork* caller = MakeCaller(&callerTask);
    ASSERT_TRUE(g_SystemInf.SetConfirm(SAVE_CONFIRM_QUICK_LOAD, false));
    ASSERT_EQ(StartSystemCommonFunctions(&task, callerTask, SYSFN_QUICK_LOAD, 0, 0, 0, nullptr, &world.tasks.control),
              S_OK);
    auto* work = static_cast<CTWork_SystemCommonFunctions*>(task->GetWork());
    // Stops in the phase just before the sound, so the two frames below can be checked one at a
    // time.
    for (int i = 0; i < 5 && work->m_Phase != SYSFN_PHASE_QUICK_LOAD_ANSWER; ++i)
        world.Frame(16);
    ASSERT_EQ(work->m_Phase, SYSFN_PHASE_QUICK_LOAD_ANSWER) << "the query's answer is in";
    EXPECT_EQ(GetPendingSceneRoot(), nullptr) << "no query opened";
    EXPECT_FALSE(IsStaticSePlaying(SYSTEM_SE_LOADED));
    world.Frame(16);
    EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_LOADED));
    // The sound and the report fall in separate updates: this frame plays the sound, the next one
    // sends the notice.
    EXPECT_TRUE(caller->notices.empty());
    world.Frame(16);
    EXPECT_EQ(caller->notices, (Notices{{SYSFN_LOAD_SLOT, static_cast<DWORD>(GetLatestQuickSave())}}));
    EndTask(task);
    EndTask(callerTask);
    world.Frame(16);
}

}  // namespace
