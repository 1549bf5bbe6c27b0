/*
 * Drives a controller object through virtual pads and checks what it reports: button bits, scaled
 * analog levels, presses, releases, repeats and the actions a key map makes of them. The fixture
 * loads the pad interface and sets the repeat delays; a typical test then makes a pad, changes it,
 * calls Update once per frame and reads the getters, which describe that last frame. The thread
 * tests also run the poll thread, which samples the pad between frames and leaves what it saw for
 * the next Update. Frame time is an argument, so the repeat test needs no real waiting.
 */
#include "Lib/dx/360Controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Lib/dx/InputPlus.h"
#include "tests/support/PadKit.h"

namespace {

constexpr DWORD BUTTON_A = 0x1000;
constexpr DWORD BUTTON_B = 0x2000;
constexpr DWORD FRAME_MS = 16;

class C360ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // interface that did not load.
        ASSERT_EQ(LoadUxi(u"/nowhere/"), S_OK);
        // The expected frames of the repeat test are worked out from these two delays, in
        // milliseconds; a change here moves them.
        m_controller.SetRepeatDelays(400, 33);
    }

    // Waits (up to 10 s) until the poll thread has seen the button.
    void WaitPolled(DWORD button) {
        // Running into the deadline reports no failure here: the loop just ends, and the caller's
        // later check of the button fails instead.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(m_controller.GetPolledButtons() & button) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Declared before the controller, so it is destroyed after it; pads made inside a test body
    // are gone before either.
    TestSupport::CPadScope m_scope;
    C360Controller m_controller;
};

TEST_F(C360ControllerTest, WithoutAPadEverythingReadsZero) {
    XINPUT_STATE state{};
    EXPECT_EQ(UxiGetState(0, &state), ERROR_DEVICE_NOT_CONNECTED);
    // The null pointer is reported even though no pad is connected, so the argument check comes
    // before the search for a pad.
    EXPECT_EQ(UxiGetState(0, nullptr), ERROR_BAD_ARGUMENTS);
    XINPUT_VIBRATION vibration{1, 1};
    // Unlike reading, setting the vibration succeeds with no pad there.
    EXPECT_EQ(UxiSetState(0, &vibration), ERROR_SUCCESS);
    m_controller.Update(FRAME_MS, false);
    EXPECT_EQ(m_controller.GetButtons(), 0u);
    EXPECT_EQ(m_controller.GetPressed(), 0u);
    for (DWORD i = 0; i < XINPUT_ANALOGS; ++i)
        EXPECT_EQ(m_controller.GetAnalog(i), 0) << i;
}

