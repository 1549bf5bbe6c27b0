/*
 * Exercises the edit box that captures a key instead of taking typed text. Keyboard input is sent
 * as control messages; pad input comes from virtual joysticks and controllers, read by a timer
 * that the tests advance by hand. After each step the shown name is compared with the captured
 * record. The box has to be attached to an initialised dialog and hold the focus, or the pads are
 * not polled.
 */
#include "Common/SettingScreen/KeyEditBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/SettingScreen/SettingControlIds.h"
#include "Lib/dx/360Controller.h"
#include "Lib/dx/DirectInput.h"
#include "Platform/win/VirtualKey.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PadKit.h"
#include "tests/support/WindowKit.h"

namespace {

using Platform::Ui::CDialogState;
using Platform::Ui::EControlKind;

constexpr WORD kEdit = IDC_KEY_EDIT;

const Platform::Ui::SDialogTemplate kForm{u"", {100, 40}, {{kEdit, EControlKind::Edit, u"", {4, 4, 96, 18}}}};

// A dialog with one edit control, the box attached to it and focused.
class KeyEditBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dialog.Init();
        // Attached with no modifier allowed and no pads, the plainest form; tests that need more
        // attach again with other arguments.
        ASSERT_TRUE(m_box.Attach(&m_dialog, kEdit, 0, nullptr));
        ASSERT_TRUE(m_dialog.SetFocus(kEdit));
    }
    // The default lParam of 1 means one repeat with the previous-state bit clear, a fresh press.
    // Auto-repeat is made by adding KEY_REPEAT_BIT.
    void Key(UINT message, WPARAM vk, LPARAM lParam = 1) { m_dialog.SendControlMessage(kEdit, message, vk, lParam); }
    // One poll of the pads (the box's 50 ms timer).
    void Poll() {
        // The clock moves on by exactly one timer period, so each call makes the poll due once.
        m_now += KEY_EDIT_POLL_MS;
        m_dialog.Tick(m_now);
    }
    std::u16string Text() const { return m_dialog.GetItemText(kEdit); }

    TestSupport::LogCapture m_log;
    CDialogState m_dialog{kForm, nullptr, nullptr};
    CKeyEditBox m_box;
    DWORD m_now = 0;
};

