// How the Direct3D stand-in finds the window it draws into.
//
// CreateDevice and Reset take the present parameters' hDeviceWindow, or the focus window when that is
// null, and ask the resolver installed here for its SDL window. A null handle, no resolver, or a handle
// the resolver answers null for gives the device a hidden window of its own of the back-buffer size:
// that is how headless runs and tests draw.
//
// A resolved window must have been made with SDL_WINDOW_OPENGL. The device makes an OpenGL 3.3 core
// context on it, current on the device thread. It never moves or resizes a resolved window; Windowed
// FALSE switches it to desktop full screen and TRUE back. The back buffer keeps its own size and is
// scaled into the window's drawable at Present with GfxLetterboxRect, which is also how mouse positions
// are mapped back to back-buffer pixels.
#pragma once

#include "Platform/win/WinTypes.h"

struct SDL_Window;

namespace Platform {

using GfxWindowResolver = SDL_Window* (*)(HWND window);

// Installed once by the owner of the main window, before CreateDevice; null removes it.
void GfxSetWindowResolver(GfxWindowResolver resolver);

// Where a picture of sourceWidth x sourceHeight lands in a drawable of destWidth x destHeight: as large
// as fits with its aspect ratio kept, centred, in drawable pixels with the top row 0.
RECT GfxLetterboxRect(UINT sourceWidth, UINT sourceHeight, UINT destWidth, UINT destHeight);

}  // namespace Platform
