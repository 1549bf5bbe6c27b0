/*
 * Runs the settings sheet, modal through RunSettingDialog or as the one modeless sheet through
 * OpenSettingLPDialog. The init callback loads a working copy from the target record, the pages
 * edit it, OK stores it back and Cancel leaves it unstored. CSettingLPFrame handles the window,
 * the page tree and the hover texts, and reaches the settings through the callbacks of its
 * configuration, with the work as their user pointer. A button that closes the sheet runs the OK
 * or Cancel callback first, then the destroy callback; after OK with m_applyOnClose that one calls
 * ApplySettings, which updates the globals and the input and writes the file.
 */
#include "Common/SettingScreen/SettingDialog.h"

#include <algorithm>

#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SettingScreen/SettingListPropProc.h"
#include "Common/SystemOption/SystemInfFile.h"
#include "Common/SystemOption/UnsavedSettings.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/TaskSystem/TaskInfo.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/AppTitle.h"
#include "Common/Utilitys/MainWindowHandle.h"
#include "Common/Utilitys/WindowUtility.h"
#include "Lib/app/Log.h"
#include "Lib/app/MsgBox.h"
#include "Lib/dx/MouseWheel.h"
#include "Platform/ui/DialogHost.h"
#include "Platform/ui/DialogOverlay.h"
#include "Platform/win/Format.h"
#include "Platform/win/WinModule.h"
#include "Platform/win/WinPower.h"

using Platform::Ui::CDialogState;

