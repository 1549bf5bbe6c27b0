// The save screen's frames, side by side in one run. The screen is open in load mode over 100
// numbered saves, each with its picture, title and comment, with no control focused.
//
// The first pair: a steady frame of the screen (input, moves, the draws of its first page's ten
// filled slots) against the same number of quads queued into the sprite batcher and drawn in one
// frame, on the screen's own window image. The quads counted are the screen's: its sprite parts,
// the slots' pictures, every glyph of their texts and the covered screen's copy beneath. The ratio
// counter is screen / batcher. The batcher's frame clears the screen and draws between BeginScene
// and EndScene, as the screen's does.
//
// The second: the main thread's frame while the screen reads the 100 headers in the background
// (every record marked unread and its page shown again, as opening does), against steady frames
// of the same screen in the same round. Its ratio counter is busy / steady, of the mean frames;
// median_ratio leaves out the few frames that show the page's finished reads.
//
// The time is this thread's CPU (the headless driver rasterises on it, and a busy machine stretches
// the wall clock many times over); OpenGL is waited for after each frame, outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SaveScreen/SaveDataWindow.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Lib/dx/InputActions.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "bench/BenchFrame.h"
#include "tests/support/DialogKit.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/SlotKit.h"

namespace {

using Bench::ThreadCpuSeconds;

constexpr DWORD kSlots = 100;
// Waits for the worker are bounded by the wall clock, not by frames: on a busy machine its
// low-priority thread may get no CPU for seconds while the main thread runs thousands of frames.
constexpr auto kReadLimit = std::chrono::seconds(600);
// A frame of more CPU than this is printed, with its round, index and the reads still posted.
constexpr double kLongFrameSeconds = 0.05;

using Clock = std::chrono::steady_clock;

double WallSeconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The round is reported as skipped with the reason. The loop is still entered, so that the run
// counts its iterations as the other repetitions do and the aggregates stay computable.
void SkipRound(benchmark::State& state, const char* why) {
    state.SkipWithError(why);
    for (auto _ : state) {
    }
}

void EnsureHeadless() {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// The save folder with 100 saves, and the load screen open over them with every read done.
class CSaveScreenWorld {
public:
    CSaveScreenWorld() {
        kit.world.WriteWindowPicture("SaveDataWindow.vyk", SAVE_WINDOW_IMAGE_SIZE, SAVE_WINDOW_IMAGE_SIZE,
                                     [](DWORD x, DWORD y) { return 0xFF000000 | (x * 7 + y * 3) << 8 | y; });
        if (g_ThreadWorker.Start(nullptr, 0) != TJ_OK || SetLocalSaveData(&data) != S_OK) return;
        g_LocalSaveHeader = {};
        std::u16string(u"第二章　灯の広場にて").copy(g_LocalSaveHeader.title, SLOT_TITLE_UNITS - 1);
        std::u16string(u"サクの問いに答える前").copy(g_LocalSaveHeader.comment, SLOT_COMMENT_UNITS - 1);
        g_SystemInf.SetInterfaceAnimation(false);
        g_SystemInf.SetSaveWindowPage(0);
        g_SystemInf.SetLastSavedSlot(-1);
        CSSurface picture;
        if (FAILED(CreateThumbnailSurface(&picture))) return;
        void* bits = nullptr;
        INT pitch = 0;
        if (FAILED(picture.LockRect(nullptr, 0, &bits, &pitch))) return;
        for (UINT y = 0; y < SAVE_THUMBNAIL_HEIGHT; ++y)
            for (UINT x = 0; x < SAVE_THUMBNAIL_WIDTH; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(bits) + y * pitch)[x] = 0xFF000000 | x << 16 | y << 8;
        picture.UnlockRect();
        for (DWORD slot = 1; slot <= kSlots; ++slot)
            if (FAILED(SaveLocalSave(slot, &picture))) return;
        param = {SAVE_WINDOW_LOAD, 0, 0, nullptr, nullptr, nullptr};
        if (FAILED(OpenSaveDataWindow(&param))) return;
        const Clock::time_point start = Clock::now();
        for (;;) {
            CTWork_SaveDataWindow* w = Window();
            if (w && w->m_Phase == 11 && w->m_List.PostedReads() == 0) break;
            if (Clock::now() - start > kReadLimit) {
                std::fprintf(stderr, "save screen set-up: %s after %.0f s, %u reads posted\n",
                             w ? "reads not done" : "no window", WallSeconds(start), w ? w->m_List.PostedReads() : 0);
                return;
            }
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the worker's turn
        }
        m_Ready = true;
        g_UIControl.SetFocusItem(nullptr, 0);  // no highlight and no help line
        for (int i = 0; i < 10; ++i)
            Frame();
    }
    ~CSaveScreenWorld() {
        kit.world.Press(INPUT_CANCEL);
        kit.world.FrameUntil([] { return !g_pTaskController->GetCurrentRoot(); }, 100);
        ReleaseLocalSaveData();
        g_LocalSaveHeader = {};
    }
    CSaveScreenWorld(const CSaveScreenWorld&) = delete;
    CSaveScreenWorld& operator=(const CSaveScreenWorld&) = delete;

    bool Ready() const { return m_Ready; }

    static CTWork_SaveDataWindow* Window() {
        CTaskInfo* root = g_pTaskController->GetCurrentRoot();
        auto* inter = root ? dynamic_cast<CTWork_SaveDataWindowInter*>(root->GetWork()) : nullptr;
        return inter && inter->m_pDialog ? dynamic_cast<CTWork_SaveDataWindow*>(inter->m_pDialog->GetWork()) : nullptr;
    }

    // The quads of one frame of the screen, as its draw queues them.
    static size_t Quads() {
        CTWork_SaveDataWindow* w = Window();
        size_t quads = 1 + 2 + 1;  // the covered screen's copy, the title strip and body, the page's tab mark
        for (DWORD k = 0; k < SAVE_PAGE_SLOTS; ++k) {
            ++quads;  // the slot's look
            const CSaveDataInfo2& record = w->m_List.RecordOnPage(k);
            if (record.m_Exists && record.m_Loaded) ++quads;  // its picture
            for (const CTextField& field : w->m_List.m_Contents[k].m_Fields)
                quads += field.GetChars().size() + field.GetRubyChars().size();
        }
        for (WORD id : w->m_DrawOrder)
            if (id >= SAVE_CTRL_SLOT || id < w->m_OtherModeCount) ++quads;
        return quads;
    }

    // One frame of the world, ended as the timed ones are. Without a present the device keeps
    // recording: frames never waited for would pile up in its record, and the first upload of a
    // later timed frame would draw them all.
    void Frame() {
        kit.world.Frame();
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    }

    // One frame of the world, this thread's CPU seconds. A long one is printed with its kind, round
    // and index, its wall time and the reads posted when it began.
    double TimedFrame(const char* kind, size_t round, size_t index) {
        CTWork_SaveDataWindow* w = Window();
        const DWORD posted = w ? w->m_List.PostedReads() : 0;
        IDirect3DDevice9* device = g_Graphics.m_pDevice;
        const ULONGLONG programs = Platform::GfxCompiledPrograms(device), texels = Platform::GfxUploadedTexels(device);
        const Clock::time_point wall = Clock::now();
        const double start = ThreadCpuSeconds();
        kit.world.Frame();
        const double seconds = ThreadCpuSeconds() - start;
        if (seconds > kLongFrameSeconds)
            std::fprintf(stderr,
                         "long %s frame: round %zu frame %zu, cpu %.3f s, wall %.3f s, posted %u, programs linked %llu, "
                         "texels uploaded %llu\n",
                         kind, round, index, seconds, WallSeconds(wall), posted,
                         Platform::GfxCompiledPrograms(device) - programs, Platform::GfxUploadedTexels(device) - texels);
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
        return seconds;
    }

    TestSupport::CSaveFolder folder;  // first: the window world's registry stands over it
    TestSupport::CDialogWorld kit;
    TestSupport::CMarkSaveData data;
    SSaveWindowParam param{};

private:
    bool m_Ready = false;
};

double MeanUs(const std::vector<double>& seconds) {
    return seconds.empty() ? 0 : std::accumulate(seconds.begin(), seconds.end(), 0.0) * 1e6 / seconds.size();
}

double MedianUs(std::vector<double> seconds) {
    if (seconds.empty()) return 0;
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    return seconds[seconds.size() / 2] * 1e6;
}

// The screen's frame and the batcher's frame alternate, so that a change in the machine's load
// falls on both.
void BM_SaveScreenFrameAgainstSpriteBatch(benchmark::State& state) {
    EnsureHeadless();
    CSaveScreenWorld world;
    if (!world.Ready()) return SkipRound(state, "the save screen did not open over its saves");
    CTWork_SaveDataWindow* w = CSaveScreenWorld::Window();
    const size_t quads = CSaveScreenWorld::Quads();
    CGsSprite sprite;
    if (FAILED(sprite.Create(SPRITE_MAX_CAPACITY)) || FAILED(sprite.SetTexture(w->m_pImage)) ||
        quads > SPRITE_MAX_CAPACITY)
        return SkipRound(state, "the sprite batcher is not ready");
    const RECT source{0, 0, 32, 32};
    std::vector<double> screen, batch;
    for (auto _ : state) {
        screen.push_back(world.TimedFrame("screen", 0, screen.size()));
        const double start = ThreadCpuSeconds();
        g_Graphics.ClearScreen();
        g_Graphics.BeginScene();
        sprite.Clear();
        for (size_t q = 0; q < quads; ++q)
            sprite.Add(static_cast<INT>((q * 37) % 768), static_cast<INT>((q * 53) % 568), &source, 255);
        sprite.Draw(&g_Graphics, nullptr);
        g_Graphics.EndScene();
        batch.push_back(ThreadCpuSeconds() - start);
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    }
    const double screenUs = MeanUs(screen), batchUs = MeanUs(batch);
    state.counters["quads"] = static_cast<double>(quads);
    state.counters["screen_cpu_us"] = screenUs;
    state.counters["batcher_cpu_us"] = batchUs;
    state.counters["ratio"] = batchUs > 0 ? screenUs / batchUs : 0;
}

// A round: the 100 reads posted, frames until they are done; then as many steady frames, at least
// ten.
void BM_SaveScreenFrameWhileReadingHeaders(benchmark::State& state) {
    EnsureHeadless();
    CSaveScreenWorld world;
    if (!world.Ready()) return SkipRound(state, "the save screen did not open over its saves");
    CTWork_SaveDataWindow* w = CSaveScreenWorld::Window();
    std::vector<double> busy, steady;
    double worst = 0;
    size_t round = 0;
    for (auto _ : state) {
        for (DWORD n = 0; n < kSlots; ++n)
            w->m_List.m_Records[n].m_NeedsReading = true;
        if (FAILED(w->m_List.ShowPage(w->m_Page)) || w->m_List.PostedReads() != kSlots) {
            state.SkipWithError("the reads were not posted");
            return;
        }
        size_t frames = 0;
        const Clock::time_point start = Clock::now();
        for (; w->m_List.PostedReads() > 0 && Clock::now() - start < kReadLimit; ++frames) {
            busy.push_back(world.TimedFrame("busy", round, frames));
            worst = std::max(worst, busy.back());
        }
        if (w->m_List.PostedReads() > 0) {
            state.SkipWithError("the reads did not finish");
            return;
        }
        for (size_t i = 0; i < std::max<size_t>(frames, 10); ++i)
            steady.push_back(world.TimedFrame("steady", round, i));
        ++round;
    }
    const double busyUs = MeanUs(busy), steadyUs = MeanUs(steady);
    state.counters["busy_frames"] = static_cast<double>(busy.size()) / static_cast<double>(state.iterations());
    state.counters["busy_cpu_us"] = busyUs;
    state.counters["busy_worst_cpu_us"] = worst * 1e6;
    state.counters["steady_cpu_us"] = steadyUs;
    state.counters["ratio"] = steadyUs > 0 ? busyUs / steadyUs : 0;
    // Without the frames that show the page's finished reads, the median frame.
    const double busyMedianUs = MedianUs(busy), steadyMedianUs = MedianUs(steady);
    state.counters["busy_median_cpu_us"] = busyMedianUs;
    state.counters["steady_median_cpu_us"] = steadyMedianUs;
    state.counters["median_ratio"] = steadyMedianUs > 0 ? busyMedianUs / steadyMedianUs : 0;
}

// Fixed rounds: the world's set-up (100 saves written, the screen opened) is far longer than a frame.
BENCHMARK(BM_SaveScreenFrameAgainstSpriteBatch)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_SaveScreenFrameWhileReadingHeaders)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
