// The boot settings' test of a device type's caps: what the engine cannot run without.
#pragma once

#include "Platform/gfx/D3D9.h"

// False when the caps lack blend operations, 1024x1024 textures, one stream with a stride of 128
// or one render target; each shortfall is logged ("no support : ..."). Fewer than two texture
// stages and no StretchRect from textures are logged too but still answer true. userValue is not
// used. Null caps: logged, false.
bool CheckBootDeviceCaps(const D3DCAPS9* caps, DWORD userValue);
