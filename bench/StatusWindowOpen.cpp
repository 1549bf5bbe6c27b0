// Opening the status window up to its first frame: the shared images (four window images of
// "StatusWindow.vyk" and four portraits of "StatusCharaImage.vyk") decoded by their two jobs on the
// worker while the main thread polls, the two pages made and uploaded and the selected portrait
// copied into the character page; against the same eight images loaded and the same two pages
// uploaded directly on the main thread. Both from the sample's built gd.arc, side by side in each
// iteration, by the wall clock (the worker's time is part of the opening). The counters give both
// times and their ratio (window / direct), which is meant to stay at or under 1.3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsCopy.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/Utilitys/DataEntry.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace StatusWindow;

constexpr DWORD kPortraits[STATUS_PORTRAITS] = {0, 1, 2, 3};

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The window's way: the jobs, a poll each millisecond (a frame polls far less often), the pages.
bool OpenWindow(CStatusWindowResource* resource) {
    if (FAILED(resource->StartLoad(kPortraits, true))) return false;
    HRESULT hr = S_FALSE;
    while ((hr = resource->PollLoad()) == S_FALSE)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return hr == S_OK && SUCCEEDED(resource->CreatePages()) && SUCCEEDED(resource->DrawPortrait(0));
}

// The same images straight into textures, and the same two pages.
bool LoadDirectly(CSTexture (&images)[STATUS_WINDOW_IMAGES], CSTexture (&portraits)[STATUS_PORTRAITS],
                  CVTexture* (&pages)[2]) {
    const auto load = [](const WCHAR* entry, CSTexture* textures, DWORD count) {
        CPartialFile file;
        if (FAILED(OpenDataEntry(&file, STATUS_WINDOW_ARCHIVE, entry))) return false;
        LONGLONG start = 0;
        file.Tell(&start);
        for (DWORD i = 0; i < count; ++i) {
            file.Seek(&start, FILE_BEGIN);
            if (FAILED(LoadVykImageToTexture(&textures[i], nullptr, file.GetHandle(), kPortraits[i], true, 0,
                                             0, 0, entry, nullptr, 0)))
                return false;
        }
        return true;
    };
    if (!load(STATUS_WINDOW_IMAGE_FILE, images, STATUS_WINDOW_IMAGES) ||
        !load(STATUS_PORTRAIT_FILE, portraits, STATUS_PORTRAITS))
        return false;
    for (DWORD page = 0; page < 2; ++page)
        if (FAILED(g_Graphics.CreateTextureFrom(&pages[page], &images[page], 1, false, u"direct", true)))
            return false;
    const RECT rect{0, 0, STATUS_PORTRAIT_WIDTH, STATUS_PORTRAIT_HEIGHT};
    return SUCCEEDED(CopyTextureRect(images[1].GetTexture(), STATUS_PORTRAIT_X, STATUS_PORTRAIT_Y,
                                     portraits[0].GetTexture(), &rect)) &&
           SUCCEEDED(pages[1]->Upload(true));
}

void BM_StatusWindowOpen(benchmark::State& state) {
    TestSupport::CWindowUiWorld world;
    std::error_code error;
    std::filesystem::copy_file(TALVONEX_SAMPLE_DATA "/gd.arc", world.dir.Path() / "gd.arc", error);
    if (error) {
        state.SkipWithError("the sample's gd.arc is not built");
        return;
    }
    double windowSeconds = 0, directSeconds = 0;
    bool failed = false;
    for (auto _ : state) {
        {
            CSTexture images[STATUS_WINDOW_IMAGES], portraits[STATUS_PORTRAITS];
            CVTexture* pages[2] = {};
            const auto start = std::chrono::steady_clock::now();
            failed |= !LoadDirectly(images, portraits, pages);
            Platform::GfxWaitIdle(g_Graphics.m_pDevice);
            directSeconds += Seconds(start);
            for (CVTexture* page : pages)
                if (page) g_Graphics.ReleaseTexture(page);
        }
        {
            CStatusWindowResource resource;
            const auto start = std::chrono::steady_clock::now();
            failed |= !OpenWindow(&resource);
            Platform::GfxWaitIdle(g_Graphics.m_pDevice);
            windowSeconds += Seconds(start);
        }
        world.Frame();
    }
    if (failed) state.SkipWithError("an opening failed");
    const double runs = static_cast<double>(state.iterations());
    state.counters["window_ms"] = windowSeconds * 1e3 / runs;
    state.counters["direct_ms"] = directSeconds * 1e3 / runs;
    state.counters["ratio"] = directSeconds > 0 ? windowSeconds / directSeconds : 0;
}
BENCHMARK(BM_StatusWindowOpen)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
