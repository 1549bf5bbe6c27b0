#include "Lib/app/MsgBox.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/LogCapture.h"

namespace {

TEST(MsgBox, LogsTheTextAndShowsItWithTheDefaultCaption) {
    CLogCapture log;
    std::u16string shown, caption;
    UINT type = 0;
    Platform::SetMessageBoxHook([&](HWND, std::u16string_view t, std::u16string_view c, UINT ty) {
        shown = t;
        caption = c;
        type = ty;
        return IDNO;
    });
    EXPECT_EQ(MsgBox(nullptr, MB_YESNO | MB_ICONQUESTION, nullptr, u"%s : %u", u"セーブ", 3u), IDNO);
    Platform::SetMessageBoxHook(nullptr);
    EXPECT_EQ(shown, u"セーブ : 3");
    EXPECT_EQ(caption, u"Orvia");
    EXPECT_EQ(type, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LOG_REPORT);
    EXPECT_EQ(log.Lines()[0].text.rfind(u"MsgBox(0) : ", 0), 0u);
    EXPECT_TRUE(log.Has(u"セーブ : 3"));
}

TEST(MsgBox, LongTextIsCutAtTheLimit) {
    CLogCapture log;
    std::u16string text(3000, u'a');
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
    EXPECT_TRUE(log.Has(u"STRSAFE_E_INSUFFICIENT_BUFFER"));
    EXPECT_TRUE(log.Has(u"MsgBox(0) : [0x"));
    EXPECT_TRUE(log.Has(text.substr(0, 500)));  // the log keeps the text as far as its own limit
}

}  // namespace
