/*
 * Evaluates one Hermite segment and two easing curves; the functions are independent and keep no
 * state.
 */
#include "Lib/app/Curve.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr double kPiDouble = 3.14159265358979323846;
}  // namespace

float* HermiteCurve(float* out, float dtPrev, float dtCur, float dtNext, float p0, float p1, float p2,
                    float p3, float t) {
    if (!out) return nullptr;
    const float s = t * t;
    const float c = s * t;
    const float h01 = 3.0f * s - 2.0f * c;
    const float h00 = 1.0f - h01;
    const float h10 = c - 2.0f * s + t;
    const float h11 = c - s;
    const float step12 = p2 - p1;
    // The factors scale the tangents to this segment's length; with equal key times both are 0.5.
    // Neither sum of times may be 0.
    const float factor1 = dtCur / (dtPrev + dtCur);
    const float factor2 = dtCur / (dtCur + dtNext);
    const float m1 = ((p1 - p0) + step12) * factor1;
    const float m2 = ((p3 - p2) + step12) * factor2;
    *out = p1 * h00 + p2 * h01 + m1 * h10 + m2 * h11;
    return out;
}

float CosineEase(double t) {
    return static_cast<float>(std::cos(2.0 * kPiDouble * t) * 0.5 + 0.5);
}

float SineEase(float t) {
    // Picks the rising part of the sine in two halves: `a` runs from 0.75 to 0.5, then from 0 to
    // 0.25. For t = 0.25 it is 0.625, which gives about 0.146.
    const float a = t < 0.5f ? 0.75f - t / 2.0f : (t - 0.5f) / 2.0f;
    const float angle = 2.0f * kPi * a;
    return 0.5f + 0.5f * std::sin(angle);
}
