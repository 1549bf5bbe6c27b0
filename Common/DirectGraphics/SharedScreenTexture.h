// The shared screen work texture (1024 x 1024 render target) that captures, transitions, screen
// effects, the message windows and the 3D scenes draw into. The start-up chain makes it
// (InitialStateBoot) and the shutdown releases it; null before and after. Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

class CVTexture;

constexpr UINT SHARED_SCREEN_TEXTURE_SIZE = 1024;

extern CVTexture* SharedScreenTexture;
