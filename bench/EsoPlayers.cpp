// Four eso players of 100 objects each (coloured rectangles moved, scaled and faded every frame),
// updated and drawn, against the same 400 quads drawn one draw call each with the same states,
// measured side by side in one run. Only the calling thread's time counts: OpenGL is waited for
// after each frame, outside the timing. The counters give both times and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Common/Initial/AppEnvironment.h"
#include "Common/eso/EsoPlayer.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "bench/BenchDevice.h"
#include "tests/support/RegistryText.h"
#include "tools/lib/EsoWriter.h"

namespace {

// The file names take one digit for the player, which limits this to ten.
constexpr int kPlayers = 4;
// Ten rows of ten. The last row of the last player starts at y = 40 + 9 * 52 + 3 * 4 = 520 and
// ends its move at 540, still inside the 600 of the part; more objects would add rows below that.
constexpr int kObjects = 100;

// One part of 100 rectangles on a grid, each moving, scaling and fading over the part's 4 s.
std::string PlayerSource(int player) {
    std::string s = "version 1\npart p\nsize 4 800 600\n";
    for (int i = 0; i < kObjects; ++i) {
        // Object 37 of player 2 starts at x = 40 + 7 * 72 + 8 = 552, y = 40 + 3 * 52 + 8 = 204.
        // The 4 pixels per player keep the four grids from coinciding.
        const int x = 40 + (i % 10) * 72 + player * 4, y = 40 + (i / 10) * 52 + player * 4;
        // The layer number is the object's index, by which the benchmark later asks GetLayerObject
        // for it.
        const std::string layer = std::to_string(i);
        s += layer + " 0 0 object 0 0 0 0 0 24 24 1 0 \"\" 0 1 1 0.5 0.25 0 -1 -1 0\n";
        s += layer + " 0 4 visible 0 1\n";
        // Position, scale and alpha each end on other values than they start with, so the
        // animation has something to change throughout the part.
        s += layer + " 0 4 position " + std::to_string(x) + " " + std::to_string(y) + " 0 0 0 0 0 0 " +
             std::to_string(x + 30) + " " + std::to_string(y + 20) + " 0\n";
        s += layer + " 0 4 scale 100 100 100 0 0 0 0 0 150 150 100\n";
        s += layer + " 0 4 alpha 100 0 0 0 0 0 40\n";
    }
    return s;
}

// Holds the device, the temporary data folder and the loaded players for one benchmark run. The
// constructor reports a failure through the state and returns early, so a caller has to check Ok()
// before using the players.
class CEsoBenchWorld {
public:
    explicit CEsoBenchWorld(benchmark::State& state) : m_device(&g_Graphics) {
        if (!m_device.Ready()) {
            state.SkipWithError("no headless device");
            return;
        }
        m_folder = std::filesystem::temp_directory_path() / ("eso-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "ef");
        const std::string data = m_folder.string() + "/";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the settings are read from it.
        std::ofstream(m_folder / "registry.reg") << TestSupport::ProgramRegistryText(data);
        // Has to be set before ReadRegistrySettings, which is to find this run's data folder.
        setenv("TALVONEX_REGISTRY", (m_folder / "registry.reg").c_str(), 1);
        ReadRegistrySettings();
        for (int p = 0; p < kPlayers; ++p) {
            Tools::SEsoSource source;
            std::string error;
            if (!Tools::ParseEsoSource(PlayerSource(p), &source, &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            const Tools::Bytes bytes = Tools::BuildEsoFile(source, {});
            // The animations are written as loose files under "ef"; no ef.arc is made.
            std::ofstream(m_folder / "ef" / ("p" + std::to_string(p) + ".eso"), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        SetEsoArchive(u"ef.arc", u"ef");
        for (int p = 0; p < kPlayers; ++p) {
            m_players[p].Init(false);
            SetEsoArchive(u"ef.arc", u"ef");
            const std::u16string name = u"p" + std::u16string(1, static_cast<char16_t>(u'0' + p)) + u".eso";
            if (FAILED(m_players[p].Load(name.c_str(), u"p"))) {
                state.SkipWithError("an animation did not load");
                return;
            }
            // The part lasts 4 s, and a benchmark may run for longer, so the players have to start
            // over.
            m_players[p].SetLoop(true);
            m_players[p].Start();
        }
        // Reached only when all the players have loaded and started.
        m_ok = true;
    }
    // Also runs after a constructor that returned early. The players stop before the eso system is
    // shut down, and the files go last.
    ~CEsoBenchWorld() {
        for (CTestESOPlay& player : m_players) player.Stop();
        ShutdownEso();
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal doesn't throw out of
        // the destructor.
        std::filesystem::remove_all(m_folder, ignored);
    }
    bool Ok() const { return m_ok; }
    CTestESOPlay* Players() { return m_players; }

private:
    // Declared first and so destroyed last: the device still exists while the players are
    // destroyed.
    Bench::CBenchDevice m_device;
    std::filesystem::path m_folder;
    CTestESOPlay m_players[kPlayers];
    bool m_ok = false;
};

using Bench::CpuFrame;

void BM_FourPlayersOf100Objects(benchmark::State& state) {
    CEsoBenchWorld world(state);
    if (!world.Ok()) return;
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    CTestESOPlay* players = world.Players();
    // The reference: the same rectangles, already laid out, each its own draw call with the states
    // the players set.
    players[0].Update(-1);
    for (int p = 1; p < kPlayers; ++p) players[p].Update(-1);
    // Borrowed pointers to the players' own objects, 400 in all. The direct path therefore draws
    // with the matrices and vertices the players last worked out, and the world has to outlive the
    // list.
    std::vector<CTest3DObject*> quads;
    for (int p = 0; p < kPlayers; ++p)
        for (int i = 0; i < kObjects; ++i) quads.push_back(EsoGetObject(players[p].GetLayerObject(i)));
    const auto plain = [&] {
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        D3DXMATRIX identity;
        // With view and projection as identity, a quad's world matrix alone takes its corners to
        // clip space.
        D3DXMatrixIdentity(&identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &identity);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        // Two triangles sharing the edge between corners 1 and 2.
        static const WORD indices[6] = {0, 1, 2, 2, 1, 3};
        // Texture, matrix, blend and stage states are set again for each quad although they partly
        // repeat: six device calls a quad, 2,400 a frame.
        for (CTest3DObject* quad : quads) {
            device->SetTexture(0, nullptr);
            device->SetTransform(D3DTS_WORLD, &quad->m_Matrix.m_World);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad->m_WorkQuad,
                                           sizeof(SEsoVertex));
        }
    };
    // All four players are updated first, by one more than ESO_FRAME_MS, and then Draw is called
    // once, on the first player.
    const auto eso = [&] {
        for (int p = 0; p < kPlayers; ++p) players[p].Update(ESO_FRAME_MS + 1);
        players[0].Draw();
    };
    // The direct path reads m_WorkQuad, so this draw has to come before the first timed one.
    CpuFrame(eso);  // the quads take their colours in their first draw
    double plainSeconds = 0, esoSeconds = 0;
    for (auto _ : state) {
        // Alternating the two within an iteration spreads slow phases of the machine over both.
        // The direct frame shows what the eso frame before it left.
        plainSeconds += CpuFrame(plain);
        esoSeconds += CpuFrame(eso);
    }
    const double frames = static_cast<double>(state.iterations());
    // The benchmark's own time spans both frames and the waits, so these counters are the figures
    // to compare. Over 1,000 frames, 2 s and 3 s give 2 ms, 3 ms and a ratio of 1.5.
    state.counters["quads_ms"] = plainSeconds * 1e3 / frames;
    state.counters["players_ms"] = esoSeconds * 1e3 / frames;
    state.counters["ratio"] = plainSeconds > 0 ? esoSeconds / plainSeconds : 0;
}
BENCHMARK(BM_FourPlayersOf100Objects)->Unit(benchmark::kMillisecond);

}  // namespace
