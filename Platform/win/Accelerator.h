// Keyboard accelerators in the Win32 shape. The program builds its tables from ACCEL rows (there
// are no resources to load them from).
#pragma once

#include "Platform/win/ThreadMessage.h"

struct HACCEL__;
using HACCEL = HACCEL__*;

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

// Copies the rows. Only FVIRTKEY rows ever match (no character messages are made). Null with
// ERROR_INVALID_PARAMETER for no rows.
HACCEL CreateAcceleratorTableW(const ACCEL* rows, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// A WM_KEYDOWN or WM_SYSKEYDOWN whose key and Shift, Ctrl and Alt state (exactly) match a row
// sends WM_COMMAND with the command in the low word and 1 in the high word to the window, and
// answers 1: the message must then not be dispatched. Otherwise 0.
int TranslateAcceleratorW(HWND window, HACCEL table, const MSG* msg);
