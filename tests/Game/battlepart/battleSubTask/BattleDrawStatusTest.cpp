/*
 * Checks the battle's status panel by changing fighters, stepping frames and reading back what the
 * panel would draw. The fixture starts the task, shows it and waits until its fighters are bound;
 * a test then changes HP, flags, gauge or side, refreshes where an animation should start, and
 * runs some milliseconds of frames. Drawing is checked on a list of laid-out quads, picked by
 * texture and source corner, and once on real pixels; animation state is read straight from the
 * task's entries.
 */
#include "Game/battlepart/battleSubTask/BattleDrawStatus.h"

#include <gtest/gtest.h>

#include <vector>

#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleHudKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/GfxDrawKit.h"

namespace {

using TestSupport::CBattleHudWorld;

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The status panel of the battle over the sample's fighters, bound at its first frame.
class BattleDrawStatusTest : public ::testing::Test {
protected:
    // The slot must be filled before the panel can be shown or its work fetched. Fighters are
    // bound by a frame, not by the start, so zero-length frames are stepped until the first entry
    // has one; no animation time has passed when a test body begins.
    BattleDrawStatusTest() {
        EXPECT_EQ(StartBattleStatus(w.battle, &slot), S_OK);
        EXPECT_FALSE(slot->GetStateFlags() & TASK_SHOWN);
        EXPECT_EQ(ShowBattleStatus(slot, true), S_OK);
        EXPECT_EQ(GetTaskWorkAs(slot, &work), S_OK);
        EXPECT_TRUE(TestSupport::StepUntil([&] { return work->m_Entries[0].character != nullptr; },
                                           [&] { w.Frame(0); }));
    }
    ~BattleDrawStatusTest() override {
        ResetExitErrorReport();
    }

    // The returned reference is the fixture's one shared list, which the next call clears and
    // refills. Check it before laying out again, or take copies through From.
    const std::vector<SHudItem>& Layout(bool focus = false) {
        list.Clear();
        EXPECT_EQ(focus ? work->LayoutFocus(&list) : work->LayoutNormal(&list), S_OK);
        return list.items;
    }
    // The items of the last layout cut from the source's top-left corner of the texture.
    std::vector<SHudItem> From(DWORD texture, LONG left, LONG top) const {
        // Matches keep the order of the list, which the tests rely on when they index them. Only
        // the left and top edges are compared, so a bar is found however short it has been cut.
        std::vector<SHudItem> found;
        for (const SHudItem& item : list.items)
            if (!item.label && item.quad.texture == GetBattleTexture(texture) && item.quad.source.left == left &&
                item.quad.source.top == top)
                found.push_back(item);
        return found;
    }
    // Digit glyphs (row 0 of the digit texture) of the last layout whose pen lies in [x0, x1) on
    // the row at y, as text: '0'..'9', '%' for the suffix.
    std::string DigitsAt(INT x0, INT x1, INT y) const {
        // Glyphs are joined in list order, not sorted by x, so the layout has to emit a number
        // from its left digit on.
        std::string text;
        for (const SHudItem& item : list.items) {
            const RECT& s = item.quad.source;
            if (item.label || item.quad.texture != GetBattleTexture(BATTLE_TEXTURE_DIGIT) || s.top != 0 ||
                item.quad.y != y || item.quad.x < x0 || item.quad.x >= x1)
                continue;
            // Glyph cells are 20 wide: a source left of 140 gives 140 / 20 = 7, so '7', and the
            // cell at 200 is the suffix.
            text += s.left == 200 ? '%' : static_cast<char>('0' + s.left / 20);
        }
        return text;
    }
    static INT Width(const SHudItem& item) { return item.quad.source.right - item.quad.source.left; }
    SStatusPanelEntry& Entry(DWORD side, DWORD slot) { return work->m_Entries[side * 3 + slot]; }

