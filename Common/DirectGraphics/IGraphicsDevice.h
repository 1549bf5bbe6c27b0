// What the task controller needs of the graphics device: the frame set-up, scenes, the lost
// and reset steps, temporary releases and the copies of a finished frame. The device object
// (`CGraphics`) implements it; the operations carry its names and results.
#pragma once

#include "Platform/win/WinError.h"

class CTexture;
class CSurface;

// State flags of the device.
constexpr DWORD GRAPHICS_CHANGING = 0x1;              // a screen-mode change or reset is running
constexpr DWORD GRAPHICS_LOST = 0x2;                  // the device is lost
constexpr DWORD GRAPHICS_RESET_DONE = 0x4;            // reset since the frame loop last looked
constexpr DWORD GRAPHICS_TEMP_RELEASE_PENDING = 0x8;  // a temporary release is pending

class IGraphicsDevice {
public:
    virtual ~IGraphicsDevice() = default;

    // Whether a Direct3D device exists.
    virtual bool HasDevice() = 0;
    virtual DWORD GetStateFlags() = 0;
    virtual void ClearStateFlags(DWORD flags) = 0;

    // Frame set-up at the start of every draw pass.
    virtual bool ResetViewport() = 0;
    virtual void ApplyDefaultStates() = 0;
    virtual void SetDefaultTransforms() = 0;
    virtual HRESULT ClearScreen() = 0;

    // Every draw function brackets its drawing with these.
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;

    // With multisampling, copies the multisampled target onto the back buffer.
    virtual HRESULT ResolveRenderTarget() = 0;
    // Updates the lost flag: a failure marks the device lost, success clears the mark.
    virtual HRESULT TestCooperativeLevel() = 0;
    // Restores a lost device in the current mode; 0 while it cannot be reset yet.
    virtual HRESULT TryRestoreDevice(bool force) = 0;
    // Carries out the temporary releases that textures and surfaces asked for.
    virtual HRESULT ProcessTempReleases() = 0;

    // Copies the back buffer into level 0 of the texture (the render target resolved first).
    virtual HRESULT CopyScreenToTexture(CTexture* texture) = 0;
    // Copies the back buffer into the surface.
    virtual HRESULT CopyScreenToSurface(CSurface* surface) = 0;
};
