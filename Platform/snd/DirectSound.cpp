/*
 * Creates the sound objects callers work with and answers the device and codec counts.
 * DirectSoundCreate acquires the output device and wraps it in a CDirectSound, which passes it on
 * to the secondary buffers it creates; a primary buffer refers back to the CDirectSound instead.
 * The three creating calls share one order: clear the result, check the arguments, let TakeFailure
 * end the call with an error code, then allocate. The cooperative level set on CDirectSound
 * decides later whether the primary buffer accepts a format.
 */
#include <atomic>
#include <new>
#include <string>

#include "Platform/snd/SndDevice.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/RefCount.h"

namespace Platform::Snd {

namespace {

// The block size must agree with the other fields: 2 channels of 16 bits need 2 * 16 / 8 = 4. That
// also keeps it above zero, which the remainder by nBlockAlign in CreateSoundBuffer depends on.
bool InrValidFormat(const WAVEFORMATEX* f) {
    return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec >= 100 &&
           f->nSamplesPerSec <= 200000 && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

// Starts with one reference, owned by whoever created it. The private destructor leaves Release as
// the way to destroy it, and the shared pointer keeps the device alive for as long as the object
// exists.
class CDirectSound final : public IDirectSound {
public:
    explicit CDirectSound(std::shared_ptr<CDevice> device) : m_device(std::move(device)) {}

    ULONG AddRef() override { return m_refs.Add(); }
    ULONG Release() override {
        return m_refs.Release([this] { delete this; });
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer) override;
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out) override;
    HRESULT SetCooperativeLevel(HWND, DWORD level) override {
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        m_level = level;
        return DS_OK;
    }
    DWORD Level() const { return m_level; }

private:
    ~CDirectSound() = default;

    CAtomicRefCount m_refs{1};
    // Stays 0, below DSSCL_NORMAL, until SetCooperativeLevel succeeds. Atomic because one thread
    // may set it while a primary buffer reads it on another.
    std::atomic<DWORD> m_level{0};
    const std::shared_ptr<CDevice> m_device;
};

// The primary buffer: it only keeps and logs the output format.
class CPrimaryBuffer final : public IDirectSoundBuffer {
public:
    // The reference keeps the owner alive for SetFormat, which reads its level, even after the
    // caller has released its own IDirectSound. The destructor gives it back.
    explicit CPrimaryBuffer(CDirectSound* owner) : m_owner(owner) { m_owner->AddRef(); }

