// DirectSound in the shape the engine calls it, played through OpenAL Soft; with the wave-out
// device count and the codec-driver count that the sound start asks first.
//
// Values keep DirectSound's numbers (flags, HRESULTs) because they reach logs.
//
// What a caller may rely on beyond the DirectSound contract:
// - One output device, the default one, shared by every IDirectSound object. When it cannot be
//   opened, waveOutGetNumDevs answers 0 and DirectSoundCreate DSERR_NODRIVER: a machine without
//   sound is a normal case.
// - Secondary buffers are plain memory written through Lock/Unlock; duplicates share it and have
//   their own play cursor, volume and pan. Formats: PCM, 8 or 16 bits, 1 or 2 channels.
// - One pump thread feeds each playing buffer to the device in chunks of 20 ms, up to 160 ms
//   ahead of the play cursor; the play cursor moves by the samples really played. Notification
//   events are set as the play cursor passes their offsets, at the pump's pace (it looks when the
//   next offset is due, by the source's play position, which moves a mixing period at a time). Data written less than 160 ms ahead of the play cursor may not be heard.
// - A one-shot buffer that reaches its end stops with its play cursor at 0. Stop is synchronous:
//   once it returns the buffer neither advances nor notifies.
// - Volume is hundredths of a decibel (DSBVOLUME_MIN silent) and changes the output at once; a
//   pan attenuates the opposite channel by as many hundredths, from the next queued chunk.
// - The primary buffer only records and logs its format (to the debugger output).
// - The window given to SetCooperativeLevel is not used.
#pragma once

#include "Platform/win/Unknown.h"
#include "Platform/win/WinError.h"

constexpr HRESULT MakeDsHr(std::uint32_t code) {
    return MakeHr(0x88780000u | code);
}
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_ALLOCATED = MakeDsHr(10);
constexpr HRESULT DSERR_CONTROLUNAVAIL = MakeDsHr(30);
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_INVALIDCALL = MakeDsHr(50);
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT DSERR_PRIOLEVELNEEDED = MakeDsHr(70);
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_BADFORMAT = MakeDsHr(100);
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_NODRIVER = MakeDsHr(120);
constexpr HRESULT DSERR_UNINITIALIZED = MakeDsHr(170);
constexpr HRESULT DSERR_NOINTERFACE = E_NOINTERFACE;

constexpr WORD WAVE_FORMAT_PCM = 1;

#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr DWORD DSBCAPS_STATIC = 0x2;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x8;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;

constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_CENTER = 0;
constexpr LONG DSBPAN_RIGHT = 10000;

constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;

constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSSCL_EXCLUSIVE = 3;
constexpr DWORD DSSCL_WRITEPRIMARY = 4;

struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
};

struct DSBPOSITIONNOTIFY {
    DWORD dwOffset;
    HANDLE hEventNotify;
};
constexpr DWORD DSBNOTIFICATIONS_MAX = 100000;

// QueryInterface of a secondary buffer answers this one.
extern const GUID IID_IDirectSoundNotify;

class IDirectSoundNotify : public IUnknown {
public:
    // Offsets in bytes, each below the buffer size; a buffer keeps only its latest list.
    virtual HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) = 0;
};

class IDirectSoundBuffer : public IUnknown {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    virtual HRESULT GetPan(LONG* pan) = 0;
    // Two regions when the range wraps past the end (the second is null otherwise).
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                         DWORD* secondBytes, DWORD flags) = 0;
    virtual HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD playCursor) = 0;
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT SetPan(LONG pan) = 0;
    virtual HRESULT Stop() = 0;
};

class IDirectSound : public IUnknown {
public:
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer) = 0;
    virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
};

// A null device means the default one (the only one offered).
HRESULT DirectSoundCreate(const GUID* device, IDirectSound** out, void* outer);

using MMRESULT = UINT;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

UINT waveOutGetNumDevs();

struct HACMOBJ__;
using HACMOBJ = HACMOBJ__*;
constexpr UINT ACM_METRIC_COUNT_DRIVERS = 1;
// Only the driver count of the whole system (a null object) is answered; the program decodes
// its own streams, so there is always one.
MMRESULT acmMetrics(HACMOBJ object, UINT metric, void* out);
