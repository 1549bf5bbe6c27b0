/*
 * Drives CInputPlus frame by frame with key messages, injected system keys, mouse points and a
 * fake pad, and checks what the bound actions then report. A frame is ClearPressed followed by
 * Update, which turns the input gathered since the last frame into down, pressed, repeat, released
 * and analog states. Injected keys and clicks must be pumped through a window before the Update
 * that is to see them. The keyboard state and the time source lie outside the CInputPlus objects,
 * so tests that change them put them back.
 */
#include "Lib/dx/InputPlus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Lib/dx/DirectInput.h"
#include "Platform/input/Keyboard.h"
#include "Platform/win/Accelerator.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WinMessage.h"
#include "Platform/win/WinTime.h"
#include "Platform/win/WindowTestHooks.h"
#include "tests/support/WindowKit.h"

namespace {

constexpr DWORD FRAME_MS = 16;

// Packs a point as a mouse message does, x in the low word and y in the high word. Going through
// WORD keeps the sign bits of a negative x out of y: Point(-50, 700) is 0x02BCFFCE.
DWORD Point(int x, int y) {
    return static_cast<DWORD>(static_cast<WORD>(y)) << 16 | static_cast<WORD>(x);
}

// A pad whose bytes the test sets.
class CFakePad : public IJoyStick {
public:
    // Both arrays are filled even when m_readable is false, so a caller has to go by the result to
    // notice a failed read.
    bool GetState(BYTE state[64], BYTE analog[64]) override {
        std::memcpy(state, m_state, 64);
        std::memcpy(analog, m_analog, 64);
        return m_readable;
    }
    // The level and the down bit are set separately, so a test can give a code a level while its
    // button stays up.
    void Set(BYTE code, BYTE analog, bool down) {
        m_analog[code] = analog;
        m_state[code] = down ? 0x80 : 0;
    }
    bool m_readable = true;

private:
    BYTE m_state[64] = {};
    BYTE m_analog[64] = {};
};

class InputPlusTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_input.SetClientSize(800, 600);
        m_input.SetRepeatDelays(400, 33);
        m_input.AddBindingKey(INPUT_LEFT_CLICK, INPUT_DEVICE_KEYBOARD, VK_LBUTTON);
        m_input.AddBindingKey(INPUT_DECIDE, INPUT_DEVICE_KEYBOARD, VK_RETURN);
        // The point lies inside the 800 by 600 client area, without which a mouse button would not
        // count as down.
        m_input.SetMousePosition(Point(100, 100));
    }
    // What Update finds stays readable until the next Frame call clears it, so checks belong
    // between two calls. The first argument of Update says that the window is active.
    void Frame(DWORD elapsed = FRAME_MS, bool justActivated = false, bool readPads = false,
               bool ignoreSliders = false) {
        m_input.ClearPressed();
        m_input.Update(true, justActivated, elapsed, readPads, ignoreSliders);
    }

    CInputPlus m_input;
};

// Enter held on the keyboard, as the system keyboard state reports it.
TEST_F(InputPlusTest, AHeldKeyRepeatsAfterTheFirstDelayThenEveryRepeatDelay) {
    // In the first case 25 frames of 16 ms make the 400 ms of the first delay, and then every
    // third frame repeats, since two frames give 32 ms and three give 48. In the second, the 5000
    // ms frame counts as 1000, short of 1500, and frame 2 brings 2000 and a repeat. The 500 ms
    // left over are dropped, so the next repeat needs 16 + 16 + 16 ms and comes at frame 5.
    const struct {
        DWORD first;
        DWORD next;
        std::vector<DWORD> frames;    // the frame times after the press frame
        std::vector<size_t> repeats;  // frames (0 the press) with pressed-or-repeat
    } cases[] = {
        {400, 33, std::vector<DWORD>(34, FRAME_MS), {0, 25, 28, 31, 34}},
        // A long frame counts as 1000 ms; a step's remainder is not carried.
        {1500, 33, {5000, 1000, 16, 16, 16}, {0, 2, 5}},
    };
    TestSupport::CRecordingWindow window;
    // Enter stays down through both cases. Each case builds a new CInputPlus, which sees the held
    // key as a fresh press in its frame 0.
    ASSERT_TRUE(Platform::InjectKey(window.Handle(), VK_RETURN, true));
    window.Pump();
    for (const auto& c : cases) {
        CInputPlus input;
        input.SetClientSize(800, 600);
        input.SetRepeatDelays(c.first, c.next);
        input.AddBindingKey(INPUT_DECIDE, INPUT_DEVICE_KEYBOARD, VK_RETURN);
        std::vector<size_t> repeats;
        // Frame 0 is the press and has no entry in c.frames, so the loop runs once more than there
        // are entries and frame n takes the time at n - 1.
        for (size_t frame = 0; frame <= c.frames.size(); ++frame) {
            input.ClearPressed();
            input.Update(true, false, frame == 0 ? FRAME_MS : c.frames[frame - 1], false, false);
            EXPECT_TRUE(input.IsDown(INPUT_DECIDE)) << frame;
            EXPECT_EQ(input.IsPressed(INPUT_DECIDE), frame == 0) << frame;
            if (input.IsPressedOrRepeat(INPUT_DECIDE)) repeats.push_back(frame);
        }
        EXPECT_EQ(repeats, c.repeats) << c.first;
        // Inactive, every key reads up: the held key is released.
        input.ClearPressed();
        input.Update(false, false, FRAME_MS, false, false);
        EXPECT_FALSE(input.IsDown(INPUT_DECIDE));
        EXPECT_TRUE(input.IsReleased(INPUT_DECIDE));
    }
    // Each CInputPlus here sees the same system key, so leaving Enter down could start a later
    // test in this process with a held key.
    Platform::InjectKey(window.Handle(), VK_RETURN, false);
    window.Pump();
}