    CBattleHudWorld w;
    CTaskInfo* slot = nullptr;
    CWork_BattleDrawStatus* work = nullptr;
    CBattleHudList list;
};

constexpr INT kRow0 = 508;  // side 0's first row

// A second start on the filled slot succeeds, but a null battle is refused even then. Refreshing a
// null slot counts as success, while a shake or preview without a fighter is an error.
TEST_F(BattleDrawStatusTest, TheTaskIsMadeOnceHiddenAndBindsTheControlsFighters) {
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetMvPrio(), 5019u);
    EXPECT_EQ(slot->GetDrPrio(), 5029u);
    EXPECT_EQ(StartBattleStatus(w.battle, &slot), S_OK);
    EXPECT_EQ(StartBattleStatus(nullptr, &slot), E_INVALIDARG);
    for (DWORD i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(work->m_Entries[i].character, CBattleHudWorld::Fighter(i / 3, i % 3));
        EXPECT_EQ(work->m_Entries[i].trailValue, work->m_Entries[i].character->GetHp());
    }
    EXPECT_EQ(work->m_Entries[5].character, nullptr) << "an empty position stays empty";
    EXPECT_EQ(RefreshBattleStatus(nullptr, true), S_OK);
    EXPECT_EQ(ShakeBattleStatus(slot, nullptr), E_INVALIDARG);
    EXPECT_EQ(SetBattleStatusGaugePreview(slot, nullptr, 3), E_INVALIDARG);
}

// Counting takes 800 ms, so 400 ms into a loss of 40 the number shows about 20 less. The second
// refresh starts from hp - 40, the value kept at the first one, so the number jumps there instead
// of going on from hp - 20, then counts the last 20 down.
TEST_F(BattleDrawStatusTest, ASecondHpChangeCountsOnFromTheKeptCopyNotFromTheShownValue) {
    CBattleChar* akari = CBattleHudWorld::Fighter(0, 0);
    const LONG hp = akari->GetHp();
    akari->SetHp(hp - 40);
    ASSERT_EQ(RefreshBattleStatus(slot, true), S_OK);
    w.Run(400);
    EXPECT_NEAR(Entry(0, 0).hpCounter.GetCurrent(), hp - 20, 1);
    akari->SetHp(hp - 60);
    ASSERT_EQ(RefreshBattleStatus(slot, true), S_OK);
    EXPECT_EQ(Entry(0, 0).hpCounter.GetCurrent(), hp - 40);
    w.Run(820);
    EXPECT_EQ(Entry(0, 0).hpCounter.GetCurrent(), hp - 60);
    EXPECT_FALSE(Entry(0, 0).hpCounter.IsRunning());
}

// One pulse rises from 0 to 128 in 800 ms and the next falls: 64 at 400 ms, 128 at 800 and 64
// again at 1200.
TEST_F(BattleDrawStatusTest, AReadyGlowPulsesOnThroughARefreshAndStopsWithTheFlag) {
    CBattleChar* ren = CBattleHudWorld::Fighter(0, 1);
    ren->SetBattleFlags(HUD_CHAR_READY);
    ASSERT_EQ(RefreshBattleStatus(slot, false), S_OK);
    w.Run(400);
    const float glow = Entry(0, 1).glowTween.GetCurrent();
    EXPECT_NEAR(glow, 64.0f, 1.0f);
    // A refresh must leave a running pulse alone; a restart would put the value back to 0 here.
    ASSERT_EQ(RefreshBattleStatus(slot, false), S_OK);
    EXPECT_EQ(Entry(0, 1).glowTween.GetCurrent(), glow);
    w.Run(400);
    EXPECT_NEAR(Entry(0, 1).glowTween.GetCurrent(), 128.0f, 1.0f);
    w.Run(400);
    EXPECT_NEAR(Entry(0, 1).glowTween.GetCurrent(), 64.0f, 3.0f) << "the next pulse falls";

    ren->SetBattleFlags(0);
    ASSERT_EQ(RefreshBattleStatus(slot, false), S_OK);
    EXPECT_EQ(Entry(0, 1).glowTween.GetCurrent(), 0.0f);
    EXPECT_FALSE(Entry(0, 1).glowTween.IsRunning());
    w.Run(400);
    EXPECT_EQ(Entry(0, 1).glowTween.GetCurrent(), 0.0f);
}

