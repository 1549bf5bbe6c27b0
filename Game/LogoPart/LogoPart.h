// The logo part: the root task's state between start-up and the title screen. Main thread only.
//
// The logo sequence and the title part are not built yet: the part closes the start-up wait
// screen, logs that it has started, plays the opening movie (mv0000.bin, skippable), covers
// the prologue's loading with the wait screen and rests there, showing the prologue's opening lines (the
// notes of the "main" script) in the message window, one a click or every few seconds, with the
// system button bar below, and then the choice of the lamp square. The bar's back log and its
// menu key's return query go through the system common functions; a yes to the query fades to
// black and starts the prologue again (PrologueMenu.h). From the end of the movie the "main"
// script runs in a scenario task (PrologueScript.h): it makes the night sky and the bust-ups of
// Akari and Ren as screen objects on an image buffer of 4 pages and moves and fades them, and a
// line is shown only once the script has come to its note. The backdrop (PrologueBackdrop.h) takes
// over the sky the script made and changes it through its transitions. The first line, the memory of the lit lamp, is blurred and Akari's gasp is a
// zoom burst. The mist warden's growl shakes the screen and rumbles the pad while focus lines
// converge on the warden, and the relit lamps flash white and end the lines. The great lamp's flame
// burns over the square's 3D scene from the growl to the question. The answer writes the
// automatic save (auto.01 first) with the thumbnail the choice window made, and a history entry.
// A line the window refuses (more lines than it holds; the window logs it) is passed over.
#pragma once

#include <string>
#include <vector>

#include "Common/AdvObject/ImageBuffer.h"
#include "Common/DirectGraphics/Surface.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Game/LogoPart/PrologueScript.h"

class CTWork_LogoPart : public ITaskWork {
public:
    // Ends the script's task first: it runs on this work's state.
    ~CTWork_LogoPart() override;

    CTaskInfo* logoTask = nullptr;
    CTaskInfo* movie = nullptr;
    TaskFunc nextState = nullptr;
    CTaskInfo* messageWindow = nullptr;
    CTaskInfo* bar = nullptr;
    CTaskInfo* choice = nullptr;
    CTaskInfo* menu = nullptr;  // the back log or the return query, from the bar
    // The lamp square's screen effects, started by their lines.
    CTaskInfo* flash = nullptr;
    CTaskInfo* shake = nullptr;
    CTaskInfo* vibrate = nullptr;
    CTaskInfo* smooth = nullptr;
    CTaskInfo* surprise = nullptr;
    CTaskInfo* focusLines = nullptr;
    CTaskInfo* backdrop = nullptr;  // the prologue's pictures and their transitions
    CTaskInfo* lampSquare = nullptr;  // the lamp square's 3D scene, from its line to the question
    CTaskInfo* flame = nullptr;       // the great lamp's flame over the square, as long as the scene
    CTaskInfo* script = nullptr;      // the "main" script, from the end of the movie
    CPrologueScriptState scriptState;
    bool backdropTried = false;
    bool nextLineDue = false;  // the player moved on; the next line waits for the script's note
    CTextFieldCharTextureBuffer choiceGlyphs;
    CSSurface thumbnail;  // the choice point's, made by the choice window
    INT answer = -1;
    bool asked = false;
    CAdvTextInfoPack pack;
    std::vector<std::string> lines;  // cp932
    size_t shown = 0;
    DWORD shownFor = 0;
    AdvObject::CImageBuffer pictures;  // outlives the objects drawn from it
};

// The part's entry state, installed by the start-up chain. A work still attached is the calling
// part's error: logged box, error result.
STaskResult StartLogoPart(CTaskInfo* task);

// A line written 名「…」 is spoken: the bytes of the name before its opening quote (a name of at
// most 16 bytes; the quote found on cp932 character boundaries), which the name plate shows while
// the message keeps the quote. 0 for any other line.
size_t SpeakerNameLength(const std::string& line);

// The text (cp932) of the first `limit` notes of the script, in stream order; empty when the
// script can't be read.
std::vector<std::string> ReadScriptNotes(const WCHAR* script, size_t limit);
