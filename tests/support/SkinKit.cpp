/*
 * Turns text shape lists into PNGs, PNGs into image sets, and image sets with a skin text into the
 * files of a data folder. The builders report failure by returning empty bytes, the writers by
 * returning false. WriteMinimalSkinData runs the whole chain with fixed content.
 */
#include "tests/support/SkinKit.h"

#include <cstdio>

#include "Platform/win/CodePage.h"
#include "tools/lib/FileBytes.h"
#include "tools/lib/PavoWriter.h"
#include "tools/lib/PictureDraw.h"

namespace TestSupport {

Tools::Bytes SkinPng(const std::string& source) {
    Tools::SPicture picture;
    Tools::Bytes png;
    if (!Tools::DrawPicture(source, &picture) || !Tools::EncodePicturePng(picture, &png)) return {};
    return png;
}

Tools::Bytes SkinBoxPng(DWORD width, DWORD height, DWORD rgb) {
    char colour[8];
    // The mask keeps the number to six digits, so "#", digits and terminator just fill the 8
    // bytes; 0xFF becomes "#0000ff".
    std::snprintf(colour, sizeof colour, "#%06x", rgb & 0xFFFFFF);
    // The frame comes after the rectangle of the same size, so that the border is drawn over the
    // fill.
    return SkinPng("size " + std::to_string(width) + " " + std::to_string(height) + "\nrect 0 0 " +
                   std::to_string(width) + " " + std::to_string(height) + " " + colour + "\nframe 0 0 " +
                   std::to_string(width) + " " + std::to_string(height) + " 1 #ffffff\n");
}

Tools::Bytes SkinImageSet(const std::vector<Tools::Bytes>& pictures, const std::string& entryName) {
    Tools::SVykContainer container;
    // The key name comes from the entry name, so the set must be stored in the archive under that
    // same name.
    container.keyName = Tools::VykKeyNameOfPath(entryName);
    for (const Tools::Bytes& picture : pictures)
        container.images.push_back({{Tools::VykPictureChunk(picture)}, {}});
    Tools::Bytes bytes;
    if (!Tools::BuildVykContainer(container, &bytes)) return {};
    return bytes;
}

bool WriteSkinData(const std::filesystem::path& dataDir, const std::string& skinText,
                   const std::vector<SSkinArchiveEntry>& entries) {
    const std::string cp932 = Platform::Utf16ToCp932(Platform::Utf8ToUtf16(skinText));
    if (!Tools::WriteFileBytes((dataDir / "skin.dtax").string(), Tools::Bytes(cp932.begin(), cp932.end())))
        return false;
    std::vector<Tools::SPavoInput> inputs;
    for (const SSkinArchiveEntry& entry : entries)
        inputs.push_back({Platform::Utf8ToUtf16(entry.name), entry.data});
    return Tools::WritePavoArchive((dataDir / "wnd.arc").string(), inputs, {});
}

bool WriteMinimalSkinData(const std::filesystem::path& dataDir) {
    std::error_code error;
    // Making "gd" also makes dataDir itself when it is missing, so this precedes the writes. With
    // the error_code a failure does not throw.
    std::filesystem::create_directories(dataDir / "gd", error);
    // The && chain stops at the first write that fails.
    return WriteSkinData(
               dataDir, "Skin \"Default\" {\n    ImageSet \"Skin.vyk\";\n}\n",
               {{"Skin.vyk", SkinImageSet({SkinBoxPng(16, 16, 0x203040)}, "Skin.vyk")},
                {"dialog.vyk", SkinImageSet({SkinBoxPng(16, 16, 0x203040), SkinBoxPng(256, 8, 0xFFFFFF)},
                                            "dialog.vyk")}}) &&
           Tools::WriteFileBytes((dataDir / "gd" / "ControlGuide.png").string(),
                                 SkinBoxPng(16, 16, 0x203040));
}

}  // namespace TestSupport
