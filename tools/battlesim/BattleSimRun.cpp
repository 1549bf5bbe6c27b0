/*
 * Runs the game program without a player and plays a series of battles to their end, one table
 * entry per battle. RunBattles prepares a temporary folder and environment variables, registers
 * InrSimEntry as the game's entry, starts the program and then calls InrPlay for each enemy, level
 * and repeat. Start-up and battles advance through the same pair: InrFramesUntil tests a condition
 * and InrFrame runs one frame and moves the simulated clock. The environment, g_pGame and the
 * entry have to be in place before InrStartProgram, and the program has to be stopped before the
 * folder is removed.
 */
#include "tools/battlesim/BattleSimRun.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Common/DirectGraphics/DeviceCaps.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/Initial/AppEnvironment.h"
#include "Common/Initial/StartupChain.h"
#include "Common/MainWindow.h"
#include "Common/Utilitys/MainWindowHandle.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/SystemOption/BootParam.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/Utilitys/MainThread.h"
#include "Common/main/Frame.h"
#include "Common/main/FrameTimer.h"
#include "Common/main/GameMain.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/GameMain/ThisGame.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/datachar/CharDataManager.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/Random.h"
#include "Platform/win/ThreadMessage.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"

namespace BattleSim {

namespace {

// Simulated milliseconds per frame, however long the frame really takes: 300 frames make 30
// seconds of game time.
constexpr DWORD FRAME_MS = 100;
// Far above what a battle of the sample takes even in a sanitized build.
constexpr std::chrono::minutes BATTLE_WALL_BOUND{10};
// Both bounds are real time, measured with steady_clock, not time on the simulated clock.
constexpr std::chrono::minutes STARTUP_WALL_BOUND{5};

// The simulated clock in milliseconds, handed to the platform as its time source. It moves in
// InrFrame alone, so game time stands still between frames.
std::atomic<DWORD> g_Now{100000};
// Set by InrSimEntry once the game is reset; InrStartProgram runs frames until it sees it.
bool g_StartupDone = false;

// In the logo's place: the game is started as the title starts one, and the root rests.
STaskResult InrSimEntry(CTaskInfo* task) {
    // Works on the game object that RunBattles put in g_pGame before the start-up. On failure
    // g_StartupDone stays false, so the start-up wait can't succeed.
    const HRESULT hr = ResetGameForStart(g_pGame);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    g_StartupDone = true;
    return TASK_DONE;
}

// One frame as the main loop runs it, on the simulated clock, with fast-forward held and, when
// asked, decide pressed (it passes any text wait of the battle's scripts). False once the program
// has to end.
bool InrFrame(bool decide) {
    MSG msg{};
    // The message queue is emptied before the frame runs. WM_QUIT skips the frame, and the false
    // return also ends the wait in InrFramesUntil.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return false;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The tick comes first because both deltas used below are read from the timer after it.
    g_FrameTimer.Tick();
    const DWORD delta = g_FrameTimer.m_gameDelta;
    g_ThreadWorker.AddFrameWait(g_FrameTimer.m_rawDelta);
    g_InputPlus.Update(false, false, delta, false, false);
    // With decide false the mask is 0, leaving fast-forward as the one injected action. The
    // injection follows Update, so it is applied on top of that frame's regular input.
    const ULONGLONG pressed = decide ? INPUT_DECIDE : 0;
    g_InputPlus.InjectActions(INPUT_FAST_FORWARD | pressed, pressed, pressed, 0);
    if (!g_pTaskController || !g_pTaskController->Frame(ReadFrameInput())) return false;
    g_Graphics.Present(nullptr, nullptr, nullptr, nullptr);
    g_InputPlus.ClearPressed();
    // The frame's length passes before its end stamp, as the main loop's sleep would.
    g_Now += FRAME_MS;
    g_FrameTimer.MarkFrameEnd();
    // A loading job runs on the worker: give it the core rather than spin frames past it.
    if (g_ThreadWorker.IsBusy()) Sleep(1);
    return true;
}

// Runs frames until done() holds. The condition is tested before each frame, so none runs if it
// holds already. False means either that the bound passed or that the program has to end; the
// bound is checked between frames and can't interrupt one that hangs.
template <class F>
bool InrFramesUntil(F done, std::chrono::steady_clock::duration bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    // The flag goes false, true, false and so on, so decide arrives as separate presses with a
    // frame between them rather than as one long hold.
    for (bool decide = false; !done(); decide = !decide) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (!InrFrame(decide)) return false;
    }
    return true;
}

std::string InrUtf8(const std::u16string& text) {
    return Platform::Utf16ToUtf8(text);
}

// The environment of a private, headless program: its registry names the data folder, its
// settings, saves and log live in the folder given.
bool InrPrepareEnvironment(const std::filesystem::path& folder, const std::string& data) {
    std::error_code error;
    // A relative path is resolved against the current directory here, so that the registry text
    // holds a full one.
    const std::filesystem::path dataPath = std::filesystem::absolute(data, error);
    if (error || !std::filesystem::is_directory(dataPath)) {
        std::fprintf(stderr, "battlesim: no data folder %s\n", data.c_str());
        return false;
    }
    std::filesystem::create_directories(folder / "config", error);
    std::filesystem::create_directories(folder / "documents", error);
    const std::string install = folder.string() + "/";
    const std::string dataText = dataPath.string() + "/";
    // The voice folder is looked for beside the data folder: /build/data gives /build/voice/.
    const std::string voice = (dataPath.parent_path() / "voice").string() + "/";
    std::ofstream registry(folder / "registry.reg");
    registry << "[Software\\Vell\\Talvonex]\n\"Install\"=\"" << install << "\"\n\"Data\"=\"" << dataText
             << "\"\n\"Voice\"=\"" << voice << "\"\n\"Patch\"=dword:00000000\n";
    // Closed before the test, so that a write failing only when the buffer is flushed is noticed
    // too.
    registry.close();
    if (!registry) {
        std::fprintf(stderr, "battlesim: can't write %s\n", (folder / "registry.reg").c_str());
        return false;
    }
    // A last argument of 1 replaces a value the caller has set, which keeps the program on the
    // private folder; the 0 further down leaves the caller's value alone.
    setenv("TALVONEX_REGISTRY", (folder / "registry.reg").c_str(), 1);
    setenv("TALVONEX_MODULE_DIR", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (folder / "documents").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    // Headless unless the caller chose a display or a sound device.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // Read by Mesa's software renderer llvmpipe: with 0 it rasterizes in the calling thread
    // instead of starting workers.
    setenv("LP_NUM_THREADS", "0", 0);
    return true;
}

// The program's own start-up without its boot dialog, settled on a windowed device, then its
// start-up chain up to where the logo would begin.
bool InrStartProgram() {
    LogInitLock();
    g_MainThreadId = GetCurrentThreadId();
    // Installed ahead of the initialization calls, so that they already run on the simulated
    // clock.
    Platform::SetTimeSource([] { return g_Now.load(); });
    if (!InitAppEnvironment()) {
        std::fprintf(stderr, "battlesim: the program's folders can't be set up\n");
        return false;
    }
    HRESULT hr = InitApplication(reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000)), 1);
    if (FAILED(hr)) {
        std::fprintf(stderr, "battlesim: start-up failed, hr=0x%08x\n", static_cast<unsigned>(hr));
        return false;
    }
    SBootParam params{};
    params.width = 800;
    params.height = 600;
    params.pixelShaderLimit = BOOT_PIXEL_SHADER_LIMIT;
    params.vertexShaderLimit = BOOT_VERTEX_SHADER_LIMIT;
    LoadBootSettings(&params);
    // Assigned after LoadBootSettings, so these two hold whatever the loaded settings say; the
    // values above it are defaults the load may replace.
    params.screenFormat = 0;
    params.vsync = 0;
    g_DeviceInfoList.Enumerate(g_pDirect3D9, params.width, params.height, params.pixelShaderLimit,
                               params.vertexShaderLimit, nullptr, 0);
    hr = BootDevices(&params, false);
    if (FAILED(hr)) {
        std::fprintf(stderr, "battlesim: the devices can't start, hr=0x%08x\n", static_cast<unsigned>(hr));
        return false;
    }
    // The root task begins the start-up chain here; the frames run below carry it on until it
    // reaches InrSimEntry.
    g_pTaskController->GetDefaultRoot()->SetMoveFunc(InitialStateBoot, nullptr);
    if (!InrFramesUntil([] { return g_StartupDone; }, STARTUP_WALL_BOUND)) {
        std::fprintf(stderr, "battlesim: the start-up chain did not finish\n");
        return false;
    }
    return true;
}

