// The question scene and its commands over the adventure: what the commands record and write,
// the phases' timing, the buttons' input and sounds, the correct answer's mark, a release while
// the picture loads, and the scene on screen by regions.
#include "Game/AdvPart/Inquiry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/WindowControl/SystemTrayWork.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/AdvPart/InquiryCommands.h"
#include "Game/GameMain/GameObjects.h"
#include "Lib/dx/InputActions.h"
#include "Platform/ui/DialogOverlay.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/Random.h"
#include "tests/support/AdvScriptTest.h"
#include "tests/support/EsoKit.h"
#include "tests/support/GateJob.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/LogLines.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SoundKit.h"
#include "tests/support/VykKit.h"
#include "tools/lib/FileBytes.h"
#include "tools/lib/LumaviWriter.h"

namespace {

using namespace AdvPart;

// Colours of the test picture's rectangles.
constexpr DWORD kPanel1 = 0xFF2040A0;
constexpr DWORD kPanel2 = 0xFF20A040;
// Both answers' faces are white, so that the tint of an answer chosen before appears on the screen
// as its own plain colour.
constexpr DWORD kFace0 = 0xFFFFFFFF;
constexpr DWORD kFace1 = 0xFFFFFFFF;
constexpr DWORD kFace2 = 0xFFC08020;
constexpr DWORD kLogBase0 = 0xFF603020;
constexpr DWORD kLogBase1 = 0xFF306020;
constexpr DWORD kMarkColour = 0xFFFF0000;
// A COLORREF keeps red in its low byte, so 0x76F3FE means red FE, green F3 and blue 76. The
// screen's pixels have red on top, which makes the same colour 0xFEF376, and white multiplied by
// it gives just that.
constexpr DWORD kTinted = 0xFEF376;  // white through the chosen-before COLORREF 0x76F3FE

// Position and size are in the picture's own pixels, not the screen's. The scene places each part
// elsewhere, as the screen test shows.
struct SPictureRect {
    DWORD x, y, width, height, argb;
};

// "Inquiry.vyk" of gd.arc as a loose file: each rectangle the scene draws in a colour of its own;
// the answer buttons' base pictures and the glows stay clear, so that the faces show as drawn.
void WriteInquiryPicture(const TestSupport::CTempDir& dir) {
    // The rectangles don't overlap and stay inside the 512 x 512 picture; the widest reaches 369 +
    // 143 = 512.
    const SPictureRect rects[] = {
        {1, 1, 230, 204, kPanel1},    {1, 206, 146, 256, kPanel2},   {232, 34, 190, 32, kFace0},
        {232, 67, 190, 32, kFace1},   {232, 151, 107, 30, kFace2},   {225, 206, 143, 121, kLogBase0},
        {369, 206, 143, 121, kLogBase1}, {423, 1, 57, 53, kMarkColour},
    };
    // Starts from 0, which is fully clear, so whatever lies outside the rectangles draws nothing.
    // With overlapping entries the later one would win.
    const auto pixel = [&](DWORD x, DWORD y) {
        DWORD argb = 0;
        for (const SPictureRect& r : rects)
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) argb = r.argb;
        return argb;
    };
    TestSupport::WriteVyk(dir, "gd/Inquiry.vyk",
                          TestSupport::CImageLoadWorld::Container({TestSupport::ArgbPng(512, 512, pixel)}));
}

// The cut-in: a white 100 x 60 rectangle at the screen's centre for a second.
void WriteCutIn(const TestSupport::CTempDir& dir) {
    const TestSupport::Bytes bytes = TestSupport::EsoBytes(
        "version 1\npart 出力\nsize 1 800 600\n0 0 0 object 0 0 0 0 0 100 60 1 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"
        "0 0 30 visible 0 1\n");
    // The string is built from iterators and not from a C string, so zero bytes in the data don't
    // cut the file short.
    dir.Write("ef/ツッコミカットイン.eso", std::string(bytes.begin(), bytes.end()));
}

// Puts a question scene on the adventure and steps it. The base supplies Load, At and the script
// offsets; the helpers here find the scene, wait for its phases and answer it. The record of given
// answers lies in the global save, so it is cleared before and after each test.
class InquiryTest : public TestSupport::CAdvScriptTest {
protected:
    // The files must be there before a question starts. The pointer is parked in a corner, so that
    // it gives no button the focus by accident.
    InquiryTest() {
        WriteInquiryPicture(world.ui.dir);
        WriteCutIn(world.ui.dir);
        g_GlobalSaveData.GetInquiry().Clear();
        world.ui.Pointer(10, 10);
    }
    ~InquiryTest() override {
        // One test switches the animation off in the global settings, and the timing tests rely on
        // it being on.
        g_SystemInf.SetInterfaceAnimation(true);
        g_GlobalSaveData.GetInquiry().Clear();
        ShutdownEso();
    }

