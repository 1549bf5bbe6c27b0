/*
 * Turns 16-bit PCM into Ogg Vorbis, wraps it in a stream with checksummed headers and a 16-byte
 * XOR key, and joins such streams into an indexed pack; it also reads and writes WAVE bytes.
 * EncodeLumaviStream runs the main path: the encoder fills a byte vector, then MakeLumaviStream
 * puts the headers in front of it. Headers are built by appending, so the fields of a part must be
 * in place before its CRC is taken. A fault made before that point leaves a matching CRC, one made
 * after it does not.
 */
#include "tools/lib/LumaviWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Lib/app/CRC.h"

namespace Tools {

namespace {

constexpr int kSerial = 0x4C554D41;
constexpr DWORD kFramesPerWrite = 1024;
constexpr BYTE kTag1[4] = {0x00, 0x1A, 0x1A, 0x00};
constexpr BYTE kTag2[4] = {0x18, 0xA6, 0x00, 0x01};

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

void PutU16(std::vector<BYTE>& out, WORD v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}

void PutU32(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// The CRC of the bytes from `from` to the end, appended high byte first.
void PutCrc(std::vector<BYTE>& out, size_t from, bool wrong = false) {
    WORD crc =
        static_cast<WORD>(Crc16Update(out.data() + from, static_cast<DWORD>(out.size() - from), nullptr));
    // Flips the lowest bit of both CRC bytes, so the stored value can't equal the right one.
    if (wrong) crc ^= 0x0101;
    out.push_back(static_cast<BYTE>(crc >> 8));
    out.push_back(static_cast<BYTE>(crc));
}

// Fits the text to exactly 6 bytes, cutting a longer one and padding a shorter one with spaces,
// because the fields after it sit at fixed places.
void PutSignature(std::vector<BYTE>& out, const std::optional<std::string>& other, const char* normal) {
    std::string s = other.value_or(normal);
    s.resize(6, ' ');
    out.insert(out.end(), s.begin(), s.end());
}

// The 16-byte lead shared by streams and packs.
void PutLead(std::vector<BYTE>& out, const std::optional<std::string>& signature, const char* normal,
             std::optional<DWORD> reserved, bool wrongTag1, bool wrongCrc) {
    // The CRC covers 14 bytes: 6 of signature, 4 of tag and 4 of the reserved word. Its own 2
    // bytes complete the 16.
    const size_t from = out.size();
    PutSignature(out, signature, normal);
    out.insert(out.end(), std::begin(kTag1), std::end(kTag1));
    // Changes the tag's third byte, 0x1A to 0x1B, before the CRC is taken, so that only the tag is
    // wrong.
    if (wrongTag1) out[out.size() - 2] ^= 0x01;
    PutU32(out, reserved.value_or(0));
    PutCrc(out, from, wrongCrc);
}

// The key depends on nothing but the data, so equal input gives equal output. Empty data also gets
// a key, from the starting value of the hash.
std::array<BYTE, 16> DerivedKey(const std::vector<BYTE>& data) {
    std::uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a, then a xorshift to spread it
    for (BYTE b : data)
        h = (h ^ b) * 0x100000001B3ull;
    std::array<BYTE, 16> key{};
    for (BYTE& k : key) {
        h ^= h << 13;
        h ^= h >> 7;
        h ^= h << 17;
        k = static_cast<BYTE>(h >> 24);
    }
    return key;
}

class CVorbisEncoder {
public:
    CVorbisEncoder() {
        vorbis_info_init(&m_info);
        vorbis_comment_init(&m_comment);
    }
    // The stream, block and analysis state are set up only once Run has accepted the format, so
    // m_started keeps a refused run from clearing raw memory. The info goes last, since the
    // analysis state refers to it.
    ~CVorbisEncoder() {
        if (m_started) {
            ogg_stream_clear(&m_stream);
            vorbis_block_clear(&m_block);
            vorbis_dsp_clear(&m_dsp);
        }
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }
    CVorbisEncoder(const CVorbisEncoder&) = delete;
    CVorbisEncoder& operator=(const CVorbisEncoder&) = delete;

    // Meant for one call per object: the constructor prepares the info and comment once, and Run
    // sets up the rest without clearing an earlier run.
    bool Run(const SPcm& pcm, float quality, std::vector<BYTE>* out, std::string* error) {
        if (pcm.channels < 1 || pcm.channels > 2 || pcm.rate < 8000 || pcm.rate > 192000)
            return Fail(error, "PCM must have 1 or 2 channels at 8000..192000 Hz");
        if (vorbis_encode_init_vbr(&m_info, pcm.channels, static_cast<long>(pcm.rate), quality) != 0)
            return Fail(error, "the Vorbis encoder refused the format or quality");
        vorbis_comment_add_tag(&m_comment, "ENCODER", "lumavi");
        vorbis_analysis_init(&m_dsp, &m_info);
        vorbis_block_init(&m_dsp, &m_block);
        ogg_stream_init(&m_stream, kSerial);
        m_started = true;
        m_out = out;

        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&m_dsp, &m_comment, &header, &comments, &codebooks);
        ogg_stream_packetin(&m_stream, &header);
        ogg_stream_packetin(&m_stream, &comments);
        ogg_stream_packetin(&m_stream, &codebooks);
        // Vorbis in Ogg needs the sound to begin on a fresh page, so the three header packets are
        // forced out here even if their page is not full.
        Flush();

        const DWORD frames = pcm.Frames();
        for (DWORD at = 0; at < frames; at += kFramesPerWrite) {
            const DWORD n = std::min(kFramesPerWrite, frames - at);
            // The buffer belongs to the library and has to be asked for again before every write.
            // It holds one plane per channel, so the loop below also undoes the interleaving.
            float** planes = vorbis_analysis_buffer(&m_dsp, static_cast<int>(n));
            for (DWORD f = 0; f < n; ++f) {
                for (WORD c = 0; c < pcm.channels; ++c)
                    planes[c][f] = pcm.samples[(at + f) * pcm.channels + c] / 32768.0f;
            }
            vorbis_analysis_wrote(&m_dsp, static_cast<int>(n));
            Drain();
        }
        // A write of zero frames marks the end of the sound; the Drain after it collects the last
        // blocks, and Flush takes any page still waiting to fill.
        vorbis_analysis_wrote(&m_dsp, 0);
        Drain();
        Flush();
        return true;
    }

private:
    void Page(const ogg_page& page) {
        m_out->insert(m_out->end(), page.header, page.header + page.header_len);
        m_out->insert(m_out->end(), page.body, page.body + page.body_len);
    }
    void Flush() {
        ogg_page page;
        while (ogg_stream_flush(&m_stream, &page))
            Page(page);
    }
    void Drain() {
        ogg_packet packet;
        ogg_page page;
        // One write may complete no block or several, one block may release no packet or several,
        // and pages come out only when full, hence the three nested loops.
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet)) {
                ogg_stream_packetin(&m_stream, &packet);
                while (ogg_stream_pageout(&m_stream, &page))
                    Page(page);
            }
        }
    }

    vorbis_info m_info;
    vorbis_comment m_comment;
    vorbis_dsp_state m_dsp;
    vorbis_block m_block;
    ogg_stream_state m_stream;
    bool m_started = false;
    std::vector<BYTE>* m_out = nullptr;
};

}  // namespace

