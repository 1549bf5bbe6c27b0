/*
 * Checks a list of screen rectangles that need redrawing, kept free of overlaps and limited in
 * number. Tables of cases cover adding and the splitting of two overlapping rectangles, and a
 * random run compares the list with a pixel map. When the rectangles no longer fit, or the whole
 * screen is added, the area turns whole and lists none. Areas also share one work list, so several
 * tests use two areas at once or give the shared list back and go on.
 */
#include "Lib/app/DirtyArea.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"

namespace {

using R = std::array<LONG, 4>;

// Arrays compare element by element, so a whole list of rectangles can be checked with one
// EXPECT_EQ.
R ToR(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

RECT ToRect(const R& r) {
    return {r[0], r[1], r[2], r[3]};
}

// An initialised area of the given screen size, every frame's state cleared.
struct SArea {
    // The order matters: setting a screen size marks the area whole, and a whole area lists no
    // rectangles. Clear ends that state, so that the adds of a test are listed.
    explicit SArea(DWORD maxRects = 10, LONG width = 800, LONG height = 600) : maxRects(maxRects) {
        EXPECT_TRUE(area.Init(maxRects, 10));
        const SIZE size{width, height};
        EXPECT_TRUE(area.SetScreenSize(&size));
        area.Clear();
    }
    // The buffer has room for maxRects, the most the area may list. A whole area reports 0 and
    // gives an empty vector.
    std::vector<R> Rects() const {
        std::vector<RECT> out(maxRects);
        const DWORD n = area.GetRects(out.data(), maxRects);
        std::vector<R> rects;
        for (DWORD i = 0; i < n; ++i)
            rects.push_back(ToR(out[i]));
        return rects;
    }
    DWORD maxRects;
    CDirtyArea area;
};

TEST(DirtyAreaTest, AddsMergeClipAndTurnWhole) {
    struct SCase {
        const char* what;
        DWORD maxRects;
        std::vector<std::optional<R>> adds;  // nullopt: Add(nullptr)
        std::vector<R> rects;
        bool whole;
        bool overflow;
        // The box starts as {0, 0, 0, 0} after Clear and that point stays in the union. Adding
        // {100, 100, 200, 200} therefore gives {0, 0, 200, 200}. Once whole, it is the screen.
        R bounds;
    };
    // An overlap is cut at the tops and bottoms of both rectangles. For {0, 0, 10, 10} and {5, 5,
    // 15, 15} the cuts are at y = 5 and 10: the top band keeps x 0 to 10, the middle one spans
    // both, 0 to 15, and the bottom one keeps 5 to 15. Neighbouring bands with the same left and
    // right are joined again.
    const SCase cases[] = {
        {"touching along a vertical edge merges",
         10,
         {R{0, 0, 10, 10}, R{10, 0, 20, 10}},
         {{0, 0, 20, 10}},
         false,
         false,
         {0, 0, 20, 10}},
        {"stacked rectangles of one width are joined",
         10,
         {R{0, 0, 10, 10}, R{0, 10, 10, 20}},
         {{0, 0, 10, 20}},
         false,
         false,
         {0, 0, 10, 20}},
        {"stacked rectangles of different widths stay apart",
         10,
         {R{0, 0, 10, 10}, R{0, 10, 20, 20}},
         {{0, 0, 10, 10}, {0, 10, 20, 20}},
         false,
         false,
         {0, 0, 20, 20}},
        {"overlap is cut into bands",
         10,
         {R{0, 0, 10, 10}, R{5, 5, 15, 15}},
         {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}},
         false,
         false,
         {0, 0, 15, 15}},
        {"a contained rectangle adds nothing",
         10,
         {R{0, 0, 100, 100}, R{10, 10, 20, 20}},
         {{0, 0, 100, 100}},
         false,
         false,
         {0, 0, 100, 100}},
        {"a containing rectangle replaces",
         10,
         {R{10, 10, 20, 20}, R{0, 0, 100, 100}},
         {{0, 0, 100, 100}},
         false,
         false,
         {0, 0, 100, 100}},
        {"the cleared box takes part in the union",
         10,
         {R{100, 100, 200, 200}},
         {{100, 100, 200, 200}},
         false,
         false,
         {0, 0, 200, 200}},
        {"clipped to the screen",
         10,
         {R{790, 590, 900, 700}},
         {{790, 590, 800, 600}},
         false,
         false,
         {0, 0, 800, 600}},
        {"empty after clipping is ignored", 10, {R{-5, -5, 0, 10}}, {}, false, false, {0, 0, 0, 0}},
        {"the whole screen in one rectangle", 10, {R{-10, -10, 900, 700}}, {}, true, false, {0, 0, 800, 600}},
        {"no rectangle marks the whole screen",
         10,
         {R{0, 0, 10, 10}, std::nullopt},
         {},
         true,
         false,
         {0, 0, 800, 600}},
        {"adds while whole only refresh the box",
         10,
         {std::nullopt, R{5, 5, 6, 6}},
         {},
         true,
         false,
         {0, 0, 800, 600}},
        {"a single rectangle never overflows",
         1,
         {R{0, 0, 10, 10}},
         {{0, 0, 10, 10}},
         false,
         false,
         {0, 0, 10, 10}},
        {"the last free node used up overflows",
         2,
         {R{0, 0, 10, 10}, R{100, 100, 110, 110}},
         {},
         true,
         true,
         {0, 0, 800, 600}},
        // The bands need more nodes than the pool holds; coalescing frees one again, but two
        // rectangles still do not fit an array of one.
        {"more rectangles than the pool overflows",
         1,
         {R{9, 4, 21, 16}, R{13, 1, 21, 7}},
         {},
         true,
         true,
         {0, 0, 800, 600}},
    };
    TestSupport::LogCapture log;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SArea a(c.maxRects);
        for (const auto& add : c.adds) {
            if (add) {
                const RECT r = ToRect(*add);
                // Add returns true even when clipping leaves nothing or the area overflows; those
                // outcomes show only in the state checked below.
                EXPECT_TRUE(a.area.Add(&r));
            } else {
                EXPECT_TRUE(a.area.Add(nullptr));
            }
        }
        EXPECT_EQ(a.Rects(), c.rects);
        EXPECT_EQ(a.area.IsWhole(), c.whole);
        EXPECT_EQ(a.area.IsOverflow(), c.overflow);
        EXPECT_EQ(ToR(a.area.GetBoundingBox()), c.bounds);
    }
    // Overflow is a normal outcome and writes nothing to the log.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(DirtyAreaTest, SplitFlagsNewAreaAsPending) {
    struct SCase {
        R listed, added;
        // Empty when the two do not overlap, in which case both stay as they are. A piece flagged
        // 0 here lies wholly inside the listed rectangle; a piece flagged 1 is pending.
        std::vector<std::pair<R, DWORD>> pieces;
    };
    // In the case with all bands joined, the cuts at y = 5 and 10 give three bands that all span x
    // 0 to 10, so one piece {0, 0, 10, 20} remains.
    const SCase cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {{{0, 0, 10, 5}, 0}, {{0, 5, 15, 10}, 1}, {{5, 10, 15, 15}, 1}}},
        {{0, 0, 10, 10}, {0, 10, 10, 20}, {}},  // touching along a horizontal edge
        {{0, 0, 10, 10}, {11, 0, 20, 10}, {}},
        {{0, 0, 10, 10}, {2, 0, 8, 10}, {{{0, 0, 10, 10}, 0}}},   // equal tops: the listed one contains
        {{2, 2, 8, 8}, {0, 0, 10, 10}, {{{0, 0, 10, 10}, 1}}},    // the new one contains
        {{0, 0, 10, 10}, {0, 5, 10, 20}, {{{0, 0, 10, 20}, 1}}},  // all three bands joined
        // The middle band joins the top band; the listed rectangle's bottom band moves up and is
        // pending too.
        {{5, 5, 15, 20}, {0, 0, 20, 10}, {{{0, 0, 20, 10}, 1}, {{5, 10, 15, 20}, 1}}},
    };
    for (const SCase& c : cases) {
        // Two rectangles give at most a top, a middle and a bottom band. Only the first n elements
        // are read, as the rest are not set.
        RECT pieces[3];
        DWORD flags[3];
        const DWORD n = DirtyAreaSplitOverlap(ToRect(c.listed), ToRect(c.added), pieces, flags);
        std::vector<std::pair<R, DWORD>> got;
        for (DWORD i = 0; i < n; ++i)
            got.emplace_back(ToR(pieces[i]), flags[i]);
        EXPECT_EQ(got, c.pieces) << c.listed[0] << "," << c.listed[1] << " / " << c.added[0] << ","
                                 << c.added[1];
    }
}

