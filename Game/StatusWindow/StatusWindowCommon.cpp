/*
 * Holds constant tables of control guide labels with the lists that combine them, and small
 * functions that scale values by alpha or map ids to indices. Nothing here keeps state, so there
 * is no setup and no order of calls.
 */
#include "Game/StatusWindow/StatusWindowCommon.h"

namespace {

// The fourth field is the width plus 2: kDecide is 29 wide and gets 31.
constexpr SControlGuideEntry InrLabel(ULONGLONG actions, INT x, INT y, INT width, INT height) {
    return {actions, 0, -13, width + 2, x, y, width, height, nullptr};
}

constexpr SControlGuideEntry kDecide = InrLabel(0x80, 418, 0, 29, 14);
constexpr SControlGuideEntry kCancel = InrLabel(0x100, 448, 0, 43, 14);
// The three switch labels share one action mask and differ in place and width; no list holds more
// than one of them.
constexpr SControlGuideEntry kSwitchLong = InrLabel(0xC00, 492, 0, 99, 14);
constexpr SControlGuideEntry kSwitchShort = InrLabel(0xC00, 418, 15, 50, 14);
constexpr SControlGuideEntry kSwitchThird = InrLabel(0xC00, 418, 30, 83, 14);
constexpr SControlGuideEntry kMenu = InrLabel(0x200, 469, 15, 52, 14);
constexpr SControlGuideEntry kHide = InrLabel(0x10000, 522, 15, 38, 14);

// No length is stored, so each list must end with nullptr.
const SControlGuideEntry* const kList0[] = {&kHide, &kMenu, &kSwitchLong, &kDecide, &kCancel, nullptr};
const SControlGuideEntry* const kList1[] = {&kHide, &kSwitchLong, &kDecide, &kCancel, nullptr};
const SControlGuideEntry* const kList2[] = {&kSwitchShort, &kDecide, &kCancel, nullptr};
const SControlGuideEntry* const kList3[] = {&kHide, &kDecide, &kCancel, nullptr};
const SControlGuideEntry* const kList4[] = {&kSwitchThird, &kDecide, &kCancel, nullptr};
const SControlGuideEntry* const kList5[] = {&kMenu, &kSwitchShort, &kDecide, &kCancel, nullptr};
const SControlGuideEntry* const kList6[] = {&kSwitchShort, &kDecide, &kCancel, nullptr};
const SControlGuideEntry* const kList7[] = {&kDecide, &kCancel, nullptr};

// The position is the number StatusGuideLists takes.
const SControlGuideEntry* const* const kLists[StatusWindow::STATUS_GUIDE_LISTS] = {
    kList0, kList1, kList2, kList3, kList4, kList5, kList6, kList7};

}  // namespace

// A number past the last list gives nullptr.
const SControlGuideEntry* const* StatusGuideLists(DWORD n) {
    return n < StatusWindow::STATUS_GUIDE_LISTS ? kLists[n] : nullptr;
}

// Only mode 1 scales. The product is widened first and the division rounds down: 200 at alpha 128
// gives 25600 / 255 = 100.
WORD ScaleByAlpha(WORD value, WORD alpha, DWORD mode) {
    if (mode != 1) return value;
    return static_cast<WORD>(static_cast<DWORD>(value) * alpha / 255);
}

// Scales the three low bytes one by one and leaves the top byte 0: 0xFF8040 at alpha 0x80 gives
// 0x804020. Only alpha's low byte counts, so 0x100 acts as 0.
DWORD ScaleColourByAlpha(DWORD colour, DWORD alpha) {
    const DWORD a = alpha & 0xFF;
    DWORD result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= (((colour >> shift) & 0xFF) * a / 255) << shift;
    return result;
}

// Ids 31 to 33 have an icon in CharaIconOfId but no group here.
INT CharaGroupOfId(INT id) {
    switch (id) {
        case 2:
        case 3:
            return 0;
        case 11:
            return 1;
        case 21:
        case 22:
            return 2;
        default:
            return -1;
    }
}

// Ids 2 and 3 share a group but not an icon; 21 and 22 share both.
INT CharaIconOfId(INT id) {
    switch (id) {
        case 2:
            return 0;
        case 3:
            return 5;
        case 11:
            return 1;
        case 21:
        case 22:
            return 2;
        case 31:
            return 3;
        case 32:
            return 6;
        case 33:
            return 4;
        default:
            return -1;
    }
}