    // Null before the question starts and again once it is gone, so a caller outside those limits
    // has to check it.
    CTWork_AdvInquiry* Scene() const {
        CTaskInfo* task = world.Work() ? world.Work()->Windows().inquiry : nullptr;
        return task ? dynamic_cast<CTWork_AdvInquiry*>(task->GetWork()) : nullptr;
    }
    // Gives a phase of its own when there is no scene, so that loops waiting for a phase needn't
    // check for one.
    DWORD Phase() const { return Scene() ? Scene()->m_Phase : INQUIRY_PHASE_NONE; }
    // A frame; the picture's job is waited for first, so that the frames count only the scene.
    void Step(DWORD ms = 16) {
        // The picture loads on a worker thread. Without this wait the number of frames to each
        // phase would depend on the machine.
        if (Scene() && Scene()->m_JobId != INQUIRY_NO_JOB) g_ThreadWorker.Wait(Scene()->m_JobId);
        world.Frame(ms);
    }
    bool StepUntilPhase(DWORD phase, int limit = 200, DWORD ms = 16) {
        // The phase is looked at before each step, so no frame runs when it is already reached,
        // and the step that reaches it is the last.
        for (int i = 0; i < limit && Phase() != phase; ++i)
            Step(ms);
        return Phase() == phase;
    }
    // The question of the script's command 1 waits for the player.
    void Ask(const std::string& command) {
        // Must only be used for commands that come to wait. The assertion inside leaves this
        // helper, not the test that calls it.
        Load(command + "\n");
        At(1);
        ASSERT_TRUE(StepUntilPhase(INQUIRY_PHASE_WAIT));
    }
    // Buttons 0 and 1 are the answers, button 2 opens the back log. The pointer gets a frame of
    // its own to reach the button before it is pressed, and two more frames let the click take
    // effect.
    void Click(DWORD button) {
        CItem* item = Scene()->m_Buttons[button].item;
        world.ui.Pointer(item->GetAbsoluteX() + 20, item->GetAbsoluteY() + 10);
        world.Frame();
        world.ui.Press(INPUT_LEFT_CLICK);
        world.Frame();
        world.Frame();
    }
    // Frames until the scenario stands on command `next`, past the question.
    bool Answered(size_t next = 2) {
        // Compares script offsets, so it sees the command after the question being reached however
        // long the outro takes.
        for (int i = 0; i < 200 && Offset() != offsets[next]; ++i)
            world.Frame();
        return Offset() == offsets[next];
    }
    using CItem = GsUIF::CItem;
};

// ----- commands -----------------------------------------------------------------------------

// Each row asks, clicks an answer and checks what the scene showed and what was kept.
TEST_F(InquiryTest, TheCommandsShowWhatWasChosenBeforeAndKeepTheNewAnswer) {
    struct SRow {
        const char* command;
        // Bit 0 stands for the first answer and bit 1 for the second, so 0x2 means that only the
        // second was chosen before.
        WORD before;  // question 3's entry before
        DWORD click;
        // The tint needs a question number: plain Inquiry shows none although the entry is 0x3,
        // while the numbered question with 0x2 tints answer 1.
        BYTE tint[2];
        // Set only where the correct answer was also chosen before. With -1 as the correct answer
        // nothing is marked, even on a tinted button.
        BYTE mark[2];  // correct and chosen before
        DWORD value;
        // The chosen bit is added and earlier ones stay: 0x2 with a click on answer 0 becomes 0x3.
        // The plain command leaves the entry as it was.
        WORD after;
    } rows[] = {
        {"Inquiry l5, 7, 9", 0x3, 1, {0, 0}, {0, 0}, 9, 0x3},
        {"InquiryNumbered 3, l5, 7, 9, 1", 0x2, 0, {0, 1}, {0, 1}, 7, 0x3},
        {"InquiryNumbered 3, l5, 7, 9, 0", 0x0, 1, {0, 0}, {0, 0}, 9, 0x2},
        {"InquiryNumbered 3, l5, -4, 11, -1", 0x1, 0, {1, 0}, {0, 0}, static_cast<DWORD>(-4), 0x1},
    };
    // A long wait follows each question, so the script stops there and can't run into the next
    // row's question.
    std::string source;
    for (const SRow& row : rows)
        source += std::string(row.command) + "\nWait 600000, 0\n";
    Load(source);
    for (size_t r = 0; r < std::size(rows); ++r) {
        const SRow& row = rows[r];
        SCOPED_TRACE(row.command);
        g_GlobalSaveData.GetInquiry().Clear();
        // Rebuilds question 3's entry from the row's bits, so no row depends on the answers of the
        // one before.
        for (DWORD bit = 0; bit < 2; ++bit)
            if (row.before >> bit & 1) g_GlobalSaveData.GetInquiry().Set(3, bit);
        // Each row has two commands, the question at 1 + 2r and its wait at 2 + 2r. For the third
        // row, r = 2, that is 5 and 6.
        At(1 + 2 * r);
        ASSERT_TRUE(StepUntilPhase(INQUIRY_PHASE_WAIT));
        for (DWORD i = 0; i < 2; ++i) {
            EXPECT_EQ(Scene()->m_Buttons[i].chosenBefore, row.tint[i]) << i;
            EXPECT_EQ(Scene()->m_Buttons[i].correct && Scene()->m_Buttons[i].chosenBefore, row.mark[i] != 0) << i;
        }
        // The back-log button is no answer and so has no history to show.
        EXPECT_FALSE(Scene()->m_Buttons[2].chosenBefore);
        Click(row.click);
        ASSERT_TRUE(Answered(2 + 2 * r));
        EXPECT_EQ(*world.Variable(u"l5"), row.value);
        EXPECT_EQ(g_GlobalSaveData.GetInquiry().GetEntry(3), row.after);
    }
}

