/*
 * Runs the save screen: choosing a slot to save, load or delete, changing page and mode, and
 * closing with the result in the caller's parameter. OpenSaveDataWindow checks the parameter and
 * creates an intermediate task, which opens the window itself. Each frame Move polls the slot list
 * and runs the dialog phase; while the window waits, m_WaitPhase names the next step. Act and
 * InrInput choose that step, the confirm steps ask through m_Answer, and the answer steps go on to
 * the work or back to input. The parameter is written until the window closes, so it must outlive
 * the screen.
 */
#include "Common/SaveScreen/SaveDataWindow.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/EffectControl/Fade.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/SystemOption/SystemInfFile.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/MainWindowHandle.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Lib/app/ErrorMsgBox.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/Format.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/WinFile.h"

namespace {

constexpr DWORD kDialogPriority = SAVE_WINDOW_PRIORITY + 10;
constexpr DWORD kAlwaysShown = 27;
// The confirm numbers name a question to g_SystemInf.IsConfirm and are handed to the query dialog
// as well.
constexpr DWORD kConfirmSave = 1;
constexpr DWORD kConfirmLoad = 2;
constexpr DWORD kConfirmDelete = 6;
constexpr DWORD kConfirmTitle = 7;
constexpr DWORD kFadeMs = 200;
constexpr BYTE kMarkedSave = 0x1;

// A missing file answers INVALID_FILE_ATTRIBUTES, which has every bit set, the directory bit
// included, so it must be ruled out first.
bool InrIsFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool InrIsReadOnly(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_READONLY);
}

// For saving and deleting, which happen on numbered pages, where label and slot number are the
// same.
std::u16string InrLabel(DWORD slot) {
    return FormatSaveSlotLabel(u"no", slot);
}

// The window's fade to black has ended: the picture below goes too.
int InrInterMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    auto* work = dynamic_cast<CTWork_SaveDataWindowInter*>(task->GetWork());
    const auto* result = reinterpret_cast<const STaskResultMsg*>(arg);
    // Accepts only the window's own result with code 0, the one WindowClosed sends after a fade to
    // black.
    if (msg != TASKMSG_RESULT || !work || !result || result->task != work->m_pDialog || result->code != 0)
        return 0;
    HideTask(work->m_Copy.m_pBgTask);
    return 1;
}

}  // namespace

// Gives the opacity and the offset of the slide at a time. Opening runs from 0 and 10 to 255 and
// 0, closing the other way. Half way through an even duration, e is 5 and rise is 127, so opening
// gives 127 and 5, closing 128 and 5.
SSaveSlide SaveSlideAt(DWORD t, bool opening) {
    // Clamped so that a late frame cannot push the opacity past 255 or the offset below 0.
    t = std::min(t, SAVE_SLIDE_MS);
    const INT e = static_cast<INT>(t * 10 / SAVE_SLIDE_MS);
    const DWORD rise = t * 255 / SAVE_SLIDE_MS;
    return opening ? SSaveSlide{rise, 10 - e} : SSaveSlide{255 - rise, e};
}

// The list goes first, which cancels its background reads before anything else is taken down. The
// help field leaves its glyph buffer before either is released.
CTWork_SaveDataWindow::~CTWork_SaveDataWindow() {
    m_List.Release();
    if (m_pRoot) g_UIControl.DeleteItem(m_pRoot);
    m_pRoot = nullptr;
    m_HelpGlyphs.Unregister(&m_Help);
    m_Help.Release();
    m_HelpGlyphs.ReleaseTextures();
    if (m_pImage) g_Graphics.ReleaseTexture(m_pImage);
    m_pImage = nullptr;
    m_ImageSource.Release();
    m_Sprite.Release();
}

// Refuses a null parameter, a mode past deletion, and a starting mode that the flags forbid. Init
// asks again, so the window holds to the same rule however it was created.
HRESULT CheckSaveWindowParam(const SSaveWindowParam* param) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save screen : no parameter");
    const bool refused = param->mode > SAVE_WINDOW_DELETE ||
                         (param->mode == SAVE_WINDOW_SAVE && (param->flags & SAVE_WINDOW_NO_SAVE)) ||
                         (param->mode == SAVE_WINDOW_LOAD && (param->flags & SAVE_WINDOW_NO_LOAD));
    if (refused)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save screen : mode %u is not offered (flags 0x%08x)",
                     param->mode, param->flags);
    return S_OK;
}

// Prepares everything but shows no page yet: OpenWindow does that. The parameter is kept by
// pointer, since mode and slot are answered through it.
HRESULT CTWork_SaveDataWindow::Init(CTaskInfo* task, SSaveWindowParam* param) {
    if (!task) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save screen : no task");
    if (const HRESULT checked = CheckSaveWindowParam(param); FAILED(checked)) return checked;
    m_pTask = task;
    m_pParam = param;
    m_Mode = param->mode;
    m_MouseMode = param->inputFlag && *param->inputFlag ? 1 : 0;
    HideTask(task);
    m_Pulse.SetPeriod(1000);
    HRESULT hr = m_Sprite.Create(100);
    if (SUCCEEDED(hr)) hr = InrLoadResources();
    // Must be set before the first page is shown, as every read job takes the quality it is posted
    // with.
    m_List.m_Quality = static_cast<BYTE>(g_SystemInf.GetTextQuality());
    if (SUCCEEDED(hr)) hr = m_List.Prepare(param->selectable);
    // Runs before the controls exist, which is why it tests each control's item for null.
    InrBuildOtherModes();
    if (SUCCEEDED(hr)) hr = InrCreateControls();
    if (FAILED(hr)) return hr;
    DWORD page = g_SystemInf.GetSaveWindowPage();
    // The remembered page may be a rotation page from an earlier load; outside load mode it does
    // not exist, so the screen starts on page 0.
    if (page >= SAVE_LOAD_PAGE_COUNT || (m_Mode != SAVE_WINDOW_LOAD && page >= SAVE_PAGE_AUTO)) page = 0;
    m_Page = m_TargetPage = page;
    // The page that leaving a rotation page leads back to. When the screen opens on a rotation
    // page there is none yet, and page 0 stands in.
    m_NumberedPage = page < SAVE_PAGE_AUTO ? page : 0;
    m_Phase = DIALOG_PHASE_OPEN;
    return S_OK;
}

