/*
 * Decodes a movie through FFmpeg, from a file or from memory, into pictures and 16-bit stereo
 * sound. CMovieDecoder checks arguments and passes the work to SImpl, which owns every FFmpeg
 * object. Both streams come from one container: whichever of NextFrame and ReadSound runs short
 * reads the next packet, picture packets wait in videoPackets, and sound is decoded at once into
 * soundQueue. Reading one stream far ahead therefore fills the other's queue, up to its bound. The
 * picture NextFrame gives stays held for ConvertFrame until the next NextFrame call.
 */
#include "Platform/movie/MovieDecoder.h"

#include "Platform/movie/AvLibrary.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"

namespace Platform {

namespace {

constexpr int kIoBufferSize = 32 * 1024;
// Bounds of what a file can make us hold: probing, packets queued for the picture decoder while
// the sound is read ahead, and sound decoded ahead of its reader.
constexpr int64_t kProbeBytes = 4 * 1024 * 1024;
// With one packet per picture at 30 pictures a second, this is about 17 seconds of reading ahead.
constexpr size_t kQueuedPacketsMax = 512;
// Thirty seconds, counted in stereo frames; soundQueue holds two samples for each.
constexpr size_t kQueuedSoundFramesMax = MOVIE_SOUND_RATE * 30;
constexpr int kSoundChannelsMax = 16;
// A rate of a few samples a second would make each packet tens of millions of output samples,
// all converted before the queue's bound drops them.
constexpr int kSoundRateMin = 1000;
constexpr int kSoundRateMax = 384000;

const HRESULT kBadData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// FFmpeg's lines go nowhere but here: the last error-level line of the thread, which the decoder
// joins to its own error text.
thread_local std::string t_LastFfmpegError;

// FFmpeg's levels grow as messages matter less, so anything above AV_LOG_ERROR is dropped. A line
// beyond 511 characters is cut, and trailing line breaks go because Fail joins the text into one
// line.
void InrFfmpegLog(void*, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    t_LastFfmpegError = line;
    while (!t_LastFfmpegError.empty() &&
           (t_LastFfmpegError.back() == '\n' || t_LastFfmpegError.back() == '\r'))
        t_LastFfmpegError.pop_back();
}

std::string InrAvError(const SAvApi* av, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av->av_strerror(code, text, sizeof text);
    return text;
}

// Where the container's bytes come from: a file read at offsets of our own, or memory.
struct SByteSource {
    // A non-null data means a memory source, otherwise file is read. The handle is owned and
    // closed here; the memory isn't, so its owner must keep it until the decoder is gone.
    HANDLE file = INVALID_HANDLE_VALUE;
    const BYTE* data = nullptr;
    int64_t size = 0;
    int64_t position = 0;

    ~SByteSource() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }

    // FFmpeg's read callback: a count of bytes or a negative error, with the end given as
    // AVERROR_EOF rather than 0. With 1000 bytes in all and the position at 900, a request for
    // 32768 returns 100 and the next one the end.
    static int Read(void* opaque, uint8_t* buffer, int size) {
        auto* source = static_cast<SByteSource*>(opaque);
        if (size <= 0) return 0;
        const int64_t left = source->size - source->position;
        if (left <= 0) return AVERROR_EOF;
        const int n = static_cast<int>(std::min<int64_t>(size, left));
        if (source->data) {
            std::memcpy(buffer, source->data + source->position, static_cast<size_t>(n));
        } else {
            DWORD read = 0;
            if (!ReadFileAt(source->file, buffer, static_cast<DWORD>(n), &read,
                            static_cast<ULONGLONG>(source->position)))
                return AVERROR(EIO);
            // The file can be shorter than the size taken at opening; without this a read of
            // nothing would be returned as 0.
            if (read == 0) return AVERROR_EOF;
            source->position += read;
            return static_cast<int>(read);
        }
        source->position += n;
        return n;
    }

