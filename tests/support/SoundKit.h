// Sound tests: the DirectSound stand-in on its test clock, the program's DirectSound object, and
// test tones with their reference decoding.
#pragma once

#include <filesystem>
#include <vector>

#include "Platform/snd/SndTestHooks.h"
#include "tools/lib/LumaviWriter.h"

namespace TestSupport {

// The stand-in on the test clock for the life of the object (every hook put back afterwards),
// with the program's DirectSound object made when asked and released at the end.
class CSoundWorld {
public:
    explicit CSoundWorld(bool createDirectSound = true);
    ~CSoundWorld();
    CSoundWorld(const CSoundWorld&) = delete;
    CSoundWorld& operator=(const CSoundWorld&) = delete;

    // Moves the test clock by the time of that many frames at the rate.
    static void Advance(ULONGLONG frames, DWORD rate = 44100);
};

// The system sounds for a test without the sound manager: "se0000.bin" of STATIC_SE_COUNT tones
// of a second each in the data folder, the sound device started and the sounds loaded. On the
// test clock a sound played stays playing until it is stopped. StopTestSystemSounds undoes it.
bool StartTestSystemSounds(const std::filesystem::path& dataFolder);
void StopTestSystemSounds();

// A sweep in each channel (the right one an octave above), which lossy coding keeps distinct
// from frame to frame.
Tools::SPcm MakeTestTone(DWORD frames, DWORD rate = 44100, WORD channels = 2);
// Ogg Vorbis of MakeTestTone, encoded once per process for each set of arguments.
const std::vector<BYTE>& TestToneOgg(DWORD frames, DWORD rate = 44100, WORD channels = 2);
// The whole Ogg data decoded as the player decodes it (16-bit, little-endian, interleaved).
std::vector<SHORT> DecodeOggVorbis(const std::vector<BYTE>& ogg);
// The Ogg data with bytes in the middle of its middle audio page changed, so that the page fails
// its checksum and leaves a hole in the stream; the pages around it stay good.
std::vector<BYTE> WithDamagedMiddlePage(std::vector<BYTE> ogg);
// Whether the decoded samples hold the last `frames` stereo frames of the reference, in order.
bool HoldsTail(const std::vector<SHORT>& decoded, const std::vector<SHORT>& reference, size_t frames);

}  // namespace TestSupport
