// Window skins for tests: pictures drawn from shape lists by the sample game's picture tool,
// packed into vyk image sets and the window archive by the tools' writers, beside a skin file,
// in a data folder. Free of GoogleTest.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/lib/VykWriter.h"

namespace TestSupport {

// A picture source of the picture tool as an RGBA PNG; empty when it does not draw.
Tools::Bytes SkinPng(const std::string& source);
// A plain picture of width x height: an opaque colour (0xRRGGBB) with a one-pixel white border.
Tools::Bytes SkinBoxPng(DWORD width, DWORD height, DWORD rgb);
// An image set of the pictures, keyed for the archive entry name.
Tools::Bytes SkinImageSet(const std::vector<Tools::Bytes>& pictures, const std::string& entryName);

struct SSkinArchiveEntry {
    std::string name;  // UTF-8
    Tools::Bytes data;
};

// Writes "skin.dtax" (the text, cp932) and "wnd.arc" (the entries) into the folder.
bool WriteSkinData(const std::filesystem::path& dataDir, const std::string& skinText,
                   const std::vector<SSkinArchiveEntry>& entries);

// The least data a start-up needs: one skin "Default" on a one-image set, the two dialog images
// and the control guide's picture "gd/ControlGuide.png".
bool WriteMinimalSkinData(const std::filesystem::path& dataDir);

}  // namespace TestSupport
