/*
 * Checks that MsgBox formats its text, logs it and shows it, by putting a hook in place of the
 * real box. The hook captures local variables by reference, so each test removes it right after
 * the call.
 */
#include "Lib/app/MsgBox.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/win/CodePage.h"
#include "tests/support/LogLines.h"

namespace {

TEST(MsgBoxTest, LogsTheTextAndShowsItWithTheDefaultCaption) {
    TestSupport::LogCapture log;
    std::u16string shown, caption;
    UINT type = 0;
    Platform::SetMessageBoxHook([&](HWND, std::u16string_view t, std::u16string_view c, UINT ty) {
        // The views do not own their text, so it is copied into strings that outlive the call.
        shown = t;
        caption = c;
        type = ty;
        return IDNO;
    });
    // IDNO comes from the hook and must be passed through; the null caption selects the default
    // one.
    EXPECT_EQ(MsgBox(nullptr, MB_YESNO | MB_ICONQUESTION, nullptr, u"%s : %u", u"セーブ", 3u), IDNO);
    Platform::SetMessageBoxHook(nullptr);
    EXPECT_EQ(shown, u"セーブ : 3");
    EXPECT_EQ(caption, u"Orvia");
    EXPECT_EQ(type, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LOG_REPORT);
    // A find from the end limited to position 0 is a test for the prefix.
    EXPECT_EQ(log.Lines()[0].text.rfind("MsgBox(0) : ", 0), 0u);
    EXPECT_TRUE(log.HasRecord("セーブ : 3"));  // and into the log file
}

TEST(MsgBoxTest, LongTextIsCutAtTheLimit) {
    TestSupport::LogCapture log;
    std::u16string text(3000, u'a');
    // The running alphabet makes a cut or gap in the wrong place visible, which 3000 equal letters
    // would hide.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<WCHAR>(u'a' + i % 26);
    std::u16string shown;
    Platform::SetMessageBoxHook([&](HWND, std::u16string_view t, std::u16string_view, UINT) {
        shown = t;
        return IDOK;
    });
    EXPECT_EQ(MsgBox(nullptr, MB_OK, u"caption", u"%s", text), IDOK);
    Platform::SetMessageBoxHook(nullptr);
    EXPECT_EQ(shown, text.substr(0, MSGBOX_MAX_TEXT));
    EXPECT_TRUE(TestSupport::CountLines(log, "STRSAFE_E_INSUFFICIENT_BUFFER") > 0);
    EXPECT_TRUE(TestSupport::CountLines(log, "MsgBox(0) : [0x") > 0);
    EXPECT_GT(TestSupport::CountLines(log, Platform::Utf16ToUtf8(text.substr(0, 500))),
              0u);  // as far as the log keeps
}

}  // namespace
