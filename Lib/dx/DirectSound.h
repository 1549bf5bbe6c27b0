// The thin DirectSound layer: one DirectSound object for the whole program with a lock around
// buffer creation and duplication, and the one secondary-buffer class every game sound plays
// through.
//
// CDsBaseBuffer has two modes chosen at creation:
// - static (copy count 1 or more): the whole sound is filled once; with n >= 2 copies it keeps
//   n duplicates of the buffer (sharing its data) and plays them round robin, so that a sound
//   can overlap with itself;
// - streamed (copy count 0): a two-second ring in four quarters that a refill thread keeps
//   filled while the sound plays, with an exact end for a one-shot.
// The data comes from the derived class through Fill, Seek and GetPosition; in streamed mode
// the refill thread calls them under the buffer's own lock, as SetPosition does.
// Play, Stop, volume and pan are for one thread (the owner's); they take no lock.
#pragma once

#include "Platform/snd/DSound.h"
#include "Platform/win/WinSync.h"

class CDS2 {
public:
    // True when the object exists already; else creates it on the default device with the
    // priority level for the window. False (logged) on failure.
    static bool CreateDirectSound(HWND window);
    static void ReleaseDirectSound();
    // The object, null until created.
    static IDirectSound* GetDirectSound();
    // Under the process-wide lock. Software location and global focus are added to the flags
    // of a secondary buffer; false (logged) on failure.
    static bool CreateDsBuffer(IDirectSoundBuffer** out, DWORD size, const WAVEFORMATEX* format, DWORD flags);
    // PCM, 2 channels, 44100 Hz, 16 bits; false (logged) when refused.
    static bool SetPrimaryFormat(IDirectSoundBuffer* primary);
    static DWORD GetAcmDriverCount();
    // Logs the failed result with this layer's location; answers it.
    static HRESULT LogDsError(HRESULT hr);
    // The process-wide lock that buffer creation and duplication hold.
    static void EnterDsLock();
    static void LeaveDsLock();

protected:
    CDS2() = default;
    ~CDS2() = default;
};

// The quarter events of a streamed buffer: 0 quit, 1..4 end of quarter 0..3 reached, 5 end of
// the sound reached.
constexpr DWORD DSBUFFER_EVENT_COUNT = 6;
constexpr DWORD DSBUFFER_QUARTERS = 4;

class CDsBaseBuffer : public CDS2 {
public:
    CDsBaseBuffer();
    virtual ~CDsBaseBuffer();
    CDsBaseBuffer(const CDsBaseBuffer&) = delete;
    CDsBaseBuffer& operator=(const CDsBaseBuffer&) = delete;

    // The data source. The defaults fill silence (0x80 bytes for 8-bit data, else 0), seek
    // nowhere and report position 0.
    virtual HRESULT Fill(void* destination, DWORD bytes, bool loop);
    virtual HRESULT Seek(DWORD frame);
    virtual HRESULT GetPosition(DWORD* frame);

    // copies 0: streamed; n >= 1: static, with n duplicates when n >= 2. The length is the
    // sound's in sample frames. Closes first. E_INVALIDARG for no format or length 0.
    HRESULT Create(const WAVEFORMATEX* format, DWORD copies, DWORD length);
    // E_PENDING without a buffer. A one-shot stream that has ended (or stands at its end)
    // starts again from the beginning.
    HRESULT Play(bool loop);
    // With wait, returns once nothing plays. 0 without a buffer.
    HRESULT Stop(bool wait);
    bool IsPlaying();
    // Kept across re-creation and applied at every play; 1 (S_FALSE) while there is no buffer.
    HRESULT SetVolume(LONG hundredthsOfDecibel);
    HRESULT SetPan(LONG pan);
    // Streamed: the source position at which the quarter now playing began; static: the play
    // cursor. 0x80070307 with duplicates.
    HRESULT GetPlayPosition(DWORD* frame);
    // Clamped to the length; stops and waits first. 0x80070307 with duplicates.
    HRESULT SetPosition(DWORD frame);
    void Close();

protected:
    friend DWORD CDsBaseBufferThreadProc(void* parameter);

    // Releases the buffer, its duplicates, events and thread; keeps volume and pan, which a
    // re-created buffer takes over.
    void InrCloseBuffer();
    void InrReleaseDuplicates();
    HRESULT InrFillQuarter(DWORD quarter);
    // The setting on the buffer, or on every duplicate; S_FALSE without a buffer.
    HRESULT InrApplyToBuffers(HRESULT (IDirectSoundBuffer::*set)(LONG), LONG value);
    HRESULT InrSetNotifications();
    HRESULT InrSetNotificationsLocked();
    void InrClearQuarters();
    // The buffer a play starts: the next duplicate in turn, or the buffer itself.
    IDirectSoundBuffer* InrNextPlayBuffer();

    CRITICAL_SECTION m_lock;
    HANDLE m_hThread = nullptr;
    DWORD m_threadId = 0xFFFFFFFF;
    IDirectSoundBuffer* m_pBuffer = nullptr;
    HANDLE m_events[DSBUFFER_EVENT_COUNT] = {};
    HANDLE m_hStarted = nullptr;
    IDirectSoundBuffer** m_pDuplicates = nullptr;
    DWORD m_duplicateCount = 0;
    DWORD m_nextDuplicate = 0;
    DWORD m_length = 0;
    DWORD m_sampleRate = 0;
    DWORD m_bitsPerSample = 0;
    DWORD m_frameSize = 0;
    DWORD m_bufferSize = 0;
    DWORD m_quarterStart[DSBUFFER_QUARTERS] = {};
    DWORD m_quarterLength[DSBUFFER_QUARTERS] = {};
    // Wider than the stored u32: a long one-shot's remaining bytes pass 4 GiB.
    ULONGLONG m_endCountdown = 0;
    bool m_ended = false;
    bool m_loop = false;
    DWORD m_currentQuarter = 0;
    DWORD m_quarterPosition[DSBUFFER_QUARTERS] = {};
    LONG m_volume = 0;
    LONG m_pan = 0;
};

DWORD CDsBaseBufferThreadProc(void* parameter);
