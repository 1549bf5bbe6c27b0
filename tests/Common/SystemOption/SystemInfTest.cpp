/*
 * Checks the in-memory settings object: its defaults, and how its setters treat values outside
 * their range. Some setters clamp the value, while others refuse it, return false and keep the old
 * one, and the tests fix which does which. They also cover values packed together, such as a
 * switch stored beside a delay or a colour. Most work on a local object; the confirmation test
 * also changes the global one and resets it at the end.
 */
#include "Common/SystemOption/SystemInf.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"

namespace {

// Choice 2 gives an interval of 16, which is 1000 / 60 with the fraction dropped.
TEST(SystemInfTest, DefaultsAreSixtyFpsAndStopWhenInactive) {
    CSystemInf settings;
    EXPECT_EQ(settings.GetFrameRateIndex(), 2u);
    EXPECT_EQ(settings.GetFrameInterval(), 16u);
    EXPECT_TRUE(settings.IsStopWhenInactive());
}

TEST(SystemInfTest, FrameRateChoiceOutsideZeroToFourIsRefused) {
    TestSupport::LogCapture log;
    CSystemInf settings;
    // Indexed by the choice. The first three are 1000 / 15, 1000 / 30 and 1000 / 60 in whole
    // numbers; choices 3 and 4 share the interval 1, so only the index tells them apart.
    const DWORD intervals[] = {66, 33, 16, 1, 1};
    for (DWORD choice = 0; choice <= 4; ++choice) {
        ASSERT_TRUE(settings.SetFrameRateIndex(choice));
        EXPECT_EQ(settings.GetFrameInterval(), intervals[choice]) << choice;
    }
    EXPECT_FALSE(settings.SetFrameRateIndex(5));
    // The refused 5 is not clamped to the top choice: the 4 is what the last turn of the loop
    // stored.
    EXPECT_EQ(settings.GetFrameRateIndex(), 4u);
    EXPECT_TRUE(log.HasRecord("bad frame rate : 5"));
}

}  // namespace