TEST_F(InquiryTest, QuestionTwoHundredIsLoggedAndNeitherReadNorWritten) {
    // Each valid entry gets bit 0, so that a read or write that strayed to another question would
    // be seen.
    for (DWORD q = 0; q < INQUIRY_QUESTION_COUNT; ++q)
        g_GlobalSaveData.GetInquiry().Set(q, 0);
    Ask("InquiryNumbered 200, l5, 7, 9, 0");
    // Still false although each valid entry has this bit set, so the refused read didn't fall back
    // on a neighbour.
    EXPECT_FALSE(Scene()->m_Buttons[0].chosenBefore);
    EXPECT_EQ(world.CountLog("error : question 200"), 2) << "the refused reads of both answers";
    Click(1);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(*world.Variable(u"l5"), 9u);
    // The click was on answer 1, so a stray write would have turned one of these entries from 1
    // into 3.
    for (DWORD q = 0; q < INQUIRY_QUESTION_COUNT; ++q)
        EXPECT_EQ(g_GlobalSaveData.GetInquiry().GetEntry(q), 1u) << q;
    EXPECT_EQ(world.CountLog("error : question 200"), 3) << "the refused write";
}

// A result parameter that names no variable: the question still runs and nothing is written.
TEST_F(InquiryTest, AResultThatIsNoVariableIsLoggedAndTheQuestionStillRuns) {
    *world.Variable(u"l5") = 77;
    // The first argument is the plain number 5 where a variable is expected.
    Ask("Inquiry 5, 7, 9");
    EXPECT_EQ(world.CountLog("names no variable"), 1);
    Click(1);
    ASSERT_TRUE(Answered());
    // The 77 from before is still there. With l5 as the result, this click would have put 9 into
    // it.
    EXPECT_EQ(*world.Variable(u"l5"), 77u);
}

TEST_F(InquiryTest, ACorrectAnswerOfTwoFailsTheSetUp) {
    Load("");
    DWORD answer = 0;
    CTaskInfo* slot = nullptr;
    // The last number before the two nulls is the correct answer. The commands use 0, 1 or -1 for
    // none, so 2 names no button and is refused before a task is made.
    EXPECT_EQ(CreateInquiryTask(&slot, world.Work()->Task(), INQUIRY_MOVE_PRIORITY, INQUIRY_DRAW_PRIORITY,
                                &answer, 1, 2, 4, 2, nullptr, nullptr),
              E_INVALIDARG);
    // A refused set-up leaves the slot empty, so there is nothing to end afterwards.
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(CreateInquiryTask(&slot, world.Work()->Task(), INQUIRY_MOVE_PRIORITY, INQUIRY_DRAW_PRIORITY,
                                nullptr, 1, 2, 4, 1, nullptr, nullptr),
              E_INVALIDARG)
        << "no answer slot";
    EXPECT_EQ(slot, nullptr);
}

TEST_F(InquiryTest, TheBarOffersEveryButtonWhileTheQuestionWaitsAndTheModesAfter) {
    Ask("Inquiry l5, 7, 9");
    const auto* tray = static_cast<CTWork_SystemTray*>(world.Work()->Windows().systemTray->GetWork());
    // Kept for the check after the scene is gone. There it serves only as the key to search for
    // and is not followed.
    CTaskInfo* scene = world.Work()->Windows().inquiry;
    EXPECT_EQ(tray->m_Windows.count(scene), 1u) << "registered";
    // The mask holds what is forbidden: here only bits outside the known buttons, so each button
    // of the bar is offered.
    EXPECT_EQ(tray->m_Disallowed, ~TRAY_BUTTONS_ALL);
    Click(0);
    // From the answer on only the buttons of bits 0 and 1 remain allowed, even before the scene
    // has left.
    EXPECT_EQ(tray->m_Disallowed, ~0x3u) << "once answered";
    ASSERT_TRUE(Answered());
    EXPECT_EQ(tray->m_Disallowed, ~0x3u);
    EXPECT_EQ(tray->m_Windows.count(scene), 0u) << "the scene left the bar";
}

// ----- phases -------------------------------------------------------------------------------