// Both refusals in Run come before the first byte is written, so a failure leaves the output
// empty.
bool EncodeOggVorbis(const SPcm& pcm, float quality, std::vector<BYTE>* ogg, std::string* error) {
    ogg->clear();
    CVorbisEncoder encoder;
    return encoder.Run(pcm, quality, ogg, error);
}

// Layout: the 16-byte lead, then 4 tag bytes, three 4-byte numbers, the key and a CRC over those
// 32 bytes, so the Ogg data starts at byte 50.
std::vector<BYTE> MakeLumaviStream(const std::vector<BYTE>& ogg, const SLumaviStreamInfo& info) {
    const SLumaviStreamFaults& f = info.faults;
    std::vector<BYTE> out;
    PutLead(out, f.signature, "LUMAVi", f.reserved, f.wrongTag1, f.wrongLeadCrc);
    const size_t from = out.size();
    out.insert(out.end(), std::begin(kTag2), std::end(kTag2));
    if (f.wrongTag2) out.back() ^= 0x01;
    PutU32(out, info.length);
    PutU32(out, info.loopStart);
    PutU32(out, info.loopEnd);
    const std::array<BYTE, 16> key = info.key.value_or(DerivedKey(ogg));
    const size_t keyAt = out.size();
    out.insert(out.end(), key.begin(), key.end());
    PutCrc(out, from);
    // Only the stored copy changes. The data below is still mixed with the unchanged key.
    if (f.changeKeyAfterCrc) out[keyAt] ^= 0x5A;
    // The key restarts with the Ogg data, not with the file: Ogg byte 0 and byte 16 both use key
    // byte 0. Applying the same XOR again restores the data.
    for (size_t i = 0; i < ogg.size(); ++i)
        out.push_back(ogg[i] ^ key[i % 16]);
    return out;
}

bool EncodeLumaviStream(const SPcm& pcm, float quality, DWORD loopStart, DWORD loopEnd,
                        std::vector<BYTE>* stream, std::string* error) {
    std::vector<BYTE> ogg;
    if (!EncodeOggVorbis(pcm, quality, &ogg, error)) return false;
    SLumaviStreamInfo info;
    info.length = pcm.Frames();
    info.loopStart = loopStart;
    info.loopEnd = loopEnd;
    *stream = MakeLumaviStream(ogg, info);
    return true;
}