TEST(DirtyAreaTest, RefusesABadScreenSize) {
    TestSupport::LogCapture log;
    SArea a;
    const SIZE negative{-1, 10};
    EXPECT_FALSE(a.area.SetScreenSize(nullptr));
    EXPECT_FALSE(a.area.SetScreenSize(&negative));
    EXPECT_EQ(TestSupport::CountLines(log, "error"), 2u);
    // The refused calls leave the earlier size in place.
    EXPECT_EQ(a.area.GetScreenWidth(), 800);

    const SIZE small{100, 50};
    const RECT r{0, 0, 10, 10};
    // Something must be listed first, so that the empty list below shows the new size has dropped
    // it.
    a.area.Add(&r);
    ASSERT_TRUE(a.area.SetScreenSize(&small));
    EXPECT_TRUE(a.area.IsWhole());
    EXPECT_EQ(ToR(a.area.GetBoundingBox()), (R{0, 0, 100, 50}));
    EXPECT_TRUE(a.area.GetList().IsEmpty());
}

// Random rectangles on a small screen, in several areas that share the work list: the listed
// rectangles never overlap, cover exactly the pixels added, stay sorted by top and fit the pool.
TEST(DirtyAreaTest, RandomAddsKeepAnExactCover) {
    // Small enough that rectangles often meet and every pixel can be checked after each step.
    constexpr LONG kSize = 24;
    // A fixed seed with a generator whose output the standard defines, so a failing round and step
    // can be repeated.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 300; ++round) {
        const DWORD maxRects = 1 + rng() % 8;
        // The two areas take turns and differ in capacity, 1 to 8 against 4 to 11. Anything one
        // add left behind in the shared work list would show up in the other area.
        SArea areas[2] = {SArea(maxRects, kSize, kSize), SArea(maxRects + 3, kSize, kSize)};
        std::vector<bool> marked[2] = {std::vector<bool>(kSize * kSize), std::vector<bool>(kSize * kSize)};
        for (int step = 0; step < 12; ++step) {
            const int which = step % 2;
            SArea& a = areas[which];
            // Positions run from -2 to 25 and sizes from 1 to 8, so some rectangles cross an edge
            // and some lie entirely off the screen.
            const LONG l = static_cast<LONG>(rng() % (kSize + 4)) - 2,
                       t = static_cast<LONG>(rng() % (kSize + 4)) - 2;
            const RECT r{l, t, l + 1 + static_cast<LONG>(rng() % 8), t + 1 + static_cast<LONG>(rng() % 8)};
            ASSERT_TRUE(a.area.Add(&r));
            // Marks the pixels with the same clipping the area applies. The largest top or left
            // wins against 0 and the smallest bottom or right against kSize.
            for (LONG y = std::max<LONG>(r.top, 0); y < std::min(r.bottom, kSize); ++y) {
                for (LONG x = std::max<LONG>(r.left, 0); x < std::min(r.right, kSize); ++x) {
                    marked[which][y * kSize + x] = true;
                }
            }
            if (a.area.IsWhole()) {
                EXPECT_EQ(a.area.GetRects(nullptr, 0), 0u);
                // The pixel map no longer describes a whole area, and later adds do not make it
                // list rectangles again, so there is no cover to compare.
                continue;
            }
            std::vector<int> cover(kSize * kSize);
            // Below any clipped top, so the first rectangle passes the order check.
            LONG lastTop = -1;
            DWORD count = 0;
            for (const R& got : a.Rects()) {
                EXPECT_GE(got[1], lastTop);
                lastTop = got[1];
                ++count;
                for (LONG y = got[1]; y < got[3]; ++y) {
                    for (LONG x = got[0]; x < got[2]; ++x)
                        ++cover[y * kSize + x];
                }
            }
            // Walks the ring itself until it returns to the head. GetRects is given room for only
            // maxRects, so its count alone would not reveal a longer list.
            DWORD listed = 0;
            for (auto* n = a.area.GetList().Head()->Next(); n != a.area.GetList().Head(); n = n->Next())
                ++listed;
            ASSERT_EQ(listed, count) << "round " << round << " step " << step;
            ASSERT_LE(count, a.maxRects);
            // A count of 2 means two rectangles overlap, 0 on a marked pixel means lost area, and
            // 1 on an unmarked pixel means area that was not added.
            for (LONG i = 0; i < kSize * kSize; ++i) {
                ASSERT_EQ(cover[i], marked[which][i] ? 1 : 0)
                    << "round " << round << " step " << step << " pixel " << i;
            }
        }
    }
}

