// Eight theater actors on the stage, updated and drawn by the theater player (the distance sort
// and the relinking of their roots included), against the same eight eso players updated and
// drawn directly through one stage player, measured side by side in one run. Only the calling
// thread's time counts: OpenGL is waited for after each frame, outside the timing. The counters
// give both times and their ratio.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Common/Initial/AppEnvironment.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterPlayer.h"
#include "bench/BenchDevice.h"
#include "tests/support/RegistryText.h"
#include "tools/lib/EsoWriter.h"

namespace {

constexpr int kActors = 8;
constexpr int kObjects = 24;

// A figure of 24 rectangles that sway and fade over the part's 2 s.
std::string ActorSource() {
    std::string s = "version 1\npart p\nsize 2 256 256\n";
    for (int i = 0; i < kObjects; ++i) {
        const int x = 64 + (i % 6) * 24, y = 40 + (i / 6) * 40;
        const std::string layer = std::to_string(i);
        s += layer + " 0 0 object 0 0 0 0 0 20 36 1 0 \"\" 0 1 0.8 0.6 0.4 0 -1 -1 0\n";
        s += layer + " 0 2 visible 0 1\n";
        s += layer + " 0 2 position " + std::to_string(x) + " " + std::to_string(y) + " 0 0 0 0 0 0 " +
             std::to_string(x + 6) + " " + std::to_string(y) + " 0\n";
        s += layer + " 0 2 alpha 100 0 0 0 0 0 70\n";
    }
    return s;
}

class CTheaterBenchWorld {
public:
    explicit CTheaterBenchWorld(benchmark::State& state) : m_device(&g_Graphics) {
        if (!m_device.Ready()) {
            state.SkipWithError("no headless device");
            return;
        }
        m_folder = std::filesystem::temp_directory_path() / ("theater-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "atcp");
        std::ofstream(m_folder / "registry.reg") << TestSupport::ProgramRegistryText(m_folder.string() + "/");
        setenv("TALVONEX_REGISTRY", (m_folder / "registry.reg").c_str(), 1);
        ReadRegistrySettings();
        Tools::SEsoSource source;
        std::string error;
        if (!Tools::ParseEsoSource(ActorSource(), &source, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const Tools::Bytes bytes = Tools::BuildEsoFile(source, {});
        std::ofstream(m_folder / "atcp" / "actor.eso", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        CTestESOPlay pools;
        pools.Init(true);
        SetEsoArchive(u"atsg.arc", u"atcp");
        m_player.Reset();
        for (int a = 0; a < kActors; ++a) {
            if (FAILED(m_player.CreateEso(a, u"actor.eso", u"p", nullptr, true, false, false))) {
                state.SkipWithError("an actor did not load");
                return;
            }
            AdvPart::CAdvTheaterEso* actor = m_player.FindEso(a);
            actor->SetPosition(-300.0f + a * 80.0f, 128, (a % 3) * 150.0f);
            actor->SetVisible(true);
            actor->Start();
        }
        m_ok = true;
    }
    ~CTheaterBenchWorld() {
        m_player.DeleteAllEso();
        m_player.Release();
        ShutdownEso();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    bool Ok() const { return m_ok; }
    AdvPart::CAdvTheaterPlayer& Player() { return m_player; }

private:
    Bench::CBenchDevice m_device;
    std::filesystem::path m_folder;
    AdvPart::CAdvTheaterPlayer m_player;
    bool m_ok = false;
};

using Bench::CpuFrame;

void BM_EightActorsOnTheStage(benchmark::State& state) {
    CTheaterBenchWorld world(state);
    if (!world.Ok()) return;
    AdvPart::CAdvTheaterPlayer& player = world.Player();
    CTestESOPlay stage;
    stage.Init(false);
    const auto direct = [&] {
        for (const auto& [id, actor] : player.GetActors()) actor->GetPlayer().Update(ESO_FRAME_MS + 1);
        EsoCamera()->Update();
        stage.Draw();
    };
    const auto theater = [&] {
        for (const auto& [id, actor] : player.GetActors()) actor->Update(ESO_FRAME_MS + 1);
        player.Draw();
    };
    CpuFrame(theater);
    double directSeconds = 0, theaterSeconds = 0;
    for (auto _ : state) {
        directSeconds += CpuFrame(direct);
        theaterSeconds += CpuFrame(theater);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["direct_ms"] = directSeconds * 1e3 / frames;
    state.counters["theater_ms"] = theaterSeconds * 1e3 / frames;
    state.counters["ratio"] = directSeconds > 0 ? theaterSeconds / directSeconds : 0;
}
BENCHMARK(BM_EightActorsOnTheStage)->Unit(benchmark::kMillisecond);

}  // namespace
