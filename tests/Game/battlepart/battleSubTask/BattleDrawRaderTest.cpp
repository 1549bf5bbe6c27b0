/*
 * Checks the battle map that shows the party as faces: where the faces stand, how they slide and
 * how a planned move is previewed. The fixture starts the task and refreshes it once without
 * sliding, so tests begin from settled places. A test then changes a fighter's area or HP, hands
 * the change to the map with BattleRaderRefresh, and reads the result from the work's positions or
 * from the items Layout puts in a list.
 */
#include "Game/battlepart/battleSubTask/BattleDrawRader.h"

#include <gtest/gtest.h>

#include <vector>

#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleHudKit.h"

namespace {

using TestSupport::CBattleHudWorld;

// The map over the sample's party (灯 and 蓮 in area 0, 朔 in area 2), placed at once as the
// battle's set-up does, and shown.
class BattleDrawRaderTest : public ::testing::Test {
protected:
    // EXPECT is used because gtest's ASSERT macros cannot stand in a constructor; after a failed
    // start slot may still be null, which the first test asserts against.
    BattleDrawRaderTest() {
        EXPECT_EQ(StartBattleDrawRader(w.battle, &slot), S_OK);
        EXPECT_EQ(GetTaskWorkAs(slot, &work), S_OK);
        EXPECT_EQ(BattleRaderRefresh(slot, false), S_OK);
        SetBattleSubTaskShown(slot, true);
    }
    POINT At(DWORD i) const { return work->GetFacePosition(i); }
    static bool Is(POINT p, LONG x, LONG y) { return p.x == x && p.y == y; }

    CBattleHudWorld w;
    CTaskInfo* slot = nullptr;
    CWork_BattleDrawRader* work = nullptr;
};

TEST_F(BattleDrawRaderTest, MembersStandAtTheNextPlaceOfTheirArea) {
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetMvPrio(), 5017u);
    EXPECT_EQ(slot->GetDrPrio(), 5027u);
    EXPECT_TRUE(Is(At(0), 95, 38));
    EXPECT_TRUE(Is(At(1), 122, 38));
    EXPECT_TRUE(Is(At(2), 32, 136));
    EXPECT_EQ(StartBattleDrawRader(nullptr, &slot), E_INVALIDARG);
}

TEST_F(BattleDrawRaderTest, AFaceSlidesToItsNewPlaceOnlyWithTheFlag) {
    const struct {
        const char* what;
        bool slide;
        ULONGLONG held;
        // 44 is 350 / 8 = 43.75 rounded up to a whole millisecond.
        DWORD arriveMs;
    } rows[] = {
        {"sliding", true, 0, 350},
        {"sliding with fast-forward", true, INPUT_FAST_FORWARD, 44},
        {"at once", false, 0, 0},
    };
    LONG area = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const POINT from = At(1);
        // The area goes 1, 2, 1 over the rows, so the target differs from the old place each time.
        area = area == 1 ? 2 : 1;
        CBattleHudWorld::Fighter(0, 1)->SetArea(area);
        ASSERT_EQ(BattleRaderRefresh(slot, row.slide), S_OK);
        const POINT to{work->m_Faces[1].targetX, work->m_Faces[1].targetY};
        EXPECT_TRUE(Is(to, RADER_FACE_PLACES[area][0].x, RADER_FACE_PLACES[area][0].y)) << "蓮 counts before 朔";
        if (!row.slide) {
            EXPECT_TRUE(Is(At(1), to.x, to.y));
            continue;
        }
        EXPECT_TRUE(Is(At(1), from.x, from.y)) << "starts at its old place";
        w.Run(row.arriveMs / 2, row.held);
        EXPECT_FALSE(Is(At(1), to.x, to.y));
        EXPECT_FALSE(Is(At(1), from.x, from.y));
        // Stops 4 ms short of arrival: 175 + 171 = 346 of 350, or 22 + 18 = 40 of 44. The 20 ms
        // after that carry the face past the end.
        w.Run(row.arriveMs - row.arriveMs / 2 - 4, row.held);
        EXPECT_TRUE(work->m_Faces[1].slide.IsRunning());
        w.Run(20, row.held);
        EXPECT_FALSE(work->m_Faces[1].slide.IsRunning());
        EXPECT_TRUE(Is(At(1), to.x, to.y));
    }
}

TEST_F(BattleDrawRaderTest, ADeadMemberKeepsItsPlaceButIsNotDrawn) {
    CBattleHudWorld::Fighter(0, 0)->SetHp(0);
    ASSERT_EQ(BattleRaderRefresh(slot, false), S_OK);
    EXPECT_TRUE(Is(At(1), 122, 38)) << "the dead still counts";
    EXPECT_EQ(work->m_Faces[0].character, CBattleHudWorld::Fighter(0, 0));
    CBattleHudList list;
    ASSERT_EQ(work->Layout(&list), S_OK);
    // Faces are recognised by their 64 by 64 source; with 灯 dead only 蓮 and 朔 remain, in party
    // order.
    std::vector<POINT> faces;
    for (const SHudItem& item : list.items)
        if (item.quad.source.right == 64 && item.quad.source.bottom == 64) faces.push_back({item.quad.x, item.quad.y});
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_TRUE(Is(faces[0], 122, 38));
    EXPECT_TRUE(Is(faces[1], 32, 136));
}

TEST_F(BattleDrawRaderTest, APreviewShowsWhereTheMemberWouldGoWithItsArrow) {
    CBattleChar* ren = CBattleHudWorld::Fighter(0, 1);
    ren->SetArea(1);
    ASSERT_EQ(BattleRaderPreviewRow(slot, ren, 0), S_OK);
    EXPECT_EQ(work->m_PreviewX, 19);
    EXPECT_EQ(work->m_PreviewY, 158);
    CBattleHudList list;
    ASSERT_EQ(work->Layout(&list), S_OK);
    ASSERT_GE(list.items.size(), 2u);
    // The preview comes after the other items, first its face and then its arrow, here 44 right of
    // and 24 above the face's corner.
    const SHudItem& face = list.items[list.items.size() - 2];
    EXPECT_EQ(face.quad.x, 19);
    EXPECT_EQ(face.quad.y, 158);
    EXPECT_EQ(face.quad.texture, GetBattleFaceTexture(ren));
    const SHudItem& arrow = list.items.back();
    EXPECT_EQ(arrow.quad.texture, GetBattleTexture(BATTLE_TEXTURE_BASE2));
    EXPECT_EQ(arrow.quad.x, 63);
    EXPECT_EQ(arrow.quad.y, 134);

    ASSERT_EQ(BattleRaderPreviewRow(slot, ren, 1), S_OK);
    // (122, 38) is the second place of area 0, behind 灯.
    EXPECT_EQ(work->m_PreviewX, 122) << "the previous row, 0, holds 灯 already";
    EXPECT_EQ(work->m_PreviewY, 38);
    ASSERT_EQ(BattleRaderPreviewRow(slot, nullptr, 0), S_OK);
    list.Clear();
    ASSERT_EQ(work->Layout(&list), S_OK);
    EXPECT_EQ(list.items.size(), 3u + 3u) << "the background and the three faces alone";
}

}  // namespace
