/*
 * Drives the block indicator panel through scenario scripts and checks its slide, number, flash,
 * colour, sounds and pixels. The fixture writes the panel's picture before a script is loaded; a
 * test then steps frames and watches the scenario's offset to learn when a command's wait has
 * ended. The panel is looked up through its slot in the adventure work, which is null while there
 * is none. The save data is checked beside it, because number and colour are kept there without a
 * panel and a new panel is made from them. Durations are judged as frames of 16 ms.
 */
#include "Game/AdvPart/BlockIndicator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScriptUtility.h"
#include "Common/cdreader/CdFormat.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/AdvPart/BlockIndicatorCommands.h"
#include "Game/AdvPart/EffectCommands.h"
#include "Common/SoundControl/SoundBank.h"
#include "tests/support/SoundKit.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/AdvScriptTest.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VykKit.h"

namespace {

using namespace AdvPart;

// Two different opaque colours, so that a single pixel tells which of the two panels is drawn.
constexpr DWORD kPanel0 = 0xFF2040A0;
constexpr DWORD kPanel1 = 0xFF20A040;

// Left and top edges count as inside, right and bottom edges do not: a part at x 1 with width 198
// covers x 1 to 198.
bool Inside(DWORD x, DWORD y, const SSpritePart& part) {
    return x >= static_cast<DWORD>(part.srcX) && x < static_cast<DWORD>(part.srcX + part.width) &&
           y >= static_cast<DWORD>(part.srcY) && y < static_cast<DWORD>(part.srcY + part.height);
}

// "DebugPartBlock.vyk" of gd.arc as a loose file: the two panels in their colours at their
// rectangles; digit d white in the top 4 (d + 1) rows of its cell, so that the screen tells the
// digits apart; the rest clear.
void WriteBlockPicture(const TestSupport::CTempDir& dir) {
    // The widths decide where the panels begin on an 800 pixel screen: 800 - 198 = 602 and 800 -
    // 231 = 569, the left edges that the screen test expects.
    const SSpritePart panels[2] = {{0, 0, 1, 1, 198, 92, 0}, {0, 0, 201, 1, 231, 92, 0}};
    const auto pixel = [&](DWORD x, DWORD y) {
        DWORD argb = 0;
        if (Inside(x, y, panels[0])) argb = kPanel0;
        if (Inside(x, y, panels[1])) argb = kPanel1;
        for (DWORD d = 0; d < 10; ++d) {
            const SSpritePart& digit = BlockIndicatorDigits()[d];
            // Digit 0 gets 4 white rows, digit 2 gets 12 and digit 9 gets 40. The rows below are
            // set to clear, so the panel shows through them on screen.
            if (Inside(x, y, digit)) argb = y < digit.srcY + 4 * (d + 1) ? 0xFFFFFFFF : 0;
        }
        return argb;
    };
    TestSupport::WriteVyk(dir, "gd/DebugPartBlock.vyk",
                          TestSupport::CImageLoadWorld::Container({TestSupport::ArgbPng(512, 256, pixel)}));
}

class BlockIndicatorTest : public TestSupport::CAdvScriptTest {
protected:
    // The base class has made the directory by now, and the test body that loads the script has
    // not yet run, so the picture is there when a panel first wants it.
    BlockIndicatorTest() { WriteBlockPicture(world.ui.dir); }

