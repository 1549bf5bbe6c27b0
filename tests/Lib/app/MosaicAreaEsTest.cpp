/*
 * Checks the on-screen list of mosaic shapes: which shapes it keeps, how lists are copied, and how
 * shapes move with the object that shows their image. An area must be created with a screen size
 * before it takes shapes, and shapes wholly off that screen are dropped while the call still
 * reports success, so the tests look at the count as well as the result. Shapes arrive one by one,
 * from another area, from a CMosaicArea, or through the translate and transform functions, with an
 * optional clip rectangle. ShapesOf reads a list back in order for comparison.
 */
#include "Lib/app/MosaicAreaEs.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "tests/support/LogCapture.h"

namespace {

// The last two fields are half-sizes, so Centred(100, 100, 10, 10) spans 90 to 110 on both axes.
SMosaicShape Centred(INT x, INT y, INT hw, INT hh, float angle = 0.0f) {
    return {MOSAIC_SHAPE_CENTRED, {x, y, hw, hh}, angle};
}

TEST(MosaicAreaEsTest, ShapesOffTheScreenAreDropped) {
    TestSupport::LogCapture log;
    CEsMosaicArea area;
    const SMosaicShape shape = Centred(10, 10, 5, 5);
    // Before Create there is no screen to test against, so even a good shape is refused.
    EXPECT_EQ(area.AddShape(&shape), MOSAIC_NOT_CREATED);
    ASSERT_EQ(area.Create(2, 800, 600), MOSAIC_OK);

    struct SCase {
        SMosaicShape shape;
        bool kept;
    };
    // The two sides differ at the border: a left edge equal to the width, 800, is kept, while a
    // bottom edge of 0 is dropped. The last row starts inside the corner at 790, 590 and reaches
    // past it.
    const SCase cases[] = {
        {Centred(-20, 300, 10, 10), false},  // right edge -10
        {Centred(-5, 300, 10, 10), true},
        {Centred(810, 300, 10, 10), true},  // left edge 800: still on the screen
        {Centred(811, 300, 10, 10), false},
        {Centred(400, -10, 10, 10), false},  // bottom edge 0
        {{MOSAIC_SHAPE_RECT, {790, 590, 20, 20}, 0.5f}, true},
    };
    DWORD expected = 0;
    // A dropped shape still returns MOSAIC_OK; only the running count tells the two outcomes
    // apart.
    for (const SCase& c : cases) {
        EXPECT_EQ(area.AddShape(&c.shape), MOSAIC_OK);
        expected += c.kept ? 1 : 0;
        EXPECT_EQ(area.GetCount(), expected) << c.shape.field[0] << "," << c.shape.field[1];
    }
    EXPECT_EQ(area.AddShape(nullptr), MOSAIC_BAD_ARGUMENT);
}

TEST(MosaicAreaEsTest, CopiesReuseTheirPoolAndRefuseThemselves) {
    TestSupport::LogCapture log;
    CEsMosaicArea source, copy;
    ASSERT_EQ(source.Create(0, 800, 600), MOSAIC_OK);
    ASSERT_EQ(copy.Create(1, 800, 600), MOSAIC_OK);
    const SMosaicShape a = Centred(100, 100, 10, 10), b = Centred(700, 500, 10, 10);
    source.AddShape(&a);
    source.AddShape(&b);

    // The count stays at 2 in each round because CopyFrom replaces what the area held. The list is
    // a ring through Head(), so next is the first shape and prev the last.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(copy.CopyFrom(&source, nullptr), MOSAIC_OK);
        ASSERT_EQ(copy.GetCount(), 2u);
        EXPECT_EQ(copy.Head()->next->shape.field[0], 100);
        EXPECT_EQ(copy.Head()->prev->shape.field[0], 700);
    }
    // The shape at 100 spans 90 to 110 and passes the clip; the one at 700 starts at 690, right of
    // 400, and stays out.
    const RECT left{0, 0, 400, 600};
    EXPECT_EQ(copy.CopyFrom(&source, &left), MOSAIC_OK);
    EXPECT_EQ(copy.GetCount(), 1u);

    // Copying an area onto itself is refused and its shape survives. Appending it to itself is
    // allowed, and takes only the shapes present at the start: 1 becomes 2.
    EXPECT_EQ(copy.CopyFrom(&copy, nullptr), MOSAIC_BAD_ARGUMENT);
    EXPECT_EQ(copy.GetCount(), 1u);
    EXPECT_EQ(copy.AppendFrom(&copy, nullptr), MOSAIC_OK);  // ends after one round
    EXPECT_EQ(copy.GetCount(), 2u);
}

