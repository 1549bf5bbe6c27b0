/*
 * Checks how joystick input becomes two 64-byte tables and how motor strengths become rumble,
 * using virtual pads. In the tables bytes 0-15 belong to the axes, 16-31 to the hats and 32-63 to
 * the buttons. The fixture plugs its pad in before the device list is initialised, then sets a
 * stick up on the list's first device. A read combines the pad's present state with the changes
 * buffered since the previous read, so a test that wants only the settled state reads twice and
 * uses the second result.
 */
#include "Lib/dx/DirectInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/PadKit.h"
#include "tests/support/WindowKit.h"

namespace {

using TestSupport::MakeJoystick;

struct SRead {
    BYTE state[64];
    BYTE analog[64];
};

// The state bytes that are down.
std::set<int> Down(const SRead& read) {
    std::set<int> down;
    for (int i = 0; i < 64; ++i) {
        // Bit 0x80 marks a byte as down, as in DirectInput's own button bytes.
        if (read.state[i] & 0x80) down.insert(i);
    }
    return down;
}

class DirectInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pad = MakeJoystick();
        ASSERT_TRUE(m_pad->IsAttached());
        ASSERT_EQ(m_di.Init(nullptr, 0), S_OK);
        ASSERT_EQ(m_di.GetDeviceCount(), 1u);
        ASSERT_TRUE(m_stick.Setup(m_di.GetDevice(0), m_window.Handle(), 0, 0));
        Read();  // what the pad's start reported
    }
    void TearDown() override {
        // The stick works on a device that belongs to the list, so it lets go before the list
        // does.
        m_stick.Release();
        m_di.Release();
    }
    SRead Read() {
        SRead read{};
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(m_stick.GetState(read.state, read.analog));
        return read;
    }

    TestSupport::CPadScope m_scope;
    TestSupport::CRecordingWindow m_window;
    std::unique_ptr<Platform::CVirtualPad> m_pad;
    CDI m_di;
    CJoyStick m_stick;
};

// Axis n owns byte 2n for its positive side and 2n + 1 for its negative side. Positions are an
// eighth of the pad's value, and beyond the zone the level runs from 1 to 255: -22000 becomes
// -2750, and 1 + (2750 - 819) * 254 / 3277 = 150. A small level does not count as down: 56 is
// still up, 150 is down.
TEST_F(DirectInputTest, AxesFillTheirTwoBytesBeyondTheDeadZone) {
    const struct {
        int axis;
        SHORT sdl;  // -32768..32767 is -4096..4096
        LONG zoneA;
        // -1 stands for no byte at all, so every analog byte is then expected to be 0.
        int byte;
        BYTE analog;
        bool down;
    } cases[] = {
        {0, 32767, 819, 0, 255, true},    // X = 4096
        {0, 7200, 819, 0, 7, false},      // X = 900: 1 + 81 * 254 / 3277
        {0, 4000, 819, -1, 0, false},     // X = 500, inside the zone
        {0, -32768, 819, 1, 255, true},   // X = -4096
        {0, -7200, 819, 1, 7, false},     // X = -900
        {0, 7200, 0, 0, 56, false},       // zone 0 is kept at 1: 1 + 899 * 254 / 4095
        {1, -22000, 819, 3, 150, true},   // Y = -2750: up
        {6, 32767, 819, 12, 255, true},   // slider 1
        {7, -32768, 819, 15, 255, true},  // slider 2, negative
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " at " << c.sdl);
        ASSERT_EQ(m_stick.SetAxisZone(c.axis, true, c.zoneA), S_OK);
        m_pad->SetAxis(c.axis, c.sdl);
        Read();  // the change itself is replayed once more from the buffer
        const SRead read = Read();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(read.analog[i], i == c.byte ? c.analog : 0) << "byte " << i;
        EXPECT_EQ(Down(read), c.down ? std::set<int>{c.byte} : std::set<int>{});
        // The return to centre is buffered as well; the first read of the next case takes it out
        // along with that case's own change.
        m_pad->SetAxis(c.axis, 0);
        m_stick.SetAxisZone(c.axis, true, 819);
    }
    EXPECT_EQ(m_stick.SetAxisZone(8, true, 819), E_INVALIDARG);
    m_stick.SetAxisZone(2, false, 5000);
    // The limit is one short of the full 4096, which keeps the divisor 4096 - zone at 1 or more.
    EXPECT_EQ(m_stick.GetAxisZone(2, false), 4095);
}

