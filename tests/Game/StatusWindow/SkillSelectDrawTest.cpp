#include <gtest/gtest.h>

#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/StatusWindow/SkillSelect.h"
#include "Game/StatusWindow/SkillSelectDraw.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "tests/support/AiBattleChar.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

using namespace StatusWindow;

// The moving item is point 0; each trail point starts 20 ms later and all arrive together.
TEST(SkillSelectDrawTest, TrailPointsFollowTheMovesPath) {
    const POINT from{257, 273}, to = SKILL_TRAIL_TARGET;
    const struct {
        LONG t;
        DWORD i;
        POINT at;
    } rows[] = {{0, 0, from},           {40, 0, {257 - 117 * 40 / 80, 273 - 3 * 40 / 80}},
                {40, 1, {257 - 117 * 20 / 80, 273 - 3 * 20 / 80}}, {40, 3, from},
                {80, 0, to},            {80, 3, {257 - 117 * 20 / 80, 273 - 3 * 20 / 80}},
                {160, 3, to},           {-30, 0, from}};
    for (const auto& row : rows) {
        const POINT p = GetSkillTrailPoint(from, to, 160, 20, SKILL_TRAIL_POINTS, row.i, row.t);
        EXPECT_EQ(p.x, row.at.x) << "t " << row.t << " point " << row.i;
        EXPECT_EQ(p.y, row.at.y) << "t " << row.t << " point " << row.i;
    }
}

namespace {

// The screen's work drawn by itself over the sample's status-window images: a member whose every
// cell holds a skill.
class SkillSelectPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.CopySampleArchive("gd.arc"));
        const DWORD portraits[4] = {0, 1, 2, 3};
        ASSERT_EQ(images.StartLoad(portraits, true), S_OK);
        ASSERT_TRUE(world.FrameUntilEvent([&] { return images.PollLoad() != 1; }));
        ASSERT_EQ(images.CreatePages(), S_OK);
        skill.Init();
        skill.current.attack = 30;
        skill.base = skill.current;
        work.m_pResource = &images;
        work.m_FadeAlphaInt = 255;
        ASSERT_EQ(work.m_Sprite.Create(100), S_OK);
        const UINT side = 512;
        ASSERT_EQ(work.m_GlyphBuffer.Create(&g_Graphics, 1, &side), S_OK);
        ASSERT_EQ(work.m_InfoWindow.Setup(images.GetPageTexture(0), &work.m_GlyphBuffer), S_OK);
        for (DWORD i = 0; i < SKILL_CELLS; ++i)
            work.m_Buttons[SKILL_ID_CELL + i].skill = &skill;
        members[0] = &member;
        work.m_pMembers = members;
        work.m_MemberCount = 1;
        work.m_Phase = SKILL_PHASE_GRID;
    }
    void TearDown() override {
        work.m_GlyphBuffer.ReleaseTextures();
        images.Release();
    }
    std::vector<DWORD> Paint() {
        g_Graphics.ClearScreen();
        EXPECT_EQ(g_Graphics.DrawScene([&] { return work.Draw(); }), S_OK);
        return world.Screen();
    }
    static std::vector<DWORD> Region(const std::vector<DWORD>& screen, RECT r) {
        std::vector<DWORD> out;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                out.push_back(screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF);
        return out;
    }

    TestSupport::CWindowUiWorld world;
    TestSupport::CTextFonts fonts;
    CStatusWindowResource images;
    SCharSkill skill;
    SCharDefineData define{};
    TestSupport::CAiChar member;
    CCharData* members[3] = {};
    CTWork_SkillSelect work;
};

}  // namespace

// A guest's right cells (the defence column) are not drawn at all; a main member's are.
TEST_F(SkillSelectPictureTest, AGuestsRightCellsAreNotDrawn) {
    define.id = 2;  // a main member
    member.SetDefine(&define);
    const std::vector<DWORD> main = Paint();
    define.id = 90;  // a guest
    const std::vector<DWORD> guest = Paint();
    for (DWORD i : {2u, 6u, 10u}) {
        const POINT right = SkillCellPosition(i);
        const RECT r{right.x + 150, right.y + 2, right.x + 230, right.y + 38};
        EXPECT_NE(Region(main, r), Region(guest, r)) << "right cell " << i;
        const POINT left = SkillCellPosition(i - 1);
        const RECT l{left.x + 2, left.y + 2, left.x + 100, left.y + 38};
        EXPECT_EQ(Region(main, l), Region(guest, l)) << "left cell " << i - 1;
    }
}

