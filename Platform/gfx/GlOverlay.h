// Drawing over the device's picture with OpenGL of one's own, for what lies above the game (the
// overlay dialogs). Device thread only.
#pragma once

#include <functional>

#include "Platform/gfx/D3D9.h"

namespace Platform {

// Runs draw with the device's context current and its back buffer bound as the draw framebuffer
// (row 0 of the framebuffer is the top of the picture). draw must leave every other OpenGL state
// as it found it. Answers D3DERR_INVALIDCALL for a device this layer did not make, a lost device
// or another thread.
HRESULT GfxDrawOverBackBuffer(IDirect3DDevice9* device, const std::function<void(UINT width, UINT height)>& draw);

// The overlay layer: a picture of the back buffer's size that the device keeps, premultiplied by
// its alpha (what OpenGL blending with ImGui's functions leaves over transparent black), put over
// `at` (back-buffer pixels) of the frame as one of its draws. draw runs as above, with the layer's
// framebuffer bound and cleared to transparent, when `changed` or when the layer is new (the first
// call, after a reset or at a new back-buffer size); otherwise the kept picture is put over again.
// An unchanged game frame under an unchanged layer is then left out as any unchanged frame is,
// where drawing over the back buffer every frame would have it drawn in full each time.
HRESULT GfxDrawOverlayLayer(IDirect3DDevice9* device, bool changed, const RECT& at,
                            const std::function<void(UINT width, UINT height)>& draw);

}  // namespace Platform
