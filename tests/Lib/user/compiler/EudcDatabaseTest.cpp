/*
 * Checks the loading and lookup of external font definitions. Each test writes a definition to a
 * temporary file, as text or in compiled form, loads it into the global database and then queries
 * fonts and placeholders or reads the logged message. A load replaces what was there before, and
 * the fixture empties the database on both sides because it is shared by the whole process.
 */
#include "Lib/user/compiler/EudcDatabase.h"

#include <gtest/gtest.h>

#include "tests/support/EudcKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
// 32 hex digits in both cases make the 16 digest bytes, two digits to a byte: byte 0 is 01, byte 7
// is ef and byte 15 is 89.
constexpr const char* kDigest = "0123456789abcdefABCDEF0123456789";

// The global database, emptied around each test; definitions are written as ".dtax" text.
class EudcDatabaseTest : public ::testing::Test {
protected:
    EudcDatabaseTest() { g_EudcDatabase.Clear(); }
    ~EudcDatabaseTest() override { g_EudcDatabase.Clear(); }

    // The compiled flag picks both the file's form and the way it is loaded, so the two must stay
    // in step.
    HRESULT Load(const std::string& text, bool compiled = false) {
        const auto file = m_dir.File(compiled ? "eudd.bin" : "eudd.dtax");
        EXPECT_TRUE(TestSupport::WriteDefinition(file, text, compiled));
        return g_EudcDatabase.LoadFile(m_dir.U16().append(compiled ? u"/eudd.bin" : u"/eudd.dtax").c_str(),
                                       compiled);
    }

    TestSupport::CTempDir m_dir;
};

TEST_F(EudcDatabaseTest, FontsOfBothKindsShareANumberAndPlaceholdersGiveTheirCodes) {
    // The second round loads the same fonts over the first. It would fail as a duplicate
    // definition if loading did not start from an empty database.
    for (bool compiled : {false, true}) {
        SCOPED_TRACE(compiled);
        const std::string text = std::string("ExternalSingleByteFont 3 \"") + kDigest +
                                 "\" {\n"
                                 "    char \"※\" 0x81A6 0x41;\n"
                                 "    char \"多字\" 0xFFFF 255;\n"
                                 "}\n"
                                 "ExternalDoubleByteFont 3 \"" +
                                 kDigest +
                                 "\" {\n"
                                 "    char \"〓\" 0x3042 7;\n"
                                 "}\n"
                                 "ExternalDoubleByteFont 255 \"" +
                                 kDigest + "\" { }\n";
        ASSERT_EQ(Load(text, compiled), S_OK);
        ASSERT_EQ(g_EudcDatabase.GetFonts().size(), 3u);
        const SEudcFont* single = g_EudcDatabase.FindFont(EUDC_SINGLE_BYTE, 3);
        const SEudcFont* twin = g_EudcDatabase.FindFont(EUDC_DOUBLE_BYTE, 3);
        ASSERT_NE(single, nullptr);
        ASSERT_NE(twin, nullptr);
        EXPECT_NE(single, twin);
        EXPECT_EQ(single->digest[0], 0x01);
        EXPECT_EQ(single->digest[7], 0xEF);
        EXPECT_EQ(single->digest[15], 0x89);
        EXPECT_NE(g_EudcDatabase.FindFont(EUDC_DOUBLE_BYTE, 255), nullptr);
        EXPECT_EQ(g_EudcDatabase.FindFont(EUDC_SINGLE_BYTE, 255), nullptr);

        const SEudcPlaceholder* entry = g_EudcDatabase.FindPlaceholder(u"※");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->textPlaceholder, 0x81A6);
        EXPECT_EQ(entry->code, 0x41);
        // A single-byte entry gives the text placeholder first and then the code; a double-byte
        // entry gives the code first, so it has no text placeholder and 0 stands there.
        EXPECT_EQ(g_EudcDatabase.FindPlaceholder(u"〓")->textPlaceholder, 0);

        // A hit replaces the character by its code and builds the font id from the kind in the top
        // byte and the number below, so single-byte font 3 gives 0x1000003 and double-byte font 3
        // gives 0x2000003. A miss must leave both values alone, which the 0xABCD start value
        // shows.
        const struct {
            WCHAR in;
            bool found;
            WCHAR out;
            DWORD fontId;
        } lookups[] = {
            {u'※', true, 0x41, 0x1000003},
            {u'〓', true, 0x3042, 0x2000003},
            {u'多', false, u'多', 0xABCD},  // only a placeholder of one character is looked up
            {u'あ', false, u'あ', 0xABCD},
        };
        for (const auto& c : lookups) {
            WCHAR character = c.in;
            DWORD fontId = 0xABCD;
            EXPECT_EQ(LookupExternalChar(&character, &fontId), c.found);
            EXPECT_EQ(character, c.out);
            EXPECT_EQ(fontId, c.fontId);
        }
    }
}

