#include "Common/SystemOption/KeyAssign.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "Common/SystemOption/AnalogKeySetting.h"
#include "Lib/dx/360Controller.h"
#include "Lib/dx/DirectInput.h"
#include "Lib/dx/InputPlus.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WinMessage.h"

namespace {

// Pad 1 with every state byte down.
class CAllDownPad : public IJoyStick {
public:
    bool GetState(BYTE state[64], BYTE analog[64]) override {
        std::memset(state, 0x80, 64);
        std::memset(analog, 255, 64);
        return true;
    }
};

SKeyRecord Key(DWORD device, DWORD code) {
    return SKeyRecord{static_cast<LONG>(device << 8 | code), 0, 0, 0};
}

TEST(KeyAssignTest, KeysAndPadsAreBoundAndXInputKeysGoToTheKeyMap) {
    CKeyAssignInfo keys;
    ASSERT_TRUE(SetDefaultKeyAssign(&keys));
    const SKeyRecord shiftF11{static_cast<LONG>(0x7A), 1, 0, 0};  // modifiers are not matched
    ASSERT_NE(keys.Add(0x80000, &shiftF11), nullptr);
    const SKeyRecord noDevice = Key(37, 1);
    ASSERT_NE(keys.Add(0x2000, &noDevice), nullptr);
    CInputPlus input;
    input.SetClientSize(800, 600);
    C360KeyMap keyMap;
    keyMap.Add(INPUT_CANCEL, 0x4000);  // emptied first

    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(ApplyKeyAssign(&input, &keyMap, &keys));
        std::multimap<ULONGLONG, DWORD> expected{
            {0x8, 0x1},      {0x8, 0x100000},     {0x10, 0x2},         {0x10, 0x200000}, {0x20, 0x4},
            {0x20, 0x40000}, {0x40, 0x8},         {0x40, 0x80000},     {0x80, 0x1000},   {0x100, 0x2000},
            {0x200, 0x8000}, {0x400, 0x100},      {0x800, 0x200},      {0x1000, 0x4000}, {0x4000, 0x10},
            {0x8000, 0x20},  {0x400000, 0x10000}, {0x800000, 0x20000},
        };
        EXPECT_EQ(keyMap.GetMap(), expected) << "pass " << pass;
    }

    CAllDownPad pad;
    input.SetJoystick(0, &pad);
    input.SetMousePosition(0x00640064);
    input.PressKey(VK_RETURN);
    input.PressKey(0x7A);
    input.PressMouseButton(WM_MBUTTONDOWN);
    input.Update(true, false, 16, false, false);
    EXPECT_EQ(input.GetPressed(), INPUT_DECIDE | INPUT_SETTINGS | INPUT_MIDDLE_CLICK);
    input.ClearPressed();
    input.Update(true, false, 16, true, false);
    // Pad 1 serves every direction, decide, cancel, menu, paging and fast-forward; nothing else.
    EXPECT_EQ(input.GetHeld(), ULONGLONG{0x1FF8});
    EXPECT_FALSE(ApplyKeyAssign(&input, nullptr, &keys));
}

TEST(KeyAssignTest, TheMouseButtonsStayBoundWithAnEmptyTable) {
    CKeyAssignInfo keys;
    CInputPlus input;
    input.SetClientSize(800, 600);
    C360KeyMap keyMap;
    ASSERT_TRUE(ApplyKeyAssign(&input, &keyMap, &keys));
    EXPECT_TRUE(keyMap.GetMap().empty());
    input.SetMousePosition(0x00640064);
    input.PressMouseButton(WM_LBUTTONDOWN);
    input.PressMouseButton(WM_RBUTTONDOWN);
    input.PressKey(VK_RETURN);
    input.Update(true, false, 16, false, false);
    EXPECT_EQ(input.GetPressed(), INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK);
}

TEST(KeyAssignTest, AnalogSettingsBecomeTheZonesOfEveryPad) {
    CAnalogKeySettingPack pack;
    for (DWORD pad = 0; pad < ANALOG_DIRECTINPUT_PADS; ++pad) {
        for (DWORD axis = 0; axis < ANALOG_AXIS_COUNT; ++axis) {
            pack.GetSetting(pad)->SetValue(axis, true, static_cast<LONG>(100 * pad + axis + 1));
            pack.GetSetting(pad)->SetValue(axis, false, static_cast<LONG>(100 * pad + axis + 50));
        }
    }
    pack.GetSetting(15)->SetValue(7, false, 9000);  // beyond a pad's range
    CAnalogKeySetting* xinput = pack.GetSetting(ANALOG_DIRECTINPUT_PADS);
    for (DWORD axis = 0; axis < ANALOG_AXIS_COUNT; ++axis) {
        xinput->SetValue(axis, true, static_cast<LONG>(1000 * (axis + 1)));
        xinput->SetValue(axis, false, static_cast<LONG>(1000 * (axis + 1) + 500));
    }
    CJoyStick pads[DI_MAX_PADS];
    C360Controller controller;
    ASSERT_EQ(ApplyAnalogKeySettings(pads, &controller, &pack), S_OK);

    EXPECT_EQ(pads[0].GetAxisZone(0, true), 1);
    EXPECT_EQ(pads[0].GetAxisZone(0, false), 50);
    EXPECT_EQ(pads[7].GetAxisZone(3, true), 704);
    EXPECT_EQ(pads[15].GetAxisZone(7, false), 4095);
    const SHORT deadZones[XINPUT_ANALOGS] = {1000, 1500, 2000, 2500, 4000, 4500, 5000, 5500, 7000, 8000};
    for (DWORD i = 0; i < XINPUT_ANALOGS; ++i)
        EXPECT_EQ(controller.GetDeadZone(i), deadZones[i]) << i;
    EXPECT_EQ(ApplyAnalogKeySettings(pads, nullptr, &pack), E_INVALIDARG);
}

}  // namespace