    // Null both when the slot is empty and when it holds a work of another class. The slot is
    // cleared when the panel's task ends, so look the panel up again after a frame and do not keep
    // the pointer.
    CTWork_BlockIndicator* Panel() const {
        CTaskInfo* task = world.Work()->Windows().blockIndicator;
        return task ? dynamic_cast<CTWork_BlockIndicator*>(task->GetWork()) : nullptr;
    }
    // Frames until the scenario stands on command i; the frames it took, or -1.
    int FramesTo(size_t i, int limit = 300) {
        // A frame runs before the first check, so 1 is the smallest result and means that the
        // command gave way at once. The offset must match exactly: a command that is reached and
        // left within one frame is missed.
        for (int n = 1; n <= limit; ++n) {
            world.Frame();
            if (Offset() == offsets[i]) return n;
        }
        return -1;
    }
};

TEST_F(BlockIndicatorTest, ShowingSlidesInWhileFadingAndTheWaitEndsOnceSteady) {
    Load("BlockIndicatorShow 1\n");
    EXPECT_EQ(offsets[2] - offsets[1], 2 * CD_RECORD_SIZE) << "the command and its parameter record";
    At(1);
    // Loading takes the first frames; then the panel enters from 100 pixels to the right.
    std::vector<std::pair<INT, WORD>> slide;
    bool panelEveryFrame = true;
    // Stepping also stops in the first frame without a panel, so that the assertions below report
    // it before Panel() is used as non-null.
    TestSupport::StepUntil([&] { return Offset() != offsets[1] || !panelEveryFrame; }, [&] {
        world.Frame();
        const CTWork_BlockIndicator* panel = Panel();
        panelEveryFrame = panel != nullptr;
        // Relies on the order of the phases: loading comes before the slide, and the steady phase
        // after it, so the loading frames are left out and the resting state is recorded.
        if (panel && panel->m_Phase >= BLOCK_PHASE_SLIDE_IN) slide.push_back({panel->m_OffsetX, panel->m_PanelAlpha});
    });
    ASSERT_TRUE(panelEveryFrame);
    ASSERT_EQ(Offset(), offsets[2]) << "the wait ended";
    EXPECT_EQ(Panel()->m_Phase, static_cast<DWORD>(BLOCK_PHASE_STEADY));
    // 130 / 16 is a little over 8, so the slide needs nine frames to finish; the upper bound
    // leaves a few frames of slack.
    ASSERT_GE(slide.size(), 9u) << "130 ms in frames of 16";
    EXPECT_LE(slide.size(), 13u);
    EXPECT_EQ(slide[0], (std::pair<INT, WORD>{100, 0})) << "shown 100 pixels to the right, clear";
    // The offset is 100 x 114 / 130 = 87.7, cut to 87, and the opacity 255 x 16 / 130 = 31.4, cut
    // to 31.
    EXPECT_EQ(slide[1], (std::pair<INT, WORD>{87, 31})) << "16 ms of 130";
    for (size_t i = 1; i < slide.size(); ++i) {
        EXPECT_LE(slide[i].first, slide[i - 1].first);
        EXPECT_GE(slide[i].second, slide[i - 1].second);
    }
    EXPECT_EQ(slide.back().first, 0);
    EXPECT_EQ(slide.back().second, 255);
    EXPECT_TRUE(world.Work()->Save().blockIndicatorShown);
    EXPECT_EQ(world.Work()->Save().blockIndicatorOption, 0);
}

TEST_F(BlockIndicatorTest, HidingSlidesOutAndEndsTheTaskAndWithoutAPanelGoesOnAtOnce) {
    // The same hide command is run twice: first with no panel, then against the wide one, which it
    // removes although it is not the wide form of the command.
    Load("BlockIndicatorShow 0\nBlockIndicatorShowWide 1\nBlockIndicatorShow 0\n");
    At(1);
    EXPECT_EQ(FramesTo(2), 1) << "nothing to hide";
    EXPECT_EQ(world.Work()->Windows().blockIndicator, nullptr);
    ASSERT_GT(FramesTo(3), 0);
    EXPECT_EQ(Panel()->m_Variant, 1);
    std::vector<INT> slide;
    // The panel is looked up after each frame because its task can end within that frame. The
    // limit of 30 keeps a hide that never finishes from looping for ever.
    for (int n = 0; n < 30 && Offset() == offsets[3]; ++n) {
        world.Frame();
        if (const CTWork_BlockIndicator* panel = Panel()) slide.push_back(panel->m_OffsetX);
    }
    EXPECT_EQ(Offset(), offsets[4]);
    EXPECT_EQ(world.Work()->Windows().blockIndicator, nullptr) << "the task ended and cleared its slot";
    // 150 / 16 is about 9.4, so a full slide out cannot take fewer than ten frames.
    EXPECT_GE(slide.size(), 10u) << "150 ms in frames of 16";
    EXPECT_LE(slide.size(), 13u);
    EXPECT_FALSE(world.Work()->Save().blockIndicatorShown);
}

TEST_F(BlockIndicatorTest, CountingShowsEveryNumberOnTheWayForThirtyMillisecondsEach) {
    // The kept 3 is the start for counting up to 7, then down to 5; the last command sets the 5
    // that is already shown.
    Load("BlockIndicatorSetNumber 3\nBlockIndicatorShow 1\nBlockIndicatorCountTo 7\nBlockIndicatorCountTo 5\n"
         "BlockIndicatorSetNumber 5\n");
    At(1);
    ASSERT_EQ(FramesTo(2), 1) << "without a panel only the number is kept";
    EXPECT_EQ(world.Work()->Save().blockIndicatorValue, 3u);
    ASSERT_GT(FramesTo(3), 0);
    EXPECT_EQ(Panel()->m_Number, 3u) << "the panel is made with the kept number";
    // Each path lists the numbers after the starting one: from 3 up to 7, then from 7 down to 5.
    for (const auto& [command, path] :
         std::vector<std::pair<size_t, std::vector<DWORD>>>{{3, {4, 5, 6, 7}}, {4, {6, 5}}}) {
        SCOPED_TRACE(command);
        std::vector<std::pair<DWORD, int>> shown;  // number, frames
        while (Offset() == offsets[command] && shown.size() < 20) {
            world.Frame();
            const DWORD number = Panel()->m_Number;
            if (shown.empty() || shown.back().first != number) shown.push_back({number, 0});
            ++shown.back().second;
        }
        EXPECT_EQ(Offset(), offsets[command + 1]);
        std::vector<DWORD> numbers;
        for (size_t i = 0; i < shown.size(); ++i) {
            // The number from before the count may still stand in the first frames and is left
            // out: 4 - 1 = 3 when counting up, 6 + 1 = 7 when counting down.
            if (i == 0 && shown[i].first == path.front() - (path.front() > path.back() ? -1 : 1)) continue;
            numbers.push_back(shown[i].first);
            // Thirty milliseconds need two frames of 16. The last number is not timed, because the
            // loop stops when the script moves on and not when that number's time is up.
            if (i + 1 < shown.size()) {
                EXPECT_GE(shown[i].second * 16, 30) << shown[i].first;
            }
        }
        EXPECT_EQ(numbers, path);
        EXPECT_EQ(world.Work()->Save().blockIndicatorValue, path.back());
    }
    // The number already shown: nothing changes, the wait ends at once.
    world.Frame();
    // One frame was enough to pass the command, and the checks after this show that no flash was
    // started for an unchanged number.
    EXPECT_EQ(Offset(), offsets[6]);
    EXPECT_EQ(Panel()->m_Phase, static_cast<DWORD>(BLOCK_PHASE_STEADY));
    EXPECT_EQ(Panel()->m_FlashAlpha, 0);
}

TEST_F(BlockIndicatorTest, AFlashIsTwoPulsesOf700MillisecondsAQuarterWithFastForward) {
    Load("BlockIndicatorShow 1\nBlockIndicatorSetNumber 8\nBlockIndicatorSetNumber 9\n");
    At(1);
    ASSERT_GT(FramesTo(2), 0);
    const int normal = FramesTo(3, 200);
    EXPECT_EQ(Panel()->m_Number, 8u);
    // Two pulses of 700 ms make 1400 ms, so at least 88 frames; up to four more are allowed for
    // starting and ending.
    EXPECT_GE(normal * 16, 1400);
    EXPECT_LE(normal * 16, 1400 + 4 * 16);
    int fast = 0;
    // The key is held ahead of each frame, which FramesTo has no place for. A quarter of 1400 ms
    // is 350 ms, or at least 22 frames.
    while (Offset() == offsets[3] && fast < 200) {
        world.ui.Hold(INPUT_FAST_FORWARD);
        world.Frame();
        ++fast;
    }
    EXPECT_GE(fast * 16, 350);
    EXPECT_LE(fast * 16, 350 + 4 * 16);
    EXPECT_EQ(Panel()->m_NumberAlpha, 255);
}

TEST_F(BlockIndicatorTest, BlinkAndColourActOnThePanelAndTheWaitPassesTheRecordAfterEach) {
    Load("BlockIndicatorShow 1\nBlockIndicatorSetColour 0x123456\nBlockIndicatorBlink 0\nBlockIndicatorBlink2 0\n"
         "BlockIndicatorSetNumber2 12\n");
    At(1);
    // Step i passes command i - 1. A wait that moved on by one record instead of two would stop on
    // the parameter record, the offset would never match, and FramesTo would return -1.
    for (size_t i = 2; i <= 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(FramesTo(i, 200), 0);
        EXPECT_EQ(offsets[i] - offsets[i - 1], 2 * CD_RECORD_SIZE);
    }
    EXPECT_EQ(Panel()->m_Colour, 0x123456u);
    EXPECT_EQ(world.Work()->Save().blockIndicatorColour, 0x123456u);
    EXPECT_EQ(Panel()->m_Number, 12u);
}

TEST_F(BlockIndicatorTest, TheWaitRefusesAWorkOfAnotherClass) {
    Load("BlockIndicatorShow 0\n");
    At(1);
    world.Frame();
    CTWork_Scenario* scenario = world.Scenario();
    bool more = false;
    // The wait procedure is called directly with a work put in by hand. A foreign class and a
    // missing work give different error codes.
    scenario->SetWork(new CQavWork_EffectWait);
    EXPECT_EQ(BlockIndicatorWaitProc(world.Work()->ScenarioTask(), scenario, &more), E_TASK_BAD_CAST);
    scenario->SetWork(nullptr);
    EXPECT_EQ(BlockIndicatorWaitProc(world.Work()->ScenarioTask(), scenario, &more), E_POINTER);
}

// The save block's bytes bring the panel back as a game starts from the save; with the byte clear
// the panel goes at once.
TEST_F(BlockIndicatorTest, AStartFromTheSaveBringsThePanelBackAndAClearByteRemovesIt) {
    // The script has no indicator command, so a panel can come only from the save data, which has
    // to be filled in before the start.
    world.WriteScript("main2", "*start\nWait 600000, 0\n");
    CAdvSaveData& saved = world.Block().GetAdvSaveData();
    saved.blockIndicatorShown = 1;
    saved.blockIndicatorOption = 1;
    saved.blockIndicatorValue = 42;
    saved.blockIndicatorColour = 0xFF8000;
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->m_Number, 42u);
    EXPECT_EQ(Panel()->m_Colour, 0xFF8000u);
    EXPECT_EQ(Panel()->m_Variant, 1);
    world.Work()->Save().blockIndicatorShown = 0;
    // No frame runs between this call and the next check: the panel is removed within the call,
    // without sliding out.
    EXPECT_EQ(world.Work()->SyncBlockIndicator(), S_OK);
    EXPECT_EQ(world.Work()->Windows().blockIndicator, nullptr);
}

