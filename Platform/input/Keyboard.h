// The keyboard state in the Win32 shape, in virtual-key codes (VirtualKey.h), mouse buttons
// included. As on Windows, the state is that of the key and mouse-button messages the program
// has taken from its queue, not of the hardware at this instant. The toggle bit of Caps Lock,
// Num Lock and Scroll Lock is the lock's state as the desktop reports it.
#pragma once

#include "Platform/win/WinTypes.h"

// 256 bytes: bit 0x80 down, bit 0x01 toggled (the three locks only). FALSE for a null buffer.
BOOL GetKeyboardState(BYTE* keys);
// Bit 0x8000 down, bit 0x0001 toggled; 0 for a key outside 0..255.
SHORT GetKeyState(int virtualKey);

namespace Platform {

// Bit 0x80 for each key and mouse button whose press was taken from the queue since the last
// call, released since or not: a tap that falls between two reads of the keyboard state is seen
// once. Clears what it answers. FALSE for a null buffer.
BOOL TakeKeyTaps(BYTE* keys);

}  // namespace Platform
