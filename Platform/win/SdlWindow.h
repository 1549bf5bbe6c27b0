// What the rest of the platform layer needs of a window: its SDL window, and how a picture
// scaled into it lands there and maps to client coordinates.
#pragma once

#include "Platform/win/WinTypes.h"

struct SDL_Window;

namespace Platform {

// The SDL window behind a window of this layer (made with SDL_WINDOW_OPENGL); null for a null,
// unknown or destroyed window. It lives until DestroyWindow has sent WM_NCDESTROY. SDL calls on
// it belong on the window's thread.
SDL_Window* GetSdlWindow(HWND window);

// While the SDL window is full screen, its client area is a picture of width x height pixels
// scaled as large as fits with its aspect kept and centred (as the Direct3D stand-in presents
// its back buffer): GetClientRect answers the picture's size, and mouse messages, ClientToScreen
// and ScreenToClient go through the same scaling. 0 x 0 (the default) makes the client area the
// whole SDL window again. FALSE for a window that does not exist.
BOOL SetWindowPictureSize(HWND window, UINT width, UINT height);

// Where a picture of sourceWidth x sourceHeight lands in a drawable of destWidth x destHeight: as large
// as fits with its aspect ratio kept, centred, in drawable pixels with the top row 0. The Direct3D
// stand-in presents its back buffer by this rule, and the window maps the pointer back by it.
RECT LetterboxRect(UINT sourceWidth, UINT sourceHeight, UINT destWidth, UINT destHeight);

// Counts the events after which a window may no longer show what was last presented into it
// (shown, exposed, resized, restored), so that a present that would change nothing still draws.
ULONGLONG WindowPictureLosses();

}  // namespace Platform
