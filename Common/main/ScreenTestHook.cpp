#include "Common/main/ScreenTestHook.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"

bool ReadScreenMean(const RECT& rect, DWORD* colour) {
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    const LONG width = static_cast<LONG>(g_Graphics.m_PresentParams.BackBufferWidth);
    const LONG height = static_cast<LONG>(g_Graphics.m_PresentParams.BackBufferHeight);
    const RECT clipped{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, width),
                       std::min<LONG>(rect.bottom, height)};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) {
        Log(SRC_LOC, LOG_ERROR, u"test hook : region (%d, %d, %d, %d) is off the screen", rect.left, rect.top,
            rect.right, rect.bottom);
        return false;
    }
    IDirect3DSurface9* copy = nullptr;
    HRESULT hr = device ? device->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                              nullptr)
                        : E_FAIL;
    if (SUCCEEDED(hr)) hr = g_Graphics.CaptureScreenD3DX(copy);
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(hr)) hr = copy->LockRect(&locked, &clipped, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        unsigned long long sums[3] = {};
        for (LONG y = 0; y < clipped.bottom - clipped.top; ++y) {
            const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
            for (LONG x = 0; x < clipped.right - clipped.left; ++x) {
                DWORD pixel = 0;
                std::memcpy(&pixel, row + 4 * x, sizeof pixel);
                for (int c = 0; c < 3; ++c)
                    sums[c] += pixel >> (8 * c) & 0xFF;
            }
        }
        copy->UnlockRect();
        const unsigned long long n =
            static_cast<unsigned long long>(clipped.right - clipped.left) * (clipped.bottom - clipped.top);
        *colour = static_cast<DWORD>(sums[2] / n << 16 | sums[1] / n << 8 | sums[0] / n);
    } else {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"test hook : the screen can't be read");
    }
    if (copy) copy->Release();
    return SUCCEEDED(hr);
}

void LogScreenTestHook() {
    const char* text = std::getenv("TALVONEX_TEST_REGIONS");
    std::stringstream list(text ? text : "");
    std::string entry;
    while (std::getline(list, entry, ',')) {
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(entry.c_str(), "%d:%d:%d:%d", &x, &y, &w, &h) != 4 || w <= 0 || h <= 0) {
            Log(SRC_LOC, LOG_WARNING, u"test hook : region \"%s\" is not understood", Platform::Utf8ToUtf16(entry));
            continue;
        }
        DWORD colour = 0;
        if (ReadScreenMean(RECT{x, y, x + w, y + h}, &colour))
            Log(SRC_LOC, LOG_REPORT, u"test hook : region (%d, %d, %d, %d) mean 0x%06x", x, y, w, h, colour);
    }
}
