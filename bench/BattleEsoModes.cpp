// Six battle characters' playing modes (each a looping motion of 40 moving rectangles), stepped a
// frame of 33 ms through their caches, beside the same eso players stepped directly by the same
// time, side by side in one run on this thread's CPU clock. What the caches add is their own
// bookkeeping: slices, event bits, part positions, counters. The counters give both frame times
// and their ratio.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Common/Initial/AppEnvironment.h"
#include "Game/battlepart/battlecommon/ESOCtrl.h"
#include "bench/BenchFrame.h"
#include "tests/support/RegistryText.h"
#include "tools/lib/EsoWriter.h"
#include "tools/lib/PictureDraw.h"

namespace {

constexpr int kCharacters = 6;
constexpr int kObjects = 40;

// One looping part of rectangles that move, scale and fade over its 2 s.
std::string MotionSource(int character) {
    // The rectangles fill a grid of 8 columns and 5 rows, and the character's number shifts it
    // sideways so that no two motions are the same. For character 2 and i = 13, x is 20 + 5 * 28 +
    // 2 = 162 and y is 20 + 1 * 40 = 60; the position line then moves it to 174, 68.
    std::string s = "version 1\npart wait\nsize 2 256 256\n";
    for (int i = 0; i < kObjects; ++i) {
        const int x = 20 + (i % 8) * 28 + character, y = 20 + (i / 8) * 40;
        const std::string layer = std::to_string(i);
        s += layer + " 0 0 object 0 0 0 0 0 16 16 1 0 \"\" 4 1 1 0.5 0.25 0 -1 -1 0\n";
        s += layer + " 0 2 visible 0 1\n";
        s += layer + " 0 2 position " + std::to_string(x) + " " + std::to_string(y) + " 0 0 0 0 0 0 " +
             std::to_string(x + 12) + " " + std::to_string(y + 8) + " 0\n";
        s += layer + " 0 2 scale 100 100 100 0 0 0 0 0 130 130 100\n";
        s += layer + " 0 2 alpha 100 0 0 0 0 0 60\n";
    }
    return s;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open is reported here as well, since the stream keeps its fail state through the
    // write.
    return static_cast<bool>(out);
}

// Owns the temporary folder and the six modes playing from it. The constructor reports a failure
// through the benchmark state and returns early, so the destructor still runs and cleans up;
// callers must check Ok() before using the modes.
class CModesWorld {
public:
    explicit CModesWorld(benchmark::State& state) {
        // The process id keeps runs at the same time out of each other's folders.
        m_folder = std::filesystem::temp_directory_path() / ("eso-modes-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "besp");
        std::filesystem::create_directories(m_folder / "besg");
        // The temporary stream closes at the end of this statement, so the text is complete on
        // disk before the settings are read below.
        std::ofstream(m_folder / "registry.reg") << TestSupport::ProgramRegistryText(m_folder.string() + "/");
        setenv("TALVONEX_REGISTRY", (m_folder / "registry.reg").c_str(), 1);
        ReadRegistrySettings();
        Tools::SPicture shadow;
        std::vector<BYTE> png;
        if (!Tools::DrawPicture("size 8 8\nglow 4 4 4 #000000c0\n", &shadow) || !Tools::EncodePicturePng(shadow, &png) ||
            !WriteFile(m_folder / "besg" / "丸影.png", png)) {
            state.SkipWithError("the round shadow was not written");
            return;
        }
        // The names written here, c0.eso to c5.eso, must match those requested in the next loop,
        // which builds them from a single digit and so works for at most ten characters.
        for (int c = 0; c < kCharacters; ++c) {
            Tools::SEsoSource source;
            std::string error;
            if (!Tools::ParseEsoSource(MotionSource(c), &source, &error) ||
                !WriteFile(m_folder / "besp" / ("c" + std::to_string(c) + ".eso"), Tools::BuildEsoFile(source, {}))) {
                state.SkipWithError(error.empty() ? "a motion was not written" : error.c_str());
                return;
            }
        }
        for (int c = 0; c < kCharacters; ++c) {
            SBattleEsoRequest request;
            request.fileName = u"c" + std::u16string(1, static_cast<char16_t>(u'0' + c)) + u".eso";
            request.componentName = u"wait";
            request.loop = request.noCamera = true;
            // Characters 0 to 2 go to side 0 and 3 to 5 to side 1.
            m_modes[c].SetSide(c / 3);
            HRESULT error = S_OK;
            if (FAILED(m_modes[c].AddNode(&request, nullptr)) || FAILED(m_modes[c].PrepareAhead()) ||
                !m_modes[c].IsReady(&error)) {
                state.SkipWithError("a mode is not ready");
                return;
            }
            // A mode's first update happens here with no time passing, which keeps it out of the
            // timed loop.
            m_modes[c].Update(0, nullptr, nullptr);
        }
        m_ok = true;
    }
    ~CModesWorld() {
        // The members outlive this body, so the modes are reset by hand before the eso system
        // shuts down. The folder goes last, with an error code so that a failed removal doesn't
        // throw from a destructor.
        for (CBattleESOCash& mode : m_modes) mode.Reset();
        ShutdownEso();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    bool Ok() const { return m_ok; }
    CBattleESOCash* Modes() { return m_modes; }

private:
    std::filesystem::path m_folder;
    CBattleESOCash m_modes[kCharacters];
    bool m_ok = false;
};

void BM_SixModesBesideTheirPlayers(benchmark::State& state) {
    CModesWorld world(state);
    if (!world.Ok()) return;
    CBattleESOCash* modes = world.Modes();
    CTestESOPlay* players[kCharacters];
    // These are the modes' own players, not copies, so each one's direct step carries on from the
    // state its mode left. The pointers are taken once, so the loop relies on every mode keeping
    // its current main.
    for (int c = 0; c < kCharacters; ++c) players[c] = &modes[c].GetCurrentMain()->GetPlayer();
    double modesSeconds = 0, playersSeconds = 0;
    for (auto _ : state) {
        double start = Bench::ThreadCpuSeconds();
        for (int c = 0; c < kCharacters; ++c) {
            INT advanced = 0;
            D3DXVECTOR3 parts[3];
            modes[c].Update(BESO_STEP_MS, &advanced, parts);
            benchmark::DoNotOptimize(parts);
        }
        // One reading ends the modes' span and starts the players', so both come from the same
        // iteration under the same load.
        const double middle = Bench::ThreadCpuSeconds();
        for (CTestESOPlay* player : players) benchmark::DoNotOptimize(player->Update(BESO_STEP_MS));
        const double end = Bench::ThreadCpuSeconds();
        modesSeconds += middle - start;
        playersSeconds += end - middle;
    }
    const double frames = static_cast<double>(state.iterations());
    // Microseconds per frame for all six together: 0.05 s over 1,000 iterations gives 50. With
    // 0.04 s for the players the ratio is 1.25.
    state.counters["modes_us"] = modesSeconds * 1e6 / frames;
    state.counters["players_us"] = playersSeconds * 1e6 / frames;
    state.counters["ratio"] = playersSeconds > 0 ? modesSeconds / playersSeconds : 0;
}
BENCHMARK(BM_SixModesBesideTheirPlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
