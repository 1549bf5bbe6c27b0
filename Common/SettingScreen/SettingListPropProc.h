// The pages of the settings sheet: sound, text, others, confirmations, mouse and screen. Each
// shows part of the working copy (SettingDialog.h), writes every change back at once and marks it
// modified; only the sound page's volumes and switches reach the program before OK, so that they
// are heard. Pointer descriptions come from each page's table. Main thread only.
#pragma once

#include <vector>

#include "Common/SettingScreen/SettingControlIds.h"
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
    {IDC_SOUND_BGM, IDC_SOUND_BGM_VALUE, 0},     {IDC_SOUND_FADED, IDC_SOUND_FADED_VALUE, 5},
    {IDC_SOUND_SE, IDC_SOUND_SE_VALUE, 1},       {IDC_SOUND_VOICE, IDC_SOUND_VOICE_VALUE, 2},
    {IDC_SOUND_MOVIE, IDC_SOUND_MOVIE_VALUE, 3}, {IDC_SOUND_SYSTEM, IDC_SOUND_SYSTEM_VALUE, 4},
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
constexpr WORD kCharacterColourControls[] = {IDC_CHARACTER_COLOUR_LABEL, IDC_CHARACTER_COLOUR};
constexpr WORD kCharacterVoiceControls[] = {IDC_CHARACTER_VOLUME_LABEL, IDC_CHARACTER_VOLUME_MIN, IDC_CHARACTER_VOLUME_MAX,
                                            IDC_CHARACTER_VOLUME};
constexpr int CHARACTER_COLUMN_COLOUR = 1;
constexpr int CHARACTER_COLUMN_VOICE = 2;

// The pop-up volume slider: a borderless pop-up holding one trackbar, over its owner
// page. It closes as soon as it loses the activation and passes every scroll to the page.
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
    {IDC_CONFIRM_SKIP_UNREAD, 0},
    {IDC_CONFIRM_SAVE, 1},
    {IDC_CONFIRM_LOAD, 2},
    {IDC_CONFIRM_QUICK_SAVE, 3},
    {IDC_CONFIRM_QUICK_LOAD, 4},
    {IDC_CONFIRM_CLICK_LOAD, 5},
    {IDC_CONFIRM_DELETE, 6},
    {IDC_CONFIRM_APPLY, 9},
    {IDC_CONFIRM_CANCEL, 10},
    {IDC_CONFIRM_TITLE, 7},
    {IDC_CONFIRM_QUIT, 8},
    {IDC_CONFIRM_SCENARIO_SAVE, 13},
    {IDC_CONFIRM_EMPTY_APP, 14},
    {IDC_CONFIRM_DECK_WRITE, 15},
    {IDC_CONFIRM_DECK_READ, 16},
    {IDC_CONFIRM_EQUIPPED_APP, 19},
    {IDC_CONFIRM_EQUIPPED_MEMORY, 20},
    {IDC_CONFIRM_SCREEN_MODE, 17},
    {IDC_CONFIRM_BATTLE, 18},
    {IDC_CONFIRM_TUTORIAL_START, 21},
    {IDC_CONFIRM_TUTORIAL_END, 22},
    {IDC_CONFIRM_TRAINING, 23},
    {IDC_CONFIRM_RECOMMEND, 24},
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
