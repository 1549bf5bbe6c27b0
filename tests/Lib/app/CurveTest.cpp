#include "Lib/app/Curve.h"

#include <gtest/gtest.h>

namespace {

TEST(CurveTest, EasesHitTheirPoints) {
    const struct {
        float t;
        float sine;
        float cosine;
    } cases[] = {{0.0f, 0.0f, 1.0f}, {0.25f, 0.1464466f, 0.5f}, {0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(SineEase(c.t), c.sine, 1e-6f) << c.t;
        EXPECT_NEAR(CosineEase(c.t), c.cosine, 1e-6f) << c.t;
    }
}

TEST(CurveTest, HermiteRunsFromP1ToP2) {
    float v = 0;
    EXPECT_EQ(HermiteCurve(&v, 1, 1, 1, 0, 10, 20, 30, 0), &v);
    EXPECT_FLOAT_EQ(v, 10);
    HermiteCurve(&v, 1, 1, 1, 0, 10, 20, 30, 1);
    EXPECT_FLOAT_EQ(v, 20);
    // Evenly spaced keys on a line stay on the line.
    HermiteCurve(&v, 1, 1, 1, 0, 10, 20, 30, 0.25f);
    EXPECT_FLOAT_EQ(v, 12.5f);
    // Uneven spacing: the tangents scale by dtCur / (dtPrev + dtCur) and dtCur / (dtCur + dtNext).
    HermiteCurve(&v, 3, 1, 1, 0, 10, 20, 30, 0.5f);
    EXPECT_FLOAT_EQ(v, 10 * 0.5f + 20 * 0.5f + 20 * 0.25f * 0.125f + 20 * 0.5f * -0.125f);
}

}  // namespace