TEST_F(InquiryTest, ThePanelWaits400MillisecondsThenSlidesInOver130) {
    Load("Inquiry l5, 7, 9\n");
    At(1);
    ASSERT_TRUE(StepUntilPhase(INQUIRY_PHASE_INTRO_WAIT, 200, 13));
    EXPECT_TRUE(IsInquiryBusy(world.Work()->Windows().inquiry));
    int wait = 0;
    // Counts the frames that start in this phase, the one that leaves it included: 40 frames of 10
    // ms make the 400 ms. The upper bound keeps a stuck phase from hanging the test.
    while (Phase() == INQUIRY_PHASE_INTRO_WAIT && wait < 100) {
        Step(10);
        ++wait;
    }
    EXPECT_EQ(wait, 40) << "400 ms in frames of 10";
    // The panel hasn't moved yet: its slide starts from the hidden place only when the wait is
    // over.
    EXPECT_EQ(Scene()->m_OffsetX, INQUIRY_HIDDEN_X);
    std::vector<std::pair<INT, INT>> slide;
    while (Phase() == INQUIRY_PHASE_SLIDE_IN && slide.size() < 40) {
        Step(13);
        slide.push_back({Scene()->m_OffsetX, Scene()->m_OffsetY});
    }
    ASSERT_EQ(slide.size(), 10u) << "130 ms in frames of 13";
    // Index 4 is the fifth frame, 5 x 13 = 65 ms, so half the slide's time.
    EXPECT_EQ(slide[4], (std::pair<INT, INT>{159, 25})) << "at 65 ms";
    EXPECT_EQ(slide.back(), (std::pair<INT, INT>{0, 0}));
    EXPECT_EQ(Scene()->m_Trails[0].m_Points.size(), 7u) << "a point a frame, those younger than 100 ms";
    ASSERT_TRUE(StepUntilPhase(INQUIRY_PHASE_WAIT));
    // Busy during the intro and free as soon as the question takes an answer.
    EXPECT_FALSE(IsInquiryBusy(world.Work()->Windows().inquiry));
    EXPECT_EQ(g_UIControl.GetFocusItem(), Scene()->m_Buttons[0].item) << "the first answer takes the focus";
}

// A click in the wait or in the slide ends both at once; the flag is cleared as the buttons become
// active, so the outro still takes its full time.
TEST_F(InquiryTest, AClickDuringTheIntroEndsItAndTheOutroRunsItsFullTime) {
    // The first round clicks in the wait, the second in the slide, so both ways of cutting the
    // intro short are covered.
    for (const DWORD phase : {INQUIRY_PHASE_INTRO_WAIT, INQUIRY_PHASE_SLIDE_IN}) {
        SCOPED_TRACE(phase);
        // The script is loaded once. The second round jumps back to the same question.
        if (offsets.empty()) Load("Inquiry l5, 7, 9\n");
        At(1);
        ASSERT_TRUE(StepUntilPhase(phase));
        world.ui.Press(INPUT_LEFT_CLICK);
        Step();
        int frames = 1;
        while (Phase() != INQUIRY_PHASE_WAIT && frames < 10) {
            Step();
            ++frames;
        }
        // Skipping shortens the phases but doesn't leave them out: each still takes its frame, and
        // from the slide there is one fewer to go.
        EXPECT_LE(frames, phase == INQUIRY_PHASE_INTRO_WAIT ? 4 : 3) << "a frame for each phase left";
        EXPECT_EQ(Scene()->m_OffsetX, 0);
        // If the flag were still set, the outro would be cut short as well.
        EXPECT_FALSE(Scene()->m_Flags & INQUIRY_INTRO_SKIPPED);
        Click(0);
        int fade = 0;
        while (Phase() == INQUIRY_PHASE_FADE && fade < 100) {
            Step(10);
            ++fade;
        }
        EXPECT_EQ(fade, 30) << "300 ms in frames of 10";
        ASSERT_TRUE(Answered());
    }
}

TEST_F(InquiryTest, TheOtherButtonsFadeOver300Milliseconds) {
    Ask("Inquiry l5, 7, 9");
    // The choice is set directly instead of by a click, whose extra frames would already use up
    // some of the fade's time.
    Scene()->m_Chosen = 1;
    Scene()->m_Phase = INQUIRY_PHASE_DECIDED;
    // A frame without time: it enters the fade and leaves its clock at zero.
    Step(0);
    ASSERT_EQ(Phase(), INQUIRY_PHASE_FADE);
    // 15 frames of 10 ms are half of the 300 ms, so the alpha of 255 has come down to 127.5,
    // rounded to 128.
    for (int i = 0; i < 15; ++i)
        Step(10);
    EXPECT_EQ(Scene()->m_Buttons[0].alpha, 128) << "at 150 ms";
    EXPECT_EQ(Scene()->m_Buttons[2].alpha, 128);
    EXPECT_EQ(Scene()->m_Buttons[1].alpha, 255) << "the chosen one stays";
    EXPECT_EQ(Scene()->m_Buttons[1].state, 2u);
}

TEST_F(InquiryTest, WithoutInterfaceAnimationEveryTimedPhaseTakesOneFrame) {
    g_SystemInf.SetInterfaceAnimation(false);
    Load("Inquiry l5, 7, 9\n");
    At(1);
    // One counter for each phase, raised for the phase the scene stands in after a frame. Frames
    // run inside Click aren't counted.
    std::vector<int> frames(INQUIRY_PHASE_COUNT);
    for (int i = 0; i < 100 && Phase() != INQUIRY_PHASE_WAIT; ++i) {
        Step();
        // Checked because the scene can be gone after the step, and the value for no scene must
        // not be used as an index.
        if (Scene()) ++frames[Phase()];
    }
    ASSERT_EQ(Phase(), INQUIRY_PHASE_WAIT);
    Click(1);
    for (int i = 0; i < 100 && Scene(); ++i) {
        Step();
        if (Scene()) ++frames[Phase()];
    }
    for (const DWORD phase :
         {INQUIRY_PHASE_SLIDE_IN, INQUIRY_PHASE_CAPTURE, INQUIRY_PHASE_READY, INQUIRY_PHASE_FADE,
          INQUIRY_PHASE_OUTRO_START, INQUIRY_PHASE_SLIDE_OUT, INQUIRY_PHASE_HIDE})
        EXPECT_LE(frames[phase], 1) << phase;
    ASSERT_TRUE(Answered());
    EXPECT_EQ(*world.Variable(u"l5"), 9u);
}