// Also runs after a failed start, hence the check for a window. SendMessageW returns once
// WM_DESTROY has been handled, so the loop then picks up what that handling posted. A WM_QUIT
// doesn't stop this loop, unlike the one in InrFrame.
void InrStopProgram() {
    if (HWND window = GetMainWindowHandle()) SendMessageW(window, WM_DESTROY, 0, 0);
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    LogShutdown();
    Platform::SetTimeSource(nullptr);
}

// A character fresh from its preset: the one a battle left behind goes first, so that every
// battle starts alike.
CCharData* InrFreshFromPreset(const std::u16string& preset, DWORD level) {
    // Returns null if the preset can't be applied or the level is refused. Level 0 keeps the
    // preset's own level.
    CCharData* character = nullptr;
    if (SUCCEEDED(GetPresetCharacter(preset.c_str(), &character)) && character) RemoveCharacterEntry(character);
    // The entry it pointed to has just been removed, so the pointer must not be carried over.
    character = nullptr;
    if (FAILED(ApplyCharacterPreset(preset.c_str(), &character)) || !character) return nullptr;
    if (level && FAILED(character->SetLevel(level))) return nullptr;
    // Healing follows SetLevel, so that full HP is that of the new level.
    character->RecoverHpPercent(100);
    return character;
}

