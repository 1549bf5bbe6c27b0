// The pages of the settings sheet: sound, text, others, confirmations, mouse and screen. Each
// shows part of the working copy (SettingDialog.h), writes every change back at once and marks it
// modified; only the sound page's volumes and switches reach the program before OK, so that they
// are heard. Pointer descriptions come from each page's table. Main thread only.
#pragma once

#include <vector>

#include "Common/SystemOption/AnalogKeySetting.h"
#include "Common/SystemOption/KeyAssign.h"
#include "Lib/dx/360Controller.h"
#include "Lib/dx/DirectInput.h"
#include "Lib/app/ListPropSheet.h"
#include "Platform/ui/DialogState.h"

class CSettingWork;

struct SSettingDescRow {
    WORD ids[4];  // 0 where a row names fewer
    const WCHAR* text;  // null ends a table
};

// The base of the per-page work objects; the working copy owns the current page's.
class CSettingPageWork {
public:
    virtual ~CSettingPageWork() = default;
    WORD m_hovered = 0;  // the page's control under the pointer
};

// The sound page's volume trackbars (prepared by InitVolumeTrackbar, the top meaning loud), the
// label of each value and the settings channel it edits (5: the music after its fade).
struct SVolumeControl {
    WORD trackbar;
    WORD value;
    DWORD channel;
};
constexpr SVolumeControl kSoundVolumeControls[] = {
    {1026, 1164, 0}, {1030, 1163, 5}, {1027, 1165, 1}, {1028, 1166, 2}, {1032, 1168, 3}, {1029, 1167, 4},
};

// The text page's preview: 37 squares typed and waited for as the text speed and the auto-mode
// waits of the working copy say.
constexpr UINT_PTR SETTING_PREVIEW_TIMER = 100;
constexpr DWORD SETTING_PREVIEW_TICK_MS = 16;
constexpr DWORD SETTING_PREVIEW_CHARS = 37;
class SPage02Work final : public CSettingPageWork {
public:
    DWORD m_state = 0;
    DWORD m_elapsed = 0;
    DWORD m_count = 0;
};

// The key pages (keyboard, DirectInput, XInput): the rows of the edited key table, one per entry
// in table order, as the list shows them.
constexpr WORD IDC_KEY_PAD = 1180;
constexpr WORD IDC_KEY_LIST = 1117;
constexpr WORD IDC_KEY_HELP = 1119;
constexpr WORD IDC_KEY_EDIT_LABEL = 1158;
constexpr WORD IDC_KEY_EDIT = 1153;
constexpr WORD IDC_KEY_ASSIGN = 1120;
constexpr WORD IDC_KEY_HOLDER = 1157;
constexpr WORD IDC_KEY_DELETE = 1154;
constexpr WORD IDC_KEY_NOTICE_ICON = 1395;
constexpr WORD IDC_KEY_NOTICE = 1394;
// The list's colours; a placeholder's key is drawn in background × 6/8 + text / 4 per channel.
constexpr COLORREF KEY_PAGE_WINDOW_COLOUR = 0xFFFFFF;
constexpr COLORREF KEY_PAGE_TEXT_COLOUR = 0x000000;
COLORREF PlaceholderKeyColour();
class SPage05Work final : public CSettingPageWork {
public:
    DWORD m_sub = 0;    // 0 keyboard, 1 DirectInput, 2 XInput
    DWORD m_table = 0;  // the working copy's key table edited
    std::vector<SKeyAssignEntry> m_rows;
};

// The character page: its list, the colour and voice controls of the current category.
constexpr WORD IDC_CHARACTER_LIST = 1266;
constexpr WORD IDC_CHARACTER_COLOUR_ON = 1268;
constexpr WORD IDC_CHARACTER_VOICE_ON = 1269;
constexpr WORD IDC_CHARACTER_VOLUME = 1028;
constexpr WORD kCharacterColourControls[] = {1270, 1267};
constexpr WORD kCharacterVoiceControls[] = {1271, 1272, 1273, 1028};
constexpr WORD IDC_CHARACTER_COLOUR = 1267;
constexpr int CHARACTER_COLUMN_COLOUR = 1;
constexpr int CHARACTER_COLUMN_VOICE = 2;

// The pop-up volume slider: dialog 217, a borderless pop-up holding trackbar 1324, over its owner
// page. It closes as soon as it loses the activation and passes every scroll to the page.
constexpr WORD IDD_POPUP_VOLUME = 217;
constexpr WORD IDC_POPUP_VOLUME = 1324;
class CPopupVolumeSlider : private Platform::Ui::IDialogHandler {
public:
    CPopupVolumeSlider() = default;
    CPopupVolumeSlider(const CPopupVolumeSlider&) = delete;
    CPopupVolumeSlider& operator=(const CPopupVolumeSlider&) = delete;
    virtual ~CPopupVolumeSlider();
    // Closes an open pop-up and opens a new one over the owner page, its horizontal centre at x and
    // its top at y (screen pixels), the trackbar at the position in min..max. A pop-up that cannot be
    // made is logged and answers the system error.
    HRESULT Open(Platform::Ui::CDialogState* owner, LONG x, LONG y, int min, int max, int pageSize, int position);
    // Null while closed.
    Platform::Ui::CDialogState* Window() const { return m_window; }

private:
    void OnInitDialog(Platform::Ui::CDialogState& dialog) override;
    void OnCommand(Platform::Ui::CDialogState&, WORD) override {}
    void OnSelectionChange(Platform::Ui::CDialogState&, WORD) override {}
    void OnMouseMove(Platform::Ui::CDialogState&, WORD) override {}
    void OnTimer(Platform::Ui::CDialogState&, UINT_PTR) override {}
    void OnScroll(Platform::Ui::CDialogState& dialog, WORD id) override;
    void OnActivate(Platform::Ui::CDialogState& dialog, bool active) override;
    void OnDestroy(Platform::Ui::CDialogState& dialog) override;

