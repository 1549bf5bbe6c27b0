// Uploads beyond what the Direct3D 9 device interface offers.
#pragma once

#include "Platform/gfx/D3D9.h"

namespace Platform {

// Copies a rectangle of a system-memory surface (the whole of it without one) to a point of a
// default-pool texture level of the same format, as the device's UpdateSurface: no dirty region
// is read or changed. D3DERR_INVALIDCALL for a device this layer did not make, a rectangle that
// does not fit either surface, another format or a locked surface.
HRESULT GfxUpdateSurface(IDirect3DDevice9* device, IDirect3DSurface9* source, const RECT* sourceRect,
                         IDirect3DSurface9* dest, const POINT* destPoint);

// A number no other texture of this layer has had or will have (0 for a null texture or one this
// layer did not make): a texture made again after a reset or a temporary release has a new one.
ULONGLONG GfxTextureSerial(IDirect3DTexture9* texture);

}  // namespace Platform
