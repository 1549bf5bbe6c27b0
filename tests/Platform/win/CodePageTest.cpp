/*
 * Checks conversion between UTF-16 and cp932, through the Platform helpers and then through the
 * Windows calls, including input that cannot be mapped, buffer sizes and the last error.
 */
#include "Platform/win/CodePage.h"

#include <gtest/gtest.h>

#include "Platform/win/WinError.h"

namespace {

TEST(CodePageTest, Cp932RoundTripsJapaneseNames) {
    const std::u16string name = u"タルヴォレクス.var";
    const std::string bytes = Platform::Utf16ToCp932(name);
    EXPECT_EQ(bytes, "\x83\x5e\x83\x8b\x83\x94\x83\x48\x83\x8c\x83\x4e\x83\x58.var");
    EXPECT_EQ(Platform::Cp932ToUtf16(bytes), name);
}

TEST(CodePageTest, UnmappableAndMalformedBecomeQuestionMarks) {
    EXPECT_EQ(Platform::Utf16ToCp932(u"a\U0001F600b"), "a?b");  // one '?' for the surrogate pair
    EXPECT_EQ(Platform::Utf16ToCp932(u"a\xD800"), "a?");        // a lone surrogate
    EXPECT_EQ(Platform::Cp932ToUtf16("a\x83"), u"a?");          // a lead byte with no trail
    EXPECT_EQ(Platform::Cp932ToUtf16("\xA0z"), u"?z");          // a byte that is no character
}

TEST(CodePageTest, WindowsConversionCalls) {
    const char* text =
        "\x83\x5e"
        "x";
    // An output size of 0 only asks for the room needed: one unit for the two-byte タ, one for x,
    // one for the terminator.
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, nullptr, 0), 3);  // with the terminator
    WCHAR wide[3];
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, wide, 3), 3);
    EXPECT_EQ(std::u16string(wide), u"タx");
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    char narrow[8];
    // With an explicit length no terminator is written, so the string below is built from a count
    // of 3.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"タx", 2, narrow, 8, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(narrow, 3),
              "\x83\x5e"
              "x");
    // Code page 1252 is refused, even for plain ASCII.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"x", 1, narrow, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