TEST_F(InquiryTest, TheBackLogButtonOpensTheBackLogAndTheQuestionWaitsAgainAfterIt) {
    Ask("Inquiry l5, 7, 9");
    Click(INQUIRY_BACK_LOG_BUTTON);
    ASSERT_TRUE(world.ui.FrameUntil([this] { return world.Work()->HandOver().backLog != nullptr; }, 30));
    // The phase doesn't change while the log is up. The question is held back only by its disabled
    // item.
    EXPECT_EQ(Phase(), INQUIRY_PHASE_WAIT);
    EXPECT_TRUE(Scene()->m_pItem->IsDisabled()) << "no answer while the back log is up";
    // The log takes the cancel once it has opened.
    ASSERT_TRUE(world.ui.FrameUntil(
        [&] {
            world.ui.Press(INPUT_CANCEL);
            return world.adventure->GetMoveFunc() == AdvRunning;
        },
        100));
    // The buttons come back in the frame after the adventure has returned to its running state.
    world.Frame();
    EXPECT_EQ(Phase(), INQUIRY_PHASE_WAIT);
    EXPECT_FALSE(Scene()->m_pItem->IsDisabled());
    Click(1);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(*world.Variable(u"l5"), 9u);
}

// The save and load screen, the settings sheet and the game menu take the answers away while they
// are up; closed, the question waits for its answer again and takes it.
TEST_F(InquiryTest, TheSystemScreensTurnTheAnswersOffWhileTheyAreUp) {
    // Scripted steps keep the settings sheet open until the row closes it.
    TestSupport::CScopedEnv steps{"TALVONEX_DIALOG_STEPS", "wait:600000"};
    // The adventure's current step function tells which screen is up.
    const auto state = [this] { return world.adventure->GetMoveFunc(); };
    // Looks at the state before pressing, so that no further cancel is sent once the adventure
    // runs again.
    const auto cancelUntilRunning = [&] {
        return world.ui.FrameUntil(
            [&] {
                if (state() == AdvRunning) return true;
                world.ui.Press(INPUT_CANCEL);
                return false;
            },
            200);
    };
    // The sheet is a dialog of its own and isn't closed by the game's cancel key: its cancel
    // button is clicked, and the overlay must be drawn once before the adventure can go on.
    const auto closeSheet = [&] {
        if (!g_SettingLPDialog.m_frame.GetDialog()->Click(IDCANCEL)) return false;
        Platform::Ui::DrawOverlayDialog(world.ui.gfx.Device());  // the overlay lets the sheet go
        return world.ui.FrameUntil([&] { return state() == AdvRunning; }, 20);
    };
    // The game menu goes by itself, so this only waits and presses nothing.
    const auto runOn = [&] { return world.ui.FrameUntil([&] { return state() == AdvRunning; }, 40); };
    struct SRow {
        const char* what;
        ULONGLONG key;
        // Tested after each frame. Saving and loading share one state, so their rows differ only
        // in the key.
        std::function<bool()> up;  // the screen is up
        std::function<bool()> close;
    };
    const SRow rows[] = {
        {"save screen", INPUT_SAVE, [&] { return state() == AdvSaveScreenRestore; }, cancelUntilRunning},
        {"load screen", INPUT_LOAD, [&] { return state() == AdvSaveScreenRestore; }, cancelUntilRunning},
        {"settings", INPUT_SETTINGS, [] { return IsSettingDialogOpen(); }, closeSheet},
        {"game menu", INPUT_MENU, [&] { return state() == AdvGameMenuClosed; }, runOn},
    };
    Ask("Inquiry l5, 7, 9");
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        world.ui.Press(row.key);
        ASSERT_TRUE(world.ui.FrameUntil(row.up, 20));
        EXPECT_TRUE(Scene()->m_pItem->IsDisabled()) << "no answer while the screen is up";
        // The focus search must agree with the disabled item, or keys could still move the focus
        // onto an answer.
        EXPECT_EQ(FindInquiryFocusButton(world.Work()->Windows().inquiry, true), nullptr);
        ASSERT_TRUE(row.close());
        world.Frame();
        EXPECT_EQ(Phase(), INQUIRY_PHASE_WAIT);
        EXPECT_FALSE(Scene()->m_pItem->IsDisabled()) << "the answers are back";
    }
    // Answers only after the four screens have come and gone, to show that the question survived
    // them and still writes its variable.
    Click(1);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(*world.Variable(u"l5"), 9u);
}

// ----- input --------------------------------------------------------------------------------

class InquirySoundTest : public InquiryTest {
protected:
    // The pack has to be written before the sounds are loaded, and the device started before that.
    // Each sound is the same tone, since the tests ask only which one plays.
    InquirySoundTest() {
        std::vector<std::vector<BYTE>> se(STATIC_SE_COUNT);
        for (auto& stream : se)
            EXPECT_TRUE(Tools::EncodeLumaviStream(TestSupport::MakeTestTone(44100), 0.0f, 0, 0, &stream));
        EXPECT_TRUE(Tools::WriteFileBytes(world.ui.dir.File("se0000.bin").string(), Tools::MakeLumaviPack(se)));
        EXPECT_TRUE(StartSoundDevice(nullptr));
        EXPECT_TRUE(LoadStaticSe());
    }
    // The loaded sounds are released before the device they play on is shut down.
    ~InquirySoundTest() override {
        ReleaseStaticSe();
        ShutdownSoundDevice();
    }