// Offers the modes other than the current one, less those the flags forbid. It must run again
// after each change of m_Mode, since InrInput also looks here to see whether the save and load
// keys apply.
void CTWork_SaveDataWindow::InrBuildOtherModes() {
    m_OtherModeCount = 0;
    for (DWORD mode = SAVE_WINDOW_SAVE; mode <= SAVE_WINDOW_DELETE; ++mode) {
        if (mode == m_Mode) continue;
        if (mode == SAVE_WINDOW_SAVE && (m_pParam->flags & SAVE_WINDOW_NO_SAVE)) continue;
        if (mode == SAVE_WINDOW_LOAD && (m_pParam->flags & SAVE_WINDOW_NO_LOAD)) continue;
        m_OtherModes[m_OtherModeCount++] = mode;
    }
    for (WORD n = 0; n < 2; ++n) {
        SSaveControl& control = m_Controls[SAVE_CTRL_MODE + n];
        // A button without a mode gets 0 and is disabled, so its value does not matter.
        control.offeredMode = n < m_OtherModeCount ? m_OtherModes[n] : 0;
        if (control.item) control.item->Enable(n < m_OtherModeCount);
    }
    // Outside load mode the automatic and quick pages do not exist.
    for (WORD tab = SAVE_PAGE_AUTO; tab <= SAVE_PAGE_QUICK; ++tab)
        m_Controls[SAVE_CTRL_TAB + tab].disabled = m_Mode != SAVE_WINDOW_LOAD;
}

void CTWork_SaveDataWindow::InrEnableInput(bool on) {
    if (m_pRoot) m_pRoot->Enable(on);
}

// Puts the focus back on the last focused control. It does nothing in pointer mode, before any
// control had the focus, or when the control has been disabled meanwhile.
void CTWork_SaveDataWindow::InrRefocus() {
    if (m_LastFocused < 0 || m_MouseMode) return;
    GsUIF::CItem* item = m_Controls[m_LastFocused].item;
    if (!item || item->IsDisabled()) return;
    // m_MoveByScreen is set only around SetFocus, marking the focus change as the screen's own and
    // not the player's.
    m_MoveByScreen = true;
    item->SetFocus(0);
    m_MoveByScreen = false;
}

bool CTWork_SaveDataWindow::InrDialogRunning() const {
    return m_pDialog && IsTaskAlive(m_pDialog);
}

HRESULT CTWork_SaveDataWindow::InrShowPage() {
    return m_List.ShowPage(m_Page);
}

// The reads are cancelled while the list still has the old page, because its page job table is
// resolved through that page. ShowPage then posts them again with the new page's slots first.
HRESULT CTWork_SaveDataWindow::ChangePage(DWORD page) {
    if (page >= PageCount()) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save screen : page %u", page);
    m_List.CancelAllReads();
    m_Page = m_TargetPage = page;
    // Only numbered pages are remembered, so both rotation pages lead back to the same place.
    if (page < SAVE_PAGE_AUTO) m_NumberedPage = page;
    const HRESULT hr = InrShowPage();
    BuildLinks();
    // The focus may stay on the same control while what it stands for has changed with the page.
    if (m_LastFocused >= 0) ShowHelp(static_cast<WORD>(m_LastFocused));
    return hr;
}

// From a rotation page both directions lead back to the last numbered page; among the others the
// pages form a ring.
DWORD CTWork_SaveDataWindow::PageBeside(bool previous) const {
    if (m_Page >= SAVE_PAGE_AUTO) return m_NumberedPage;
    const DWORD count = PageCount();
    // Adding count - 1 avoids going below zero in unsigned arithmetic: with 10 pages, page 0 gives
    // (0 + 9) % 10 = 9 backwards, and page 9 gives 0 forwards.
    return previous ? (m_Page + count - 1) % count : (m_Page + 1) % count;
}

// Takes over m_TargetMode and writes it to the parameter, so the caller sees the mode the screen
// ends in. It sets the next wait phase itself: resume when the page can stay, otherwise a change
// of page.
HRESULT CTWork_SaveDataWindow::InrSwitchMode() {
    m_Mode = m_TargetMode;
    m_pParam->mode = m_Mode;
    DWORD target = m_Page;
    // Only load mode has the rotation pages.
    if (m_Mode != SAVE_WINDOW_LOAD && target >= SAVE_PAGE_AUTO) target = 0;
    InrBuildOtherModes();
    if (target == m_Page) {
        if (m_LastFocused >= 0) ShowHelp(static_cast<WORD>(m_LastFocused));
        m_WaitPhase = SAVE_WINDOW_PHASE_RESUME;
        return S_OK;
    }
    m_TargetPage = target;
    m_WaitPhase = SAVE_WINDOW_PHASE_CHANGE_PAGE;
    return S_OK;
}

