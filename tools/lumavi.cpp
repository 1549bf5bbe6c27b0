// Makes Lumavi streams and sound packs, the silence file, plain Ogg Vorbis files and WAVE files,
// and broken variants for tests.
//   lumavi stream OUT.bin IN [--loop START END] [--quality Q] [--fault F]...
//   lumavi pack OUT.bin IN... [--quality Q] [--fault F]...
//   lumavi silence OUT.bin [SECONDS]
//   lumavi ogg OUT.ogg IN [--quality Q]
//   lumavi wav OUT.wav IN
// IN is a WAVE file, a score (.score, see tools/lib/ToneScore.h, whose loop line gives the loop
// points), raw 16-bit little-endian PCM as raw:RATE:CHANNELS:PATH, or (pack only) a finished
// Lumavi stream. Loop points are in sample frames and written as given.
// Stream faults: reserved, signature, tag1, tag2, lead-crc, key-byte.
// Pack faults: signature, reserved, tag2, count-crc, count=N, entry-crc=I, entry-offset=I:V.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/LumaviWriter.h"
#include "tools/lib/ToneScore.h"

namespace {

// The result of one ReadInput: either stream is filled or pcm is, and callers tell which by
// whether stream is empty. Only a score is given loop to fill.
struct SInput {
    Tools::SPcm pcm;
    Tools::SScoreLoop loop;
    std::vector<BYTE> stream;  // a finished Lumavi stream, taken as is
};

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    // The length test comes first so that the subtraction cannot wrap on a short name.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The kind is settled in order: the "raw:" prefix, the ".score" ending, then the file's first
// bytes, with WAVE for what remains. error must not be null.
bool ReadInput(const std::string& name, SInput* in, std::string* error) {
    if (name.rfind("raw:", 0) == 0) {
        char path[4096] = {};
        unsigned rate = 0;
        unsigned channels = 0;
        // The width 4095 leaves room for the closing zero. The last field takes the rest of the
        // line, so a path may hold spaces and colons, as in raw:44100:2:C:/a b.pcm.
        if (std::sscanf(name.c_str(), "raw:%u:%u:%4095[^\n]", &rate, &channels, path) != 3) {
            *error = "raw input is raw:RATE:CHANNELS:PATH";
            return false;
        }
        std::vector<BYTE> bytes;
        if (!Tools::ReadFileBytes(path, &bytes, error)) return false;
        in->pcm.rate = rate;
        in->pcm.channels = static_cast<WORD>(channels);
        // Keeps whole frames only: 10 bytes in 2 channels give 10 / 2 / 2 * 2 = 4 samples, and the
        // last 2 bytes are dropped. This also keeps the byte pairs read below within the data.
        in->pcm.samples.resize(bytes.size() / 2 / (channels ? channels : 1) * channels);
        for (size_t i = 0; i < in->pcm.samples.size(); ++i)
            in->pcm.samples[i] = static_cast<SHORT>(bytes[i * 2] | (bytes[i * 2 + 1] << 8));
        return true;
    }
    std::vector<BYTE> bytes;
    if (!Tools::ReadFileBytes(name, &bytes, error)) return false;
    if (EndsWith(name, ".score")) {
        return Tools::RenderScore(std::string(bytes.begin(), bytes.end()), &in->pcm, &in->loop, error);
    }
    if (bytes.size() >= 6 && std::memcmp(bytes.data(), "LUMAVi", 6) == 0) {
        in->stream = std::move(bytes);
        return true;
    }
    return Tools::ReadWav(bytes, &in->pcm, error);
}

// Returns the exit code for wrong usage, 2, so main can return the call; Error does the same with
// 1 for failed work.
int Usage() {
    std::fprintf(stderr,
                 "usage: lumavi stream OUT.bin IN [--loop START END] [--quality Q] [--fault F]...\n"
                 "       lumavi pack OUT.bin IN... [--quality Q] [--fault F]...\n"
                 "       lumavi silence OUT.bin [SECONDS]\n"
                 "       lumavi ogg OUT.ogg IN [--quality Q]\n"
                 "       lumavi wav OUT.wav IN\n");
    return 2;
}

int Error(const std::string& text) {
    std::fprintf(stderr, "lumavi: %s\n", text.c_str());
    return 1;
}

// Sets one fault and leaves the others, so repeated --fault options add up. An unknown name
// returns false and main reports it.
bool StreamFault(const std::string& f, Tools::SLumaviStreamFaults* faults) {
    if (f == "reserved")
        faults->reserved = 1;
    else if (f == "signature")
        faults->signature = "LUMAVX";
    else if (f == "tag1")
        faults->wrongTag1 = true;
    else if (f == "tag2")
        faults->wrongTag2 = true;
    else if (f == "lead-crc")
        faults->wrongLeadCrc = true;
    else if (f == "key-byte")
        faults->changeKeyAfterCrc = true;
    else
        return false;
    return true;
}

bool PackFault(const std::string& f, Tools::SLumaviPackFaults* faults) {
    // Without an "=" the value is empty and the key below is the whole text. A key that needs a
    // value then matches no branch and the fault is refused.
    const std::string value = f.find('=') == std::string::npos ? "" : f.substr(f.find('=') + 1);
    const std::string key = f.substr(0, f.find('='));
    if (key == "signature")
        faults->signature = "LUMAVX";
    else if (key == "reserved")
        faults->reserved = 1;
    else if (key == "tag2")
        faults->wrongTag2 = true;
    else if (key == "count-crc")
        faults->wrongCountCrc = true;
    else if (key == "count" && !value.empty())
        faults->count = static_cast<WORD>(std::atoi(value.c_str()));
    else if (key == "entry-crc" && !value.empty())
        faults->wrongEntryCrc = std::strtoul(value.c_str(), nullptr, 10);
    else if (key == "entry-offset" && value.find(':') != std::string::npos)
        faults->entryOffset = {
            // The first number ends at the colon and the second starts after it: "2:4096" gives
            // entry 2 the offset 4096.
            std::strtoul(value.c_str(), nullptr, 10),
            static_cast<DWORD>(std::strtoul(value.c_str() + value.find(':') + 1, nullptr, 10))};
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string verb = argv[1];
    const std::string out = argv[2];
    std::vector<std::string> inputs;
    float quality = 0.3f;
    // -1 stands for a point not given, which leaves 0 usable as a real loop start.
    long loopStart = -1;
    long loopEnd = -1;
    Tools::SLumaviStreamFaults streamFaults;
    Tools::SLumaviPackFaults packFaults;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quality" && i + 1 < argc) {
            quality = static_cast<float>(std::atof(argv[++i]));
        } else if (a == "--loop" && i + 2 < argc) {
            loopStart = std::strtol(argv[++i], nullptr, 10);
            loopEnd = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--fault" && i + 1 < argc) {
            const std::string f = argv[++i];
            // The verb picks the table, since names such as "signature" and "reserved" occur in
            // both but set different structures.
            if (verb == "stream" ? !StreamFault(f, &streamFaults) : !PackFault(f, &packFaults))
                return Error("unknown fault " + f);
        } else {
            inputs.push_back(a);
        }
    }

    std::string error;
    std::vector<BYTE> result;
    if (verb == "silence") {
        const double seconds = inputs.empty() ? 1.0 : std::atof(inputs[0].c_str());
        // Checked before the sample count is worked out, which keeps the conversion to size_t in
        // range.
        if (seconds <= 0 || seconds > 60) return Error("silence is 0..60 seconds");
        Tools::SPcm pcm;
        // The fraction is cut off before multiplying by the channels, so the buffer holds whole
        // frames: 0.5 seconds at a rate of 44100 would be 22050 frames, each with one sample a
        // channel.
        pcm.samples.assign(static_cast<size_t>(seconds * pcm.rate) * pcm.channels, 0);
        if (!Tools::EncodeLumaviStream(pcm, 0.0f, 0, 0, &result, &error)) return Error(error);
    } else if (verb == "pack") {
        if (inputs.empty()) return Usage();
        std::vector<std::vector<BYTE>> streams;
        for (const std::string& name : inputs) {
            SInput in;
            if (!ReadInput(name, &in, &error)) return Error(name + ": " + error);
            // A finished stream goes into the pack unchanged; anything else is encoded here with
            // its own loop points. The streams keep the order of the command line.
            if (in.stream.empty() &&
                !Tools::EncodeLumaviStream(in.pcm, quality, in.loop.start, in.loop.end, &in.stream, &error))
                return Error(name + ": " + error);
            streams.push_back(std::move(in.stream));
        }
        result = Tools::MakeLumaviPack(streams, packFaults);
    } else if (verb == "stream" || verb == "ogg" || verb == "wav") {
        if (inputs.size() != 1) return Usage();
        SInput in;
        if (!ReadInput(inputs[0], &in, &error)) return Error(inputs[0] + ": " + error);
        // These verbs all start from samples, and a finished stream leaves pcm unfilled.
        if (!in.stream.empty()) return Error(inputs[0] + ": already a Lumavi stream");
        if (verb == "wav") {
            result = Tools::MakeWav(in.pcm);
        } else {
            std::vector<BYTE> ogg;
            // Shared by two verbs: ogg writes this result as it is, while stream wraps it with the
            // length and loop points below.
            if (!Tools::EncodeOggVorbis(in.pcm, quality, &ogg, &error)) return Error(error);
            if (verb == "ogg") {
                result = std::move(ogg);
            } else {
                Tools::SLumaviStreamInfo info;
                info.length = in.pcm.Frames();
                // Each point is decided on its own: a command line value of 0 or more wins,
                // otherwise the input's own point is used. With --loop 0 5000 a score's points are
                // both replaced.
                info.loopStart = loopStart >= 0 ? static_cast<DWORD>(loopStart) : in.loop.start;
                info.loopEnd = loopEnd >= 0 ? static_cast<DWORD>(loopEnd) : in.loop.end;
                info.faults = streamFaults;
                result = Tools::MakeLumaviStream(ogg, info);
            }
        }
    } else {
        return Usage();
    }
    // The only write to the output path, reached after all reading and encoding has succeeded, so
    // an earlier error leaves an existing file as it was.
    if (!Tools::WriteFileBytes(out, result, &error)) return Error(error);
    return 0;
}