TEST_F(EudcDatabaseTest, EveryNumberAndDigestIsCheckedBeforeUse) {
    const std::string md5 = kDigest;
    const std::string single = "ExternalSingleByteFont 0 \"" + md5 + "\" ";
    const std::string twin = "ExternalDoubleByteFont 0 \"" + md5 + "\" ";
    // Bad digests come with 31 digits, with 33, and with 32 where the last is no hex digit. The
    // final case repeats "a" across the two kinds: fonts may share a number between kinds, but
    // placeholders are unique over all fonts.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"ExternalSingleByteFont 256 \"" + md5 + "\" { }",
         "ExternalSingleByteFont : フォントＩＤは 0 ～ 255 の範囲で指定してください。"},
        {"ExternalDoubleByteFont -1 \"" + md5 + "\" { }",
         "ExternalDoubleByteFont : フォントＩＤは 0 ～ 255 の範囲で指定してください。"},
        {"ExternalSingleByteFont 1 \"" + md5.substr(1) + "\" { }",
         "ExternalSingleByteFont : MD5 の指定が不正です。"},
        {"ExternalDoubleByteFont 1 \"" + md5 + "0\" { }", "ExternalDoubleByteFont : MD5 の指定が不正です。"},
        {"ExternalSingleByteFont 1 \"" + md5.substr(1) + "g\" { }",
         "ExternalSingleByteFont : MD5 の指定が不正です。"},
        {single + "{ }\n" + single + "{ }", "ExternalSingleByteFont : 既に同じフォントが定義されています。"},
        {twin + "{ }\n" + twin + "{ }", "ExternalDoubleByteFont : 既に同じフォントが定義されています。"},
        {single + "{ char \"\" 0 0; }", "char : スクリプトプレースホルダに空の文字列は指定できません。"},
        {single + "{ char \"a\" 0x10000 0; }",
         "char : テキストプレースホルダが２バイトの範囲を超えています。"},
        {single + "{ char \"a\" 0 256; }", "char : 文字コードが１バイトの範囲を超えています。"},
        {single + "{ char \"a\" 0 -1; }", "char : 文字コードが１バイトの範囲を超えています。"},
        {single + "{ char \"a\" 0 1; char \"a\" 0 2; }", "char : スクリプトプレースホルダが重複しています。"},
        {twin + "{ char \"\" 0 0; }", "char : プレースホルダに空の文字列は指定できません。"},
        {twin + "{ char \"a\" 0x10000 0; }", "char : 文字コードが２バイトの範囲を超えています。"},
        {twin + "{ char \"a\" 1 0; }\n" + single + "{ char \"a\" 0 1; }",
         "char : スクリプトプレースホルダが重複しています。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // All cases give the same result code, so the message tells which check refused. A new
        // capture for each case keeps an earlier message from counting.
        TestSupport::LogCapture log;
        EXPECT_EQ(Load(c.text), kCorrupt);
        EXPECT_TRUE(log.HasRecord(c.message));
    }
}

TEST_F(EudcDatabaseTest, LoadingStartsAfreshAndAMissingFileIsItsError) {
    TestSupport::LogCapture log;
    ASSERT_EQ(Load(std::string("ExternalSingleByteFont 0 \"") + kDigest + "\" { char \"※\" 0 1; }"), S_OK);
    ASSERT_EQ(Load(std::string("ExternalDoubleByteFont 0 \"") + kDigest + "\" { }"), S_OK);
    EXPECT_EQ(g_EudcDatabase.GetFonts().size(), 1u);
    // The second definition has no characters, so a count of 0 shows that the placeholder of the
    // first load is gone.
    EXPECT_EQ(g_EudcDatabase.GetPlaceholderCount(), 0u);
    EXPECT_EQ(g_EudcDatabase.LoadFile(m_dir.U16().append(u"/none.dtax").c_str(), false),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(g_EudcDatabase.FindPlaceholder(nullptr), nullptr);
    WCHAR character = u'※';
    // A null font id is accepted when the character is not found.
    EXPECT_FALSE(LookupExternalChar(&character, nullptr));
}

}  // namespace
