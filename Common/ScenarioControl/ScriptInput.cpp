/*
 * Answers, from the current frame's input, whether the player interrupts a script or advances its
 * text. The handler entry check goes through StopAutoSkipOnInput to StopAutoSkipBySettings, which
 * can clear the global auto and skip modes. The other tests only read input, settings and modes,
 * so a test of skip mode made after the entry check sees the mode as that check left it.
 */
#include "Common/ScenarioControl/ScriptInput.h"

#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Lib/dx/InputPlus.h"

namespace {

constexpr ULONGLONG kInterruptPresses = INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK | INPUT_DECIDE | INPUT_CANCEL |
                                        INPUT_MENU | INPUT_SKIP_MODE | INPUT_AUTO_MODE | INPUT_BACK_LOG |
                                        INPUT_HIDE_WINDOWS;
constexpr ULONGLONG kActionPresses = INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK | INPUT_UP | INPUT_DOWN |
                                     INPUT_LEFT | INPUT_RIGHT | INPUT_DECIDE | INPUT_CANCEL | INPUT_MENU |
                                     INPUT_SKIP_MODE | INPUT_AUTO_MODE | INPUT_HIDE_WINDOWS | INPUT_SETTINGS;

// Movement in either direction counts here, unlike the text advance, which takes negative notches
// alone.
bool InrWheelCounts() {
    return GetFrameInput().wheel.notches != 0 && g_SystemInf.IsWheelAdvancesText();
}

bool InrQuitQueryRuns() {
    // There may be no controller yet, and a modal task that is no longer alive does not block the
    // text.
    const CTaskInfo* modal = g_pTaskController ? g_pTaskController->GetModalTask() : nullptr;
    return modal && IsTaskAlive(modal);
}

}  // namespace

bool CheckScenarioInterrupt() {
    StopAutoSkipOnInput();
    return false;
}

bool IsInterruptInput() {
    const STaskFrameInput& input = GetFrameInput();
    return InrWheelCounts() || input.IsDown(INPUT_FAST_FORWARD) || input.IsPressed(kInterruptPresses);
}

bool IsAnyActionInput() {
    const STaskFrameInput& input = GetFrameInput();
    return InrWheelCounts() || input.IsDown(INPUT_FAST_FORWARD) || input.IsPressed(kActionPresses);
}

void StopAutoSkipOnInput() {
    if (IsInterruptInput()) StopAutoSkipBySettings();
}

// The two modes have separate settings, so one click can end auto mode and leave skip mode
// running.
void StopAutoSkipBySettings() {
    if (g_ScenarioAutoMode && g_SystemInf.IsClickStopsAuto()) g_ScenarioAutoMode = 0;
    if (g_ScenarioSkipMode && g_SystemInf.IsClickStopsSkip()) g_ScenarioSkipMode = 0;
}

bool IsTextAdvanceInput(bool* byPlayer) {
    if (InrQuitQueryRuns()) return false;
    const STaskFrameInput& input = GetFrameInput();
    // Kept apart from fast-forward and skip mode so that a click made while skipping is still
    // reported as the player's.
    const bool player = input.IsPressed(INPUT_LEFT_CLICK | INPUT_DECIDE) ||
                        (input.wheel.notches < 0 && g_SystemInf.IsWheelAdvancesText());
    if (!player && !input.IsDown(INPUT_FAST_FORWARD) && !g_ScenarioSkipMode) return false;
    if (byPlayer) *byPlayer = player;
    return true;
}

bool IsScenarioSkipping() {
    return g_ScenarioSkipMode || IsInterruptInput();
}

bool IsScenarioInterrupted() {
    return false;
}
