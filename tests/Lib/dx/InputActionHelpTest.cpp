/*
 * Looks up action masks and checks the label and description each one gives: one action's bit
 * finds its texts, zero has an entry of its own, and a bit without an action or two bits together
 * give "unknown" for both.
 */
#include "Lib/dx/InputActionHelp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(InputActionHelpTest, EachActionHasItsTextsAndOthersAreUnknown) {
    const struct {
        ULONGLONG mask;
        std::u16string label;
        std::u16string description;
    } cases[] = {
        {0x1, u"左クリック", u""},
        {0x80, u"決定", u"決定します。"},
        {0x10000, u"ウインドウの表示/消去", u"ウインドウ類の表示/消去を行います。"},
        {0x800000, u"クイックロード", u"クイックロードを行います。"},
        {0, u"なし", u""},
        {0x20000, u"unknown", u"unknown"},  // a bit without an action
        {0x18, u"unknown", u"unknown"},     // two actions at once
    };
    for (const auto& c : cases) {
        const SInputActionHelp& help = FindInputActionHelp(c.mask);
        EXPECT_EQ(help.label, c.label) << c.mask;
        EXPECT_EQ(help.description, c.description) << c.mask;
    }
}

}  // namespace
