// The adventure's screen-effect commands: start, stop and wait for vibrate, flash, surprise,
// shake, focus lines, effect animations and smooth. Each effect runs as a task under the
// adventure task in its slot of the adventure work. Effects without an end (endless vibrate,
// shake and focus lines, looping effect animations, smooth) are recorded in the adventure save
// block so that a loaded game starts them again; the stop commands clear the records. Timed
// effects are skipped while skipping or with the screen-effect option off; the waits end them
// early on a click or in skip mode. A failed start or step is logged and ends the scenario.
// Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

namespace AdvPart {

constexpr DWORD EFFECT_NAME_BYTES_MAX = 260;  // a script's effect name, cp932
constexpr DWORD SURPRISE_COMMAND_PRESETS = 9;
constexpr DWORD SMOOTH_COMMAND_RADIUS_MAX = 100;
constexpr DWORD SMOOTH_COMMAND_TIME_MAX = 30000;

// What an effect animation's wait keeps: whether a click or skip mode may end it.
class CQavWork_EffectWait : public IScriptCommandWork {
public:
    BYTE skippable = 1;
};


// The waits: while the effect's task lives the script waits; then it steps.
HRESULT VibrateWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT FlashWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT SurpriseWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ShakeWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT FocusLineWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
// Takes its CQavWork_EffectWait by checked cast (none: E_POINTER, another class: 0x80040204).
HRESULT EffectAnimeWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);

// "file:component" split at its first ':'; without one the component is empty (the default).
void SplitEffectName(const WCHAR* name, WCHAR* file, WCHAR* component, DWORD capacity);

}  // namespace AdvPart

// Puts the command handlers into their slots of an adventure command table (slots at or beyond
// `count` are left out).
void SetEffectScriptCommands(ScriptCommandHandler* table, DWORD count);
