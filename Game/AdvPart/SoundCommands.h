// The adventure's sound commands: play, stop, change and re-level BGM and SE, play and stop a
// voice, wait until the SE or the voice has ended, and push, pop and clear the sound stack. Times
// are limited to 30000 ms and volumes clamped to 0..256; in fast mode (skip mode, or fast-forward
// held) fades drop to 0 and non-looping SE are not played. All but the two waits step and continue
// in the frame they run. A failed request is logged and ends the scenario. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

namespace AdvPart {

constexpr DWORD SOUND_COMMAND_TIME_MAX = 30000;
// BgmChange without an old track stops these tracks except the new one.
constexpr LONG SOUND_COMMAND_LAST_BGM = 39;

}  // namespace AdvPart

// Puts the command handlers into their slots of an adventure command table (slots at or beyond
// `count` are left out).
void SetSoundScriptCommands(ScriptCommandHandler* table, DWORD count);
