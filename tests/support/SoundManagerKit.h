// The sound manager's world for tests: a data and voice folder with sound packs of test tones
// (read from the registry as at start-up), the sound stand-in on its test clock with the device
// started and the system sounds loaded, a task controller, and the live manager attached with
// the game's banks and state interfaces. Settings are the defaults; message boxes are recorded.
// Everything global it touches is put back when it ends.
#pragma once

#include <string>
#include <vector>

#include "Common/SoundControl/SndManager.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SoundKit.h"
#include "tests/support/TaskKit.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

// Each entry has a length of its own, so that a test can tell which one a player holds.
// "bgm0000.bin": entry 2 loops from 11025 to its end.
inline constexpr DWORD kTestBgmFrames[] = {13230, 44100, 88200};
// "se0000.bin": the 18 system sounds, 2205 + 100 × i frames; "se0001.bin": one entry.
DWORD TestSeFrames(DWORD index);
inline constexpr DWORD kTestSe1Frames = 6615;
// "v0000" (voice folder): two voices. "cgv.bin": one CG voice.
inline constexpr DWORD kTestVoiceFrames[] = {22050, 33075};
inline constexpr DWORD kTestCgVoiceFrames = 11025;

class CSoundManagerWorld {
public:
    // soundOn false: a machine without an output device (the sound-on flag stays clear).
    explicit CSoundManagerWorld(bool soundOn = true);
    ~CSoundManagerWorld();
    CSoundManagerWorld(const CSoundManagerWorld&) = delete;
    CSoundManagerWorld& operator=(const CSoundManagerWorld&) = delete;

    // One frame of that many ms: the sound clock moves, then the task controller runs.
    void Frame(DWORD ms);
    void Frames(DWORD count, DWORD ms);
    // The manager's object of the bank and 1-based number, or null.
    AdvSound::CSndObject* Object(DWORD bank, LONG number) const;
    // The data folder, with its separator.
    std::u16string DataFolder() const;

    CTaskWorld tasks;  // first: its log capture outlives everything else
    CTempDir dir;
    std::vector<std::u16string> boxes;  // texts of the message boxes shown

private:
    CScopedEnv m_registry;
    CSoundWorld m_sound{false};
};

}  // namespace TestSupport
