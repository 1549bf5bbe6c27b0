/*
 * Checks the table that binds keys to actions, from adding entries to loading, splitting, joining,
 * merging and naming them, and how the table and the analog settings reach the input devices. An
 * entry pairs an action mask with a key record whose code holds the device in its high byte and
 * the control in the low one; the keyboard is device 0. Two rules run through the tests: a key
 * belongs to one action at most, and an action without a key may hold a single placeholder. Steps
 * within a test build on the table left by the steps before.
 */
#include "Common/SystemOption/KeyAssign.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Common/SystemOption/AnalogKeySetting.h"
#include "Lib/app/File.h"
#include "Lib/dx/360Controller.h"
#include "Lib/dx/DirectInput.h"
#include "Lib/dx/InputPlus.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WinMessage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/TempDir.h"

namespace {

constexpr ULONGLONG kUp = 1ull << 3, kDecide = 1ull << 7, kCancel = 1ull << 8, kMenu = 1ull << 9;

// The arguments come as ctrl, shift, alt, while the record stores shift before ctrl. Key(13, 1) is
// therefore Enter with ctrl, and a bare initialiser with 1 in second place means shift.
SKeyRecord Key(LONG code, BYTE ctrl = 0, BYTE shift = 0, BYTE alt = 0) {
    return SKeyRecord{code, shift, ctrl, alt};
}

TEST(KeyAssignTest, AddKeepsEachKeyToOneActionAndNoKeyAlone) {
    TestSupport::LogCapture log;
    CKeyAssignInfo table;
    // Enter belongs to the menu action before the steps begin, which is why the first step is
    // refused.
    const SKeyRecord enter = Key(13), none = Key(KEY_CODE_NONE);
    ASSERT_NE(table.Add(kMenu, &enter), nullptr);
    const struct {
        const char* name;
        ULONGLONG mask;
        SKeyRecord key;
        bool added;
    } steps[] = {
        {"a key bound to another action", kDecide, enter, false},
        {"the same key with ctrl", kDecide, Key(13, 1), true},
        {"no key beside a key", kMenu, none, false},
        {"no key for an empty action", kUp, none, true},
        {"a second no key", kUp, Key(KEY_CODE_NONE, 1), false},
        {"a key beside no key", kUp, Key(38), false},
        {"the key of a pad", kDecide, Key(KEY_DEVICE_DIRECTINPUT_1 << 8 | 32), true},
        {"mask 0", 0, Key(40), false},
    };
    // The steps share one table, so their order counts: the placeholder taken by the empty action
    // is what makes the next two steps fail. Ctrl does not turn it into a second one, and a real
    // key does not push it out.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(table.Add(s.mask, &s.key) != nullptr, s.added);
    }
    EXPECT_EQ(table.Add(kUp, nullptr), nullptr);

    // Emptied, the table takes every key again.
    table.Clear();
    // Enter was bound to the menu action before Clear, so this also shows that the record of keys
    // in use is emptied along with the entries.
    EXPECT_NE(table.Add(kDecide, &enter), nullptr);
    EXPECT_NE(table.Add(kUp, &none), nullptr);
}

TEST(KeyAssignTest, AFullTableRefusesTheNextEntry) {
    TestSupport::LogCapture log;
    CKeyAssignInfo table;
    for (DWORD i = 0; i < KEY_ASSIGN_MAX_ENTRIES; ++i) {
        // Each entry needs a key of its own. The low 16 bits of i become the code and the next
        // three the modifiers, so i = 0x10005 gives code 5 with ctrl.
        const SKeyRecord key =
            Key(static_cast<LONG>(i & 0xFFFF), (i >> 16) & 1, (i >> 17) & 1, (i >> 18) & 1);
        ASSERT_NE(table.Add(1ull << (i % 24), &key), nullptr) << i;
    }
    // No entry above has a code over 0xFFFF, so this key is new and the refusal can only come from
    // the full table.
    const SKeyRecord next = Key(0x10000);
    EXPECT_EQ(table.Add(kDecide, &next), nullptr);
}

