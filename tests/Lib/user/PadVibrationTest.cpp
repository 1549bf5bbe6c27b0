/*
 * Checks how rumble requests reach a pad through their manager, with virtual pads standing in for
 * hardware. The plain tests cover a request's own rules and its registration. The fixture tests
 * register two requests, attach a target, enable the manager, then call Update with elapsed
 * milliseconds and scales and read what the virtual pad last received. Strengths travel from
 * SetMotor through Update to the attached controller or stick, while SetEnabled and AttachJoystick
 * also send at once, without an Update.
 */
#include "Lib/user/PadVibration.h"

#include <gtest/gtest.h>

#include <memory>

#include "Lib/dx/360Controller.h"
#include "Lib/dx/DirectInput.h"
#include "tests/support/PadKit.h"
#include "tests/support/WindowKit.h"

namespace {

TEST(PadVibrationTest, SetMotorKeepsTheStrengthOnlyWithADuration) {
    struct SCase {
        DWORD motor;
        WORD strength;
        LONG duration;
        HRESULT result;
        WORD keptStrength;
    };
    // A duration of 0 leaves no strength behind, while -1 keeps it, so a negative duration counts
    // as one. Motor 2 is refused, and the getters then answer 0 for it.
    const SCase cases[] = {
        {1, 0xFFFF, 500, S_OK, 0xFFFF},
        {0, 0x8000, 0, S_OK, 0},
        {0, 0x7FFF, -1, S_OK, 0x7FFF},
        {2, 0xFFFF, 500, E_INVALIDARG, 0},
    };
    for (const SCase& c : cases) {
        CPadVibration vibration;
        EXPECT_EQ(vibration.SetMotor(c.motor, c.strength, c.duration), c.result) << c.motor;
        EXPECT_EQ(vibration.GetStrength(c.motor), c.keptStrength) << c.motor;
        EXPECT_EQ(vibration.GetDuration(c.motor), c.result == S_OK ? c.duration : 0) << c.motor;
    }
}

TEST(PadVibrationTest, ARequestJoinsOneManagerOnceAndLeavesWithItsOwner) {
    CPadVibManager manager;
    CPadVibManager other;
    {
        CPadVibration vibration;
        EXPECT_EQ(manager.Register(&vibration), S_OK);
        EXPECT_EQ(manager.Register(&vibration), E_FAIL);
        EXPECT_EQ(other.Register(&vibration), E_FAIL);
        EXPECT_TRUE(manager.IsRegistered(&vibration));
        EXPECT_FALSE(other.IsRegistered(&vibration));
        EXPECT_EQ(other.Unregister(&vibration), static_cast<HRESULT>(0x80070490));
        EXPECT_EQ(manager.Register(nullptr), E_INVALIDARG);
        EXPECT_EQ(manager.Unregister(nullptr), S_FALSE);
        // Detach must also take the request off the manager's list, otherwise the Register below
        // would answer E_FAIL as the repeated one above did.
        EXPECT_EQ(vibration.Detach(), S_OK);
        EXPECT_EQ(vibration.Detach(), S_FALSE);
        EXPECT_EQ(manager.Register(&vibration), S_OK);
    }
    // The request's end took it out: a new one can join without a stale entry.
    CPadVibration next;
    EXPECT_EQ(manager.Register(&next), S_OK);
    manager.UnregisterAll();
    EXPECT_EQ(next.GetManager(), nullptr);
}

// The two requests are declared after the manager, so they are destroyed first, while the manager
// they are registered with still exists.
class PadVibrationPadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(LoadUxi(nullptr), S_OK);
        m_controllerPad = TestSupport::MakeController();
        ASSERT_EQ(m_manager.Register(&m_first), S_OK);
        ASSERT_EQ(m_manager.Register(&m_second), S_OK);
    }
    Platform::CVirtualPad::SRumble Last() const {
        // The 0xDEAD pair stands for "nothing was sent", so a test that expects 0 cannot pass
        // merely because the pad received no rumble.
        const auto rumbles = m_controllerPad->Rumbles();
        return rumbles.empty() ? Platform::CVirtualPad::SRumble{0xDEAD, 0xDEAD} : rumbles.back();
    }

    TestSupport::CPadScope m_scope;
    std::unique_ptr<Platform::CVirtualPad> m_controllerPad;
    C360Controller m_controller;
    CPadVibManager m_manager;
    CPadVibration m_first;
    CPadVibration m_second;
};