// Leaves m_Answer alone. A confirm step that shows a message instead of a question thus keeps its
// preset 2 and returns to input.
HRESULT CTWork_SaveDataWindow::InrMessage(const std::u16string& text) {
    const HRESULT hr = CreateMessageDialogEs(&m_pDialog, m_pTask, kDialogPriority, kDialogPriority, &m_Dismissed,
                                             text.c_str(), kAlwaysShown, 0, 0);
    return FAILED(hr) ? LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : message not shown : hr=0x%08x", hr) : S_OK;
}

// The dialog writes the player's choice to m_Answer; the answer step reads it once the dialog has
// gone.
HRESULT CTWork_SaveDataWindow::InrQuery(const std::u16string& text, DWORD confirmId, DWORD sound) {
    // Both answers are offered: with "はい" alone a default of the second button would leave the
    // keys no button to focus.
    const DWORD flags = (m_MouseMode ? QUERY_STYLE_CONFIRM_BY_POINTER : QUERY_STYLE_CONFIRM) | sound;
    const HRESULT hr = CreateQueryDialogEs(&m_pDialog, m_pTask, kDialogPriority, kDialogPriority, &m_Answer, &m_MouseMode,
                                           text.c_str(), u"はい", u"キャンセル", nullptr, nullptr, flags, nullptr,
                                           confirmId, 0, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : query not shown : hr=0x%08x", hr);
    // S_FALSE is taken as a yes without a dialog to wait for.
    if (hr == S_FALSE) m_Answer = 1;
    return S_OK;
}

// Only marks the record; the ShowPage call that follows posts the read.
void CTWork_SaveDataWindow::InrRereadSelected() {
    m_List.RecordOnPage(m_Selected).m_NeedsReading = true;
}

// Answers through m_Answer: 2 is preset and means no, 1 means go on. A missing file or a
// switched-off confirmation goes on at once, a read-only file gets a message, and an existing one
// gets the overwrite question.
HRESULT CTWork_SaveDataWindow::InrSaveConfirm() {
    m_Answer = 2;
    g_UIControl.SetFocusItem(nullptr, 0);
    const DWORD slot = m_List.RecordOnPage(m_Selected).m_Slot;
    const std::u16string label = InrLabel(slot);
    const DWORD attributes = GetLocalSaveFileAttributes(slot);
    // This test is true for a missing file too, since INVALID_FILE_ATTRIBUTES includes the
    // directory bit.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        m_Answer = 1;  // missing, or a folder that the save reports
        return S_OK;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return InrMessage(
            Platform::Format(u"%s のデータは上書きが禁止されています。\nセーブすることはできません。", label.c_str()));
    if (!g_SystemInf.IsConfirm(kConfirmSave)) {
        m_Answer = 1;
        return S_OK;
    }
    return InrQuery(Platform::Format(u"%s のデータに上書きします。よろしいですか？", label.c_str()),
                    kConfirmSave, QUERY_NO_SOUND);
}

// Runs again each frame while the comment input is open. The first call checks the file and opens
// the input or writes at once; later calls poll the input and write when it has a text.
HRESULT CTWork_SaveDataWindow::InrSave(bool* waitForComment) {
    *waitForComment = false;
    CSaveDataInfo2& record = m_List.RecordOnPage(m_Selected);
    const std::u16string label = InrLabel(record.m_Slot);
    if (m_CommentOpen) {
        const HRESULT result = m_Comment.Poll();
        if (result == S_FALSE) {
            *waitForComment = true;
            return S_OK;
        }
        m_CommentOpen = false;
        // A comment that was not given ends the save without an error, so the window stays open
        // and returns to input.
        if (FAILED(result)) {
            Log(SRC_LOC, LOG_REPORT, u"save screen : comment for slot %u not given (hr=0x%08x), nothing saved",
                record.m_Slot, result);
            return S_OK;
        }
        // The whole buffer is zeroed first, so nothing of a longer former comment stays behind a
        // shorter one. One unit less than the limit is copied, leaving room for the terminator.
        std::fill(std::begin(g_LocalSaveHeader.comment), std::end(g_LocalSaveHeader.comment), 0);
        const size_t units = std::min(m_Comment.m_Text.size(), SAVE_COMMENT_COPY_UNITS - 1);
        std::copy_n(m_Comment.m_Text.begin(), units, g_LocalSaveHeader.comment);
        return InrSaveWrite();
    }
    // Asked again because the file may have changed while the question was open.
    const DWORD attributes = GetLocalSaveFileAttributes(record.m_Slot);
    if (InrIsFolder(attributes)) {
        SendErrorMsgBox(SRC_LOC, GetMainWindowHandle(), MB_ICONERROR, nullptr,
                        u"%s のデータと同名のフォルダが存在している為、セーブファイルを作成できませんでした。\n",
                        label.c_str());
        return S_OK;
    }
    if (InrIsReadOnly(attributes))
        return InrMessage(Platform::Format(u"%s のデータは上書きが禁止されています。", label.c_str()));
    UpdateSaveSceneTitle();
    if (!g_SystemInf.IsSaveCommentInput()) return InrSaveWrite();
    // The old comment is offered as a start only when the record has been read and no job is
    // writing it.
    const WCHAR* comment = !record.m_ReadPosted && record.m_Exists && record.m_Loaded ? record.m_Header.comment : u"";
    HRESULT hr = m_Comment.Open(record.m_Slot, g_LocalSaveHeader.title, comment);
    if (FAILED(hr)) return hr;
    m_CommentOpen = *waitForComment = true;
    return S_OK;
}

// Writes the save, then has its slot read again, so the page shows what is on disk and not what
// was meant to be written.
HRESULT CTWork_SaveDataWindow::InrSaveWrite() {
    const DWORD slot = m_List.RecordOnPage(m_Selected).m_Slot;
    UpdateSaveSceneTitle();
    CSSurface* thumbnail = &g_SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACE];
    if (FAILED(MakeSaveThumbnail(nullptr))) thumbnail = nullptr;  // no capture: the save data's own picture
    // The mark belongs to this one save: the bit is set or cleared before writing and cleared
    // after it, so later saves do not inherit it.
    if (m_pParam->flags & SAVE_WINDOW_MARK_SAVES)
        g_LocalSaveHeader.optionByte |= kMarkedSave;
    else
        g_LocalSaveHeader.optionByte &= ~kMarkedSave;
    const HRESULT hr = SaveLocalSave(slot, thumbnail);
    g_LocalSaveHeader.optionByte &= ~kMarkedSave;
    // Also after a failed write, which may have left the file changed or gone.
    InrRereadSelected();
    if (FAILED(hr)) {
        ShowSaveWriteError(hr, slot);
        return InrShowPage();
    }
    // The save itself has succeeded by now. Failing to write the settings or the global save is
    // only logged; the result of showing the page is what the caller gets.
    HRESULT shown = InrShowPage();
    g_SystemInf.SetLastUsedSlot(static_cast<LONG>(slot));
    g_SystemInf.SetLastSavedSlot(static_cast<LONG>(slot));
    HRESULT written = SaveSystemInf();
    if (FAILED(written)) Log(SRC_LOC, LOG_ERROR, u"save screen : settings not written : hr=0x%08x", written);
    written = SaveGlobalSave();
    if (FAILED(written)) Log(SRC_LOC, LOG_ERROR, u"save screen : global save not written : hr=0x%08x", written);
    PlaySystemSe(SYSTEM_SE_SAVED);
    Log(SRC_LOC, LOG_REPORT, u"save screen : saved into slot %u", slot);
    return shown;
}