    // As a member it exists before the constructor body starts the device and is destroyed only
    // after the destructor body has shut it down.
    TestSupport::CSoundWorld sound{false};
};

// Focus, press, click and cancel by the notifications the buttons send, each with its state and
// system sound; a cancel keeps the scene.
TEST_F(InquirySoundTest, ButtonNotificationsSetTheStateAndPlayTheirSounds) {
    Ask("Inquiry l5, 7, 9");
    struct SRow {
        DWORD code;
        // 0 is without focus, 1 with focus and 2 pressed. The rows run in order on the same
        // button, so each starts from the state the last one left.
        DWORD state;
        INT sound;  // -1 none
        // What the handler returns: 1 for the cancel alone, 0 for the rest.
        int answer;
    } rows[] = {
        {GsUIF::UIF_NOTIFY_FOCUS_LOST, 0, -1, 0},
        {GsUIF::UIF_NOTIFY_FOCUS_KEY, 1, SYSTEM_SE_FOCUS, 0},
        {GsUIF::UIF_NOTIFY_PRESSED, 2, -1, 0},
        {GsUIF::UIF_NOTIFY_LEFT_PRESSED, 1, -1, 0},
        {GsUIF::UIF_NOTIFY_CANCEL, 1, SYSTEM_SE_CANCEL, 1},
        {GsUIF::UIF_NOTIFY_FOCUS_POINTER, 1, SYSTEM_SE_FOCUS, 0},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.code);
        // Silences the previous row, so that a sound found playing was started by this one.
        StopStaticSe(STATIC_SE_ALL);
        // Called directly for button 1, without input or frames, so each notification is seen on
        // its own.
        EXPECT_EQ(Scene()->OnButtonNotify(1, row.code), row.answer);
        EXPECT_EQ(Scene()->m_Buttons[1].state, row.state);
        // Looks at the three sounds together, so a wrong or an extra one fails as well as a
        // missing one.
        for (DWORD se : {SYSTEM_SE_FOCUS, SYSTEM_SE_DECIDE, SYSTEM_SE_CANCEL})
            EXPECT_EQ(IsStaticSePlaying(se), static_cast<INT>(se) == row.sound) << se;
        EXPECT_EQ(Phase(), INQUIRY_PHASE_WAIT);
    }
    // The cancel key through the controls: the question stays.
    world.ui.Press(INPUT_CANCEL);
    world.Frame();
    world.Frame();
    EXPECT_EQ(Phase(), INQUIRY_PHASE_WAIT);
    EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_CANCEL));
    // A decision by key, not by click.
    StopStaticSe(STATIC_SE_ALL);
    // Decide acts on the button with the focus, so the first answer has to get it beforehand.
    ASSERT_TRUE(Scene()->m_Buttons[0].item->SetFocus(0));
    world.ui.Press(INPUT_DECIDE);
    world.Frame();
    EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_DECIDE));
    EXPECT_EQ(Scene()->m_Chosen, 0u);
    // Tells the key from a click. Both lead to the same choice and answer.
    EXPECT_EQ(Scene()->m_DecidedByClick, 0);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(*world.Variable(u"l5"), 7u);
}

// Down from the last answer leaves the scene: the adventure hands the focus to the bar, and from
// the bar the focus comes back to the first button.
TEST_F(InquiryTest, AFocusMoveOutOfTheButtonsGoesToTheBarsFirstButton) {
    Ask("Inquiry l5, 7, 9");
    // Button 1 is the lower answer, with no button below it for the focus to go to.
    ASSERT_TRUE(Scene()->m_Buttons[1].item->SetFocus(0));
    world.ui.Press(INPUT_DOWN);
    world.Frame();
    CItem* focus = g_UIControl.GetFocusItem();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, SystemTrayFindSelectableButton(world.Work()->Windows().systemTray, true));
    // The flag picks the end from which the focus enters: true gives the first answer, false the
    // back-log button.
    EXPECT_EQ(FindInquiryFocusButton(world.Work()->Windows().inquiry, true), Scene()->m_Buttons[0].item);
    EXPECT_EQ(FindInquiryFocusButton(world.Work()->Windows().inquiry, false), Scene()->m_Buttons[2].item);
    EXPECT_EQ(SetInquiryButtonsAllowed(world.Work()->Windows().inquiry, false), S_OK);
    // With the buttons forbidden there is nothing to focus, so the search gives null instead of a
    // button that can't be used.
    EXPECT_EQ(FindInquiryFocusButton(world.Work()->Windows().inquiry, true), nullptr);
    EXPECT_EQ(SetInquiryButtonsAllowed(world.Work()->Windows().inquiry, true), S_OK);
}

// ----- the mark and the cut-in --------------------------------------------------------------

