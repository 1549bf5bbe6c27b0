/*
 * Runs one pass of the game: RunFrame checks the device, ticks g_FrameTimer, refreshes the input,
 * hands ReadFrameInput's record to the task controller, presents, sleeps and clears what lasts for
 * one frame. The order carries the data: the timer must tick before its deltas are used, and the
 * pressed actions, the wheel and the activation change may be cleared only after the tasks have
 * run. CanRunFrame gathers the state that decides whether the loop may call RunFrame at all.
 * g_IntervalOverride outlives the frame and is read when the sleep is worked out.
 */
#include "Common/main/Frame.h"

#include "Common/MainWindow.h"
#include "Common/SaveRecord/PlayTime.h"
#include "Common/SaveControl/PlayTimeFlag.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/Tasks/EndConfirmation.h"
#include "Common/Tasks/MoviePlayback.h"
#include "Common/Tasks/WaitScreen.h"
#include "Common/main/FramePacing.h"
#include "Common/main/FrameTimer.h"
#include "Common/main/GameMain.h"
#include "Common/main/GlobalObjects.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/Log.h"
#include "Lib/dx/CursorMove.h"
#include "Lib/dx/MouseWheel.h"
#include "Platform/ui/DialogOverlay.h"
#include "Platform/win/WinInput.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"
#include "Platform/win/WindowFocus.h"
#include "Platform/win/WindowPos.h"