    // FFmpeg's seek callback. It only moves position, which the next Read uses as its offset.
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* source = static_cast<SByteSource*>(opaque);
        // FFmpeg may add this flag to whence, and the comparisons below need the plain value.
        // AVSEEK_SIZE asks for the size and must leave the position alone.
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE) return source->size;
        int64_t target = 0;
        if (whence == SEEK_SET) target = offset;
        else if (whence == SEEK_CUR) target = source->position + offset;
        else if (whence == SEEK_END) target = source->size + offset;
        else return AVERROR(EINVAL);
        // Seeking to exactly the size is allowed; the next Read then reports the end.
        if (target < 0 || target > source->size) return AVERROR(EINVAL);
        source->position = target;
        return target;
    }
};

AVPixelFormat InrPixelFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            // Direct3D names the channels from the high byte of a little-endian DWORD, so in
            // memory the bytes run blue, green, red, alpha.
            return AV_PIX_FMT_BGRA;
        case D3DFMT_R5G6B5:
            return AV_PIX_FMT_RGB565LE;
        case D3DFMT_X1R5G5B5:
            return AV_PIX_FMT_RGB555LE;
        default:
            return AV_PIX_FMT_NONE;
    }
}

}  // namespace

struct CMovieDecoder::SImpl {
    // First, so that the libraries stay open until every member below is gone.
    std::shared_ptr<const SAvApi> library;
    const SAvApi* av = nullptr;  // library's functions, set by Open
    SByteSource source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* picture = nullptr;  // the last picture NextFrame gave
    AVFrame* soundFrame = nullptr;
    AVPacket* packet = nullptr;
    int videoIndex = -1;
    int soundIndex = -1;
    bool opened = false;
    bool havePicture = false;
    bool containerEnded = false;
    bool videoFlushed = false;
    bool soundFlushed = false;
    // Starts true so that a decoder without sound, or not yet open, never keeps a caller waiting;
    // Open clears it once a usable stream is found.
    bool soundEnded = true;
    // Pictures given so far, which stands in for the time of a picture without a stamp.
    LONGLONG pictureCount = 0;
    AVRational frameTime{0, 1};  // one picture's length, for pictures without a time
    // Owned clones, freed after sending in NextFrame or by the destructor.
    std::deque<AVPacket*> videoPackets;
    std::deque<SHORT> soundQueue;  // interleaved stereo
    SMovieInfo info;
    std::u16string error;

    // Runs after a failure at any step of Open, so each pointer may still be null; FFmpeg's free
    // functions used here accept that, and format and io are tested first.
    ~SImpl() {
        if (!av) return;  // nothing of FFmpeg's was made
        for (AVPacket* queued : videoPackets) av->av_packet_free(&queued);
        av->av_packet_free(&packet);
        av->av_frame_free(&picture);
        av->av_frame_free(&soundFrame);
        av->sws_freeContext(scaler);
        av->swr_free(&resampler);
        av->avcodec_free_context(&video);
        av->avcodec_free_context(&sound);
        if (format) av->avformat_close_input(&format);
        if (io) {
            // With custom input, closing the container leaves io to us. The buffer is taken from
            // io because FFmpeg may have replaced the one Open allocated.
            av->av_freep(&io->buffer);
            av->avio_context_free(&io);
        }
    }

    // Joins up to three parts: what failed, FFmpeg's words for code in brackets, and the last
    // logged line after a colon. The logged line is then cleared so that it can't turn up in a
    // later, unrelated error.
    HRESULT Fail(HRESULT hr, const char* what, int code = 0) {
        std::string text = what;
        if (code < 0 && av) text += " (" + InrAvError(av, code) + ")";
        if (!t_LastFfmpegError.empty()) text += ": " + t_LastFfmpegError;
        t_LastFfmpegError.clear();
        error = Utf8ToUtf16(text);
        return hr;
    }