// A "KyAI" block holding only its header, with the given entry count.
class KeyAssignBlockTest : public ::testing::Test {
protected:
    HRESULT LoadHeaderOnly(DWORD count) {
        std::string bytes = "KyAI";
        bytes.append(6, '\0');
        // The count follows the four-byte tag, and the CRC over these eight bytes fills the last
        // two of the ten.
        TestSupport::PutAt<DWORD>(bytes, 4, count);
        TestSupport::StoreCrc(bytes, 0, 8);
        m_dir.Write("keys.bin", bytes);
        HANDLE file = INVALID_HANDLE_VALUE;
        EXPECT_EQ(OpenFileHandle(&file, (m_dir.U16() + u"/keys.bin").c_str(), true, false, false), S_OK);
        const HRESULT hr = m_table.Load(file);
        // Load leaves the handle to its caller, so it is closed here whatever the result.
        CloseHandle(file);
        return hr;
    }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    CKeyAssignInfo m_table;
};

TEST_F(KeyAssignBlockTest, ACountBeyondWhatATableHoldsIsRefusedBeforeAnyEntryIsRead) {
    EXPECT_EQ(LoadHeaderOnly(0), S_OK);
    // The largest count allowed passes the check and fails only at the end of the file. The
    // different code below shows that one entry more is refused by its count.
    EXPECT_EQ(LoadHeaderOnly(KEY_ASSIGN_MAX_ENTRIES), MakeHr(0x80070026));  // the entries are missing
    EXPECT_EQ(LoadHeaderOnly(KEY_ASSIGN_MAX_ENTRIES + 1), MakeHr(0x8007049C));
    EXPECT_EQ(LoadHeaderOnly(0xFFFFFFFF), MakeHr(0x8007049C));
    // The count is logged as unsigned, so 0xFFFFFFFF appears as 4294967295 and not as -1.
    EXPECT_TRUE(m_log.HasRecord("KyAI entry count 4294967295 error"));
}

// Pad 1 with every state byte down.
class CAllDownPad : public IJoyStick {
public:
    bool GetState(BYTE state[64], BYTE analog[64]) override {
        // The high bit, 0x80, marks a control as down.
        std::memset(state, 0x80, 64);
        std::memset(analog, 255, 64);
        return true;
    }
};

SKeyRecord DeviceKey(DWORD device, DWORD code) {
    return SKeyRecord{static_cast<LONG>(device << 8 | code), 0, 0, 0};
}

TEST(KeyAssignTest, KeysAndPadsAreBoundAndXInputKeysGoToTheKeyMap) {
    CKeyAssignInfo keys;
    ASSERT_TRUE(SetDefaultKeyAssign(&keys));
    // F11 is bound with shift, yet pressing it alone below still gives the settings action.
    const SKeyRecord shiftF11{static_cast<LONG>(0x7A), 1, 0, 0};  // modifiers are not matched
    ASSERT_NE(keys.Add(0x80000, &shiftF11), nullptr);
    // Device 37 is neither keyboard nor pad, so the action 0x2000 must show up neither in the key
    // map nor among the held inputs.
    const SKeyRecord noDevice = DeviceKey(37, 1);
    ASSERT_NE(keys.Add(0x2000, &noDevice), nullptr);
    CInputPlus input;
    input.SetClientSize(800, 600);
    C360KeyMap keyMap;
    keyMap.Add(INPUT_CANCEL, 0x4000);  // emptied first

    // The second pass must give the same map. The multimap would keep pairs added twice, so this
    // shows that the map is emptied on each call.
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
    // The position packs 100 into each half, a point inside the 800 × 600 client area.
    input.SetMousePosition(0x00640064);
    input.PressKey(VK_RETURN);
    input.PressKey(0x7A);
    input.PressMouseButton(WM_MBUTTONDOWN);
    // The pad has everything down already, but this update, with false as its fourth argument,
    // reports only the keyboard and the mouse.
    input.Update(true, false, 16, false, false);
    EXPECT_EQ(input.GetPressed(), INPUT_DECIDE | INPUT_SETTINGS | INPUT_MIDDLE_CLICK);
    input.ClearPressed();
    input.Update(true, false, 16, true, false);
    // Pad 1 serves every direction, decide, cancel, menu, paging and fast-forward; nothing else.
    EXPECT_EQ(input.GetHeld(), ULONGLONG{0x1FF8});
    // A missing key map is refused even though the other arguments are good.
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
    // Enter has no entry in the empty table, so it must add nothing to the two clicks.
    input.PressKey(VK_RETURN);
    input.Update(true, false, 16, false, false);
    EXPECT_EQ(input.GetPressed(), INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK);
}