namespace {

// Set through SetSettingApplyHooks; ApplySettings skips an unset applyInput.
SSettingApplyHooks g_applyHooks;

// Takes the place of callbacks the configuration leaves null, so the frame can call them without a
// test. True lets the action go ahead.
bool InrTrue(CDialogState*, LPARAM, void*) {
    return true;
}

// The frame's own hover descriptions.
struct SFrameDescription {
    WORD id;
    const WCHAR* text;
};
constexpr SFrameDescription kFrameDescriptions[] = {
    {IDOK, u"変更した設定を保存してダイアログを閉じます。"},
    {IDCANCEL, u"設定を変更せずダイアログを閉じます。\n変更した設定は破棄されます。"},
    {IDC_SETTING_TREE, u"設定を行うぺージ（分類）をここから選択してください。"},
    {IDC_SETTING_RESET_ALL, u"全ての設定を初期状態に戻します。"},
    {IDC_SETTING_RESET_PAGE, u"現在表示されているページの設定を初期状態に戻します。"},
};

const WCHAR* InrFrameDescription(WORD id) {
    for (const auto& d : kFrameDescriptions)
        if (d.id == id) return d.text;
    return nullptr;
}

CSettingWork* InrWork(void* user) {
    return static_cast<CSettingWork*>(user);
}

// A yes/no question of the sheet; true only for yes.
bool InrAsk(CDialogState* dialog, const WCHAR* text) {
    // No is the default button, so a stray Enter confirms nothing. The text goes through %s, so a
    // percent sign in it is not read as a format.
    return MsgBox(dialog ? dialog->Owner() : nullptr, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, APP_TITLE, u"%s",
                  text) == IDYES;
}

// Keeps the switches and volumes as they were at opening. SettingCancelProc writes them back,
// because sound settings can change in the live record while the sheet is open, as
// SettingResetProc does for the sound group.
void InrTakeSnapshot(SSettingWorkData* data, const CSystemInf& r) {
    for (DWORD c = 0; c < SYSTEM_VOLUME_CHANNELS; ++c)
        data->snapshot.volumes[c] = r.GetVolume(c);
    data->snapshot.bgmPlay = r.IsBgmPlay();
    data->snapshot.sePlay = r.IsSePlay();
    data->snapshot.voicePlay = r.IsVoicePlay();
    data->snapshot.moviePlay = r.IsMoviePlay();
    data->snapshot.systemSePlay = r.IsSystemSePlay();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The working copy's groups.

bool LoadSettingWork(SSettingWorkData* data, const CSystemInf* record, DWORD mask, bool snapshot) {
    if (!data || !record) {
        Log(SRC_LOC, LOG_ERROR, u"setting : load of the working copy with a null argument");
        return false;
    }
    const CSystemInf& r = *record;
    SSettingWorkData& d = *data;
    // The group numbers are the page keys, with pages 6 and 7 sharing one group. Fields of groups
    // outside the mask keep their values, which lets a reset touch a single page. The snapshot is
    // taken only on request, so loading defaults leaves it as it was at opening.
    if (mask & SettingGroupBit(1)) {
        for (DWORD c = 0; c < SYSTEM_VOLUME_CHANNELS; ++c)
            d.volumes[c] = r.GetVolume(c);
        d.bgmPlay = r.IsBgmPlay();
        d.sePlay = r.IsSePlay();
        d.voicePlay = r.IsVoicePlay();
        d.moviePlay = r.IsMoviePlay();
        d.systemSePlay = r.IsSystemSePlay();
        d.bgmFadeOnVoice = r.IsBgmFadeOnVoice();
        d.voiceWaitForFade = r.IsVoiceWaitForFade();
        d.voiceFadeTime = r.GetVoiceFadeTime();
        // Only mode 1 turns the switch off. StoreSettingWork writes 0 or 1, so a record with mode
        // 2 comes back as 0 after OK.
        d.stopVoiceOnPage = r.GetVoiceKeepMode() != 1;
        d.reserved1 = r.GetReserved(1);
        d.reserved11 = r.GetReserved(11);
    }
    if (mask & SettingGroupBit(2)) {
        d.windowOpacity = r.GetWindowOpacity();
        d.textSpeed = r.GetTextSpeed();
        d.autoWaitBase = r.GetAutoWaitBase();
        d.autoWaitPerChar = r.GetAutoWaitPerChar();
        d.choiceStopsSkip = r.IsChoiceStopsSkip();
        d.choiceStopsAuto = r.IsChoiceStopsAuto();
        d.clickStopsSkip = r.IsClickStopsSkip();
        d.clickStopsAuto = r.IsClickStopsAuto();
        d.skipUnread = r.IsSkipUnread();
        // The text quality is handled as a plain switch: a stored 3 loads as on and is written
        // back as 6.
        d.antiAlias = r.GetTextQuality() != 0;
        d.textDecoration = r.IsTextDecoration();
        d.characterTextColor = r.IsCharacterTextColor();
        d.fastForwardSimpleText = r.IsFastForwardSimpleText();
    }
    if (mask & SettingGroupBit(3)) {
        d.showBootDialog = r.IsShowBootDialog();
        d.saveCommentInput = r.IsSaveCommentInput();
        d.stopWhenInactive = r.IsStopWhenInactive();
        // No control for these two: every OK stores the default button on and field 10 off.
        d.autoFocusDefault = true;
        d.reserved10 = 0;
        d.reserved5 = r.GetReserved(5);
        d.reserved12 = r.GetReserved(12);
        d.reserved13 = r.GetReserved(13);
        d.reserved14 = r.GetReserved(14);
        d.reserved15 = r.GetReserved(15);
    }
    if (mask & (SettingGroupBit(6) | SettingGroupBit(7))) {
        // One bit for each question: questions 0 and 3 on give 1 + 8 = 9. It is cleared first
        // because the loop only sets bits. Both pages edit the same word, so either bit in the
        // mask loads it whole.
        d.confirmations = 0;
        for (DWORD id = 0; id <= CONFIRM_LAST_ID; ++id)
            if (r.IsConfirm(id)) d.confirmations |= 1u << id;
        d.reserved16 = r.GetReserved(16);
    }
    if (mask & SettingGroupBit(8)) {
        d.wheelOpensBackLog = r.IsWheelOpensBackLog();
        d.wheelClosesBackLog = r.IsWheelClosesBackLog();
        d.wheelAdvancesText = r.IsWheelAdvancesText();
        d.cursorAutoMove = r.IsCursorAutoMove();
        d.cursorAutoMoveCancel = r.IsCursorAutoMoveCancel();
        d.cursorMoveTime = r.GetCursorMoveTime();
        d.cursorAutoHide = r.IsCursorAutoHide();
        d.cursorHideDelay = r.GetCursorHideDelay(true);
        d.cursorShape = r.GetCursorShape();
    }
    if (mask & SettingGroupBit(10)) {
        d.reserved2Bits = r.GetReserved(2) & 7;
        d.reserved3Bit = r.GetReserved(3) & 1;
    }
    if (mask & SettingGroupBit(11)) {
        for (DWORD n = 0; n < SYSTEM_SPEAKER_COUNT; ++n) {
            d.speakers[n].colourOn = r.IsCharacterTextColorEnabled(n);
            d.speakers[n].colour = r.GetCharacterTextColor(n, true) & 0xFFFFFF;
            d.speakers[n].voiceOn = r.IsCharacterVoice(n);
            d.speakers[n].voiceVolume = r.GetCharacterVoiceVolume(n) & 0xFFFF;
        }
    }
    if (mask & SettingGroupBit(12)) {
        d.screenEffect = (r.GetScreenEffect(true) & 1) != 0;
        d.blurEffect = (r.GetBlurEffect(true) & 1) != 0;
        d.effectAnimation = r.IsEffectAnimation(2, true);
        d.frameRateIndex = r.GetFrameRateIndex();
        d.interfaceAnimation = r.IsInterfaceAnimation();
    }
    if (mask & SettingGroupBit(13)) {
        // Fields 17 to 28 share one array over two groups: this one fills elements 0 to 6, group
        // 14 fills 7 to 11.
        for (DWORD n = 17; n <= 23; ++n)
            d.reserved17to28[n - 17] = r.GetReserved(n);
    }
    if (mask & SettingGroupBit(14)) {
        for (DWORD n = 24; n <= 28; ++n)
            d.reserved17to28[n - 17] = r.GetReserved(n);
    }
    if (mask & SettingGroupBit(15)) {
        d.padType = r.GetPadType();
        d.padFocusVibration = r.IsPadFocusVibration();
        d.xinputVibration = r.IsXInputVibration();
        d.xinputVibrationStrength = r.GetXInputVibrationStrength();
        d.padSliderInput = r.IsPadSliderInput();
        d.forceFeedbackDevice = r.GetForceFeedbackDevice();
        d.highFreqEffect = r.GetHighFreqEffect();
        d.lowFreqEffect = r.GetLowFreqEffect();
        d.highFreqStrength = r.GetHighFreqStrength();
        d.lowFreqStrength = r.GetLowFreqStrength();
    }
    if (snapshot) InrTakeSnapshot(&d, r);
    return true;
}

// Writes the groups of the mask back, the reverse of LoadSettingWork. The two must cover the same
// fields: one loaded but not stored would lose the edit, and one stored but not loaded would
// overwrite the record with a stale value. With a null argument nothing is written.
bool StoreSettingWork(const SSettingWorkData* data, CSystemInf* record, DWORD mask) {
    if (!data || !record) {
        Log(SRC_LOC, LOG_ERROR, u"setting : store of the working copy with a null argument");
        return false;
    }
    CSystemInf& r = *record;
    const SSettingWorkData& d = *data;
    if (mask & SettingGroupBit(1)) {
        for (DWORD c = 0; c < SYSTEM_VOLUME_CHANNELS; ++c)
            r.SetVolume(c, static_cast<LONG>(d.volumes[c]));
        r.SetBgmPlay(d.bgmPlay);
        r.SetSePlay(d.sePlay);
        r.SetVoicePlay(d.voicePlay);
        r.SetMoviePlay(d.moviePlay);
        r.SetSystemSePlay(d.systemSePlay);
        r.SetBgmFadeOnVoice(d.bgmFadeOnVoice);
        r.SetVoiceWaitForFade(d.voiceWaitForFade);
        r.SetVoiceFadeTime(d.voiceFadeTime);
        r.SetVoiceKeepMode(d.stopVoiceOnPage ? 0 : 1);
        r.SetReserved(1, d.reserved1);
        r.SetReserved(11, d.reserved11);
    }
    if (mask & SettingGroupBit(2)) {
        r.SetWindowOpacity(d.windowOpacity);
        r.SetTextSpeed(d.textSpeed);
        r.SetAutoWaitBase(d.autoWaitBase);
        r.SetAutoWaitPerChar(d.autoWaitPerChar);
        r.SetChoiceStopsSkip(d.choiceStopsSkip);
        r.SetChoiceStopsAuto(d.choiceStopsAuto);
        r.SetClickStopsSkip(d.clickStopsSkip);
        r.SetClickStopsAuto(d.clickStopsAuto);
        r.SetSkipUnread(d.skipUnread);
        r.SetTextQuality(d.antiAlias ? 6 : 0);
        r.SetTextDecoration(d.textDecoration);
        r.SetCharacterTextColorMode(d.characterTextColor);
        r.SetFastForwardSimpleText(d.fastForwardSimpleText);
    }
    if (mask & SettingGroupBit(3)) {
        r.SetShowBootDialog(d.showBootDialog);
        r.SetSaveCommentInput(d.saveCommentInput);
        r.SetStopWhenInactive(d.stopWhenInactive);
        r.SetAutoFocusDefault(d.autoFocusDefault);
        r.SetReserved(10, d.reserved10);
        r.SetReserved(5, d.reserved5);
        r.SetReserved(12, d.reserved12);
        r.SetReserved(13, d.reserved13);
        r.SetReserved(14, d.reserved14);
        r.SetReserved(15, d.reserved15);
    }
    if (mask & (SettingGroupBit(6) | SettingGroupBit(7))) {
        for (DWORD id = 0; id <= CONFIRM_LAST_ID; ++id)
            r.SetConfirm(id, (d.confirmations >> id) & 1);
        r.SetReserved(16, d.reserved16);
    }
    if (mask & SettingGroupBit(8)) {
        r.SetWheelOpensBackLog(d.wheelOpensBackLog);
        r.SetWheelClosesBackLog(d.wheelClosesBackLog);
        r.SetWheelAdvancesText(d.wheelAdvancesText);
        r.SetCursorAutoMove(d.cursorAutoMove);
        r.SetCursorAutoMoveCancel(d.cursorAutoMoveCancel);
        r.SetCursorMoveTime(d.cursorMoveTime);
        r.SetCursorHideDelay(d.cursorHideDelay);
        r.SetCursorAutoHide(d.cursorAutoHide);
        r.SetCursorShape(d.cursorShape);
    }
    if (mask & SettingGroupBit(10)) {
        // The record's other bits stay: 0xFA with page bits 5 becomes 0xF8 | 5 = 0xFD.
        r.SetReserved(2, (r.GetReserved(2) & ~7u) | (d.reserved2Bits & 7));
        r.SetReserved(3, (r.GetReserved(3) & ~1u) | (d.reserved3Bit & 1));
    }
    if (mask & SettingGroupBit(11)) {
        for (DWORD n = 0; n < SYSTEM_SPEAKER_COUNT; ++n) {
            r.SetCharacterTextColor(n, d.speakers[n].colour);
            r.SetCharacterTextColorEnabled(n, d.speakers[n].colourOn);
            r.SetCharacterVoice(n, d.speakers[n].voiceOn);
            r.SetCharacterVoiceVolume(n, static_cast<LONG>(d.speakers[n].voiceVolume));
        }
    }
    if (mask & SettingGroupBit(12)) {
        r.SetScreenEffect(d.screenEffect);
        r.SetBlurEffect(d.blurEffect);
        r.SetEffectAnimation(2, d.effectAnimation);
        r.SetFrameRateIndex(d.frameRateIndex);
        r.SetInterfaceAnimation(d.interfaceAnimation);
    }
    if (mask & SettingGroupBit(13)) {
        for (DWORD n = 17; n <= 23; ++n)
            r.SetReserved(n, d.reserved17to28[n - 17]);
    }
    if (mask & SettingGroupBit(14)) {
        for (DWORD n = 24; n <= 28; ++n)
            r.SetReserved(n, d.reserved17to28[n - 17]);
    }
    if (mask & SettingGroupBit(15)) {
        r.SetPadType(d.padType);
        r.SetPadFocusVibration(d.padFocusVibration);
        r.SetXInputVibration(d.xinputVibration);
        r.SetXInputVibrationStrength(d.xinputVibrationStrength);
        r.SetPadSliderInput(d.padSliderInput);
        r.SetForceFeedbackDevice(d.forceFeedbackDevice);
        r.SetHighFreqEffect(d.highFreqEffect);
        r.SetLowFreqEffect(d.lowFreqEffect);
        r.SetHighFreqStrength(d.highFreqStrength);
        r.SetLowFreqStrength(d.lowFreqStrength);
    }
    return true;
}

CSettingWork::CSettingWork() = default;
CSettingWork::~CSettingWork() = default;

// ---------------------------------------------------------------------------------------------
// The frame.

bool CSettingLPFrame::SetConfig(const SSettingLPConfig& config, bool modal) {
    // A missing page table or a row size of 27 or less is refused before anything is kept, so the
    // earlier configuration stays in place.
    if (!config.pages || config.rowSize <= 27) {
        Log(SRC_LOC, LOG_ERROR, u"setting : configuration refused (page table %s, row size %u)",
            config.pages ? u"given" : u"null", config.rowSize);
        return false;
    }
    m_config = config;
    for (SettingCallback* c : {&m_config.init, &m_config.destroy, &m_config.ok, &m_config.cancel, &m_config.reset,
                               &m_config.pageChanged, &m_config.mayLeave, &m_config.help}) {
        if (!*c) *c = InrTrue;
    }
    m_modal = modal;
    return true;
}

// Null when no row has the key. The row with key -1 ends the table, so -1 can't be the key of a
// page.
const SSettingPageRow* CSettingLPFrame::InrRow(LONG key) const {
    for (const SSettingPageRow* row = m_config.pages; row && row->key != -1; ++row)
        if (row->key == key) return row;
    return nullptr;
}

// Builds the title path from the page upwards by putting each parent in front: a page "Voice"
// under "Sound" gives "Sound > Voice". A parent key of -1 ends the climb, an unknown key breaks it
// off, and 32 levels are the limit, so rows that name each other as parent can't loop for ever.
std::u16string CSettingLPFrame::InrPagePath(LONG key) const {
    std::u16string path;
    for (int depth = 0; depth < 32 && key != -1; ++depth) {
        const SSettingPageRow* row = InrRow(key);
        if (!row) break;
        SListPropPage page{};
        const std::u16string title = m_sheet.GetPage(static_cast<DWORD>(key), &page) && page.title
                                         ? std::u16string(page.title)
                                         : std::u16string(row->title ? row->title : u"");
        path = path.empty() ? title : title + u" > " + path;
        key = row->parentKey;
    }
    return path;
}

// The order matters: the sheet is made before pages are added, and the init callback loads the
// working copy before SelectPage opens the first page, which fills its controls from it. Failures
// are logged and the dialog stays open. The result starts at 0, so a sheet torn down without OK
// ends with 0.
void CSettingLPFrame::OnInitDialog(CDialogState& dialog) {
    m_dialog = &dialog;
    m_result = 0;
    m_hovered = 0;
    m_descriptionOwner = -1;
    m_descriptionTimer = 0;
    dialog.SetTimer(SETTING_DESCRIPTION_TIMER, SETTING_DESCRIPTION_CLEAR_MS);
    m_descriptionTimer = SETTING_DESCRIPTION_TIMER;
    if (!m_sheet.Create(&dialog, this, IDC_SETTING_TREE, IDC_SETTING_PAGE, IDD_SETTING_EMPTY, WM_SETTING_SHEET,
                        FindSettingDialogForm)) {
        Log(SRC_LOC, LOG_ERROR, u"setting : the page sheet could not be made");
    }
    for (const SSettingPageRow* row = m_config.pages; row && row->key != -1;
         row = reinterpret_cast<const SSettingPageRow*>(reinterpret_cast<const BYTE*>(row) + m_config.rowSize)) {
        const SListPropPage page{static_cast<DWORD>(row->key),
                                 row->parentKey,
                                 row->title,
                                 row->title ? static_cast<DWORD>(std::char_traits<char16_t>::length(row->title)) : 0,
                                 static_cast<WORD>(row->dialogId),
                                 row->proc,
                                 m_config.user,
                                 reinterpret_cast<LPARAM>(row)};
        if (!m_sheet.AddPage(&page)) Log(SRC_LOC, LOG_ERROR, u"setting : page %d was not added", row->key);
    }
    // With close only there is one button: OK is hidden, and Cancel, renamed, runs the OK callback
    // in OnCommand.
    if (m_config.flags & SETTING_CONFIG_CLOSE_ONLY) {
        dialog.ShowItem(IDOK, false);
        dialog.SetItemText(IDCANCEL, u"閉じる");
    }
    if (!m_config.init(&dialog, 0, m_config.user)) Log(SRC_LOC, LOG_ERROR, u"setting : initialisation failed");
    if (!m_sheet.SelectPage(m_config.initialPage)) Log(SRC_LOC, LOG_ERROR, u"setting : no initial page");
}

// The result is set before Destroy, which hands it to the destroy callback. Destroy clears
// m_dialog, so the pointer is kept for EndDialog, and an OnDestroy that follows finds nothing left
// to do. A second Close returns at once.
void CSettingLPFrame::Close(BYTE result) {
    if (!m_dialog) return;
    CDialogState* dialog = m_dialog;
    m_result = result;
    Destroy();
    dialog->EndDialog(result ? IDOK : IDCANCEL);
}

// Tears the frame down once; m_dialog is the guard. Called by Close, by OnDestroy when the window
// goes another way, and by ~CSettingLPDialog. The page is closed before the destroy callback,
// since that callback deletes the page work.
void CSettingLPFrame::Destroy() {
    if (!m_dialog) return;
    // A reopened frame shows the page that was current.
    m_config.initialPage = m_sheet.GetCurrentKey();
    if (!m_config.mayLeave(m_dialog, 0, m_config.user)) Log(SRC_LOC, LOG_ERROR, u"setting : may-leave refused");
    // Read while the page is still open; the destroy callback stores it in the target as the
    // settings page.
    const LONG last = m_sheet.GetCurrentKey();
    m_sheet.ClosePage();
    SSettingDestroyArg arg{last, m_result};
    m_config.destroy(m_dialog, reinterpret_cast<LPARAM>(&arg), m_config.user);
    m_dialog->KillTimer(SETTING_DESCRIPTION_TIMER);
    m_descriptionTimer = 0;
    m_sheet.Destroy();
    m_dialog = nullptr;
}

void CSettingLPFrame::OnCommand(CDialogState& dialog, WORD id) {
    switch (id) {
        case IDOK:
            // A callback that answers false, for example after a no to its question, keeps the
            // sheet open.
            if (m_config.ok(&dialog, 0, m_config.user)) Close(1);
            break;
        case IDCANCEL: {
            // In close-only mode the edits are stored by the OK callback, though the frame ends
            // with result 0.
            const SettingCallback proc = (m_config.flags & SETTING_CONFIG_CLOSE_ONLY) ? m_config.ok : m_config.cancel;
            if (proc(&dialog, 0, m_config.user)) Close(0);
            break;
        }
        case IDC_SETTING_RESET_ALL:
            // The values have changed under the open page, so it is refreshed to show them.
            if (m_config.reset(&dialog, -1, m_config.user)) m_sheet.RefreshPage();
            break;
        case IDC_SETTING_RESET_PAGE:
            m_config.reset(&dialog, m_sheet.GetCurrentKey(), m_config.user);
            m_sheet.RefreshPage();
            break;
        case IDC_SETTING_HELP:
            m_config.help(&dialog, m_sheet.GetCurrentKey(), m_config.user);
            break;
        default:
            break;
    }
}

void CSettingLPFrame::OnSelectionChange(CDialogState&, WORD) {}

void CSettingLPFrame::OnDestroy(CDialogState& dialog) {
    if (&dialog == m_dialog) Destroy();
}

bool CSettingLPFrame::OnSelectionChanging(CDialogState&, WORD id, int index) {
    bool allow = true;
    m_sheet.HandleSelectionChanging(id, index, &allow);
    return allow;
}

void CSettingLPFrame::OnMouseMove(CDialogState&, WORD id) {
    m_sheet.HandleMouseMove(id);
    if (id == m_hovered) return;
    // Leaving a subclassed button asks for clearing; entering one shows its text.
    if (m_hovered != 0 && m_hovered != IDC_SETTING_TREE) RequestClearDescription(m_hovered);
    m_hovered = id;
    if (id != 0 && id != IDC_SETTING_TREE) {
        // From one button to another, the request above starts the timer and ShowDescription stops
        // it again, so the new text replaces the old with no gap. A control without a text leaves
        // the timer running, and the old text is cleared.
        if (const WCHAR* text = InrFrameDescription(id)) ShowDescription(id, text);
    }
}

// The timer is used as a one-shot: it is killed on its first tick, and m_descriptionTimer at 0
// lets the next request start it again.
void CSettingLPFrame::OnTimer(CDialogState& dialog, UINT_PTR timer) {
    if (timer != SETTING_DESCRIPTION_TIMER) return;
    m_descriptionOwner = -1;
    dialog.SetItemText(IDC_SETTING_DESCRIPTION, u"");
    dialog.KillTimer(SETTING_DESCRIPTION_TIMER);
    m_descriptionTimer = 0;
}

// Showing a text cancels a pending clear, which would otherwise wipe the new text. The owner is
// noted so that only it can ask for clearing.
void CSettingLPFrame::ShowDescription(LONG owner, const WCHAR* text) {
    if (!m_dialog) return;
    if (m_descriptionTimer) {
        m_dialog->KillTimer(m_descriptionTimer);
        m_descriptionTimer = 0;
    }
    m_descriptionOwner = owner;
    m_dialog->SetItemText(IDC_SETTING_DESCRIPTION, text ? text : u"");
}

void CSettingLPFrame::RequestClearDescription(LONG owner) {
    // A request from a control whose text has already been replaced is ignored, and a running
    // timer is not restarted, so repeated requests don't put off the clearing.
    if (!m_dialog || owner != m_descriptionOwner || m_descriptionTimer) return;
    m_dialog->SetTimer(SETTING_DESCRIPTION_TIMER, SETTING_DESCRIPTION_CLEAR_MS);
    m_descriptionTimer = SETTING_DESCRIPTION_TIMER;
}

LRESULT CSettingLPFrame::OnSheetNotify(UINT message, const SListPropNotify& n) {
    // Notices from another sheet, or after Destroy has cleared m_dialog, are ignored.
    if (message != WM_SETTING_SHEET || n.sheet != &m_sheet || !m_dialog) return 0;
    switch (n.code) {
        case LPN_PAGE_CHANGING:
            if (!m_config.mayLeave(m_dialog, 0, m_config.user)) Log(SRC_LOC, LOG_ERROR, u"setting : may-leave refused");
            return 0;
        case LPN_PAGE_CHANGED: {
            WCHAR module[MAX_PATH] = {};
            const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
            // A length equal to MAX_PATH means the path was cut off, so it is not used. A failure
            // shows the version as 0.0.0.0.
            DWORD version = length > 0 && length < MAX_PATH ? GetExeFileVersion(module) : EXE_FILE_VERSION_ERROR;
            if (version == EXE_FILE_VERSION_ERROR) version = 0;
            // One byte for each part, highest first: 0x01020304 shows as 1.2.3.4.
            m_dialog->SetTitle(Platform::Format(u"%s ( %s ver. %u.%u.%u.%u ) - [ %s ]", u"環境設定", APP_TITLE,
                                                version >> 24, (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                                                version & 0xFF, InrPagePath(n.newKey)));
            const SSettingPageRow* row = InrRow(n.newKey);
            // The page reset button works only for rows flagged as resettable; an unknown key
            // turns it off.
            m_dialog->EnableItem(IDC_SETTING_RESET_PAGE, row && (row->flags & SETTING_ROW_RESETTABLE));
            SSettingPageChangedArg arg{n.newKey, m_sheet.GetPageDialog(), n.newPage, row, m_config.rowSize};
            m_config.pageChanged(m_dialog, reinterpret_cast<LPARAM>(&arg), m_config.user);
            return 0;
        }
        case LPN_TREE_ENTER:
            ShowDescription(IDC_SETTING_TREE, InrFrameDescription(IDC_SETTING_TREE));
            return 0;
        case LPN_TREE_LEAVE:
            RequestClearDescription(IDC_SETTING_TREE);
            return 0;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The callbacks.

bool SettingInitProc(CDialogState*, LPARAM, void* user) {
    CSettingWork* work = InrWork(user);
    if (!work) return false;
    // The flag starts clear, so OK and Cancel ask nothing until an edit or a reset sets it.
    work->m_modified = false;
    LoadSettingWork(&work->m_data, work->m_target, SETTING_ALL_GROUPS, true);
    if (!SplitAllKeys(work->m_keys.data(), &g_KeyAssignInfo)) {
        Log(SRC_LOC, LOG_ERROR, u"setting : the key assignment could not be split");
        return false;
    }
    const HRESULT hr = work->m_analog.CopyFrom(&g_AnalogKeySettingPack);
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"setting : the analog settings could not be copied");
        return false;
    }
    // The system mixer is never touched: there is no mixer device here, so no snapshot is taken.
    return true;
}

// Runs from CSettingLPFrame::Destroy for both results. Without m_applyOnClose it stops after
// noting the page and the result. Otherwise result 0 copies the target, as SettingCancelProc left
// it, to the globals, and result 1 applies the target, the keys and the analog settings. The
// argument lives on the caller's stack and holds only for the call.
bool SettingDestroyProc(CDialogState*, LPARAM arg, void* user) {
    CSettingWork* work = InrWork(user);
    const auto* a = reinterpret_cast<const SSettingDestroyArg*>(arg);
    if (!work || !a) return false;
    work->m_pageWork.reset();
    if (IsSoundOn() && !work->m_outsideGame) g_SndManager.ApplyAllVolumes();
    // Set before the copy to the globals and the file write below, so that the last page goes with
    // them.
    if (work->m_target) work->m_target->SetSettingPage(a->lastKey);
    work->m_result = a->result;
    if (!work->m_applyOnClose) return true;
    if (a->result == 0) {
        if (!CopySettingsToGlobal(work->m_target)) Log(SRC_LOC, LOG_ERROR, u"setting : copy to the globals failed");
        return true;
    }
    CKeyAssignInfo keys;
    CAnalogKeySettingPack analog;
    // The keys are joined and the analog settings copied before ApplySettings runs, so a failure
    // in either applies nothing.
    if (!JoinSplitKeys(&keys, work->m_keys.data()) || FAILED(analog.CopyFrom(&work->m_analog)) ||
        !ApplySettings(work->m_target, &keys, &analog)) {
        Log(SRC_LOC, LOG_ERROR, u"setting : the settings could not be applied");
    }
    return true;
}

// Answers whether the sheet may close; false leaves it open with nothing stored. The key tables go
// to the globals here, while the analog settings follow in SettingDestroyProc when the sheet
// applies on close.
bool SettingOkProc(CDialogState* dialog, LPARAM, void* user) {
    CSettingWork* work = InrWork(user);
    if (!work || !work->m_target) return false;
    // The working copy's value is the one asked about: switching it off on its page counts now.
    if (work->IsModified() && ((work->m_data.confirmations >> CONFIRM_APPLY_SETTINGS) & 1) && !IsConfigMode() &&
        !InrAsk(dialog, u"設定を確定します。\nよろしいですか？")) {
        return false;
    }
    // The key tables are joined into a copy first: a failed merge keeps the sheet open with
    // nothing stored, so that Cancel after it leaves the settings as they were.
    CKeyAssignInfo joined;
    if (!JoinSplitKeys(&joined, work->m_keys.data())) {
        Log(SRC_LOC, LOG_ERROR, u"setting : the key tables could not be joined; nothing is stored");
        return false;
    }
    StoreSettingWork(&work->m_data, work->m_target, SETTING_ALL_GROUPS);
    // The target may be a record other than the global one; these two answers go to the global
    // record as well, so they hold at once.
    for (DWORD id : {CONFIRM_APPLY_SETTINGS, CONFIRM_CANCEL_SETTINGS})
        g_SystemInf.SetConfirm(id, (work->m_data.confirmations >> id) & 1);
    g_KeyAssignInfo.CopyFrom(&joined);
    // The wheel step has no control here: always 1 notch of 120.
    constexpr int kWheelStep = 1;
    SetWheelStep(120 * std::clamp(kWheelStep, 1, 10));
    return true;
}

bool SettingCancelProc(CDialogState* dialog, LPARAM, void* user) {
    CSettingWork* work = InrWork(user);
    if (!work || !work->m_target) return false;
    if (work->IsModified() && ((work->m_data.confirmations >> CONFIRM_CANCEL_SETTINGS) & 1) &&
        !InrAsk(dialog, u"設定の変更内容を破棄して設定を終了します。\nよろしいですか？")) {
        return false;
    }
    // The working copy is not stored on this way out. Only the snapshot's switches and volumes are
    // written to the target, which SettingDestroyProc then copies to the globals if the sheet
    // applies on close.
    const auto& s = work->m_data.snapshot;
    CSystemInf& t = *work->m_target;
    t.SetBgmPlay(s.bgmPlay);
    t.SetSePlay(s.sePlay);
    t.SetVoicePlay(s.voicePlay);
    t.SetMoviePlay(s.moviePlay);
    t.SetSystemSePlay(s.systemSePlay);
    for (DWORD c = 0; c < SYSTEM_VOLUME_CHANNELS; ++c)
        t.SetVolume(c, static_cast<LONG>(s.volumes[c]));
    return true;
}

// Puts one page, named by its key in arg, or everything (-1) back to the defaults. The change
// stays in the working copy, except that the sound group also goes to the global record, so OK or
// Cancel still decides. Answers false when the player says no.
bool SettingResetProc(CDialogState* dialog, LPARAM arg, void* user) {
    CSettingWork* work = InrWork(user);
    if (!work) return false;
    const LONG key = static_cast<LONG>(arg);
    if (!InrAsk(dialog, key == -1 ? u"全ての設定を初期状態に戻します。\nよろしいですか？"
                                  : u"現在のページの設定を初期状態に戻します。\nよろしいですか？")) {
        return false;
    }
    DWORD mask = key == -1 ? SETTING_ALL_GROUPS : SettingGroupBit(static_cast<DWORD>(key));
    // Both confirmation pages name the one group; the vibration pages' values belong to the
    // controller group, which a reset of either of them restores.
    if (mask & (SettingGroupBit(6) | SettingGroupBit(7))) mask |= SettingGroupBit(6) | SettingGroupBit(7);
    if (mask & (SettingGroupBit(16) | SettingGroupBit(17))) mask |= SettingGroupBit(15);
    CSystemInf defaults;
    SetSystemInfDefault(&defaults);
    // The snapshot is not retaken, so Cancel after a reset still restores the values from opening.
    LoadSettingWork(&work->m_data, &defaults, mask, false);
    // Key bindings are not loaded by LoadSettingWork: a default assignment is built and only the
    // part asked for is split into the tables, so resetting the keyboard page leaves the pad keys
    // alone.
    if (mask & (SettingGroupBit(5) | SettingGroupBit(21) | SettingGroupBit(22))) {
        CKeyAssignInfo keys;
        if (SetDefaultKeyAssign(&keys)) {
            if (mask & SettingGroupBit(5)) SplitKeyboardKeys(work->m_keys.data(), &keys);
            if (mask & SettingGroupBit(21)) SplitDInputKeys(work->m_keys.data(), &keys);
            if (mask & SettingGroupBit(22)) SplitXInputKeys(work->m_keys.data(), &keys);
        }
    }
    if ((mask & SettingGroupBit(1)) && work->m_target) {
        const SSettingWorkData& d = work->m_data;
        // Set in the live record and handed to the sound manager, so that the reset takes effect
        // before OK.
        g_SystemInf.SetBgmPlay(d.bgmPlay);
        g_SystemInf.SetSePlay(d.sePlay);
        g_SystemInf.SetVoicePlay(d.voicePlay);
        g_SystemInf.SetSystemSePlay(d.systemSePlay);
        for (DWORD c = 0; c <= 4; ++c)
            g_SystemInf.SetVolume(c, static_cast<LONG>(d.volumes[c]));
        g_SndManager.ApplyAllVolumes();
        g_SndManager.ReplayAll();
    }
    if (mask & SettingGroupBit(18)) {
        for (DWORD i = 0; i < ANALOG_DIRECTINPUT_PADS; ++i)
            work->m_analog.GetSetting(i)->Reset();
    }
    if (mask & SettingGroupBit(19)) work->m_analog.GetSetting(ANALOG_DIRECTINPUT_PADS)->Reset();
    work->SetModified();
    return true;
}

// Keeps the help target of the page now shown for SettingHelpProc; a row without its own file or
// page gets the general ones.
bool SettingPageChangedProc(CDialogState*, LPARAM arg, void* user) {
    CSettingWork* work = InrWork(user);
    const auto* a = reinterpret_cast<const SSettingPageChangedArg*>(arg);
    if (!work || !a) return false;
    work->m_row = a->row;
    work->m_helpFile = a->row && a->row->helpFile ? a->row->helpFile : u"help.chm";
    work->m_helpPage = a->row && a->row->helpPage ? a->row->helpPage : u"/res/Settings/EnvSetting.html";
    return true;
}

bool SettingMayLeaveProc(CDialogState*, LPARAM, void* user) {
    return user != nullptr;
}

bool SettingHelpProc(CDialogState* dialog, LPARAM, void* user) {
    CSettingWork* work = InrWork(user);
    if (!work) return false;
    // There is no help viewer: the help file never opens.
    const std::u16string path = Platform::Format(u"%s:%s%s::%s", u"mk:@MSITStore", GetInstallFolder(),
                                                 work->m_helpFile, work->m_helpPage);
    MsgBox(dialog ? dialog->Owner() : nullptr, MB_ICONWARNING, APP_TITLE,
           u"ヘルプファイル \"%s\" を開くことができませんでした。", path);
    return true;
}

// One configuration serves both ways of opening: the callbacks are the same, and only the first
// page and the close-only flag differ. The work is held by address and must live until the frame's
// Destroy has run.
SSettingLPConfig MakeSettingConfig(CSettingWork* work, LONG initialPage, bool closeOnly) {
    SSettingLPConfig c;
    c.flags = closeOnly ? SETTING_CONFIG_CLOSE_ONLY : 0;
    c.initialPage = initialPage;
    c.pages = SettingPageTable();
    c.rowSize = sizeof(SSettingPageRow);
    c.init = SettingInitProc;
    c.destroy = SettingDestroyProc;
    c.ok = SettingOkProc;
    c.cancel = SettingCancelProc;
    c.reset = SettingResetProc;
    c.pageChanged = SettingPageChangedProc;
    c.mayLeave = SettingMayLeaveProc;
    c.help = SettingHelpProc;
    c.user = work;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Running it.

namespace {

bool InrPrepare(CSettingWork* work, CSettingLPFrame* frame, CSystemInf* target, CKeyAssignInfo* keys,
                CAnalogKeySettingPack* analog, bool outsideGame, bool applyOnClose) {
    // A target without keys, or keys without a target, is refused; with neither, the sheet works
    // on g_SystemInf.
    if ((target == nullptr) != (keys == nullptr)) {
        Log(SRC_LOC, LOG_ERROR, u"setting : the target and the keys are given both or neither");
        return false;
    }
    work->m_frame = frame;
    work->m_target = target ? target : &g_SystemInf;
    work->m_outsideGame = outsideGame;
    work->m_applyOnClose = applyOnClose;
    work->m_modified = false;
    if (keys) SplitAllKeys(work->m_keys.data(), keys);
    if (analog) work->m_analog.CopyFrom(analog);
    return true;
}

}  // namespace

bool RunSettingDialog(HWND parent, CSystemInf* target, CKeyAssignInfo* keys, CAnalogKeySettingPack* analog,
                      bool outsideGame, bool applyOnClose) {
    CSettingLPFrame frame;
    CSettingWork work;
    if (!InrPrepare(&work, &frame, target, keys, analog, outsideGame, applyOnClose)) return false;
    // Close only is for a caller's own record that is not applied on closing; its single button
    // stores the edits into that record.
    if (!frame.SetConfig(MakeSettingConfig(&work, work.m_target->GetSettingPage(), !applyOnClose && target), true))
        return false;
    const Platform::Ui::SDialogTemplate* form = FindSettingDialogForm(IDD_SETTING);
    const LONG_PTR result = Platform::Ui::RunModalDialog(*form, &frame, parent);
    if (result == -1) {
        Log(SRC_LOC, LOG_ERROR, u"setting : the dialog could not be shown");
        return false;
    }
    // 1 comes only from an accepted OK, so Cancel and the close-only button both answer false.
    return frame.GetResult() == 1;
}

// It outlives each opening, so the frame keeps the last page for the next one and the same work is
// used again.
CSettingLPDialog g_SettingLPDialog;

CSettingLPDialog::~CSettingLPDialog() {
    // The destructor's body runs before the members go, so the destroy callback still finds the
    // work.
    m_frame.Destroy();
}

bool OpenSettingLPDialog(HWND parent, CSystemInf* target, CKeyAssignInfo* keys, bool outsideGame, bool applyOnClose) {
    // A second opening would overwrite the work that the open sheet is using.
    if (IsSettingDialogOpen()) return false;
    CSettingLPDialog& d = g_SettingLPDialog;
    if (!InrPrepare(&d.m_work, &d.m_frame, target, keys, nullptr, outsideGame, applyOnClose)) return false;
    // The page of the last opening, else the record's.
    const LONG initial = d.m_frame.GetConfig().pages ? d.m_frame.GetConfig().initialPage
                                                     : d.m_work.m_target->GetSettingPage();
    if (!d.m_frame.SetConfig(MakeSettingConfig(&d.m_work, initial, !applyOnClose && target), false)) return false;
    return Platform::Ui::OpenOverlayDialog(*FindSettingDialogForm(IDD_SETTING), &d.m_frame, parent);
}

bool IsSettingDialogOpen() {
    return g_SettingLPDialog.m_frame.IsOpen();
}

HWND GetSettingDialogWindow() {
    return nullptr;
}

void SetSettingApplyHooks(const SSettingApplyHooks& hooks) {
    g_applyHooks = hooks;
}

// Brings a record into force in memory only: the volumes are applied, but no file is written. The
// copy is skipped when the record is the global one itself.
bool CopySettingsToGlobal(const CSystemInf* record) {
    if (!record) {
        Log(SRC_LOC, LOG_ERROR, u"setting : copy of a null record");
        return false;
    }
    if (record != &g_SystemInf) g_SystemInf = *record;
    g_SndManager.ApplyAllVolumes();
    return true;
}

// Brings the settings into force step by step: globals, key bindings, analog settings, input hook,
// display state, tasks, file. A null argument leaves its global as it is. A failing step answers
// false at once: the later steps, the file write among them, are skipped, and what was done before
// stays done.
bool ApplySettings(const CSystemInf* record, const CKeyAssignInfo* keys, const CAnalogKeySettingPack* analog) {
    if (record && record != &g_SystemInf) g_SystemInf = *record;
    if (keys && keys != &g_KeyAssignInfo && !g_KeyAssignInfo.CopyFrom(keys)) {
        Log(SRC_LOC, LOG_ERROR, u"setting : apply : the key assignment could not be copied");
        return false;
    }
    if (analog && analog != &g_AnalogKeySettingPack && FAILED(g_AnalogKeySettingPack.CopyFrom(analog))) {
        Log(SRC_LOC, LOG_ERROR, u"setting : apply : the analog settings could not be copied");
        return false;
    }
    // The bindings are rebuilt from the global assignment, so the new keys have to be copied there
    // first.
    if (!ApplyKeyAssign(&g_InputPlus, &g_360KeyMap, &g_KeyAssignInfo)) {
        Log(SRC_LOC, LOG_ERROR, u"setting : apply : the key bindings could not be rebuilt");
        return false;
    }
    HRESULT hr = ApplyAnalogKeySettings(g_JoyStick, &g_360Controller, &g_AnalogKeySettingPack);
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"setting : apply : analog settings");
        return false;
    }
    if (g_applyHooks.applyInput) {
        hr = g_applyHooks.applyInput();
        if (FAILED(hr)) {
            LogHr(hr, SRC_LOC, LOG_ERROR, u"setting : apply : input settings");
            return false;
        }
    }
    // ES_CONTINUOUS keeps the state until the next such call; alone it drops an earlier display
    // request, so switching the option off works at once.
    SetThreadExecutionState(g_SystemInf.IsKeepDisplayOn() ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED : ES_CONTINUOUS);
    // The tasks are told only after the record and the input are in place, so they can read the
    // new values.
    if (g_pTaskController) g_pTaskController->BroadcastMessage(TASKMSG_SETTINGS, 0);
    RefreshVoiceDuckTime();
    // The file is written even in configuration mode: the flag is off for the write.
    const bool configMode = IsConfigMode();
    if (configMode) SetConfigModeOff();
    hr = SaveSystemInf();
    // Put back before hr is looked at, so that a failed write leaves the mode on as well.
    if (configMode) SetConfigModeOn();
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"setting : apply : the settings file could not be written");
        return false;
    }
    return true;
}