// Before the list first opens its layer stays at 2000, off screen; once open it stands at 500 and
// its panel shows.
TEST_F(SkillSelectPictureTest, TheListStaysOffScreenUntilItFirstOpens) {
    define.id = 2;
    member.SetDefine(&define);
    const RECT panel{560, 50, 780, 110};
    const std::vector<DWORD> grid = Paint();
    EXPECT_EQ(work.m_ListOffsetX, 2000);
    work.m_SelectedCell = SKILL_ID_CELL + 2;
    work.m_Phase = SKILL_PHASE_LIST_OPENING;
    work.m_ReturnTimer = 160;
    const std::vector<DWORD> open = Paint();
    EXPECT_EQ(work.m_ListOffsetX, 500);
    EXPECT_NE(Region(grid, panel), Region(open, panel));
}

// The new badge shows beside an unplaced row while its skill is marked new, and goes with the mark.
TEST_F(SkillSelectPictureTest, TheNewBadgeGoesWithTheMark) {
    define.id = 2;
    member.SetDefine(&define);
    SCharSkill fresh = skill;
    fresh.SetNew(true);
    work.m_SelectedCell = SKILL_ID_CELL + 2;
    work.m_Phase = SKILL_PHASE_LIST;
    work.m_Buttons[SKILL_ID_LIST_ROW].skill = &fresh;
    work.m_Buttons[SKILL_ID_LIST_ROW].row = -1;
    const RECT badge{530 - 34, 118 - 8, 530 - 34 + 52, 118 - 8 + 8};
    const std::vector<DWORD> marked = Paint();
    fresh.SetNew(false);
    const std::vector<DWORD> seen = Paint();
    EXPECT_NE(Region(marked, badge), Region(seen, badge));
}

// Card 0 stands beside the focused cell's row once its opening is over, and nowhere without a focus.
TEST_F(SkillSelectPictureTest, TheGridCardStandsBesideTheFocusedRow) {
    define.id = 2;
    member.SetDefine(&define);
    const std::vector<DWORD> none = Paint();
    work.m_FocusedId = SKILL_ID_CELL + 5;  // row B
    work.m_Buttons[SKILL_ID_CELL + 5].state = 1;
    work.m_RowHighlightTimer = 200;
    const std::vector<DWORD> focused = Paint();
    const RECT rowB{510, 215, 790, 360}, rowA{510, 55, 790, 200}, rowC{510, 375, 790, 520};
    EXPECT_NE(Region(none, rowB), Region(focused, rowB)) << "the card by row B";
    EXPECT_EQ(Region(none, rowA), Region(focused, rowA));
    EXPECT_EQ(Region(none, rowC), Region(focused, rowC));
}

// The member's active row shows its selector in the active picture, the others in the normal one;
// a pressed selector glows over its picture (the regions keep inside the focus highlight's frame).
TEST_F(SkillSelectPictureTest, TheActiveRowsSelectorIsLitAndAFocusedOneGlows) {
    define.id = 2;
    member.SetDefine(&define);
    const RECT selector[3] = {{514, 17, 538, 38}, {535, 42, 555, 65}, {513, 71, 535, 91}};
    member.SetArea(0);
    const std::vector<DWORD> rowA = Paint();
    member.SetArea(1);
    const std::vector<DWORD> rowB = Paint();
    EXPECT_NE(Region(rowA, selector[0]), Region(rowB, selector[0])) << "row A's selector goes out";
    EXPECT_NE(Region(rowA, selector[1]), Region(rowB, selector[1])) << "row B's selector lights";
    EXPECT_EQ(Region(rowA, selector[2]), Region(rowB, selector[2]));
    work.m_Buttons[SKILL_ID_ROW_SELECT + 2].state = 2;
    const std::vector<DWORD> pressed = Paint();
    EXPECT_NE(Region(rowB, selector[2]), Region(pressed, selector[2])) << "the pressed selector glows";
    EXPECT_EQ(Region(rowB, selector[0]), Region(pressed, selector[0]));
}

// While the list is up the selected cell's row plate is lit over the dimmed screen; the other rows'
// plates are not.
TEST_F(SkillSelectPictureTest, TheSelectedCellsRowIsDecoratedWhileTheListIsUp) {
    define.id = 2;
    member.SetDefine(&define);
    work.m_SelectedCell = SKILL_ID_CELL + 5;  // row B
    work.m_Phase = SKILL_PHASE_LIST;
    work.m_GridEnabled = 0;
    const std::vector<DWORD> dimmed = Paint();
    const RECT plateA{40, 57, 125, 85}, plateB{40, 218, 125, 246};
    // Without the decoration: the same screen with the row plates drawn but nothing over them.
    work.m_SelectedCell = -1;
    work.m_Phase = SKILL_PHASE_GRID;
    work.m_Dim = 160;
    const std::vector<DWORD> plain = Paint();
    EXPECT_NE(Region(dimmed, plateB), Region(plain, plateB)) << "row B's plate is lit";
    EXPECT_EQ(Region(dimmed, plateA), Region(plain, plateA));
}
