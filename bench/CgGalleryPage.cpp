// Building a page of the CG gallery: the thumbnails' items made again and the page's thumbnail
// sheet decoded into the gallery's atlas and the atlas uploaded; against decoding the same sheet of
// "ApxCgThumb.vyk" into a texture of its own and uploading that directly. Both from the sample's
// built gd.arc, side by side in each iteration, by the wall clock until the device is idle. The
// counters give both times and their ratio (page / direct), which is meant to stay at or under 1.3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/DataEntry.h"
#include "Game/AppendixPart/Cg/AppendixCg.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/WindowUiKit.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool LoadSheetDirectly(DWORD sheet) {
    CSTexture texture;
    CVTexture* video = nullptr;
    CPartialFile file;
    bool ok = SUCCEEDED(OpenDataEntry(&file, EXTRAS_ARCHIVE, CG_THUMB_FILE)) &&
              SUCCEEDED(LoadVykImageToTexture(&texture, nullptr, file.GetHandle(), sheet, true, 0, 0, 0, CG_THUMB_FILE,
                                              nullptr, 0)) &&
              SUCCEEDED(g_Graphics.CreateTextureFrom(&video, &texture, 1, false, u"direct", true));
    Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    if (video) g_Graphics.ReleaseTexture(video);
    return ok;
}

void BM_CgGalleryPage(benchmark::State& state) {
    TestSupport::CWindowUiWorld world;
    std::error_code error;
    std::filesystem::copy_file(TALVONEX_SAMPLE_DATA "/gd.arc", world.dir.Path() / "gd.arc", error);
    if (error) {
        state.SkipWithError("the sample's gd.arc is not built");
        return;
    }
    g_SystemInf.SetInterfaceAnimation(false);
    CAppendixCommonRes res;
    CTaskInfo* task = nullptr;
    if (FAILED(res.Load()) || FAILED(CreateCgGalleryTask(&task, nullptr, &res))) {
        state.SkipWithError("the gallery does not start");
        return;
    }
    auto* gallery = dynamic_cast<CTWork_AppendixCg*>(task->GetWork());
    if (!gallery || !world.FrameUntilEvent([&] { return gallery->m_Phase == CG_PHASE_IDLE; })) {
        state.SkipWithError("the gallery does not open");
        return;
    }
    double pageSeconds = 0, directSeconds = 0;
    bool failed = false;
    for (auto _ : state) {
        const DWORD sheet = gallery->m_pPage->sheet;
        auto start = std::chrono::steady_clock::now();
        failed |= !LoadSheetDirectly(sheet);
        directSeconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        failed |= FAILED(gallery->BuildPage());
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
        pageSeconds += Seconds(start);
    }
    if (failed) state.SkipWithError("a build failed");
    EndTask(task);
    world.Frame();
    const double runs = static_cast<double>(state.iterations());
    state.counters["page_ms"] = pageSeconds * 1e3 / runs;
    state.counters["direct_ms"] = directSeconds * 1e3 / runs;
    state.counters["ratio"] = directSeconds > 0 ? pageSeconds / directSeconds : 0;
}
BENCHMARK(BM_CgGalleryPage)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
