// A frame of the adventure at rest against the same screen without the adventure task, side by side
// in one run. Both worlds hold the message window showing a line, the wait icon, the system button
// bar and four screen objects (a background and three bust-ups) on an image buffer of four pages;
// the first under a plain parent task, the second under the adventure task, whose scenario rests on
// a waiting command. The plain screen is made as the adventure makes its own (skin position, bar
// functions and auto-hide), and the two must draw the same: the adventure's set-up compares one
// settled frame of each by pixels and aborts when they differ. The time is the calling thread's CPU
// for the whole frame (input, moves, draws); OpenGL's wait for the rasteriser is taken apart. The
// second benchmark's ratio counter is adventure / plain.
//
// The second pair opens two system screens over that adventure from the bar, each over the same
// still picture of it: the back log, and configuration mode with the settings sheet up (its frame
// includes the sheet's overlay draw, as the main loop's frame does, also counted apart). The ratio
// counter is configuration mode / back log.
//
// The last compares the adventure at rest with the message window's half-size copy of the screen
// under it and without (the shared screen texture hidden, so that the window copies nothing), frame
// by frame in turn. Its time is wall time with the rasteriser's wait, as the copy is the device's
// work; the ratio counter is with the copy / without.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/WindowControl/WindowWaitIcon.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SystemOption/UnsavedSettings.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Lib/dx/InputActions.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/ui/DialogOverlay.h"
#include "Platform/win/MessageBox.h"
#include "bench/BenchFrame.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/ScopedEnv.h"

namespace {

using Bench::ThreadCpuSeconds;

constexpr const auto& kPictures = Bench::kScreenPictures;

bool MakePictures() {
    for (const auto& picture : kPictures) {
        AdvObject::CObject* object = g_AdvObjectManager.CreateObject(picture.id, 0, picture.layer, nullptr);
        if (!object) return false;
        object->SetSize(picture.width, picture.height);
        object->SetPosition(picture.x, picture.y);
        object->SetImage(60000000, false);
    }
    return true;
}

void EnsureHeadless() {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

double g_PlainCpuUs = 0;
std::vector<DWORD> g_PlainScreen;

// The line both windows show, typed out.
bool ShowLine(CTaskInfo* window) {
    const std::string line = "\x93\x94\x82\xaa\x82\xc6\x82\xe0\x82\xc1\x82\xbd\x81\x42";  // 灯がともった。
    std::vector<BYTE> record(sizeof(DWORD) + line.size());
    const DWORD length = static_cast<DWORD>(line.size());
    std::memcpy(record.data(), &length, sizeof length);
    std::memcpy(record.data() + sizeof length, line.data(), line.size());
    return SUCCEEDED(AdvWindow::ShowWindow(window, true)) &&
           SUCCEEDED(AdvWindow::SetText(window, 0, 0, 0, false, 1, record.data(), nullptr, nullptr, nullptr, nullptr,
                                        nullptr, 0)) &&
           SUCCEEDED(AdvWindow::FinishTyping(window));
}

// Frames until the bar's auto-hide and every fade have come to rest, then the screen.
std::vector<DWORD> SettledScreen(TestSupport::CAdvWorld& world) {
    for (int i = 0; i < 200; ++i)
        world.Frame();
    return world.ui.Screen();
}

// Pixels that differ between the two screens; the first one is printed.
size_t CountDifferences(const std::vector<DWORD>& plain, const std::vector<DWORD>& adventure) {
    if (plain.size() != adventure.size() || plain.empty()) return SIZE_MAX;
    size_t count = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        if ((plain[i] & 0xFFFFFF) == (adventure[i] & 0xFFFFFF)) continue;
        if (count++ == 0)
            std::fprintf(stderr, "first difference at (%zu, %zu): plain 0x%06x, adventure 0x%06x\n", i % 800, i / 800,
                         plain[i] & 0xFFFFFF, adventure[i] & 0xFFFFFF);
    }
    return count;
}

// Frames of the world, timed, with the main loop's overlay draw after each when asked (its share
// goes to *overlayUs).
double TimedFrames(benchmark::State& state, TestSupport::CAdvWorld& world, double* overlayUs = nullptr) {
    double cpu = 0, overlay = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        world.Frame();
        if (overlayUs) {
            const double mid = ThreadCpuSeconds();
            Platform::Ui::DrawOverlayDialog(g_Graphics.m_pDevice);
            overlay += ThreadCpuSeconds() - mid;
        }
        cpu += ThreadCpuSeconds() - start;
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    }
    if (overlayUs) *overlayUs = overlay * 1e6 / static_cast<double>(state.iterations());
    return cpu * 1e6 / static_cast<double>(state.iterations());
}

