// Writes Lumavi streams and sound packs for tests and the sample game (Ogg Vorbis through
// libvorbisenc), the PCM they are made from, and on request broken ones: every fault the
// reader must catch can be made here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/win/WinTypes.h"
#include "tools/lib/FileBytes.h"

namespace Tools {

// 16-bit PCM, interleaved.
struct SPcm {
    DWORD rate = 44100;
    WORD channels = 2;
    std::vector<SHORT> samples;

    DWORD Frames() const { return channels ? static_cast<DWORD>(samples.size() / channels) : 0; }
};

// Quality -0.1 (smallest) to 1. The stream's serial number is fixed, so a build is repeatable.
bool EncodeOggVorbis(const SPcm& pcm, float quality, std::vector<BYTE>* ogg, std::string* error = nullptr);

struct SLumaviStreamFaults {
    std::optional<std::string> signature;  // another 6-byte signature
    std::optional<DWORD> reserved;         // another value of the word that must be 0 (CRC made to match)
    bool wrongTag1 = false;
    bool wrongTag2 = false;
    bool wrongLeadCrc = false;
    bool changeKeyAfterCrc = false;  // key byte 0 flipped after its CRC was written
};

struct SLumaviStreamInfo {
    DWORD length = 0;  // sample frames
    DWORD loopStart = 0;
    DWORD loopEnd = 0;
    // None: one derived from the data, so that streams differ and builds repeat.
    std::optional<std::array<BYTE, 16>> key;
    SLumaviStreamFaults faults;
};

// The stream around Ogg data; loop points are written as given, sound or not.
std::vector<BYTE> MakeLumaviStream(const std::vector<BYTE>& ogg, const SLumaviStreamInfo& info);
// Encodes and wraps; the length is the PCM's.
bool EncodeLumaviStream(const SPcm& pcm, float quality, DWORD loopStart, DWORD loopEnd,
                        std::vector<BYTE>* stream, std::string* error = nullptr);

struct SLumaviPackFaults {
    std::optional<std::string> signature;
    std::optional<DWORD> reserved;
    bool wrongTag2 = false;
    bool wrongCountCrc = false;
    std::optional<WORD> count;            // stored instead of the real count (CRC made to match)
    std::optional<size_t> wrongEntryCrc;  // that entry's CRC does not match
    std::optional<std::pair<size_t, DWORD>> entryOffset;  // that entry's offset replaced (CRC made to match)
};

std::vector<BYTE> MakeLumaviPack(const std::vector<std::vector<BYTE>>& streams,
                                 const SLumaviPackFaults& faults = {});

// A RIFF WAVE file of PCM (plain or WAVE_FORMAT_EXTENSIBLE), 8 or 16 bits, 1 or 2 channels
// (8-bit data becomes 16-bit), its chunks in any order; a data size past the end of the file (as
// written to a pipe) takes the data to the end.
bool ReadWav(const std::vector<BYTE>& file, SPcm* pcm, std::string* error = nullptr);
std::vector<BYTE> MakeWav(const SPcm& pcm);

}  // namespace Tools
