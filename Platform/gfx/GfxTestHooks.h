// Test hooks of the Direct3D stand-in: they drive the lost-device and failure paths that real hardware
// gives only by chance. Each answers D3DERR_INVALIDCALL for a device that this layer did not make.
#pragma once

#include "Platform/gfx/D3D9.h"

namespace Platform {

// The device becomes lost: TestCooperativeLevel answers D3DERR_DEVICELOST lostAnswers times, then
// D3DERR_DEVICENOTRESET until a Reset succeeds. Present answers D3DERR_DEVICELOST meanwhile.
HRESULT GfxLoseDevice(IDirect3DDevice9* device, UINT lostAnswers);

// The next count calls of Reset fail with failure (after the usual checks); the device stays lost.
HRESULT GfxFailNextResets(IDirect3DDevice9* device, UINT count, HRESULT failure = D3DERR_DEVICELOST);

// The next count default-pool creations (textures, render targets, depth and plain surfaces) fail
// with D3DERR_OUTOFVIDEOMEMORY.
HRESULT GfxFailNextVideoAllocations(IDirect3DDevice9* device, UINT count);

// Texels copied from the CPU into OpenGL since the device was made (UpdateTexture, unlocks of
// default-pool surfaces, D3DX writes).
ULONGLONG GfxUploadedTexels(IDirect3DDevice9* device);

// Bytes of OpenGL storage the device's surfaces and textures hold now, the back buffer and its depth
// included. A default-pool object gets its storage, cleared, when first used (drawn with, drawn
// into, written or read), not when made.
ULONGLONG GfxGlStorageBytes(IDirect3DDevice9* device);

// Presents that reached the window. A Present of a frame equal to the one on screen (the same
// clears and draws from a clear of the whole back buffer, nothing else drawn or written meanwhile)
// answers D3D_OK without reaching it.
ULONGLONG GfxShownFrames(IDirect3DDevice9* device);

// The part of the back buffer that the last Present reaching the window drew: all of it, or, for a
// frame whose record differs from the one on screen only in where and what pre-transformed draws
// put (the same states, clears and draw count), the old and new boxes of the draws that changed.
HRESULT GfxLastRedrawnRect(IDirect3DDevice9* device, RECT* rect);

// The recorded clears and draws that the last replay of a frame drew: all of them, or, over a
// still picture where the same draws change from frame to frame, those from the first that changed
// on, the ones beneath it copied in as the previous frame left them.
HRESULT GfxLastReplayedCommands(IDirect3DDevice9* device, size_t* count);

// The window's picture at client pixel (x, y), row 0 at the top, as 0xAARRGGBB: what the last
// Present left there, which a headless window keeps. D3DERR_INVALIDCALL outside the window's
// drawing surface. Device thread only.
HRESULT GfxWindowPixel(IDirect3DDevice9* device, UINT x, UINT y, D3DCOLOR* pixel);

// OpenGL errors seen so far. The layer should never hand OpenGL a call it refuses, so tests expect 0.
ULONGLONG GfxGlErrorCount(IDirect3DDevice9* device);

// OpenGL programs the device has linked, one per fixed-function state key, each when a draw first
// needs it: a frame that repeats the states of an earlier one links none.
ULONGLONG GfxCompiledPrograms(IDirect3DDevice9* device);

// Hands OpenGL the draws the device keeps for the frame so far, without waiting for them: what
// the frame's draw calls cost on the calling thread once they reach OpenGL, which Present would
// otherwise pay. Device thread only.
HRESULT GfxSubmit(IDirect3DDevice9* device);

// Waits until OpenGL has finished every command given so far (benchmarks tell the layer's own time
// from the rasteriser's with it). Device thread only.
HRESULT GfxWaitIdle(IDirect3DDevice9* device);

}  // namespace Platform
