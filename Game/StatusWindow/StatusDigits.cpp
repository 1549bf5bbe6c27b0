/*
 * Builds the glyph rectangles for drawing numbers on the first StatusDigits call and returns the
 * same static table ever after, so callers must not free it.
 */
#include "Game/StatusWindow/StatusDigits.h"

#include <array>

namespace StatusWindow {

namespace {

SSpritePart InrDigit(UINT n) {
    // Digit 3 starts at x = 305 + 66 = 371.
    if (n < 10) return {0, 0, 305 + 22 * static_cast<INT>(n), 616, 22, 22, 20};
    if (n == SPRITE_PART_PLUS) return {0, 0, 547, 624, 22, 23, 23};
    if (n == SPRITE_PART_MINUS) return {0, 0, 569, 616, 22, 7, 8};
    // Other indices get an empty part.
    return {0, 0, 0, 0, 0, 0, 0};
}

}  // namespace

const SSpritePart* StatusDigits() {
    static const auto table = [] {
        std::array<SSpritePart, SPRITE_NUMBER_PARTS> t{};
        for (UINT n = 0; n < SPRITE_NUMBER_PARTS; ++n) t[n] = InrDigit(n);
        return t;
    }();
    return table.data();
}

}  // namespace StatusWindow