// On screen: the panel ends at the right edge, from x 602 (variant 0) or 569 (variant 1); the
// number, zero-padded to two digits, ends at x 757 from y 13 in the set colour, every digit on
// the screen.
TEST_F(BlockIndicatorTest, ThePanelEndsAtTheRightEdgeWithItsDigitsInTheSetColour) {
    // Colour and number are set while no panel exists and must reach the panel made later. The
    // first panel is hidden before the number changes and the wide one is shown.
    Load("BlockIndicatorSetColour 0x20E0C0\nBlockIndicatorSetNumber 5\nBlockIndicatorShow 1\nBlockIndicatorShow 0\n"
         "BlockIndicatorSetNumber 123\nBlockIndicatorShowWide 1\n");
    struct SRow {
        size_t command;  // the show command
        LONG left;
        DWORD colour;
        std::vector<DWORD> digits;  // as shown, left to right
    } rows[] = {{3, 602, kPanel0, {0, 5}}, {6, 569, kPanel1, {1, 2, 3}}};
    At(1);
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.left);
        ASSERT_GT(FramesTo(row.command + 1, 300), 0);  // steady: drawn where it rests
        const std::vector<DWORD> screen = world.ui.Screen();
        ASSERT_EQ(screen.size(), 800u * 600u);
        // The screen is one row of 800 pixels after another; the top byte is masked off so that
        // only the colour is compared.
        auto at = [&](LONG x, LONG y) { return screen[y * 800 + x] & 0xFFFFFF; };
        EXPECT_EQ(at(row.left, 50), row.colour & 0xFFFFFF) << "the panel's left edge";
        EXPECT_NE(at(row.left - 1, 50), row.colour & 0xFFFFFF);
        EXPECT_EQ(at(799, 90), row.colour & 0xFFFFFF) << "to the screen's right edge";
        EXPECT_NE(at(799, 92), row.colour & 0xFFFFFF) << "92 rows high";
        // Each digit d lit in its top 4 (d + 1) rows, in the set colour; the last one's advance
        // ends just past 757.
        LONG x = 758;
        // Going back from 758 by every digit's advance finds where the leftmost digit begins; the
        // loop after this walks forward again from there.
        for (const DWORD d : row.digits)
            x -= BlockIndicatorDigits()[d].advance;
        for (const DWORD d : row.digits) {
            // Two pixels into the drawn digit, clear of its edge. For digit 5 the lit part is 13 +
            // 24 = 37, so rows 13 to 36 have the set colour and row 37 shows the panel.
            const LONG column = x + BlockIndicatorDigits()[d].offsetX + 2;
            const LONG lit = 13 + 4 * static_cast<LONG>(d + 1);
            ASSERT_LT(column, 800) << "digit " << d << " off the screen";
            EXPECT_EQ(at(column, 13), 0x20E0C0u) << "digit " << d;
            EXPECT_EQ(at(column, lit - 1), 0x20E0C0u) << "digit " << d;
            EXPECT_EQ(at(column, lit), row.colour & 0xFFFFFF) << "digit " << d;
            x += BlockIndicatorDigits()[d].advance;
        }
        if (row.command == 3) {
            ASSERT_GT(FramesTo(5, 60), 0) << "hidden again";
        }
    }
}