// Three animations of different length start together and show the factor of eight: 30 ms count as
// 240, past the shake's 200 but short of the counter's 800; 50 ms count as 400, the whole trail;
// 110 ms count as 880, past the counter's end.
TEST_F(BattleDrawStatusTest, FastForwardRunsEveryAnimationEightTimesFaster) {
    CBattleChar* akari = CBattleHudWorld::Fighter(0, 0);
    akari->SetHp(akari->GetHp() - 40);
    ASSERT_EQ(RefreshBattleStatus(slot, true), S_OK);
    ASSERT_EQ(StartBattleStatusTrail(slot), S_OK);
    ASSERT_EQ(ShakeBattleStatus(slot, akari), S_OK);
    w.Run(30, INPUT_FAST_FORWARD);
    EXPECT_TRUE(Entry(0, 0).hpCounter.IsRunning());
    EXPECT_EQ(Entry(0, 0).shake.remaining, 0) << "200 ms of shake in 30 ms";
    w.Run(20, INPUT_FAST_FORWARD);
    EXPECT_FALSE(Entry(0, 0).trailTween.IsRunning()) << "400 ms of trail in 50 ms";
    w.Run(60, INPUT_FAST_FORWARD);
    EXPECT_FALSE(Entry(0, 0).hpCounter.IsRunning()) << "800 ms of counting in about 100 ms";
}

// The bottom bar is a single item, so a list of one proves that no row was laid out. normal refers
// to the shared list and is therefore checked before the focus layout overwrites it.
TEST_F(BattleDrawStatusTest, WithoutPanelsTheNormalDrawShowsTheBarAloneAndTheFocusDrawNothing) {
    ASSERT_EQ(SetBattleStatusPanelsShown(slot, 0), S_OK);
    const auto& normal = Layout();
    ASSERT_EQ(normal.size(), 1u);
    EXPECT_TRUE(SameRect(normal[0].quad.source, {0, 53, 805, 165}));
    EXPECT_EQ(normal[0].quad.y, 475);
    EXPECT_TRUE(Layout(true).empty());

    ASSERT_EQ(SetBattleStatusPanelsShown(slot, 1), S_OK);
    Layout();
    EXPECT_EQ(From(BATTLE_TEXTURE_BASE, 0, 406).size(), 3u) << "a row strip for each member";
}

// Places are handed out by the fighter's current side, not by its entry. The second entry goes to
// side 1's place, so the third moves up from 564 to 536 and leaves no gap. The enemies in entries
// 3 and 4 get no strip, which keeps the count at three.
TEST_F(BattleDrawStatusTest, RowsTakeTheNextPlaceOfTheirOwnSidesList) {
    CBattleHudWorld::Fighter(0, 1)->SetSide(1);
    Layout();
    const auto strips = From(BATTLE_TEXTURE_BASE, 0, 406);
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_EQ(strips[0].quad.y, 508);
    EXPECT_EQ(strips[1].quad.x, 134);
    EXPECT_EQ(strips[1].quad.y, 458) << "side 1's place";
    EXPECT_EQ(strips[2].quad.y, 536) << "the next free place of side 0";
}

TEST_F(BattleDrawStatusTest, TheFocusDrawShowsTheActingRowAndSmallPanelsOfTheOthers) {
    g_BattleCtrl.SetTurnOrNone(CBattleHudWorld::Fighter(0, 1));
    ASSERT_EQ(SetBattleStatusDrawMode(slot, true), S_OK);
    Layout(true);
    const auto strips = From(BATTLE_TEXTURE_BASE, 0, 406);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].quad.y, 569);
    const auto highlight = From(BATTLE_TEXTURE_BASE, 656, 392);
    ASSERT_EQ(highlight.size(), 1u);
    EXPECT_EQ(highlight[0].blend, EHudBlend::Add);
    EXPECT_EQ(highlight[0].quad.scaleX * 40, 656.0f);
    const auto minis = From(BATTLE_TEXTURE_BASE, 387, 406);
    ASSERT_EQ(minis.size(), 2u);
    EXPECT_EQ(minis[0].quad.y, 499);
    EXPECT_EQ(minis[1].quad.y, 527);
    EXPECT_EQ(minis[1].quad.x, 32 + 159);

    // An explicit focus fighter goes before the one whose turn it still is. With an enemy in the
    // large row, all three party members become small panels.
    ASSERT_EQ(SetBattleStatusFocusChar(slot, CBattleHudWorld::Fighter(1, 0)), S_OK);
    Layout(true);
    ASSERT_EQ(From(BATTLE_TEXTURE_BASE, 0, 406).size(), 1u);
    EXPECT_EQ(From(BATTLE_TEXTURE_BASE, 0, 406)[0].quad.y, 525) << "an enemy in focus stands higher";
    EXPECT_EQ(From(BATTLE_TEXTURE_BASE, 387, 406).size(), 3u);
}

