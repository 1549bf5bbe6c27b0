// The settings sheet: every setting a player can change, as a tree of pages over a working copy
// of the settings record, the key assignment and the analog settings. Run modally from the boot
// dialog or alone for the command-line word "setting"; in configuration mode it runs beside the
// game. OK stores the working copy and applies it, Cancel keeps nothing (the volumes heard while
// dragging are put back). Main thread only.
#pragma once

#include <array>
#include <memory>

#include "Common/SystemOption/AnalogKeySetting.h"
#include "Common/SystemOption/KeyAssign.h"
#include "Common/SettingScreen/KeyEditBox.h"
#include "Lib/dx/DirectInput.h"
#include "Common/SystemOption/SystemInf.h"
#include "Lib/app/ListPropSheet.h"
#include "Platform/ui/DialogState.h"

class CSettingLPFrame;
class CSettingPageWork;
struct SSettingDescRow;

// Controls of the sheet's own dialog.
constexpr WORD IDC_SETTING_RESET_ALL = 1118;
constexpr WORD IDC_SETTING_RESET_PAGE = 1119;
constexpr WORD IDC_SETTING_HELP = 3;
constexpr WORD IDC_SETTING_TREE = 1142;
constexpr WORD IDC_SETTING_PAGE = 1143;
constexpr WORD IDC_SETTING_DESCRIPTION = 1307;
constexpr WORD IDD_SETTING = 170;
constexpr WORD IDD_SETTING_EMPTY = 171;
constexpr UINT_PTR SETTING_DESCRIPTION_TIMER = 1;
constexpr DWORD SETTING_DESCRIPTION_CLEAR_MS = 500;
// The private message of the sheet's notifications.
constexpr UINT WM_SETTING_SHEET = 0x8000;  // WM_APP

// Confirmation ids that the sheet itself asks.
constexpr DWORD CONFIRM_APPLY_SETTINGS = 9;
constexpr DWORD CONFIRM_CANCEL_SETTINGS = 10;

// A callback of the frame: (dialog, argument, user pointer) → go on.
using SettingCallback = bool (*)(Platform::Ui::CDialogState* dialog, LPARAM arg, void* user);

struct SSettingPageRow {
    LONG key;  // -1 ends a table
    LONG parentKey;
    const WCHAR* title;
    DWORD dialogId;
    IListPropPageProc* proc;
    DWORD reserved;
    DWORD flags;  // bit 0: the current page can be reset
    const SSettingDescRow* descriptions;
    const WCHAR* helpFile;  // null: "help.chm"
    const WCHAR* helpPage;
    DWORD subIndex;
};
constexpr DWORD SETTING_ROW_RESETTABLE = 1;

constexpr DWORD SETTING_CONFIG_CLOSE_ONLY = 1;  // OK hidden, Cancel reads "閉じる"

struct SSettingLPConfig {
    DWORD flags = 0;
    LONG initialPage = -1;
    const SSettingPageRow* pages = nullptr;
    DWORD rowSize = 0;  // must be greater than 27
    SettingCallback init = nullptr;
    SettingCallback destroy = nullptr;  // argument: SSettingDestroyArg*
    SettingCallback ok = nullptr;
    SettingCallback cancel = nullptr;
    SettingCallback reset = nullptr;        // argument: -1 for every page, else a page key
    SettingCallback pageChanged = nullptr;  // argument: SSettingPageChangedArg*
    SettingCallback mayLeave = nullptr;
    SettingCallback help = nullptr;  // argument: the current page key
    void* user = nullptr;
};

struct SSettingDestroyArg {
    LONG lastKey;
    BYTE result;
};

struct SSettingPageChangedArg {
    LONG key;
    Platform::Ui::CDialogState* page;
    const SListPropPage* record;
    const SSettingPageRow* row;
    DWORD rowSize;
};

// The dialog frame: the tree sheet, the buttons, the description line. The dialog state comes
// from its host (the stand-alone host, the overlay, or a test).
class CSettingLPFrame final : public Platform::Ui::IDialogHandler, public IListPropSheetHost {
public:
    CSettingLPFrame() = default;
    CSettingLPFrame(const CSettingLPFrame&) = delete;
    CSettingLPFrame& operator=(const CSettingLPFrame&) = delete;

    // Refuses (logged) a null page table or a row size of 27 or less; null callbacks answer true.
    bool SetConfig(const SSettingLPConfig& config, bool modal);
    const SSettingLPConfig& GetConfig() const { return m_config; }
    Platform::Ui::CDialogState* GetDialog() const { return m_dialog; }
    CListPropSheet& GetSheet() { return m_sheet; }
    BYTE GetResult() const { return m_result; }
    bool IsOpen() const { return m_dialog != nullptr; }

