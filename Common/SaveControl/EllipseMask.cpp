/*
 * Fills a disc into an alpha plane, row by row and clipped to its edges. CircleSpanTable first
 * works out the half width of each row, and DrawEllipseMask mirrors those rows about the centre.
 */
#include "Common/SaveControl/EllipseMask.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Common/DirectGraphics/AlphaSurface.h"
#include "Lib/app/Log.h"

// Walks one eighth of the circle in integers and mirrors each point into two entries. The table
// needs r + 1 entries, zeroed beforehand, because std::max only raises them. For r = 3 it becomes
// 3, 3, 2, 1.
void CircleSpanTable(INT* table, INT r) {
    INT x = 0, y = r, d = 3 - 2 * r;
    while (y >= x) {
        table[x] = std::max(table[x], y);
        table[y] = std::max(table[y], x);
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            d += 4 * (x - y) + 10;
            --y;
        }
        ++x;
    }
}

bool DrawEllipseMask(CAlphaSurface* plane, INT centreX, INT centreY, INT radius, BYTE value, INT* spans) {
    if (!plane || !plane->GetTopRow()) {
        Log(SRC_LOC, LOG_ERROR, u"disc mask : no plane to draw into");
        return false;
    }
    if (radius == 0) return true;
    // Beyond this no row of the disc could meet a plane, and the table would not fit in memory.
    const INT r = radius == INT32_MIN ? INT32_MAX : std::abs(radius);
    std::unique_ptr<INT[]> own;
    if (!spans) {
        own.reset(new (std::nothrow) INT[static_cast<size_t>(r) + 1]);
        if (!own) {
            Log(SRC_LOC, LOG_ERROR, u"disc mask : no span table for radius %d", radius);
            return true;
        }
        spans = own.get();
    }
    std::memset(spans, 0, (static_cast<size_t>(r) + 1) * sizeof(INT));
    CircleSpanTable(spans, r);
    const LONGLONG width = plane->GetWidth();
    const LONGLONG height = plane->GetHeight();
    BYTE* top = plane->GetTopRow();
    // Entry 0 is not drawn. Each i gives one row below and one above: radius 3 covers centreY - 3
    // to centreY + 2, 2r rows in all.
    for (INT i = 1; i <= r; ++i) {
        const LONGLONG left = std::max<LONGLONG>(static_cast<LONGLONG>(centreX) - spans[i], 0);
        const LONGLONG right = std::min<LONGLONG>(static_cast<LONGLONG>(centreX) + spans[i], width - 1);
        if (left >= right) continue;
        for (const LONGLONG row : {static_cast<LONGLONG>(centreY) + i - 1, static_cast<LONGLONG>(centreY) - i}) {
            if (row < 0 || row >= height) continue;
            std::memset(top + row * plane->GetPitch() + left, value, static_cast<size_t>(right - left + 1));
        }
    }
    return true;
}
