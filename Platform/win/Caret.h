// The system caret in the Win32 shape: one per program, a rectangle that the program's own
// drawing shows where text goes. While it exists, the input method places its candidates at the
// caret (SDL's text-input rectangle, set on the windows' thread).
#pragma once

#include "Platform/win/WinTypes.h"

struct HBITMAP__;
using HBITMAP = HBITMAP__*;

// Replaces any caret; hidden until ShowCaret. FALSE for a negative size.
BOOL CreateCaret(HWND window, HBITMAP shape, int width, int height);
// FALSE without a caret.
BOOL DestroyCaret();
BOOL SetCaretPos(int x, int y);
BOOL ShowCaret(HWND window);
BOOL HideCaret(HWND window);

namespace Platform {
struct SCaretState {
    bool exists;
    bool shown;
    HWND window;
    int x;
    int y;
    int width;
    int height;
};
// What the program's drawing needs to show the caret.
SCaretState GetCaretState();
}  // namespace Platform
