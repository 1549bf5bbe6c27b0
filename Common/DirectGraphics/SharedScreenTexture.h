// The shared screen work texture: one 1024 x 1024 render-target texture that captures,
// transitions, effects, the message windows and the 3D scenes copy the screen into and draw
// back. Made by the start-up chain's first state, released at shutdown; null outside that span.
// Main thread only.
#pragma once

#include "Platform/win/WinError.h"

class CGraphics;
class CVTexture;

constexpr UINT SHARED_SCREEN_TEXTURE_SIZE = 1024;

extern CVTexture* g_SharedScreenTexture;

// Makes it on the device in the back-buffer format, which a screen capture
// (CGraphics::CaptureScreenToTexture) needs; the creation's error otherwise.
HRESULT CreateSharedScreenTexture(CGraphics* graphics);
// Releases it when it exists.
void ReleaseSharedScreenTexture(CGraphics* graphics);
