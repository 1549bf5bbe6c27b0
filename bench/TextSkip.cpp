// Skip mode through read text against handing the same message to the message window and the
// back log directly, side by side in one run. Both worlds hold the adventure's window and bar; the
// first runs a script of one read text in a loop in skip mode, where a frame closes the page and
// shows the next message; the second sets the same message into the window and the history itself,
// one message a frame as well. The time is the calling thread's CPU per message shown (counted by
// the log's "shown" lines); OpenGL's wait for the rasteriser is taken apart. The second benchmark's
// ratio counter is skip / direct.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "Common/BackLogControl/TextHistory.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ReadTextFlags.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptUtility.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/win/CodePage.h"
#include "bench/BenchFrame.h"
#include "tests/support/AdventureKit.h"

namespace {

using Bench::ThreadCpuSeconds;

constexpr char16_t kLine[] = u"遠くで灯りが揺れている。誰かが待っているのだろうか。";

void EnsureHeadless() {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

double g_DirectCpuUs = 0;

// Runs `step` once per iteration and answers the CPU microseconds per message, the messages being
// what `shown` counts over the timed steps.
template <class F, class G>
double TimedMessages(benchmark::State& state, F step, G shown) {
    for (int i = 0; i < 10; ++i)
        step();
    const int before = shown();
    double cpu = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        step();
        cpu += ThreadCpuSeconds() - start;
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    }
    const int messages = shown() - before;
    if (messages <= 0) {
        state.SkipWithError("no message was shown");
        return 0;
    }
    return cpu * 1e6 / messages;
}

TestSupport::CAdvWorld* StartWorld(TestSupport::CAdvWorld& world, const std::string& script) {
    world.WriteScript("main2", script);
    if (FAILED(world.Start()) || !world.RunUntilRunning()) return nullptr;
    return &world;
}

void BM_DirectToWindowAndBackLog(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvWorld world;
    if (!StartWorld(world, "*start\nWait 600000, 0\n")) {
        state.SkipWithError("the adventure does not run");
        return;
    }
    CTaskInfo* window = world.Work()->Windows().message;
    AdvWindow::ShowWindow(window, false);
    const std::string text = Platform::Utf16ToCp932(kLine);
    int messages = 0;
    g_DirectCpuUs = TimedMessages(
        state,
        [&] {
            AdvWindow::SetNewPagePending(window);
            CAdvTextInfoPack* pack = GetCurrentTextInfoPack();
            pack->Reset();
            pack->GetStream().AppendText(text.c_str());
            const CQbtsStream& stream = pack->GetStream();
            AddTextHistory(stream.GetBuffer() + 4, 1, 0, nullptr, 0, 0, 0, false, nullptr, 0, 0);
            if (SUCCEEDED(AdvWindow::SetText(window, 1, 0, 0, false, 1, stream.GetBuffer() + 4, &pack->GetFont1(),
                                             &pack->GetRuby1(), &pack->GetHyperlink1(), &pack->GetIndent(),
                                             &pack->GetColour(), 0)))
                ++messages;
            AdvWindow::FinishTyping(window);
            world.Frame();
        },
        [&] { return messages; });
    state.counters["direct_cpu_us"] = g_DirectCpuUs;
}

BENCHMARK(BM_DirectToWindowAndBackLog)->Unit(benchmark::kMillisecond);

void BM_SkipThroughReadText(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvWorld world;
    const std::string line = Platform::Utf16ToUtf8(kLine);
    // Read before the first text runs: the command takes the text's read state as it starts.
    g_ReadTextFlags.SetBit(u"main2", 1);
    g_ScenarioSkipMode = 1;
    if (!StartWorld(world, "*start\nText 1, 0, \"" + line + "\"\nGoto *start, -\n")) {
        g_ScenarioSkipMode = 0;
        state.SkipWithError("the adventure does not run");
        return;
    }
    const double skip = TimedMessages(state, [&] { world.Frame(); },
                                      [&] { return world.CountLog("script : text 1 shown"); });
    g_ScenarioSkipMode = 0;
    state.counters["direct_cpu_us"] = g_DirectCpuUs;
    state.counters["skip_cpu_us"] = skip;
    state.counters["skip_messages_per_cpu_s"] = skip > 0 ? 1e6 / skip : 0;
    state.counters["direct_messages_per_cpu_s"] = g_DirectCpuUs > 0 ? 1e6 / g_DirectCpuUs : 0;
    state.counters["ratio"] = g_DirectCpuUs > 0 ? skip / g_DirectCpuUs : 0;
}

BENCHMARK(BM_SkipThroughReadText)->Unit(benchmark::kMillisecond);

}  // namespace
