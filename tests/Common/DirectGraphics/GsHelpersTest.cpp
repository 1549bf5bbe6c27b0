#include "Common/DirectGraphics/GsHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MaskToShifts, GivesTheShiftsAndWidthOfAChannelMask) {
    struct SCase {
        DWORD mask;
        DWORD bytes;
        BYTE right, left, width;
    };
    const SCase cases[] = {
        {0xF800, 2, 3, 11, 5},     {0x07E0, 2, 2, 5, 6},      {0x00FF0000, 4, 0, 16, 8},
        {0xFF000000, 4, 0, 24, 8}, {0x3FF00000, 4, 0, 0, 10},  // wider than 8 bits: no shifts
        {0x8000, 2, 7, 15, 1},     {0x0001, 2, 7, 0, 1},      {0, 2, 0, 0, 242},  // empty: 2 - 16 as a byte
        {0, 4, 0, 0, 226},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " / " << c.bytes);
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

TEST(ClipRectTo, ShrinksToTheClipAndTellsTheCuts) {
    struct SCase {
        RECT rect, clip;
        RECT cuts, result;
        bool inside;
    };
    const SCase cases[] = {
        {{-5, 10, 30, 50}, {0, 0, 20, 40}, {5, 0, -10, -10}, {0, 10, 20, 40}, true},
        {{2, 3, 8, 9}, {0, 0, 20, 40}, {0, 0, 0, 0}, {2, 3, 8, 9}, true},
        // Wholly outside: moved by the cuts all the same.
        {{30, 30, 40, 40}, {0, 0, 20, 20}, {0, 0, -20, -20}, {30, 30, 20, 20}, false},
    };
    for (const SCase& c : cases) {
        RECT rect = c.rect, cuts{9, 9, 9, 9};
        EXPECT_EQ(ClipRectTo(&cuts, &c.clip, &rect), c.inside);
        EXPECT_EQ(std::memcmp(&cuts, &c.cuts, sizeof cuts), 0);
        EXPECT_EQ(std::memcmp(&rect, &c.result, sizeof rect), 0);
    }
    RECT rect{-1, -1, 1, 1};
    const RECT clip{0, 0, 4, 4};
    EXPECT_TRUE(ClipRectTo(nullptr, &clip, &rect));  // the cuts are optional
    EXPECT_EQ(rect.left, 0);
}

}  // namespace