// A slot that is not selectable keeps the answer 2 and returns to input without a message. A
// missing file is not refused: loading it means starting from the beginning, and the question says
// so.
HRESULT CTWork_SaveDataWindow::InrLoadConfirm() {
    m_Answer = 2;
    g_UIControl.SetFocusItem(nullptr, 0);
    const CSaveDataInfo2& record = m_List.RecordOnPage(m_Selected);
    if (!record.m_Selectable) return S_OK;
    const std::u16string label = SaveSlotLabel(record, m_Page, m_Selected);
    const bool confirm = g_SystemInf.IsConfirm(kConfirmLoad);
    // An empty place of the automatic or quick page has slot 0: no file.
    const bool missing = record.m_Slot == 0 || (GetLocalSaveFileAttributes(record.m_Slot) & FILE_ATTRIBUTE_DIRECTORY);
    // Without confirmation a missing file goes on as well; InrLoad tests for it again.
    if (!confirm) {
        m_Answer = 1;
        return S_OK;
    }
    if (missing)
        return InrQuery(
            Platform::Format(u"%s のデータは存在していません。\n初めから始めます。よろしいですか？",
                             label.c_str()),
            kConfirmLoad, QUERY_NO_SOUND);
    return InrQuery(Platform::Format(u"%s のデータをロードします。よろしいですか？", label.c_str()),
                    kConfirmLoad, QUERY_NO_SOUND);
}

// Answers through the parameter's slot: 0 starts from the beginning, a slot number loads it.
// closed is set only when the screen may end.
HRESULT CTWork_SaveDataWindow::InrLoad(bool* closed) {
    *closed = false;
    CSaveDataInfo2& record = m_List.RecordOnPage(m_Selected);
    const DWORD slot = record.m_Slot;
    g_SystemInf.SetLastUsedSlot(static_cast<LONG>(slot));
    const bool missing = slot == 0 || (GetLocalSaveFileAttributes(slot) & FILE_ATTRIBUTE_DIRECTORY);
    if (missing) {
        m_pParam->slot = 0;
    } else if (SUCCEEDED(VerifyLocalSaveFile(slot))) {
        m_pParam->slot = static_cast<INT>(slot);
    } else {
        // A damaged save is reported and the screen stays, so that no load goes on with the
        // caller's slot.
        SendErrorMsgBox(SRC_LOC, GetMainWindowHandle(), MB_ICONERROR, nullptr,
                        u"セーブファイルの読み込みに失敗しました。\nファイルが壊れている可能性があります。\nfile=%u\n", slot);
        // The record is touched only when no job owns it. With m_Loaded false, a rotation place
        // shows as empty, while a numbered slot is read again.
        if (!record.m_ReadPosted) record.m_Loaded = false;
        record.m_NeedsReading = true;
        return InrShowPage();
    }
    PlaySystemSe(SYSTEM_SE_LOADED);
    Log(SRC_LOC, LOG_REPORT, u"save screen : load slot %u (result %d)", slot, m_pParam->slot);
    *closed = true;
    return S_OK;
}