TEST_F(PadVibrationPadTest, TheStrongestRequestOfAMotorDrivesThePadUntilItEnds) {
    m_manager.AttachXInput(&m_controller);
    m_manager.SetEnabled(true);
    m_first.SetMotor(0, 30000, 100);
    m_second.SetMotor(0, 50000, 50);
    m_second.SetMotor(1, 1000, -1);  // until stopped
    // Elapsed times add up to 16, 32, 50 and 100 ms. At exactly 50 the 50000 request is already
    // out and 30000 takes over; at 100 that one ends too, so time is taken off before the strength
    // is sent. The -1 request outlasts the million.
    const struct {
        DWORD elapsed;
        float scale;
        WORD low, high;
    } frames[] = {
        {16, 1.0f, 50000, 1000}, {16, 0.5f, 25000, 500},
        {18, 1.0f, 30000, 1000},                            // the stronger one ran out at 50 ms
        {50, 1.0f, 0, 1000},     {1000000, 2.0f, 0, 2000},  // a scale above 1 is cut at full speed
    };
    for (const auto& f : frames) {
        m_manager.Update(f.elapsed, f.scale, 1.0f, 1.0f);
        EXPECT_EQ(Last().low, f.low) << f.elapsed;
        EXPECT_EQ(Last().high, f.high) << f.elapsed;
    }
    m_first.SetMotor(1, 0xFFFF, 10);
    // No time passes here, so the 10 ms request is still running when 0xFFFF doubled has to be
    // held at 0xFFFF.
    m_manager.Update(0, 2.0f, 1.0f, 1.0f);
    EXPECT_EQ(Last().high, 0xFFFF);
    m_manager.StopAll();
    m_manager.Update(16, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(Last().low, 0);
    EXPECT_EQ(Last().high, 0);
}

TEST_F(PadVibrationPadTest, DisablingSilencesThePadAtOnce) {
    m_manager.AttachXInput(&m_controller);
    m_manager.SetEnabled(true);
    m_first.SetMotor(0, 40000, -1);
    m_manager.Update(16, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(Last().low, 40000);
    m_manager.SetEnabled(false);
    EXPECT_EQ(Last().low, 0);
    // Counted after the silencing zero went out, so a later growth could come only from the Update
    // made while disabled.
    const size_t sent = m_controllerPad->Rumbles().size();
    m_manager.Update(16, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(m_controllerPad->Rumbles().size(), sent) << "nothing is sent while off";
    m_manager.SetEnabled(true);
    EXPECT_EQ(Last().low, 40000) << "the request goes on";
}

TEST_F(PadVibrationPadTest, AStickTakesTheScaledStrengthsAndASwitchSilencesTheOldTarget) {
    const auto stickPad = TestSupport::MakeJoystick();
    TestSupport::CRecordingWindow window;
    CDI di;
    ASSERT_EQ(di.Init(nullptr, 0), S_OK);
    ASSERT_EQ(di.GetDeviceCount(), 2u);
    IDirectInputDevice8* device = nullptr;
    for (DWORD i = 0; i < di.GetDeviceCount(); ++i) {
        DIDEVICEINSTANCEW info{};
        info.dwSize = sizeof(info);
        di.GetDevice(i)->GetDeviceInfo(&info);
        // Both virtual pads are listed as devices; the low byte of dwDevType holds the device type
        // and tells the stick from the controller.
        if ((info.dwDevType & 0xFF) == DI8DEVTYPE_JOYSTICK) device = di.GetDevice(i);
    }
    CJoyStick stick;
    ASSERT_TRUE(stick.Setup(device, window.Handle(), 0, 0));

    m_manager.AttachXInput(&m_controller);
    m_manager.SetEnabled(true);
    m_first.SetMotor(0, 0xFFFF, -1);
    m_manager.Update(16, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(Last().low, 0xFFFF);

    m_manager.AttachJoystick(&stick);
    EXPECT_EQ(Last().low, 0) << "the XInput pad fell silent";
    EXPECT_EQ(m_first.GetStrength(0), 0) << "every request stopped";

    // Motor 0 (low frequency) is strength 2, on Y by default; motor 1 strength 1, on X.
    m_first.SetMotor(0, 0xFFFF, -1);
    m_first.SetMotor(1, 0xFFFF, -1);
    // Motor 1 takes 0.3 and motor 0 takes 0.4: 0.3 * 65535 gives 19660 and 0.4 * 65535 gives
    // 26214, both cut to whole numbers.
    m_manager.Update(16, 1.0f, 0.3f, 0.4f);
    ASSERT_FALSE(stickPad->Rumbles().empty());
    // Strengths 3000 on X and 4000 on Y: a force of 5000 whose parts drive one motor each.
    EXPECT_EQ(stickPad->Rumbles().back().high, 19660);
    EXPECT_EQ(stickPad->Rumbles().back().low, 26214);
    m_manager.SetEnabled(false);
    EXPECT_EQ(stickPad->Rumbles().back().high, 0);
    EXPECT_EQ(stickPad->Rumbles().back().low, 0);
    // The stick goes first because it was set up on a device taken from di.
    stick.Release();
    di.Release();
}

}  // namespace