// The bar has two source rows: top 40 when full, top 32 when tinted and cut. Losing a single point
// is enough to switch, and the other two rows keep their full bars.
TEST_F(BattleDrawStatusTest, TheHpBarIsUntintedAtFullHpAndCutInItsColourBelow) {
    CBattleChar* akari = CBattleHudWorld::Fighter(0, 0);
    const LONG max = akari->GetMaxHp();
    ASSERT_EQ(akari->GetHp(), max);
    Layout();
    auto full = From(BATTLE_TEXTURE_DIGIT, 0, 40);
    ASSERT_EQ(full.size(), 3u);
    EXPECT_EQ(Width(full[0]), 204);
    EXPECT_EQ(full[0].quad.x, 134 + 181);
    EXPECT_EQ(full[0].quad.y, kRow0 + 19);
    EXPECT_TRUE(From(BATTLE_TEXTURE_DIGIT, 0, 32).empty());

    akari->SetHp(max - 1);
    Layout();
    const auto tinted = From(BATTLE_TEXTURE_DIGIT, 0, 32);
    ASSERT_EQ(tinted.size(), 1u);
    EXPECT_EQ(tinted[0].quad.color, 0x1BFF31u);
    EXPECT_EQ(Width(tinted[0]), static_cast<INT>(static_cast<float>(max - 1) / max * 204));
    EXPECT_EQ(From(BATTLE_TEXTURE_DIGIT, 0, 40).size(), 2u);
}

// The digits start counting at the refresh and need 800 ms; the trail waits for its own start call
// and then needs 400. Starting it at 400 ms lets both end together at 800, where the last three
// checks read them.
TEST_F(BattleDrawStatusTest, AfterDamageTheTrailHoldsThenShrinksWhileTheBarAndDigitsCountDown) {
    CBattleChar* akari = CBattleHudWorld::Fighter(0, 0);
    const LONG max = akari->GetMaxHp();
    const LONG hit = max / 2;
    const auto trailWidth = [&] {
        Layout();
        for (const SHudItem& item : list.items)
            if (!item.quad.texture && !item.label && item.quad.y == kRow0 + 20) return Width(item);
        return -1;
    };
    akari->SetHp(max - hit);
    ASSERT_EQ(RefreshBattleStatus(slot, true), S_OK);
    EXPECT_EQ(trailWidth(), 199);
    w.Run(400);
    EXPECT_EQ(trailWidth(), 199) << "the trail holds until it is started";
    EXPECT_EQ(DigitsAt(134 + 200, 134 + 275, kRow0 + 1), std::to_string(max - hit / 2));
    ASSERT_EQ(StartBattleStatusTrail(slot), S_OK);
    w.Run(200);
    const INT half = trailWidth();
    EXPECT_GT(half, 100);
    EXPECT_LT(half, 199);
    w.Run(200);
    EXPECT_EQ(trailWidth(), static_cast<INT>(static_cast<float>(max - hit) / max * 199));
    EXPECT_EQ(DigitsAt(134 + 200, 134 + 275, kRow0 + 1), std::to_string(max - hit));
    EXPECT_EQ(Width(From(BATTLE_TEXTURE_DIGIT, 0, 32).at(0)), static_cast<INT>(static_cast<float>(max - hit) / max * 204));
}