// Same contract as InrSaveConfirm, but a missing file is an error here, reported in a box with the
// answer left at 2.
HRESULT CTWork_SaveDataWindow::InrDeleteConfirm() {
    m_Answer = 2;
    g_UIControl.SetFocusItem(nullptr, 0);
    const DWORD slot = m_List.RecordOnPage(m_Selected).m_Slot;
    const std::u16string label = InrLabel(slot);
    const DWORD attributes = GetLocalSaveFileAttributes(slot);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        SendErrorMsgBox(SRC_LOC, GetMainWindowHandle(), MB_ICONERROR, nullptr, u"%s のデータは存在していません。",
                        label.c_str());
        return S_OK;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return InrMessage(
            Platform::Format(u"%s のデータは上書きが禁止されています。\n削除することはできません。", label.c_str()));
    if (!g_SystemInf.IsConfirm(kConfirmDelete)) {
        m_Answer = 1;
        // This query is the one opened without QUERY_NO_SOUND, so the sound is played here when no
        // query appears.
        PlaySystemSe(SYSTEM_SE_DECIDE);
        return S_OK;
    }
    return InrQuery(Platform::Format(u"%s のデータを削除します。よろしいですか？", label.c_str()),
                    kConfirmDelete, 0);
}

// The slot is read again whether or not the file could be deleted, so the page follows the disk.
HRESULT CTWork_SaveDataWindow::InrDelete() {
    const DWORD slot = m_List.RecordOnPage(m_Selected).m_Slot;
    if (!DeleteLocalSave(slot)) {
        WCHAR path[MAX_PATH] = {};
        MakeLocalSavePath(path, slot);
        SendErrorMsgBox(SRC_LOC, GetMainWindowHandle(), MB_ICONERROR, nullptr, u"ファイル \"%s\" の削除に失敗しました。",
                        path);
    }
    InrRereadSelected();
    return InrShowPage();
}

HRESULT CTWork_SaveDataWindow::InrReturnConfirm() {
    m_Answer = 2;
    if (!g_SystemInf.IsConfirm(kConfirmTitle)) {
        m_Answer = 1;
        return S_OK;
    }
    return InrQuery(u"タイトルに戻ります。よろしいですか？", kConfirmTitle, QUERY_NO_SOUND);
}

// Turns a decided control into the next wait phase; the work itself is done later in Wait. The ids
// lie in ranges compared in rising order: modes, slots, tabs, then the single buttons.
void CTWork_SaveDataWindow::Act(WORD id) {
    if (id >= SAVE_CONTROL_COUNT || !IsTakingInput()) return;
    SSaveControl& control = m_Controls[id];
    if (control.disabled) {
        PlaySystemSe(SYSTEM_SE_REFUSED);
        return;
    }
    // Kept to tell at the end whether the control led anywhere.
    const ESaveWindowPhase before = m_WaitPhase;
    if (id < SAVE_CTRL_SLOT) {
        if (control.offeredMode != m_Mode) {
            PlaySystemSe(SYSTEM_SE_DECIDE);
            m_TargetMode = control.offeredMode;
            m_WaitPhase = SAVE_WINDOW_PHASE_MODE_CHOSEN;
        }
    } else if (id < SAVE_CTRL_TAB) {
        const DWORD k = id - SAVE_CTRL_SLOT;
        const CSaveDataInfo2& record = m_List.RecordOnPage(k);
        // A slot whose read is still pending is ignored: its record may be in use by the worker
        // and does not yet tell what the slot holds. In delete mode a slot without a file is not
        // acted on either.
        if (!record.m_NeedsReading && !record.m_ReadPosted) {
            m_Selected = k;
            PlaySystemSe(SYSTEM_SE_DECIDE);
            if (m_Mode == SAVE_WINDOW_SAVE)
                m_WaitPhase = SAVE_WINDOW_PHASE_SAVE_CONFIRM;
            else if (m_Mode == SAVE_WINDOW_LOAD)
                m_WaitPhase = SAVE_WINDOW_PHASE_LOAD_CONFIRM;
            else if (record.m_Exists)
                m_WaitPhase = SAVE_WINDOW_PHASE_DELETE_CONFIRM;
        }
    } else if (id < SAVE_CTRL_QUIT) {
        // The tabs are numbered like the pages, so the tab at offset 10 is the automatic page.
        m_TargetPage = id - SAVE_CTRL_TAB;
        // The automatic and quick tabs toggle: decided on their own page they lead back.
        if (m_TargetPage == m_Page && m_Page >= SAVE_PAGE_AUTO) m_TargetPage = m_NumberedPage;
        if (m_TargetPage != m_Page) {
            PlaySystemSe(SYSTEM_SE_DECIDE);
            m_WaitPhase = SAVE_WINDOW_PHASE_CHANGE_PAGE;
        }
    } else if (id == SAVE_CTRL_QUIT) {
        m_WaitPhase = SAVE_WINDOW_PHASE_QUIT;
    } else if (id == SAVE_CTRL_TITLE) {
        PlaySystemSe(SYSTEM_SE_DECIDE);
        m_WaitPhase = SAVE_WINDOW_PHASE_TITLE_CONFIRM;
    } else if (id == SAVE_CTRL_CLOSE) {
        PlaySystemSe(SYSTEM_SE_DECIDE);
        // -1 tells the caller that the screen was closed without a load.
        m_pParam->slot = -1;
        m_WaitPhase = SAVE_WINDOW_PHASE_CLOSE;
    } else {
        PlaySystemSe(SYSTEM_SE_DECIDE);
        m_TargetPage = PageBeside(id == SAVE_CTRL_PREVIOUS);
        m_WaitPhase = SAVE_WINDOW_PHASE_CHANGE_PAGE;
    }
    // No new phase: input and focus are put back. Otherwise the controls stay disabled until the
    // resume phase enables them, so that nothing else can be decided meanwhile.
    if (m_WaitPhase == before) {
        InrEnableInput(true);
        InrRefocus();
    } else {
        InrEnableInput(false);
    }
}

