// The adventure's video textures lent out around a system screen and taken back (release, the
// frame end's deferred release, restore with its refill), against uploading the same textures
// directly into new video textures and freeing them, side by side in one run. The textures are
// those the release lends: the image buffer's four pages, the message window's skin and glyph
// textures and the bar's. Both sides wait for the device after each round, so that the driver's
// copy counts on both. The time is this thread's CPU (the headless driver rasterises on it), as a
// busy machine stretches the wall clock of a round many times over; each side's figure is its
// fastest round. The ratio counter is release and restore / direct upload.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/WindowControl/AdvWindowWork.h"
#include "Common/WindowControl/SystemTrayWork.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "bench/BenchFrame.h"
#include "tests/support/AdventureKit.h"

namespace {

using Bench::ThreadCpuSeconds;

void EnsureHeadless() {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// The running adventure with every page of its image buffer made.
bool StartAdventure(TestSupport::CAdvWorld& world) {
    world.WriteScript("main2", "*start\nWait 600000, 0\n");
    if (FAILED(world.Start()) || !world.RunUntilRunning()) return false;
    AdvPart::CTWork_Adventure* work = world.Work();
    for (DWORD i = 0; i < work->Scene().imageBuffer.GetPageCount(); ++i)
        if (!work->Scene().imageBuffer.GetPage(i)) return false;
    for (int i = 0; i < 30; ++i)
        world.Frame();
    return work->Scene().imageBuffer.GetPageCount() == AdvPart::ADV_IMAGE_PAGES;
}

// What ReleaseTextures lends: pages, window skin and glyphs, the bar. Empty when one is missing.
std::vector<CVTexture*> LentTextures(AdvPart::CTWork_Adventure* work) {
    std::vector<CVTexture*> textures;
    for (DWORD i = 0; i < work->Scene().imageBuffer.GetPageCount(); ++i)
        textures.push_back(work->Scene().imageBuffer.GetPage(i)->GetVideoTexture());
    AdvWindow::CTWork_AdvWindow* window = nullptr;
    CTWork_SystemTray* bar = nullptr;
    if (CastTaskWork(&window, work->Windows().message->GetWork()) != S_OK ||
        CastTaskWork(&bar, work->Windows().systemTray->GetWork()) != S_OK)
        return {};
    for (DWORD i = 0; i < window->m_SkinTextures.GetCount(); ++i) {
        CVTexture* texture = nullptr;
        if (window->m_SkinTextures.GetTexture(i, &texture) == S_OK) textures.push_back(texture);
    }
    for (UINT i = 0; i < window->m_Glyphs.GetTextureCount(); ++i)
        textures.push_back(window->m_Glyphs.GetTexture(i));
    textures.push_back(bar->m_pTexture);
    for (CVTexture* texture : textures)
        if (!texture || !texture->GetTexture()) return {};
    return textures;
}

// Uploads every texture's picture into a new video texture of its size, levels and format (a
// texture without a source is cleared, as the restore does), then frees it.
HRESULT DirectUpload(const std::vector<CVTexture*>& textures) {
    for (CVTexture* model : textures) {
        CVTexture* copy = nullptr;
        HRESULT hr = g_Graphics.CreateTexture(&copy, model->GetSize(), model->GetLevels(),
                                              static_cast<INT>(model->GetFormat()), false, u"direct");
        if (SUCCEEDED(hr)) hr = model->GetSource() ? copy->SetSource(model->GetSource()) : copy->FillColor(0, 0, 0, 0);
        if (SUCCEEDED(hr) && model->GetSource()) hr = copy->Upload(true);
        g_Graphics.ReleaseTexture(copy);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// What a system screen does to them: lent at once, released at the frame's end, taken back.
HRESULT ReleaseAndRestore(AdvPart::CTWork_Adventure* work, const std::vector<CVTexture*>& textures) {
    HRESULT hr = work->ReleaseTextures(false);
    if (SUCCEEDED(hr)) hr = g_Graphics.ProcessTempReleases();
    // Every texture of the direct side was lent.
    for (CVTexture* texture : textures)
        if (SUCCEEDED(hr) && !texture->IsTempReleased()) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = work->RestoreTextures(false);
    return hr;
}

// A round's own cost, without the stalls of the machine: each new texture's memory is faulted in,
// and on a machine short of free memory a fault may first reclaim page cache, a cost that falls
// on either side at random and often. The fastest round, in microseconds.
double FastestUs(const std::vector<double>& seconds) {
    return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end()) * 1e6;
}

// The two alternate round by round, so that a change in the machine's load falls on both.
void BM_ReleaseAndRestoreAgainstDirectUpload(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvWorld world;
    if (!StartAdventure(world)) {
        state.SkipWithError("the adventure does not run");
        return;
    }
    AdvPart::CTWork_Adventure* work = world.Work();
    const std::vector<CVTexture*> textures = LentTextures(work);
    if (textures.empty()) {
        state.SkipWithError("a texture to lend is missing");
        return;
    }
    std::vector<double> direct, lent;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        HRESULT hr = DirectUpload(textures);
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
        const double mid = ThreadCpuSeconds();
        direct.push_back(mid - start);
        if (SUCCEEDED(hr)) hr = ReleaseAndRestore(work, textures);
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
        lent.push_back(ThreadCpuSeconds() - mid);
        if (FAILED(hr)) {
            state.SkipWithError("an upload, release or restore failed");
            break;
        }
    }
    const double directUs = FastestUs(direct);
    const double lentUs = FastestUs(lent);
    state.counters["textures"] = static_cast<double>(textures.size());
    state.counters["direct_cpu_us"] = directUs;
    state.counters["release_restore_cpu_us"] = lentUs;
    state.counters["ratio"] = directUs > 0 ? lentUs / directUs : 0;
}

BENCHMARK(BM_ReleaseAndRestoreAgainstDirectUpload)->Unit(benchmark::kMillisecond);

}  // namespace
