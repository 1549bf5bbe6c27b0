#include "Platform/snd/SndDevice.h"

#include <AL/alext.h>
#include <AL/efx.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "Platform/win/ThreadNames.h"
#include "Platform/win/WinSync.h"

namespace Platform::Snd {

namespace {

// While something plays the pump sleeps until a buffer is due (a notification to set, a queue to
// top up), but never longer than this nor shorter than the shortest: each look costs a wake-up,
// which is most of what the pump costs, and a source's offset moves by whole mixing periods.
constexpr ULONGLONG kPumpLongestMs = 100;
constexpr ULONGLONG kPumpShortestMs = 10;
// How long nothing plays before the library's mixer is paused: a sound that follows another soon
// finds it running.
constexpr auto kMixerIdleGrace = std::chrono::seconds(1);
constexpr ULONGLONG kTestStepNanoseconds = 10'000'000;
constexpr DWORD kSettleMilliseconds = 2000;

// Every buffer plays through a stereo source (SndBuffer.cpp queues 16-bit stereo), and one source
// exists only while its buffer plays: the eighteen system sounds with their three copies each, and
// a few music, voice and effect objects beside them. No effect sends are used. OpenAL makes its
// per-send state from these figures (its 1.19 makes 256 voices whatever is asked). The output
// limiter is off: DirectSound clips a mix that overflows as it stands, and the limiter's
// envelope took a third of the mixer's time with only the music playing.
constexpr ALCint kContextAttributes[] = {
    ALC_MONO_SOURCES, 0, ALC_STEREO_SOURCES, 64, ALC_MAX_AUXILIARY_SENDS, 0, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};

struct SHookState {
    std::atomic<bool> testClock{false};
    std::atomic<int> devices{-1};
    std::atomic<int> codecs{-1};
    std::mutex failLock;
    DWORD failCount[3] = {};
    HRESULT failResult[3] = {};
};

SHookState& Hooks() {
    static SHookState* hooks = new SHookState;  // outlives every buffer released at exit
    return *hooks;
}

std::mutex g_deviceLock;
std::weak_ptr<CDevice> g_device;

}  // namespace

bool UsesTestClock() {
    return Hooks().testClock;
}
int TestDeviceCount() {
    return Hooks().devices;
}
int TestCodecCount() {
    return Hooks().codecs;
}

bool TakeFailure(ESndCall call, HRESULT* result) {
    SHookState& hooks = Hooks();
    const auto index = static_cast<size_t>(call);
    std::lock_guard lock(hooks.failLock);
    if (hooks.failCount[index] == 0) return false;
    --hooks.failCount[index];
    *result = hooks.failResult[index];
    return true;
}

std::shared_ptr<CDevice> CDevice::Acquire(HRESULT* result) {
    std::lock_guard lock(g_deviceLock);
    if (auto device = g_device.lock()) {
        *result = DS_OK;
        return device;
    }
    *result = DSERR_NODRIVER;
    if (TestDeviceCount() == 0) return nullptr;
    std::shared_ptr<CDevice> device(new CDevice);
    const std::set<pid_t> before = ProcessThreads();
    device->m_device = alcOpenDevice(nullptr);
    if (!device->m_device) return nullptr;
    device->m_context = alcCreateContext(device->m_device, kContextAttributes);
    if (!device->m_context || !alcMakeContextCurrent(device->m_context)) return nullptr;
    // The library names none of its threads here: its mixer comes first, then its event thread.
    NameNewThreads(before, "snd-mixer", "snd-events");
    if (alcIsExtensionPresent(device->m_device, "ALC_SOFT_pause_device")) {
        device->m_pause =
            reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device->m_device, "alcDevicePauseSOFT"));
        device->m_resume = reinterpret_cast<LPALCDEVICERESUMESOFT>(
            alcGetProcAddress(device->m_device, "alcDeviceResumeSOFT"));
        if (!device->m_pause || !device->m_resume) device->m_pause = nullptr;
    }
    alListenerf(AL_GAIN, MixerGain());
    device->m_thread = std::thread([raw = device.get()] { raw->InrPump(); });
    g_device = device;
    *result = DS_OK;
    return device;
}

std::shared_ptr<CDevice> CDevice::Current() {
    std::lock_guard lock(g_deviceLock);
    return g_device.lock();
}