void BM_PlainWindowsAndObjects(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvWorld world;
    CTaskInfo* window = nullptr;
    CTaskInfo* bar = nullptr;
    CTaskInfo* icon = nullptr;
    AdvObject::CImageBuffer buffer;
    const UINT sizes[] = {1024};
    const AdvWindow::SAdvWindowCreateParams params{AdvWindow::ADV_WINDOW_MOVE_PRIORITY,
                                                   AdvWindow::ADV_WINDOW_DRAW_PRIORITY,
                                                   1,
                                                   sizes,
                                                   &g_UIControl,
                                                   nullptr,
                                                   AdvWindow::ADV_WINDOW_ITEM_ID,
                                                   0,
                                                   AdvWindow::ADV_WINDOW_LINES,
                                                   g_CurrentTextInfoPacks,
                                                   AdvWindow::ADV_WINDOW_FACE_TEXTURE};
    const SSystemTrayCreateParams barParams{SYSTEM_TRAY_MOVE_PRIORITY, SYSTEM_TRAY_DRAW_PRIORITY, &g_UIControl,
                                            SYSTEM_TRAY_ITEM_ID, AdvPart::ADV_CAN_SAVE | AdvPart::ADV_CAN_LOAD |
                                                                     AdvPart::ADV_CAN_QUICK_SAVE |
                                                                     AdvPart::ADV_CAN_QUICK_LOAD};
    const SWaitIconCreateParams iconParams{AdvPart::ADV_WAIT_ICON_MOVE_PRIORITY, AdvPart::ADV_WAIT_ICON_DRAW_PRIORITY};
    AdvWindow::CSkinInfo* skin = AdvWindow::FindSkinInfo(u"Normal");
    const POINT at = skin ? skin->GetDefaultPosition() : POINT{};
    const SIZE size{-1, -1};
    if (!skin || FAILED(LoadSystemTrayResources()) || FAILED(CreateSystemTrayTask(&bar, world.parent, &barParams)) ||
        FAILED(SystemTrayAttachWindow(bar, world.parent)) ||
        FAILED(CreateWaitIconTask(&icon, world.parent, &iconParams)) ||
        FAILED(AdvWindow::CreateWindowTask(&window, world.parent, &params)) ||
        FAILED(AdvWindow::SetSkinByName(window, u"Normal")) ||
        FAILED(AdvWindow::SetWindowGeometry(window, &at, &size)) || FAILED(SystemTrayStartAutoHide(bar)) ||
        FAILED(buffer.Create(&g_Graphics, 512, 2, 4)) || !g_AdvObjectManager.SetImageBuffer(&buffer) ||
        !MakePictures() || !ShowLine(window)) {
        state.SkipWithError("the plain screen can't be made");
        return;
    }
    SystemTraySetEnabled(bar, true);
    ShowTask(bar);
    g_PlainScreen = SettledScreen(world);
    g_PlainCpuUs = TimedFrames(state, world);
    state.counters["plain_cpu_us"] = g_PlainCpuUs;
    g_AdvObjectManager.DeleteAllObjects();
    g_AdvObjectManager.SetImageBuffer(nullptr);
}

BENCHMARK(BM_PlainWindowsAndObjects)->Unit(benchmark::kMillisecond);

void BM_AdventureAtRest(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvWorld world;
    world.WriteScript("main2", "*start\nWait 600000, 0\n");
    if (FAILED(world.Start()) || !world.RunUntilRunning() || !MakePictures() ||
        !ShowLine(world.Work()->Windows().message)) {
        state.SkipWithError("the adventure does not run");
        return;
    }
    // The yardstick must draw what the adventure draws, or the ratio compares two screens.
    const size_t differences = CountDifferences(g_PlainScreen, SettledScreen(world));
    if (differences != 0) {
        std::fprintf(stderr, "the plain screen differs from the adventure's in %zu pixels\n", differences);
        std::abort();
    }
    const double adventure = TimedFrames(state, world);
    state.counters["plain_cpu_us"] = g_PlainCpuUs;
    state.counters["adventure_cpu_us"] = adventure;
    state.counters["ratio"] = g_PlainCpuUs > 0 ? adventure / g_PlainCpuUs : 0;
}

BENCHMARK(BM_AdventureAtRest)->Unit(benchmark::kMillisecond);

double g_BackLogCpuUs = 0;

// A command waiting for the player as text commands do: the adventure's system input first.
HRESULT WaitForThePlayer(CTaskInfo* task, CTWork_Scenario*, bool*) {
    AdvPart::SAdvHandlerContext context{};
    HRESULT hr = AdvPart::GetAdventureWork(task, &context);
    if (SUCCEEDED(hr)) AdvPart::HandleSystemInput(&hr, &context, false, WaitForThePlayer, 0);
    return hr;
}

