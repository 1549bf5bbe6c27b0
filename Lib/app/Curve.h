// Interpolation and easing curves of animations, in single precision.
#pragma once

// The cubic Hermite segment from p1 (t = 0) to p2 (t = 1) for keys at uneven times: tangents
// (p2 - p0) * dtCur / (dtPrev + dtCur) and (p3 - p1) * dtCur / (dtCur + dtNext), a Catmull-Rom
// spline. Writes and answers `out`.
float* HermiteCurve(float* out, float dtPrev, float dtCur, float dtNext, float p0, float p1, float p2,
                    float p3, float t);

// cos(2 pi t) * 0.5 + 0.5: 1 at t = 0, 0 at 0.5, 1 at 1 (one pulse per unit).
float CosineEase(double t);

// 0.5 - 0.5 cos(pi t): 0 at 0, 0.5 at 0.5, 1 at 1, flat at both ends.
float SineEase(float t);
