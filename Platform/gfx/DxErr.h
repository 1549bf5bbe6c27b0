// Symbolic names of HRESULTs for log lines: the Direct3D, D3DX and DirectSound families,
// the common E_ codes and the Win32 errors the program meets (raw and as HRESULTs).
// Codes without a name (the program's own among them) are named by their hexadecimal value.
#pragma once

#include "Platform/win/WinTypes.h"

// The answer stays valid until the calling thread asks again.
const WCHAR* DXGetErrorStringW(HRESULT hr);
inline const WCHAR* DXGetErrorString(HRESULT hr) {
    return DXGetErrorStringW(hr);
}