namespace {

TEST(SystemInfTest, ClampingSettersKeepTheirRanges) {
    struct SClampCase {
        const char* name;
        // Plain function pointers are enough because the lambdas in the table capture nothing; one
        // with a capture would not convert.
        void (*set)(CSystemInf& settings);
        DWORD (*get)(const CSystemInf& settings);
        DWORD expected;
    };
    // These setters return no error and move the value to the nearest limit. The volume cases also
    // show that channels share storage: 7 is read back through 1, and 0 through 6. Writing one
    // number and reading the other checks the clamp and the mapping together.
    const SClampCase cases[] = {
        {"volume above 255, channel 7 is channel 1", [](CSystemInf& s) { s.SetVolume(7, 300); },
         [](const CSystemInf& s) { return s.GetVolume(1); }, 255},
        {"volume below 0, channel 0 is channel 6", [](CSystemInf& s) { s.SetVolume(0, -5); },
         [](const CSystemInf& s) { return s.GetVolume(6); }, 0},
        {"cursor move time 0", [](CSystemInf& s) { s.SetCursorMoveTime(0); },
         [](const CSystemInf& s) { return s.GetCursorMoveTime(); }, 1},
        {"cursor move time above 30000", [](CSystemInf& s) { s.SetCursorMoveTime(40000); },
         [](const CSystemInf& s) { return s.GetCursorMoveTime(); }, 30000},
        {"window opacity above 255", [](CSystemInf& s) { s.SetWindowOpacity(999); },
         [](const CSystemInf& s) { return s.GetWindowOpacity(); }, 255},
        {"voice fade time below 500", [](CSystemInf& s) { s.SetVoiceFadeTime(10); },
         [](const CSystemInf& s) { return s.GetVoiceFadeTime(); }, 500},
        {"force-feedback device above 16", [](CSystemInf& s) { s.SetForceFeedbackDevice(20); },
         [](const CSystemInf& s) { return s.GetForceFeedbackDevice(); }, 16},
        {"XInput vibration above 100", [](CSystemInf& s) { s.SetXInputVibrationStrength(101); },
         [](const CSystemInf& s) { return s.GetXInputVibrationStrength(); }, 100},
    };
    for (const SClampCase& c : cases) {
        // A new object per case keeps an earlier setter from hiding a later one that does nothing.
        CSystemInf settings;
        c.set(settings);
        EXPECT_EQ(c.get(settings), c.expected) << c.name;
    }
}

// The argument of the getter says whether to ignore the switch: with false, a switched-off
// auto-hide reads as 0xFFFFFFFF, with true the stored 5000 comes through. Setting a delay
// afterwards must leave the switch on, and the delay is held between 1000 and 10000, so 50 becomes
// 1000 and 20000 becomes 10000.
TEST(SystemInfTest, CursorHideWordKeepsDelayAndSwitchApart) {
    CSystemInf settings;
    EXPECT_EQ(settings.GetCursorHideDelay(false), 0xFFFFFFFFu);  // auto-hide off by default
    EXPECT_EQ(settings.GetCursorHideDelay(true), 5000u);
    settings.SetCursorAutoHide(true);
    settings.SetCursorHideDelay(50);
    EXPECT_TRUE(settings.IsCursorAutoHide());
    EXPECT_EQ(settings.GetCursorHideDelay(false), 1000u);
    settings.SetCursorHideDelay(20000);
    EXPECT_EQ(settings.GetCursorHideDelay(false), 10000u);
}

TEST(SystemInfTest, ConfirmationsAndTheirFixedIds) {
    TestSupport::LogCapture log;
    CSystemInf settings;
    // Clears all ordinary ids first, so that the always-on id below can only read true because its
    // answer does not depend on a stored bit.
    for (DWORD id = 0; id <= CONFIRM_LAST_ID; ++id)
        ASSERT_TRUE(settings.SetConfirm(id, false));
    EXPECT_FALSE(settings.SetConfirm(25, true));
    EXPECT_FALSE(settings.IsConfirm(25));
    EXPECT_FALSE(settings.IsConfirm(CONFIRM_QUIT));
    EXPECT_FALSE(settings.IsConfirm(CONFIRM_ALWAYS_OFF));
    EXPECT_TRUE(settings.IsConfirm(CONFIRM_ALWAYS_ON));
    EXPECT_TRUE(log.HasRecord("bad confirmation id : 25"));

    // DisableConfirmation takes no settings object and works on the global one. Disabling the
    // always-on id succeeds as a call, though the id itself is fixed, while the unknown id 30 is
    // refused.
    g_SystemInf.SetConfirm(CONFIRM_QUIT, true);
    EXPECT_TRUE(DisableConfirmation(CONFIRM_QUIT, true));
    EXPECT_FALSE(g_SystemInf.IsConfirm(CONFIRM_QUIT));
    EXPECT_TRUE(DisableConfirmation(CONFIRM_ALWAYS_ON, true));
    EXPECT_FALSE(DisableConfirmation(30, true));
    SetSystemInfDefault(&g_SystemInf);
}

TEST(SystemInfTest, SpeakerColoursAndVoices) {
    CSystemInf settings;
    // Speakers 0 to 2 start switched off, the named ones on with their category colour.
    EXPECT_FALSE(settings.IsCharacterTextColorEnabled(2));
    EXPECT_EQ(settings.GetCharacterTextColor(2, false), 0xFFFFFFFFu);
    EXPECT_EQ(settings.GetCharacterTextColor(2, true), 0xEEEEEEu);
    EXPECT_EQ(settings.GetCharacterTextColor(15, false), 0xFF9F9Cu);
    // Only the lower 24 bits are kept: the 0xAB is dropped and does not disturb the switch in the
    // top byte.
    ASSERT_TRUE(settings.SetCharacterTextColor(15, 0xAB123456));
    EXPECT_EQ(settings.GetCharacterTextColor(15, false), 0x123456u);
    ASSERT_TRUE(settings.SetCharacterTextColorEnabled(15, false));
    EXPECT_EQ(settings.GetCharacterTextColor(15, true), 0x123456u);
    EXPECT_EQ(settings.GetCharacterTextColor(16, true), 0xFFFFFFFFu);
    EXPECT_FALSE(settings.SetCharacterTextColorEnabled(16, true));

    EXPECT_FALSE(settings.SetCharacterVoiceVolume(16, 10));
    // Unlike the channel volume, a voice volume of 256 is refused, not clamped. Since an unknown
    // speaker reads as 0, a getter result of 0 alone does not tell a muted speaker from a bad
    // index.
    EXPECT_FALSE(settings.SetCharacterVoiceVolume(3, 256));
    EXPECT_TRUE(settings.SetCharacterVoiceVolume(3, 0));
    EXPECT_EQ(settings.GetCharacterVoiceVolume(3), 0u);
    EXPECT_EQ(settings.GetCharacterVoiceVolume(16), 0u);
}

// The pad type picks which setting counts: type 1 looks at the force-feedback device, type 2 at
// the XInput switch, and the default type gave no vibration here. The device stays at 2 when the
// type changes to 2, yet vibration goes off, so the two settings do not stand in for each other.
TEST(SystemInfTest, PadVibrationFollowsThePadType) {
    CSystemInf settings;
    EXPECT_FALSE(settings.IsPadVibration());
    settings.SetPadType(1);
    EXPECT_FALSE(settings.IsPadVibration());
    settings.SetForceFeedbackDevice(2);
    EXPECT_TRUE(settings.IsPadVibration());
    settings.SetPadType(2);
    EXPECT_FALSE(settings.IsPadVibration());
    settings.SetXInputVibration(true);
    EXPECT_TRUE(settings.IsPadVibration());
}

TEST(SystemInfTest, BootBlockCopiesAndRefusesItself) {
    TestSupport::LogCapture log;
    CSystemInf settings;
    // Works on a copy because the getter hands out the object's own block. Passing that same
    // pointer back is refused, as is null.
    SSystemBootSetting block = *settings.GetBootSetting();
    block.screenMode = 22;
    block.vsync = 1;
    ASSERT_TRUE(settings.SetBootSetting(&block));
    EXPECT_EQ(settings.GetBootSetting()->screenMode, 22u);
    EXPECT_EQ(settings.GetBootSetting()->vsync, 1);
    EXPECT_FALSE(settings.SetBootSetting(settings.GetBootSetting()));
    EXPECT_FALSE(settings.SetBootSetting(nullptr));
}

}  // namespace
