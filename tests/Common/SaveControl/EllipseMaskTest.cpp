/*
 * Draws discs into small alpha planes and compares every row with the columns expected of it.
 * SPlane supplies a cleared plane, DrawEllipseMask writes 0xC8 into it, Rows turns the bytes into
 * text and Span reduces a row to its first and last written column. The tests must draw with 0xC8,
 * since Rows counts no other value as written.
 */
#include "Common/SaveControl/EllipseMask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/DirectGraphics/AlphaSurface.h"

namespace {

// The plane's rows as text: '#' where the value was written, '.' elsewhere.
std::vector<std::string> Rows(const CAlphaSurface& plane) {
    std::vector<std::string> rows;
    for (UINT y = 0; y < plane.GetHeight(); ++y) {
        std::string row;
        // The casts keep the offset signed, so a negative pitch would step backwards instead of
        // wrapping to a huge unsigned value.
        for (UINT x = 0; x < plane.GetWidth(); ++x)
            row += plane.GetTopRow()[static_cast<INT>(y) * plane.GetPitch() + static_cast<INT>(x)] == 0xC8 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// The columns a row got, as "first..last", or "" when none.
std::string Span(const std::string& row) {
    const size_t first = row.find('#');
    if (first == std::string::npos) return "";
    const size_t last = row.rfind('#');
    // The first '.' after the start must follow the last '#' directly, or be absent when the span
    // reaches the last column: "..###." gives 2, 4 and a '.' at 5.
    EXPECT_EQ(row.find('.', first), last + 1 == row.size() ? std::string::npos : last + 1) << "a gap in " << row;
    return std::to_string(first) + ".." + std::to_string(last);
}

struct SPlane {
    SPlane(UINT width, UINT height) {
        EXPECT_TRUE(plane.Create(width, height, 4, false));
        plane.Clear();
    }
    CAlphaSurface plane;
};

// Radius 3 gives half-widths 3, 2 and 1 going outwards from rows 9 and 10, so the disc is six rows
// high. Row 8 is 10 - 2 to 10 + 2; with x = 1 it would be -1..3 and is cut to 0..3.
TEST(EllipseMaskTest, DiscsFillTheRowsOfTheirSpansClippedToThePlane) {
    const struct {
        const char* what;
        INT x, y, radius;
        std::vector<std::pair<int, std::string>> spans;  // every other row stays empty
    } cases[] = {
        {"radius 3", 10, 10, 3, {{7, "9..11"}, {8, "8..12"}, {9, "7..13"}, {10, "7..13"}, {11, "8..12"}, {12, "9..11"}}},
        {"negative radius", 10, 10, -3, {{7, "9..11"}, {8, "8..12"}, {9, "7..13"}, {10, "7..13"}, {11, "8..12"}, {12, "9..11"}}},
        {"over the left edge", 1, 10, 3, {{7, "0..2"}, {8, "0..3"}, {9, "0..4"}, {10, "0..4"}, {11, "0..3"}, {12, "0..2"}}},
        {"over the top and bottom", 10, 1, 3, {{0, "7..13"}, {1, "7..13"}, {2, "8..12"}, {3, "9..11"}}},
        {"below the plane", 10, 22, 3, {{19, "9..11"}}},
        {"outside the plane", 60, 60, 3, {}},
        {"radius 1: a span of no width", 10, 10, 1, {}},
        {"radius 0", 10, 10, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SPlane p(24, 20);
        EXPECT_TRUE(DrawEllipseMask(&p.plane, c.x, c.y, c.radius, 0xC8, nullptr));
        const std::vector<std::string> rows = Rows(p.plane);
        for (size_t y = 0; y < rows.size(); ++y) {
            // A row the case doesn't list expects "", so a stray byte elsewhere fails too.
            std::string expected;
            for (const auto& [row, span] : c.spans)
                if (row == static_cast<int>(y)) expected = span;
            EXPECT_EQ(Span(rows[y]), expected) << "row " << y;
        }
    }
}

TEST(EllipseMaskTest, TheSpanTableFollowsBresenhamsCircle) {
    INT table[6] = {};
    CircleSpanTable(table, 5);
    EXPECT_EQ(std::vector<INT>(table, table + 6), (std::vector<INT>{5, 5, 5, 4, 3, 2}));
}

TEST(EllipseMaskTest, ACallersSpanBufferIsUsedAndKeptAndAMissingPlaneIsRefused) {
    SPlane p(24, 20);
    INT spans[5] = {-1, -1, -1, -1, 77};  // radius 3 uses four entries; the fifth stays
    EXPECT_TRUE(DrawEllipseMask(&p.plane, 10, 10, 3, 0xC8, spans));
    EXPECT_EQ(std::vector<INT>(spans, spans + 5), (std::vector<INT>{3, 3, 2, 1, 77}));
    EXPECT_EQ(Span(Rows(p.plane)[9]), "7..13");

    EXPECT_FALSE(DrawEllipseMask(nullptr, 10, 10, 3, 0xC8, nullptr));
    CAlphaSurface empty;
    EXPECT_FALSE(DrawEllipseMask(&empty, 10, 10, 3, 0xC8, spans));
}

}  // namespace
