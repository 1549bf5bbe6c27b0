/*
 * Checks how FormatString treats its count, its destination, text that does not fit and a
 * mismatched argument, reusing one eight-character buffer.
 */
#include "Lib/user/FormatString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(FormatStringTest, BufferRules) {
    WCHAR buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(FormatString(buffer, 0, u"abc"), E_INVALIDARG);
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(FormatString(buffer, 0x80000000u, u"abc"), E_INVALIDARG);
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(FormatString(nullptr, 8, u"abc"), E_INVALIDARG);

    // The joined text has 10 characters; seven and the terminator fit.
    EXPECT_EQ(FormatString(buffer, 8, u"%s%s", u"data\\", u"x.arc"), MakeHr(0x8007007A));
    EXPECT_EQ(std::u16string(buffer), u"data\\x.");  // cut at count - 1, terminated

    EXPECT_EQ(FormatString(buffer, 8, u"count=%u", 7u), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"count=7");

    // An integer offered to %s is refused.
    EXPECT_EQ(FormatString(buffer, 8, u"%s", 3), E_INVALIDARG);
}

}  // namespace
