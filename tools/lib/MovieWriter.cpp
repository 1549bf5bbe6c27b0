/*
 * Builds a Matroska movie in memory, with FFV1 pictures and optional 16-bit PCM sound, and parses
 * the text that describes one. ParseMovieDesc turns the text into timed scenes and rendered sound,
 * and WriteMovie encodes that description. SMuxer holds all FFmpeg objects of one run and shares a
 * single frame and packet between pictures and sound. The order is fixed: streams are opened
 * before the header, all pictures are encoded before the sound, and the trailer comes last.
 */
#include "tools/lib/MovieWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "tools/lib/FileBytes.h"
#include "tools/lib/ToneScore.h"

namespace Tools {

namespace {

constexpr int kSoundFramesPerPacket = 1024;
constexpr size_t kTruncatedExtra = 16;  // bytes kept after the header

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The file grows in memory; the muxer goes back to fill in sizes.
struct SByteSink {
    // Not owned: the caller's output vector, which has to outlive the muxer.
    std::vector<BYTE>* bytes;
    int64_t position = 0;

    // Writes over what is there and grows the vector only past its end: in a file of 1000 bytes, 8
    // bytes written at position 40 replace bytes 40 to 47 and the size stays 1000.
    static int Write(void* opaque, uint8_t* data, int size) {
        auto* sink = static_cast<SByteSink*>(opaque);
        const size_t end = static_cast<size_t>(sink->position) + static_cast<size_t>(size);
        if (sink->bytes->size() < end) sink->bytes->resize(end);
        std::memcpy(sink->bytes->data() + sink->position, data, static_cast<size_t>(size));
        sink->position = static_cast<int64_t>(end);
        return size;
    }
    // Moves only the write position. A target past the end is allowed, and the next Write fills
    // the gap with zeros.
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* sink = static_cast<SByteSink*>(opaque);
        // The force flag may be mixed into whence and would spoil the comparisons below.
        whence &= ~AVSEEK_FORCE;
        const auto size = static_cast<int64_t>(sink->bytes->size());
        // A question about the size, not a move, so the position stays.
        if (whence == AVSEEK_SIZE) return size;
        int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? sink->position + offset : size + offset;
        if (target < 0) return AVERROR(EINVAL);
        sink->position = target;
        return target;
    }
};

// Owns everything except the sink's vector. WriteMovie can return at any step because the
// destructor frees whatever was made so far; the pointers start null and the FFmpeg free calls
// accept that.
struct SMuxer {
    // The I/O context keeps the address of this member, so the struct must not be copied or moved
    // once the context exists.
    SByteSink sink;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;

