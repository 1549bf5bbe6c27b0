// The prologue's stand-in for the adventure's text, choice, picture and effect commands, until
// those commands exist. The adventure runs "main2" with `Note` handled here: each note shows the
// next of the script's first notes (in stream order) in the adventure's message window, with its
// voice, history entry and screen effects, and waits, as a text command does, for a click or a
// few seconds; the bar's input goes through the adventure meanwhile, so its back log opens over
// the waiting line. The memory of the lit lamp is blurred and Akari's gasp is a zoom burst. The
// mist warden's growl shakes the screen and rumbles the pad while focus lines converge on the
// warden, and the relit lamps flash white and end the lines. The great lamp's flame burns over
// the square's 3D scene from the growl to the question. The note after the last line asks the
// lamp square's question; the answer writes the automatic save (auto.01 first) with the
// thumbnail the choice window made, and a history entry. The backdrop (PrologueBackdrop.h) takes
// over the night sky the script made. A line the window refuses (more lines than it holds; the
// window logs it) is passed over. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Common/DirectGraphics/Surface.h"
#include "Common/ScenarioControl/ScenarioTask.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/TextControl/TextFieldCharTexture.h"

namespace AdvPart {
class CTWork_Adventure;
}

// What the stand-in keeps beside the adventure, in a task under the adventure task.
class CTWork_Prologue : public ITaskWork {
public:
    ~CTWork_Prologue() override;

    CTaskInfo* task = nullptr;
    AdvPart::CTWork_Adventure* adventure = nullptr;
    // The lamp square's screen effects, started by their lines.
    CTaskInfo* flash = nullptr;
    CTaskInfo* shake = nullptr;
    CTaskInfo* vibrate = nullptr;
    CTaskInfo* smooth = nullptr;
    CTaskInfo* surprise = nullptr;
    CTaskInfo* focusLines = nullptr;
    CTaskInfo* backdrop = nullptr;    // the prologue's pictures and their transitions
    CTaskInfo* lampSquare = nullptr;  // the lamp square's 3D scene, from its line to the question
    CTaskInfo* flame = nullptr;       // the great lamp's flame over the square, as long as the scene
    CTaskInfo* choice = nullptr;
    bool backdropTried = false;
    CTextFieldCharTextureBuffer choiceGlyphs;
    CSSurface thumbnail;  // the choice point's, made by the choice window
    INT answer = -1;
    bool asked = false;
    std::vector<std::string> lines;  // cp932
    size_t shown = 0;
    DWORD shownFor = 0;
};

// The `Note` command of the adventure's table (see the top of this file).
HRESULT PrologueNoteProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);

// A line written 名「…」 is spoken: the bytes of the name before its opening quote (a name of at
// most 16 bytes; the quote found on cp932 character boundaries), which the name plate shows while
// the message keeps the quote. 0 for any other line.
size_t SpeakerNameLength(const std::string& line);

// The text (cp932) of the first `limit` notes of the script, in stream order; empty when the
// script can't be read.
std::vector<std::string> ReadScriptNotes(const WCHAR* script, size_t limit);
