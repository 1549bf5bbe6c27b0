/*
 * Compares channel-mask shifts, rectangle union and clipping, and lookups in a table counted from
 * 1 with exact expected results. Rectangles pass through Edges first, because RECT has no
 * comparison of its own for gtest to use.
 */
#include "Common/DirectGraphics/GsHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>


namespace {

TEST(MaskToShiftsTest, GivesTheShiftsAndWidthOfAChannelMask) {
    struct SCase {
        DWORD mask;
        DWORD bytes;
        BYTE right, left, width;
    };
    // For masks up to 8 bits wide, right is 8 minus the width and left is the lowest set bit:
    // 0xF800 has five bits from bit 11, giving 3 and 11. An empty mask of 4 bytes gives 2 - 32 =
    // -30, which a byte holds as 226.
    const SCase cases[] = {
        {0xF800, 2, 3, 11, 5},     {0x07E0, 2, 2, 5, 6},      {0x00FF0000, 4, 0, 16, 8},
        {0xFF000000, 4, 0, 24, 8}, {0x3FF00000, 4, 0, 0, 10},  // wider than 8 bits: no shifts
        {0x8000, 2, 7, 15, 1},     {0x0001, 2, 7, 0, 1},      {0, 2, 0, 0, 242},  // empty: 2 - 16 as a byte
        {0, 4, 0, 0, 226},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " / " << c.bytes);
        // No case expects 0xEE, so an output left unwritten fails even where 0 is due.
        BYTE right = 0xEE, left = 0xEE, width = 0xEE;
        MaskToShifts(c.mask, c.bytes, &right, &left, &width);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(width, c.width);
    }
    BYTE left = 0;
    MaskToShifts(0x00F0, 2, nullptr, &left, nullptr);  // outputs are optional
    EXPECT_EQ(left, 4);
}

// A rectangle's edges in a form that gtest compares and prints.
std::array<LONG, 4> Edges(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

TEST(UnionRectTest, SpansBothRectanglesEvenAnEmptyOne) {
    RECT out{};
    // Unlike the Win32 function of this name, an empty rectangle still counts: its corner at 0, 0
    // pulls the result out to the origin.
    EXPECT_EQ(Edges(UnionRect(out, RECT{0, 0, 0, 0}, RECT{10, 10, 20, 20})), Edges({0, 0, 20, 20}));
    EXPECT_EQ(Edges(out), Edges({0, 0, 20, 20}));
    RECT a{5, -3, 8, 4};
    UnionRect(a, a, RECT{-1, 0, 6, 9});  // out may be an input
    EXPECT_EQ(Edges(a), Edges({-1, -3, 8, 9}));
}

TEST(ClipRectToTest, MovesTheOutsideEdgesOntoTheClipAndReportsTheCuts) {
    struct SCase {
        RECT r, clip, cut, clipped;
        bool visible;
    };
    // A cut is the clip's edge minus the old edge, or 0 for an edge that stays: right 30 against a
    // clip at 20 gives -10.
    const SCase cases[] = {
        {{-5, 10, 30, 50}, {0, 0, 20, 40}, {5, 0, -10, -10}, {0, 10, 20, 40}, true},
        {{30, 30, 40, 40}, {0, 0, 20, 20}, {0, 0, -20, -20}, {30, 30, 20, 20}, false},  // moved all the same
        {{2, 3, 4, 5}, {0, 0, 20, 20}, {0, 0, 0, 0}, {2, 3, 4, 5}, true},
        {{0, 0, 20, 0}, {0, 0, 20, 20}, {0, 0, 0, 0}, {0, 0, 20, 0}, false},  // empty
        {{-10, -10, -2, 5}, {0, 0, 20, 20}, {10, 10, 0, 0}, {0, 0, -2, 5}, false},
        // Edges 2^32 apart: the cut wraps as the record stores it, the rectangle lands on the clip.
        {{INT32_MIN, 0, INT32_MAX, 1},
         {100, 0, 200, 1},
         {static_cast<LONG>(100LL - INT32_MIN), 0, static_cast<LONG>(200LL - INT32_MAX), 0},
         {100, 0, 200, 1},
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(Edges(c.r)));
        // Starting at 7 shows that uncut edges are written as 0, not skipped.
        RECT r = c.r, cut{7, 7, 7, 7};
        EXPECT_EQ(ClipRectTo(&cut, c.clip, r), c.visible);
        EXPECT_EQ(Edges(r), Edges(c.clipped));
        EXPECT_EQ(Edges(cut), Edges(c.cut));
        RECT again = c.r;
        EXPECT_EQ(ClipRectTo(nullptr, c.clip, again), c.visible);  // the cuts are optional
        EXPECT_EQ(Edges(again), Edges(c.clipped));
    }
}

TEST(GsHelpersTest, OneBasedTableEntries) {
    const int table[] = {11, 22, 33};
    EXPECT_EQ(GetTableEntry1Based(1, table), 11);
    EXPECT_EQ(GetTableEntry1Based(3, table), 33);
    // Index 0 lies before the first entry and yields 0, as does a null table.
    EXPECT_EQ(GetTableEntry1Based(0, table), 0);
    EXPECT_EQ(GetTableEntry1Based(3, nullptr), 0);
}

}  // namespace
