/*
 * Checks the name balloon from its pure layout up to its drawn pixels. LayoutBalloon is called
 * directly, with its tiles measured by their extent and total area; the other tests drive a
 * balloon task through StartBalloonName. That task lives in a sub-task slot shared by the whole
 * process, so the tests read it back through the slot and step it with frames of chosen length.
 * Edge selector and control flags are global too: they must be set before a start and put back
 * afterwards, or the next test would inherit them.
 */
#include "Game/battlepart/battleSubTask/DrawBalloonName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/SoundControl/SndObject.h"
#include "Common/SoundControl/SoundBank.h"
#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Game/datachar/DataRecords.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/RecordingSoundKit.h"
#include "tests/support/TaskKit.h"
#include "tests/support/TextFieldKit.h"

namespace {

// Bounding box of the tiles. The start value is inside out (left 800, right -800), so the first
// on-screen tile replaces all four sides; an empty list comes back still inside out.
RECT Extent(const std::vector<SBattleRectItem>& tiles) {
    RECT r{800, 600, -800, -600};
    for (const SBattleRectItem& t : tiles) {
        r.left = std::min<LONG>(r.left, t.x);
        r.top = std::min<LONG>(r.top, t.y);
        r.right = std::max<LONG>(r.right, t.x + t.width);
        r.bottom = std::max<LONG>(r.bottom, t.y + t.height);
    }
    return r;
}

// Plain sum of the tile areas, with an overlap counted twice. Compared with the box from Extent, a
// gap makes it too small and an overlap too large.
LONG Area(const std::vector<SBattleRectItem>& tiles) {
    LONG area = 0;
    for (const SBattleRectItem& t : tiles)
        area += t.width * t.height;
    return area;
}

// Where the frame and the text of a 100 x 40 text land; tiles cover the frame once each.
TEST(BalloonLayoutTest, TheFrameWrapsTheTextAndKeepsInsideTheScreensColumns) {
    // The border adds 36 to the width and 24 to the height, with the text 12 in from the left and
    // top. For cx 400 the left side is 400 - 100 / 2 = 350 and the right 350 + 136 = 486. For cx
    // 740 the text width would reach 690 + 100 = 790, past 768, so left becomes 736 - 100 = 636.
    // Scale shrinks just the text's share of the height: at 0.5 the frame is 20 + 24 = 44 high,
    // from 300 - 10 = 290.
    const struct {
        const char* what;
        INT cx;
        float scaleY;
        RECT frame;
        INT textX, textY;
    } rows[] = {
        {"in the middle", 400, 1, {350, 280, 486, 344}, 362, 292},
        {"past 768: moved left to 736 minus the width", 740, 1, {636, 280, 772, 344}, 648, 292},
        {"near 0: the frame from 32, the text at 44", 10, 1, {32, 280, 168, 344}, 44, 292},
        {"not grown yet: no height, the text in place", 400, 0, {350, 300, 486, 324}, 362, 292},
        {"half grown", 400, 0.5f, {350, 290, 486, 334}, 362, 292},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const SBalloonLayout layout = LayoutBalloon(row.cx, 300, 100, 40, 1, row.scaleY, 200);
        const RECT frame = Extent(layout.tiles);
        EXPECT_EQ(frame.left, row.frame.left);
        EXPECT_EQ(frame.top, row.frame.top);
        EXPECT_EQ(frame.right, row.frame.right);
        EXPECT_EQ(frame.bottom, row.frame.bottom);
        EXPECT_EQ(Area(layout.tiles), (frame.right - frame.left) * (frame.bottom - frame.top)) << "no gap, no overlap";
        EXPECT_EQ(layout.textX, row.textX);
        EXPECT_EQ(layout.textY, row.textY);
        for (const SBattleRectItem& t : layout.tiles) {
            EXPECT_EQ(t.color, 0xFFFFFFu);
            EXPECT_EQ(t.alpha, 200);
        }
    }
    // The middle piece repeats in 24-pixel tiles; the corners are whole.
    const SBalloonLayout wide = LayoutBalloon(400, 300, 100, 60, 1, 1, 255);
    // The text is 60 high here, not 40: the frame becomes 84 high, which leaves 20 rows beyond two
    // 32-pixel edges for the piece cut from (32, 32).
    ASSERT_FALSE(wide.tiles.empty());
    EXPECT_EQ(wide.tiles.front().source.right, 32);
    EXPECT_EQ(wide.tiles.front().width, 32);
    const auto middle = std::find_if(wide.tiles.begin(), wide.tiles.end(), [](const SBattleRectItem& t) {
        return t.source.left == 32 && t.source.top == 32;
    });
    ASSERT_NE(middle, wide.tiles.end());
    EXPECT_EQ(middle->width, 24);
}

// A battle task with the balloon's slot, the headless device, the fonts and recorded sounds.
class DrawBalloonNameTest : public ::testing::Test {
protected:
    DrawBalloonNameTest() {
        ResetExitErrorReport();
        battle = w.Make("battle");
        g_BattleCtrl.SetFlags(0);
        SetBattleScriptPosition(BATTLE_SCRIPT_POSITION_EDGE, -1);
        fighter.PlaceOnScreen(300, 400);
    }
    // Runs before the members are destroyed, so the globals are put back while the tasks and the
    // device still exist.
    ~DrawBalloonNameTest() override {
        g_BattleCtrl.SetFlags(0);
        SetBattleScriptPosition(BATTLE_SCRIPT_POSITION_EDGE, -1);
        ResetExitErrorReport();
        TestSupport::ResetBattleQuadDraw();
    }