// Head() is the ring's anchor and holds no shape of its own, so the walk starts after it and ends
// on coming back to it; an empty area gives an empty vector.
std::vector<SMosaicShape> ShapesOf(const CEsMosaicArea& area) {
    std::vector<SMosaicShape> out;
    for (const CEsMosaicArea::SNode* n = area.Head()->next; n != area.Head(); n = n->next)
        out.push_back(n->shape);
    return out;
}

// An image's shapes come in with angle 0; those off the screen or outside the clip stay out.
TEST(MosaicAreaEsTest, ImageShapesComeInWithAngleZero) {
    TestSupport::LogCapture log;
    CMosaicArea image;
    const INT a[4] = {100, 100, 10, 10}, b[4] = {700, 500, 50, 50}, off[4] = {-50, 300, 10, 10};
    ASSERT_EQ(image.AddShape(MOSAIC_SHAPE_CENTRED, a), MOSAIC_OK);
    ASSERT_EQ(image.AddShape(MOSAIC_SHAPE_RECT, b), MOSAIC_OK);
    // The image accepts this shape, whose right edge is at -40, since it knows no screen; the drop
    // happens when the shapes are taken over.
    ASSERT_EQ(image.AddShape(MOSAIC_SHAPE_CENTRED, off), MOSAIC_OK);

    CEsMosaicArea screen;
    EXPECT_EQ(screen.AppendMosaic(&image, nullptr), MOSAIC_NOT_CREATED);
    ASSERT_EQ(screen.Create(4, 800, 600), MOSAIC_OK);
    // This shape lies on the screen and is turned, so the size of 2 below shows that SetFromMosaic
    // replaced it instead of adding to it.
    const SMosaicShape turned = Centred(1, 1, 1, 1, 0.5f);
    screen.AddShape(&turned);
    ASSERT_EQ(screen.SetFromMosaic(&image, nullptr), MOSAIC_OK);
    std::vector<SMosaicShape> shapes = ShapesOf(screen);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].field[0], 100);
    EXPECT_EQ(shapes[1].kind, MOSAIC_SHAPE_RECT);
    EXPECT_EQ(shapes[1].angle, 0.0f);
    const RECT left{0, 0, 400, 600};
    // AppendMosaic keeps the two shapes already there, and the clip lets in only the one at 100,
    // which makes 3.
    ASSERT_EQ(screen.AppendMosaic(&image, &left), MOSAIC_OK);
    EXPECT_EQ(screen.GetCount(), 3u);
    EXPECT_EQ(screen.AppendMosaic(nullptr, nullptr), MOSAIC_BAD_ARGUMENT);
}