TEST(KeyAssignTest, AnalogSettingsBecomeTheZonesOfEveryPad) {
    CAnalogKeySettingPack pack;
    for (DWORD pad = 0; pad < ANALOG_DIRECTINPUT_PADS; ++pad) {
        for (DWORD axis = 0; axis < ANALOG_AXIS_COUNT; ++axis) {
            // Each pad, axis and direction gets its own number, so a mix-up shows: pad 7, axis 3,
            // positive is 700 + 3 + 1 = 704, and the negative side starts at 50 instead of 1.
            pack.GetSetting(pad)->SetValue(axis, true, static_cast<LONG>(100 * pad + axis + 1));
            pack.GetSetting(pad)->SetValue(axis, false, static_cast<LONG>(100 * pad + axis + 50));
        }
    }
    pack.GetSetting(15)->SetValue(7, false, 9000);  // beyond a pad's range
    // The XInput settings take the place right after the DirectInput pads in the pack.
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
    // The 9000 set above is cut to 4095, the end of a pad's range.
    EXPECT_EQ(pads[15].GetAxisZone(7, false), 4095);
    // Axes 0, 1, 3 and 4 give both directions, as in 1000 and 1500 for axis 0. Axes 6 and 7 give
    // only the positive value, 7000 and 8000, and axes 2 and 5, which hold 3000 and 6000, are not
    // used.
    const SHORT deadZones[XINPUT_ANALOGS] = {1000, 1500, 2000, 2500, 4000, 4500, 5000, 5500, 7000, 8000};
    for (DWORD i = 0; i < XINPUT_ANALOGS; ++i)
        EXPECT_EQ(controller.GetDeadZone(i), deadZones[i]) << i;
    EXPECT_EQ(ApplyAnalogKeySettings(pads, nullptr, &pack), E_INVALIDARG);
}

}  // namespace