// The party's level when the run keeps the presets' own: its first member's.
DWORD InrPresetLevel(const std::vector<std::u16string>& party) {
    // Gives 0 for an empty party or an unknown preset. The result labels the table row and doesn't
    // change the characters.
    const SCharSetting* preset = party.empty() ? nullptr : g_CharSettingTable.FindPreset(party.front().c_str());
    return preset ? preset->level : 0;
}

// StartBattle receives the addresses of both members, so the object has to stay in place until the
// battle is over; InrPlay keeps it as a local for that time.
struct SBattleRun {
    CBattleParam param;
    CTaskInfo* battle = nullptr;
};

// The story's battle command's parameters with the party on the computer's side control.
bool InrFill(const SOptions& options, const std::u16string& enemyPreset, DWORD level, SBattleRun& run) {
    CBattleParam& p = run.param;
    p.Reset();
    DWORD index = 0;
    for (const std::u16string& preset : options.party) {
        CCharData* member = InrFreshFromPreset(preset, level);
        if (!member) {
            std::fprintf(stderr, "battlesim: party preset %s at level %u can't be made\n", InrUtf8(preset).c_str(), level);
            return false;
        }
        if (FAILED(p.SetMember(0, index++, member))) return false;
    }
    // Level 0: the levels of a run apply to the party, while the enemy stays at its preset's own.
    CCharData* enemy = InrFreshFromPreset(enemyPreset, 0);
    if (!enemy) {
        std::fprintf(stderr, "battlesim: enemy preset %s can't be made\n", InrUtf8(enemyPreset).c_str());
        return false;
    }
    enemy->SetArea(0);
    enemy->SetSide(1);
    // Each step runs only if the ones before it succeeded, so hr ends up holding the first
    // failure.
    HRESULT hr = p.SetMember(1, 0, enemy);
    if (SUCCEEDED(hr)) hr = p.SetScriptName(u"BtlCom");
    if (SUCCEEDED(hr)) hr = p.SetMode(0, static_cast<LONG>(options.tickLimit));
    if (SUCCEEDED(hr)) hr = p.SetActiveSide(0);
    if (SUCCEEDED(hr)) hr = p.SetField(options.field);
    if (SUCCEEDED(hr)) hr = p.SetSideControl(0, BATTLE_CONTROL_COMPUTER);
    if (SUCCEEDED(hr)) hr = p.SetSideControl(1, BATTLE_CONTROL_COMPUTER);
    if (FAILED(hr)) {
        std::fprintf(stderr, "battlesim: the battle's parameters are refused, hr=0x%08x\n", static_cast<unsigned>(hr));
        return false;
    }
    p.SetBgm(0);
    return true;
}