// Progress is the target minus what remains, here 100 - 60 = 40. A gain of 30 shows 70, with a
// green bar of 132 * 70 / 100 = 92 behind the main one of 52. A gain of 90 would reach 130 and is
// capped at 100, the full 132. A loss of 25 turns it round: the red bar keeps the present 52 and
// the main one shrinks to 19, for 15.
TEST_F(BattleDrawStatusTest, APreviewShowsTheGainInGreenAndTheLossInRed) {
    CBattleChar* akari = CBattleHudWorld::Fighter(0, 0);
    akari->SetGaugeRemaining(100);
    akari->AddGaugeRemaining(-40);  // 40 of 100 done
    LONG remaining = 0, target = 0;
    akari->GetGaugeRemainingRatio(&remaining, &target);
    ASSERT_EQ(target, 100);
    const LONG done = target - remaining;
    const struct {
        const char* what;
        INT preview;
        DWORD digitColour;
        LONG shown;
        INT previewWidth;
        DWORD previewColour;
        INT mainWidth;
    } rows[] = {
        {"gain", 30, 0x80FF80, done + 30, 132 * (done + 30) / 100, 0x80FF80, 132 * done / 100},
        {"gain beyond the target", 90, 0x80FF80, 100, 132, 0x80FF80, 132 * done / 100},
        {"loss", -25, 0xFF8080, done - 25, 132 * done / 100, 0xFF8080, 132 * (done - 25) / 100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(SetBattleStatusGaugePreview(slot, akari, row.preview), S_OK);
        Layout();
        const auto bars = From(BATTLE_TEXTURE_DIGIT, 0, 48);
        std::vector<SHudItem> row0;
        for (const SHudItem& b : bars)
            if (b.quad.y == kRow0 + 19) row0.push_back(b);
        ASSERT_EQ(row0.size(), 2u);
        EXPECT_EQ(row0[0].quad.color, row.previewColour);
        EXPECT_NEAR(Width(row0[0]), row.previewWidth, 1);
        EXPECT_NEAR(Width(row0[1]), row.mainWidth, 1);
        EXPECT_EQ(DigitsAt(134 + 380, 134 + 446, kRow0 + 1), std::to_string(row.shown));
        bool coloured = false;
        for (const SHudItem& item : list.items)
            if (item.quad.y == kRow0 + 1 && item.quad.x >= 134 + 380 && item.quad.x < 134 + 446 &&
                item.quad.texture)
                coloured = item.quad.color == row.digitColour;
        EXPECT_TRUE(coloured);
    }
}

// The flags are refreshed while the fighter still lives, so glow and turn flash are due when HP
// drops to 0. No refresh call or frame follows: the layout has to take the death from the fighter
// itself. The preview call still returns S_OK but leaves the entry's value at 0.
TEST_F(BattleDrawStatusTest, ADeadRowIsGreyWithoutGaugeOrGlowAndIgnoresPreviews) {
    CBattleChar* saku = CBattleHudWorld::Fighter(0, 2);
    saku->SetBattleFlags(HUD_CHAR_READY | BATTLE_CHAR_ACTING);  // would flash her face
    ASSERT_EQ(RefreshBattleStatus(slot, false), S_OK);
    saku->SetHp(0);
    ASSERT_EQ(SetBattleStatusGaugePreview(slot, saku, 20), S_OK);
    EXPECT_EQ(Entry(0, 2).gaugePreview, 0);
    Layout();
    const INT y = 564;
    for (const SHudItem& item : list.items) {
        if (item.quad.y < y - 5 || item.quad.y > y + 24) continue;
        SCOPED_TRACE(item.quad.x);
        EXPECT_FALSE(item.quad.texture == GetBattleTexture(BATTLE_TEXTURE_DIGIT) &&
                     (item.quad.source.top == 48 || item.quad.source.top == 56 || item.quad.source.top == 164))
            << "no gauge bar or glow";
        if (item.quad.texture) {
            EXPECT_EQ(item.quad.color, 0x808080u) << "grey";
        }
    }
    EXPECT_EQ(DigitsAt(134 + 200, 134 + 275, y + 1), "0");
    // The flash is a second quad with the same face texture, so a count of one means the plain
    // face alone.
    int faces = 0;
    for (const SHudItem& item : list.items)
        if (item.quad.texture == GetBattleFaceTexture(saku)) ++faces;
    EXPECT_EQ(faces, 1) << "her face, without its flash";
}

// The turn flag stays set when the shake starts, so the last checks prove that a hit wins over a
// turn: opaque red in place of the white blink, and still one flash rather than two.
TEST_F(BattleDrawStatusTest, AFaceFlashesRedWhenHitElseBlinksForItsTurn) {
    CBattleChar* ren = CBattleHudWorld::Fighter(0, 1);
    const auto flashes = [&] {
        Layout();
        std::vector<SHudItem> found;
        for (const SHudItem& item : list.items)
            if (item.quad.texture == GetBattleFaceTexture(ren) && item.blend == EHudBlend::Add) found.push_back(item);
        return found;
    };
    EXPECT_TRUE(flashes().empty());
    ren->SetBattleFlags(BATTLE_CHAR_ACTING);
    auto flash = flashes();
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0].quad.color, 0xFFFFFFu);
    EXPECT_EQ(flash[0].quad.alpha, GetBattleBlinkAlpha(ren));
    ren->StartShake(150);
    flash = flashes();
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0].quad.color, 0xFF0000u);
    EXPECT_EQ(flash[0].quad.alpha, 255);
}

