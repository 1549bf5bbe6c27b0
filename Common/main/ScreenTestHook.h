// Test hooks of the main loop that read the screen: the back buffer as the last frame left it,
// and TALVONEX_SCREENSHOT, a file that receives the last frame of a frame-limited run as a binary
// PPM ("P6", 8 bits a channel), so that end-to-end tests can check it by regions; with
// TALVONEX_SCREENSHOT_ON=TEXT the file receives instead the first frame in which the log got a line
// containing TEXT, and with TALVONEX_SCREENSHOT_AGAIN=FILE and TALVONEX_SCREENSHOT_AFTER=MS beside it,
// FILE receives a second frame: the first whose game time since that one reaches MS, logged with
// the game time that passed, so that a test can compare two frames of anything that moves by game
// time; with TALVONEX_SCREENSHOT_AGAIN_ON=TEXT in place of the delay, FILE receives the first frame
// after the first shot in which the log got a line containing TEXT. Main thread only.
#pragma once

#include <vector>

#include "Platform/win/WinTypes.h"

// The back buffer, rows top first, as 0xAARRGGBB; a failure is logged and answered.
HRESULT ReadScreenPixels(std::vector<DWORD>* pixels, UINT* width, UINT* height);

// The colour (0xRRGGBB) of one pixel of the back buffer; a failure, or a pixel outside the
// screen, is logged and answered.
HRESULT ReadScreenPixel(INT x, INT y, DWORD* rgb);

// At the frame limit: with TALVONEX_SCREENSHOT set and no TALVONEX_SCREENSHOT_ON, writes the back
// buffer there; a failure is logged.
void WriteScreenshotTestHook();
// Every frame, after the frame has drawn: with both set, writes the back buffer once, at the end of
// the first frame in which the awaited line was logged; then the second shot, when asked for.
void StepScreenshotTestHook();