    // One step of the task world. A delta of 0 is useful too: it lets the balloon set its starting
    // values without any time passing.
    void Frame(DWORD ms, ULONGLONG held = 0) {
        STaskFrameInput input;
        input.gameDelta = ms;
        input.held = held;
        ASSERT_TRUE(w.controller->Frame(input));
    }
    // Uses the same slot on each call, so a second Start while a balloon is there restarts that
    // task instead of adding another.
    HRESULT Start(DWORD index = 0, DWORD voice = 0, const WCHAR* text = u"アカリ") {
        return StartBalloonName(battle, Slot(), &fighter, index, voice, text);
    }
    static CTaskInfo** Slot() { return GetBattleSubTaskSlot(BATTLE_SUBTASK_NAME_BALLOON); }
    static CTaskInfo* Balloon() { return *Slot(); }
    // Gives null, with a failed expectation, when the slot's task has no such work. Fetch it again
    // after a balloon has ended rather than keeping the pointer.
    static CWork_DrawBalloonName* Work() {
        CWork_DrawBalloonName* work = nullptr;
        EXPECT_EQ(GetTaskWorkAs(Balloon(), &work), S_OK);
        return work;
    }
    // Frames of 10 ms until the balloon is done; the game time they took.
    DWORD RunUntilDone(ULONGLONG held = 0) {
        DWORD ms = 0;
        EXPECT_TRUE(TestSupport::StepUntil([] { return IsBalloonDone(Balloon()); }, [&] {
            Frame(10, held);
            ms += 10;
        }));
        // The time is a multiple of 10 and includes the frame that finished the balloon, so
        // callers compare it with a range.
        return ms;
    }

    // The device and fonts outlive the tasks, whose balloon holds glyph textures.
    TestSupport::CGfxTestGraphics gfx{{.target = &g_Graphics}};
    TestSupport::CTextFonts fonts;
    TestSupport::CTaskWorld w;
    TestSupport::CRecordingSoundManager sound;
    TestSupport::CPlacedFighter fighter;
    CTaskInfo* battle = nullptr;
};

TEST_F(DrawBalloonNameTest, ABalloonPopsUpFadingInThenHoldsAndEndsInItsSlot) {
    ASSERT_EQ(Start(1), S_OK);
    CTaskInfo* balloon = Balloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->GetParent(), battle);
    EXPECT_EQ(balloon->GetMvPrio(), 5020u);
    EXPECT_EQ(balloon->GetDrPrio(), 5030u);
    EXPECT_TRUE(balloon->GetStateFlags() & TASK_SHOWN);
    EXPECT_EQ(std::u16string(Work()->m_Label.GetText()), u"アカリ");
    EXPECT_EQ(Work()->m_Label.GetColour(), 0u);

