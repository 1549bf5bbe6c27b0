/*
 * Feeds the string helpers tables of inputs with their expected results and names the failing
 * input in each table's messages, UTF-16 text being turned into UTF-8 by U8 first. Output buffers
 * start with marker values or old text where it matters, so the checks also show what a refused
 * call leaves alone. Limits are tested from both sides: the last size or value that is accepted
 * and the first that is not.
 */
#include "Common/Utilitys/StringUtility.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/win/CodePage.h"
#include "tests/support/LogLines.h"

namespace {

std::string U8(std::u16string_view s) {
    return Platform::Utf16ToUtf8(s);
}

// The base may hold ".." and it is resolved, but in the relative name any ".." is refused, even in
// "a\..\b", which would end up inside the base. Forward slashes come out as backslashes and "."
// steps vanish. A trailing backslash stays when the name has one; an empty name drops the base's.
TEST(StringUtilityTest, CombinePath) {
    const struct {
        const WCHAR* base;
        const WCHAR* relative;
        DWORD capacity;
        // In these rows 0 means combined, 1 a refused name and 2 a result that does not fit.
        int result;
        // Empty text means the refused call cleared the buffer; nullptr means it must not write at
        // all.
        const WCHAR* out;
    } cases[] = {
        {u"C:\\data\\", u"file.bin", 520, 0, u"C:\\data\\file.bin"},
        {u"C:\\data\\", u"sub\\dir\\", 520, 0, u"C:\\data\\sub\\dir\\"},
        {u"C:\\data\\", u"./gd/bg0001.vyk", 520, 0, u"C:\\data\\gd\\bg0001.vyk"},
        {u"/home/player/data/gd/", u"bg0001.vyk", 520, 0, u"\\home\\player\\data\\gd\\bg0001.vyk"},
        {u"\\\\server\\share\\data", u"x", 520, 0, u"\\\\server\\share\\data\\x"},
        {u"C:\\data\\old\\..\\", u"x", 520, 0, u"C:\\data\\x"},
        {u"C:\\data\\", u"", 520, 0, u"C:\\data"},
        // The name must stay inside the base.
        {u"C:\\", u"..", 520, 1, u""},
        {u"C:\\data\\", u"..\\x", 520, 1, u""},
        {u"C:\\data\\", u"a\\..\\b", 520, 1, u""},
        {u"C:\\data\\", u"a/../../b", 520, 1, u""},
        {u"C:\\data\\", u"\\x", 520, 1, u""},
        {u"C:\\data\\", u"/etc/passwd", 520, 1, u""},
        {u"C:\\data\\", u"\\\\server\\x", 520, 1, u""},
        {u"C:\\data\\", u"D:\\x", 520, 1, u""},
        {u"C:\\data\\", u"D:x", 520, 1, u""},
        {u"C:\\data\\", u"a:b", 520, 1, u""},
        {u"C:\\data\\", u"a\\\\b", 520, 1, u""},
        {u"C:\\data\\", u"...\\b", 520, 1, u""},
        // The result fits when its characters and its terminator do.
        {u"C:\\data\\", u"file.bin", 17, 0, u"C:\\data\\file.bin"},
        {u"C:\\data\\", u"file.bin", 16, 2, u""},
        {u"C:\\data\\", u"sub\\", 13, 0, u"C:\\data\\sub\\"},
        {u"C:\\data\\", u"sub\\", 12, 2, u""},
        {u"C:\\data\\", u"sub\\.\\", 12, 2, u""},
        {u"C:\\", u"", 3, 0, u"C:"},
        {u"C:\\", u"", 2, 2, u""},
        {u"C:\\data\\", u"file.bin", 0, 2, nullptr},
    };
    TestSupport::LogCapture log;
    for (const auto& c : cases) {
        WCHAR out[520];
        // The filler tells a buffer that was cleared from one that was never touched.
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(CombinePath(out, c.capacity, c.base, c.relative), c.result)
            << U8(c.base) << " + " << U8(c.relative);
        if (c.out) {
            EXPECT_EQ(std::u16string(out), c.out) << U8(c.base) << " + " << U8(c.relative);
        } else {
            // With a capacity of 0 there is no room even for a terminator, so the first character
            // must survive.
            EXPECT_EQ(out[0], u'#');
        }
    }
}

// A backslash at offset 0 does not start a name, so "\file" is a name as a whole. Without an
// extension the offset is the text's end, as 4 for "file", but for "dir.x\name" it is 5, the
// backslash.
TEST(StringUtilityTest, NameAndExtensionParts) {
    const struct {
        const WCHAR* path;
        size_t name;       // offset of the name part
        size_t extension;  // offset of the extension part
    } cases[] = {
        {u"data\\gd.arc", 5, 7}, {u"a/b\\c.d.e", 4, 7},  {u"file", 0, 4}, {u"\\file", 0, 5},
        {u".hidden", 0, 7},      {u"dir.x\\name", 6, 5}, {u"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileNamePartConst(c.path) - c.path, static_cast<ptrdiff_t>(c.name)) << U8(c.path);
        EXPECT_EQ(GetExtensionPart(c.path) - c.path, static_cast<ptrdiff_t>(c.extension)) << U8(c.path);
    }
    // Created after the table, so just the two null calls below are counted.
    TestSupport::LogCapture log;
    EXPECT_EQ(GetFileNamePart(nullptr), nullptr);
    EXPECT_EQ(GetExtensionPart(static_cast<const WCHAR*>(nullptr)), nullptr);
    EXPECT_EQ(TestSupport::CountLines(log, "error"), 2u);
}

// Exactly the expected count of numbers must be there. Blanks and tabs are dropped even between
// digits, so "2 2" reads as 22. The value must fit 32 bits, and the digits are limited too:
// "00000000001" is refused although it is only 1.
TEST(StringUtilityTest, ParseNumberList) {
    const struct {
        const WCHAR* text;
        bool ok;
        DWORD values[3];
    } cases[] = {
        {u"1,2,3", true, {1, 2, 3}},
        {u" 1 , 2 2 ,\t3 ", true, {1, 22, 3}},
        {u"4294967295,0,0", true, {0xFFFFFFFF, 0, 0}},
        {u"1,2,", false, {}},
        {u"1,,2", false, {}},
        {u"1,2", false, {}},
        {u"1,2,3,4", false, {}},
        {u"12345678901,2,3", false, {}},
        {u"4294967296,2,3", false, {}},
        {u"00000000001,2,3", false, {}},
        {u"1,x,3", false, {}},
        {u"1;2;3", false, {}},
    };
    for (const auto& c : cases) {
        // One slot more than the three asked for; its marker shows a write past the count.
        DWORD values[4] = {0xAAAA, 0xAAAA, 0xAAAA, 0xBBBB};
        EXPECT_EQ(ParseNumberList(c.text, 3, values), c.ok) << U8(c.text);
        if (c.ok) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(values[i], c.values[i]) << U8(c.text);
        }
        EXPECT_EQ(values[3], 0xBBBBu) << U8(c.text);  // never past the expected count
    }
}

// The text shows the last division's remainder: 1572964 bytes give 1536 K, then 1 M with 512 left,
// so 1.50. The largest value is 15 E with 1023 of 1024 left, which rounds up to 16.00.
TEST(StringUtilityTest, FormatByteUnits) {
    const struct {
        ULONGLONG bytes;
        const WCHAR* text;
    } cases[] = {
        {0, u"0.00"},           {1023, u"1023.00"},
        {1024, u"1.00K"},       {1536, u"1.50K"},
        {1048576, u"1.00M"},    {1048576 + 512 * 1024 + 100, u"1.50M"},  // only the last remainder counts
        {1ull << 40, u"1.00T"}, {1ull << 60, u"1.00E"},
        {~0ull, u"16.00E"},
    };
    for (const auto& c : cases) {
        WCHAR out[BYTE_UNITS_TEXT_CHARS];
        EXPECT_TRUE(FormatByteUnits(out, c.bytes));
        EXPECT_EQ(std::u16string(out), c.text) << c.bytes;
    }
}

TEST(StringUtilityTest, SmallTextHelpers) {
    WCHAR text[8] = u"ab";
    const std::u16string more = u"cdefgh";
    // Two characters, five more and the terminator fill the eight exactly.
    EXPECT_EQ(AppendRange(text, more.data(), more.data() + 5, 8), 0);
    EXPECT_EQ(std::u16string(text), u"abcdefg");
    // A ninth place would be needed now: the append is refused and the text stays whole.
    EXPECT_NE(AppendRange(text, more.data(), more.data() + 1, 8), 0);
    EXPECT_EQ(std::u16string(text), u"abcdefg");

    EXPECT_TRUE(IsAllDigits(u"0123"));
    // Empty text passes as all digits, so a caller that needs a number has to test for emptiness
    // itself.
    EXPECT_TRUE(IsAllDigits(u""));
    EXPECT_FALSE(IsAllDigits(u"12a"));
    EXPECT_TRUE(IsEmptyText(nullptr));
    EXPECT_TRUE(IsEmptyText(u""));
    EXPECT_FALSE(IsEmptyText(u" "));

    WCHAR wide[CP932_TO_WIDE_CHARS];
    const std::string name = Platform::Utf16ToCp932(u"タルヴォレクス.var");
    EXPECT_EQ(std::u16string(Cp932ToWide(wide, name.c_str())), u"タルヴォレクス.var");
    const std::string tooLong(2000, 'a');
    Cp932ToWide(wide, tooLong.c_str());
    EXPECT_EQ(wide[CP932_TO_WIDE_CHARS - 1], 0);
}

TEST(StringUtilityTest, CountedCp932TextIsCutAt1024Characters) {
    WCHAR wide[CP932_TO_WIDE_CHARS];
    // The tail follows the ten bytes of the five characters directly, so only the count can end
    // the text there.
    const std::string text = Platform::Utf16ToCp932(u"灯守りの夜") + "tail";
    // Only the counted bytes: the text needs no terminator, and stale characters are cleared.
    EXPECT_EQ(std::u16string(CpToWide1024(wide, text.data(), 10)), u"灯守りの夜");
    EXPECT_EQ(std::u16string(CpToWide1024(wide, text.data(), 0)), u"");
    // 1027 bytes but 1025 characters: the cut counts characters, which keeps the first two-byte
    // one and drops the second.
    const std::string longer = std::string(1023, 'a') + Platform::Utf16ToCp932(u"灯守");
    CpToWide1024(wide, longer.data(), static_cast<DWORD>(longer.size()));
    EXPECT_EQ(std::u16string(wide), std::u16string(1023, u'a') + u"灯");
    EXPECT_EQ(CpToWide1024(nullptr, text.data(), 4), nullptr);
}

}  // namespace