CDevice::~CDevice() {
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    if (m_context) {
        if (alcGetCurrentContext() == m_context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device) alcCloseDevice(m_device);
}

void CDevice::Register(CSecondaryBuffer* buffer) {
    m_buffers.push_back(buffer);
}

void CDevice::Unregister(CSecondaryBuffer* buffer) {
    std::erase(m_buffers, buffer);
}

void CDevice::ApplyMixerGain() {
    std::lock_guard lock(m_mutex);
    alListenerf(AL_GAIN, MixerGain());
}

void CDevice::Wake() {
    m_wake.notify_all();
}

void CDevice::ResumeMixerLocked() {
    if (!m_mixerPaused) return;
    const std::set<pid_t> before = ProcessThreads();
    m_resume(m_device);
    m_mixerPaused = false;
    NameNewThreads(before, "snd-mixer", "snd-mixer");
}

void CDevice::InrPump() {
    pthread_setname_np(pthread_self(), "snd-pump");
    std::vector<HANDLE> events;
    std::unique_lock lock(m_mutex);
    auto idleSince = std::chrono::steady_clock::now();
    while (!m_quit) {
        const bool test = UsesTestClock();
        bool playing = false;
        ULONGLONG dueMs = kPumpLongestMs;
        if (!test) {
            for (CSecondaryBuffer* buffer : m_buffers) {
                buffer->PumpOutput(&events);
                if (!buffer->IsPlayingLocked()) continue;
                playing = true;
                dueMs = std::min(dueMs, buffer->DueMillisecondsLocked());
            }
        }
        if (!events.empty()) {
            lock.unlock();
            SignalEvents(events);
            events.clear();
            lock.lock();
            continue;
        }
        if (playing && !test) {
            m_wake.wait_for(lock, std::chrono::milliseconds(std::max(dueMs, kPumpShortestMs)));
            idleSince = std::chrono::steady_clock::now();
            continue;
        }
        // Nothing to feed: the pump sleeps until a play or a switch of the clock wakes it, and the
        // mixer stops after a moment, so that nothing wakes while nothing plays.
        const auto now = std::chrono::steady_clock::now();
        if (m_pause && !m_mixerPaused && now - idleSince < kMixerIdleGrace) {
            m_wake.wait_for(lock, kMixerIdleGrace - (now - idleSince));
            continue;
        }
        if (m_pause && !m_mixerPaused) {
            m_pause(m_device);
            m_mixerPaused = true;
        }
        m_wake.wait(lock);
        idleSince = std::chrono::steady_clock::now();
    }
}

void CDevice::TestAdvance(ULONGLONG nanoseconds) {
    std::vector<HANDLE> events;
    while (nanoseconds > 0) {
        const ULONGLONG step = std::min(nanoseconds, kTestStepNanoseconds);
        nanoseconds -= step;
        {
            std::lock_guard lock(m_mutex);
            for (CSecondaryBuffer* buffer : m_buffers)
                buffer->PumpTestClock(step, &events);
        }
        SignalEvents(events);
        events.clear();
    }
}

void SignalEvents(const std::vector<HANDLE>& events) {
    const bool settle = UsesTestClock();
    for (HANDLE event : events) {
        if (!SetEvent(event) || !settle) continue;
        WaitEventTaken(event, kSettleMilliseconds);
    }
}

}  // namespace Platform::Snd

namespace Platform {

void SndUseTestClock(bool on) {
    Snd::Hooks().testClock = on;
    if (auto device = Snd::CDevice::Current()) device->Wake();
}

void SndTestAdvance(ULONGLONG nanoseconds) {
    if (auto device = Snd::CDevice::Current()) device->TestAdvance(nanoseconds);
}

ULONGLONG SndFramesToNanoseconds(ULONGLONG frames, DWORD rate) {
    if (rate == 0) return 0;
    return (frames * 1'000'000'000ull + rate - 1) / rate;
}

bool SndTakeTestOutput(IDirectSoundBuffer* buffer, std::vector<SHORT>* samples) {
    auto* secondary = dynamic_cast<Snd::CSecondaryBuffer*>(buffer);
    if (!secondary || !samples) return false;
    secondary->TakeTestOutput(samples);
    return true;
}

void SndSetTestDeviceCount(int count) {
    Snd::Hooks().devices = count;
}

void SndSetTestCodecCount(int count) {
    Snd::Hooks().codecs = count;
}

void SndFailNextCalls(ESndCall call, DWORD count, HRESULT result) {
    Snd::SHookState& hooks = Snd::Hooks();
    const auto index = static_cast<size_t>(call);
    std::lock_guard lock(hooks.failLock);
    hooks.failCount[index] = count;
    hooks.failResult[index] = result;
}

void SndResetTestHooks() {
    Snd::SHookState& hooks = Snd::Hooks();
    hooks.testClock = false;
    hooks.devices = -1;
    hooks.codecs = -1;
    std::lock_guard lock(hooks.failLock);
    std::fill(std::begin(hooks.failCount), std::end(hooks.failCount), 0);
}

SSndGains SndChannelGains(LONG volume, LONG pan) {
    const auto gain = [](LONG hundredths) {
        return hundredths <= DSBVOLUME_MIN ? 0.0f : static_cast<float>(std::pow(10.0, hundredths / 2000.0));
    };
    const float g = gain(std::min(volume, DSBVOLUME_MAX));
    return {g * gain(std::min<LONG>(0, -pan)), g * gain(std::min<LONG>(0, pan))};
}

}  // namespace Platform