// The byte is 16 + hat + 4 * direction, with up, right, down and left counted from 0: hat 3 pushed
// left and down sets 24 + 3 = 27 and 28 + 3 = 31. A diagonal sets both of its directions.
TEST_F(DirectInputTest, HatsSetTheirDirectionBytes) {
    constexpr BYTE UP = Platform::PAD_HAT_UP, RIGHT = Platform::PAD_HAT_RIGHT;
    constexpr BYTE DOWN = Platform::PAD_HAT_DOWN, LEFT = Platform::PAD_HAT_LEFT;
    const struct {
        int hat;
        BYTE bits;
        std::set<int> down;
    } cases[] = {
        {0, UP, {16}},
        {0, RIGHT | UP, {16, 20}},
        {0, RIGHT, {20}},
        {0, RIGHT | DOWN, {20, 24}},
        {0, DOWN, {24}},
        {0, LEFT | DOWN, {24, 28}},
        {0, LEFT, {28}},
        {0, LEFT | UP, {28, 16}},
        {0, Platform::PAD_HAT_CENTRED, {}},
        {2, RIGHT, {22}},
        {3, LEFT | DOWN, {27, 31}},
    };
    for (const auto& c : cases) {
        m_pad->SetHat(c.hat, c.bits);
        // Takes out the buffered change, so that the next read shows the held position alone.
        Read();
        EXPECT_EQ(Down(Read()), c.down) << "hat " << c.hat << " bits " << int{c.bits};
        m_pad->SetHat(c.hat, Platform::PAD_HAT_CENTRED);
        Read();
    }
}

TEST_F(DirectInputTest, PressesBetweenTwoReadsStillShowOnce) {
    m_pad->SetButton(5, true);
    m_pad->SetButton(5, false);
    m_pad->SetAxis(1, 32767);
    m_pad->SetAxis(1, 0);
    const SRead read = Read();
    // Both inputs are back at rest by now, so these bytes can come only from the buffered changes:
    // axis 1 positive is byte 2 and button 5 is byte 37. The next read finds the buffer empty and
    // shows nothing.
    EXPECT_EQ(Down(read), (std::set<int>{2, 32 + 5}));
    EXPECT_EQ(read.analog[2], 255);
    EXPECT_TRUE(Down(Read()).empty());

    m_pad->SetButton(31, true);
    EXPECT_EQ(Down(Read()), std::set<int>{63});
    EXPECT_EQ(Down(Read()), std::set<int>{63}) << "held";
}

// Mapping 1 sends a strength to X, 2 to Y and 0 nowhere. If both strengths share an axis the
// larger one counts. Strengths are made positive, capped at 10000 and scaled to 65535: 3000 gives
// 3000 * 65535 / 10000 = 19660.
TEST_F(DirectInputTest, MotorMappingsSendTheStrengthsAlongTheirAxes) {
    ASSERT_TRUE(m_stick.HasEffect());
    const struct {
        DWORD mapping1, mapping2;
        LONG strength1, strength2;
        WORD low, high;  // the Y and X parts of the force
    } cases[] = {
        {2, 2, 3000, 5000, 32767, 0},  // y = max(3000, 5000), magnitude 5000
        {1, 1, 3000, 5000, 0, 32767},   {1, 2, 10000, 0, 0, 65535},
        {1, 0, -3000, 9999, 0, 19660},   // absolute values
        {0, 2, 20000, 20000, 65535, 0},  // at most 10000
    };
    for (const auto& c : cases) {
        // SetVibration only stores the strengths; the mapping call after it sends them, so this
        // order matters.
        ASSERT_EQ(m_stick.SetVibration(c.strength1, c.strength2), S_OK);
        ASSERT_EQ(m_stick.SetMotorMapping(c.mapping1, c.mapping2), S_OK);
        ASSERT_FALSE(m_pad->Rumbles().empty());
        EXPECT_EQ(m_pad->Rumbles().back().low, c.low) << c.mapping1 << c.mapping2;
        EXPECT_EQ(m_pad->Rumbles().back().high, c.high) << c.mapping1 << c.mapping2;
    }
    EXPECT_EQ(m_stick.SetMotorMapping(3, 1), E_INVALIDARG);
    // The refused mapping above must have left the last valid one, none and Y, in force: 4000
    // arrives as 26214 on the Y part.
    m_stick.SetVibration(0, 4000);
    m_stick.ApplyVibration();
    EXPECT_EQ(m_pad->Rumbles().back().low, 26214) << "strength 2 still drives Y";
    EXPECT_EQ(m_pad->Rumbles().back().high, 0);
    const size_t sent = m_pad->Rumbles().size();
    m_stick.SetVibration(10000, 10000);
    m_stick.SetMotorMapping(0, 0);
    EXPECT_EQ(m_pad->Rumbles().size(), sent) << "both mappings none send nothing";

    m_stick.StopEffect();
    // The last rumble sent before this was 26214, so the zeros can come only from StopEffect.
    EXPECT_EQ(m_pad->Rumbles().back().low, 0);
    EXPECT_EQ(m_pad->Rumbles().back().high, 0);
    EXPECT_EQ(std::u16string(GetForceAxisName(2)), u"Constant Y");
    EXPECT_EQ(std::u16string(GetForceAxisName(1)), u"Constant X");
    EXPECT_EQ(std::u16string(GetForceAxisName(0)), u"None");
    EXPECT_EQ(std::u16string(GetForceAxisName(3)), u"Unknown");
}

