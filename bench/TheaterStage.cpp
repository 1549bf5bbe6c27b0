// Eight theater actors on the sample's lamp square, updated and drawn by the theater player (its
// script's frame, the scene's camera, the distance sort and the relinking of the actors' roots
// included), against the same eight eso players and the same scene updated and drawn directly,
// measured side by side in one run. Only the calling thread's time counts: OpenGL is waited for
// after each frame, outside the timing. The counters give both times and their ratio.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "Common/Initial/AppEnvironment.h"
#include "Common/Utilitys/MainThread.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterPlayer.h"
#include "Game/GameMain/GameObjects.h"
#include "bench/BenchDevice.h"
#include "tests/support/RegistryText.h"
#include "tools/lib/EsoWriter.h"
#include "tools/lib/PictureDraw.h"
#include "tools/lib/TevaCompiler.h"
#include "tools/lib/TevaWriter.h"
#include "tools/lib/VgsWriter.h"
#include "tools/lib/VykWriter.h"

namespace {

// With eight actors placed by index, ids run from 0 to 7, and the same ids find the actors again
// in the player.
constexpr int kActors = 8;
constexpr int kObjects = 24;

// A figure of 24 rectangles that sway and fade over the part's 2 s.
std::string ActorSource() {
    // The header declares one part named p, 256 by 256. The actors are later created from this
    // part by name, so the two must agree.
    std::string s = "version 1\npart p\nsize 2 256 256\n";
    for (int i = 0; i < kObjects; ++i) {
        // Six columns stand 24 apart and four rows 40 apart. Object 7 lands in column 1, row 1, at
        // 88, 80; the last one, 23, at 184, 160, so the whole grid starts inside the 256 by 256
        // part.
        const int x = 64 + (i % 6) * 24, y = 40 + (i / 6) * 40;
        const std::string layer = std::to_string(i);
        s += layer + " 0 0 object 0 0 0 0 0 20 36 1 0 \"\" 0 1 0.8 0.6 0.4 0 -1 -1 0\n";
        s += layer + " 0 2 visible 0 1\n";
        // The two points differ only by 6 in x: object 0 goes from 64, 40 to 70, 40. Every object
        // therefore has a changing position to evaluate in each frame.
        s += layer + " 0 2 position " + std::to_string(x) + " " + std::to_string(y) + " 0 0 0 0 0 0 " +
             std::to_string(x + 6) + " " + std::to_string(y) + " 0\n";
        s += layer + " 0 2 alpha 100 0 0 0 0 0 70\n";
    }
    return s;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // reader may open the file straight after. It does not create folders; callers must have made
    // them.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The sample's lamp square as "btf/lamp_square.vgs", with a pack of plain pictures under its
// textures' names; false with the reason.
bool WriteStage(const std::filesystem::path& folder, std::string* error) {
    std::ifstream in(TALVONEX_SAMPLE_DIR "/scenes/lamp_square.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Tools::SVgsScene scene;
    if (!Tools::ParseVgsSource(text.str(), &scene, error)) return false;
    // The folder has to exist before the first write below, because an output stream does not
    // create it. An existing folder is no error here.
    std::filesystem::create_directories(folder / "btf");
    WriteBytes(folder / "btf" / "lamp_square.vgs", Tools::BuildVgsFile(scene));
    Tools::SPicture picture;
    std::vector<BYTE> png;
    // The picture is drawn and encoded once; the four names below all get the same PNG bytes.
    if (!Tools::DrawPicture("size 64 64\ngradient #a09070 #504030\n", &picture, error) ||
        !Tools::EncodePicturePng(picture, &png))
        return false;
    Tools::SVykContainer pack;
    for (const char* name : {"stone.png", "lamp_post.png", "flame.png", "lantern.png"})
        pack.images.push_back({{Tools::VykNameChunk(name), Tools::VykPictureChunk(png)}, {}});
    // The pack sits beside the scene under the same base name, lamp_square, differing only in the
    // extension.
    return Tools::WriteVykContainer((folder / "btf" / "lamp_square.vyk").string(), pack, error);
}

// A theater script that holds on its first command, so that the player runs a script's frame.
bool WriteHoldingScript(const std::filesystem::path& folder, std::string* error) {
    Tools::STevaImage image;
    std::vector<BYTE> bytes;
    // The source holds nothing but the line #0, compiled with the theater's command set. The
    // result is written as stage.bin, which the world below loads by the name stage.
    if (!Tools::CompileTeva("stage.teva", "#0\n", {}, &image, error, nullptr, nullptr,
                            Tools::ETevaCommands::Theater) ||
        !Tools::BuildTevaFile(image, {}, &bytes, nullptr, error))
        return false;
    std::filesystem::create_directories(folder / "qav");
    WriteBytes(folder / "qav" / "stage.bin", bytes);
    return true;
}

// Builds everything the benchmark needs in its constructor: files in a temporary folder, settings,
// worker, shared textures, script, actors and stage. A step that fails marks the benchmark as
// skipped and returns early, leaving Ok() false, so the destructor must cope with a world that is
// only partly built.
class CTheaterBenchWorld {
public:
    explicit CTheaterBenchWorld(benchmark::State& state) : m_device(&g_Graphics) {
        if (!m_device.Ready()) {
            state.SkipWithError("no headless device");
            return;
        }
        // The process id in the name keeps two runs at the same time from sharing, or deleting,
        // each other's folder.
        m_folder = std::filesystem::temp_directory_path() / ("theater-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "atcp");
        std::ofstream(m_folder / "registry.reg") << TestSupport::ProgramRegistryText(m_folder.string() + "/");
        // The registry text is written and its stream closed by the line above, and the variable
        // is set here, both before the settings are read on the next line.
        setenv("TALVONEX_REGISTRY", (m_folder / "registry.reg").c_str(), 1);
        ReadRegistrySettings();
        Tools::SEsoSource source;
        std::string error;
        if (!Tools::ParseEsoSource(ActorSource(), &source, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        WriteBytes(m_folder / "atcp" / "actor.eso", Tools::BuildEsoFile(source, {}));
        if (!WriteStage(m_folder, &error) || !WriteHoldingScript(m_folder, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The worker must run before the scene is loaded, since the loading loop below waits for
        // its jobs.
        if (g_ThreadWorker.Start(nullptr, 0) != TJ_OK) {
            state.SkipWithError("no job worker");
            return;
        }
        // Remembered separately from m_ok, because a later step may still fail and the destructor
        // must then stop the worker all the same.
        m_WorkerStarted = true;
        g_MainThreadId = GetCurrentThreadId();
        // The scene's glow draws through the game's two shared bloom textures.
        if (FAILED(g_BloomTexture[0].Create()) || FAILED(g_BloomTexture[1].Create())) {
            state.SkipWithError("no bloom textures");
            return;
        }
        CTestESOPlay pools;
        pools.Init(true);
        SetEsoArchive(u"atsg.arc", u"atcp");
        m_player.Reset();
        if (FAILED(m_player.LoadScript(u"stage"))) {
            state.SkipWithError("the script did not load");
            return;
        }
        for (int a = 0; a < kActors; ++a) {
            if (FAILED(m_player.CreateEso(a, u"actor.eso", u"p", nullptr, true, false, false))) {
                state.SkipWithError("an actor did not load");
                return;
            }
            AdvPart::CAdvTheaterEso* actor = m_player.FindEso(a);
            // The x positions run from -300 to 260 in steps of 80, while z cycles through 0, 150
            // and 300. Actor 2 is at -140 and 300, actor 3 at -60 and 0, so the order of creation
            // is not the order of depth and the distance sort has something to do.
            actor->SetPosition(-300.0f + a * 80.0f, 128, (a % 3) * 150.0f);
            actor->SetVisible(true);
            actor->Start();
        }
        HRESULT hr = m_player.LoadScene(u"lamp_square", false);
        // Each pass lets the worker finish its jobs and then completes the load on this thread. A
        // result of 1 is turned into S_OK to keep polling, a failure ends the loop at once, and
        // 1000 passes are the limit.
        for (int poll = 0; poll < 1000 && hr == S_OK && !m_player.IsScenePrepared(); ++poll) {
            g_ThreadWorker.Wait(THREAD_JOB_ALL);
            hr = m_player.FinishSceneLoad();
            if (hr == 1) hr = S_OK;
        }
        // The second test also catches a loop that used up its passes without an error while the
        // scene was still not prepared.
        if (FAILED(hr) || !m_player.IsScenePrepared()) {
            state.SkipWithError("the stage did not load");
            return;
        }
        m_player.ShowScene(true);
        // Set last, so that true means every step above succeeded.
        m_ok = true;
    }
    // Runs after an early return of the constructor too. Actors and player go before the shared
    // eso state, the textures and the worker, and the folder goes last; its removal reports
    // through an error code instead of throwing.
    ~CTheaterBenchWorld() {
        m_player.DeleteAllEso();
        m_player.Release();
        ShutdownEso();
        g_BloomTexture[0].Release();
        g_BloomTexture[1].Release();
        if (m_WorkerStarted) g_ThreadWorker.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    bool Ok() const { return m_ok; }
    AdvPart::CAdvTheaterPlayer& Player() { return m_player; }

private:
    // Declared first, so the device is constructed before the player and destroyed after it.
    Bench::CBenchDevice m_device;
    std::filesystem::path m_folder;
    AdvPart::CAdvTheaterPlayer m_player;
    bool m_ok = false;
    bool m_WorkerStarted = false;
};

using Bench::CpuFrame;

void BM_EightActorsOnTheStage(benchmark::State& state) {
    CTheaterBenchWorld world(state);
    if (!world.Ok()) return;
    AdvPart::CAdvTheaterPlayer& player = world.Player();
    CVGSQWScene& scene = player.GetScene();
    CVGSCamera* sceneCamera = scene.GetCamera(-1);
    CTestESOPlay stage;
    stage.Init(false);
    const auto direct = [&] {
        // Both sides work on the same actors and the same scene with an equal time step, so one
        // iteration advances them twice, once for each side.
        for (const auto& [id, actor] : player.GetActors()) actor->GetPlayer().Update(ESO_FRAME_MS + 1);
        scene.UpdateMotion(ESO_FRAME_MS + 1);
        CEsoCamera* camera = EsoCamera();
        camera->Update();
        // Read after the camera's Update, so that the scene is seen from this frame's eye and
        // target.
        sceneCamera->SetEyeV(&camera->m_ComputedEye);
        sceneCamera->SetTargetV(&camera->m_ComputedTarget);
        sceneCamera->SetOffset(0, AdvPart::THEATER_Y_OFFSET, 0);
        sceneCamera->Apply(g_Graphics.m_pDevice);
        scene.Draw(true, nullptr);
        stage.Draw();
    };
    const auto theater = [&] {
        player.Update(ESO_FRAME_MS + 1);
        player.Draw();
    };
    // The lambdas above only capture the pointer; neither has run yet, so this test comes before
    // its first use.
    if (!sceneCamera) {
        state.SkipWithError("the stage has no camera");
        return;
    }
    // One discarded run of each side keeps work done only on a first frame out of the sums.
    CpuFrame(theater);
    CpuFrame(direct);
    double directSeconds = 0, theaterSeconds = 0;
    for (auto _ : state) {
        // The sides alternate within an iteration, so a slow spell of the machine tends to fall on
        // both and disturbs the ratio less.
        directSeconds += CpuFrame(direct);
        theaterSeconds += CpuFrame(theater);
    }
    const double frames = static_cast<double>(state.iterations());
    // The sums are in seconds: 0.5 s over 100 frames gives 5 ms.
    state.counters["direct_ms"] = directSeconds * 1e3 / frames;
    state.counters["theater_ms"] = theaterSeconds * 1e3 / frames;
    state.counters["ratio"] = directSeconds > 0 ? theaterSeconds / directSeconds : 0;
}
// No manual time is used, so the time the library itself reports spans both sides of an iteration;
// the comparison is in the counters.
BENCHMARK(BM_EightActorsOnTheStage)->Unit(benchmark::kMillisecond);

}  // namespace