std::vector<BYTE> MakeLumaviPack(const std::vector<std::vector<BYTE>>& streams, const SLumaviPackFaults& f) {
    std::vector<BYTE> out;
    PutLead(out, f.signature, "LUMAVI", f.reserved, false, false);
    const size_t from = out.size();
    out.insert(out.end(), std::begin(kTag2), std::end(kTag2));
    if (f.wrongTag2) out.back() ^= 0x01;
    PutU16(out, f.count.value_or(static_cast<WORD>(streams.size())));
    PutCrc(out, from, f.wrongCountCrc);
    // Offsets count from the start of the pack. The index begins at byte 24 and takes 6 bytes an
    // entry, so two streams of 100 and 50 bytes get offsets 36 and 136.
    DWORD offset = static_cast<DWORD>(out.size() + 6 * streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        const size_t at = out.size();
        const bool replaced = f.entryOffset && f.entryOffset->first == i;
        // The running offset ignores the replacement, so the entries after it stay right.
        PutU32(out, replaced ? f.entryOffset->second : offset);
        PutCrc(out, at, f.wrongEntryCrc == i);
        offset += static_cast<DWORD>(streams[i].size());
    }
    for (const auto& s : streams)
        out.insert(out.end(), s.begin(), s.end());
    return out;
}

bool ReadWav(const std::vector<BYTE>& file, SPcm* pcm, std::string* error) {
    // These little-endian reads do no bounds check; the code below tests the sizes before it uses
    // them.
    const auto u16 = [&](size_t at) { return static_cast<DWORD>(file[at] | (file[at + 1] << 8)); };
    const auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF WAVE file");
    // The chunks may come in any order; the RIFF size is not trusted (a pipe can't rewrite it).
    size_t format = 0, formatSize = 0, data = 0, dataSize = 0;
    // Fewer than 8 bytes left can't hold a chunk header and are ignored. A body starts at byte 20
    // or later, so 0 can stand for a chunk not found yet, and the first of each kind wins.
    for (size_t at = 12; at + 8 <= file.size();) {
        const size_t body = at + 8;
        size_t size = u32(at + 4);
        const bool isData = std::memcmp(file.data() + at, "data", 4) == 0;
        if (size > file.size() - body) {
            // A data size written before the length was known (to a pipe) runs to the end.
            if (!isData) return Fail(error, "a chunk runs past the end of the file");
            size = file.size() - body;
        }
        if (isData && !data) {
            data = body;
            dataSize = size;
        } else if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && !format) {
            format = body;
            formatSize = size;
        }
        // Chunks start at even places: a body of 5 bytes at 20 is followed by one pad byte, and
        // the next chunk is at 26.
        at = body + size + (size & 1);
    }
    // The bit depth, the last field read, ends at byte 16 of the chunk.
    if (!format || formatSize < 16) return Fail(error, "no fmt chunk of at least 16 bytes");
    if (!data) return Fail(error, "no data chunk");
    DWORD tag = u16(format);
    // WAVE_FORMAT_EXTENSIBLE names the format by the first two bytes of its sub-format GUID.
    if (tag == 0xFFFE && formatSize >= 40) tag = u16(format + 24);
    if (tag != 1) return Fail(error, "only PCM WAVE files are read (format " + std::to_string(tag) + ")");
    pcm->channels = static_cast<WORD>(u16(format + 2));
    pcm->rate = u32(format + 4);
    const DWORD bits = u16(format + 14);
    if ((bits != 8 && bits != 16) || pcm->channels < 1 || pcm->channels > 2)
        return Fail(error, "only 8- or 16-bit WAVE files of 1 or 2 channels are read");
    pcm->samples.clear();
    if (bits == 8) {
        // 8-bit WAVE samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        for (size_t i = 0; i < dataSize; ++i)
            pcm->samples.push_back(static_cast<SHORT>((file[data + i] - 128) * 256));
    } else {
        // An odd last byte is half a sample and is dropped.
        for (size_t i = 0; i + 1 < dataSize; i += 2)
            pcm->samples.push_back(static_cast<SHORT>(u16(data + i)));
    }
    // Drops a last frame that lacks a channel, so the sample count stays a multiple of the
    // channels.
    pcm->samples.resize(pcm->samples.size() - pcm->samples.size() % pcm->channels);
    return true;
}

std::vector<BYTE> MakeWav(const SPcm& pcm) {
    std::vector<BYTE> out;
    const DWORD data = static_cast<DWORD>(pcm.samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The size counts what follows it: 4 bytes of WAVE, 24 of the fmt chunk and 8 of the data
    // chunk's header, then the samples. The data length is even, so no pad byte is needed.
    PutU32(out, 36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, pcm.channels);
    PutU32(out, pcm.rate);
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    PutU32(out, pcm.rate * pcm.channels * 2);
    PutU16(out, static_cast<WORD>(pcm.channels * 2));
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, data);
    for (SHORT s : pcm.samples)
        PutU16(out, static_cast<WORD>(s));
    return out;
}

}  // namespace Tools