// Handles the wheel and the keys that belong to the whole window. True means that a new phase was
// chosen, which Wait then runs in the same frame.
bool CTWork_SaveDataWindow::InrInput(HRESULT* hr) {
    if (IsModalTaskRunning()) return false;
    const STaskFrameInput& input = GetFrameInput();
    const INT notches = input.wheel.notches;
    const INT count = static_cast<INT>(PageCount());
    INT step = 0;
    // Wheel notches count against the page order: -3 notches give step 3, 2 notches give step -2.
    // A key moves one page.
    if (notches < 0 || input.IsPressedOrRepeat(INPUT_NEXT))
        step = notches < 0 ? -notches : 1;
    else if (notches > 0 || input.IsPressedOrRepeat(INPUT_PREVIOUS))
        step = notches > 0 ? -notches : -1;
    if (step != 0) {
        PlaySystemSe(SYSTEM_SE_DECIDE);
        if (notches != 0) m_MouseMode = 1;
        // The remainder keeps the sign of its left side, hence the second one: from page 1 with
        // step -3 and 10 pages, -2 % 10 is -2, and (-2 + 10) % 10 gives page 8. Unlike PageBeside,
        // this ring includes the rotation pages when the mode has them.
        m_TargetPage = static_cast<DWORD>(((static_cast<INT>(m_Page) + step) % count + count) % count);
        m_WaitPhase = SAVE_WINDOW_PHASE_CHANGE_PAGE;
        return true;
    }
    if (input.IsPressed(INPUT_CANCEL | INPUT_RIGHT_CLICK)) {
        // The way the player closed decides the input mode: a right click means pointer, the
        // cancel key means keys.
        m_MouseMode = input.IsPressed(INPUT_RIGHT_CLICK) ? 1 : 0;
        m_pParam->slot = -1;
        PlaySystemSe(SYSTEM_SE_CLOSE);
        InrEnableInput(false);
        m_WaitPhase = SAVE_WINDOW_PHASE_CLOSE;
        return true;
    }
    const bool offersSave = m_OtherModeCount > 0 && std::find(m_OtherModes, m_OtherModes + m_OtherModeCount,
                                                              SAVE_WINDOW_SAVE) != m_OtherModes + m_OtherModeCount;
    const bool offersLoad = std::find(m_OtherModes, m_OtherModes + m_OtherModeCount, SAVE_WINDOW_LOAD) !=
                            m_OtherModes + m_OtherModeCount;
    if ((input.IsPressed(INPUT_SAVE) && offersSave) || (input.IsPressed(INPUT_LOAD) && offersLoad)) {
        // When both keys are pressed and both modes are offered, saving wins.
        m_TargetMode = input.IsPressed(INPUT_SAVE) && offersSave ? SAVE_WINDOW_SAVE : SAVE_WINDOW_LOAD;
        PlaySystemSe(SYSTEM_SE_DECIDE);
        InrEnableInput(false);
        m_WaitPhase = SAVE_WINDOW_PHASE_MODE_CHOSEN;
        return true;
    }
    (void)hr;
    return false;
}

// For a finished load or a return to the title, where the caller may ask for a fade. Cancelling
// goes to the close phase directly and does not fade.
ESaveWindowPhase CTWork_SaveDataWindow::InrClosingPhase() const {
    return (m_pParam->flags & SAVE_WINDOW_FADE_OUT) ? SAVE_WINDOW_PHASE_FADE_OUT : SAVE_WINDOW_PHASE_CLOSE;
}

// True when animations are to be skipped: they are switched off, the player interrupts, or fast
// forward is held.
bool CTWork_SaveDataWindow::InrQuick() {
    return !g_SystemInf.IsInterfaceAnimation() || IsInterruptInput() ||
           GetFrameInput().IsDown(INPUT_FAST_FORWARD);
}

// The page is shown before the slide begins, so reads finishing during it already fill their
// slots. Without a slide the clock starts at its end.
HRESULT CTWork_SaveDataWindow::OpenWindow() {
    HRESULT hr = InrShowPage();
    const bool slide = g_SystemInf.IsInterfaceAnimation() || GetFrameInput().IsDown(INPUT_FAST_FORWARD);
    m_Clock = slide ? 0 : SAVE_SLIDE_MS;
    SetSlide(m_Clock, true);
    if (SUCCEEDED(hr) && m_pParam->openingMessage) hr = InrMessage(m_pParam->openingMessage);
    BuildLinks();
    return hr;
}

// The slide in, then the opening message until the player has dismissed it.
bool CTWork_SaveDataWindow::StepOpening(DWORD ms) {
    m_Clock = InrQuick() ? SAVE_SLIDE_MS : std::min(m_Clock + ms, SAVE_SLIDE_MS);
    SetSlide(m_Clock, true);
    // Both must be over: the slide, and the opening message if there was one.
    return m_Clock >= SAVE_SLIDE_MS && !InrDialogRunning();
}