TEST(CorrectAnswerMotionTest, TheFirstFlashComes500MillisecondsAfterBuildingItsKindBySeededRand) {
    for (const unsigned seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        srand(seed);
        std::vector<DWORD> kinds;
        // Takes the kinds from the same sequence that the motion will draw from, each as rand() %
        // 3.
        for (int i = 0; i < 4; ++i)
            kinds.push_back(static_cast<DWORD>(rand() % 3));
        // Seeded again so that the motion starts at the sequence's beginning. Another rand() call
        // in between would shift the kinds.
        srand(seed);
        CCorrectAnswerMotion motion;
        // 499 ms and then 1 ms pin the start to exactly 500 ms.
        motion.Advance(499);
        EXPECT_FALSE(motion.m_Running);
        motion.Advance(1);
        EXPECT_TRUE(motion.m_Running) << "500 ms after it was made";
        EXPECT_EQ(motion.m_Kind, kinds[0]);
        // Half of the 600 ms flash, where the brightness peaks.
        motion.Advance(300);
        EXPECT_EQ(motion.m_Alpha, 255u) << "bright in the middle";
        EXPECT_FLOAT_EQ(motion.m_Rotation, 2.5f);
        // The sideways offset for kinds 0, 1 and 2 at this moment. Only kind 2 also moves up, by
        // 16.
        const INT x[3] = {92, 0, 16};
        EXPECT_EQ(motion.m_OffsetX, x[kinds[0]]);
        EXPECT_EQ(motion.m_OffsetY, kinds[0] == 2 ? -16 : 0);
        motion.Advance(300);
        EXPECT_FALSE(motion.m_Running) << "600 ms of flash";
        EXPECT_EQ(motion.m_Alpha, 0u);
        // 600 ms of flash and 1000 ms of pause give the 1.6 s from one flash to the next.
        motion.Advance(1000);
        EXPECT_TRUE(motion.m_Running) << "then a flash every 1.6 s";
        // The second number of the sequence, so each flash draws exactly one.
        EXPECT_EQ(motion.m_Kind, kinds[1]);
    }
}

TEST_F(InquiryTest, TheCutInRunsFourTimesFasterWithFastForwardHeld) {
    Load("Inquiry l5, 7, 9\n");
    At(1);
    ASSERT_TRUE(StepUntilPhase(INQUIRY_PHASE_INTRO_WAIT));
    ASSERT_TRUE(Scene()->m_CutInPlaying);
    // The cut-in may already have advanced on the way to this phase, so only differences are
    // compared.
    const INT start = Scene()->m_CutIn.GetFrame();
    Step(33);
    Step(33);
    const INT normal = Scene()->m_CutIn.GetFrame() - start;
    // Set again before each of the two frames, so the key counts as held in both.
    world.ui.Hold(INPUT_FAST_FORWARD);
    Step(33);
    world.ui.Hold(INPUT_FAST_FORWARD);
    Step(33);
    const INT fast = Scene()->m_CutIn.GetFrame() - start - normal;
    EXPECT_EQ(normal, 2);
    // Two steps of 33 ms move the cut-in 2 frames normally and 2 x 4 = 8 with the key held.
    EXPECT_EQ(fast, 8);
}

// ----- release and screen ------------------------------------------------------------------

TEST_F(InquiryTest, ReleasingTheSceneWhileItsPictureLoadsCancelsTheJobAndLeavesTheWorkerRunning) {
    Load("");
    // The closed gate keeps the worker inside its first job, so that the picture's job is still
    // queued when the scene is released.
    std::atomic<bool> open{false};
    DWORD gate = 0;
    ASSERT_EQ(g_ThreadWorker.Post(&gate, new TestSupport::CGateJob(&open), 0), TJ_OK);
    DWORD answer = 0;
    // A reference to the adventure's own slot, so the scene is found where the adventure looks for
    // it.
    CTaskInfo*& slot = world.Work()->Windows().inquiry;
    ASSERT_EQ(CreateInquiryTask(&slot, world.Work()->Task(), INQUIRY_MOVE_PRIORITY, INQUIRY_DRAW_PRIORITY,
                                &answer, 1, 2, -1, -1, nullptr, nullptr),
              S_OK);
    world.Frame();
    world.Frame();
    auto* scene = dynamic_cast<CTWork_AdvInquiry*>(slot->GetWork());
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->m_Phase, INQUIRY_PHASE_WAIT_IMAGE);
    // Kept because the scene that holds the number is about to go.
    const DWORD job = scene->m_JobId;
    ASSERT_NE(job, INQUIRY_NO_JOB);
    EXPECT_TRUE(g_ThreadWorker.IsQueued(job));
    KillTask(slot);
    EXPECT_FALSE(g_ThreadWorker.IsQueued(job)) << "cancelled";
    // Cancelling must not leave the worker paused, or later jobs would never run.
    EXPECT_FALSE(g_ThreadWorker.IsPaused());
    // Opened before the wait, which otherwise would not return.
    open = true;
    EXPECT_EQ(g_ThreadWorker.Wait(gate), TJ_OK);
    // This gate is open from the start, so the job ends at once if the worker is still alive.
    std::atomic<bool> second{true};
    DWORD after = 0;
    ASSERT_EQ(g_ThreadWorker.Post(&after, new TestSupport::CGateJob(&second), 0), TJ_OK);
    EXPECT_EQ(g_ThreadWorker.Wait(after), TJ_OK) << "the worker still takes jobs";
    world.Frame();
}

