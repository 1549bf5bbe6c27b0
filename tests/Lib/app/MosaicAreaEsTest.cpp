#include "Lib/app/MosaicAreaEs.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"

namespace {

SMosaicShape Centred(INT x, INT y, INT hw, INT hh) {
    return {MOSAIC_SHAPE_CENTRED, {x, y, hw, hh}, 0.0f};
}

TEST(MosaicAreaEsTest, ShapesOffTheScreenAreDropped) {
    TestSupport::LogCapture log;
    CEsMosaicArea area;
    const SMosaicShape shape = Centred(10, 10, 5, 5);
    EXPECT_EQ(area.AddShape(&shape), MOSAIC_NOT_CREATED);
    ASSERT_EQ(area.Create(2, 800, 600), MOSAIC_OK);

    struct SCase {
        SMosaicShape shape;
        bool kept;
    };
    const SCase cases[] = {
        {Centred(-20, 300, 10, 10), false},  // right edge -10
        {Centred(-5, 300, 10, 10), true},
        {Centred(810, 300, 10, 10), true},  // left edge 800: still on the screen
        {Centred(811, 300, 10, 10), false},
        {Centred(400, -10, 10, 10), false},  // bottom edge 0
        {{MOSAIC_SHAPE_RECT, {790, 590, 20, 20}, 0.5f}, true},
    };
    DWORD expected = 0;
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

    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(copy.CopyFrom(&source, nullptr), MOSAIC_OK);
        ASSERT_EQ(copy.GetCount(), 2u);
        EXPECT_EQ(copy.Head()->next->shape.field[0], 100);
        EXPECT_EQ(copy.Head()->prev->shape.field[0], 700);
    }
    const RECT left{0, 0, 400, 600};
    EXPECT_EQ(copy.CopyFrom(&source, &left), MOSAIC_OK);
    EXPECT_EQ(copy.GetCount(), 1u);

    EXPECT_EQ(copy.CopyFrom(&copy, nullptr), MOSAIC_BAD_ARGUMENT);
    EXPECT_EQ(copy.GetCount(), 1u);
    EXPECT_EQ(copy.AppendFrom(&copy, nullptr), MOSAIC_OK);  // ends after one round
    EXPECT_EQ(copy.GetCount(), 2u);
}

}  // namespace