    HRESULT OpenDecoder(int index, AVCodecContext** out) {
        const AVCodecParameters* parameters = format->streams[index]->codecpar;
        const AVCodec* codec = av->avcodec_find_decoder(parameters->codec_id);
        if (!codec) return Fail(kBadData, "no decoder for the movie's codec");
        AVCodecContext* context = av->avcodec_alloc_context3(codec);
        if (!context) return Fail(E_OUTOFMEMORY, "no memory for a decoder");
        *out = context;
        int result = av->avcodec_parameters_to_context(context, parameters);
        if (result < 0) return Fail(kBadData, "the codec parameters are refused", result);
        // One thread keeps decoding on the caller's thread, where the thread-local log line is
        // written and read.
        context->thread_count = 1;
        context->pkt_timebase = format->streams[index]->time_base;
        result = av->avcodec_open2(context, codec, nullptr);
        if (result < 0) return Fail(kBadData, "the decoder does not open", result);
        return S_OK;
    }

    HRESULT OpenSoundOutput() {
        AVChannelLayout in{};
        // A stream may give only a channel count without saying which channels they are. The
        // resampler needs a real layout to mix down to stereo, so the usual one for that count is
        // taken, such as plain stereo for 2.
        if (sound->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && av->av_channel_layout_check(&sound->ch_layout))
            av->av_channel_layout_copy(&in, &sound->ch_layout);
        else
            av->av_channel_layout_default(&in, sound->ch_layout.nb_channels);
        AVChannelLayout out{};
        av->av_channel_layout_default(&out, 2);
        const int result = av->swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, MOVIE_SOUND_RATE, &in,
                                               sound->sample_fmt, sound->sample_rate, 0, nullptr);
        // The resampler has its own copies by now; freeing both before the result is tested covers
        // the failure path too.
        av->av_channel_layout_uninit(&in);
        av->av_channel_layout_uninit(&out);
        if (result < 0 || !resampler) return Fail(kBadData, "the sound can't be converted", result);
        const int init = av->swr_init(resampler);
        if (init < 0) return Fail(kBadData, "the sound can't be converted", init);
        return S_OK;
    }

    // Expects source to be filled already. On failure the objects made so far stay for the
    // destructor, and opened stays true, so this decoder can't be opened again.
    HRESULT Open() {
        t_LastFfmpegError.clear();
        if (opened) return Fail(E_UNEXPECTED, "the decoder is already open");
        opened = true;
        std::string why;
        library = AcquireAvApi(InrFfmpegLog, &why);
        if (!library) return Fail(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), ("no movie decoding: " + why).c_str());
        av = library.get();
        // Must come from FFmpeg's allocator, since FFmpeg may free or replace the buffer itself.
        auto* buffer = static_cast<unsigned char*>(av->av_malloc(kIoBufferSize));
        if (!buffer) return Fail(E_OUTOFMEMORY, "no memory for the movie's input");
        io = av->avio_alloc_context(buffer, kIoBufferSize, 0, &source, SByteSource::Read, nullptr, SByteSource::Seek);
        if (!io) {
            // Until the context exists nothing else owns the buffer, and the destructor would not
            // find it.
            av->av_free(buffer);
            return Fail(E_OUTOFMEMORY, "no memory for the movie's input");
        }
        format = av->avformat_alloc_context();
        if (!format) return Fail(E_OUTOFMEMORY, "no memory for the movie's container");
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->probesize = kProbeBytes;
        // No name and no format are given, so FFmpeg tells the container from the bytes, reading
        // through io.
        int result = av->avformat_open_input(&format, nullptr, nullptr, nullptr);
        if (result < 0) {
            format = nullptr;  // freed by the failed open
            return Fail(kBadData, "the file is not a movie", result);
        }
        result = av->avformat_find_stream_info(format, nullptr);
        if (result < 0) return Fail(kBadData, "the movie's streams can't be read", result);
        videoIndex = av->av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex < 0) return Fail(kBadData, "the movie has no picture stream", videoIndex);
        const AVCodecParameters* stream = format->streams[videoIndex]->codecpar;
        if (stream->width <= 0 || stream->height <= 0 || stream->width > static_cast<int>(MOVIE_SIDE_MAX) ||
            stream->height > static_cast<int>(MOVIE_SIDE_MAX))
            return Fail(kBadData, "the movie's picture size is out of range");
        HRESULT hr = OpenDecoder(videoIndex, &video);
        if (FAILED(hr)) return hr;
        info.width = static_cast<DWORD>(stream->width);
        info.height = static_cast<DWORD>(stream->height);
        const AVRational rate = av->av_guess_frame_rate(format, format->streams[videoIndex], nullptr);
        // The picture length is the inverted rate: 30000/1001 a second gives 1001/30000 s, and
        // frameMs becomes 33. Without a usable rate 1/30 s is assumed. The clamp keeps very high
        // rates from rounding to 0 ms.
        frameTime = rate.num > 0 && rate.den > 0 ? av_inv_q(rate) : AVRational{1, 30};
        info.frameMs = static_cast<DWORD>(std::clamp<int64_t>(av->av_rescale_q(1, frameTime, AVRational{1, 1000}), 1, 10000));

        // Passing the picture stream makes FFmpeg prefer sound that belongs to the same programme.
        soundIndex = av->av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
        if (soundIndex >= 0) {
            const AVCodecParameters* sp = format->streams[soundIndex]->codecpar;
            const bool usable = sp->sample_rate >= kSoundRateMin && sp->sample_rate <= kSoundRateMax &&
                                sp->ch_layout.nb_channels > 0 && sp->ch_layout.nb_channels <= kSoundChannelsMax;
            // A sound stream we can't use leaves a silent movie rather than none.
            if (!usable || FAILED(OpenDecoder(soundIndex, &sound)) || FAILED(OpenSoundOutput())) {
                // Both calls also set the pointers to null. With soundIndex at -1, ReadPacket then
                // drops the stream's packets, and the cleared error leaves no text behind for an
                // Open that succeeds.
                av->avcodec_free_context(&sound);
                av->swr_free(&resampler);
                soundIndex = -1;
                error.clear();
            }
        }
        info.hasSound = soundIndex >= 0;
        soundEnded = !info.hasSound;
        this->picture = av->av_frame_alloc();
        soundFrame = av->av_frame_alloc();
        packet = av->av_packet_alloc();
        if (!this->picture || !soundFrame || !packet) return Fail(E_OUTOFMEMORY, "no memory for decoding");
        return S_OK;
    }

    // Sound frames of one decoded piece onto the queue (dropped beyond its bound).
    void QueueSound(const AVFrame* frame) {
        // An upper bound that includes samples the resampler still holds, so the conversion below
        // fits in one go.
        const int room = av->swr_get_out_samples(resampler, frame->nb_samples);
        if (room <= 0) return;
        // Left unfilled: the resampler writes what is read back.
        const auto converted = std::make_unique_for_overwrite<SHORT[]>(static_cast<size_t>(room) * 2);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(converted.get())};
        const int made = av->swr_convert(resampler, out, room, const_cast<const uint8_t**>(frame->extended_data),
                                     frame->nb_samples);
        if (made <= 0) return;
        // The whole piece is dropped rather than cut. This happens only when pictures are read far
        // ahead of the sound.
        if (soundQueue.size() / 2 + static_cast<size_t>(made) > kQueuedSoundFramesMax) return;
        soundQueue.insert(soundQueue.end(), converted.get(), converted.get() + made * 2);
    }

    // A null piece marks the end of the stream and drains the decoder, once only. Each send is
    // followed by receiving until nothing more comes, so the decoder has room for the next packet.
    void DecodeSound(const AVPacket* piece) {
        if (!sound || soundFlushed) return;
        if (!piece) soundFlushed = true;
        if (av->avcodec_send_packet(sound, piece) < 0 && piece) return;
        while (av->avcodec_receive_frame(sound, soundFrame) >= 0) {
            QueueSound(soundFrame);
            av->av_frame_unref(soundFrame);
        }
        if (piece) return;
        // The resampler's own delay comes out last.
        SHORT tail[2 * 1024];
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(tail)};
        // A null input asks the resampler for what it still holds, up to 1024 frames a turn, until
        // it has none.
        for (int made; (made = av->swr_convert(resampler, out, 1024, nullptr, 0)) > 0;) {
            if (soundQueue.size() / 2 + static_cast<size_t>(made) > kQueuedSoundFramesMax) break;
            soundQueue.insert(soundQueue.end(), tail, tail + made * 2);
        }
    }

    // One packet from the container to its stream's queue; false at the end or on a read error
    // (both end the container) or when the picture queue is full.
    bool ReadPacket() {
        if (containerEnded) return false;
        // Tested before reading, as a packet already taken from the container would have nowhere
        // to go.
        if (videoPackets.size() >= kQueuedPacketsMax) return false;
        const int result = av->av_read_frame(format, packet);
        if (result < 0) {
            containerEnded = true;
            // Draining here puts the last sound on the queue before ReadSound can see the
            // container as ended with an empty queue.
            DecodeSound(nullptr);
            return false;
        }
        if (packet->stream_index == videoIndex) {
            // The clone shares or copies the data and lives on its own, so packet can be reused
            // for the next read.
            AVPacket* copy = av->av_packet_clone(packet);
            if (copy) videoPackets.push_back(copy);
        } else if (packet->stream_index == soundIndex) {
            DecodeSound(packet);
        }
        av->av_packet_unref(packet);
        return true;
    }

    // Asks the decoder for a picture first and feeds it only when it wants more, since one packet
    // may give no picture yet or several. Packets come from the queue, then from the container;
    // sound packets met on the way are decoded by ReadPacket.
    HRESULT NextFrame(LONGLONG* ms) {
        if (!video) return E_PENDING;
        t_LastFfmpegError.clear();
        for (;;) {
            const int received = av->avcodec_receive_frame(video, picture);
            if (received >= 0) {
                // The caller's texture and info are made for one size; converting a larger picture
                // would write outside the locked area.
                if (picture->width != static_cast<int>(info.width) ||
                    picture->height != static_cast<int>(info.height)) {
                    havePicture = false;
                    return Fail(kBadData, "a picture's size differs from the movie's");
                }
                havePicture = true;
                const int64_t stamp = picture->best_effort_timestamp;
                const AVRational base = format->streams[videoIndex]->time_base;
                // A stamp of 3003 in units of 1/90000 s gives 33 ms. Without a stamp the count is
                // used: at 25 pictures a second the fourth has count 3 and starts at 120 ms.
                LONGLONG at = stamp != AV_NOPTS_VALUE && base.den > 0
                                  ? av->av_rescale_q(stamp, base, AVRational{1, 1000})
                                  : av->av_rescale_q(pictureCount, frameTime, AVRational{1, 1000});
                ++pictureCount;
                *ms = std::max<LONGLONG>(at, 0);
                return S_OK;
            }
            if (received == AVERROR_EOF) {
                havePicture = false;
                return S_FALSE;
            }
            if (received != AVERROR(EAGAIN)) return Fail(kBadData, "a picture can't be decoded", received);
            if (!videoPackets.empty()) {
                AVPacket* next = videoPackets.front();
                const int sent = av->avcodec_send_packet(video, next);
                // The decoder is full, so the packet stays at the front of the queue while the
                // loop takes a picture out.
                if (sent == AVERROR(EAGAIN)) continue;
                videoPackets.pop_front();
                av->av_packet_free(&next);
                // A broken packet is skipped; the decoder says what it could not use.
                continue;
            }
            if (containerEnded) {
                if (videoFlushed) return S_FALSE;
                // Sent once: a null packet makes the decoder give out the pictures it held back
                // for reordering, after which it reports the end.
                videoFlushed = true;
                av->avcodec_send_packet(video, nullptr);
                continue;
            }
            if (!ReadPacket() && !containerEnded) return Fail(kBadData, "too many packets wait for the picture decoder");
        }
    }

    // Reads on until enough sound is queued, the container ends or the picture queue is full. It
    // can thus return fewer frames than asked without being at the end, and the caller should ask
    // again after taking pictures.
    size_t ReadSound(SHORT* out, size_t frames) {
        while (soundQueue.size() / 2 < frames && !containerEnded && soundIndex >= 0) {
            if (!ReadPacket()) break;
        }
        const size_t taken = std::min(frames, soundQueue.size() / 2);
        std::copy_n(soundQueue.begin(), taken * 2, out);
        soundQueue.erase(soundQueue.begin(), soundQueue.begin() + static_cast<std::ptrdiff_t>(taken * 2));
        // Ended means that nothing is left to hand out, not just that the file has been read:
        // queued sound still goes to the reader first.
        if (containerEnded && soundQueue.empty()) soundEnded = true;
        return taken;
    }
};

