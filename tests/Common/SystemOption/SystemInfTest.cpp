#include "Common/SystemOption/SystemInf.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"

namespace {

TEST(SystemInfTest, DefaultsAreSixtyFpsAndStopWhenInactive) {
    CSystemInf settings;
    EXPECT_EQ(settings.GetFrameRateIndex(), 2u);
    EXPECT_EQ(settings.GetFrameInterval(), 16u);
    EXPECT_TRUE(settings.IsStopWhenInactive());
}

TEST(SystemInfTest, FrameRateChoiceOutsideZeroToFourIsRefused) {
    TestSupport::LogCapture log;
    CSystemInf settings;
    const DWORD intervals[] = {66, 33, 16, 1, 1};
    for (DWORD choice = 0; choice <= 4; ++choice) {
        ASSERT_TRUE(settings.SetFrameRateIndex(choice));
        EXPECT_EQ(settings.GetFrameInterval(), intervals[choice]) << choice;
    }
    EXPECT_FALSE(settings.SetFrameRateIndex(5));
    EXPECT_EQ(settings.GetFrameRateIndex(), 4u);
    EXPECT_TRUE(log.HasRecord("bad frame rate : 5"));
}

}  // namespace

namespace {

TEST(SystemInfTest, ClampingSettersKeepTheirRanges) {
    CSystemInf settings;
    settings.SetVolume(7, 300);  // channel 1
    EXPECT_EQ(settings.GetVolume(1), 255u);
    settings.SetVolume(0, -5);
    EXPECT_EQ(settings.GetVolume(6), 0u);
    settings.SetCursorMoveTime(0);
    EXPECT_EQ(settings.GetCursorMoveTime(), 1u);
    settings.SetCursorMoveTime(40000);
    EXPECT_EQ(settings.GetCursorMoveTime(), 30000u);
    settings.SetWindowOpacity(999);
    EXPECT_EQ(settings.GetWindowOpacity(), 255u);
    settings.SetVoiceFadeTime(10);
    EXPECT_EQ(settings.GetVoiceFadeTime(), 500u);
    settings.SetForceFeedbackDevice(20);
    EXPECT_EQ(settings.GetForceFeedbackDevice(), 16u);
    settings.SetXInputVibrationStrength(101);
    EXPECT_EQ(settings.GetXInputVibrationStrength(), 100u);
}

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
    for (DWORD id = 0; id <= CONFIRM_LAST_ID; ++id)
        ASSERT_TRUE(settings.SetConfirm(id, false));
    EXPECT_FALSE(settings.SetConfirm(25, true));
    EXPECT_FALSE(settings.IsConfirm(25));
    EXPECT_FALSE(settings.IsConfirm(CONFIRM_QUIT));
    EXPECT_FALSE(settings.IsConfirm(CONFIRM_ALWAYS_OFF));
    EXPECT_TRUE(settings.IsConfirm(CONFIRM_ALWAYS_ON));
    EXPECT_TRUE(log.HasRecord("bad confirmation id : 25"));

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
    ASSERT_TRUE(settings.SetCharacterTextColor(15, 0xAB123456));
    EXPECT_EQ(settings.GetCharacterTextColor(15, false), 0x123456u);
    ASSERT_TRUE(settings.SetCharacterTextColorEnabled(15, false));
    EXPECT_EQ(settings.GetCharacterTextColor(15, true), 0x123456u);
    EXPECT_EQ(settings.GetCharacterTextColor(16, true), 0xFFFFFFFFu);
    EXPECT_FALSE(settings.SetCharacterTextColorEnabled(16, true));

    EXPECT_FALSE(settings.SetCharacterVoiceVolume(16, 10));
    EXPECT_FALSE(settings.SetCharacterVoiceVolume(3, 256));
    EXPECT_TRUE(settings.SetCharacterVoiceVolume(3, 0));
    EXPECT_EQ(settings.GetCharacterVoiceVolume(3), 0u);
    EXPECT_EQ(settings.GetCharacterVoiceVolume(16), 0u);
}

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
