/*
 * Checks the page grid that hands out half and full pages by slot number. Tests create a grid,
 * place reservations by search or at a given place, and read them back through their slots. A slot
 * stays with its reservation even when its cells move, so the tests look places up again rather
 * than remember them. The move callback collects what the arrangement reports while it makes room
 * for a full page.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Common/AdvObject/RectArrangement.h"
#include "tests/support/LogCapture.h"

namespace {

using AdvObject::CRectArrangement;
using AdvObject::E_ARRANGE_NO_ROOM;
using AdvObject::SRectMoveInfo;
using AdvObject::SRectReservation;

struct SMoves {
    std::vector<SRectMoveInfo> seen;
};

// The data pointer is the one given to SetMoveCallback, so it must be an SMoves that outlives the
// calls to Alloc. Each report is stored by value, since the pointer is only relied on during the
// call.
HRESULT RecordMove(DWORD reason, const SRectMoveInfo* info, void* data) {
    EXPECT_EQ(reason, 1u);
    static_cast<SMoves*>(data)->seen.push_back(*info);
    return S_OK;
}

// EXPECT_EQ does not stop the test, so the place starts zeroed and a failed lookup returns zeros,
// not indeterminate values.
SRectReservation Place(const CRectArrangement& cells, WORD slot) {
    SRectReservation place{};
    EXPECT_EQ(cells.GetInfo(slot, &place), S_OK);
    return place;
}

TEST(RectArrangementTest, CreateTakesOnlyTwoByTwoGridsOfOneToAHundredPages) {
    TestSupport::LogCapture log;
    const struct {
        DWORD pages, rows, columns;
        HRESULT expected;
    } cases[] = {{4, 2, 2, S_OK},           {100, 2, 2, S_OK},       {0, 2, 2, E_INVALIDARG},
                 {101, 2, 2, E_INVALIDARG}, {4, 3, 3, E_INVALIDARG}, {4, 2, 1, E_INVALIDARG},
                 {4, 0, 2, E_INVALIDARG}};
    for (const auto& c : cases) {
        CRectArrangement cells;
        EXPECT_EQ(cells.Create(c.pages, c.rows, c.columns), c.expected) << c.pages << " " << c.rows;
        EXPECT_EQ(cells.IsCreated(), c.expected == S_OK);
    }
}

TEST(RectArrangementTest, EightHalfPagesFillFourPagesAndANinthFindsNoRoom) {
    TestSupport::LogCapture log;
    CRectArrangement cells;
    ASSERT_EQ(cells.Create(4, 2, 2), S_OK);
    // Slots count up along with the places: reservation 5 gets slot 5, on page 5 / 2 = 2 in column
    // 5 % 2 = 1.
    for (WORD i = 0; i < 8; ++i) {
        WORD slot = 0xFFFF;
        ASSERT_EQ(cells.Alloc(1, 2, nullptr, &slot), S_OK) << i;
        EXPECT_EQ(slot, i);
        // Rows vary fastest, so half pages fill a page's columns before the next page.
        EXPECT_EQ(Place(cells, slot).page, i / 2u);
        EXPECT_EQ(Place(cells, slot).column, i % 2u);
    }
    WORD slot = 0xFFFF;
    EXPECT_EQ(cells.Alloc(1, 2, nullptr, &slot), E_ARRANGE_NO_ROOM);
    EXPECT_EQ(cells.Alloc(2, 2, nullptr, &slot), E_ARRANGE_NO_ROOM);
    // A refused Alloc leaves the caller's slot as it was, here still 0xFFFF.
    EXPECT_EQ(slot, 0xFFFF);
    // Only half and full pages two cells high exist.
    EXPECT_EQ(cells.Alloc(1, 1, nullptr, &slot), E_NOTIMPL);
    EXPECT_EQ(cells.Alloc(3, 2, nullptr, &slot), E_NOTIMPL);
}

TEST(RectArrangementTest, AFullPageMovesALaterHalfPageToAnEarlierPage) {
    TestSupport::LogCapture log;
    CRectArrangement cells;
    SMoves moves;
    ASSERT_EQ(cells.Create(2, 2, 2), S_OK);
    cells.SetMoveCallback(RecordMove, &moves);
    int owner0 = 0, owner1 = 1, owner2 = 2;
    WORD first = 0, second = 0, full = 0;
    // Both left halves are taken, so two halves are free but no whole page. Moving the one on page
    // 1 to column 1 of page 0 empties page 1 for the full page.
    ASSERT_EQ(cells.AllocAt(0, 0, 0, 1, 2, &owner0, &first), S_OK);
    ASSERT_EQ(cells.AllocAt(1, 0, 0, 1, 2, &owner1, &second), S_OK);
    ASSERT_EQ(cells.Alloc(2, 2, &owner2, &full), S_OK);

    ASSERT_EQ(moves.seen.size(), 1u);
    const SRectMoveInfo& move = moves.seen[0];
    EXPECT_EQ(move.width, 1);
    EXPECT_EQ(move.height, 2);
    EXPECT_EQ(move.sourcePage, 1u);
    EXPECT_EQ(move.sourceColumn, 0);
    EXPECT_EQ(move.destinationPage, 0u);
    EXPECT_EQ(move.destinationColumn, 1);
    EXPECT_EQ(move.destinationRow, 0);
    EXPECT_EQ(move.user, &owner1);
    // The slot given out before the move now leads to the new place, with the same user pointer.
    const SRectReservation moved = Place(cells, second);
    EXPECT_EQ(moved.page, 0u);
    EXPECT_EQ(moved.column, 1);
    EXPECT_EQ(moved.user, &owner1);
    const SRectReservation page = Place(cells, full);
    EXPECT_EQ(page.page, 1u);
    EXPECT_EQ(page.column, 0);
    EXPECT_EQ(page.user, &owner2);
}

TEST(RectArrangementTest, AFullPageFailsWhenNoEarlierPageHasAHalfPageFree) {
    TestSupport::LogCapture log;
    CRectArrangement cells;
    SMoves moves;
    ASSERT_EQ(cells.Create(3, 2, 2), S_OK);
    cells.SetMoveCallback(RecordMove, &moves);
    WORD slot = 0;
    // Page 0 goes to the full page, page 1 to two halves and page 2 to one. The half left over
    // shares a page with the reservation that would have to move, so nothing is moved and all four
    // stay.
    ASSERT_EQ(cells.Alloc(2, 2, nullptr, &slot), S_OK);
    ASSERT_EQ(cells.Alloc(1, 2, nullptr, &slot), S_OK);
    ASSERT_EQ(cells.Alloc(1, 2, nullptr, &slot), S_OK);
    ASSERT_EQ(cells.Alloc(1, 2, nullptr, &slot), S_OK);
    ASSERT_EQ(Place(cells, slot).page, 2u);
    EXPECT_EQ(cells.Alloc(2, 2, nullptr, &slot), E_ARRANGE_NO_ROOM);
    EXPECT_TRUE(moves.seen.empty());
    EXPECT_EQ(Place(cells, 3).page, 2u);
    EXPECT_EQ(cells.GetReservationCount(), 4u);
}

TEST(RectArrangementTest, FreeGivesBackCellsAndSlotOnceThenSFalse) {
    TestSupport::LogCapture log;
    CRectArrangement cells;
    ASSERT_EQ(cells.Create(1, 2, 2), S_OK);
    WORD a = 0, b = 0;
    ASSERT_EQ(cells.Alloc(2, 2, nullptr, &a), S_OK);
    EXPECT_EQ(cells.Alloc(1, 2, nullptr, &b), E_ARRANGE_NO_ROOM);
    EXPECT_EQ(cells.Free(a), S_OK);
    EXPECT_EQ(cells.Free(a), S_FALSE);
    EXPECT_EQ(cells.GetInfo(a, nullptr), AdvObject::E_ARRANGE_NOT_FOUND);
    ASSERT_EQ(cells.Alloc(1, 2, nullptr, &b), S_OK);
    EXPECT_EQ(b, a);
    // A taken place or one outside the page is refused at a given place.
    EXPECT_EQ(cells.AllocAt(0, 0, 0, 1, 2, nullptr, &b), AdvObject::E_ARRANGE_TAKEN);
    // Two cells high from row 1 would pass the bottom of a two-row page, and page 1 does not exist
    // in a grid of one.
    EXPECT_EQ(cells.AllocAt(0, 1, 1, 1, 2, nullptr, &b), E_INVALIDARG);
    EXPECT_EQ(cells.AllocAt(1, 0, 0, 1, 2, nullptr, &b), E_INVALIDARG);
}

TEST(RectArrangementTest, TheHundredAndFirstReservationFindsNoSlotThoughCellsAreFree) {
    TestSupport::LogCapture log;
    CRectArrangement cells;
    // 51 pages hold 102 half pages, two more than there are slots, so slots run out while page 50
    // is still empty.
    ASSERT_EQ(cells.Create(51, 2, 2), S_OK);
    WORD slot = 0;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(cells.Alloc(1, 2, nullptr, &slot), S_OK) << i;
    EXPECT_EQ(slot, 99);
    EXPECT_EQ(cells.Alloc(1, 2, nullptr, &slot), E_ARRANGE_NO_ROOM);
    EXPECT_EQ(cells.AllocAt(50, 1, 0, 1, 2, nullptr, &slot), E_ARRANGE_NO_ROOM);
    EXPECT_EQ(cells.Free(42), S_OK);
    ASSERT_EQ(cells.Alloc(1, 2, nullptr, &slot), S_OK);
    EXPECT_EQ(slot, 42);
}

}  // namespace
