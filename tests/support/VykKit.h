// vyk containers for tests: written by the tool's library into a test folder, and opened the
// way the game opens them (the open-time key from the file name, the data key from the owner
// text). Free of GoogleTest.
#pragma once

#include <functional>
#include <string>

#include "Lib/user/vyk/VykLoader.h"
#include "tests/support/ImageKit.h"
#include "tests/support/TempDir.h"
#include "tools/lib/VykWriter.h"

namespace TestSupport {

// Small pictures: a JPEG of width × height RGB samples, a PNG of width × height grey samples,
// and a PNG of RGBA rows (4 bytes a pixel, rows tight).
Bytes PatternJpeg(DWORD width, DWORD height, unsigned seed = 1);
Bytes PatternGreyPng(DWORD width, DWORD height, unsigned seed = 2);
Bytes RgbaPng(DWORD width, DWORD height, const Bytes& rgba);
// A PNG of RGBA with pixel (x, y) = argb(x, y), as 0xAARRGGBB; and one of a single colour.
Bytes ArgbPng(DWORD width, DWORD height, const std::function<DWORD(DWORD x, DWORD y)>& argb);
Bytes SolidPng(DWORD width, DWORD height, DWORD argb);

// Writes the container as a file of that name (the key name too, unless the container has
// one) and answers its path as the program names it.
std::u16string WriteVyk(const CTempDir& dir, const std::string& name, Tools::SVykContainer container,
                        Tools::SVykLayout* layout = nullptr);

// OpenFile with the key of keyName, then the data key of the header's owner text.
DWORD OpenVyk(CPim004Loader& loader, const std::u16string& path, const std::string& keyName);

// A kind-7 sink of height rows of width pixels, tightly packed (MakeImageTarget).
SImageTarget PackedSink(void* bits, DWORD width, DWORD height, DWORD bytesPerPixel, const DWORD (&masks)[4],
                        DWORD flags = 0);

}  // namespace TestSupport