TEST_F(BattleDrawStatusTest, WithoutASkillTheValueIsZeroWithItsSuffix) {
    Layout();
    EXPECT_EQ(DigitsAt(134 + 560, 134 + 640, kRow0 + 3), "0%");
}

// Marks follow the current side: with the third fighter moved to side 1, two are left, 88 to the
// left of their rows. Each higher mark is cut 24 lower, so mark 2 comes from 108 + 2 * 24 = 156.
TEST_F(BattleDrawStatusTest, MarksShowOnlyOnSideZeroRowsWhileTheEnemyHoldsSlotZero) {
    CBattleHudWorld::Fighter(0, 2)->SetSide(1);
    Layout();
    const auto marks = From(BATTLE_TEXTURE_DIGIT, 192, 108);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].quad.x, 134 - 88);
    EXPECT_EQ(From(BATTLE_TEXTURE_DIGIT, 0, 182).size(), 2u) << "the badge of area 0";

    // The enemy's chosen skill on every row: each row is surely hit (mark 2, a row of 24 lower).
    SCharSkill everyRow{};
    everyRow.current.targetKind = 9;
    CBattleHudWorld::Fighter(1, 0)->SetSelectedSkill(&everyRow);
    Layout();
    EXPECT_TRUE(From(BATTLE_TEXTURE_DIGIT, 192, 108).empty());
    EXPECT_EQ(From(BATTLE_TEXTURE_DIGIT, 192, 156).size(), 2u);
    // With the skill still set the marks would come from 156, and the search at 108 below would be
    // empty whether or not the enemy had gone.
    CBattleHudWorld::Fighter(1, 0)->SetSelectedSkill(nullptr);

    CBattleHudWorld::Remove(1, 0);
    Layout();
    EXPECT_TRUE(From(BATTLE_TEXTURE_DIGIT, 192, 108).empty());
}

// The panel drawn by its task on the headless device: the bottom bar and the rows lit.
TEST_F(BattleDrawStatusTest, TheDrawnPanelLightsTheBarAndItsRows) {
    TestSupport::CTestFrame frame(w.sample.world.gfx, RGB(0, 0, 0), false);
    EXPECT_EQ(slot->RunDraw(), TASK_DONE);
    const std::vector<DWORD> pixels = frame.End();
    const auto lit = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (pixels[y * 800 + x] & 0xFFFFFF) ++n;
        return n;
    };
    EXPECT_GT(lit(0, 476, 130, 600), 1000) << "the bottom bar";
    for (const int y : {508, 536, 564}) {
        SCOPED_TRACE(y);
        // The bar's area is 204 by 8, or 1632 pixels, of which more than 1224 must be lit, so some
        // dark pixels are allowed.
        EXPECT_GT(lit(134 + 181, y + 19, 134 + 181 + 204, y + 27), 204 * 6) << "the HP bar";
    }
    EXPECT_FALSE(HasExitError());
}

}  // namespace