    // Index 1 moves from (300, 240) to (250, 220) in 300 ms.
    Frame(0);
    EXPECT_EQ(Work()->m_X.GetCurrent(), 300.0f) << "index 1's place, from";
    EXPECT_EQ(Work()->m_Y.GetCurrent(), 240.0f);
    EXPECT_EQ(Work()->m_ScaleY.GetCurrent(), 0.0f) << "the frame grows from no height";
    EXPECT_EQ(Work()->m_ScaleX.GetCurrent(), 1.0f);
    Frame(150);
    // Alpha is kept in 16.16 fixed point; the shift leaves the whole part, 0 to 255. Halfway
    // through a 300 ms fade it is well inside both ends.
    const INT halfAlpha = Work()->m_Alpha.value >> 16;
    EXPECT_GT(halfAlpha, 100);
    EXPECT_LT(halfAlpha, 255);
    EXPECT_GT(Work()->m_ScaleY.GetCurrent(), 0.5f) << "decelerating";
    EXPECT_LT(Work()->m_ScaleY.GetCurrent(), 1.0f);
    EXPECT_FALSE(IsBalloonShown(balloon));
    Frame(150);
    Frame(10);
    EXPECT_TRUE(IsBalloonShown(balloon));
    EXPECT_EQ(Work()->m_Alpha.value >> 16, 255);
    EXPECT_EQ(Work()->m_X.GetCurrent(), 250.0f);
    EXPECT_EQ(Work()->m_Y.GetCurrent(), 220.0f);
    EXPECT_EQ(Work()->m_ScaleY.GetCurrent(), 1.0f);
    EXPECT_FALSE(IsBalloonDone(balloon));

    const DWORD held = RunUntilDone();
    // The hold lasts 1200 ms. One 10 ms frame may already have counted towards it above, hence
    // 1190; the upper bound leaves room for whole frames.
    EXPECT_GE(held, 1190u);
    EXPECT_LE(held, 1220u);
    // Being done comes before being gone: the task still needs frames to leave its slot. With a
    // null balloon both queries answer true, so a script waiting on one that has ended does not
    // hang.
    ASSERT_TRUE(TestSupport::StepUntil([] { return Balloon() == nullptr; }, [&] { Frame(10); }));
    EXPECT_TRUE(IsBalloonShown(nullptr));
    EXPECT_TRUE(IsBalloonDone(nullptr));
}

// The path by edge selector, follow flag and index: from and to of the centre.
TEST_F(DrawBalloonNameTest, ThePlaceComesFromTheEdgeTheFollowFlagAndTheIndex) {
    // Every path rises by 20. Without an edge it also drifts 50 outwards, to the right for index 0
    // and to the left for index 1. An edge fixes x at 800 or 0 and takes precedence over the
    // follow flag, as the last row shows.
    const struct {
        const char* what;
        LONG edge;
        bool follow;
        DWORD index;
        float fromX, fromY, toX, toY;
    } rows[] = {
        {"standing, index 0", -1, false, 0, 500, 240, 550, 220},
        {"following, index 0", -1, true, 0, 50, -80, 100, -100},
        {"following, index 1", -1, true, 1, -150, -80, -200, -100},
        {"right edge", 0, false, 1, 800, 240, 800, 220},
        {"left edge, following too", 1, true, 0, 0, 240, 0, 220},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetBattleScriptPosition(BATTLE_SCRIPT_POSITION_EDGE, row.edge);
        g_BattleCtrl.SetFlag(BATTLE_CTRL_SCRIPT_POSITIONS, row.follow);
        ASSERT_EQ(Start(row.index), S_OK);
        EXPECT_EQ(Work()->m_Follow, row.follow);
        Frame(0);
        EXPECT_FLOAT_EQ(Work()->m_X.GetCurrent(), row.fromX);
        EXPECT_FLOAT_EQ(Work()->m_Y.GetCurrent(), row.fromY);
        // Jumps to the end of the motion, so the row's target can be read without stepping 300 ms.
        // The next row's Start then restarts this same balloon.
        SkipBalloonMotion(Balloon());
        EXPECT_EQ(Work()->m_X.GetCurrent(), row.toX);
        EXPECT_EQ(Work()->m_Y.GetCurrent(), row.toY);
        EXPECT_EQ(Work()->m_Alpha.value >> 16, 255);
    }
}