    ~SMuxer() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        avformat_free_context(format);
        if (io) {
            // The buffer is freed through the context because FFmpeg may have replaced the one it
            // was given, and freeing the context alone does not free it.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Moves finished packets from an encoder to the file. It ends well both when the encoder wants
    // more input and when it is fully flushed, so the same loop serves after each frame and at the
    // end.
    bool Drain(AVCodecContext* codec, AVStream* stream, std::string* error) {
        for (;;) {
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
            if (received < 0) return Fail(error, "encoding failed: " + AvText(received));
            // The encoder counts in its own units, the file in those the muxer settled on when the
            // header was written. Matroska uses milliseconds, so picture 15 at 30 a second becomes
            // 500.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, ready for the next round.
            const int written = av_interleaved_write_frame(format, packet);
            if (written < 0) return Fail(error, "writing failed: " + AvText(written));
        }
    }
};

bool OpenVideo(SMuxer& m, const SMovieDesc& desc, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (!codec) return Fail(error, "this FFmpeg has no FFV1 encoder");
    m.video = avcodec_alloc_context3(codec);
    m.videoStream = avformat_new_stream(m.format, nullptr);
    if (!m.video || !m.videoStream) return Fail(error, "out of memory");
    m.video->width = static_cast<int>(desc.width);
    m.video->height = static_cast<int>(desc.height);
    m.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, so a picture's number serves as its timestamp.
    m.video->time_base = AVRational{1, static_cast<int>(desc.rate)};
    m.video->framerate = AVRational{static_cast<int>(desc.rate), 1};
    // With one thread the encoding does not depend on how many cores the machine has.
    m.video->thread_count = 1;
    m.video->flags |= AV_CODEC_FLAG_BITEXACT;
    // Must be set before the encoder opens: it then puts its setup data in the context, from where
    // the stream parameters below pick it up, instead of in the packets.
    if (m.format->oformat->flags & AVFMT_GLOBALHEADER) m.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(m.video, codec, nullptr);
    if (result < 0) return Fail(error, "the FFV1 encoder does not open: " + AvText(result));
    // Only a wish: writing the header may choose another time base, which is why Drain converts.
    m.videoStream->time_base = m.video->time_base;
    m.videoStream->avg_frame_rate = m.video->framerate;
    result = avcodec_parameters_from_context(m.videoStream->codecpar, m.video);
    return result >= 0 || Fail(error, "stream parameters: " + AvText(result));
}

bool OpenSound(SMuxer& m, const SMovieDesc& desc, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!codec) return Fail(error, "this FFmpeg has no PCM encoder");
    m.sound = avcodec_alloc_context3(codec);
    m.soundStream = avformat_new_stream(m.format, nullptr);
    if (!m.sound || !m.soundStream) return Fail(error, "out of memory");
    m.sound->sample_fmt = AV_SAMPLE_FMT_S16;
    m.sound->sample_rate = static_cast<int>(desc.sound.rate);
    // Gives mono for 1 channel and stereo for 2, the only counts WriteMovie lets through.
    av_channel_layout_default(&m.sound->ch_layout, desc.sound.channels);
    // One tick is one sample frame, so the index of a packet's first frame is its timestamp.
    m.sound->time_base = AVRational{1, static_cast<int>(desc.sound.rate)};
    int result = avcodec_open2(m.sound, codec, nullptr);
    if (result < 0) return Fail(error, "the PCM encoder does not open: " + AvText(result));
    m.soundStream->time_base = m.sound->time_base;
    result = avcodec_parameters_from_context(m.soundStream->codecpar, m.sound);
    return result >= 0 || Fail(error, "stream parameters: " + AvText(result));
}

// The last scene in the list that has started wins, so the list must be sorted by first frame.
// With scenes at 0 and 30, picture 29 shows the first and picture 30 the second. Null means that
// none has started yet, and the caller shows black.
const SPicture* SceneAt(const SMovieDesc& desc, DWORD frame) {
    const SPicture* found = nullptr;
    for (const SMovieScene& scene : desc.scenes)
        if (scene.firstFrame <= frame) found = &scene.picture;
    return found;
}

bool WritePictures(SMuxer& m, const SMovieDesc& desc, std::string* error) {
    const SPicture black = ColourCard(desc.width, desc.height, 0);
    // Source and target have the same size; only the colour format changes, from RGBA to planar
    // YUV.
    m.scaler = sws_getContext(static_cast<int>(desc.width), static_cast<int>(desc.height), AV_PIX_FMT_RGBA,
                              static_cast<int>(desc.width), static_cast<int>(desc.height), AV_PIX_FMT_YUV420P,
                              SWS_POINT, nullptr, nullptr, nullptr);
    if (!m.scaler) return Fail(error, "no colour converter");
    for (DWORD i = 0; i < desc.frames; ++i) {
        const SPicture* picture = SceneAt(desc, i);
        if (!picture) picture = &black;
        // The encoder may still hold the last picture's buffer, so each round drops this reference
        // and takes a new buffer. That also resets the frame, so format and size are set again.
        av_frame_unref(m.frame);
        m.frame->format = AV_PIX_FMT_YUV420P;
        m.frame->width = static_cast<int>(desc.width);
        m.frame->height = static_cast<int>(desc.height);
        if (av_frame_get_buffer(m.frame, 0) < 0) return Fail(error, "out of memory");
        const uint8_t* planes[1] = {picture->rgba.data()};
        const int pitches[1] = {static_cast<int>(desc.width * 4)};
        sws_scale(m.scaler, planes, pitches, 0, static_cast<int>(desc.height), m.frame->data, m.frame->linesize);
        m.frame->pts = i;
        const int sent = avcodec_send_frame(m.video, m.frame);
        if (sent < 0) return Fail(error, "encoding failed: " + AvText(sent));
        if (!m.Drain(m.video, m.videoStream, error)) return false;
    }
    // A null frame tells the encoder that no more input comes; the last Drain then runs until it
    // reports the end.
    avcodec_send_frame(m.video, nullptr);
    return m.Drain(m.video, m.videoStream, error);
}

bool WriteSound(SMuxer& m, const SMovieDesc& desc, std::string* error) {
    const DWORD channels = desc.sound.channels;
    const DWORD total = desc.sound.Frames();
    // A sound of 2500 frames goes out as 1024, 1024 and 452, stamped 0, 1024 and 2048. It is
    // written whole, even if it is longer than the pictures.
    for (DWORD at = 0; at < total; at += kSoundFramesPerPacket) {
        const DWORD count = std::min<DWORD>(kSoundFramesPerPacket, total - at);
        av_frame_unref(m.frame);
        m.frame->format = AV_SAMPLE_FMT_S16;
        m.frame->nb_samples = static_cast<int>(count);
        m.frame->sample_rate = m.sound->sample_rate;
        av_channel_layout_copy(&m.frame->ch_layout, &m.sound->ch_layout);
        if (av_frame_get_buffer(m.frame, 0) < 0) return Fail(error, "out of memory");
        // Interleaved samples all live in the first plane. The source index counts samples, so the
        // frame number is multiplied by the channels.
        std::memcpy(m.frame->data[0], desc.sound.samples.data() + static_cast<size_t>(at) * channels,
                    static_cast<size_t>(count) * channels * sizeof(SHORT));
        m.frame->pts = at;
        const int sent = avcodec_send_frame(m.sound, m.frame);
        if (sent < 0) return Fail(error, "encoding failed: " + AvText(sent));
        if (!m.Drain(m.sound, m.soundStream, error)) return false;
    }
    avcodec_send_frame(m.sound, nullptr);
    return m.Drain(m.sound, m.soundStream, error);
}

bool ParseColour(const std::string& word, DWORD* rgb) {
    if (word.size() != 7 || word[0] != '#') return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(word.c_str() + 1, &end, 16);
    // Something left over means that a character was no hex digit, as the g in #12345g.
    if (*end) return false;
    *rgb = static_cast<DWORD>(value);
    return true;
}

}  // namespace

