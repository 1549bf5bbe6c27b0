// Eso animation files: the bytes of every body layout, the header, the error codes, part
// selection, layer renumbering, short and odd blocks, name substitution and the counts the reader
// works out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Common/eso/EsoFile.h"
#include "tests/support/EsoKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"

namespace {

using TestSupport::CTempDir;
using TestSupport::EsoBytes;
using TestSupport::ReadEsoBytes;
using TestSupport::ReadEsoSource;

constexpr int T = -2;  // a word of the object's name text
constexpr int D = -1;  // a dropped word

// Built here byte by byte, apart from the tool, so that the shared table is checked against the
// file layouts themselves.
struct SRawFile {
    Tools::Bytes bytes;
    void Word(DWORD v) {
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<BYTE>(v >> (8 * b)));
    }
    SRawFile(DWORD version, DWORD commandCount) {
        bytes.assign(ESO_LEAD_BYTES, 0xEE);  // the lead is skipped whatever it holds
        const char* magic = version == 1 ? "ES3" : "ESO";
        bytes.insert(bytes.end(), magic, magic + 4);
        for (DWORD v : {0x11u, 0x22u, 0x33u, 0x44u, 1u}) Word(v);
        Tools::Bytes name(ESO_PART_NAME_BYTES, 0);
        name[0] = 'p';  // "p" in either version: a UTF-16 'p' is 'p', 0
        bytes.insert(bytes.end(), name.begin(), name.end());
        for (DWORD v : {0u, commandCount, 0u, 0u, 0u, 0x3F800000u, 64u, 32u, 0u}) Word(v);
    }
};