// Centred shapes follow the object that shows their image; rectangles are passed over.
TEST(MosaicAreaEsTest, ShapesFollowTheirObject) {
    TestSupport::LogCapture log;
    CEsMosaicArea source;
    ASSERT_EQ(source.Create(0, 800, 600), MOSAIC_OK);
    const SMosaicShape shape = Centred(100, 50, 10, 20, 0.25f);
    const SMosaicShape rect{MOSAIC_SHAPE_RECT, {0, 0, 5, 5}, 0.0f};
    source.AddShape(&shape);
    source.AddShape(&rect);

    // The expected centre is position + origin + turn(scale * (centre - origin)). For scale (2,
    // 0.5) at 400, 300 the centre 100, 50 becomes 200, 25 and lands on 600, 325; half a turn
    // negates the offset and gives 200, 275. Both half-sizes grow by the larger absolute scale, so
    // -2 doubles them just as 2 does.
    const float pi = 3.14159265f;
    struct {
        const char* what;
        INT x, y;
        float originX, originY, scaleX, scaleY, angle;
        INT expected[4];
    } cases[] = {
        {"moved", 30, -10, 0, 0, 1, 1, 0, {130, 40, 10, 20}},
        {"scale (2, 0.5) doubles both half-sizes", 400, 300, 0, 0, 2, 0.5f, 0, {600, 325, 20, 40}},
        {"turned half a circle", 400, 300, 0, 0, 2, 0.5f, pi, {200, 275, 20, 40}},
        {"turned about its own centre", 400, 300, 100, 50, 2, 0.5f, pi, {500, 350, 20, 40}},
        {"mirrored", 400, 300, 0, 0, -2, 1, 0, {200, 350, 20, 40}},
        {"mirrored both ways", 400, 300, 0, 0, -1, -1, 0, {300, 250, 10, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CEsMosaicArea frame;
        ASSERT_EQ(frame.Create(2, 800, 600), MOSAIC_OK);
        // Only the first row is a plain move and goes through EsMosaicAddTranslated; the others
        // need the full transform.
        const bool moved = c.scaleX == 1 && c.scaleY == 1 && c.angle == 0;
        ASSERT_TRUE(moved ? EsMosaicAddTranslated(&frame, &source, nullptr, c.x, c.y)
                          : EsMosaicAddTransformed(&frame, &source, nullptr, c.x, c.y, c.originX, c.originY,
                                                   c.scaleX, c.scaleY, c.angle));
        const std::vector<SMosaicShape> shapes = ShapesOf(frame);
        // The source holds two shapes, but its rectangle is not carried over, so one arrives.
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(std::vector<INT>(shapes[0].field, shapes[0].field + 4),
                  std::vector<INT>(c.expected, c.expected + 4));
        // The object's turn is added to the shape's own angle; mirroring leaves the angle as it
        // is.
        EXPECT_FLOAT_EQ(shapes[0].angle, 0.25f + c.angle);
    }

    // Outside the clip, the shape stays out; an area may take its own shapes once more.
    const RECT clip{0, 0, 100, 100};
    CEsMosaicArea frame;
    ASSERT_EQ(frame.Create(2, 800, 600), MOSAIC_OK);
    // Moved by 200 the shape spans 290 to 310, right of the clip. Finding nothing to add still
    // counts as success.
    EXPECT_TRUE(EsMosaicAddTranslated(&frame, &source, &clip, 200, 0));
    EXPECT_EQ(frame.GetCount(), 0u);
    // The source holds a centred shape and a rectangle. Only the centred one is added again, and
    // the new copy is not itself picked up, so 2 becomes 3.
    EXPECT_TRUE(EsMosaicAddTranslated(&source, &source, nullptr, 1, 1));
    EXPECT_EQ(source.GetCount(), 3u);
    EXPECT_FALSE(EsMosaicAddTranslated(nullptr, &source, nullptr, 0, 0));
    EXPECT_FALSE(EsMosaicAddTransformed(&frame, nullptr, nullptr, 0, 0, 0, 0, 1, 1, 0));
    CEsMosaicArea uncreated;
    EXPECT_FALSE(EsMosaicAddTranslated(&uncreated, &source, nullptr, 0, 0));
}

// Coordinates from files and transforms at the ends of their range stay in range.
TEST(MosaicAreaEsTest, ExtremeNumbersSaturate) {
    TestSupport::LogCapture log;
    CEsMosaicArea source, frame;
    // The screen is as large as INT allows, so that shapes this big are not dropped on entry.
    ASSERT_EQ(source.Create(0, INT_MAX, INT_MAX), MOSAIC_OK);
    ASSERT_EQ(frame.Create(0, INT_MAX, INT_MAX), MOSAIC_OK);
    const SMosaicShape big = Centred(INT_MAX - 5, INT_MAX, INT_MAX, INT_MAX);
    source.AddShape(&big);
    ASSERT_EQ(source.GetCount(), 1u);
    // The sum must be formed in full before it is limited. The bottom is INT_MAX + INT_MAX +
    // INT_MIN = INT_MAX - 1; limiting after the first addition would give -1.
    const RECT bounds = MosaicShapeBounds(big, INT_MAX, INT_MIN);
    EXPECT_EQ(bounds.left, INT_MAX - 5);
    EXPECT_EQ(bounds.right, INT_MAX);  // saturated
    EXPECT_EQ(bounds.top, INT_MIN);
    EXPECT_EQ(bounds.bottom, INT_MAX - 1);
    EXPECT_TRUE(EsMosaicAddTranslated(&frame, &source, nullptr, INT_MAX, INT_MAX));
    EXPECT_TRUE(EsMosaicAddTransformed(&frame, &source, nullptr, INT_MAX, 0, 0, 0, 1e30f, -1e30f, 1));
    EXPECT_TRUE(EsMosaicAddTransformed(&frame, &source, nullptr, 0, 0, 0, 0, NAN, 1, NAN));
    // No exact positions are expected here, only that no half-size turns negative, even with a
    // negative scale or NAN.
    for (const SMosaicShape& s : ShapesOf(frame)) {
        EXPECT_GE(s.field[2], 0);
        EXPECT_GE(s.field[3], 0);
    }
}

}  // namespace