// The colour is 0xRRGGBB and the picture RGBA, fully opaque: 0xFF8000 fills it with the bytes 255,
// 128, 0, 255.
SPicture ColourCard(DWORD width, DWORD height, DWORD rgb) {
    SPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        picture.rgba[i] = static_cast<BYTE>(rgb >> 16);
        picture.rgba[i + 1] = static_cast<BYTE>(rgb >> 8);
        picture.rgba[i + 2] = static_cast<BYTE>(rgb);
        picture.rgba[i + 3] = 255;
    }
    return picture;
}

// Works in two passes. The first reads the statements in any order and only notes the scenes; the
// second draws them once size, rate and length are known. On failure the description is left
// partly filled.
bool ParseMovieDesc(const std::string& text, const std::string& folder, SMovieDesc* desc, std::string* error) {
    *desc = SMovieDesc{};
    // Below zero means that no length was given.
    double seconds = -1;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    struct SPending {
        DWORD frame;
        std::string file;  // empty: a card
        DWORD rgb;
        // Kept so that an error found in the second pass can still name its line.
        int line;
    };
    std::vector<SPending> pending;
    std::string soundFile;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (keyword == "size") {
            // The sides must be even because YUV 4:2:0 stores one colour sample for every 2 by 2
            // pixels.
            if (!(words >> desc->width >> desc->height) || desc->width < 2 || desc->height < 2 ||
                desc->width > 4096 || desc->height > 4096 || desc->width % 2 || desc->height % 2)
                return Fail(error, where + "size needs two even numbers from 2 to 4096");
        } else if (keyword == "rate") {
            if (!(words >> desc->rate) || desc->rate < 1 || desc->rate > 120)
                return Fail(error, where + "rate needs a number from 1 to 120");
        } else if (keyword == "length") {
            // Written as a negated comparison so that a value that is not a number would fail too.
            if (!(words >> seconds) || !(seconds > 0) || seconds > 600)
                return Fail(error, where + "length needs seconds above 0, at most 600");
        } else if (keyword == "card" || keyword == "picture") {
            SPending scene{0, "", 0, number};
            std::string value;
            if (!(words >> scene.frame >> value)) return Fail(error, where + keyword + " needs a frame and a value");
            if (keyword == "card") {
                if (!ParseColour(value, &scene.rgb)) return Fail(error, where + "a colour is #rrggbb");
            } else {
                // A file name is read as one word, so it can't contain spaces.
                scene.file = value;
            }
            pending.push_back(scene);
        } else if (keyword == "sound") {
            if (!(words >> soundFile)) return Fail(error, where + "sound needs a file");
        } else {
            return Fail(error, where + "unknown statement \"" + keyword + "\"");
        }
        // After a complete statement only a comment may follow.
        std::string extra;
        if (words >> extra && extra[0] != '#') return Fail(error, where + "unexpected \"" + extra + "\"");
    }
    if (!desc->width || !desc->rate || seconds < 0) return Fail(error, "size, rate and length are needed");
    // Rounds to the nearest picture, halves up: 2.5 seconds at 25 a second are 62.5 and become 63.
    // A length under half a picture becomes 0 and is refused below.
    desc->frames = static_cast<DWORD>(std::lround(seconds * desc->rate));
    if (desc->frames == 0) return Fail(error, "the movie has no picture");
    // SceneAt needs this order. Being stable, the sort keeps scenes of the same frame in the order
    // of their lines, so the later line is the one shown.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const SPending& a, const SPending& b) { return a.frame < b.frame; });
    for (const SPending& scene : pending) {
        const std::string where = "line " + std::to_string(scene.line) + ": ";
        if (scene.frame >= desc->frames) return Fail(error, where + "the frame is past the movie's end");
        SMovieScene made{scene.frame, {}};
        if (scene.file.empty()) {
            made.picture = ColourCard(desc->width, desc->height, scene.rgb);
        } else {
            std::string source;
            std::string reason;
            const std::string path = (std::filesystem::path(folder) / scene.file).string();
            if (!ReadFileText(path, &source, &reason) || !DrawPicture(source, &made.picture, &reason))
                return Fail(error, where + reason);
            if (made.picture.width != desc->width || made.picture.height != desc->height)
                return Fail(error, where + "the picture is not of the movie's size");
        }
        desc->scenes.push_back(std::move(made));
    }
    if (!soundFile.empty()) {
        std::string score;
        std::string reason;
        // RenderScore wants a place for the loop points; the movie does not use them.
        SScoreLoop loop;
        if (!ReadFileText((std::filesystem::path(folder) / soundFile).string(), &score, &reason) ||
            !RenderScore(score, &desc->sound, &loop, &reason))
            return Fail(error, soundFile + ": " + reason);
    }
    return true;
}