namespace {

// Flattens a table in its own order to mask and code, so that tests can compare contents and order
// at once. Modifiers are left out.
std::vector<std::pair<ULONGLONG, LONG>> Entries(const CKeyAssignInfo& table) {
    std::vector<std::pair<ULONGLONG, LONG>> out;
    for (const SKeyAssignEntry& e : table)
        out.emplace_back(e.mask, e.key.code);
    return out;
}

// The per-device tables list every action of the source: its keys of the device, else one
// placeholder; joined again they give the source back.
TEST(KeyAssignTest, SplitTablesListEveryActionAndJoinBackIntoTheSource) {
    TestSupport::LogCapture log;
    CKeyAssignInfo source;
    // Devices 33 and 36 are both XInput pads; 37 is no device and goes nowhere.
    const SKeyRecord keyboard = Key(0x41), pad1 = Key(0x0105), xinput = Key(0x2102), xinput4 = Key(0x2403),
                     noDevice = Key(0x2501), none = Key(KEY_CODE_NONE);
    for (auto [mask, key] : {std::pair{kUp, keyboard}, std::pair{kDecide, pad1}, std::pair{kDecide, xinput},
                             std::pair{kDecide, xinput4}, std::pair{kMenu, none}, std::pair{kUp, noDevice}})
        ASSERT_NE(source.Add(mask, &key), nullptr);
    CKeyAssignInfo tables[KEY_SPLIT_TABLES];
    ASSERT_TRUE(SplitAllKeys(tables, &source));
    using V = std::vector<std::pair<ULONGLONG, LONG>>;
    // Table 0 takes the keyboard and table 1 the first pad. Decide has no keyboard key, so table 0
    // holds -1 for it, the code of the placeholder.
    EXPECT_EQ(Entries(tables[0]), (V{{kUp, 0x41}, {kDecide, -1}, {kMenu, -1}}));
    EXPECT_EQ(Entries(tables[1]), (V{{kUp, -1}, {kDecide, 0x0105}, {kMenu, -1}}));
    EXPECT_EQ(Entries(tables[2]), (V{{kUp, -1}, {kDecide, -1}, {kMenu, -1}}));
    // Both XInput devices share the last table, and with a real key present the action needs no
    // placeholder.
    EXPECT_EQ(Entries(tables[17]), (V{{kUp, -1}, {kDecide, 0x2102}, {kDecide, 0x2403}, {kMenu, -1}}));
    // An action that the source lacks is in no table.
    for (CKeyAssignInfo& t : tables)
        EXPECT_EQ(t.FindFirst(kCancel), nullptr);
    CKeyAssignInfo joined;
    ASSERT_TRUE(JoinSplitKeys(&joined, tables));
    // The key of device 37 reached no table, so it has to leave the source before the two can be
    // equal. The placeholders added by the split must vanish in the join, except the one for the
    // menu action, which has no key anywhere.
    ASSERT_TRUE(source.RemoveKey(&noDevice));
    EXPECT_EQ(Entries(joined), Entries(source));
}

TEST(KeyAssignTest, MergeKeepsKeysOverPlaceholdersAndRefusesAKeyBoundAlready) {
    TestSupport::LogCapture log;
    CKeyAssignInfo table, other;
    const SKeyRecord a = Key(0x41), b = Key(0x42), none = Key(KEY_CODE_NONE);
    ASSERT_NE(table.Add(kUp, &a), nullptr);
    ASSERT_NE(table.Add(kMenu, &none), nullptr);
    ASSERT_NE(other.Add(kUp, &none), nullptr);   // a placeholder where a key is: nothing added
    ASSERT_NE(other.Add(kMenu, &b), nullptr);    // a key replaces the placeholder
    ASSERT_TRUE(table.Merge(&other));
    using V = std::vector<std::pair<ULONGLONG, LONG>>;
    EXPECT_EQ(Entries(table), (V{{kUp, 0x41}, {kMenu, 0x42}}));
    CKeyAssignInfo clash;
    // The key already serves the up action in the table, so merging it under decide would break
    // the rule of one action per key.
    ASSERT_NE(clash.Add(kDecide, &a), nullptr);
    EXPECT_FALSE(table.Merge(&clash));
    EXPECT_FALSE(table.Merge(nullptr));
}

// What the key page asks of a table: remove by key or by action, find a key's action and an
// entry's position, with the key index kept in step (a removed key can be bound again).
TEST(KeyAssignTest, RemoveFindAndIndexKeepTheTableConsistent) {
    TestSupport::LogCapture log;
    CKeyAssignInfo table;
    const SKeyRecord a = Key(0x41), ctrlA = Key(0x41, 1), b = Key(0x42), pad = Key(0x0120), none = Key(KEY_CODE_NONE);
    ASSERT_NE(table.Add(kUp, &a), nullptr);
    ASSERT_NE(table.Add(kUp, &pad), nullptr);
    ASSERT_NE(table.Add(kDecide, &ctrlA), nullptr);
    ASSERT_NE(table.Add(kMenu, &none), nullptr);
    EXPECT_EQ(table.GetActionForKey(&a), kUp);
    EXPECT_EQ(table.GetActionForKey(&ctrlA), kDecide);  // modifiers make another key
    // 0 means that no action has the key; it cannot be mistaken for one, since Add refuses mask 0.
    EXPECT_EQ(table.GetActionForKey(&b), 0u);
    EXPECT_EQ(table.GetActionForKey(&none), kMenu);  // the placeholder matches a placeholder
    EXPECT_EQ(table.IndexOf(kUp, &pad), 1);
    EXPECT_EQ(table.IndexOf(kMenu, &none), 3);
    // The key must match with its modifiers: decide holds it only with ctrl, and the plain key
    // belongs to another action.
    EXPECT_EQ(table.IndexOf(kDecide, &a), -1);

    EXPECT_FALSE(table.RemoveKey(&b));
    // A placeholder is no key and cannot be removed as one, though the lookup above does find it.
    EXPECT_FALSE(table.RemoveKey(&none));
    EXPECT_FALSE(table.RemoveKey(nullptr));
    EXPECT_TRUE(table.RemoveKey(&a));
    EXPECT_EQ(table.GetActionForKey(&a), 0u);
    // The entry moved up from 1 to 0, so positions must be asked for again after a removal.
    EXPECT_EQ(table.IndexOf(kUp, &pad), 0);
    EXPECT_NE(table.Add(kCancel, &a), nullptr) << "a removed key is free again";

    // No entry has this action, so there is nothing to remove and the result is false.
    EXPECT_FALSE(table.RemoveAction(1ull << 20));
    EXPECT_TRUE(table.RemoveAction(kUp));
    EXPECT_EQ(table.FindFirst(kUp), nullptr);
    // The pad key went with the up action. Had it stayed in the key index, this would be refused
    // as bound already.
    EXPECT_NE(table.Add(kDecide, &pad), nullptr) << "the removed action's keys are free again";
}

TEST(KeyAssignTest, KeyRecordNamesFollowTheDeviceAndModifiers) {
    TestSupport::LogCapture log;
    // The result tells whether a name was found, but a text is written either way: an unknown key
    // gives its code in hex, as in [@ff]. Pad buttons begin at control 32 and are counted from 1,
    // so 0x0128 is control 40 and button 40 - 32 + 1 = 9. The name of an XInput button, as for
    // 0x241E, shows the control number 30 itself.
    const struct {
        SKeyRecord key;
        const char16_t* name;
        bool found;
    } cases[] = {
        {Key(KEY_CODE_NONE), u"<未設定>", true},
        {Key('A', 1, 1), u"Ctrl+Shift+A", true},
        {Key('7', 0, 0, 1), u"Alt+7", true},
        {Key(0x11, 1), u"Ctrl", true},  // a modifier itself is never prefixed
        {Key(0x12, 0, 1, 1), u"Alt", true},
        {Key(121), u"F10", true},
        {Key(226), u"BackSlash", true},
        {Key(0xFF), u"[@ff]", false},
        {Key(0x0128), u"ボタン 9", true},
        {Key(0x203F), u"ボタン 32", true},  // device 32 is still a DirectInput pad
        {Key(0x0110), u"Pov1 ↑", true},
        {Key(0x010E), u"スライダー 1(-)", true},
        {Key(0x2112), u"左スティック ↑", true},
        {Key(0x241E), u"Button 30", true},
        {Key(0x2801), u"no device", true},
    };
    for (const auto& c : cases) {
        std::u16string name;
        EXPECT_EQ(GetKeyRecordName(&name, &c.key), c.found) << std::hex << c.key.code;
        EXPECT_EQ(name, c.name) << std::hex << c.key.code;
    }
    EXPECT_FALSE(GetKeyRecordName(nullptr, &cases[0].key));
    std::u16string name;
    EXPECT_FALSE(GetKeyRecordName(&name, nullptr));
    // 70 lies beyond the controls of a pad, so no name is found.
    EXPECT_FALSE(GetDirectInputControlName(70, &name));
}

}  // namespace
