#include "Platform/win/Format.h"

#include "Platform/win/WinError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Platform/win/CodePage.h"

namespace {

using Platform::Format;

// Both sides are compared as UTF-8, so a failed check prints them as narrow text.
std::string U8(const std::u16string& s) {
    return Platform::Utf16ToUtf8(s);
}

TEST(FormatTest, ConversionsAsWindowsWidePrintfGivesThem) {
    const std::u16string wide = u"タルヴォレクス";
    const char16_t buffer[] = u"buf";
    // A '*' takes its width from the arguments first, so 4 and 7 give "0007". Plain %u keeps 32
    // bits, turning -1 into 4294967295, while %I64u and %lld keep values beyond that.
    struct Case {
        std::u16string got;
        std::u16string want;
    } cases[] = {
        {Format(u"%08x", MakeHr(0x8007049C)), u"8007049c"},
        {Format(u"%08X", 0x1234u), u"00001234"},
        {Format(u"%0*u", 4, 7), u"0007"},
        {Format(u"%s", wide), wide},
        {Format(u"%s|%s", buffer, u"lit"), u"buf|lit"},
        {Format(u"%hs", "narrow"), u"narrow"},
        {Format(u"%S", "narrow"), u"narrow"},
        {Format(u"%hs", "\x83\x5e"), u"タ"},  // narrow texts are cp932
        {Format(u"%d %i", -5, 12), u"-5 12"},
        {Format(u"%u", -1), u"4294967295"},  // 32-bit unless a size says otherwise
        {Format(u"%I64u", 0x123456789ull), u"4886718345"},
        {Format(u"%lld", -0x123456789ll), u"-4886718345"},
        {Format(u"%.2f%s", 1.5, u"K"), u"1.50K"},
        {Format(u"%c%c", u'あ', 65), u"あA"},
        {Format(u"%-4s|%4s|", u"ab", u"cd"), u"ab  |  cd|"},
        {Format(u"%.3s", u"abcdef"), u"abc"},
        {Format(u"100%%"), u"100%"},
        {Format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {Format(u"%2u:%02u", 3u, 4u), u" 3:04"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(c.got), U8(c.want));
}

TEST(FormatTest, MismatchedOrMissingArgumentsWriteNothingForThatConversion) {
    Platform::FormatStatus status;
    const Platform::FormatArg number[] = {42};
    EXPECT_EQ(U8(Platform::FormatToString(u"[%s]", number, &status)), "[]");
    EXPECT_EQ(status, Platform::FormatStatus::BadFormat);

    const Platform::FormatArg text[] = {u"x"};
    EXPECT_EQ(U8(Platform::FormatToString(u"[%d]", text, &status)), "[]");
    EXPECT_EQ(status, Platform::FormatStatus::BadFormat);

    // The first %u uses up the only argument; the second writes nothing, but the text around it is
    // kept.
    EXPECT_EQ(U8(Platform::FormatToString(u"[%u][%u]", number, &status)), "[42][]");
    EXPECT_EQ(status, Platform::FormatStatus::BadFormat);

    int target = 0;
    const Platform::FormatArg pointer[] = {&target};
    EXPECT_EQ(U8(Platform::FormatToString(u"%n", pointer, &status)), "");
    EXPECT_EQ(status, Platform::FormatStatus::BadFormat);
    // %n is refused even with a fitting pointer, and nothing is stored through it.
    EXPECT_EQ(target, 0);
}

TEST(FormatTest, HugeWidthsAreBounded) {
    const std::u16string s = Format(u"%*d", 1 << 30, 1);
    EXPECT_LE(s.size(), 4096u);
    EXPECT_EQ(s.back(), u'1');

    // Negative '*' widths align left, the most negative ones included.
    const std::u16string fromMin = Format(u"%*d|", INT64_MIN, 1);
    // The width is cut to 4096, and the bar after it makes 4097.
    EXPECT_EQ(fromMin.size(), 4097u);
    EXPECT_EQ(fromMin.substr(0, 2), u"1 ");
    // UINT64_MAX - 3 has the same 64 bits as -4, so "ab" is padded on the right to four.
    EXPECT_EQ(U8(Format(u"%*s|", UINT64_MAX - 3, u"ab")), "ab  |");  // as the width -4
    EXPECT_EQ(U8(Format(u"%*u|", -3, 7u)), "7  |");
}

}  // namespace