CMovieDecoder::CMovieDecoder() : m(std::make_unique<SImpl>()) {}
CMovieDecoder::~CMovieDecoder() = default;

HRESULT CMovieDecoder::OpenFile(const WCHAR* path) {
    if (!path) return m->Fail(E_INVALIDARG, "no path");
    // Checked before source is touched, or a second call would replace the handle the running
    // decoder reads from.
    if (m->opened) return m->Fail(E_UNEXPECTED, "the decoder is already open");
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return m->Fail(HRESULT_FROM_WIN32(code ? code : ERROR_FILE_NOT_FOUND), "the file can't be opened");
    }
    // Given to source at once, so that its destructor closes the file even when the size query or
    // Open fails.
    m->source.file = file;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return m->Fail(HRESULT_FROM_WIN32(GetLastError()), "the file's size can't be read");
    m->source.size = size.QuadPart;
    return m->Open();
}

HRESULT CMovieDecoder::OpenMemory(const BYTE* data, size_t size) {
    if (!data && size) return m->Fail(E_INVALIDARG, "no bytes");
    if (m->opened) return m->Fail(E_UNEXPECTED, "the decoder is already open");
    static const BYTE kNothing = 0;
    // Keeps data non-null for every memory source, as Read tells the two kinds apart by it; with
    // size 0 the first read reports the end.
    m->source.data = data ? data : &kNothing;
    m->source.size = static_cast<int64_t>(size);
    return m->Open();
}

