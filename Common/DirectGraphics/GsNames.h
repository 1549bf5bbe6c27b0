// Names and filter states that the device object, surfaces and textures put into their log lines
// and sampler states: the bit depth of a format, the name of a pool, and the sampler states of a
// filter index (0 to 6). Internal to the graphics wrappers.
#pragma once

#include "Platform/gfx/D3D9.h"

inline const WCHAR* InrFormatDepthName(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R8G8B8:
            return u"24 bit";
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return u"32 bit";
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A4R4G4B4:
            return u"16 bit";
        default:
            return u"unknown";
    }
}

inline const WCHAR* InrPoolName(D3DPOOL pool) {
    switch (pool) {
        case D3DPOOL_DEFAULT:
            return u"Default";
        case D3DPOOL_MANAGED:
            return u"Managed";
        case D3DPOOL_SYSTEMMEM:
            return u"SystemMem";
        case D3DPOOL_SCRATCH:
            return u"Scratch";
        default:
            return u"unknown";
    }
}

// Magnification, minification and max anisotropy of a filter index; false for 7 and above.
inline bool InrFilterStates(DWORD index, DWORD* magnification, DWORD* minification, DWORD* maxAnisotropy) {
    if (index > 6) return false;
    *magnification = index == 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    *minification = index == 0 ? D3DTEXF_POINT : index == 1 ? D3DTEXF_LINEAR : D3DTEXF_ANISOTROPIC;
    *maxAnisotropy = index < 2 ? 1u : 1u << (index - 1);
    return true;
}
