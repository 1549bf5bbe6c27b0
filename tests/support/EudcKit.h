// External characters for tests: definition files written from UTF-8 text, and the game's two
// external fonts as small box fonts in a data folder, each defined with the MD5 of its file as
// computed now.
#pragma once

#include <filesystem>
#include <string>

namespace TestSupport {

// The lower-case hexadecimal MD5 of the file's bytes.
std::string Md5Hex(const std::filesystem::path& file);

// Writes UTF-8 definition text as the cp932 file the reader takes; with compiled, in the "DTFA"
// form. False when the text can't be converted or compiled.
bool WriteDefinition(const std::filesystem::path& file, const std::string& utf8, bool compiled = false);

// The box font (FontKit.h) named as the font list's external font of that kind: single-byte font 0
// "TalvonexGaijiS0" in "gaiji_s0.ttf", double-byte font 0 "TalvonexGaijiD0" in "gaiji_d0.ttf".
std::filesystem::path WriteGaijiFont(const std::filesystem::path& folder, bool doubleByte);

// Both fonts and "eudd.dtax" defining them with their digests, a placeholder "※" in the
// single-byte font (code 0x41) and "〓" in the double-byte one (code 0x3042), before the extra
// statements.
void WriteGaijiData(const std::filesystem::path& folder, const std::string& extra = "");

}  // namespace TestSupport