TEST_F(DirectInputTest, AnUnpluggedPadFailsItsReadsWithOneLogLine) {
    TestSupport::LogCapture log;
    m_pad->Detach();
    SRead read{};
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(m_stick.GetState(read.state, read.analog));
    size_t errors = 0;
    // Counts the log lines that name the source file: all three reads fail, but only the first may
    // add one.
    for (const auto& line : log.Lines())
        errors += line.text.find("DirectInput.cpp") != std::string::npos;
    EXPECT_EQ(errors, 1u);
}

TEST_F(DirectInputTest, AStickOfItsOwnReadsThePadBesideTheListsStick) {
    DIDEVICEINSTANCEW info{};
    // DirectInput requires the structure's size to be filled in before the call.
    info.dwSize = sizeof(info);
    ASSERT_EQ(m_di.GetDevice(0)->GetDeviceInfo(&info), DI_OK);
    CJoyStick own;
    ASSERT_TRUE(own.CreateFromInstance(m_di.GetDirectInput(), info.guidInstance, m_window.Handle()));
    m_pad->SetButton(0, true);
    SRead read{};
    ASSERT_TRUE(own.GetState(read.state, read.analog));
    EXPECT_EQ(Down(read), std::set<int>{32});
    own.Release();  // it releases the device it made, not the list's
    EXPECT_EQ(Down(Read()), std::set<int>{32});
    // The press and release fall between two reads, so they show only if the list's device still
    // has a buffer of its own after the other stick was released.
    m_pad->SetButton(1, true);
    m_pad->SetButton(1, false);
    EXPECT_EQ(Down(Read()), (std::set<int>{32, 33})) << "the list's stick still gets every change";
    GUID gone = info.guidInstance;
    // Changing one field yields an identifier that matches no pad, so creating the stick must
    // fail.
    gone.Data2 = 0;
    EXPECT_FALSE(own.CreateFromInstance(m_di.GetDirectInput(), gone, m_window.Handle()));
}

TEST(DirectInputListTest, AtMostSixteenPadsAreOpened) {
    // Declared first and so destroyed last, after the list and the pads.
    TestSupport::CPadScope scope;
    TestSupport::LogCapture log;
    std::vector<std::unique_ptr<Platform::CVirtualPad>> pads;
    for (int i = 0; i < 17; ++i)
        pads.push_back(MakeJoystick(("pad " + std::to_string(i + 1)).c_str()));
    CDI di;
    ASSERT_EQ(di.Init(nullptr, 0), S_OK);
    EXPECT_EQ(di.GetDeviceCount(), DI_MAX_PADS);
    EXPECT_NE(di.GetDevice(15), nullptr);
    // Indexes run from 0 to 15 while the names count from 1, so device 15 is "pad 16". The
    // seventeenth pad gets neither a device nor a log entry.
    EXPECT_EQ(di.GetDevice(16), nullptr);
    EXPECT_TRUE(log.HasRecord("InstName=\"pad 16\""));
    EXPECT_FALSE(log.HasRecord("InstName=\"pad 17\""));
    di.Release();
    EXPECT_EQ(di.GetDeviceCount(), 0u);
}

}  // namespace
