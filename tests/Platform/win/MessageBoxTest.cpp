#include "Platform/win/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/win/DebugOutput.h"
#include "tests/support/ScopedEnv.h"

namespace {

using TestSupport::CScopedEnv;

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetDebugOutputSink([this](std::u16string_view line) { m_lines.emplace_back(line); });
    }
    void TearDown() override {
        Platform::SetDebugOutputSink(nullptr);
        Platform::SetMessageBoxHook(nullptr);
    }

    // No box may open in a test, whatever display the machine has.
    CScopedEnv m_driver{"SDL_VIDEODRIVER", "offscreen"};
    CScopedEnv m_answers{"TALVONEX_MSGBOX_ANSWERS", nullptr};
    std::vector<std::u16string> m_lines;
};

TEST_F(MessageBoxTest, HookAnswersAndTheTextIsLogged) {
    std::u16string seenText, seenCaption;
    UINT seenType = 0;
    Platform::SetMessageBoxHook([&](HWND, std::u16string_view text, std::u16string_view caption, UINT type) {
        seenText = text;
        seenCaption = caption;
        seenType = type;
        return IDNO;
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"セーブデータが壊れています。\n初期化しますか？", u"Orvia",
                          MB_YESNO | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(seenText, u"セーブデータが壊れています。\n初期化しますか？");
    EXPECT_EQ(seenCaption, u"Orvia");
    EXPECT_EQ(seenType, MB_YESNO | MB_ICONQUESTION);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0], u"MessageBox [Orvia] type=0x24: セーブデータが壊れています。\n初期化しますか？\n");
}

TEST_F(MessageBoxTest, ScriptedAnswersAreTakenInOrderThenTheDefault) {
    CScopedEnv answers("TALVONEX_MSGBOX_ANSWERS", "yes, No ,2,bogus");
    const UINT type = MB_YESNOCANCEL | MB_DEFBUTTON3;
    EXPECT_EQ(MessageBoxW(nullptr, u"1", u"c", type), IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"2", u"c", type), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"3", u"c", type), IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, u"4", u"c", type), IDCANCEL);  // not understood: the default
    EXPECT_EQ(MessageBoxW(nullptr, u"5", u"c", MB_YESNO | MB_DEFBUTTON2), IDNO);  // all taken
    EXPECT_EQ(m_lines.size(), 6u);  // five boxes and the answer not understood

    // A new list starts again.
    CScopedEnv again("TALVONEX_MSGBOX_ANSWERS", "retry");
    EXPECT_EQ(MessageBoxW(nullptr, u"6", u"c", MB_RETRYCANCEL), IDRETRY);
}

TEST_F(MessageBoxTest, DefaultButtonPerType) {
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK},  // no second button: the first
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, IDNO},
        {MB_RETRYCANCEL | MB_ICONERROR, IDRETRY},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageBoxW(nullptr, u"text", nullptr, c.type), c.answer) << std::hex << c.type;
    }
    ASSERT_FALSE(m_lines.empty());
    EXPECT_EQ(m_lines[0], u"MessageBox [Error] type=0x0: text\n");
}

}  // namespace
