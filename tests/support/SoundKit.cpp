/*
 * Gives tests a sound clock they move by hand, and tones whose decoded samples can be compared. A
 * generated sweep is encoded to Ogg Vorbis and cached; a copy can be damaged, and DecodeOggVorbis
 * supplies the samples in which HoldsTail looks for the end of a reference.
 */
#include "tests/support/SoundKit.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Lib/dx/DirectSound.h"
#include "tools/lib/FileBytes.h"

namespace TestSupport {

CSoundWorld::CSoundWorld(bool createDirectSound) {
    // Clears hooks left from before, then sets the test clock before DirectSound is created, so
    // the object starts on that clock.
    Platform::SndResetTestHooks();
    Platform::SndUseTestClock(true);
    if (createDirectSound) {
        EXPECT_TRUE(CDS2::CreateDirectSound(nullptr));
    }
}

CSoundWorld::~CSoundWorld() {
    CDS2::ReleaseDirectSound();
    Platform::SndResetTestHooks();
}

bool StartTestSystemSounds(const std::filesystem::path& dataFolder) {
    std::vector<std::vector<BYTE>> se(STATIC_SE_COUNT);
    for (auto& stream : se)
        if (!Tools::EncodeLumaviStream(MakeTestTone(44100), 0.0f, 0, 0, &stream)) return false;
    // The order matters: the pack is on disk and the device is started before the sounds are
    // loaded. StopTestSystemSounds goes backwards, sounds before device.
    return Tools::WriteFileBytes((dataFolder / "se0000.bin").string(), Tools::MakeLumaviPack(se)) &&
           StartSoundDevice(nullptr) && LoadStaticSe();
}

void StopTestSystemSounds() {
    ReleaseStaticSe();
    ShutdownSoundDevice();
}

void CSoundWorld::Advance(ULONGLONG frames, DWORD rate) {
    Platform::SndTestAdvance(Platform::SndFramesToNanoseconds(frames, rate));
}

Tools::SPcm MakeTestTone(DWORD frames, DWORD rate, WORD channels) {
    Tools::SPcm pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    pcm.samples.resize(static_cast<size_t>(frames) * channels);
    // The phase is summed in cycles, so the wave stays continuous while the pitch climbs from 200
    // Hz towards 2000 Hz; halfway it is 1100 Hz. Channel 1 uses twice the phase, hence the octave.
    double phase = 0;
    for (DWORD f = 0; f < frames; ++f) {
        const double hz = 200.0 + 1800.0 * f / frames;
        phase += hz / rate;
        for (WORD c = 0; c < channels; ++c)
            pcm.samples[f * channels + c] =
                static_cast<SHORT>(12000 * std::sin(2 * 3.14159265358979 * phase * (c + 1)));
    }
    return pcm;
}

const std::vector<BYTE>& TestToneOgg(DWORD frames, DWORD rate, WORD channels) {
    static std::mutex lock;
    static std::map<std::tuple<DWORD, DWORD, WORD>, std::vector<BYTE>> cache;
    std::lock_guard guard(lock);
    // A std::map keeps its elements in place, so the returned reference stays valid when later
    // calls add other tones.
    std::vector<BYTE>& ogg = cache[{frames, rate, channels}];
    if (ogg.empty()) {
        std::string error;
        EXPECT_TRUE(Tools::EncodeOggVorbis(MakeTestTone(frames, rate, channels), 0.3f, &ogg, &error))
            << error;
    }
    return ogg;
}

namespace {

struct SMemory {
    const std::vector<BYTE>* data;
    size_t at;
};

// Works like fread: returns whole items, fewer near the end and 0 once the data is used up. With
// 100 bytes left, a request for 4096 items of size 1 returns 100.
size_t MemoryRead(void* buffer, size_t size, size_t count, void* source) {
    auto* m = static_cast<SMemory*>(source);
    const size_t n = std::min(count, (m->data->size() - m->at) / size);
    std::memcpy(buffer, m->data->data() + m->at, n * size);
    m->at += n * size;
    return n;
}

}  // namespace

std::vector<SHORT> DecodeOggVorbis(const std::vector<BYTE>& ogg) {
    SMemory memory{&ogg, 0};
    OggVorbis_File file;
    std::vector<SHORT> samples;
    // Without a seek callback vorbisfile reads the data as a plain stream from front to back;
    // without a close callback the bytes stay the caller's.
    if (ov_open_callbacks(&memory, &file, nullptr, 0, {MemoryRead, nullptr, nullptr, nullptr}) < 0) {
        ADD_FAILURE() << "the test's Ogg data does not open";
        return samples;
    }
    char buffer[4096];
    int section = 0;
    // Ends at 0, the end of the stream, and also at a negative code such as OV_HOLE, so damaged
    // data yields only the samples before the hole.
    for (long n; (n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;) {
        const size_t at = samples.size();
        samples.resize(at + static_cast<size_t>(n) / 2);
        std::memcpy(samples.data() + at, buffer, static_cast<size_t>(n));
    }
    ov_clear(&file);
    return samples;
}

std::vector<BYTE> WithDamagedMiddlePage(std::vector<BYTE> ogg) {
    std::vector<size_t> pages;
    // An Ogg page header takes at least 27 bytes, so no page can start later than this.
    for (size_t at = 0; at + 27 <= ogg.size(); ++at) {
        if (std::memcmp(ogg.data() + at, "OggS", 4) == 0) pages.push_back(at);
    }
    // The end of the data closes the list, so page i spans pages[i] to pages[i + 1], the last one
    // included.
    pages.push_back(ogg.size());
    // Audio pages carry a granule position; the header pages carry 0.
    std::vector<size_t> audio;
    for (size_t i = 0; i + 1 < pages.size(); ++i) {
        ULONGLONG granule = 0;
        std::memcpy(&granule, ogg.data() + pages[i] + 6, sizeof granule);
        if (granule != 0) audio.push_back(i);
    }
    EXPECT_GE(audio.size(), 3u) << "too few audio pages to damage one in the middle";
    // EXPECT_GE does not leave the function, so the data is returned unchanged here.
    if (audio.size() < 3) return ogg;
    const size_t page = audio[audio.size() / 2];
    const size_t middle = (pages[page] + pages[page + 1]) / 2;
    for (size_t at = middle; at < middle + 16; ++at)
        ogg[at] ^= 0x5A;
    return ogg;
}

bool HoldsTail(const std::vector<SHORT>& decoded, const std::vector<SHORT>& reference, size_t frames) {
    // Two samples make a stereo frame: for 100 frames the last 200 samples are sought, anywhere in
    // the decoded data.
    if (reference.size() < frames * 2) return false;
    return std::search(decoded.begin(), decoded.end(), reference.end() - static_cast<std::ptrdiff_t>(frames * 2),
                       reference.end()) != decoded.end();
}

}  // namespace TestSupport
