// Sound modules: small time-driven effects that a sound object runs every frame, each attached
// under a key. Two kinds exist: the null module (kind 0, no effect) and the volume fade
// (kind 100). Modules are made and destroyed by their kind's factory, which the sound manager
// keeps; a module remembers its factory as its release function. Main thread only.
#pragma once

#include <string>

#include "Platform/win/WinError.h"

class CSaveSync;

namespace AdvSound {

class CSndObject;
class CSndModule;

// Called with null: a new module of the factory's kind (null when out of memory). Called with a
// module: destroys it and answers null.
using SoundModuleFactory = CSndModule* (*)(CSndModule* module);

constexpr BYTE SND_MODULE_KIND_NULL = 0;
constexpr BYTE SND_MODULE_KIND_FADE = 100;
constexpr BYTE SND_MODULE_KIND_MAX = 100;
// The module flag set once the effect has ended; the object then releases the module.
constexpr DWORD SND_MODULE_FINISHED = 0x10;
// The key under which the request layer keeps a sound's running fade.
constexpr DWORD SND_FADE_KEY = 1;
// Fade flag: the fade stops the sound when it ends.
constexpr DWORD SND_FADE_STOP_AT_END = 0x1;

class CSndModule {
public:
    CSndModule() = default;
    virtual ~CSndModule() = default;
    CSndModule(const CSndModule&) = delete;
    CSndModule& operator=(const CSndModule&) = delete;

    // The save space a module reserves beyond its fixed 25 bytes (not always its parameter bytes).
    virtual DWORD GetDataSize() const = 0;
    // The parameters in one walk for both directions; read, taken only when the walk succeeds.
    // A failed walk answers E_FAIL.
    virtual HRESULT SyncParams(CSaveSync& s) = 0;
    // (Re)starts the effect: after attaching and after a restore.
    virtual HRESULT Start() = 0;
    // One line for diagnostics; false when it could not be made.
    virtual bool DebugText(std::u16string* out) const = 0;
    virtual BYTE GetKind() const = 0;
    virtual const WCHAR* GetName() const = 0;
    // Whether the effect stops its sound when it ends.
    virtual bool StopsAtEnd() const = 0;
    virtual bool IsRunning() const = 0;
    // Advances the effect by the frame time; false on failure.
    virtual bool Update(DWORD ms);

    // Hands the module to its release function (which destroys it); nothing without one.
    void Release();
    // The "Modl" block: tag, key, order, the parameters and a CRC of all of them. Read, a wrong
    // tag or CRC answers 0x8007049C, a short block E_FAIL.
    HRESULT SyncBlock(CSaveSync& s);

    bool IsFinished() const { return (m_Flags & SND_MODULE_FINISHED) != 0; }

    DWORD m_Flags = 0;
    DWORD m_Key = 0;
    DWORD m_Order = 0;  // modules update in ascending order
    SoundModuleFactory m_pfnRelease = nullptr;
    CSndObject* m_pOwner = nullptr;
};

class CSndModule_Null final : public CSndModule {
public:
    DWORD GetDataSize() const override { return 0; }
    HRESULT SyncParams(CSaveSync&) override { return S_OK; }
    HRESULT Start() override { return S_OK; }
    bool DebugText(std::u16string* out) const override;
    BYTE GetKind() const override { return SND_MODULE_KIND_NULL; }
    const WCHAR* GetName() const override { return u"null"; }
    bool StopsAtEnd() const override { return false; }
    bool IsRunning() const override { return false; }
};

// The parameters of a fade, in their saved order.
struct SSndFadeParams {
    LONG begin;  // volume 0..256
    LONG end;
    DWORD time;   // ms
    DWORD flags;  // SND_FADE_STOP_AT_END
};
constexpr DWORD SND_FADE_PARAMS_SIZE = 16;

// Moves its sound's volume from begin to end over the time, in steps of 1/256 of the way.
class CSndModule_FX_Fade final : public CSndModule {
public:
    DWORD GetDataSize() const override { return 12; }
    HRESULT SyncParams(CSaveSync& s) override;
    // Progress 0 and the owner's volume at the beginning; 0x80040203 without an owner.
    HRESULT Start() override;
    bool DebugText(std::u16string* out) const override;
    BYTE GetKind() const override { return SND_MODULE_KIND_FADE; }
    const WCHAR* GetName() const override { return u"FX_Fade"; }
    bool StopsAtEnd() const override { return (m_Params.flags & SND_FADE_STOP_AT_END) != 0; }
    bool IsRunning() const override { return m_Progress < m_Params.time; }
    // At the end: the end volume, the finished flag, and the owner stopped when asked.
    bool Update(DWORD ms) override;

    const SSndFadeParams& GetParams() const { return m_Params; }
    DWORD GetProgress() const { return m_Progress; }

private:
    SSndFadeParams m_Params{};
    DWORD m_Progress = 0;  // ms, not saved
};

CSndModule* SndModuleFactory_Null(CSndModule* module);
CSndModule* SndModuleFactory_FX_Fade(CSndModule* module);

}  // namespace AdvSound