TEST_F(InputPlusTest, AKeySeenOnlyAsAKeyDownMessageIsPressedForOneFrame) {
    m_input.PressKey(VK_RETURN);
    m_input.PressKey(256);  // no such key
    Frame();
    EXPECT_TRUE(m_input.IsDown(INPUT_DECIDE));
    EXPECT_TRUE(m_input.IsPressed(INPUT_DECIDE));
    EXPECT_TRUE(m_input.IsPressedOrRepeat(INPUT_DECIDE));
    EXPECT_FALSE(m_input.IsReleased(INPUT_DECIDE));
    // No new message came and the system keyboard does not hold the key, so this frame finds it up
    // and reports the release.
    Frame();
    EXPECT_FALSE(m_input.IsDown(INPUT_DECIDE));
    EXPECT_FALSE(m_input.IsPressed(INPUT_DECIDE));
    EXPECT_TRUE(m_input.IsReleased(INPUT_DECIDE));
    Frame();
    // A release lasts one frame too: the mask of all released actions is empty again.
    EXPECT_EQ(m_input.GetReleased(), 0u);
}

// A press and release taken from the queue between two frames, whichever way the loop handled the
// message (a plain key, a system key, a key an accelerator took, a click), is pressed in the next
// frame and released in the one after: it counts once.
TEST_F(InputPlusTest, ATapBetweenTwoFramesCountsOnce) {
    TestSupport::CRecordingWindow window;
    const ACCEL rows[] = {{FVIRTKEY, VK_F1, 1}};
    HACCEL accelerators = CreateAcceleratorTableW(rows, 1);
    ASSERT_NE(accelerators, nullptr);
    const struct {
        const char* what;
        UINT key;
    } taps[] = {{"a plain key", VK_SPACE}, {"a system key", VK_F10}, {"an accelerator", VK_F1}, {"a click", VK_LBUTTON}};
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.what);
        CInputPlus input;
        input.SetClientSize(800, 600);
        input.SetMousePosition(Point(100, 100));
        input.AddBindingKey(INPUT_SKIP_MODE, INPUT_DEVICE_KEYBOARD, tap.key);
        BYTE stale[256];
        // Drains the taps recorded before this case, since a leftover one could show up as a press
        // in the frames below.
        Platform::TakeKeyTaps(stale);
        // This first Update runs with the key up, so the press found later is a change from a
        // known state.
        input.Update(true, false, FRAME_MS, false, false);
        if (tap.key == VK_LBUTTON) {
            ASSERT_TRUE(Platform::InjectMouseButton(window.Handle(), 1, true, 100, 100));
            ASSERT_TRUE(Platform::InjectMouseButton(window.Handle(), 1, false, 100, 100));
        } else {
            ASSERT_TRUE(Platform::InjectKey(window.Handle(), tap.key, true));
            ASSERT_TRUE(Platform::InjectKey(window.Handle(), tap.key, false));
        }
        // Down and up are both handled here, before any Update, so the system key state alone
        // would show nothing. F1 is the key that the accelerator table takes.
        window.Pump(accelerators);
        std::vector<std::pair<bool, bool>> frames;  // pressed, released
        for (int frame = 0; frame < 3; ++frame) {
            input.ClearPressed();
            input.Update(true, false, FRAME_MS, false, false);
            frames.emplace_back(input.IsPressed(INPUT_SKIP_MODE), input.IsReleased(INPUT_SKIP_MODE));
        }
        EXPECT_EQ(frames, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {false, false}}));
    }
    DestroyAcceleratorTable(accelerators);

    // A held key's last auto-repeat, taken with its release, is no new press: it is released.
    CInputPlus held;
    held.AddBindingKey(INPUT_SKIP_MODE, INPUT_DEVICE_KEYBOARD, VK_SPACE);
    ASSERT_TRUE(Platform::InjectKey(window.Handle(), VK_SPACE, true));
    window.Pump();
    held.Update(true, false, FRAME_MS, false, false);
    ASSERT_TRUE(held.IsPressed(INPUT_SKIP_MODE));
    // The repeat and the release are both queued before one Pump, as in the taps above. What
    // differs is that the key was already down in the last frame, so the pair must end the hold
    // instead of starting a press.
    ASSERT_TRUE(Platform::InjectKey(window.Handle(), VK_SPACE, true, true));
    ASSERT_TRUE(Platform::InjectKey(window.Handle(), VK_SPACE, false));
    window.Pump();
    held.ClearPressed();
    held.Update(true, false, FRAME_MS, false, false);
    EXPECT_TRUE(held.IsReleased(INPUT_SKIP_MODE));
}

