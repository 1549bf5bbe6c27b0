/*
 * Drives the DirectInput layer with virtual SDL pads and checks what a game would see. A test
 * makes its pads first, since OpenOnly enumerates what is attached and expects exactly one, then
 * acquires the device and changes the pad's axes, hats and buttons. Results come back as a state
 * snapshot, as buffered records or as the rumble commands that reached the pad. The fixture owns
 * the input object and the opened device and releases both after each test.
 */
#include "Platform/input/DInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/win/CodePage.h"
#include "tests/support/PadKit.h"
#include "tests/support/WindowKit.h"

namespace {

using TestSupport::MakeController;
using TestSupport::MakeJoystick;

// Collects copies of the attached devices of one class. The callback must fit a plain function
// pointer and so captures nothing; the list and the limit reach it through the context pointer.
// With stopAfter = 1 it stores one device and asks for the stop.
std::vector<DIDEVICEINSTANCEW> Enumerate(IDirectInput8* input, DWORD deviceClass, size_t stopAfter = 100) {
    struct SContext {
        std::vector<DIDEVICEINSTANCEW> found;
        size_t stopAfter;
    } context{{}, stopAfter};
    const auto callback = [](const DIDEVICEINSTANCEW* instance, void* raw) -> BOOL {
        auto* self = static_cast<SContext*>(raw);
        self->found.push_back(*instance);
        return self->found.size() < self->stopAfter ? DIENUM_CONTINUE : DIENUM_STOP;
    };
    EXPECT_EQ(input->EnumDevices(deviceClass, callback, &context, DIEDFL_ATTACHEDONLY), DI_OK);
    return context.found;
}

class DInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, &m_input, nullptr), DI_OK);
    }
    void TearDown() override {
        // The device goes before the input object that created it. Either may still be null when a
        // test or SetUp ended early.
        if (m_device) m_device->Release();
        if (m_input) m_input->Release();
    }

    // The only listed device, set up as the engine sets its pads up (without the effect).
    IDirectInputDevice8* OpenOnly(DWORD bufferSize = 32,
                                  DWORD level = DISCL_BACKGROUND | DISCL_NONEXCLUSIVE) {
        const auto found = Enumerate(m_input, DI8DEVCLASS_GAMECTRL);
        EXPECT_EQ(found.size(), 1u);
        // EXPECT does not leave the function, so this return keeps found[0] from being read on an
        // empty list; the callers' ASSERT_NE then ends the test.
        if (found.size() != 1) return nullptr;
        EXPECT_EQ(m_input->CreateDevice(found[0].guidInstance, &m_device, nullptr), DI_OK);
        EXPECT_EQ(m_device->SetDataFormat(&c_dfDIJoystick), DI_OK);
        EXPECT_EQ(m_device->SetCooperativeLevel(m_window.Handle(), level), DI_OK);
        // DIPH_DEVICE with object 0 sets the range for all axes at once. A single axis can be
        // changed afterwards by its offset.
        DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, -4096, 4096};
        EXPECT_EQ(m_device->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
        // The buffer size counts records, not bytes. Like the range, it is set before the device
        // is acquired.
        DIPROPDWORD buffer{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, bufferSize};
        EXPECT_EQ(m_device->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph), DI_OK);
        return m_device;
    }

    // Polls first so that the snapshot holds the pad's latest changes. The device must already be
    // acquired.
    DIJOYSTATE Read() {
        DIJOYSTATE state{};
        EXPECT_EQ(m_device->Poll(), DI_OK);
        EXPECT_EQ(m_device->GetDeviceState(sizeof(state), &state), DI_OK);
        return state;
    }

    TestSupport::CPadScope m_pads;
    TestSupport::CRecordingWindow m_window;
    IDirectInput8* m_input = nullptr;
    IDirectInputDevice8* m_device = nullptr;
};

