// The bust-up commands: `Bustup` shows, moves and hides up to ten bust-ups at once, optionally
// under a cross-fade; `BustupClear` removes them all, optionally under a cross-fade;
// `BustupAlign` stores the alignment mode in the scene state; `ObjectBustupMode` makes an object
// that shows a bust-up picture stand on its picture's origin. Bust-up n (1 to 100) is screen
// object 10 + n on layer 2, placed by the origin point stored in its picture.
//
// A fading `Bustup` runs three frame functions: load wait (while a held picture loads; then the
// cross-fade starts over the old scene) -> apply (one frame: the new pictures and places) -> fade
// wait (until the cross-fade ends, a click ending it at once) -> the script steps, the next
// command running in the next frame. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

namespace AdvObject {
class CObject;
}

constexpr DWORD BUSTUP_NUMBER_MAX = 100;
constexpr DWORD BUSTUP_ENTRIES_MAX = 10;
constexpr DWORD BUSTUP_PARAMS_PER_ENTRY = 6;
constexpr DWORD BUSTUP_PICTURE_MAX = 1024;
constexpr DWORD BUSTUP_FADE_MAX = 30000;
constexpr DWORD BUSTUP_FADE_DRAW_PRIORITY = 0x6002710;
// Entry flags.
constexpr DWORD BUSTUP_SHOW = 1;
constexpr DWORD BUSTUP_KEEP_LOOK = 4;

struct SBustupEntry {
    DWORD flags;
    DWORD number;
    DWORD imageIndex;  // the script's picture number - 1 (shown entries)
    DWORD priority;
    INT x, y;          // where the picture's origin stands
    bool created;      // made by this command
    bool kept;         // existed, and its look stays
    bool held;         // the new picture waits for the cross-fade
};

// Every `Bustup` leaves one, fading or not.
class CQavWork_Bustup : public IScriptCommandWork {
public:
    DWORD paramCount = 0;
    SBustupEntry entries[BUSTUP_ENTRIES_MAX] = {};
    DWORD entryCount = 0;
    DWORD fadeTime = 0;  // ms, 0 none
};

// No modules, blend 0, opacity 255, white, aligned by its origin point.
void ResetBustupLook(AdvObject::CObject* object);
// The origin point stored with the object's bust-up picture becomes its origin; a missing or
// broken record is logged and answered.
HRESULT SetBustupOriginFromImage(AdvObject::CObject* object, DWORD imageIndex);

// Puts the command handlers into their slots of an adventure command table.
void SetBustupScriptCommands(ScriptCommandHandler* table, DWORD count);