    // The description line: shown for its owner control; a clear request starts the clear timer
    // unless another control owns the line or the timer runs.
    void ShowDescription(LONG owner, const WCHAR* text);
    void RequestClearDescription(LONG owner);

    // Stores the result and ends the dialog; the frame is destroyed first.
    void Close(BYTE result);
    // What closing the window does: the last page is remembered, the page closed, the destroy
    // callback called. Nothing when closed.
    void Destroy();

    void OnInitDialog(Platform::Ui::CDialogState& dialog) override;
    void OnCommand(Platform::Ui::CDialogState& dialog, WORD id) override;
    void OnSelectionChange(Platform::Ui::CDialogState& dialog, WORD id) override;
    void OnMouseMove(Platform::Ui::CDialogState& dialog, WORD id) override;
    void OnTimer(Platform::Ui::CDialogState& dialog, UINT_PTR timer) override;
    bool OnSelectionChanging(Platform::Ui::CDialogState& dialog, WORD id, int index) override;
    // Ended by its host (no display, its window closed) the frame closes as after Cancel.
    void OnDestroy(Platform::Ui::CDialogState& dialog) override;
    LRESULT OnSheetNotify(UINT message, const SListPropNotify& n) override;

private:
    const SSettingPageRow* InrRow(LONG key) const;
    std::u16string InrPagePath(LONG key) const;

    Platform::Ui::CDialogState* m_dialog = nullptr;
    CListPropSheet m_sheet;
    SSettingLPConfig m_config;
    bool m_modal = false;
    BYTE m_result = 0;
    WORD m_hovered = 0;  // the frame's control under the pointer
    LONG m_descriptionOwner = -1;
    UINT_PTR m_descriptionTimer = 0;
};

// The values of the working copy, each group loaded and stored as a whole.
struct SSettingWorkData {
    // 1 sound
    std::array<DWORD, SYSTEM_VOLUME_CHANNELS> volumes{};
    bool bgmPlay, sePlay, voicePlay, moviePlay, systemSePlay;
    bool bgmFadeOnVoice, voiceWaitForFade, stopVoiceOnPage;
    DWORD voiceFadeTime;
    DWORD reserved1, reserved11;
    // 2 text
    DWORD windowOpacity, textSpeed, autoWaitBase, autoWaitPerChar;
    bool choiceStopsSkip, choiceStopsAuto, clickStopsSkip, clickStopsAuto, skipUnread;
    bool antiAlias, textDecoration, characterTextColor, fastForwardSimpleText;
    // 3 others
    bool showBootDialog, saveCommentInput, stopWhenInactive, autoFocusDefault;
    DWORD reserved10, reserved5, reserved12, reserved13, reserved14, reserved15;
    // 6, 7 confirmations: bit n is confirmation id n
    DWORD confirmations;
    DWORD reserved16;
    // 8 mouse
    bool wheelOpensBackLog, wheelClosesBackLog, wheelAdvancesText;
    bool cursorAutoMove, cursorAutoMoveCancel, cursorAutoHide;
    DWORD cursorMoveTime, cursorHideDelay, cursorShape;
    // 10
    DWORD reserved2Bits, reserved3Bit;
    // 11 character
    struct SSpeaker {
        bool colourOn;
        DWORD colour;
        bool voiceOn;
        DWORD voiceVolume;
    };
    std::array<SSpeaker, SYSTEM_SPEAKER_COUNT> speakers{};
    // 12 screen
    bool screenEffect, blurEffect, effectAnimation, interfaceAnimation;
    DWORD frameRateIndex;
    // 13, 14
    std::array<DWORD, 12> reserved17to28{};
    // 15 controllers
    DWORD padType, forceFeedbackDevice, highFreqEffect, lowFreqEffect, highFreqStrength, lowFreqStrength;
    bool padFocusVibration, xinputVibration, padSliderInput;
    DWORD xinputVibrationStrength;

    // What the sound page changes in the program's record at once; Cancel puts it back.
    struct SSoundSnapshot {
        std::array<DWORD, SYSTEM_VOLUME_CHANNELS> volumes{};
        bool bgmPlay, sePlay, voicePlay, moviePlay, systemSePlay;
    } snapshot{};
};

// All value groups of the mask (bit n = page key n).
constexpr DWORD SETTING_ALL_GROUPS = 0xFFFFFFFF;
constexpr DWORD SettingGroupBit(DWORD key) {
    return key < 32 ? 1u << key : 0;
}

