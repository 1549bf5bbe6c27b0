/*
 * Checks the default text style, the scaling of font sizes by level, and the translation of size
 * and colour codes. The last two run through tables of input and expected output. The code
 * resolvers report an unknown code by returning false, yet still overwrite the output, so both
 * results are compared.
 */
#include "Common/TextControl/TextStyle.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"

namespace {

TEST(TextStyleTest, DefaultsAreFontZeroSize24WhiteWithAShadow) {
    TestSupport::LogCapture log;
    STextFieldStyle style{};
    // Set beforehand to show that the defaults leave the text and the placement alone.
    style.text = u"kept";
    style.placement = 0x38;
    ASSERT_EQ(InitDefaultTextStyle(&style, 0), S_OK);
    EXPECT_EQ(style.fontId, 0u);
    EXPECT_EQ(style.size, 24);
    EXPECT_EQ(style.weight, 0);
    EXPECT_EQ(std::u16string_view(style.text), u"kept");
    EXPECT_EQ(style.placement, 0x38u);
    const STextCharStyle& c = style.charStyle;
    EXPECT_EQ(c.colour, 0xFFFFFFu);
    EXPECT_EQ(c.flags, TEXT_CHAR_SHADOW);
    EXPECT_EQ(c.quality, 5);
    EXPECT_EQ(c.shadowX, 1);
    EXPECT_EQ(c.shadowY, 1);
    EXPECT_EQ(c.shadowColour, 0u);
    EXPECT_EQ(c.shadowAlpha, 255);
    EXPECT_EQ(c.edgeX, 0);
    EXPECT_EQ(c.edgeAlpha, 255);
    EXPECT_EQ(c.fixedCellHeight, 0);
    EXPECT_EQ(InitDefaultTextStyle(nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(InitDefaultTextStyle(&style, 1), E_INVALIDARG);
    EXPECT_EQ(InitDefaultCharStyle(&style.charStyle, 2), E_INVALIDARG);
}

TEST(TextStyleTest, SizeLevelsScaleAndTruncate) {
    // The result is cut toward zero: 11 at level 3 is 8.25 and gives 8, -7 at level 2 is -3.5 and
    // gives -3. Levels 0 and 1 scale alike, as do 7 and 9.
    const struct {
        int size;
        DWORD level;
        int scaled;
    } cases[] = {{24, 5, 36}, {24, 0, 6},  {24, 1, 6},  {24, 4, 24},
                 {24, 7, 72}, {24, 9, 72}, {-7, 2, -3}, {11, 3, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(ScaleFontSize(c.size, c.level), c.scaled) << c.size << " at " << c.level;
}

TEST(TextStyleTest, SizeAndColourCodes) {
    TestSupport::LogCapture log;
    // Codes -2 and -3 pick the two sizes passed in, 20 and 30. Code -1 is known but also gives 0,
    // so only the return value tells it from a refused code.
    const struct {
        int code;
        bool known;
        int size;
    } sizes[] = {{1, true, 5},   {7, true, 60}, {-1, true, 0}, {-2, true, 20},
                 {-3, true, 30}, {0, false, 0}, {8, false, 0}, {-4, false, 0}};
    for (const auto& c : sizes) {
        int size = 99;
        EXPECT_EQ(ResolveFontSizeCode(&size, 20, 30, c.code), c.known) << c.code;
        EXPECT_EQ(size, c.size) << c.code;
    }
    // 0xFF000001 and 0xFF000002 pick the two colours passed in. 0xFF000000 is accepted with the
    // same 0xFFFFFFFF that refused codes leave.
    const struct {
        DWORD code;
        bool known;
        DWORD colour;
    } colours[] = {{0x00FF00, true, 0x00FF00},     {0xFFFFFF, true, 0xFFFFFF},
                   {0xFF000000, true, 0xFFFFFFFF}, {0xFF000001, true, 0x112233},
                   {0xFF000002, true, 0x445566},   {0xFF000003, false, 0xFFFFFFFF},
                   {0x01000000, false, 0xFFFFFFFF}};
    for (const auto& c : colours) {
        DWORD colour = 0x99;
        EXPECT_EQ(ResolveColourCode(&colour, 0x112233, 0x445566, c.code), c.known) << std::hex << c.code;
        EXPECT_EQ(colour, c.colour) << std::hex << c.code;
    }
    EXPECT_TRUE(log.HasRecord("error : size code 0"));
}

}  // namespace