// The adventure at rest with its pictures and line, the bar's action pressed, frames until the
// screen is up and settled; false when it never opened.
bool OpenOverTheAdventure(TestSupport::CAdvWorld& world, ULONGLONG action, bool (*opened)(TestSupport::CAdvWorld&)) {
    world.WriteScript("main2", "*start\nWait 600000, 0\n");
    if (FAILED(world.Start()) || !world.RunUntilRunning() || !MakePictures() ||
        !ShowLine(world.Work()->Windows().message))
        return false;
    if (FAILED(SetScenarioHandler(world.Work()->ScenarioTask(), WaitForThePlayer, nullptr))) return false;
    SettledScreen(world);
    ShowTask(world.Work()->Windows().systemTray);
    world.ui.Press(action);
    if (!world.ui.FrameUntil([&] { return opened(world); }, 60)) return false;
    SettledScreen(world);
    return true;
}

void BM_BackLogOverTheAdventure(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvWorld world;
    if (!OpenOverTheAdventure(world, INPUT_BACK_LOG, [](TestSupport::CAdvWorld& w) {
            return IsTaskAlive(w.Work()->HandOver().backLog);
        })) {
        state.SkipWithError("the back log does not open");
        return;
    }
    g_BackLogCpuUs = TimedFrames(state, world);
    state.counters["back_log_cpu_us"] = g_BackLogCpuUs;
    g_AdvObjectManager.DeleteAllObjects();
}

BENCHMARK(BM_BackLogOverTheAdventure)->Unit(benchmark::kMillisecond);

void BM_ConfigModeOverTheAdventure(benchmark::State& state) {
    EnsureHeadless();
    // The sheet stays up until the benchmark closes it. Google Benchmark runs this more than once,
    // and steps already taken are not taken again while the variable keeps its value: each run
    // holds for a time of its own, or every run after the first would time a sheet cancelled at once.
    static int run = 0;
    const std::string hold = "wait:" + std::to_string(600000 + run++);
    TestSupport::CScopedEnv steps{"TALVONEX_DIALOG_STEPS", hold.c_str()};
    TestSupport::CAdvWorld world;
    if (!OpenOverTheAdventure(world, INPUT_SETTINGS, [](TestSupport::CAdvWorld&) { return IsSettingDialogOpen(); })) {
        state.SkipWithError("configuration mode does not open");
        return;
    }
    // The main loop draws the overlay from the sheet's first frame on: its first draws (the
    // dialog's fonts and renderer made) are behind it by the time it rests.
    for (int i = 0; i < 200; ++i) {
        world.Frame();
        Platform::Ui::DrawOverlayDialog(g_Graphics.m_pDevice);
    }
    Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    double sheet = 0;
    const double config = TimedFrames(state, world, &sheet);
    const bool sheetUp = IsSettingDialogOpen();
    state.counters["back_log_cpu_us"] = g_BackLogCpuUs;
    state.counters["config_cpu_us"] = config;
    state.counters["ratio"] = g_BackLogCpuUs > 0 ? config / g_BackLogCpuUs : 0;
    state.counters["sheet_cpu_us"] = sheet;
    // The sheet closes in the overlay's next draw; the mode ends a few frames later. Google
    // Benchmark may run this more than once, and a sheet still up refuses the next.
    if (Platform::Ui::CDialogState* open = g_SettingLPDialog.m_frame.GetDialog()) open->Click(IDCANCEL);
    Platform::Ui::DrawOverlayDialog(g_Graphics.m_pDevice);
    world.ui.FrameUntil([] { return !IsConfigMode(); }, 10);
    g_AdvObjectManager.DeleteAllObjects();
    if (!sheetUp) state.SkipWithError("the sheet closed while it was timed");
}

BENCHMARK(BM_ConfigModeOverTheAdventure)->Unit(benchmark::kMillisecond);

void BM_MessageWindowScreenCopy(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvWorld world;
    world.WriteScript("main2", "*start\nWait 600000, 0\n");
    if (FAILED(world.Start()) || !world.RunUntilRunning() || !MakePictures() ||
        !ShowLine(world.Work()->Windows().message) || !g_SharedScreenTexture) {
        state.SkipWithError("the adventure does not run");
        return;
    }
    SettledScreen(world);
    CVTexture* const shared = g_SharedScreenTexture;
    double withUs = 0, withoutUs = 0;
    for (auto _ : state) {
        for (const bool copy : {false, true}) {
            g_SharedScreenTexture = copy ? shared : nullptr;
            const auto start = std::chrono::steady_clock::now();
            world.Frame();
            Platform::GfxWaitIdle(g_Graphics.m_pDevice);
            (copy ? withUs : withoutUs) +=
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
    }
    g_SharedScreenTexture = shared;
    const double frames = static_cast<double>(state.iterations());
    state.counters["with_copy_us"] = withUs / frames;
    state.counters["without_copy_us"] = withoutUs / frames;
    state.counters["ratio"] = withoutUs > 0 ? withUs / withoutUs : 0;
    g_AdvObjectManager.DeleteAllObjects();
}

BENCHMARK(BM_MessageWindowScreenCopy)->Unit(benchmark::kMillisecond);

}  // namespace
