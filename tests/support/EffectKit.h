// Screen-effect tests: a task world whose draw functions reach the program's own device object,
// made headless, with the shared screen texture the effects draw from; a picture task under the
// effects that paints a known screen every frame; and the back buffer read back after a frame.
// The screen-effect option is on at both ends.
#pragma once

#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/TaskKit.h"

namespace TestSupport {

// The picture: red, with a white column at x 0..19 and a white 40 x 40 square at the centre
// (x 380..419, y 280..319).
constexpr DWORD EFFECT_PICTURE_RED = 0xFF0000;
constexpr DWORD EFFECT_PICTURE_WHITE = 0xFFFFFF;
// Effects drawn over the picture use a draw priority above it.
constexpr DWORD EFFECT_PICTURE_DRAW_PRIORITY = 1;
constexpr DWORD EFFECT_DRAW_PRIORITY = 100;

class CEffectWorld {
public:
    CEffectWorld();
    ~CEffectWorld();
    CEffectWorld(const CEffectWorld&) = delete;
    CEffectWorld& operator=(const CEffectWorld&) = delete;

    // One frame of ms of game time.
    bool Frame(DWORD ms);
    // A task that paints the picture, drawn first.
    void AddPicture();
    // The back buffer as 0xAARRGGBB, 800 a row.
    std::vector<DWORD> Screen();
    static DWORD At(const std::vector<DWORD>& screen, int x, int y) { return screen[y * 800 + x] & 0xFFFFFF; }

    // A pixel of the screen and the colour it should have (0xRRGGBB, within 2 a channel).
    struct SProbe {
        int x, y;
        DWORD colour;
    };
    static void ExpectProbes(const std::vector<DWORD>& screen, const std::vector<SProbe>& probes);

    CTaskWorld tasks;
    CGfxTestGraphics gfx{SGfxGraphicsOptions{.target = &g_Graphics}};
};

}  // namespace TestSupport
