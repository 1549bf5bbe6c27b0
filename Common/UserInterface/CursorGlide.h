// The cursor auto-move of the screens: a dialog glides the mouse cursor to the control the player
// is likely to want (Lib/dx/CursorMove.h runs the glide; the frame record tells whether it runs).
// Main thread only.
#pragma once

namespace GsUIF {
class CItem;
}

// Glides to a client point of the main window, over the settings' move time, when the settings
// ask for it; otherwise only stops a running glide.
void StartCursorMove(int x, int y);
// StartCursorMove to the centre of a control item's rectangle; nothing for a null item.
void StartCursorMoveToRect(const GsUIF::CItem* item);
