// What the rest of the platform layer needs of a window: its SDL window, and how a picture
// scaled into it maps to client coordinates.
#pragma once

#include "Platform/win/WinTypes.h"

struct SDL_Window;

namespace Platform {

// The SDL window behind a window of this layer (made with SDL_WINDOW_OPENGL); null for a null,
// unknown or destroyed window. It lives until DestroyWindow has sent WM_NCDESTROY. SDL calls on
// it belong on the window's thread. The shape fits Platform::GfxWindowResolver.
SDL_Window* GetSdlWindow(HWND window);

// While the SDL window is full screen, its client area is a picture of width x height pixels
// scaled as large as fits with its aspect kept and centred (as the Direct3D stand-in presents
// its back buffer): GetClientRect answers the picture's size, and mouse messages, ClientToScreen
// and ScreenToClient go through the same scaling. 0 x 0 (the default) makes the client area the
// whole SDL window again. FALSE for a window that does not exist.
BOOL SetWindowPictureSize(HWND window, UINT width, UINT height);

}  // namespace Platform