TEST_F(DInputTest, ListsEachPadWithItsKindAndName) {
    EXPECT_TRUE(Enumerate(m_input, DI8DEVCLASS_GAMECTRL).empty());
    const auto stick = MakeJoystick("stick one");
    const auto controller = MakeController("pad two");
    ASSERT_TRUE(stick->IsAttached() && controller->IsAttached());

    const auto found = Enumerate(m_input, DI8DEVCLASS_GAMECTRL);
    ASSERT_EQ(found.size(), 2u);
    // The low byte of dwDevType is the kind of device; the bytes above it carry a subtype and
    // flags.
    EXPECT_EQ(found[0].dwDevType & 0xFF, DI8DEVTYPE_JOYSTICK);
    EXPECT_EQ(std::u16string(found[0].tszInstanceName), u"stick one");
    EXPECT_EQ(found[1].dwDevType & 0xFF, DI8DEVTYPE_GAMEPAD);
    EXPECT_EQ(std::u16string(found[1].tszProductName), u"pad two");
    EXPECT_EQ(Enumerate(m_input, DI8DEVCLASS_GAMECTRL, 1).size(), 1u) << "DIENUM_STOP ends the list";
    EXPECT_TRUE(Enumerate(m_input, 1).empty()) << "no other class of device";

    IDirectInputDevice8* device = nullptr;
    GUID gone = found[0].guidInstance;
    // Turns a listed identifier into one that no attached pad has.
    gone.Data1 += 1000;
    EXPECT_EQ(m_input->CreateDevice(gone, &device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);
}

TEST_F(DInputTest, StateScalesAxesIntoTheirRangeWithHatsAndButtons) {
    const auto stick = MakeJoystick();
    ASSERT_NE(OpenOnly(), nullptr);
    DIJOYSTATE state{};
    EXPECT_EQ(m_device->GetDeviceState(sizeof(state), &state), DIERR_NOTACQUIRED);
    // Z gets a range of its own.
    DIPROPRANGE zRange{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), DIJOFS_Z, DIPH_BYOFFSET}, 0, 100};
    ASSERT_EQ(m_device->SetProperty(DIPROP_RANGE, &zRange.diph), DI_OK);
    ASSERT_EQ(m_device->Acquire(), DI_OK);
    // Properties are fixed while the device is acquired, so even the range accepted above is
    // refused now.
    EXPECT_EQ(m_device->SetProperty(DIPROP_RANGE, &zRange.diph), DIERR_ACQUIRED);

    const struct {
        int axis;
        SHORT value;
        // The member of the state to check, or null when the axis reports through rglSlider, which
        // slider then indexes.
        LONG DIJOYSTATE::*field;
        int slider;
        LONG expected;
    } axes[] = {
        {0, 32767, &DIJOYSTATE::lX, -1, 4096}, {1, -32768, &DIJOYSTATE::lY, -1, -4096},
        {2, 0, &DIJOYSTATE::lZ, -1, 50},       {3, 7200, &DIJOYSTATE::lRx, -1, 900},
        {5, -1, &DIJOYSTATE::lRz, -1, 0},      {6, 32767, nullptr, 0, 4096},
        {7, -32768, nullptr, 1, -4096},
    };
    for (const auto& a : axes)
        stick->SetAxis(a.axis, a.value);
    stick->SetHat(1, SDL_HAT_RIGHTDOWN);
    stick->SetHat(3, SDL_HAT_LEFTUP);
    stick->SetButton(0, true);
    stick->SetButton(31, true);
    state = Read();
    for (const auto& a : axes) {
        const LONG value = a.field ? state.*a.field : state.rglSlider[a.slider];
        EXPECT_EQ(value, a.expected) << "axis " << a.axis;
    }
    EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu) << "centred";
    // Hats report hundredths of a degree clockwise from up: right-down is 135 degrees, left-up
    // 315.
    EXPECT_EQ(state.rgdwPOV[1], 13500u);
    EXPECT_EQ(state.rgdwPOV[3], 31500u);
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.rgbButtons[1], 0);
    EXPECT_EQ(state.rgbButtons[31], 0x80);
}