// With the keys in use the first slot gets the focus; in pointer mode nothing is focused. From
// here on the wait phases run.
void CTWork_SaveDataWindow::WindowOpened() {
    if (!m_MouseMode) {
        m_MoveByScreen = true;
        m_Controls[SAVE_CTRL_SLOT].item->SetFocus(0);
        m_MoveByScreen = false;
    }
    m_WaitPhase = SAVE_WINDOW_PHASE_INPUT;
}

HRESULT CTWork_SaveDataWindow::Wait() {
    HRESULT hr = S_OK;
    // A handler that asks for the next one runs it in the same frame; the chain is short.
    for (int n = 0; n < 8 && m_Phase == DIALOG_PHASE_WAIT; ++n) {
        if (!InrRunWaitPhase(&hr) || FAILED(hr)) break;
    }
    return hr;
}

// The slide out reuses the clock of the slide in.
void CTWork_SaveDataWindow::CloseWindow() {
    m_Clock = 0;
}

bool CTWork_SaveDataWindow::StepClosing(DWORD ms) {
    // With a fade the window does not slide; it waits for the black to be complete.
    if (m_FadeToBlack) return InrQuick() || !IsFadeRunning(m_pFade);
    m_Clock = InrQuick() ? SAVE_SLIDE_MS : std::min(m_Clock + ms, SAVE_SLIDE_MS);
    SetSlide(m_Clock, false);
    return m_Clock >= SAVE_SLIDE_MS;
}

// The black has come: the scene below may hide its picture.
void CTWork_SaveDataWindow::WindowClosed() {
    if (!m_FadeToBlack) return;
    // Code 0 from this task is what InrInterMessage waits for before it hides the background.
    STaskResultMsg result{m_pTask, 0, 0};
    m_pTask->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&result));
}

// One step of the wait phase. True asks Wait to run the next step in the same frame; false ends
// this frame's work, either to wait for something or because the step was the last.
bool CTWork_SaveDataWindow::InrRunWaitPhase(HRESULT* hr) {
    *hr = S_OK;
    switch (m_WaitPhase) {
        case SAVE_WINDOW_PHASE_INPUT:
            return InrInput(hr);
        case SAVE_WINDOW_PHASE_CLOSE:
        case SAVE_WINDOW_PHASE_FADE_OUT:
            // Remembered on every way out, so the next Init can open on the same page.
            g_SystemInf.SetSaveWindowPage(m_Page);
            m_FadeToBlack = m_WaitPhase == SAVE_WINDOW_PHASE_FADE_OUT;
            if (m_FadeToBlack)
                *hr = StartFade(&m_pFade, m_pTask, kFadeMs, 0, false, 0, 0, SAVE_WINDOW_PRIORITY + 100);
            BeginClose();
            return false;
        // The one way back to input after a step: controls enabled, then focus, as a disabled
        // control would not be focused. Input itself is read from the next frame on.
        case SAVE_WINDOW_PHASE_RESUME:
            InrEnableInput(true);
            InrRefocus();
            m_WaitPhase = SAVE_WINDOW_PHASE_INPUT;
            return false;
        case SAVE_WINDOW_PHASE_MODE_CHOSEN:
            m_WaitPhase = SAVE_WINDOW_PHASE_SWITCH_MODE;
            return true;
        case SAVE_WINDOW_PHASE_SWITCH_MODE:
            *hr = InrSwitchMode();
            return true;
        case SAVE_WINDOW_PHASE_CHANGE_PAGE:
            *hr = ChangePage(m_TargetPage);
            m_WaitPhase = SAVE_WINDOW_PHASE_RESUME;
            return true;
        case SAVE_WINDOW_PHASE_SAVE_CONFIRM:
            *hr = InrSaveConfirm();
            m_WaitPhase = SAVE_WINDOW_PHASE_SAVE_ANSWER;
            return true;
        case SAVE_WINDOW_PHASE_LOAD_CONFIRM:
            *hr = InrLoadConfirm();
            m_WaitPhase = SAVE_WINDOW_PHASE_LOAD_ANSWER;
            return true;
        case SAVE_WINDOW_PHASE_DELETE_CONFIRM:
            *hr = InrDeleteConfirm();
            m_WaitPhase = SAVE_WINDOW_PHASE_DELETE_ANSWER;
            return true;
        case SAVE_WINDOW_PHASE_TITLE_CONFIRM:
            *hr = InrReturnConfirm();
            m_WaitPhase = SAVE_WINDOW_PHASE_TITLE_ANSWER;
            return true;
        case SAVE_WINDOW_PHASE_SAVE_ANSWER:
        case SAVE_WINDOW_PHASE_LOAD_ANSWER:
        case SAVE_WINDOW_PHASE_DELETE_ANSWER:
        case SAVE_WINDOW_PHASE_TITLE_ANSWER:
            // Nothing is decided while the dialog is open. When none was opened, the answer set by
            // the confirm step is used at once.
            if (InrDialogRunning()) return false;
            // Every answer but 1 counts as no, which covers the preset 2 that messages and errors
            // leave.
            if (m_Answer != 1) {
                m_WaitPhase = SAVE_WINDOW_PHASE_RESUME;
                return true;
            }
            if (m_WaitPhase == SAVE_WINDOW_PHASE_DELETE_ANSWER) {
                *hr = InrDelete();
                m_WaitPhase = SAVE_WINDOW_PHASE_RESUME;
            } else if (m_WaitPhase == SAVE_WINDOW_PHASE_TITLE_ANSWER) {
                // The return to the title is told to the caller by the mode, not by the slot.
                m_pParam->mode = SAVE_WINDOW_RETURN;
                m_WaitPhase = InrClosingPhase();
            } else {
                m_WaitPhase = m_WaitPhase == SAVE_WINDOW_PHASE_SAVE_ANSWER ? SAVE_WINDOW_PHASE_SAVE
                                                                           : SAVE_WINDOW_PHASE_LOAD;
            }
            return true;
        case SAVE_WINDOW_PHASE_SAVE: {
            bool waiting = false;
            *hr = InrSave(&waiting);
            // The phase is kept while the comment input is open, so InrSave is called again next
            // frame.
            if (waiting) return false;
            m_WaitPhase = SAVE_WINDOW_PHASE_RESUME;
            return true;
        }
        case SAVE_WINDOW_PHASE_LOAD: {
            bool closed = false;
            *hr = InrLoad(&closed);
            m_WaitPhase = closed ? InrClosingPhase() : SAVE_WINDOW_PHASE_RESUME;
            return true;
        }
        case SAVE_WINDOW_PHASE_QUIT:
            // Only asks the task controller for the quit question; this screen goes back to input
            // in any case.
            if (g_pTaskController) g_pTaskController->RequestQuitQuery();
            m_WaitPhase = SAVE_WINDOW_PHASE_RESUME;
            return true;
        default:
            return false;
    }
}

