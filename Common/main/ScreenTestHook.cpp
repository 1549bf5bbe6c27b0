#include "Common/main/ScreenTestHook.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/main/LogLineWatch.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"

HRESULT ReadScreenPixels(std::vector<DWORD>* pixels, UINT* width, UINT* height) {
    if (!pixels || !width || !height) return LogAndPass(SRC_LOC, E_INVALIDARG);
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    if (!device) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"test hook : no device to read the screen of");
    const UINT w = g_Graphics.m_PresentParams.BackBufferWidth;
    const UINT h = g_Graphics.m_PresentParams.BackBufferHeight;
    IDirect3DSurface9* copy = nullptr;
    HRESULT hr =
        device->CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (SUCCEEDED(hr)) hr = g_Graphics.CaptureScreenD3DX(copy);
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(hr)) hr = copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        pixels->resize(static_cast<size_t>(w) * h);
        for (UINT y = 0; y < h; ++y) {
            const auto* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
            std::memcpy(pixels->data() + static_cast<size_t>(y) * w, row,
                        static_cast<size_t>(w) * sizeof(DWORD));
        }
        copy->UnlockRect();
        *width = w;
        *height = h;
    }
    if (copy) copy->Release();
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"test hook : the screen can't be read : hr=0x%08x", hr);
    return S_OK;
}

HRESULT ReadScreenPixel(INT x, INT y, DWORD* rgb) {
    if (!rgb) return LogAndPass(SRC_LOC, E_INVALIDARG);
    std::vector<DWORD> pixels;
    UINT width = 0, height = 0;
    const HRESULT hr = ReadScreenPixels(&pixels, &width, &height);
    if (FAILED(hr)) return hr;
    if (x < 0 || y < 0 || static_cast<UINT>(x) >= width || static_cast<UINT>(y) >= height)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"test hook : pixel (%d, %d) lies outside the %u x %u screen",
                     x, y, width, height);
    *rgb = pixels[static_cast<size_t>(y) * width + static_cast<UINT>(x)] & 0xFFFFFF;
    return S_OK;
}

namespace {

const char* InrScreenshotOn() {
    const char* text = std::getenv("TALVONEX_SCREENSHOT_ON");
    return text && *text ? text : nullptr;
}

void InrWriteScreenshot() {
    const char* path = std::getenv("TALVONEX_SCREENSHOT");
    if (!path || !*path) return;
    std::vector<DWORD> pixels;
    UINT width = 0, height = 0;
    if (FAILED(ReadScreenPixels(&pixels, &width, &height))) return;
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    ppm.reserve(ppm.size() + pixels.size() * 3);
    for (const DWORD argb : pixels)
        ppm.append({static_cast<char>(argb >> 16), static_cast<char>(argb >> 8), static_cast<char>(argb)});
    const std::u16string name = Platform::Utf8ToUtf16(path);
    CRWFile file;
    HRESULT hr = file.Open(name.c_str(), false, true, true);
    if (SUCCEEDED(hr)) hr = file.Write(ppm.data(), static_cast<DWORD>(ppm.size()));
    if (FAILED(hr))
        Log(SRC_LOC, LOG_ERROR, u"test hook : screenshot \"%s\" not written : hr=0x%08x", name.c_str(), hr);
    else
        Log(SRC_LOC, LOG_REPORT, u"test hook : screenshot \"%s\" written", name.c_str());
}

}  // namespace

void WriteScreenshotTestHook() {
    if (!InrScreenshotOn()) InrWriteScreenshot();
}

void StepScreenshotTestHook() {
    static const char* awaited = InrScreenshotOn();
    static CLogLineWatch watch;
    static bool written = false;
    if (!awaited || written) return;
    if (watch.Text().empty()) watch.Watch(Platform::Utf8ToUtf16(awaited));
    if (!watch.Seen()) return;
    written = true;
    watch.Watch({});
    InrWriteScreenshot();
}