// Plays one battle from fresh characters to its end and fills outcome. False means it could not be
// set up, could not start or did not end.
bool InrPlay(const SOptions& options, const std::u16string& enemy, DWORD level, unsigned seed,
             SBattleOutcome& outcome) {
    SBattleRun run;
    if (!InrFill(options, enemy, level, run)) return false;
    // Seeded after InrFill and right before the start, so random numbers drawn while making the
    // characters can't shift the battle's sequence.
    Platform::srand(seed);
    const HRESULT hr = StartBattle(&run.battle, g_pTaskController->GetDefaultRoot(), &run.param);
    if (FAILED(hr) || !run.battle) {
        std::fprintf(stderr, "battlesim: the battle can't start, hr=0x%08x\n", static_cast<unsigned>(hr));
        return false;
    }
    outcome = SBattleOutcome{};
    // The control is reset as the battle releases: its figures are read while it runs.
    const bool ended = InrFramesUntil(
        [&] {
            if (run.battle && IsBattleRunning(run.battle)) {
                // Sampled before each frame, so the maxima keep the highest reading even though
                // the control is reset later.
                outcome.ticks = std::max(outcome.ticks, g_BattleCtrl.GetTicks());
                outcome.bestDamage = std::max(outcome.bestDamage, g_BattleCtrl.GetBestDamageTotal());
                outcome.bestChain = std::max(outcome.bestChain, g_BattleCtrl.GetBestChainCount());
                return false;
            }
            return true;
        },
        BATTLE_WALL_BOUND);
    if (!ended) {
        std::fprintf(stderr, "battlesim: the battle against %s (seed %u) did not end\n", InrUtf8(enemy).c_str(), seed);
        return false;
    }
    // The result and the members come from the parameters, which belong to this function and
    // outlast the battle task.
    outcome.end = run.param.GetEnd();
    for (DWORD i = 0; i < BATTLE_SIDE_MEMBERS; ++i) {
        if (const CCharData* member = run.param.GetMember(0, i)) {
            // HP below zero counts as 0, so members at -30 and 50 add up to 50, not 20. The
            // maximum counts fallen members as well.
            outcome.partyHp += std::max<LONG>(member->GetHp(), 0);
            outcome.partyMaxHp += member->GetMaxHp();
        }
    }
    return true;
}

}  // namespace

bool RunBattles(const SOptions& options, CBattleSimTable& table) {
    // A writable array, because mkdtemp replaces the X characters in place; made then points into
    // it.
    char pattern[] = "/tmp/battlesim-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        std::fprintf(stderr, "battlesim: no temporary folder\n");
        return false;
    }
    const std::filesystem::path folder = made;
    bool ok = InrPrepareEnvironment(folder, options.dataFolder);
    CThisGame game;
    if (ok) {
        g_pGame = &game;
        SetGlobalSaveData(&g_GlobalSaveData);
        SetGamePartEntries(InrSimEntry, nullptr);
        ok = InrStartProgram();
    }
    // With no levels given, a single pass at level 0 keeps the presets' own.
    const std::vector<DWORD> levels = options.levels.empty() ? std::vector<DWORD>{0} : options.levels;
    // Counts on across enemies and levels: with seed 1, ten battles and one level, the first enemy
    // gets seeds 1 to 10 and the second 11 to 20.
    unsigned index = 0;
    for (const std::u16string& enemy : options.enemies) {
        for (DWORD level : levels) {
            // After a failure ok stops all further battles, while the outer loops run out without
            // effect. Outcomes already added stay in the table.
            for (DWORD i = 0; ok && i < options.battles; ++i) {
                SBattleOutcome outcome;
                ok = InrPlay(options, enemy, level, options.seed + index++, outcome);
                if (ok) table.Add(enemy, level ? level : InrPresetLevel(options.party), outcome);
            }
        }
    }
    if (HasExitError()) {
        std::fprintf(stderr, "battlesim: the program reported a fatal error (see its log)\n");
        ok = false;
    }
    // Comes before g_pGame is cleared and the folder removed, since the window's shutdown may
    // still use the game and the log lies in that folder. A failed run keeps the folder so that
    // its log can be read.
    InrStopProgram();
    g_pGame = nullptr;
    if (options.keepFolder || !ok)
        std::fprintf(stderr, "battlesim: log in %s/Talvonex.log\n", folder.c_str());
    else
        std::filesystem::remove_all(folder);
    return ok;
}

}  // namespace BattleSim
