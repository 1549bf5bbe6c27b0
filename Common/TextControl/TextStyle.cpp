/*
 * Fills text styles with their defaults and turns stored size and colour codes into usable values.
 * The field defaults build on the character defaults, and size codes 1 to 7 go through
 * ScaleFontSize. The resolvers write a result even for an unknown code, so only the returned bool
 * tells that from a valid "none".
 */
#include "Common/TextControl/TextStyle.h"

#include <algorithm>

#include "Lib/app/Log.h"

namespace {

constexpr int kSizeLevels[7] = {25, 50, 75, 100, 150, 200, 300};

}  // namespace

HRESULT InitDefaultCharStyle(STextCharStyle* style, DWORD reserved) {
    if (!style || reserved != 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    *style = STextCharStyle{0xFFFFFF, TEXT_CHAR_SHADOW, 5, 0, 1, 1, 0, 255, 0, 0, 0, 255, 0};
    return S_OK;
}

HRESULT InitDefaultTextStyle(STextFieldStyle* style, DWORD reserved) {
    if (!style || reserved != 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    style->fontId = 0;
    style->size = TEXT_DEFAULT_SIZE;
    style->weight = 0;
    return InitDefaultCharStyle(&style->charStyle, 0);
}

int ScaleFontSize(int size, DWORD level) {
    // Clamping comes before the subtraction, since level 0 minus 1 would wrap round in a DWORD and
    // index outside the table.
    const DWORD index = std::clamp<DWORD>(level, 1, 7) - 1;
    // The product is formed in 64 bits so a large size can't overflow; size 25 at level 3 gives
    // 1875 / 100 = 18.
    return static_cast<int>(static_cast<long long>(size) * kSizeLevels[index] / 100);
}

bool ResolveFontSizeCode(int* size, int defaultSize, int currentSize, int code) {
    if (!size) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    if (code >= 1 && code <= 7) {
        *size = ScaleFontSize(defaultSize, static_cast<DWORD>(code));
    } else if (code == -1) {
        *size = 0;
    } else if (code == -2) {
        *size = defaultSize;
    } else if (code == -3) {
        *size = currentSize;
    } else {
        *size = 0;
        Log(SRC_LOC, LOG_ERROR, u"error : size code %d", code);
        return false;
    }
    return true;
}

bool ResolveColourCode(DWORD* colour, DWORD defaultColour, DWORD currentColour, DWORD code) {
    if (!colour) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // The named codes all have 0xFF in the top byte, so none can be taken for a plain colour.
    if (code <= 0xFFFFFF) {
        *colour = code;
    } else if (code == TEXT_COLOUR_NONE) {
        *colour = 0xFFFFFFFF;
    } else if (code == TEXT_COLOUR_DEFAULT) {
        *colour = defaultColour;
    } else if (code == TEXT_COLOUR_CURRENT) {
        *colour = currentColour;
    } else {
        *colour = 0xFFFFFFFF;
        Log(SRC_LOC, LOG_ERROR, u"error : colour code 0x%08x", code);
        return false;
    }
    return true;
}
