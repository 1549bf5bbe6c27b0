/*
 * Produces external-character data that agrees with itself. WriteGaijiData writes both fonts,
 * hashes the finished files, puts the digests into a definition text and hands it to
 * WriteDefinition, which converts it to cp932 and can compile it. Folders are created as needed.
 */
#include "tests/support/EudcKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "Lib/app/MD5.h"
#include "tests/support/FontKit.h"
#include "tools/lib/DtfaWriter.h"
#include "tools/lib/FileBytes.h"

namespace TestSupport {

std::string Md5Hex(const std::filesystem::path& file) {
    std::string bytes;
    EXPECT_TRUE(Tools::ReadFileText(file.string(), &bytes));
    CMD5 md5;
    md5.Init();
    EXPECT_TRUE(md5.Update(bytes.data(), static_cast<DWORD>(bytes.size())));
    BYTE digest[MD5_DIGEST_SIZE];
    EXPECT_TRUE(md5.Final(digest));
    std::string text;
    for (BYTE b : digest) {
        // Two digits and the closing null. The width of two keeps leading zeros, 0x0A becoming
        // "0a", so the 16 bytes of an MD5 always give 32 characters.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

bool WriteDefinition(const std::filesystem::path& file, const std::string& utf8, bool compiled) {
    std::string cp932;
    // Conversion and compiling come before any folder or file is made, so a failure there leaves
    // the disk as it was.
    if (!Tools::DefinitionTextFromUtf8(utf8, &cp932)) return false;
    // The plain cp932 text is the content when compiled is false; the compiler runs only when it
    // is asked for.
    std::vector<BYTE> bytes(cp932.begin(), cp932.end());
    if (compiled && !Tools::CompileDefinitionText(cp932, {}, &bytes)) return false;
    std::filesystem::create_directories(file.parent_path());
    return Tools::WriteFileBytes(file.string(), bytes);
}

std::filesystem::path WriteGaijiFont(const std::filesystem::path& folder, bool doubleByte) {
    const Tools::STrueTypeFont font = BoxFont(doubleByte ? u"TalvonexGaijiD0" : u"TalvonexGaijiS0");
    const std::vector<std::uint8_t> bytes = Tools::WriteTrueTypeFont(font);
    EXPECT_FALSE(bytes.empty());
    const auto file = folder / (doubleByte ? "gaiji_d0.ttf" : "gaiji_s0.ttf");
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(Tools::WriteFileBytes(file.string(), bytes));
    return file;
}

void WriteGaijiData(const std::filesystem::path& folder, const std::string& extra) {
    // The fonts must be on disk before the text is put together, because it quotes the digests of
    // their bytes. Hashing them here keeps the definitions right if the font writer's output
    // changes.
    const auto single = WriteGaijiFont(folder, false);
    const auto twin = WriteGaijiFont(folder, true);
    const std::string text = "ExternalSingleByteFont 0 \"" + Md5Hex(single) +
                             "\" {\n    char \"※\" 0x81A6 0x41;\n}\n"
                             "ExternalDoubleByteFont 0 \"" +
                             Md5Hex(twin) + "\" {\n    char \"〓\" 0x3042 0;\n}\n" + extra;
    EXPECT_TRUE(WriteDefinition(folder / "eudd.dtax", text));
}

}  // namespace TestSupport
