// A played 800 x 600 movie picture (decode, colour conversion, upload, draw into the back buffer,
// waited for) beside the bare libavcodec decode of the same pictures. After the runs it prints
// both figures (medians of the repetitions) and their ratio, which is meant to stay at 2 or below.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/Tasks/MoviePlayback.h"
#include "Common/Utilitys/WindowUtility.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinTime.h"
#include "bench/ImageBench.h"
#include "tests/support/HeadlessDevice.h"
#include "tools/lib/FileBytes.h"
#include "tools/lib/MovieWriter.h"

namespace {

// Thirty pictures at thirty a second make a movie of one second, so the playback loop reaches its
// end and reopens it many times in a long run.
constexpr DWORD kRate = 30;
constexpr DWORD kFrames = 30;

// Night-sky pictures of stars and gradients that change from picture to picture, written once.
const std::filesystem::path& MovieFile() {
    // The static's initialiser runs on the first call only, so both benchmarks read the same file.
    // The process id in its name keeps runs side by side from overwriting each other's movie.
    static const std::filesystem::path path = [] {
        Tools::SMovieDesc desc;
        desc.width = 800;
        desc.height = 600;
        desc.rate = kRate;
        desc.frames = kFrames;
        for (DWORD k = 0; k < kFrames; ++k) {
            char source[400];
            // With k from 0 to 29 the second colour's red byte runs from 0x20 to 0x94 (32 + 29 * 4
            // = 148), so %02x stays at two digits and the colour at six.
            std::snprintf(source, sizeof source,
                          "size 800 600\ngradient #0a1028 #%02x4060\ndots %u 3000 #fff6d8\n"
                          "glow %u 300 %u #ffb040\nrect 0 500 800 100 #0c0c14\ntri 100 500 400 %u 700 500 #283040\n",
                          0x20 + k * 4, k + 1, 200 + k * 10, 80 + k * 3, 200 + k * 5);
            Tools::SMovieScene scene{k, {}};
            Tools::DrawPicture(source, &scene.picture);
            desc.scenes.push_back(std::move(scene));
        }
        std::vector<BYTE> bytes;
        std::string error;
        if (!Tools::WriteMovie(desc, Tools::EMovieVariant::Whole, &bytes, &error))
            std::fprintf(stderr, "movie: %s\n", error.c_str());
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("tvx-bench-movie-" + std::to_string(::getpid()) + ".bin");
        Tools::WriteFileBytes(file.string(), bytes);
        return file;
    }();
    return path;
}

void BM_BareDecode(benchmark::State& state) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, MovieFile().c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        state.SkipWithError("no movie");
        return;
    }
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[index]->codecpar);
    // Has to be set before avcodec_open2. Frame threading would hold pictures back, and the loop
    // below counts on one picture out for each packet in.
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    std::vector<AVPacket*> packets;
    AVPacket* packet = av_packet_alloc();
    // Demuxing is done before the timed loop, so that only decoding is measured. The clone holds
    // its own reference to the data, which therefore outlives the unref of the reused packet.
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) packets.push_back(av_packet_clone(packet));
        av_packet_unref(packet);
    }
    AVFrame* frame = av_frame_alloc();
    // Counts up without a reset; the modulo wraps it, so with 30 packets the 31st iteration sends
    // the first one again.
    size_t next = 0;
    for (auto _ : state) {
        // Every picture is a key picture: any packet decodes on its own.
        avcodec_send_packet(context, packets[next++ % packets.size()]);
        if (avcodec_receive_frame(context, frame) < 0) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    av_frame_free(&frame);
    for (AVPacket* p : packets) av_packet_free(&p);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
}

// The playback clock in milliseconds, moved only by the timed loop. It is not reset between
// repetitions, so time never runs backwards for a newly opened movie.
std::atomic<DWORD> g_Now{1000};

void BM_PlayedFrame(benchmark::State& state) {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
    if (FAILED(TestSupport::CreateHeadlessDevice({}, &d3d, &device, &params))) {
        state.SkipWithError("no headless device");
        return;
    }
    g_Graphics.m_pDevice = device;
    g_Graphics.m_PresentParams = params;
    Platform::SetTimeSource([] { return g_Now.load(); });
    DsmvLoad(u"");
    const std::u16string path = Platform::Utf8ToUtf16(MovieFile().string());
    DsMovie* movie = nullptr;
    // Serves the first start and each replay: the old movie is released and a new one opened from
    // the beginning. The pointer is nulled in between so that it can't name a released movie.
    const auto open = [&] {
        if (movie) movie->Release();
        movie = nullptr;
        return SUCCEEDED(DsmvCreateMovie(&movie)) &&
               SUCCEEDED(movie->Open(device, D3DFMT_A8R8G8B8, path.c_str(), 0)) && SUCCEEDED(movie->Play());
    };
    if (!open()) state.SkipWithError("the movie does not play");
    for (auto _ : state) {
        if (!movie) break;
        // One picture's time: the next picture is decoded, converted, uploaded and drawn.
        g_Now += 1000 / kRate + 1;
        // The integer step is 1000 / 30 + 1 = 34 ms, just over a picture's 33.3 ms. A step of 33
        // would still fall within the first picture; 34 gains only about 19 ms over 29 steps, too
        // little to skip one.
        movie->Update();
        device->BeginScene();
        DsmvDrawFrame(movie);
        device->EndScene();
        // Waiting inside the timed part charges the queued upload and draw to the picture that
        // caused them.
        Platform::GfxWaitIdle(device);
        if (movie->IsFinished()) {
            // Reopening is kept out of the timing, since the bare decode has no such cost to set
            // against it.
            state.PauseTiming();
            if (!open()) state.SkipWithError("the movie does not play again");
            state.ResumeTiming();
        }
    }
    // The movie was opened on the device, so it is released first, and the global pointer is
    // cleared before the device goes.
    if (movie) movie->Release();
    Platform::SetTimeSource(nullptr);
    g_Graphics.m_pDevice = nullptr;
    device->Release();
    d3d->Release();
}

}  // namespace

// An odd number of repetitions gives the median a single middle value, the fifth of nine. The
// function names are also the keys main looks the medians up by.
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_PlayedFrame)->Unit(benchmark::kMillisecond)->Repetitions(9);

int main(int argc, char** argv) {
    ImageBench::CRatioReporter reporter;
    if (!ImageBench::RunInterleaved(argc, argv, &reporter)) return 1;
    const double played = reporter.Median("BM_PlayedFrame"), bare = reporter.Median("BM_BareDecode");
    // Both figures must be positive, which also rules out a division by zero. Medians of 6 ms and
    // 4 ms would print a ratio of 1.5; a ratio above 2 is printed too and doesn't change the exit
    // code.
    if (played > 0 && bare > 0) {
        std::printf("800x600 FFV1 picture: played (decode + colours + upload + draw) %.3f ms, bare decode %.3f ms "
                    "(CPU), ratio %.3f (limit 2)\n",
                    played, bare, played / bare);
    }
    // If neither benchmark was run, this call itself writes the movie before it is removed.
    std::filesystem::remove(MovieFile());
    benchmark::Shutdown();
    return 0;
}
