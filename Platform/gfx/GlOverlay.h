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

}  // namespace Platform