// Finished reads are collected before the phase runs, so its steps see the records up to date. An
// error from either ends the frame's work and is answered.
HRESULT CTWork_SaveDataWindow::Move(DWORD elapsed) {
    HRESULT hr = m_List.Poll();
    if (FAILED(hr)) return hr;
    m_Blink.Advance(elapsed);
    m_Pulse.Advance(elapsed);
    hr = RunPhase(elapsed);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : phase %u (%u) failed : hr=0x%08x",
                     static_cast<DWORD>(m_Phase), static_cast<DWORD>(m_WaitPhase), hr);
    // Once a page of a mode takes input with every slot of it read.
    const bool reading = std::any_of(std::begin(m_List.m_PageJobs), std::end(m_List.m_PageJobs),
                                     [](DWORD job) { return job != SAVE_NO_JOB; });
    // Mode and page in one value, such as 0x103 for mode 1 on page 3; the page stays below 12 and
    // cannot reach the mode's bits. Comparing it keeps the log to one line per change.
    const DWORD shown = m_Mode << 8 | m_Page;
    if (IsTakingInput() && !reading && m_ShownLogged != shown) {
        m_ShownLogged = shown;
        Log(SRC_LOC, LOG_REPORT, u"save screen : page %u shown (mode %u)", m_Page, m_Mode);
    }
    return S_OK;
}

HRESULT CTWork_SaveDataWindowInter::OpenDialog(CTaskInfo* task) {
    // Set before the window exists, so its result message finds a handler.
    task->SetMessageFunc(InrInterMessage);
    SSaveWindowParam* param = m_pParam;
    return CreateDialogTask<CTWork_SaveDataWindow>(
        SRC_LOC, &m_pDialog, task, SAVE_WINDOW_PRIORITY, SAVE_WINDOW_PRIORITY, u"save screen",
        [param](CTaskInfo* window, CTWork_SaveDataWindow* work) { return work->Init(window, param); });
}

// Creates the screen and returns at once. The result comes later through the parameter, which must
// therefore stay alive.
HRESULT OpenSaveDataWindow(SSaveWindowParam* param) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save screen : no parameter");
    if (GetPendingSceneRoot()) return E_TASK_PENDING_ROOT;
    // A parameter the screen would refuse is answered now, not as a fatal error of its first frame.
    if (const HRESULT checked = CheckSaveWindowParam(param); FAILED(checked)) return checked;
    HRESULT hr = CreateDialogInter<CTWork_SaveDataWindowInter>(
        SRC_LOC, nullptr, u"save screen",
        [param](CTWork_SaveDataWindowInter* work) { work->m_pParam = param; });
    if (FAILED(hr)) return hr;
    RequestZeroFrameDelta();
    // The screen is captured for the save's thumbnail, so only when asked for and when saving is
    // offered at all.
    if ((param->flags & SAVE_WINDOW_CAPTURE) && !(param->flags & SAVE_WINDOW_NO_SAVE)) hr = CaptureScreenForSave();
    return hr;
}

HRESULT ShowQuickLoadQuery(INT* answer, BYTE* callerData) {
    // A damaged newest quick save is passed over: the player hears of it before an older one loads.
    const WCHAR* text = g_QuickSaveDeque.GetDamagedNewest() != 0
                            ? u"クイックロードします。よろしいですか？\n最新のクイックセーブは破損しているため、その前のセーブをロードします。"
                            : u"クイックロードします。よろしいですか？";
    return CreateQueryDialogInter(0, answer, callerData, text, u"はい", u"キャンセル", nullptr, nullptr,
                                  QUERY_STYLE_CONFIRM | QUERY_NO_SOUND, SAVE_CONFIRM_QUICK_LOAD);
}

HRESULT ShowQuickSaveDone(BYTE*) {
    PlaySystemSe(SYSTEM_SE_SAVED);
    return CreateMessageDialogInter(nullptr, nullptr, u"クイックセーブ完了", SAVE_CONFIRM_QUICK_SAVE);
}
