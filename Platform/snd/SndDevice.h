// Inside the DirectSound stand-in: the one output device with its pump thread, and the
// secondary buffers it feeds. Not for engine code.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/snd/DSound.h"
#include "Platform/snd/SndTestHooks.h"
#include "Platform/win/RefCount.h"

namespace Platform::Snd {

class CSecondaryBuffer;

// The hooks' state, read by every part of the stand-in.
bool UsesTestClock();
int TestDeviceCount();  // -1: real
int TestCodecCount();   // -1: real
// Takes one pending failure of that call, if any.
bool TakeFailure(ESndCall call, HRESULT* result);
// The mixer's gain of all output (MixerApi.h), 0..1; the device listens with it.
float MixerGain();

// The default output device, opened by the first user and closed after the last one (buffers
// hold it too). Every buffer's state and every OpenAL call are under its mutex.
class CDevice {
public:
    static std::shared_ptr<CDevice> Acquire(HRESULT* result);
    // The device while one is open (for the test clock), else null.
    static std::shared_ptr<CDevice> Current();
    ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    std::mutex& Mutex() { return m_mutex; }
    // Both under the mutex.
    void Register(CSecondaryBuffer* buffer);
    void Unregister(CSecondaryBuffer* buffer);
    // A buffer started playing: the pump should look now.
    void Wake();
    // Under the mutex, before a source starts: the mixer runs again if it was paused for want of
    // anything to play.
    void ResumeMixerLocked();
    void TestAdvance(ULONGLONG nanoseconds);
    // The listener takes the mixer's gain.
    void ApplyMixerGain();

private:
    CDevice() = default;
    void InrPump();

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    LPALCDEVICEPAUSESOFT m_pause = nullptr;
    LPALCDEVICERESUMESOFT m_resume = nullptr;
    bool m_mixerPaused = false;
    std::thread m_thread;
    std::vector<CSecondaryBuffer*> m_buffers;
};

// Sets each event and, with the test clock, waits until its consumer has taken it.
void SignalEvents(const std::vector<HANDLE>& events);

// A secondary buffer or a duplicate of one.
class CSecondaryBuffer final : public IDirectSoundBuffer, public IDirectSoundNotify {
public:
    // The format is checked by the caller; data null makes new zeroed memory of the size.
    CSecondaryBuffer(std::shared_ptr<CDevice> device, const WAVEFORMATEX& format, DWORD flags, DWORD size,
                     std::shared_ptr<std::vector<BYTE>> data);
    CSecondaryBuffer(const CSecondaryBuffer&) = delete;
    CSecondaryBuffer& operator=(const CSecondaryBuffer&) = delete;

    // A duplicate: the same memory, format and flags, this buffer's volume and pan, stopped at 0.
    CSecondaryBuffer* Duplicate();

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT GetPan(LONG* pan) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                 DWORD* secondBytes, DWORD flags) override;
    HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD playCursor) override;
    HRESULT SetFormat(const WAVEFORMATEX* format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT Stop() override;
    HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) override;

    // Pump steps, under the device mutex; the notifications passed are appended in order.
    void PumpOutput(std::vector<HANDLE>* events);
    void PumpTestClock(ULONGLONG nanoseconds, std::vector<HANDLE>* events);
    bool IsPlayingLocked() const { return m_playing; }
    // Under the device mutex, after a pump step of a playing buffer: how long until the pump must
    // look again, for the next notification offset or for the queue to be topped up.
    ULONGLONG DueMillisecondsLocked() const;
    void TakeTestOutput(std::vector<SHORT>* samples);

private:
    struct SQueued {
        ALuint name;
        DWORD frames;
    };

    ~CSecondaryBuffer();
    void InrAdvance(ULONGLONG frames, std::vector<HANDLE>* events, std::vector<SHORT>* output);
    // Appends frames from the offset (not past the end) as 16-bit stereo, the pan, the given
    // volume and the gain applied.
    void InrConvert(DWORD offset, DWORD frames, LONG volume, float gain, std::vector<SHORT>* output) const;
    ALint InrAccountPlayed(std::vector<HANDLE>* events);
    HRESULT InrStartOutput();
    void InrStopOutput();
    void InrFeed();

    CAtomicRefCount m_refs{1};
    const std::shared_ptr<CDevice> m_device;
    const WAVEFORMATEX m_format;
    const DWORD m_flags;
    const DWORD m_size;
    const DWORD m_frameSize;
    const DWORD m_chunkFrames;
    const std::shared_ptr<std::vector<BYTE>> m_data;

    // Under the device mutex from here on.
    // A lock hands out a copy of its bytes, and the unlock writes the copy back, so that the
    // mixer never reads bytes while the caller writes them. One lock at a time.
    std::vector<BYTE> m_staged;
    DWORD m_stagedOffset = 0;
    bool m_lockHeld = false;
    bool m_playing = false;
    bool m_looping = false;
    DWORD m_cursor = 0;
    LONG m_volume = 0;
    LONG m_pan = 0;
    std::vector<DSBPOSITIONNOTIFY> m_notify;  // by offset
    // The output device's source while playing, its queued chunks, where the next chunk starts.
    ALuint m_source = 0;
    std::deque<SQueued> m_queue;
    DWORD m_queuedFrames = 0;
    std::vector<ALuint> m_spare;  // chunk buffers the source has played, for the next chunks
    std::vector<SHORT> m_chunk;
    DWORD m_feed = 0;
    bool m_feedEnded = false;
    ULONGLONG m_unqueuedFrames = 0;  // played frames of chunks taken off the source
    ULONGLONG m_appliedFrames = 0;   // played frames already moved the cursor
    // The test clock's time and frames since play began, and the output made.
    ULONGLONG m_testNanoseconds = 0;
    ULONGLONG m_testFrames = 0;
    std::vector<SHORT> m_testOutput;
};

}  // namespace Platform::Snd
