// Opening the in-game menu's pictures: the screen captured for a save, the menu image's job, the
// party's three name plates and faces decoded into it and its texture made and uploaded; against
// decoding the same image of "GameMenuCommon.vyk" into a texture of its own and uploading that
// directly. Both from the sample's built gd.arc, side by side in each iteration, by the wall clock
// until the device is idle. The counters give both times and their ratio (menu / direct), which
// is meant to stay at or under 1.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/Utilitys/DataEntry.h"
#include "Game/GameMenu/MenuImages.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace GameMenu;

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool LoadDirectly() {
    CSTexture texture;
    CVTexture* video = nullptr;
    CPartialFile file;
    bool ok = SUCCEEDED(OpenDataEntry(&file, MENU_ARCHIVE, MENU_IMAGE_FILE)) &&
              SUCCEEDED(LoadVykImageToTexture(&texture, nullptr, file.GetHandle(), 0, true, 0, 0, 0, MENU_IMAGE_FILE,
                                              nullptr, 0)) &&
              SUCCEEDED(g_Graphics.CreateTextureFrom(&video, &texture, 1, false, u"direct", true));
    Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    if (video) g_Graphics.ReleaseTexture(video);
    return ok;
}

template <class F>
bool Until(F done) {
    for (int i = 0; i < 100000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return false;
}

bool OpenMenuImages(TestSupport::CWindowUiWorld& world, CMenuResource& images) {
    static const WCHAR* const kPlates[MENU_SLOTS] = {u"アカリ", u"レン", u"サク"};
    static const WCHAR* const kFaces[MENU_SLOTS] = {u"Akari.png", u"Ren.png", u"Saku.png"};
    if (FAILED(CaptureScreenForSave()) || FAILED(images.Load(true))) return false;
    world.Frame();  // the frame that lands in the capture
    HRESULT hr = S_FALSE;
    if (!Until([&] { return (hr = images.PollLoad()) != S_FALSE; }) || FAILED(hr)) return false;
    for (DWORD slot = 0; slot < MENU_SLOTS; ++slot)
        if (FAILED(images.DrawNamePlate(slot, kPlates[slot], false)) || FAILED(images.DrawFace(slot, kFaces[slot], false)))
            return false;
    const bool ok = SUCCEEDED(images.CreateVideoTexture());
    Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    return ok;
}

void BM_GameMenuOpen(benchmark::State& state) {
    TestSupport::CWindowUiWorld world;
    std::error_code error;
    std::filesystem::copy_file(TALVONEX_SAMPLE_DATA "/gd.arc", world.dir.Path() / "gd.arc", error);
    if (error || FAILED(LoadMenuImageIndexes())) {
        state.SkipWithError("the sample's gd.arc is not built");
        return;
    }
    double menuSeconds = 0, directSeconds = 0;
    bool failed = false;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        failed |= !LoadDirectly();
        directSeconds += Seconds(start);
        CMenuResource images;
        start = std::chrono::steady_clock::now();
        failed |= !OpenMenuImages(world, images);
        menuSeconds += Seconds(start);
    }
    if (failed) state.SkipWithError("an opening failed");
    g_SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE].Release();
    const double runs = static_cast<double>(state.iterations());
    state.counters["menu_ms"] = menuSeconds * 1e3 / runs;
    state.counters["direct_ms"] = directSeconds * 1e3 / runs;
    state.counters["ratio"] = directSeconds > 0 ? menuSeconds / directSeconds : 0;
}
BENCHMARK(BM_GameMenuOpen)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