// The stick levels fit (value - zone) * 255 / (32767 - zone), rounded down, with a zone of 6553.
// For 15291 that is 8738 * 255 / 26214 = 85, and for 15290 it is 84. The direction's button bit
// appears from level 85 on, so these two neighbours pin both the rounding and the threshold.
TEST_F(C360ControllerTest, SticksAndTriggersScaleThroughTheirDeadZones) {
    const auto pad = TestSupport::MakeController();
    const struct {
        Platform::EPadAxis axis;
        SHORT sdl;
        DWORD analog;
        BYTE level;
        DWORD bit;
    } cases[] = {
        {Platform::PAD_AXIS_LEFT_X, -32768, XINPUT_LEFT_STICK_LEFT, 255, 0x40000},
        {Platform::PAD_AXIS_LEFT_X, 15291, XINPUT_LEFT_STICK_RIGHT, 85, 0x80000},  // the first that counts
        {Platform::PAD_AXIS_LEFT_X, 15290, XINPUT_LEFT_STICK_RIGHT, 84, 0},
        {Platform::PAD_AXIS_LEFT_X, 6552, XINPUT_LEFT_STICK_RIGHT, 0, 0},  // inside the dead zone
        {Platform::PAD_AXIS_LEFT_Y, -32768, XINPUT_LEFT_STICK_UP, 255, 0x100000},
        {Platform::PAD_AXIS_LEFT_Y, 32767, XINPUT_LEFT_STICK_DOWN, 255, 0x200000},
        {Platform::PAD_AXIS_RIGHT_X, -32768, XINPUT_RIGHT_STICK_LEFT, 255, 0x400000},
        {Platform::PAD_AXIS_RIGHT_Y, 32767, XINPUT_RIGHT_STICK_DOWN, 255, 0x2000000},
        {Platform::PAD_AXIS_LEFT_TRIGGER, 32767, XINPUT_LEFT_TRIGGER, 255, 0x10000},
        {Platform::PAD_AXIS_RIGHT_TRIGGER, 32767, XINPUT_RIGHT_TRIGGER, 255, 0x20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " at " << c.sdl);
        pad->SetAxis(c.axis, c.sdl);
        m_controller.Update(FRAME_MS, false);
        // Every other analog must stay at 0, so a value leaking into the opposite direction or
        // another stick fails too.
        for (DWORD i = 0; i < XINPUT_ANALOGS; ++i)
            EXPECT_EQ(m_controller.GetAnalog(i), i == c.analog ? c.level : 0) << "analog " << i;
        EXPECT_EQ(m_controller.GetButtons(), c.bit);
        const bool trigger =
            c.axis == Platform::PAD_AXIS_LEFT_TRIGGER || c.axis == Platform::PAD_AXIS_RIGHT_TRIGGER;
        // A trigger rests at -32768 and a stick at 0. Resetting to the wrong one would leave a
        // half-pulled trigger or a fully pushed stick for the next case.
        pad->SetAxis(c.axis, trigger ? -32768 : 0);
    }
    pad->SetAxis(Platform::PAD_AXIS_LEFT_TRIGGER, 32767);
    m_controller.Update(FRAME_MS, false);
    EXPECT_EQ(m_controller.GetConvertedState(4), 32767) << "a full trigger";

    // A dead zone below 1 is kept at 1.
    EXPECT_EQ(m_controller.SetDeadZone(XINPUT_LEFT_STICK_RIGHT, 0), S_OK);
    EXPECT_EQ(m_controller.GetDeadZone(XINPUT_LEFT_STICK_RIGHT), 1);
    // With the zone at 1 the same position as in the table now gives 15290 * 255 / 32766 = 118
    // instead of 85. The left trigger is still fully pulled here, so only this one analog is
    // compared.
    pad->SetAxis(Platform::PAD_AXIS_LEFT_X, 15291);
    m_controller.Update(FRAME_MS, false);
    EXPECT_EQ(m_controller.GetAnalog(XINPUT_LEFT_STICK_RIGHT), 118);
    m_controller.SetDeadZone(XINPUT_LEFT_STICK_RIGHT, 40000);
    // The upper limit is one below 32767, so a fully pushed stick still lies beyond the zone.
    EXPECT_EQ(m_controller.GetDeadZone(XINPUT_LEFT_STICK_RIGHT), 32766);
    EXPECT_EQ(m_controller.SetDeadZone(XINPUT_ANALOGS, 1), E_INVALIDARG);
}

TEST_F(C360ControllerTest, APressAndReleaseBetweenFramesIsSeenByThePollThread) {
    const auto pad = TestSupport::MakeController();
    ASSERT_EQ(m_controller.StartThread(), S_OK);
    EXPECT_TRUE(m_controller.IsThreadRunning());
    pad->SetButton(Platform::PAD_BUTTON_A, true);
    WaitPolled(BUTTON_A);
    // The button is already up when Update runs; the test passes only if the thread's sighting is
    // kept until then.
    pad->SetButton(Platform::PAD_BUTTON_A, false);

    m_controller.Update(FRAME_MS, false);
    EXPECT_EQ(m_controller.GetButtons() & BUTTON_A, BUTTON_A);
    EXPECT_EQ(m_controller.GetPressed() & BUTTON_A, BUTTON_A);
    m_controller.StopThread();
    EXPECT_FALSE(m_controller.IsThreadRunning());
    // The press was used up by the previous Update, so this one sees the button up and reports the
    // release exactly once.
    m_controller.Update(FRAME_MS, false);
    EXPECT_EQ(m_controller.GetButtons(), 0u);
    EXPECT_EQ(m_controller.GetReleased(), BUTTON_A);
}

// With no pad the thread polls seldom; a pad plugged in later is polled again every few
// milliseconds, and the thread still ends at once when asked.
TEST_F(C360ControllerTest, APadPluggedInWhileTheThreadWaitsIsPolledAgain) {
    ASSERT_EQ(m_controller.StartThread(), S_OK);
    // Without this pause the pad could be there at the first poll, and the slow waiting state
    // would go untested.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the thread finds no pad
    const auto pad = TestSupport::MakeController();
    pad->SetButton(Platform::PAD_BUTTON_B, true);
    WaitPolled(BUTTON_B);
    pad->SetButton(Platform::PAD_BUTTON_B, false);
    m_controller.Update(FRAME_MS, false);
    EXPECT_EQ(m_controller.GetPressed() & BUTTON_B, BUTTON_B);
    m_controller.StopThread();
    EXPECT_FALSE(m_controller.IsThreadRunning());
}

TEST_F(C360ControllerTest, AFailingStartHookIsTheThreadsResult) {
    // The hook's failure code has to come back from StartThread itself, so the start must wait for
    // the hook's answer. The second attempt would differ if the first had left a thread registered
    // as running.
    class CRefusingController : public C360Controller {
    protected:
        HRESULT OnThreadStart() override { return E_ACCESSDENIED; }
    };
    CRefusingController controller;
    EXPECT_EQ(controller.StartThread(), E_ACCESSDENIED);
    EXPECT_FALSE(controller.IsThreadRunning());
    EXPECT_EQ(controller.StartThread(), E_ACCESSDENIED) << "and again, with nothing left over";
}

