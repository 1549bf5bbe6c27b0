/*
 * Reads the back buffer's pixels for test runs and writes them out as pictures. ReadScreenPixels
 * does the copying, and both the single-pixel query and the screenshots build on it.
 * TALVONEX_SCREENSHOT_ON picks who takes the screenshot: with a text in it, StepScreenshotTestHook
 * waits for a log line containing that text and may take a second shot later; without one,
 * WriteScreenshotTestHook takes it when called.
 */
#include "Common/main/ScreenTestHook.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/main/LogLineWatch.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"

// Goes through a system-memory surface, which the CPU can lock, and hands out 0xAARRGGBB values,
// top row first. The outputs are touched only once the lock has succeeded, so a failed call leaves
// them as they were.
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
            // Rows lie Pitch bytes apart, which can be more than their w * 4 bytes of pixels, so
            // they are copied one by one and end up in the vector without gaps.
            const auto* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
            std::memcpy(pixels->data() + static_cast<size_t>(y) * w, row,
                        static_cast<size_t>(w) * sizeof(DWORD));
        }
        copy->UnlockRect();
        *width = w;
        *height = h;
    }
    // Reached on failure too: the surface may exist although the capture or the lock failed.
    if (copy) copy->Release();
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"test hook : the screen can't be read : hr=0x%08x", hr);
    return S_OK;
}

// Copies the whole screen to get one pixel, so a call costs a full read-back. The result is
// 0xRRGGBB with alpha masked off; in an 800-wide screen, point (3, 2) is element 2 * 800 + 3 =
// 1603.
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

// An empty variable counts as unset, so callers need only test for null.
const char* InrScreenshotOn() {
    const char* text = std::getenv("TALVONEX_SCREENSHOT_ON");
    return text && *text ? text : nullptr;
}

// The back buffer as a binary PPM into the file at path; true when written.
bool InrWriteScreenshotTo(const char* path) {
    std::vector<DWORD> pixels;
    UINT width = 0, height = 0;
    if (FAILED(ReadScreenPixels(&pixels, &width, &height))) return false;
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    ppm.reserve(ppm.size() + pixels.size() * 3);
    // Each cast keeps the low byte: 0xFF112233 gives 0x11, 0x22, 0x33, the red, green, blue order
    // PPM wants, and alpha is dropped.
    for (const DWORD argb : pixels)
        ppm.append({static_cast<char>(argb >> 16), static_cast<char>(argb >> 8), static_cast<char>(argb)});
    const std::u16string name = Platform::Utf8ToUtf16(path);
    CRWFile file;
    HRESULT hr = file.Open(name.c_str(), false, true, true);
    if (SUCCEEDED(hr)) hr = file.Write(ppm.data(), static_cast<DWORD>(ppm.size()));
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"test hook : screenshot \"%s\" not written : hr=0x%08x", name.c_str(), hr);
        return false;
    }
    return true;
}

void InrWriteScreenshot() {
    const char* path = std::getenv("TALVONEX_SCREENSHOT");
    if (!path || !*path) return;
    if (InrWriteScreenshotTo(path))
        Log(SRC_LOC, LOG_REPORT, u"test hook : screenshot \"%s\" written", Platform::Utf8ToUtf16(path).c_str());
}

// The second shot's file and when it comes: a delay in game milliseconds after the first, or the
// first frame after the first shot in which the log got a line containing `on`. False (logged once
// when only half of it is given, both are, or the delay is not a number) when none is asked for.
bool InrSecondShot(const char** path, DWORD* delay, const char** on) {
    const char* file = std::getenv("TALVONEX_SCREENSHOT_AGAIN");
    const char* after = std::getenv("TALVONEX_SCREENSHOT_AFTER");
    const char* text = std::getenv("TALVONEX_SCREENSHOT_AGAIN_ON");
    const bool hasFile = file && *file, hasAfter = after && *after, hasText = text && *text;
    if (!hasFile && !hasAfter && !hasText) return false;
    char* end = nullptr;
    const unsigned long ms = hasAfter ? std::strtoul(after, &end, 10) : 0;
    // The end pointer is set only when a delay was given, hence the hasAfter guard before it is
    // read. "500ms" stops it at the "m" and is refused; a leading minus needs its own test, as
    // strtoul accepts one and wraps the value.
    if (!hasFile || hasAfter == hasText || (hasAfter && (*end != '\0' || after[0] == '-' || ms > 0xFFFFFFFFul))) {
        Log(SRC_LOC, LOG_ERROR,
            u"test hook : a second screenshot needs TALVONEX_SCREENSHOT_AGAIN and either TALVONEX_SCREENSHOT_AFTER "
            u"in milliseconds or TALVONEX_SCREENSHOT_AGAIN_ON : \"%s\", \"%s\", \"%s\"",
            Platform::Utf8ToUtf16(hasFile ? file : "").c_str(), Platform::Utf8ToUtf16(hasAfter ? after : "").c_str(),
            Platform::Utf8ToUtf16(hasText ? text : "").c_str());
        return false;
    }
    *path = file;
    *delay = static_cast<DWORD>(ms);
    *on = hasText ? text : nullptr;
    return true;
}

}  // namespace

void WriteScreenshotTestHook() {
    if (!InrScreenshotOn()) InrWriteScreenshot();
}

// Moves from waiting for the first line, to waiting for the second shot, to done. The state lives
// in statics, and one watch serves both waits in turn.
void StepScreenshotTestHook() {
    static const char* awaited = InrScreenshotOn();
    static CLogLineWatch watch;
    static bool written = false;
    // The second shot: game time, which is what scenes and scripts advance by, counted from the
    // first shot's frame on.
    static const char* againPath = nullptr;
    static DWORD againDelay = 0;
    static const char* againOn = nullptr;
    static const bool again = awaited && InrSecondShot(&againPath, &againDelay, &againOn);
    static bool againWritten = false;
    static ULONGLONG sinceFirst = 0;
    if (!awaited) return;
    if (written) {
        if (!again || againWritten) return;
        // Counting starts in the frame after the first shot: with a delay of 100 and 16 ms frames,
        // the seventh such frame reaches 112 and takes the shot.
        sinceFirst += GetFrameInput().gameDelta;
        if (againOn ? !watch.Seen() : sinceFirst < againDelay) return;
        // Set before the attempt, so a file that can't be written is not tried again every frame.
        againWritten = true;
        watch.Watch({});
        if (InrWriteScreenshotTo(againPath))
            Log(SRC_LOC, LOG_REPORT, u"test hook : screenshot \"%s\" written %llu ms after the first",
                Platform::Utf8ToUtf16(againPath).c_str(), sinceFirst);
        return;
    }
    // An empty text means the watch isn't armed yet; lines logged before this point don't count.
    if (watch.Text().empty()) watch.Watch(Platform::Utf8ToUtf16(awaited));
    if (!watch.Seen()) return;
    written = true;
    // Set up before the picture is written, so that a line logged during the writing already
    // counts for the second shot. With a delay instead of a text, this just ends the watching.
    watch.Watch(again && againOn ? Platform::Utf8ToUtf16(againOn) : std::u16string());
    InrWriteScreenshot();
}