TEST_F(DrawBalloonNameTest, TheVoicePlaysAsTheNamedSpeakersAndTheBalloonWaitsForIt) {
    const DWORD voice = 7 * VOICE_ID_BASE + 12;  // character 7's number 12
    ASSERT_EQ(Start(0, voice), S_OK);
    // The request is made while frames run, so step until it arrives.
    ASSERT_TRUE(TestSupport::StepUntil([&] { return !sound.requests.empty(); }, [&] { Frame(16); }));
    const std::vector<SSoundRequest> played = sound.Of(AdvSound::SND_BANK_VOICE);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].op, SOUND_OP_PLAY);
    EXPECT_EQ(played[0].number, 12);
    EXPECT_EQ(played[0].category, 7u) << "a name without a speaker: the voice's own character";
    EXPECT_TRUE(g_BattleCtrl.IsFlag(BATTLE_CTRL_VOICE_STARTED));

    // 200 frames of 10 ms are 2000 ms, more than the 300 + 1200 a silent balloon takes; what keeps
    // this one open is the voice.
    for (int i = 0; i < 200; ++i)
        Frame(10);
    EXPECT_TRUE(IsBalloonShown(Balloon()));
    EXPECT_FALSE(IsBalloonDone(Balloon())) << "2 s on, the voice still plays";
    sound.End(AdvSound::SND_BANK_VOICE, 12);
    Frame(10);
    EXPECT_TRUE(IsBalloonDone(Balloon()));

    // A new balloon while one shows restarts the same task with its own voice, which a named
    // speaker plays as its own.
    CTaskInfo* first = Balloon();
    SCharDefineData define{};
    // std::u16string::copy writes no terminator; the zeroed struct supplies it, and the limit of
    // CHAR_NAME_UNITS - 1 keeps room for it.
    std::u16string(u"ナナカ").copy(define.displayName, CHAR_NAME_UNITS - 1);  // speaker category 6
    CBattleChar named;
    ASSERT_EQ(named.CCharData::Setup(&define, nullptr, u""), S_OK);  // the data alone, not the battle set-up
    ASSERT_EQ(StartBalloonName(battle, Slot(), &named, 0, voice + 1, u"レン"), S_OK);
    EXPECT_EQ(Balloon(), first);
    EXPECT_FALSE(IsBalloonDone(first));
    EXPECT_EQ(std::u16string(Work()->m_Label.GetText()), u"レン");
    ASSERT_TRUE(TestSupport::StepUntil([&] { return sound.requests.size() > 1; }, [&] { Frame(16); }));
    const std::vector<SSoundRequest> again = sound.Of(AdvSound::SND_BANK_VOICE);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again.back().number, 13);
    EXPECT_EQ(again.back().category, 6u);
}

TEST_F(DrawBalloonNameTest, FastForwardPlaysNoVoiceAndEndsEightTimesAsFast) {
    ASSERT_EQ(Start(0, 7 * VOICE_ID_BASE + 12), S_OK);
    // Each 10 ms frame counts as 80, so 1500 ms take 18.75, that is 19 frames or 190 ms. The key
    // is held from the first frame, before a voice could be requested.
    const DWORD ms = RunUntilDone(INPUT_FAST_FORWARD);
    EXPECT_TRUE(sound.Of(AdvSound::SND_BANK_VOICE).empty());
    EXPECT_GE(ms, 180u);
    EXPECT_LE(ms, 210u) << "(300 + 1200) / 8 ms";
}

TEST_F(DrawBalloonNameTest, MoreThanFourLinesShowFourAndLogTheRest) {
    ASSERT_EQ(Start(0, 0, u"一\n二\n三\n四\n五\n六"), S_OK);
    EXPECT_EQ(std::u16string(Work()->m_Label.GetText()), u"一\n二\n三\n四");
    EXPECT_TRUE(w.Logged("五\n六"));
    // Exactly four lines is the limit and passes uncut.
    ASSERT_EQ(Start(0, 0, u"一\n二\n三\n四"), S_OK);
    EXPECT_EQ(std::u16string(Work()->m_Label.GetText()), u"一\n二\n三\n四");
}