TEST(EsoFileTest, EveryBodyLayoutMapsItsFileWordsToBodyWords) {
    struct SCase {
        DWORD id;
        DWORD version;
        std::vector<int> words;  // body word of each file word, in file order
    };
    std::vector<int> object0 = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    object0.insert(object0.end(), 16, T);
    for (int w : {44, 45, 46, 48, 47, 49}) object0.push_back(w);
    std::vector<int> object1 = object0;
    for (int w : {9, 10, 11}) object1.push_back(w);
    auto run = [](int first, int count) {
        std::vector<int> words;
        for (int i = 0; i < count; ++i) words.push_back(first + i);
        return words;
    };
    auto join = [](std::vector<std::vector<int>> parts) {
        std::vector<int> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<int> linear16 = run(0, 18);
    const std::vector<int> curve16 = join({run(0, 16), run(18, 6), {16, 17}});
    const std::vector<int> linear18 = join({{0, 1, 3, 2}, run(4, 7), {12, 11}, run(13, 7)});
    const SCase cases[] = {
        {1, 0, object0},   {1, 1, object1},   {3, 0, linear16}, {58, 1, linear16}, {4, 0, curve16},
        {59, 0, curve16},  {22, 0, {D, 1, 2}}, {23, 0, {D, 1, 2}}, {24, 0, run(0, 16)}, {30, 0, linear18},
        {33, 1, linear18}, {53, 0, run(0, 14)}, {57, 0, run(0, 2)}, {60, 0, run(0, 1)}, {61, 0, run(0, 6)},
        {62, 0, run(0, 5)}, {6, 0, run(0, 14)}, {52, 0, run(0, 14)}, {27, 0, run(0, 14)},
    };
    CTempDir dir;
    for (const SCase& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " version " + std::to_string(c.version));
        EXPECT_EQ(EsoBodyFileBytes(EsoBodyLayoutOf(c.id), c.version), c.words.size() * 4);
        SRawFile file(c.version, 2);
        file.Word(ESO_COMMAND_HEADER_BYTES * 2 + 8 + static_cast<DWORD>(c.words.size()) * 4);
        for (DWORD v : {7u, 0u, c.id, 0u}) file.Word(v);
        for (size_t k = 0; k < c.words.size(); ++k) file.Word(c.words[k] == T ? 0 : 0x1000 + static_cast<DWORD>(k));
        for (DWORD v : {8u, 0u, 60u, 0u, 0xABCDu}) file.Word(v);  // a marker after it starts where the body ends
        CEsoFileImage image;
        ASSERT_EQ(ReadEsoBytes(dir, file.bytes, &image, u"p"), ESO_OK);
        ASSERT_EQ(image.m_pSelected->commandCount, 2u);
        const SEsoCommand& command = image.m_pSelected->commands[0];
        EXPECT_EQ(command.id, c.id);
        EXPECT_EQ(command.layer, 7);
        for (size_t k = 0; k < c.words.size(); ++k) {
            if (c.words[k] >= 0) {
                EXPECT_EQ(command.body.w[c.words[k]], 0x1000 + k) << "file word " << k;
            }
        }
        if (c.id == 22 || c.id == 23) {
            EXPECT_EQ(command.body.w[0], 0u);  // the pair keeps w0
        }
        EXPECT_EQ(image.m_pSelected->commands[1].body.w[0], 0xABCDu);
    }
    // The header's words in the order third, second, fourth, fifth, sixth.
    SRawFile file(0, 0);
    CEsoFileImage image;
    ASSERT_EQ(ReadEsoBytes(dir, file.bytes, &image, u"p"), ESO_OK);
    EXPECT_EQ(std::memcmp(&image.m_Header[0], "ESO", 4), 0);
    const DWORD header[] = {0x22, 0x11, 0x33, 0x44, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(image.m_Header[i + 1], header[i]) << i;
    EXPECT_EQ(image.m_pSelected->width, 64);
    EXPECT_FLOAT_EQ(image.m_pSelected->length, 1.0f);
}

TEST(EsoFileTest, TextFieldsOfBothVersionsAndTheToolRoundTrip) {
    CTempDir dir;
    for (DWORD version : {0u, 1u}) {
        SCOPED_TRACE(version);
        const std::string source = "version " + std::to_string(version) +
                                   "\npart 炎の舞\nsize 2 640 480\n"
                                   "3 0 1 object 0 0 0.5 1.5 0 48 32 7 99 炎の舞 1 0.5 0.25 0.75 0.125 6 2 5 9\n"
                                   "3 0 1 texture 火の粉\n"
                                   "3 0.5 2 curve 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 21 22 23 24 25 26 17 18\n";
        CEsoFileImage image;
        ASSERT_EQ(ReadEsoSource(dir, source, &image, u"炎の舞"), ESO_OK);
        const SEsoPart& part = *image.m_pSelected;
        ASSERT_EQ(part.commandCount, 3u);
        EXPECT_EQ(std::u16string(part.name), u"炎の舞");
        const SEsoCommand& object = part.commands[0];
        EXPECT_EQ(std::u16string(&object.body.text[ESO_OBJ_NAME * 2]), u"炎の舞");
        EXPECT_EQ(object.body.i[ESO_OBJ_COMP_PART], 0);  // the name resolves, whatever the file said
        EXPECT_FLOAT_EQ(object.body.f[ESO_OBJ_GREEN], 0.75f);
        EXPECT_FLOAT_EQ(object.body.f[ESO_OBJ_BLUE], 0.125f);
        EXPECT_EQ(object.body.w[ESO_OBJ_OPTIONS], 6u);
        // Version 0 carries no parent or camera words: no parent, camera preset 0.
        EXPECT_EQ(object.body.i[ESO_OBJ_PARENT], version == 1 ? 2 : -1);
        EXPECT_EQ(object.body.i[ESO_OBJ_CAMERA_PRESET], version == 1 ? 5 : -1);
        EXPECT_EQ(object.body.i[ESO_OBJ_CAMERA_MODE], version == 1 ? 9 : 0);
        EXPECT_EQ(std::u16string(part.commands[1].body.text), u"火の粉");
        EXPECT_FLOAT_EQ(part.commands[2].body.f[18], 21.0f);
        EXPECT_EQ(part.commands[2].body.w[16], 17u);
        EXPECT_FLOAT_EQ(part.commands[2].start, 0.5f);
    }
}

TEST(EsoFileTest, BadFilesGiveTheirCodesAndAnEmptyImage) {
    CTempDir dir;
    const std::string good = "part a\nsize 1 8 8\n0 0 1 visible 0 1\n";
    struct SCase {
        const char* what;
        std::string source;
        Tools::SEsoFaults faults;
        INT code;
    };
    const SCase cases[] = {
        {"zero fourth header word", "header 0 0 0 0\n" + good, {}, ESO_ERR_READ},
        {"unknown magic", good, {std::nullopt, std::string("ES4")}, ESO_ERR_MAGIC},
        {"no part of the name", good.substr(0, 5) + "b" + good.substr(6), {}, ESO_ERR_NO_PART},
        {"part count 0", "parts 0\n" + good, {}, ESO_ERR_NO_PART},
        {"cut in the header", good, {size_t{40}, std::nullopt}, ESO_ERR_SHORT},
        {"cut in a command body", good, {size_t{ESO_LEAD_BYTES + 24 + 100 + 4 + 16 + 6}, std::nullopt}, ESO_ERR_SHORT},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CEsoFileImage image;
        ASSERT_EQ(ReadEsoSource(dir, good, &image, u"a"), ESO_OK);
        EXPECT_EQ(ReadEsoSource(dir, c.source, &image, u"a", c.faults), c.code);
        EXPECT_TRUE(image.m_Parts.empty());
        EXPECT_EQ(image.m_pSelected, nullptr);
    }
    CPartialFile none;
    CEsoFileReader reader;
    EXPECT_EQ(reader.ReadFrom(&none, nullptr, u"a"), ESO_ERR_NO_IMAGE);
    EXPECT_EQ(reader.Open(u"ef\\a.eso", nullptr, u"a", u"ef.arc"), ESO_ERR_NO_IMAGE);
}

// Every cut of a two-part file: where the data ends between records (after the header, a part
// record, a block's length or a command) the reading stops quietly and the result is whether part
// "b" was reached; a cut anywhere inside a record is a short read, whatever the caps on the
// part and command arrays allowed for.
TEST(EsoFileTest, EveryCutIsAShortReadUnlessItFallsBetweenRecords) {
    CTempDir dir;
    TestSupport::LogCapture log;
    Tools::Bytes file;
    std::vector<size_t> between;
    const auto word = [&](DWORD v) {
        for (int b = 0; b < 4; ++b) file.push_back(static_cast<BYTE>(v >> (8 * b)));
    };
    const auto part = [&](char name, DWORD markers) {
        Tools::Bytes record(ESO_PART_NAME_BYTES, 0);
        record[0] = static_cast<BYTE>(name);
        file.insert(file.end(), record.begin(), record.end());
        for (DWORD v : {0u, markers, 0u, 0u, 0u, 0x3F800000u, 8u, 8u, 0u}) word(v);
        between.push_back(file.size());
        word(4 + markers * 20);  // one block: its length, then markers of 16 + 4 bytes
        between.push_back(file.size());
        for (DWORD m = 0; m < markers; ++m) {
            for (DWORD v : {0u, 0u, ESO_CMD_MARKER, 0x3F800000u, m}) word(v);
            between.push_back(file.size());
        }
    };
    file.assign(ESO_LEAD_BYTES, 0xEE);
    file.insert(file.end(), {'E', 'S', 'O', 0});
    for (DWORD v : {0x11u, 0x22u, 0x33u, 0x44u, 2u}) word(v);
    between.push_back(file.size());
    part('a', 2);
    const size_t partB = file.size();
    part('b', 1);

    CEsoFileImage image;
    ASSERT_EQ(ReadEsoBytes(dir, file, &image, u"b"), ESO_OK);
    ASSERT_EQ(image.m_pSelected->commandCount, 1u);
    for (size_t cut = 0; cut < file.size(); ++cut) {
        SCOPED_TRACE(cut);
        const bool clean = std::find(between.begin(), between.end(), cut) != between.end();
        const INT expected = !clean ? ESO_ERR_SHORT : cut > partB ? ESO_OK : ESO_ERR_NO_PART;
        ASSERT_EQ(ReadEsoBytes(dir, Tools::Bytes(file.begin(), file.begin() + cut), &image, u"b"), expected);
        EXPECT_EQ(image.m_Parts.empty(), expected != ESO_OK);
    }
}

TEST(EsoFileTest, TheLaterOfTwoPartsOfTheNameIsSelected) {
    CTempDir dir;
    CEsoFileImage image;
    ASSERT_EQ(ReadEsoSource(dir,
                            "version 1\npart run\nsize 1 10 10\npart walk\nsize 1 20 20\npart run\nsize 1 30 30\n",
                            &image, u"run"),
              ESO_OK);
    ASSERT_EQ(image.m_Parts.size(), 3u);
    EXPECT_EQ(image.m_pSelected, &image.m_Parts[2]);
    EXPECT_EQ(image.m_pSelected->width, 30);
}

TEST(EsoFileTest, VersionZeroRenumbersLayersOnlyWithSeveralParts) {
    CTempDir dir;
    const std::string partA = "part a\nsize 1 8 8\n5 0 1 visible\n9 0 1 visible\n5 0 1 visible\n-1 0 1 sestop\n";
    const std::string partB = "part b\nsize 1 8 8\n9 0 1 visible\n7 0 1 visible\n";
    auto layers = [](const SEsoPart& part) {
        std::vector<INT> out;
        for (DWORD c = 0; c < part.commandCount; ++c) out.push_back(part.commands[c].layer);
        return out;
    };
    CEsoFileImage image;
    ASSERT_EQ(ReadEsoSource(dir, partA, &image, u"a"), ESO_OK);
    EXPECT_EQ(layers(image.m_Parts[0]), (std::vector<INT>{5, 9, 5, -1}));

    ASSERT_EQ(ReadEsoSource(dir, partA + partB, &image, u"a"), ESO_OK);
    EXPECT_EQ(layers(image.m_Parts[0]), (std::vector<INT>{0, 1, 0, -1}));
    // The counter starts again for part b, while 9 keeps the number part a gave it.
    EXPECT_EQ(layers(image.m_Parts[1]), (std::vector<INT>{1, 0}));

    ASSERT_EQ(ReadEsoSource(dir, "version 1\n" + partA + partB, &image, u"a"), ESO_OK);
    EXPECT_EQ(layers(image.m_Parts[1]), (std::vector<INT>{9, 7}));

    // A layer the table can't hold fails the read rather than index past it.
    TestSupport::LogCapture log;
    const std::string wide = "part c\nsize 1 8 8\n7999 0 1 visible\n8000 0 1 visible\n";
    EXPECT_EQ(ReadEsoSource(dir, partA + wide, &image, u"a"), ESO_ERR_READ);
    EXPECT_TRUE(image.m_Parts.empty());
    EXPECT_EQ(TestSupport::CountLines(log, "layer 8000"), 1u);
}

TEST(EsoFileTest, OddBlocksAndShortPartsKeepWhatWasRead) {
    CTempDir dir;
    // Ids 0 and 70 mid-block have no body; the next command starts right after their header.
    CEsoFileImage image;
    ASSERT_EQ(ReadEsoSource(dir,
                            "part a\nsize 1 8 8\n1 0 1 visible 0 1\n2 0 1 0\n3 0 1 70\n4 0.25 1 visible 6 7\n"
                            "block\n5 0 1 marker 3\n",
                            &image, u"a"),
              ESO_OK);
    const SEsoPart& part = *image.m_pSelected;
    ASSERT_EQ(part.commandCount, 5u);
    EXPECT_EQ(part.commands[2].id, 70u);
    EXPECT_EQ(part.commands[3].layer, 4);
    EXPECT_EQ(part.commands[3].body.w[1], 7u);
    EXPECT_EQ(part.commands[4].body.w[0], 3u);

    // A block that declares more bytes than remain and a count beyond the data: the part ends
    // quietly with the commands read and says how many it holds; a missing part holds none.
    ASSERT_EQ(ReadEsoSource(dir,
                            "parts 3\npart a\nsize 1 8 8\ncount 4000000000\nblock 100000\n1 0 1 visible 0 1\n"
                            "2 0 1 visible 0 1\n",
                            &image, u"a"),
              ESO_OK);
    ASSERT_EQ(image.m_Parts.size(), 1u);  // no more parts than the bytes left can hold
    EXPECT_EQ(image.m_pSelected->commandCount, 2u);
    EXPECT_EQ(image.m_pSelected->commands.size(), 2u);
    EXPECT_EQ(image.m_pSelected->commands[1].layer, 2);

    ASSERT_EQ(ReadEsoSource(dir,
                            "parts 2\npart a\nsize 1 8 8\n1 0 1 visible 0 1\npart b\nsize 1 8 8\ncount 3\n"
                            "1 0 1 visible 0 1\n",
                            &image, u"a"),
              ESO_OK);
    ASSERT_EQ(image.m_Parts.size(), 2u);
    EXPECT_EQ(image.m_Parts[1].commandCount, 1u);
}

TEST(EsoFileTest, NameSubstitution) {
    CTempDir dir;
    const std::string source = "part a\nsize 1 8 8\n1 0 1 texture \"fire x_fire\"\n1 0 1 seload \"a b\"\n";
    struct SCase {
        const char16_t* from;
        const char16_t* to;
        const char16_t* texture;
        const char16_t* sound;
        size_t errors;
    };
    const SCase cases[] = {
        {u"", u"", u"fire x_fire", u"a b", 0},
        {u"fire", u"ice", u"icex_ice", u"ab", 0},  // spaces dropped, every match replaced
        {u"fire b", u"ice", u"fire x_fire", u"a b", 2},  // two words against one: kept as read
        {u"fire a", u"ice z", u"icex_ice", u"zb", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        TestSupport::LogCapture log;
        CEsoFileImage image;
        image.SetSubstitution(c.from, c.to);
        ASSERT_EQ(ReadEsoSource(dir, source, &image, u"a"), ESO_OK);
        EXPECT_EQ(std::u16string(image.m_pSelected->commands[0].body.text), c.texture);
        EXPECT_EQ(std::u16string(image.m_pSelected->commands[1].body.text), c.sound);
        EXPECT_EQ(TestSupport::CountLines(log, "error"), c.errors);
    }
    // The result is cut to 129 characters.
    WCHAR name[ESO_TEXT_BYTES] = {};
    for (int i = 0; i < 100; ++i) name[i] = u'a';
    EsoSubstituteName(name, ESO_TEXT_BYTES, u"a", u"bb");
    EXPECT_EQ(std::u16string(name), std::u16string(129, u'b'));
}

TEST(EsoFileTest, CompositeNamesAndTheCountsOfTheSelectedPart) {
    CTempDir dir;
    // Options: 2 = marker 0 and group A, 24 and 25 markers, 11 the flag, 4 group B.
    const std::string source =
        "part main\nsize 1 8 8\n"
        "1 0 1 object 0 0 0 1 0 8 8 7 5 sub\n"
        "2 0 1 object 0 0 0 1 0 8 8 7 5 nowhere\n"
        "3 0 1 object 0 0 0 0 0 8 8 0 0 \"\" 0 1 1 1 1 " + std::to_string((1 << 2) | (1 << 24)) + "\n"
        "3 0 1 marker 0\n3 0 1 marker 0\n"
        "4 0 1 object 0 0 0 0 0 8 8 0 0 \"\" 0 1 1 1 1 " + std::to_string((1 << 4) | (1 << 25) | (1 << 11)) + "\n"
        "4 0 1 marker 0\n"
        "5 0 1 object 0 0 0 0 0 8 8 0 0 \"\" 0 1 1 1 1 " + std::to_string(1 << 3) + "\n"
        "5 0 1 marker 0\n"
        "part sub\nsize 1 8 8\n";
    CEsoFileImage image;
    ASSERT_EQ(ReadEsoSource(dir, source, &image, u"main"), ESO_OK);
    const SEsoPart& part = *image.m_pSelected;
    EXPECT_EQ(part.commands[0].body.i[ESO_OBJ_COMP_PART], 1);
    EXPECT_EQ(part.commands[1].body.i[ESO_OBJ_COMP_PART], -1);  // names no part: never the file's 5
    EXPECT_EQ(image.m_MarkerCount, 3u);
    EXPECT_TRUE(image.m_Option11);
    EXPECT_EQ(image.m_OptionCountA, 2u);  // only after the object that opened group A
    EXPECT_EQ(image.m_OptionCountB, 1u);
}

TEST(EsoFileTest, ALooseNameThatCouldLeaveTheDataFolderIsRefused) {
    TestSupport::LogCapture log;
    CEsoFileImage image;
    CEsoFileReader reader;
    for (const char16_t* path : {u"ef\\..\\..\\secret.eso", u"/etc/passwd", u"ef\\c:x.eso"}) {
        EXPECT_EQ(reader.Open(path, &image, u"a", u"ef.arc"), ESO_ERR_READ);
    }
    EXPECT_EQ(TestSupport::CountLines(log, "could leave the data folder"), 3u);
}

}  // namespace