TEST_F(C360ControllerTest, AHeldButtonRepeatsAfterTheFirstDelayThenEveryRepeatDelay) {
    const auto pad = TestSupport::MakeController();
    pad->SetButton(Platform::PAD_BUTTON_A, true);
    std::vector<int> repeats;
    for (int frame = 0; frame <= 34; ++frame) {
        m_controller.Update(FRAME_MS, false);
        ASSERT_EQ(m_controller.GetButtons(), BUTTON_A);
        if (m_controller.GetPressedOrRepeat() & BUTTON_A) repeats.push_back(frame);
    }
    // 25 frames of 16 ms are exactly 400 ms, so reaching the delay is enough. After that two
    // frames give 32 ms, just short of 33, and the third repeats. The surplus of 15 ms is dropped
    // each time; carried over, it would bring the repeat at 31 forward to 30.
    EXPECT_EQ(repeats, (std::vector<int>{0, 25, 28, 31, 34}));
    // A delay with bit 15 set counts as 0: every frame repeats.
    m_controller.SetRepeatDelays(0x8000, 0x8000);
    m_controller.Update(FRAME_MS, false);
    m_controller.Update(FRAME_MS, false);
    EXPECT_EQ(m_controller.GetPressedOrRepeat(), BUTTON_A);
}

TEST_F(C360ControllerTest, TheFrameAfterAnActivationHoldsNothing) {
    const auto pad = TestSupport::MakeController();
    pad->SetButton(Platform::PAD_BUTTON_B, true);
    m_controller.Update(FRAME_MS, false);
    ASSERT_EQ(m_controller.GetButtons(), BUTTON_B);
    // B stays down on the pad throughout. The activation flag and the reset must hide it
    // completely: neither a hold nor a new press, and no release for the button that seems to
    // vanish.
    m_controller.Update(FRAME_MS, true);
    m_controller.ResetState();
    CInputPlus input;
    C360KeyMap keyMap;
    keyMap.Add(INPUT_CANCEL, BUTTON_B);
    Apply360ControllerToInput(&input, &m_controller, &keyMap);
    EXPECT_EQ(input.GetHeld() | input.GetPressed() | input.GetReleased(), 0u);
    EXPECT_EQ(m_controller.GetAnalog(XINPUT_LEFT_TRIGGER), 0);
}

TEST_F(C360ControllerTest, TheKeyMapTurnsButtonsIntoActions) {
    const struct {
        // Codes 0 to 9 map to 1 << code. From 10 on the shift is code + 2, since bits 0x400 and
        // 0x800 are skipped: 10 gives 1 << 12 = 0x1000 and 23 gives 1 << 25 = 0x2000000. Code 24
        // is past the end and gives no bit.
        DWORD code;
        DWORD bit;
    } codes[] = {{0, 0x1}, {9, 0x200}, {10, 0x1000}, {13, 0x8000}, {14, 0x10000}, {23, 0x2000000}, {24, 0}};
    for (const auto& c : codes)
        EXPECT_EQ(C360Controller::GetButtonBit(c.code), c.bit) << c.code;

    const auto pad = TestSupport::MakeController();
    C360KeyMap keyMap;
    keyMap.Add(INPUT_DECIDE, BUTTON_A);
    keyMap.Add(INPUT_MENU, BUTTON_A);  // one button, two actions
    keyMap.Add(INPUT_CANCEL, BUTTON_B);
    CInputPlus input;
    pad->SetButton(Platform::PAD_BUTTON_A, true);
    m_controller.Update(FRAME_MS, false);
    Apply360ControllerToInput(&input, &m_controller, &keyMap);
    EXPECT_EQ(input.GetHeld(), INPUT_DECIDE | INPUT_MENU);
    EXPECT_EQ(input.GetPressed(), INPUT_DECIDE | INPUT_MENU);
    EXPECT_EQ(input.GetPressedOrRepeat(), INPUT_DECIDE | INPUT_MENU);

    input.ClearPressed();
    input.Update(true, false, FRAME_MS, false, false);  // a frame starts from the keys and pads
    pad->SetButton(Platform::PAD_BUTTON_A, false);
    m_controller.Update(FRAME_MS, false);
    Apply360ControllerToInput(&input, &m_controller, &keyMap);
    EXPECT_EQ(input.GetHeld(), 0u);
    EXPECT_EQ(input.GetReleased(), INPUT_DECIDE | INPUT_MENU);
    Apply360ControllerToInput(nullptr, &m_controller, &keyMap);  // only logged
}

}  // namespace