// Typing never reaches the text: a key press shows the key's name, a letter as its capital; Alt
// and F10 come as system keys and are captured all the same, other system keys are not; a
// repeated press changes nothing.
TEST_F(KeyEditBoxTest, KeysShowTheirNamesAndTypingNeverReachesTheBox) {
    EXPECT_EQ(m_dialog.SendControlMessage(kEdit, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
    const struct {
        UINT message;
        WPARAM vk;
        LPARAM lParam;
        const char16_t* text;
        // Text and code are those expected after the step, so a step that must be ignored repeats
        // the values of the one before it: Alt+F4 still shows F10.
        LONG code;
    } steps[] = {
        {WM_KEYDOWN, 'A', 1, u"A", 'A'},
        {WM_CHAR, 'a', 1, u"A", 'A'},
        {WM_KEYDOWN, 'B', 1 | KEY_REPEAT_BIT, u"A", 'A'},  // auto-repeat
        {WM_SYSKEYDOWN, VK_MENU, 1, u"Alt", VK_MENU},
        {WM_SYSKEYDOWN, VK_F10, 1, u"F10", VK_F10},
        {WM_SYSKEYDOWN, VK_F4, 1, u"F10", VK_F10},
        {WM_KEYDOWN, VK_SHIFT, 1, u"Shift", VK_SHIFT},
        {WM_KEYDOWN, VK_RETURN, 1, u"Enter", VK_RETURN},  // Shift held, but no modifier is allowed
        {EM_UNDO, 0, 0, u"Enter", VK_RETURN},
    };
    for (const auto& s : steps) {
        Key(s.message, s.vk, s.lParam);
        EXPECT_EQ(Text(), s.text) << s.message << " " << s.vk;
        EXPECT_EQ(m_box.GetKey().code, s.code) << s.message << " " << s.vk;
        EXPECT_EQ(m_box.GetKey().shift, 0);
    }
}

TEST_F(KeyEditBoxTest, AllowedModifiersAreHeldForTheNextKey) {
    ASSERT_TRUE(m_box.Attach(&m_dialog, kEdit, KEY_EDIT_ALLOW_CTRL | KEY_EDIT_ALLOW_SHIFT, nullptr));
    Key(WM_KEYDOWN, VK_CONTROL);
    EXPECT_EQ(Text(), u"Ctrl") << "a modifier alone is captured as itself";
    Key(WM_KEYDOWN, VK_SHIFT);
    Key(WM_KEYDOWN, 'S');
    EXPECT_EQ(Text(), u"Ctrl+Shift+S");
    // Shift was not released, so the same S now comes with Shift alone.
    Key(WM_KEYUP, VK_CONTROL);
    Key(WM_KEYDOWN, 'S');
    EXPECT_EQ(Text(), u"Shift+S");
}

TEST_F(KeyEditBoxTest, SetModeAndTheSetKeyMessageReplaceTheCapturedKey) {
    Key(WM_KEYDOWN, 'Q');
    m_box.SetMode(KEY_EDIT_MODE_DIRECTINPUT, 0);
    EXPECT_EQ(Text(), u"");
    EXPECT_EQ(m_box.GetKey().code, 0);
    Key(WM_KEYDOWN, 'Q');
    EXPECT_EQ(Text(), u"") << "keyboard keys are ignored on a pad page";
    const SKeyRecord none{KEY_CODE_NONE, 0, 0, 0};
    EXPECT_EQ(m_dialog.SendControlMessage(kEdit, WM_KEYEDIT_SETKEY, 0, reinterpret_cast<LPARAM>(&none)), 1);
    EXPECT_EQ(Text(), u"<未設定>");
    // A null record is refused with 0 and leaves the box as it was, while the record with
    // KEY_CODE_NONE above is accepted and shown as unset.
    EXPECT_EQ(m_dialog.SendControlMessage(kEdit, WM_KEYEDIT_SETKEY, 0, 0), 0);
    EXPECT_EQ(Text(), u"<未設定>");
}

TEST_F(KeyEditBoxTest, DetachGivesTheControlBackAndTheDialogsEndDetaches) {
    EXPECT_EQ(m_dialog.GetControlHook(kEdit), &m_box);
    EXPECT_TRUE(m_dialog.IsControlTimerSet(kEdit, KEY_EDIT_TIMER));
    EXPECT_TRUE(m_box.Detach());
    EXPECT_EQ(m_dialog.GetControlHook(kEdit), nullptr);
    EXPECT_FALSE(m_dialog.IsControlTimerSet(kEdit, KEY_EDIT_TIMER));
    Key(WM_CHAR, 'x');
    EXPECT_EQ(Text(), u"x") << "a plain edit control takes typing";
    ASSERT_TRUE(m_box.Attach(&m_dialog, kEdit, 0, nullptr));
    m_dialog.EndDialog(0);
    EXPECT_FALSE(m_box.IsAttached());
}

// Pads: DirectInput sticks made from virtual joysticks, polled while the box has the focus.
class KeyEditBoxPadTest : public KeyEditBoxTest {
protected:
    void SetUp() override {
        KeyEditBoxTest::SetUp();
        // The joysticks have to exist before Init, which counts the devices. Slots of the sticks
        // array without a pad stay null.
        m_pads[0] = TestSupport::MakeJoystick("first");
        m_pads[1] = TestSupport::MakeJoystick("second");
        ASSERT_EQ(m_di.Init(nullptr, 0), S_OK);
        ASSERT_EQ(m_di.GetDeviceCount(), 2u);
        CJoyStick* sticks[KEY_EDIT_PADS] = {};
        for (DWORD i = 0; i < 2; ++i) {
            ASSERT_TRUE(m_sticks[i].Setup(m_di.GetDevice(i), m_window.Handle(), 0, 0));
            sticks[i] = &m_sticks[i];
        }
        ASSERT_TRUE(m_box.Attach(&m_dialog, kEdit, 0, sticks));
        m_box.SetMode(KEY_EDIT_MODE_DIRECTINPUT, -1);
    }
    void TearDown() override {
        // The sticks use devices obtained from m_di, so they are released before it.
        for (CJoyStick& s : m_sticks)
            s.Release();
        m_di.Release();
    }

    TestSupport::CPadScope m_scope;
    TestSupport::CRecordingWindow m_window;
    std::unique_ptr<Platform::CVirtualPad> m_pads[2];
    CDI m_di;
    CJoyStick m_sticks[2];
};

TEST_F(KeyEditBoxPadTest, TheLowestHeldButtonWinsAndStaysWhileHeld) {
    // The code holds the pad in its upper byte and 32 plus the button index below: button 1 of the
    // first pad is 0x0100 | 33. The shown number counts from one, hence "2".
    m_pads[0]->SetButton(3, true);
    m_pads[0]->SetButton(1, true);
    Poll();
    EXPECT_EQ(m_box.GetKey().code, 0x0100 | 33);
    EXPECT_EQ(Text(), u"ボタン 2");
    m_pads[0]->SetButton(6, true);  // pressed while the first is held
    Poll();
    EXPECT_EQ(Text(), u"ボタン 2");
    m_pads[0]->SetButton(1, false);
    Poll();
    EXPECT_EQ(Text(), u"ボタン 4") << "released, the lowest button still held is taken";
    m_dialog.SetFocus(0);
    m_pads[0]->SetButton(3, false);
    Poll();
    EXPECT_EQ(Text(), u"ボタン 4") << "no poll without the focus";
}

TEST_F(KeyEditBoxPadTest, PadIndexChoosesThePadAndMinusOneTakesTheFirstWithAPress) {
    m_pads[1]->SetButton(2, true);
    Poll();
    EXPECT_EQ(m_box.GetKey().code, 0x0200 | 34) << "any pad: the second, as the first has no press";
    m_pads[0]->SetButton(6, true);
    // Setting the mode again drops the captured key. Otherwise button 2 of the second pad, still
    // held, would keep its place and the order of the pads would not show.
    m_box.SetMode(KEY_EDIT_MODE_DIRECTINPUT, -1);
    Poll();
    EXPECT_EQ(m_box.GetKey().code, 0x0100 | 38) << "both pressed: the first pad in order";
    m_box.SetMode(KEY_EDIT_MODE_DIRECTINPUT, 1);
    Poll();
    EXPECT_EQ(m_box.GetKey().code, 0x0200 | 34) << "pad index 1 polls the second pad only";
}

TEST_F(KeyEditBoxPadTest, XInputTakesTheFirstHeldButtonCode) {
    ASSERT_EQ(LoadUxi(u"/nowhere/"), S_OK);
    const auto controller = TestSupport::MakeController();
    m_box.SetMode(KEY_EDIT_MODE_XINPUT, -1);
    controller->SetButton(Platform::PAD_BUTTON_B, true);
    controller->SetButton(Platform::PAD_BUTTON_START, true);
    Poll();
    // B is held too, but Start comes earlier in the order of the codes, whichever was pressed
    // first.
    EXPECT_EQ(m_box.GetKey().code, 0x2100 | 4);
    EXPECT_EQ(Text(), u"Start");
}

}  // namespace
