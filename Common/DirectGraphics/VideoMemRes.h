// A video-memory resource: what the device object drives through a lost device and a reset.
// Video textures and video surfaces implement it; the device object registers each one it makes
// and unregisters it when it releases it.
#pragma once

#include "Platform/win/WinError.h"

class CGraphics;

class CVideoMemRes {
public:
    CVideoMemRes() = default;
    // Detaches the resource from the device object it is attached to, when there is one.
    virtual ~CVideoMemRes();
    CVideoMemRes(const CVideoMemRes&) = delete;
    CVideoMemRes& operator=(const CVideoMemRes&) = delete;

    // Releases the Direct3D object before a reset; 1 when there was nothing to do.
    virtual HRESULT ResOnLostDevice(CGraphics* graphics) = 0;
    // Makes the Direct3D object again after a reset and refills or clears it; 1 when skipped.
    virtual HRESULT ResOnResetDevice(CGraphics* graphics) = 0;
    // Writes 0; E_INVALIDARG for a null output.
    virtual HRESULT ResQueryReserved(WORD* out) = 0;
    // Bytes of video memory that the resource accounts for.
    virtual DWORD ResGetMemorySize() = 0;

protected:
    CGraphics* m_pAttached = nullptr;
};

// The shared answer of ResQueryReserved.
HRESULT ResQueryReserved(WORD* out);
