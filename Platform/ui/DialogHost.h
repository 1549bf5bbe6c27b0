// The stand-alone dialog host: a modal dialog in a window of its own (an SDL window with an OpenGL
// 3.3 context), drawn with Dear ImGui from the dialog's control table. Main thread only.
//
// Scripted steps for headless runs come from TALVONEX_DIALOG_STEPS, one a frame, comma-separated:
// "click:ID", "select:ID:INDEX", "slide:ID:POSITION", "hover:ID" (0 for the dialog itself), "point:X:Y" (a
// pointer move to that pixel of the dialog's window, as the window system reports one), "key:ID:VK" (the
// control focused and the virtual key pressed there) and "wait:MS" (no step for
// that long, while frames and timers go on). Without a display, a dialog whose steps have run
// out gets the cancel command (and ends with IDCANCEL), so that no run waits for a player.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/ui/DialogState.h"

namespace Platform::Ui {

// Runs the handler's dialog until it ends and answers its result. The handler's OnInitDialog
// runs before any window exists: a dialog that ends there never shows. A window or context that
// cannot be made is logged to the debug output and answers -1. The OpenGL context that was
// current before is current again afterwards.
LONG_PTR RunModalDialog(const SDialogTemplate& form, IDialogHandler* handler, HWND owner);

// For tests: called after every drawn frame with the dialog's picture (RGBA, top row first).
using DialogFrameHook =
    std::function<void(const CDialogState& dialog, UINT width, UINT height, const std::vector<BYTE>& rgba)>;
// Null removes the hook.
void SetDialogFrameHook(DialogFrameHook hook);

// A control whose text needs more room than its box gives, as the dialog face draws it (pixels).
struct STextOverflow {
    WORD id;
    std::u16string text;
    float needed;  // a label: the height of its wrapped lines; other kinds: the width
    float room;
};
// Every control of the dialog (hidden ones too, as they may show) whose text does not fit its box:
// a label whose wrapped lines are taller than its box, a check box, radio button, button or group
// box whose text runs past its box. Measured in an ImGui context of its own.
std::vector<STextOverflow> FindTextOverflows(const CDialogState& dialog);

}  // namespace Platform::Ui