namespace {

CKeepAwake g_KeepAwake;
DWORD g_IntervalOverride = 0;
DWORD g_LastFpsShown = 0;
constexpr WORD VK_KEEP_AWAKE = 0xE8;

// The dummy key: an unassigned virtual key counts as user activity for the desktop's idle
// detection, and nothing in the program reacts to it.
void InrSendKeepAwakeKey() {
    INPUT inputs[2]{};
    for (int i = 0; i < 2; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = VK_KEEP_AWAKE;
        inputs[i].ki.time = timeGetTime();
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// Step 1: the device. False to skip the frame (still lost) or end it (failed).
bool InrCheckDevice(bool* endProgram) {
    g_Graphics.TestCooperativeLevel();
    if (!(g_Graphics.GetStateFlags() & GRAPHICS_LOST)) return true;
    const HRESULT hr = g_Graphics.TryRestoreDevice(true);
    // A failed restore is final, while a device that is merely still lost leaves endProgram false,
    // and RunFrame then returns true so that the loop tries again.
    if (FAILED(hr)) {
        ReportExitError(SRC_LOC, EXIT_ERROR_GENERAL, EXIT_ERROR_TYPE_HR, static_cast<DWORD>(hr));
        *endProgram = true;
        return false;
    }
    if (g_Graphics.GetStateFlags() & GRAPHICS_LOST) return false;
    g_Graphics.ClearStateFlags(GRAPHICS_RESET_DONE);
    if (IsSettingDialogOpen()) ShowWindow(GetSettingDialogWindow(), SW_SHOW);
    // RunFrame ticks the timer right after this, so this same frame already gets a game delta of
    // 0; the raw delta stays as measured.
    g_FrameTimer.m_zeroDeltaRequest = 1;
    return true;
}

void InrReadCursor(HWND window) {
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(window, &point);
    // The WORD casts keep the low 16 bits of each coordinate, so a negative one cannot spill into
    // the other half: x 300 and y 200 give 0x00C8012C, and an x of -1 gives 0xFFFF in the low
    // half.
    const DWORD packed = (static_cast<DWORD>(static_cast<WORD>(point.y)) << 16) | static_cast<WORD>(point.x);
    g_InputPlus.SetMousePosition(packed);
}

void InrPace() {
    SFramePacing pacing{};
    // Measured from the tick, so the frame's own work shortens the sleep. That tick also cleared
    // m_zeroDeltaRequest, so a nonzero value below was requested during this frame.
    pacing.elapsed = timeGetTime() - g_FrameTimer.m_tickTime;
    pacing.interval = g_SystemInf.GetFrameInterval();
    pacing.intervalOverride = g_IntervalOverride;
    pacing.skipMode = g_ScenarioSkipMode != 0;
    pacing.heldActions = g_InputPlus.GetHeld();
    pacing.vsync = g_Graphics.IsVSync();
    pacing.zeroDeltaPending = g_FrameTimer.m_zeroDeltaRequest != 0;
    pacing.waitScreenOrJob = IsWaitScreenShown() || g_ThreadWorker.IsBusy();
    Sleep(CalcFrameSleep(pacing));
}

}  // namespace

void SetFrameIntervalOverride(unsigned milliseconds) {
    g_IntervalOverride = milliseconds;
}

STaskFrameInput ReadFrameInput() {
    STaskFrameInput input;
    input.gameDelta = g_FrameTimer.m_gameDelta;
    input.held = g_InputPlus.GetHeld();
    input.pressed = g_InputPlus.GetPressed();
    input.pressedOrRepeat = g_InputPlus.GetPressedOrRepeat();
    input.released = g_InputPlus.GetReleased();
    input.pointer = {g_InputPlus.GetMouseX(), g_InputPlus.GetMouseY()};
    input.idleTime = g_InputPlus.GetIdleTime();
    input.wheel = {GetWheelNotches(), GetWheelScrollLines()};
    input.cursorMoving = IsCursorMoving();
    return input;
}

bool CanRunFrame() {
    HWND window = GetMainWindowHandle();
    SFrameRunState state{};
    state.windowActive = IsMainWindowActive();
    state.stopWhenInactive = g_SystemInf.IsStopWhenInactive();
    state.keepRunningOverride = g_QuittingFlag != 0;
    state.appStateFlags = g_AppStateFlags;
    state.minimised = window && IsIconic(window);
    return CanRunFrameWith(state);
}

bool RunFrame() {
    bool endProgram = false;
    // A lost device skips all the rest, so the pressed actions and the end stamp are left as they
    // stand for the next frame that runs.
    if (!InrCheckDevice(&endProgram)) return !endProgram;

    g_FrameTimer.Tick();
    const DWORD raw = g_FrameTimer.m_rawDelta;
    const DWORD delta = g_FrameTimer.m_gameDelta;
    StepCursorMove(raw);
    if (g_PlayTimeCounting) AddPlayTime(raw);
    g_ThreadWorker.AddFrameWait(raw);

    if (!g_Graphics.HasDevice()) return false;

    HWND window = GetMainWindowHandle();
    const bool activationChanged = IsActivationChanged();
    g_360Controller.Update(delta, activationChanged);
    InrReadCursor(window);
    const bool foreground = GetForegroundWindow() == window;
    const bool keysAccepted = IsMainWindowActive() && foreground;
    const bool xinputPads = g_SystemInf.GetPadType() == 2;
    g_InputPlus.Update(keysAccepted, activationChanged, delta, g_SystemInf.GetPadType() == 1,
                       !g_SystemInf.IsPadSliderInput());
    if (xinputPads) {
        // After a change of activation the pad state is reset before it is merged, so that what
        // was read before the change does not reach this frame's actions.
        if (activationChanged) g_360Controller.ResetState();
        Apply360ControllerToInput(&g_InputPlus, &g_360Controller, &g_360KeyMap);
    }
    if (g_KeepAwake.Step(raw, foreground, g_InputPlus.GetHeld(), g_InputPlus.GetPressed()))
        InrSendKeepAwakeKey();
    UpdateVoiceDucking(delta);

    if (!g_pTaskController || !g_pTaskController->Frame(ReadFrameInput())) return false;

    // A dialog over the game draws on its finished frame.
    Platform::Ui::DrawOverlayDialog(g_Graphics.m_pDevice);
    // While a movie plays, nothing is presented here. A failed Present does not end the program:
    // the device is tested again, and InrCheckDevice deals with a loss at the next frame.
    if (!IsMoviePlaying() && FAILED(g_Graphics.Present(nullptr, nullptr, nullptr, nullptr))) {
        g_Graphics.TestCooperativeLevel();
    }
    // After the frame is on screen: the system sounds' decoding starts behind the first frame.
    StepStaticSeLoad();
    g_FpsCounter.Tick();
    if (g_FpsCounter.m_value != g_LastFpsShown) {
        g_LastFpsShown = g_FpsCounter.m_value;
        UpdateWindowTitle();
    }
    InrPace();

    g_PadVibManager.Update(delta, g_SystemInf.GetXInputVibrationStrength() / 100.0f,
                           g_SystemInf.GetHighFreqStrength() / 100.0f,
                           g_SystemInf.GetLowFreqStrength() / 100.0f);
    EndFrameWheel(delta);
    g_InputPlus.ClearPressed();
    // Stamped after the sleep: otherwise a frame of 6 ms work and 10 ms sleep would advance the
    // game by 6 ms instead of 16.
    g_FrameTimer.MarkFrameEnd();
    ClearActivationChanged();
    return true;
}