// The panel pictures at their places, the three buttons' faces, and the tint of an answer chosen
// before; the cut-in across the middle.
TEST_F(InquiryTest, TheSceneOnScreen) {
    // Answer 1 was chosen before but answer 0 is the correct one, so the scene shows a tint
    // without the mark.
    g_GlobalSaveData.GetInquiry().Set(6, 1);
    Ask("InquiryNumbered 6, l5, 7, 9, 0");
    world.Frame();
    const std::vector<DWORD> screen = world.ui.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);
    // Drops the alpha byte, since the screen's pixels and the colour constants are compared by
    // colour alone.
    auto at = [&](LONG x, LONG y) { return screen[y * 800 + x] & 0xFFFFFF; };
    EXPECT_EQ(at(517, 296), kPanel1 & 0xFFFFFF) << "panel picture 1's corner";
    EXPECT_NE(at(516, 296), kPanel1 & 0xFFFFFF);
    // Still inside the lowest row: the picture starts at 296 and is 204 high, so row 499 is its
    // last.
    EXPECT_EQ(at(520, 499), kPanel1 & 0xFFFFFF);
    EXPECT_EQ(at(653, 589), kPanel2 & 0xFFFFFF) << "panel picture 2";
    // The picture starts at column 653 and is 146 wide, so 798 is its last column and 799 already
    // lies outside.
    EXPECT_EQ(at(798, 334), kPanel2 & 0xFFFFFF);
    EXPECT_NE(at(799, 334), kPanel2 & 0xFFFFFF) << "146 wide";
    EXPECT_EQ(at(600, 333), kPanel1 & 0xFFFFFF) << "beside the back-log button, picture 1 shows";
    EXPECT_EQ(at(600, 420), kTinted) << "answer 1 was chosen before";
    EXPECT_NE(at(600, 385), kTinted) << "answer 0 was not";
    EXPECT_EQ(at(668 + 100, 273 + 10), kFace2 & 0xFFFFFF) << "the back-log button's face";
    // The base alternates between two pictures over time, so the expected colour follows the frame
    // the button shows now.
    const DWORD base = Scene()->m_Buttons[2].frame == 0 ? kLogBase0 : kLogBase1;
    EXPECT_EQ(at(655, 245), base & 0xFFFFFF) << "its base picture of the moment";
    EXPECT_EQ(at(652, 360), base & 0xFFFFFF) << "over picture 2";
    EXPECT_EQ(at(400, 300), 0xFFFFFFu) << "the cut-in";
}

// The sample's own picture at the scene's rectangles: the answers start at panel 1's left edge,
// where their pictures stand 28 columns further left, and the back-log button's plate ends above
// the panel, whose top rim runs whole.
class InquirySampleTest : public InquiryTest {
protected:
    // Must run before the question is asked. The loose picture from the fixture is removed, so
    // that the archive's own is the one loaded. Without an archive it returns false before
    // touching anything.
    bool UseSamplePicture() {
        const char* binDir = std::getenv("TALVONEX_BIN_DIR");
        const std::filesystem::path archive =
            std::filesystem::path(binDir ? binDir : ".") / "data" / "gd.arc";
        if (!std::filesystem::exists(archive)) return false;
        std::filesystem::remove_all(world.ui.dir.File("gd"));
        std::filesystem::copy_file(archive, world.ui.dir.File("gd.arc"));
        return true;
    }
};

TEST_F(InquirySampleTest, TheAnswersAndTheBackLogButtonKeepOffPanelOnesEdges) {
    ASSERT_TRUE(UseSamplePicture()) << "the sample is built";
    Ask("Inquiry l5, 7, 9");
    world.Frame();
    const std::vector<DWORD> screen = world.ui.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);
    const auto at = [&](LONG x, LONG y) { return screen[y * 800 + x] & 0xFFFFFF; };
    // The rims are pale blue-white; the plates and the night behind them far darker.
    const auto rim = [&](LONG x, LONG y) {
        // Splits the pixel into red, green and blue. All three must be above 150, so a strong
        // single colour doesn't pass as rim.
        const DWORD c = at(x, y);
        return (c >> 16 & 0xFF) > 150 && (c >> 8 & 0xFF) > 150 && (c & 0xFF) > 150;
    };
    // Counts the rim pixels of one row over 226 columns. The sum must reach the full number, so a
    // single covered column fails the test.
    int topRim = 0;
    for (LONG x = 519; x < 745; ++x)
        topRim += rim(x, 296);
    EXPECT_EQ(topRim, 745 - 519) << "panel 1's top rim, the back-log button's plate above it";
    // The upper edges of the two answers. The samples lie 16 rows further down, at rows 387 and
    // 424.
    for (const LONG top : {371, 408}) {
        EXPECT_TRUE(rim(517, top + 16)) << "the answer's left rim on the panel's edge at " << top;
        // The columns from 482 to 516 cover the 28 that the pictures would take further left, and
        // each is compared with column 470, well clear of the panel.
        for (LONG x = 482; x < 517; ++x)
            ASSERT_EQ(at(x, top + 16), at(470, top + 16))
                << "nothing left of the panel at " << x << ", " << top;
    }
}

}  // namespace
