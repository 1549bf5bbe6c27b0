// The commands that set what saves and the extras remember of the story (scene title and its
// stack, scene value, recollection scenes, songs, completion and global flags, the save header),
// read settings and flags into variables, switch the system functions' availability, drive the
// pad vibration, bring one local variable back from recovery point 2 and halt the script. A bad
// parameter is reported and the command's effect skipped; each steps and continues in the frame
// it runs, except ScriptHalt, which never steps. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

namespace AdvPart {

constexpr DWORD SCENE_TITLE_BUFFER = 136;  // a longer title is cut to 135 characters
constexpr DWORD RECOLLECTION_SCENES = 60;
constexpr DWORD PAD_SPEED_MAX = 10;
constexpr DWORD AVAILABILITY_ITEMS = 4;

// The strength of a script's vibration speed 0..10.
constexpr DWORD PadStrengthOfSpeed(DWORD speed) {
    return speed * 65535 / 11;
}

}  // namespace AdvPart

void SetSceneStateScriptCommands(ScriptCommandHandler* table, DWORD count);