// With the sound device and system sounds of a second each.
class BlockIndicatorSoundTest : public BlockIndicatorTest {
protected:
    // The sound member is built before this body runs and destroyed after the destructor's body,
    // so the device exists for as long as the system sounds do.
    BlockIndicatorSoundTest() { EXPECT_TRUE(TestSupport::StartTestSystemSounds(world.ui.dir.Path())); }
    ~BlockIndicatorSoundTest() override { TestSupport::StopTestSystemSounds(); }

    TestSupport::CSoundWorld sound{false};
};

// Counting plays the counting sound and a new number's flash the flash sound, from the normal panel
// only.
TEST_F(BlockIndicatorSoundTest, TheNormalPanelPlaysItsSoundsAndTheWideOneNone) {
    Load("BlockIndicatorShow 1\nBlockIndicatorCountTo 2\nBlockIndicatorSetNumber 4\nBlockIndicatorShow 0\n"
         "BlockIndicatorShowWide 1\nBlockIndicatorCountTo 6\nBlockIndicatorSetNumber 8\n");
    At(1);
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        // The count is command 2 for the normal panel and command 6 for the wide one, and the
        // flash is the command after it in both cases.
        const size_t count = wide ? 6 : 2;
        ASSERT_GT(FramesTo(count, 100), 0);
        // The script has only just arrived at the count and has not run it, so silence here ties
        // the sound heard later to the command.
        EXPECT_FALSE(IsStaticSePlaying(SYSTEM_SE_COUNTING));
        world.Frame();
        world.Frame();
        EXPECT_EQ(IsStaticSePlaying(SYSTEM_SE_COUNTING), !wide) << "the count's sound";
        ASSERT_GT(FramesTo(count + 1, 100), 0);
        world.Frame();
        world.Frame();
        EXPECT_EQ(IsStaticSePlaying(SYSTEM_SE_FLASH), !wide) << "the flash's sound";
        // The sounds last a second and would otherwise still be playing when the next round checks
        // for silence.
        StopStaticSe(STATIC_SE_ALL);
        if (!wide) {
            // The flash alone takes about 88 frames. It is waited out here, because hiding and
            // showing on top of it would not fit the 100 frames of the next round.
            ASSERT_GT(FramesTo(4, 200), 0);
        }
    }
}

}  // namespace
