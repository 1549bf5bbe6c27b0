// The pages of the settings sheet: sound, text, others, confirmations, mouse and screen. Each
// shows part of the working copy (SettingDialog.h), writes every change back at once and marks it
// modified; only the sound page's volumes and switches reach the program before OK, so that they
// are heard. Pointer descriptions come from each page's table. Main thread only.
#pragma once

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
// Handles nothing: the key-config parent page and the pages still to come.
IListPropPageProc* SettingNullPageProc();

// The description tables.
extern const SSettingDescRow kSoundDescriptions[];
extern const SSettingDescRow kTextDescriptions[];
extern const SSettingDescRow kOthersDescriptions[];
extern const SSettingDescRow kConfirmDescriptions[];
extern const SSettingDescRow kMouseDescriptions[];
extern const SSettingDescRow kScreenDescriptions[];
// Pages still to come share this empty one.
extern const SSettingDescRow kNoDescriptions[];
