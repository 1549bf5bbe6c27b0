/*
 * Checks that an 800 x 600 picture is scaled to fit a target and centred in it.
 */
#include "Platform/win/SdlWindow.h"

#include <gtest/gtest.h>

namespace {

TEST(LetterboxRectTest, KeepsTheAspectRatioCentred) {
    struct SCase {
        UINT dw, dh;
        RECT expected;
    } cases[] = {
        {800, 600, {0, 0, 800, 600}},        // same size
        {1920, 1080, {240, 0, 1680, 1080}},  // wider: bars left and right
        {1280, 1024, {0, 32, 1280, 992}},    // taller: bars above and below
        {400, 300, {0, 0, 400, 300}},
    };
    // For 1920 x 1080 the height limits the scale to 1.8: the picture is 1440 wide, which leaves
    // (1920 - 1440) / 2 = 240 on each side.
    for (const SCase& c : cases) {
        RECT r = Platform::LetterboxRect(800, 600, c.dw, c.dh);
        EXPECT_EQ(r.left, c.expected.left) << c.dw << "x" << c.dh;
        EXPECT_EQ(r.top, c.expected.top) << c.dw << "x" << c.dh;
        EXPECT_EQ(r.right, c.expected.right) << c.dw << "x" << c.dh;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.dw << "x" << c.dh;
    }
}

}  // namespace