    ULONG AddRef() override { return m_refs.Add(); }
    ULONG Release() override {
        return m_refs.Release([this] { delete this; });
    }
    HRESULT QueryInterface(const GUID&, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return DSERR_NOINTERFACE;
    }
    HRESULT GetCurrentPosition(DWORD*, DWORD*) override { return DSERR_INVALIDCALL; }
    // Play is refused here, so neither the playing nor the looping flag can be set.
    HRESULT GetStatus(DWORD* status) override {
        if (!status) return DSERR_INVALIDPARAM;
        *status = 0;
        return DS_OK;
    }
    HRESULT GetVolume(LONG*) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT GetPan(LONG*) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Play(DWORD, DWORD, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT SetFormat(const WAVEFORMATEX* format) override {
        if (!InrValidFormat(format)) return DSERR_INVALIDPARAM;
        // Levels 0 (not set yet) and DSSCL_NORMAL are refused; DSSCL_PRIORITY and above pass. A
        // bad format is reported first, whatever the level.
        if (m_owner->Level() < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
        return DS_OK;
    }
    HRESULT SetVolume(LONG) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT SetPan(LONG) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT Stop() override { return DS_OK; }

private:
    ~CPrimaryBuffer() { m_owner->Release(); }

    CAtomicRefCount m_refs{1};
    CDirectSound* const m_owner;
};

HRESULT CDirectSound::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!desc || desc->dwSize != sizeof(DSBUFFERDESC) || outer) return DSERR_INVALIDPARAM;
    HRESULT failure = DS_OK;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        // A primary buffer is described without size or format; its format comes later through
        // SetFormat.
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
        if (TakeFailure(ESndCall::CreateSoundBuffer, &failure)) return failure;
        *out = new (std::nothrow) CPrimaryBuffer(this);
        return *out ? DS_OK : DSERR_OUTOFMEMORY;
    }
    const WAVEFORMATEX* format = desc->lpwfxFormat;
    if (!format) return DSERR_INVALIDPARAM;
    if (!InrValidFormat(format)) return DSERR_BADFORMAT;
    const DWORD size = desc->dwBufferBytes;
    // The size must hold whole sample frames: with a 4-byte block, 4410 bytes leave a remainder of
    // 2 and are refused, while 4412 pass.
    if (size < DSBSIZE_MIN || size > DSBSIZE_MAX || size % format->nBlockAlign != 0)
        return DSERR_INVALIDPARAM;
    // Asked after the argument checks, so a bad description still gets its own error code.
    if (TakeFailure(ESndCall::CreateSoundBuffer, &failure)) return failure;
    // Exceptions must not cross this interface. When the constructor throws bad_alloc the
    // assignment doesn't happen, so the caller's pointer stays null.
    try {
        *out = new CSecondaryBuffer(m_device, *format, desc->dwFlags, size, nullptr);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}

HRESULT CDirectSound::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // The cast gives null both for a null pointer and for a buffer of another class, so one test
    // covers both.
    auto* source = dynamic_cast<CSecondaryBuffer*>(original);
    if (!source) return DSERR_INVALIDCALL;  // a primary buffer, or none
    HRESULT failure = DS_OK;
    if (TakeFailure(ESndCall::DuplicateSoundBuffer, &failure)) return failure;
    try {
        *out = source->Duplicate();
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}

}  // namespace

}  // namespace Platform::Snd

HRESULT DirectSoundCreate(const GUID* device, IDirectSound** out, void* outer) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (device || outer) return DSERR_INVALIDPARAM;
    HRESULT hr = DS_OK;
    if (Platform::Snd::TakeFailure(Platform::ESndCall::DirectSoundCreate, &hr)) return hr;
    // On failure Acquire's null result ends the call, with the code it left in hr as the answer.
    auto shared = Platform::Snd::CDevice::Acquire(&hr);
    if (!shared) return hr;
    *out = new (std::nothrow) Platform::Snd::CDirectSound(std::move(shared));
    return *out ? DS_OK : DSERR_OUTOFMEMORY;
}

UINT waveOutGetNumDevs() {
    // A forced count of 0 or more wins, so 0 can imitate a machine without sound; a negative one
    // means the real devices are asked.
    const int forced = Platform::Snd::TestDeviceCount();
    if (forced >= 0) return static_cast<UINT>(forced);
    if (Platform::Snd::CDevice::Current()) return 1;
    // The names of the output devices, one after another, ending with an empty one.
    const ALCchar* names = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    UINT count = 0;
    // Each step skips a name and its terminator; the empty name ends the walk. "A", "B" and the
    // empty one give 2, and a null list gives 0.
    for (const ALCchar* p = names; p && *p; p += std::char_traits<char>::length(p) + 1)
        ++count;
    return count;
}

// A forced count, 0 included, replaces the usual answer of 1. The result is written as a DWORD, so
// out must point to one.
MMRESULT acmMetrics(HACMOBJ object, UINT metric, void* out) {
    if (object) return MMSYSERR_INVALHANDLE;
    if (metric != ACM_METRIC_COUNT_DRIVERS || !out) return MMSYSERR_INVALPARAM;
    const int forced = Platform::Snd::TestCodecCount();
    *static_cast<DWORD*>(out) = forced >= 0 ? static_cast<DWORD>(forced) : 1;
    return MMSYSERR_NOERROR;
}