TEST_F(DInputTest, BufferedDataKeepsEveryChangeInOrderAndDropsTheOldest) {
    const auto stick = MakeJoystick();
    // A buffer of four records, which the four changes below fill exactly.
    ASSERT_NE(OpenOnly(4), nullptr);
    ASSERT_EQ(m_device->Acquire(), DI_OK);
    stick->SetButton(2, true);
    stick->SetButton(2, false);  // a press shorter than any read
    stick->SetHat(0, SDL_HAT_UP);
    stick->SetAxis(0, 32767);

    DIDEVICEOBJECTDATA data[8]{};
    DWORD count = 8;
    ASSERT_EQ(m_device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, DIGDD_PEEK), DI_OK);
    ASSERT_EQ(count, 4u);
    const DWORD offsets[] = {DIJOFS_BUTTON(2), DIJOFS_BUTTON(2), DIJOFS_POV(0), DIJOFS_X};
    // A press is 0x80 and a release 0. The hat's 0 is the direction up, not the centre.
    const DWORD values[] = {0x80, 0, 0, 4096};
    for (DWORD i = 0; i < 4; ++i) {
        EXPECT_EQ(data[i].dwOfs, offsets[i]) << i;
        EXPECT_EQ(data[i].dwData, values[i]) << i;
        if (i > 0) {
            EXPECT_GT(data[i].dwSequence, data[i - 1].dwSequence);
        }
    }
    // count goes in as the room in data and comes out as the number of records, so it is set again
    // before each call.
    count = 2;
    ASSERT_EQ(m_device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DI_OK);
    EXPECT_EQ(count, 2u) << "a peek leaves the records";
    count = 8;
    ASSERT_EQ(m_device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DI_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(data[0].dwOfs, DIJOFS_POV(0));

    // Six presses meet room for four, so buttons 0 and 1 are lost and 2 to 5 remain. The read
    // reports the overflow along with the surviving records, and the next read is back to DI_OK.
    for (int button = 0; button < 6; ++button)
        stick->SetButton(button, true);
    count = 8;
    EXPECT_EQ(m_device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DI_BUFFEROVERFLOW);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(data[0].dwOfs, DIJOFS_BUTTON(2)) << "the two oldest were dropped";
    EXPECT_EQ(data[3].dwOfs, DIJOFS_BUTTON(5));
    count = 8;
    EXPECT_EQ(m_device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DI_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(DInputTest, AnUnpluggedPadLosesInputThenCannotBeAcquired) {
    auto stick = MakeJoystick();
    ASSERT_NE(OpenOnly(), nullptr);
    ASSERT_EQ(m_device->Acquire(), DI_OK);
    // Acquiring a device that is already held succeeds but says so with S_FALSE.
    EXPECT_EQ(m_device->Acquire(), S_FALSE);
    Read();
    stick->Detach();
    // The poll that finds the pad gone also ends the acquisition, which is why the state read
    // after it reports DIERR_NOTACQUIRED rather than a lost input.
    EXPECT_EQ(m_device->Poll(), DIERR_INPUTLOST);
    DIJOYSTATE state;
    EXPECT_EQ(m_device->GetDeviceState(sizeof(state), &state), DIERR_NOTACQUIRED);
    EXPECT_EQ(m_device->Acquire(), DIERR_UNPLUGGED);
}

TEST_F(DInputTest, ConstantForceDrivesTheRumbleMotorsWhenItChanges) {
    const auto stick = MakeJoystick();
    ASSERT_NE(OpenOnly(32, DISCL_FOREGROUND | DISCL_EXCLUSIVE), nullptr);
    IDirectInputEffect* effect = nullptr;
    ASSERT_EQ(m_device->CreateEffect(GUID_ConstantForce, nullptr, &effect, nullptr), DI_OK);

    DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
    LONG direction[2] = {0, 0};
    DICONSTANTFORCE force{0};
    DIEFFECT params{};
    params.dwSize = sizeof(params);
    params.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    params.dwGain = DI_FFNOMINALMAX;
    params.cAxes = 2;
    params.rgdwAxes = axes;
    // params points at the direction and force variables, so the loop below changes those in place
    // and hands over the same structure.
    params.rglDirection = direction;
    params.cbTypeSpecificParams = sizeof(force);
    params.lpvTypeSpecificParams = &force;
    const DWORD start = DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS | DIEP_START;
    // The force's share along each axis, times magnitude and gain over 10000, scales to 65535. For
    // (3, 4) the length is 5, so X gives 0.6 x 65535 = 39321 and Y gives 0.8 x 65535 = 52428. Half
    // strength is 32767.5, cut to 32767.
    const struct {
        LONG x, y, magnitude;
        DWORD gain;
        WORD low, high;
    } cases[] = {
        {10000, 0, 10000, 10000, 0, 65535},  // along X: the high-frequency motor
        {0, 5000, 5000, 10000, 32767, 0},    // along Y: the low-frequency motor
        {3, 4, 10000, 10000, 52428, 39321},  // both parts of a slanted force
        {0, 1, 10000, 5000, 32767, 0},       // the gain scales it
    };
    for (const auto& c : cases) {
        direction[0] = c.x;
        direction[1] = c.y;
        force.lMagnitude = c.magnitude;
        params.dwGain = c.gain;
        EXPECT_EQ(effect->SetParameters(&params, start | DIEP_GAIN), DI_OK);
        ASSERT_FALSE(stick->Rumbles().empty());
        EXPECT_EQ(stick->Rumbles().back().low, c.low) << c.x << "," << c.y;
        EXPECT_EQ(stick->Rumbles().back().high, c.high) << c.x << "," << c.y;
    }
    const size_t sent = stick->Rumbles().size();
    // Repeats the last case's direction and force, so the count of commands must stay where it
    // was.
    EXPECT_EQ(effect->SetParameters(&params, start), DI_OK);
    EXPECT_EQ(stick->Rumbles().size(), sent) << "nothing changed, nothing sent";
    EXPECT_EQ(effect->Stop(), DI_OK);
    // Stopping sends a command of its own that sets both motors to 0.
    EXPECT_EQ(stick->Rumbles().back().low, 0);
    EXPECT_EQ(stick->Rumbles().back().high, 0);

    params.dwFlags = DIEFF_OBJECTOFFSETS;  // polar directions are not offered
    EXPECT_EQ(effect->SetParameters(&params, start), DIERR_UNSUPPORTED);
    effect->Release();
}

TEST_F(DInputTest, APadWithoutMotorsHasNoConstantForce) {
    Platform::SVirtualPadDesc desc;
    desc.rumble = false;
    // The same pad setup but without rumble: the device still opens and takes its properties, and
    // the refusal comes at CreateEffect, which leaves the effect pointer null.
    Platform::CVirtualPad stick(desc);
    ASSERT_NE(OpenOnly(), nullptr);
    IDirectInputEffect* effect = nullptr;
    EXPECT_EQ(m_device->CreateEffect(GUID_ConstantForce, nullptr, &effect, nullptr), DIERR_UNSUPPORTED);
    EXPECT_EQ(effect, nullptr);
}

}  // namespace
