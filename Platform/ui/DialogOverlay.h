// The overlay dialog host: a modal dialog of the game (the save comment, configuration mode) drawn
// into the device's back buffer over the game's frame, after its draw pass and before Present.
// While one is open it takes the input events before the game does. One at a time; scripted steps
// (TALVONEX_DIALOG_STEPS) drive it as they drive the stand-alone host (DialogHost.h). Main thread.
#pragma once

#include <optional>

#include "Platform/gfx/D3D9.h"
#include "Platform/ui/DialogState.h"

namespace Platform::Ui {

// Opens the dialog; the handler's OnInitDialog runs at once, and a dialog that ends there never
// shows. The handler must live until the dialog has ended. False, and logged, while another is open.
bool OpenOverlayDialog(const SDialogTemplate& form, IDialogHandler* handler, HWND owner);
bool IsOverlayDialogOpen();

// After the game's draw pass: the dialog's timers, one frame of it centred over the back buffer,
// then a scripted step. A dialog that has ended is closed here. Nothing without an open dialog.
void DrawOverlayDialog(IDirect3DDevice9* device);

// The result of the last dialog that ended, once; nothing while it is open or once taken.
std::optional<LONG_PTR> TakeOverlayDialogResult();

}  // namespace Platform::Ui
