// Test hooks of the DirectSound stand-in: a clock that tests move themselves, the output the
// pump produced, and the machines without sound or with failing calls that real hardware gives
// only by chance. Hooks are process-wide; a test that sets one puts it back (SndResetTestHooks).
#pragma once

#include <vector>

#include "Platform/snd/DSound.h"

namespace Platform {

// With the test clock the pump leaves the output device alone: time moves only through
// SndTestAdvance, and each playing buffer's cursor moves by the frames of that time at its rate.
// Switch it while no buffer plays.
void SndUseTestClock(bool on);

// Moves the test clock. The pump runs on the calling thread in steps of at most 10 ms; each
// notification it sets has been taken by a waiting thread, which is waiting again, before the
// pump goes on (or 2 s have passed), so a consumer thread reacts at exactly that point.
void SndTestAdvance(ULONGLONG nanoseconds);
// The nanoseconds after which a buffer of that rate has played the frames.
ULONGLONG SndFramesToNanoseconds(ULONGLONG frames, DWORD rate);

// With the test clock: the output the pump made for the buffer since the last call (16-bit
// stereo, interleaved, volume and pan applied), taken out. False for a buffer of another kind.
bool SndTakeTestOutput(IDirectSoundBuffer* buffer, std::vector<SHORT>* samples);

// The answers of waveOutGetNumDevs and acmMetrics; -1 gives the real ones. With no device
// DirectSoundCreate fails as it does on a machine without one.
void SndSetTestDeviceCount(int count);
void SndSetTestCodecCount(int count);

enum class ESndCall { DirectSoundCreate, CreateSoundBuffer, DuplicateSoundBuffer };
// The next count calls of that kind fail with the result (after their argument checks).
void SndFailNextCalls(ESndCall call, DWORD count, HRESULT result);

// The real clock, real counts and no failures.
void SndResetTestHooks();

// The gains the output applies for a volume and pan (hundredths of a decibel).
struct SSndGains {
    float left;
    float right;
};
SSndGains SndChannelGains(LONG volume, LONG pan);

}  // namespace Platform
