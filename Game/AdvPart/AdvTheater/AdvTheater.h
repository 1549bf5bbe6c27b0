// What the theater task and the scenario's theater commands see of the theater's stage: its
// script, the anchor the scenario meets it at, the skip flag, and the per-frame update and draw.
#pragma once

#include "Platform/win/WinTypes.h"

namespace AdvPart {

class IAdvTheater {
public:
    virtual ~IAdvTheater() = default;
    // Everything released, then the stage player and the shared camera back to their defaults.
    virtual HRESULT Reset() = 0;
    // The script unloaded and every actor and stage object released.
    virtual HRESULT Release() = 0;
    // The previous script goes first (actors and scene with it); null name: E_INVALIDARG.
    virtual HRESULT LoadScript(const WCHAR* name) = 0;
    virtual HRESULT UnloadScript() = 0;
    virtual bool IsScriptEnded() = 0;
    virtual HRESULT NotImplementedA() = 0;
    virtual HRESULT NotImplementedB(DWORD a, DWORD b) = 0;
    // The anchor id, -1 when none.
    virtual INT GetAnchor() = 0;
    virtual bool HasAnchor() = 0;
    // An anchor is set and it is 0 (any id) or this id.
    virtual bool IsAnchorReached(DWORD id) = 0;
    virtual void ClearAnchor() = 0;
    virtual void SetAnchor(INT id) = 0;
    // While set, the theater's waits end at once.
    virtual void SetSkip(bool on) = 0;
    virtual bool IsSkipping() = 0;
    virtual HRESULT Update(DWORD elapsedMs) = 0;
    virtual HRESULT Draw() = 0;
    virtual HRESULT NotifyDeviceLost() = 0;
    virtual HRESULT NotifyDeviceReset() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
    virtual HRESULT RequestTextureRestore() = 0;
    virtual bool GetUserFlag() = 0;
    virtual void SetUserFlag(bool on) = 0;
    virtual void ResetParam() = 0;
    virtual void Reserved() = 0;
};

}  // namespace AdvPart