TEST_F(DrawBalloonNameTest, MissingArgumentsAreRefused) {
    EXPECT_EQ(StartBalloonName(nullptr, Slot(), &fighter, 0, 0, u"A"), E_INVALIDARG);
    EXPECT_EQ(Balloon(), nullptr);
    EXPECT_EQ(StartBalloonName(battle, Slot(), nullptr, 0, 0, u"A"), E_INVALIDARG);
    // Valid indexes are 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(StartBalloonName(battle, Slot(), &fighter, 2, 0, u"A"), E_INVALIDARG);
    EXPECT_EQ(StartBalloonName(battle, Slot(), &fighter, 0, 0, nullptr), E_INVALIDARG);
    EXPECT_TRUE(w.Logged("Invalid Argument."));
}

}  // namespace

namespace {

bool Whitish(DWORD p) {
    return ((p >> 16) & 0xFF) > 240 && ((p >> 8) & 0xFF) > 240 && (p & 0xFF) > 240;
}
// The dark field must not pass this test: its colour (40, 20, 60) has two channels at 30 or more.
bool Blackish(DWORD p) {
    return ((p >> 16) & 0xFF) < 30 && ((p >> 8) & 0xFF) < 30 && (p & 0xFF) < 30;
}

// The balloon as the player sees it over a dark field, with the sample's battle pictures: at the
// right edge its white frame ends at x 772 and holds the black text, which ends by x 748.
TEST(DrawBalloonNameDrawTest, ABalloonAtTheRightEdgeShowsItsTextInsideItsFrame) {
    TestSupport::CBattleSampleWorld sample;
    ASSERT_NE(GetBattleTexture(BATTLE_TEXTURE_BALLOON), nullptr);
    TestSupport::CTextFonts fonts;
    TestSupport::CTaskWorld w;
    CTaskInfo* battle = w.Make("battle");
    TestSupport::CPlacedFighter fighter;
    SetBattleScriptPosition(BATTLE_SCRIPT_POSITION_EDGE, 0);
    CTaskInfo** slot = GetBattleSubTaskSlot(BATTLE_SUBTASK_NAME_BALLOON);
    ASSERT_EQ(StartBalloonName(battle, slot, &fighter, 0, 0, u"AKARI"), S_OK);
    // The place is chosen at the start, so the selector can be put back at once; the pixels below
    // still expect the right edge.
    SetBattleScriptPosition(BATTLE_SCRIPT_POSITION_EDGE, -1);
    // Without this the draw would catch the balloon at the start of its motion, transparent and
    // not yet grown.
    SkipBalloonMotion(*slot);

    TestSupport::CTestFrame frame(sample.world.gfx, RGB(40, 20, 60), false);
    ASSERT_EQ((*slot)->RunDraw(), TASK_DONE);
    const std::vector<DWORD> pixels = frame.End();
    const RECT screen{0, 0, 800, 600};
    const RECT white = TestSupport::PixelBounds(pixels, screen, Whitish);
    const RECT black = TestSupport::PixelBounds(pixels, screen, Blackish);
    // The centre is x 800, so the text is moved to 736 minus its width w. The frame then ends at
    // 736 - w + w + 36 = 772 and the text at 748, whatever w is.
    EXPECT_NEAR(white.right, 772 - 4, 2) << "the frame's border is inside its last 4 columns";
    EXPECT_GT(white.left, 600);
    EXPECT_LT(white.top, 220);
    EXPECT_GT(white.bottom, 220);
    // PixelBounds reports a right side of -1 when no pixel matches, so this must hold before the
    // other sides mean anything.
    ASSERT_GE(black.right, 0) << "the text is drawn";
    EXPECT_LE(black.right, 748);
    EXPECT_GT(black.left, white.left);
    EXPECT_GT(black.top, white.top);
    EXPECT_LT(black.bottom, white.bottom);
    EXPECT_GT(black.right - black.left, 30) << "three characters of 20 pixels";
}

}  // namespace