TEST_F(InputPlusTest, TheClickThatActivatesTheWindowIsHeldNotPressed) {
    m_input.PressMouseButton(WM_LBUTTONDOWN);
    m_input.PressKey(VK_RETURN);
    // Enter goes down in the same frame as the button, which shows that justActivated holds back
    // the press of the button alone.
    Frame(FRAME_MS, true);
    EXPECT_TRUE(m_input.IsDown(INPUT_LEFT_CLICK));
    EXPECT_FALSE(m_input.IsPressed(INPUT_LEFT_CLICK));
    EXPECT_TRUE(m_input.IsPressed(INPUT_DECIDE)) << "only mouse buttons lose their press";
}

TEST_F(InputPlusTest, OutsideTheClientTheButtonsDropWhileAHeldClickClampsThePoint) {
    // No click held: the point is taken as it is, and a button there is not down.
    m_input.SetMousePosition(Point(900, 100));
    EXPECT_EQ(m_input.GetMouseX(), 900);
    m_input.PressMouseButton(WM_LBUTTONDOWN);
    Frame();
    EXPECT_FALSE(m_input.IsDown(INPUT_LEFT_CLICK));

    m_input.SetMousePosition(Point(100, 100));
    m_input.PressMouseButton(WM_LBUTTONDOWN);
    Frame();
    ASSERT_TRUE(m_input.IsDown(INPUT_LEFT_CLICK));
    // The client is 800 by 600, so a dragged point is kept within 0 to 799 and 0 to 599. The words
    // have to be read back as signed: 0xFFCE is -50 and clamps to 0, whereas 65486 would clamp to
    // 799. No Frame runs between the drags, so the click found by the Update above stays held for
    // all of them.
    const struct {
        int x, y;
        INT keptX, keptY;
    } drags[] = {{-50, 700, 0, 599}, {900, -3, 799, 0}, {400, 300, 400, 300}};
    for (const auto& d : drags) {
        m_input.SetMousePosition(Point(d.x, d.y));
        EXPECT_EQ(m_input.GetMouseX(), d.keptX) << d.x;
        EXPECT_EQ(m_input.GetMouseY(), d.keptY) << d.y;
    }
}

