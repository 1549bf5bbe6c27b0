// What every status screen shares besides the images: the control-guide lists, colour scaling by
// an alpha, the party group and icon of a character definition id, and the arrows' blink.
#pragma once

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/WindowControl/ControlGuide.h"

namespace StatusWindow {

constexpr DWORD STATUS_GUIDE_LISTS = 8;
constexpr DWORD STATUS_ARROW_BLINK_MS = 500;

// The arrows of the skill screen blink with this.
class CAllowAnimeMotion : public CCircularBlinkMotion {
public:
    CAllowAnimeMotion() { SetPeriod(STATUS_ARROW_BLINK_MS); }
};

}  // namespace StatusWindow

// The null-terminated entry list n (0..7); the labels lie in window image 1, which the screens
// hand the guide as the label image. Null for n of 8 or more.
const SControlGuideEntry* const* StatusGuideLists(DWORD n);

// Mode 1: value x alpha / 255 on 16-bit operands; any other mode: the value.
WORD ScaleByAlpha(WORD value, WORD alpha, DWORD mode);
// Each byte of 0xRRGGBB times (alpha & 0xFF) / 255, truncated; the top byte of the result is 0.
DWORD ScaleColourByAlpha(DWORD colour, DWORD alpha);
// The party group of a character definition id: 2, 3 -> 0; 11 -> 1; 21, 22 -> 2; else -1.
INT CharaGroupOfId(INT id);
// The icon of a character definition id: 2 -> 0, 3 -> 5, 11 -> 1, 21, 22 -> 2, 31 -> 3, 32 -> 6,
// 33 -> 4; else -1.
INT CharaIconOfId(INT id);
