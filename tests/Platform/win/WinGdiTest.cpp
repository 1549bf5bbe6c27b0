/*
 * Reads brushes back through GetObjectW to check their style and colour, and checks which handles
 * and sizes are refused: a deleted brush, a buffer that is too small, and deletion of a stock
 * brush.
 */
#include "Platform/win/WinGdi.h"

#include <gtest/gtest.h>

namespace {

TEST(WinGdiTest, BrushesTellTheirColourUntilDeleted) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    LOGBRUSH info{};
    ASSERT_EQ(GetObjectW(brush, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.lbStyle, BS_SOLID);
    EXPECT_EQ(info.lbColor, RGB(1, 2, 3));
    // One byte less than a LOGBRUSH gives 0, not a partial copy.
    EXPECT_EQ(GetObjectW(brush, sizeof info - 1, &info), 0);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(GetObjectW(brush, sizeof info, &info), 0);
    EXPECT_FALSE(DeleteObject(brush));
}

TEST(WinGdiTest, StockBrushesAreSolidExceptTheNullBrush) {
    LOGBRUSH info{};
    ASSERT_NE(GetObjectW(GetStockObject(BLACK_BRUSH), sizeof info, &info), 0);
    EXPECT_EQ(info.lbStyle, BS_SOLID);
    EXPECT_EQ(info.lbColor, RGB(0, 0, 0));
    ASSERT_NE(GetObjectW(GetStockObject(WHITE_BRUSH), sizeof info, &info), 0);
    EXPECT_EQ(info.lbColor, RGB(255, 255, 255));
    ASSERT_NE(GetObjectW(GetStockObject(NULL_BRUSH), sizeof info, &info), 0);
    EXPECT_EQ(info.lbStyle, BS_NULL);
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    // NULL_BRUSH is 5, so this is the first index past it.
    EXPECT_EQ(GetStockObject(6), nullptr);
}

}  // namespace