const SMovieInfo& CMovieDecoder::Info() const {
    return m->info;
}

HRESULT CMovieDecoder::NextFrame(LONGLONG* ms) {
    if (!ms) return E_INVALIDARG;
    return m->NextFrame(ms);
}

HRESULT CMovieDecoder::ConvertFrame(BYTE* dest, INT pitch, D3DFORMAT format) {
    const AVPixelFormat target = InrPixelFormat(format);
    if (!dest || target == AV_PIX_FMT_NONE) return E_INVALIDARG;
    if (!m->havePicture) return E_PENDING;
    const AVFrame* picture = m->picture;
    const SAvApi* av = m->av;
    // Reuses the scaler while sizes and formats stay the same and otherwise frees it and makes
    // another, so the result must be stored back. Source and target sizes are equal: only the
    // pixel format changes.
    m->scaler = av->sws_getCachedContext(m->scaler, picture->width, picture->height,
                                     static_cast<AVPixelFormat>(picture->format), picture->width, picture->height,
                                     target, SWS_POINT, nullptr, nullptr, nullptr);
    if (!m->scaler) return m->Fail(kBadData, "the picture's colours can't be converted");
    // The target formats are packed, so only the first plane is used. Rows lie pitch bytes apart,
    // which may be more than the picture needs: 640 pixels of BGRA fill 2560.
    uint8_t* planes[4] = {dest, nullptr, nullptr, nullptr};
    int pitches[4] = {pitch, 0, 0, 0};
    const int rows = av->sws_scale(m->scaler, picture->data, picture->linesize, 0, picture->height, planes, pitches);
    if (rows != picture->height) return m->Fail(kBadData, "the picture's colours can't be converted", rows);
    return S_OK;
}

size_t CMovieDecoder::ReadSound(SHORT* out, size_t frames) {
    // Without an open container there is nothing to read, and the library's functions may not be
    // loaded.
    if (!out || !m->format) return 0;
    return m->ReadSound(out, frames);
}

bool CMovieDecoder::IsSoundEnded() const {
    return m->soundEnded;
}

const std::u16string& CMovieDecoder::ErrorText() const {
    return m->error;
}

}  // namespace Platform
