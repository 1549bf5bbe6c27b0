/*
 * Feeds small definition texts to the compiler and to the UTF-8 converter and checks both the
 * refusals and the cases that must pass. Compiler messages are compared whole, since they have to
 * match the reader's wording. The faults argument changes what the compiler accepts, so the same
 * text can fail with one setting and compile with another.
 */
#include "tools/lib/DtfaWriter.h"

#include <gtest/gtest.h>

#include "Platform/win/CodePage.h"

namespace {

std::string J(const std::string& utf8) {
    return Platform::Utf16ToCp932(Platform::Utf8ToUtf16(utf8));
}

TEST(DtfaTest, RefusesBracesAndEmptyStatementsWithTheReadersMessageUnlessUnchecked) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"a;\n}", "対応するブロック開始がありません。"},
        {"B {\n a;\n", "3 行目 : ブロック終端がありません。予期しないファイル終端です。"},
        {"a;\n\n;", "3 行目 : キーワードのないステートメントです。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<BYTE> out;
        std::string error;
        EXPECT_FALSE(Tools::CompileDefinitionText(c.text, {}, &out, &error));
        EXPECT_EQ(error, c.message);
        Tools::SDtfaFaults unchecked;
        unchecked.unchecked = true;
        EXPECT_TRUE(Tools::CompileDefinitionText(c.text, unchecked, &out, &error)) << error;
    }
}

TEST(DtfaTest, AFaultWithNothingToBreakFails) {
    Tools::SDtfaFaults faults;
    faults.flipTextByte = true;
    std::vector<BYTE> out;
    std::string error;
    EXPECT_FALSE(Tools::CompileDefinitionText("# only a comment\n", faults, &out, &error));
    EXPECT_EQ(error, "no argument text to break");
    // A statement without arguments is already enough for the fault to apply.
    EXPECT_TRUE(Tools::CompileDefinitionText("a;", faults, &out, &error));
}

TEST(DtfaTest, Utf8SourcesNeedACp932Form) {
    std::string cp932;
    ASSERT_TRUE(Tools::DefinitionTextFromUtf8("name \"灯守り\";", &cp932));
    EXPECT_EQ(cp932, J("name \"灯守り\";"));
    std::string error;
    // The four bytes are valid UTF-8 for a character that cp932 lacks. The last case below stops
    // after two bytes of a three-byte character, so it is not UTF-8 at all.
    EXPECT_FALSE(Tools::DefinitionTextFromUtf8("name \"\xF0\x9F\x94\xA5\";", &cp932, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Tools::DefinitionTextFromUtf8("name \"\xE7\x81\";", &cp932));
}

}  // namespace