    Platform::Ui::CDialogState* m_window = nullptr;
    Platform::Ui::CDialogState* m_owner = nullptr;
    POINT m_at{};
    int m_min = 0, m_max = 0, m_pageSize = 0, m_position = 0;
};

class SPage12Work final : public CSettingPageWork {
public:
    int m_row = -1;
    DWORD m_category = 3;
    CPopupVolumeSlider m_slider;
};

// The controller pages.
constexpr WORD IDC_PAD_NOTICE_ICON = 1395;
constexpr WORD IDC_PAD_NOTICE = 1394;
constexpr WORD IDC_DI_FORCE_PAD = 1182;
constexpr WORD IDC_DI_TEST_HIGH = 1341;
constexpr WORD IDC_DI_TEST_LOW = 1298;
constexpr WORD IDC_XI_TEST = 1289;
constexpr WORD IDC_ANALOG_PAD = 1180;
constexpr WORD IDC_ANALOG_RESET = 1289;
constexpr DWORD SETTING_VIBRATION_TEST_MS = 1000;
constexpr UINT_PTR SETTING_ANALOG_TIMER = 102;
constexpr DWORD SETTING_ANALOG_TICK_MS = 10;
constexpr DWORD ANALOG_AXES = 8;
class SPage16Work final : public CSettingPageWork {};
class SPage17Work final : public CSettingPageWork {};
// The analog page: the setting edited, its trackbars' range and what shows live input.
class CPage20Work final : public CSettingPageWork {
public:
    DWORD m_sub = 1;  // 1 DirectInput, 2 XInput
    CJoyStick* m_pad = nullptr;
    CAnalogKeySetting* m_setting = nullptr;
    DWORD m_range = 4096;
    C360Controller m_xinput;
};

// Trackbar helpers: the position of a value is (value − min) × steps / (max − min) rounded, the
// value of a position min + (max − min) × position / steps truncated. Min equal to max, or steps
// of 0 or less, is logged (the position is left; the value is 0).
void SetSlider(Platform::Ui::CDialogState& page, WORD id, LONG min, LONG max, LONG value, LONG steps);
void ValueToSlider(Platform::Ui::CDialogState& page, WORD id, LONG min, LONG max, LONG value, LONG steps);
LONG SliderToValue(const Platform::Ui::CDialogState& page, WORD id, LONG min, LONG max, LONG steps);

// Confirmation check boxes and the confirmation ids they set.
struct SConfirmControl {
    WORD control;
    DWORD id;
};
constexpr SConfirmControl kConfirmControls[] = {
    {1145, 0}, {1146, 1},  {1050, 2},  {1051, 3},  {1054, 4},  {1055, 5},  {1060, 6},  {1056, 9},
    {1057, 10}, {1058, 7}, {1059, 8},  {1064, 13}, {1147, 14}, {1148, 15}, {1149, 16}, {1150, 19},
    {1151, 20}, {1396, 17}, {1397, 18}, {1398, 21}, {1399, 22}, {1152, 23}, {1153, 24},
};

// The page procedures of the page table.
IListPropPageProc* SettingSoundPageProc();
IListPropPageProc* SettingTextPageProc();
IListPropPageProc* SettingOthersPageProc();
IListPropPageProc* SettingConfirmPageProc();
IListPropPageProc* SettingMousePageProc();
IListPropPageProc* SettingScreenPageProc();
IListPropPageProc* SettingKeyPageProc();
IListPropPageProc* SettingCharacterPageProc();
IListPropPageProc* SettingPadTypePageProc();
IListPropPageProc* SettingDInputVibrationPageProc();
IListPropPageProc* SettingXInputVibrationPageProc();
IListPropPageProc* SettingAnalogPageProc();
// Handles nothing: the key-config parent page and the pages still to come.
IListPropPageProc* SettingNullPageProc();

// The description tables.
extern const SSettingDescRow kSoundDescriptions[];
extern const SSettingDescRow kTextDescriptions[];
extern const SSettingDescRow kOthersDescriptions[];
extern const SSettingDescRow kConfirmDescriptions[];
extern const SSettingDescRow kMouseDescriptions[];
extern const SSettingDescRow kScreenDescriptions[];
extern const SSettingDescRow kKeyDescriptions[];
extern const SSettingDescRow kCharacterDescriptions[];
extern const SSettingDescRow kPadDescriptions[];
// The analog pages' tables, made from the axis names on first use.
const SSettingDescRow* DInputAnalogDescriptions();
const SSettingDescRow* XInputAnalogDescriptions();
// Pages still to come share this empty one.
extern const SSettingDescRow kNoDescriptions[];