bool WriteMovie(const SMovieDesc& desc, EMovieVariant variant, std::vector<BYTE>* bytes, std::string* error) {
    bytes->clear();
    // Comes before the checks, so an empty file can be had from any description.
    if (variant == EMovieVariant::Empty) return true;
    // Checked here again because a description need not come from ParseMovieDesc.
    if (!desc.width || !desc.height || !desc.rate || !desc.frames) return Fail(error, "the movie has no size, rate or length");
    // WritePictures reads width times height pixels from every picture, so a smaller one would be
    // read past its end.
    for (const SMovieScene& scene : desc.scenes)
        if (scene.picture.width != desc.width || scene.picture.height != desc.height)
            return Fail(error, "a picture is not of the movie's size");
    const bool withSound = !desc.sound.samples.empty();
    if (withSound && (desc.sound.channels < 1 || desc.sound.channels > 2 || !desc.sound.rate))
        return Fail(error, "the sound has 1 or 2 channels and a rate");
    // This setting holds for the whole process, not just for this movie.
    av_log_set_level(AV_LOG_ERROR);

    SMuxer m;
    m.sink.bytes = bytes;
    // Has to come from FFmpeg's allocator, since FFmpeg may free or replace it.
    auto* buffer = static_cast<unsigned char*>(av_malloc(32 * 1024));
    if (!buffer) return Fail(error, "out of memory");
    m.io = avio_alloc_context(buffer, 32 * 1024, 1, &m.sink, nullptr, SByteSink::Write, SByteSink::Seek);
    if (!m.io) {
        // No context owns the buffer yet, so the destructor would not free it.
        av_free(buffer);
        return Fail(error, "out of memory");
    }
    int result = avformat_alloc_output_context2(&m.format, nullptr, "matroska", nullptr);
    if (result < 0 || !m.format) return Fail(error, "no Matroska writer: " + AvText(result));
    m.format->pb = m.io;
    m.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m.frame = av_frame_alloc();
    m.packet = av_packet_alloc();
    if (!m.frame || !m.packet) return Fail(error, "out of memory");
    if (!OpenVideo(m, desc, error)) return false;
    if (withSound && !OpenSound(m, desc, error)) return false;
    // Repeatable output: no writing application or date in the header.
    m.format->flags |= AVFMT_FLAG_BITEXACT;
    result = avformat_write_header(m.format, nullptr);
    if (result < 0) return Fail(error, "the header can't be written: " + AvText(result));
    // Pushes out what the context still buffers; without this the size taken next would miss
    // header bytes.
    avio_flush(m.io);
    const size_t headerBytes = bytes->size();
    if (!WritePictures(m, desc, error)) return false;
    if (withSound && !WriteSound(m, desc, error)) return false;
    // Writes what is still queued, then goes back through Seek to fill in sizes, so the vector
    // must not be cut before this.
    result = av_write_trailer(m.format);
    if (result < 0) return Fail(error, "the trailer can't be written: " + AvText(result));
    avio_flush(m.io);
    // With a header of 600 bytes the file ends at 616, inside what follows the header. The minimum
    // keeps resize from lengthening a shorter file with zeros.
    if (variant == EMovieVariant::Truncated) bytes->resize(std::min(bytes->size(), headerBytes + kTruncatedExtra));
    return true;
}

}  // namespace Tools
