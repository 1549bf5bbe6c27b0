#include "Common/ScenarioControl/SinDegree.h"

#include <array>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSteps = 900;  // tenths of a degree in a quarter turn

// Taylor series of sin x or cos x for |x| <= pi / 4, where 20 terms leave an error far below a
// double's step.
constexpr double InrSeries(double x, bool cosine) {
    double term = cosine ? 1.0 : x;
    double sum = term;
    for (int n = cosine ? 1 : 2; n < 22; ++n) {
        term *= -x * x / ((cosine ? (2 * n - 1) * (2 * n) : (2 * n - 2) * (2 * n - 1)));
        sum += term;
    }
    return sum;
}

// Entry i is sin(i / 10 degrees), 0 to 90 degrees; the upper half comes from the cosine of the
// rest, so that entry 900 is exactly 1.
constexpr std::array<double, kSteps + 1> InrMakeTable() {
    std::array<double, kSteps + 1> table{};
    for (int i = 0; i <= kSteps; ++i) {
        table[i] = i <= kSteps / 2 ? InrSeries(kPi * i / (10 * 180), false)
                                   : InrSeries(kPi * (kSteps - i) / (10 * 180), true);
    }
    return table;
}

constexpr std::array<double, kSteps + 1> kSinTable = InrMakeTable();
static_assert(kSinTable[0] == 0.0 && kSinTable[kSteps] == 1.0);

}  // namespace

double SinDegree(LONG degrees) {
    LONG d = degrees % 360;
    if (d < 0) d += 360;
    if (d < 90) return kSinTable[d * 10];
    if (d < 180) return kSinTable[(180 - d) * 10];
    if (d < 270) return -kSinTable[(d - 180) * 10];
    return -kSinTable[(360 - d) * 10];
}