TEST_F(InputPlusTest, PadBytesGiveActionsAndAnalogLevelsThroughTheirBindings) {
    CFakePad pad;
    ASSERT_TRUE(m_input.SetJoystick(3, &pad));
    // Valid slots run from 0 to INPUT_PAD_SLOTS - 1. The number of a pad's device in a binding is
    // its slot plus one.
    EXPECT_FALSE(m_input.SetJoystick(INPUT_PAD_SLOTS, &pad));
    EXPECT_FALSE(m_input.SetJoystick(0, nullptr));
    const BYTE slot4 = 4;  // the device of slot 3
    m_input.AddBindingKey(INPUT_UP, slot4, 3);
    m_input.AddBindingKey(INPUT_DOWN, slot4, 2);
    m_input.AddBindingKey(INPUT_CANCEL, slot4, 32);
    m_input.AddBindingKey(INPUT_CANCEL, INPUT_DEVICE_KEYBOARD, VK_ESCAPE);  // two keys, one action
    m_input.AddBindingKey(INPUT_FAST_FORWARD, slot4, 12);                   // slider 1
    m_input.AddBindingKey(INPUT_MENU, INPUT_DEVICE_XINPUT_FIRST, 10);       // kept, never matches
    EXPECT_FALSE(m_input.AddBindingKey(INPUT_MENU, INPUT_DEVICE_LIMIT, 0));
    EXPECT_FALSE(m_input.AddBinding(INPUT_MENU, nullptr));

    // Code 3 has a level but its button is up, so INPUT_UP reads as not down below and still gives
    // 50 as its level.
    pad.Set(3, 50, false);
    pad.Set(2, 200, true);
    pad.Set(12, 255, true);
    pad.Set(32, 0, true);
    pad.Set(10, 255, true);  // serves XInput code 10 on no device
    m_input.PressKey(VK_RETURN);
    Frame(FRAME_MS, false, true, true);
    EXPECT_TRUE(m_input.IsDown(INPUT_DOWN));
    EXPECT_FALSE(m_input.IsDown(INPUT_UP));
    EXPECT_TRUE(m_input.IsPressed(INPUT_CANCEL));
    EXPECT_FALSE(m_input.IsDown(INPUT_FAST_FORWARD)) << "slider input is off";
    EXPECT_FALSE(m_input.IsDown(INPUT_MENU));
    EXPECT_EQ(m_input.GetAnalog(INPUT_DOWN), 200);
    EXPECT_EQ(m_input.GetAnalog(INPUT_UP | INPUT_DOWN), 50) << "the lowest bit's level";
    EXPECT_EQ(m_input.GetAnalog(INPUT_DECIDE), 0) << "a key has no level";
    EXPECT_TRUE(m_input.IsDown(INPUT_DECIDE));
    EXPECT_EQ(m_input.GetAnalog(0), 0);

    Frame(FRAME_MS, false, true, false);
    // The slider's byte was already down in the last frame, but it was ignored there and read as
    // up. Turning slider input on therefore counts as a new press.
    EXPECT_TRUE(m_input.IsPressed(INPUT_FAST_FORWARD)) << "slider input on";
    // Escape takes over in the very frame in which the pad fails. INPUT_CANCEL stays down because
    // an action is down while any one of its keys is.
    m_input.PressKey(VK_ESCAPE);
    pad.m_readable = false;  // a failed read counts as everything released
    Frame(FRAME_MS, false, true, false);
    EXPECT_TRUE(m_input.IsReleased(INPUT_DOWN));
    EXPECT_TRUE(m_input.IsDown(INPUT_CANCEL)) << "the keyboard key still holds it";

    pad.m_readable = true;
    Frame(FRAME_MS, false, true, false);
    ASSERT_EQ(m_input.GetAnalog(INPUT_DOWN), 200);
    // The fake pad would still answer 200, so the zero below comes from readPads being false: the
    // levels of the last read must not linger.
    Frame(FRAME_MS, false, false, false);  // another pad kind chosen
    EXPECT_EQ(m_input.GetAnalog(INPUT_DOWN), 0);
    EXPECT_FALSE(m_input.IsDown(INPUT_DOWN));
}

TEST(InputPlusIdleTest, IdleTimeRestartsWithMovementAndClicks) {
    // The source captures this variable by reference, so adding to it moves the clock. It is set
    // before the input is created, and the 700 ms below count from the 1000 it reads at that time.
    DWORD now = 1000;
    Platform::SetTimeSource([&now] { return now; });
    CInputPlus input;
    input.SetClientSize(800, 600);
    now += 700;
    input.UpdateIdleTime();
    EXPECT_EQ(input.GetIdleTime(), 700u);
    // A new CInputPlus already has its point at 0, 0, so this is no movement.
    input.SetMousePosition(Point(0, 0));
    EXPECT_EQ(input.GetIdleTime(), 700u) << "the same point";
    input.SetMousePosition(Point(1, 0));
    EXPECT_EQ(input.GetIdleTime(), 0u);
    // Far more than the longest idle time that is reported, so the result stays at INPUT_IDLE_MAX.
    now += 0x30000000;
    input.UpdateIdleTime();
    EXPECT_EQ(input.GetIdleTime(), INPUT_IDLE_MAX);
    input.PressMouseButton(WM_RBUTTONDOWN);
    EXPECT_EQ(input.GetIdleTime(), 0u);
    // The source refers to a local variable of this test and has to go before that variable does.
    Platform::SetTimeSource(nullptr);
}

}  // namespace
