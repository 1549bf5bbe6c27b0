// Opening the status window up to its first frame: StartStatusWindow with the sample's party and
// wolf, frames run (each followed by the main loop's least sleep) until the first screen has
// started (the eight images of "StatusWindow.vyk" and "StatusCharaImage.vyk" decoded by their two
// jobs on the worker while the frames poll, the two pages made and uploaded, the name plates and
// the enemy's icon pasted, the selected portrait copied into the character page); against the same
// images loaded, pasted and the same two pages uploaded directly on the main thread. Both from the
// sample's built archives, side by side in each iteration, by the wall clock (the worker's time is
// part of the opening). The counters give both times and their ratio (window / direct), which is
// meant to stay at or under 1.3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsCopy.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/DataEntry.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/DataRecords.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace StatusWindow;

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first screen: a bare task, so that only the frame's own opening is measured.
bool g_ScreenStarted = false;
HRESULT StartBareScreen(DWORD, const SStatusScreenStart& s) {
    CTaskInfo* task = CreateTask(SRC_LOC, s.slot, u"screen");
    if (!task) return E_OUTOFMEMORY;
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    task->SetReleaseFunc(NoWorkReleaseFunc);
    g_ScreenStarted = AddTaskToParent(s.frame, task, 0);
    return g_ScreenStarted ? S_OK : E_FAIL;
}

// Image `index` (or the one of that name) of an entry decoded into a new texture, or into an
// existing one at (x, y).
bool Decode(CSTexture* texture, const WCHAR* archive, const WCHAR* entry, DWORD index,
            const WCHAR* name = nullptr, INT x = 0, INT y = 0) {
    CPartialFile file;
    if (FAILED(OpenDataEntry(&file, archive, entry))) return false;
    LONGLONG start = 0;
    file.Tell(&start);
    if (name && FAILED(FindVykImageIndex(&index, file.GetHandle(), entry, name, false, nullptr, 0)))
        return false;
    file.Seek(&start, FILE_BEGIN);
    return SUCCEEDED(
        LoadVykImageToTexture(texture, nullptr, file.GetHandle(), index, !name, x, y, 0, entry, nullptr, 0));
}

// The same images straight into textures, the same plates and icon, and the same two pages.
bool OpenDirectly(CCharData* const* members, CCharData* enemy, CVTexture* (&pages)[2]) {
    CSTexture images[STATUS_WINDOW_IMAGES], portraits[STATUS_PORTRAITS];
    for (DWORD i = 0; i < STATUS_WINDOW_IMAGES; ++i)
        if (!Decode(&images[i], STATUS_WINDOW_ARCHIVE, STATUS_WINDOW_IMAGE_FILE, i)) return false;
    for (DWORD i = 0; i < STATUS_PORTRAITS; ++i) {
        CCharData* character = i < STATUS_MEMBERS ? members[i] : enemy;
        DWORD index = 0;
        if (FAILED(FindCharaImageIndex(character->GetDefine()->PortraitName(), &index)) ||
            !Decode(&portraits[i], STATUS_WINDOW_ARCHIVE, STATUS_PORTRAIT_FILE, index))
            return false;
    }
    for (DWORD i = 0; i < STATUS_MEMBERS; ++i)
        if (!Decode(&images[1], STATUS_WINDOW_ARCHIVE, STATUS_NAME_PLATE_FILE, 0,
                    members[i]->GetDisplayName2(), 376, static_cast<INT>(651 + 34 * i)))
            return false;
    if (!Decode(&images[3], STATUS_WINDOW_ARCHIVE, STATUS_NAME_PLATE_FILE, 0, enemy->GetDisplayName2(), 304,
                937) ||
        !Decode(&images[3], u"btg.arc", u"ic.vyk", 0, enemy->GetDefine()->IconName(), 420, 620))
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
    setenv("TALVONEX_BIN_DIR", TALVONEX_SAMPLE_DATA "/..", 0);
    TestSupport::CGameDataWorld data;
    data.UseSampleArchive();
    CCharData* members[STATUS_MEMBERS] = {};
    CCharData* enemy = nullptr;
    bool failed = FAILED(data.Boot());
    const WCHAR* presets[] = {u"灯_序章", u"蓮_序章", u"朔_序章"};
    for (DWORD i = 0; i < STATUS_MEMBERS; ++i)
        failed |= FAILED(ApplyCharacterPreset(presets[i], &members[i]));
    failed |= FAILED(ApplyCharacterPreset(u"影狼_戦闘", &enemy));
    TestSupport::CWindowUiWorld world;
    if (failed || !world.CopySampleArchive("gd.arc") || !world.CopySampleArchive("btg.arc")) {
        state.SkipWithError("the sample's data is not built");
        return;
    }
    SetStatusScreenStarter(StartBareScreen);
    SStatusWindowRequest request;
    request.parent = world.Root();
    request.drawPriority = 100;
    request.mode = STATUS_MODE_MENU_ENEMY;
    std::copy(std::begin(members), std::end(members), request.members);
    request.enemy = enemy;
    request.control = &g_UIControl;
    double windowSeconds = 0, directSeconds = 0;
    for (auto _ : state) {
        {
            CVTexture* pages[2] = {};
            const auto start = std::chrono::steady_clock::now();
            failed |= !OpenDirectly(members, enemy, pages);
            Platform::GfxWaitIdle(g_Graphics.m_pDevice);
            directSeconds += Seconds(start);
            for (CVTexture* page : pages)
                if (page) g_Graphics.ReleaseTexture(page);
        }
        {
            CTaskInfo* frame = nullptr;
            g_ScreenStarted = false;
            const auto start = std::chrono::steady_clock::now();
            failed |= FAILED(StartStatusWindow(&frame, &request));
            // The main loop sleeps at least 4 ms after each frame, which leaves the worker its core.
            while (frame && !g_ScreenStarted) {
                world.Frame();
                if (!g_ScreenStarted) std::this_thread::sleep_for(std::chrono::milliseconds(4));
            }
            Platform::GfxWaitIdle(g_Graphics.m_pDevice);
            windowSeconds += Seconds(start);
            failed |= !g_ScreenStarted;
            EndTask(frame);
        }
        world.Frame();
    }
    SetStatusScreenStarter(nullptr);
    if (failed) state.SkipWithError("an opening failed");
    const double runs = static_cast<double>(state.iterations());
    state.counters["window_ms"] = windowSeconds * 1e3 / runs;
    state.counters["direct_ms"] = directSeconds * 1e3 / runs;
    state.counters["ratio"] = directSeconds > 0 ? windowSeconds / directSeconds : 0;
}
BENCHMARK(BM_StatusWindowOpen)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