TEST(DirtyAreaTest, AreasShareTheWorkListAcrossInitAndUninit) {
    SArea first(4);
    {
        CDirtyArea second;
        ASSERT_TRUE(second.Init(4, 20));  // grows the shared pool while the first holds it
        const SIZE size{800, 600};
        second.SetScreenSize(&size);
        second.Clear();
        const RECT r{0, 0, 10, 10};
        EXPECT_TRUE(second.Add(&r));
        ASSERT_TRUE(second.Init(2, 5));  // again: keeps its reference, empties its rectangles
        EXPECT_TRUE(second.GetList().IsEmpty());
        second.Uninit();
        second.Uninit();  // a second give-back changes nothing
    }
    // The second area has given up its reference twice by now. Three bands from this overlap show
    // that the first area's hold on the work list was not released with it.
    const RECT a{0, 0, 10, 10}, b{5, 5, 15, 15};
    EXPECT_TRUE(first.area.Add(&a));
    EXPECT_TRUE(first.area.Add(&b));
    EXPECT_EQ(first.Rects().size(), 3u);
    first.area.Uninit();
    // Without a work-list reference the area still works; the work list then lives per add.
    first.area.Clear();
    EXPECT_TRUE(first.area.Add(&a));
    EXPECT_EQ(first.Rects().size(), 1u);
}

}  // namespace