// Loads the groups of the mask from the record, and the sound snapshot when asked. False
// (logged) for null arguments.
bool LoadSettingWork(SSettingWorkData* data, const CSystemInf* record, DWORD mask, bool snapshot);
// The reverse of the load, for the groups of the mask.
bool StoreSettingWork(const SSettingWorkData* data, CSystemInf* record, DWORD mask);

// The working copy of an open sheet.
class CSettingWork {
public:
    CSettingWork();
    virtual ~CSettingWork();
    CSettingWork(const CSettingWork&) = delete;
    CSettingWork& operator=(const CSettingWork&) = delete;

    void SetModified() { m_modified = true; }
    bool IsModified() const { return m_modified; }

    CSettingLPFrame* m_frame = nullptr;
    std::unique_ptr<CSettingPageWork> m_pageWork;
    const SSettingPageRow* m_row = nullptr;
    const WCHAR* m_helpFile = u"help.chm";
    const WCHAR* m_helpPage = u"/res/Settings/EnvSetting.html";
    std::array<CKeyAssignInfo, KEY_SPLIT_TABLES> m_keys;
    // The key pages' capture box and the sheet's own pads (DirectInput pads 1 to 16).
    CKeyEditBox m_keyEdit;
    std::array<CJoyStick, KEY_EDIT_PADS> m_pads;
    CAnalogKeySettingPack m_analog;
    SSettingWorkData m_data{};
    CSystemInf* m_target = nullptr;
    bool m_outsideGame = true;
    bool m_applyOnClose = true;
    BYTE m_result = 0;
    bool m_modified = false;
};

// The 17 pages in tree order, ended by a row whose key is -1.
const SSettingPageRow* SettingPageTable();
// The dialog forms of the sheet and its pages, by dialog id; null for another id.
const Platform::Ui::SDialogTemplate* FindSettingDialogForm(WORD id);
// The configuration of the sheet over a working copy: the page table and the callbacks below.
SSettingLPConfig MakeSettingConfig(CSettingWork* work, LONG initialPage, bool closeOnly);

// The callbacks of the sheet (user = the CSettingWork).
bool SettingInitProc(Platform::Ui::CDialogState* dialog, LPARAM arg, void* user);
bool SettingDestroyProc(Platform::Ui::CDialogState* dialog, LPARAM arg, void* user);
bool SettingOkProc(Platform::Ui::CDialogState* dialog, LPARAM arg, void* user);
bool SettingCancelProc(Platform::Ui::CDialogState* dialog, LPARAM arg, void* user);
bool SettingResetProc(Platform::Ui::CDialogState* dialog, LPARAM arg, void* user);
bool SettingPageChangedProc(Platform::Ui::CDialogState* dialog, LPARAM arg, void* user);
bool SettingMayLeaveProc(Platform::Ui::CDialogState* dialog, LPARAM arg, void* user);
bool SettingHelpProc(Platform::Ui::CDialogState* dialog, LPARAM arg, void* user);

// True when the sheet was closed with OK. A null target means the global record; the target and
// the keys are both given or both null (else logged, false). Keys and analog settings given are
// copied into the working copy first; its initialise callback reloads both from the globals.
bool RunSettingDialog(HWND parent, CSystemInf* target, CKeyAssignInfo* keys, CAnalogKeySettingPack* analog,
                      bool outsideGame, bool applyOnClose);

// The one sheet of configuration mode, opened modeless over the game (the overlay host).
class CSettingLPDialog {
public:
    virtual ~CSettingLPDialog();
    CSettingLPFrame m_frame;
    CSettingWork m_work;
};
extern CSettingLPDialog g_SettingLPDialog;
bool OpenSettingLPDialog(HWND parent, CSystemInf* target, CKeyAssignInfo* keys, bool outsideGame, bool applyOnClose);
bool IsSettingDialogOpen();
// The modeless sheet has no window of its own here (it is drawn over the game's): null.
HWND GetSettingDialogWindow();

// Makes settings take effect in the running program: the record, keys and analog settings (each
// may be null) become the globals, the input is set up again, every task hears message 10 and the
// settings file is written. False (logged) at the first failing step.
bool ApplySettings(const CSystemInf* record, const CKeyAssignInfo* keys, const CAnalogKeySettingPack* analog);
// Copies the record into the global one and applies the volumes again.
bool CopySettingsToGlobal(const CSystemInf* record);

// What only the start-up reaches: applying the input settings to the devices. Registered by the
// start-up; unset, the step is skipped.
struct SSettingApplyHooks {
    HRESULT (*applyInput)() = nullptr;
};
void SetSettingApplyHooks(const SSettingApplyHooks& hooks);
