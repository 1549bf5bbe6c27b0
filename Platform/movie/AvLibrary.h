// FFmpeg's libraries, opened by the first movie decoder and closed after the last one. Linking
// them would load well over a hundred libraries (their codecs' own dependencies) into every start
// of the program, which costs start-up time and resident memory whether a movie plays or not.
// Internal to Platform/movie.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace Platform {

// The FFmpeg functions the decoder calls, by their own names.
#define TALVONEX_AV_FUNCTIONS(X)                                                                                  \
    X(avutil, av_log_set_level) X(avutil, av_log_set_callback) X(avutil, av_strerror) X(avutil, av_malloc)        \
    X(avutil, av_free) X(avutil, av_freep) X(avutil, av_rescale_q) X(avutil, av_frame_alloc)                     \
    X(avutil, av_frame_free) X(avutil, av_frame_unref) X(avutil, av_channel_layout_check)                        \
    X(avutil, av_channel_layout_copy) X(avutil, av_channel_layout_default) X(avutil, av_channel_layout_uninit)   \
    X(avcodec, avcodec_find_decoder) X(avcodec, avcodec_alloc_context3) X(avcodec, avcodec_free_context)         \
    X(avcodec, avcodec_parameters_to_context) X(avcodec, avcodec_open2) X(avcodec, avcodec_send_packet)          \
    X(avcodec, avcodec_receive_frame) X(avcodec, av_packet_alloc) X(avcodec, av_packet_free)                     \
    X(avcodec, av_packet_clone) X(avcodec, av_packet_unref) X(avformat, avio_alloc_context)                      \
    X(avformat, avio_context_free) X(avformat, avformat_alloc_context) X(avformat, avformat_open_input)          \
    X(avformat, avformat_find_stream_info) X(avformat, avformat_close_input) X(avformat, av_find_best_stream)    \
    X(avformat, av_guess_frame_rate) X(avformat, av_read_frame) X(swscale, sws_getCachedContext)                 \
    X(swscale, sws_scale) X(swscale, sws_freeContext) X(swresample, swr_alloc_set_opts2)                         \
    X(swresample, swr_init) X(swresample, swr_free) X(swresample, swr_convert) X(swresample, swr_get_out_samples)

struct SAvApi {
#define TALVONEX_AV_MEMBER(lib, name) decltype(&::name) name = nullptr;
    TALVONEX_AV_FUNCTIONS(TALVONEX_AV_MEMBER)
#undef TALVONEX_AV_MEMBER
};

// The loaded functions, shared by every holder; once loaded, the libraries stay open until the
// process ends. The first load logs only errors, through log (set while no decoder can be
// logging). Null when a library or a function is missing, with what failed in *error. Any thread.
using AvLogFunction = void (*)(void*, int, const char*, va_list);
std::shared_ptr<const SAvApi> AcquireAvApi(AvLogFunction log, std::string* error);

}  // namespace Platform
