// The commands that save on the script's request (the automatic save with a thumbnail, the clear
// data, the save screen), set and restore the recovery points, roll back to recovery point 2 and
// end the adventure, with or without the staff roll. Main thread only.
#pragma once

#include "Common/DirectGraphics/Surface.h"
#include "Common/SaveScreen/SaveDataWindow.h"
#include "Common/ScenarioControl/ScenarioTask.h"

// The automatic save's wait: the capture frame, then the save frame.
class CQavWork_AutoSave : public IScriptCommandWork {
public:
    ~CQavWork_AutoSave() override { m_Thumbnail.Release(); }

    DWORD m_ParamCount = 0;
    CSSurface m_Thumbnail;
};

namespace AdvPart {

// A recovery name of this many cp932 bytes or more is reported (and still kept).
constexpr DWORD RECOVERY_NAME_BYTES = 128;
// What a save keeps of a recovery name: a longer one is reported too, as a restart from the
// save would look for a label cut short.
constexpr DWORD RECOVERY_NAME_SAVED_CHARS = 64;
constexpr DWORD GAME_CLEAR_CONFIRM = 27;
constexpr DWORD SCRIPT_SAVE_SCREEN_FLAGS =
    SAVE_WINDOW_CAPTURE | SAVE_WINDOW_MARK_SAVES | SAVE_WINDOW_NO_TITLE | SAVE_WINDOW_NO_LOAD;

}  // namespace AdvPart

void SetSaveScriptCommands(ScriptCommandHandler* table, DWORD count);
