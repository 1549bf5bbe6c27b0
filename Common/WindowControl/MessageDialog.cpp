/*
 * Loads the pictures shared by the dialogs and runs the message dialog, a window sized to its
 * text. InitDialogResources loads the pictures and derives the frame and check box tables that
 * SetDefaultMessageDialogParam hands out, so it has to succeed before a dialog is made from the
 * defaults. CreateMessageDialog applies a parameter record and calls Setup; after that Wait looks
 * at the input until Close stores the result and starts the closing. The Es and Inter wrappers own
 * the text and the text field and build such a record from their own members.
 */
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/WindowControl/MessageDialog.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TextControl/TextStyle.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/Utility.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/WindowControl/WindowTaskDraw.h"
#include "Lib/dx/InputPlus.h"

using namespace GsUIF;

namespace {

constexpr const WCHAR* kArchive = u"wnd.arc";
constexpr const WCHAR* kImageName = u"dialog.vyk";
constexpr DWORD kCheckFlags = UIF_ITEM_FOCUSABLE | UIF_ITEM_WALK_FIRST_STOP;
// A bit of the dialog's m_Flags, beside 0x4 (window frames set up) and 0x8 (text field given): a
// mouse button went down while the check box had no focus.
constexpr DWORD kPointerBegun = 0x10;
// Directions, menu, the previous/next switch and fast-forward close a dialog without a check box.
constexpr ULONGLONG kCloseKeys = INPUT_UP | INPUT_DOWN | INPUT_LEFT | INPUT_RIGHT | INPUT_MENU |
                                 INPUT_PREVIOUS | INPUT_NEXT | INPUT_FAST_FORWARD;
constexpr DWORD kGlyphSide = 512;

// The loaded flag is set by the start-up job and read by the main thread after the job ended.
std::atomic<bool> g_Loaded{false};
// Each video texture has the image of the same index as its source, so the two are made and
// released as pairs, the texture first.
CSTexture g_Images[DIALOG_IMAGE_COUNT];
CVTexture* g_pTextures[DIALOG_IMAGE_COUNT] = {};
SPolyWindowDesc g_WindowFrames[2] = {};
POINT g_CheckPictures[DIALOG_CHECK_PICTURES] = {};

}  // namespace

// The nine pieces lie edge to edge from (1, 1), so each start is the one before plus that piece's
// size: columns at 1, 1 + 46 = 47 and 47 + 18 = 65, rows at 1, 1 + 9 = 10 and 10 + 142 = 152. A
// changed margin has to be carried into these positions as well.
SPolyWindowDesc MakeDialogWindowFrameDesc(CVTexture* texture) {
    SPolyWindowDesc desc{};
    const LONG margins[POLY_MARGIN_COUNT] = {46, 46, 9, 10, 18, 142};
    std::copy(std::begin(margins), std::end(margins), desc.margins);
    const LONG xs[3] = {1, 47, 65}, ys[3] = {1, 10, 152};
    const DWORD sizing = POLY_SIZE_H_STRETCH | POLY_SIZE_V_STRETCH;
    desc.parts[POLY_PART_TOP_LEFT] = {xs[0], ys[0], sizing};
    desc.parts[POLY_PART_TOP] = {xs[1], ys[0], sizing};
    desc.parts[POLY_PART_TOP_RIGHT] = {xs[2], ys[0], sizing};
    desc.parts[POLY_PART_LEFT] = {xs[0], ys[1], sizing};
    desc.parts[POLY_PART_CENTER] = {xs[1], ys[1], sizing};
    desc.parts[POLY_PART_RIGHT] = {xs[2], ys[1], sizing};
    desc.parts[POLY_PART_BOTTOM_LEFT] = {xs[0], ys[2], sizing};
    desc.parts[POLY_PART_BOTTOM] = {xs[1], ys[2], sizing};
    desc.parts[POLY_PART_BOTTOM_RIGHT] = {xs[2], ys[2], sizing};
    SetDialogFrameLimits(&desc, texture);
    return desc;
}

// The pictures stand in one column, 17 apart: index 0 is at y 119, index 7 at 119 + 17 * 7 = 238.
POINT DialogCheckPicture(DWORD index) {
    return {1, static_cast<LONG>(119 + 17 * index)};
}

namespace {

// Handles the notifications that reach the dialog's root item. Messages other than notifications
// go to the default handler; notifications from items other than the check box are swallowed with
// 0. The check box's state is 0 without focus, 1 with focus and 2 while pressed, and m_FocusedId
// tells Wait whether the check box has the focus.
int InrDialogProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_MessageDialog*>(user);
    if (!work || message != UIF_MSG_NOTIFY) return DefaultItemProc(item, message, parameter, user);
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    if (!notify || !notify->sender || notify->sender != work->m_Check.item) return 0;
    SDialogButton& check = work->m_Check;
    switch (notify->code) {
        case UIF_NOTIFY_FOCUS_POINTER:
        case UIF_NOTIFY_FOCUS_KEY:
            check.state = 1;
            // From here until the focus is lost, Wait leaves clicks and the decide key to the
            // check box instead of closing the dialog.
            work->m_FocusedId = notify->sender->GetDesc().id;
            PlaySystemSe(SYSTEM_SE_FOCUS);
            return 0;
        case UIF_NOTIFY_PRESSED:
            check.state = 2;
            return 0;
        case UIF_NOTIFY_LEFT_PRESSED:
            check.state = 0;
            return 0;
        case UIF_NOTIFY_FOCUS_LOST:
            check.state = 0;
            work->m_FocusedId = -1;
            return 0;
        case UIF_NOTIFY_CLICKED:
        case UIF_NOTIFY_DECIDE:
            check.state = 1;
            // The caller's flag is flipped in place, 0 to 1 and any other value to 0, so it is up
            // to date at every moment and not just after the dialog has closed.
            if (notify->sender->GetDesc().id == 0 && work->m_pCheckFlag) {
                *work->m_pCheckFlag = *work->m_pCheckFlag ? 0 : 1;
                PlaySystemSe(SYSTEM_SE_DECIDE);
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

// Dialog images.

HRESULT LoadDialogTextures() {
    // Repeated calls cost nothing: once both images are in, the load is skipped until
    // ReleaseDialogTextures clears the flag.
    if (g_Loaded) return S_OK;
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, kArchive, kImageName);
    for (DWORD i = 0; SUCCEEDED(hr) && i < DIALOG_IMAGE_COUNT; ++i) {
        // Both images are read through one file handle, so each pass goes back to the start of the
        // entry before image i is looked up.
        hr = file.SeekTo(0, FILE_BEGIN);
        DWORD size[2] = {};
        if (SUCCEEDED(hr))
            hr = LoadVykImageToTexture(&g_Images[i], size, file.GetHandle(), i, true, 0, 0, 0, kImageName,
                                       nullptr, 0);
        if (SUCCEEDED(hr))
            hr = g_Graphics.CreateTexture(&g_pTextures[i], g_Images[i].GetSize(), 1, 0, false, nullptr);
        if (SUCCEEDED(hr)) hr = g_pTextures[i]->SetSource(&g_Images[i]);
    }
    // The loop stops at the first failure, which may leave one image complete and the other half
    // made; the release copes with null entries and clears both.
    if (FAILED(hr)) {
        ReleaseDialogTextures();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    // Set last, so that a true flag means every texture exists and has its source.
    // UploadDialogTextures relies on this when it uses the pointers without a null check.
    g_Loaded = true;
    return S_OK;
}

HRESULT UploadDialogTextures() {
    if (!g_Loaded) return LogHr(E_DIALOG_NOT_LOADED, SRC_LOC, LOG_ERROR, u"error");
    for (CVTexture* texture : g_pTextures) {
        const HRESULT hr = texture->Upload(true);
        if (FAILED(hr)) {
            // After this the flag is false again: another upload answers E_DIALOG_NOT_LOADED until
            // the images have been loaded anew.
            ReleaseDialogTextures();
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        }
    }
    return S_OK;
}

void ReleaseDialogTextures() {
    for (DWORD i = 0; i < DIALOG_IMAGE_COUNT; ++i) {
        if (g_pTextures[i]) g_Graphics.ReleaseTexture(g_pTextures[i]);
        g_pTextures[i] = nullptr;
        g_Images[i].Release();
    }
    // The frames point into the textures: a dialog made after this draws nothing rather than
    // from freed textures, until the resources are set up again.
    g_WindowFrames[0] = g_WindowFrames[1] = SPolyWindowDesc{};
    g_Loaded = false;
}

CVTexture* const* GetDialogTextures() {
    return g_pTextures;
}

HRESULT InitDialogResources() {
    const HRESULT hr = LoadDialogTextures();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // Needs the loaded texture, as the frame descriptions keep a pointer to it. Both frames start
    // out the same.
    g_WindowFrames[0] = g_WindowFrames[1] = MakeDialogWindowFrameDesc(g_pTextures[0]);
    for (DWORD i = 0; i < DIALOG_CHECK_PICTURES; ++i)
        g_CheckPictures[i] = DialogCheckPicture(i);
    return S_OK;
}

// The message dialog.

SIZE MessageDialogSize(INT textWidth, INT textHeight, bool checkBox, INT checkWidth, INT checkHeight) {
    // The text gets 80 of extra width, and the wider of text and check box counts. For a text of
    // 300 x 40 with a check box of 120 x 17 the width is 300 + 80 = 380, unless DIALOG_MIN_WIDTH
    // is larger, and the height 40 + 17 + 70 = 127. Without the check box the height is 40 + 80 =
    // 120.
    const INT width =
        std::max((checkBox ? std::max(textWidth, checkWidth) : textWidth) + 80, DIALOG_MIN_WIDTH);
    const INT height = checkBox ? textHeight + checkHeight + 70 : textHeight + 80;
    return {width, height};
}

// Measures the text, sizes and places the window around it, then makes the root item and the check
// box item. InrApplyParam must have filled in the frames, the field, the selector and the check
// box picture before, because the size depends on them. A failure is returned at the step where it
// happens, with the earlier steps left in place for the end of the task.
HRESULT CTWork_MessageDialog::Setup(CTaskInfo* task, const WCHAR* text, BYTE* result, INT* checkFlag,
                                    WORD rootId) {
    if (!task || !text) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"message dialog: no task or no text");
    // Both bits come from InrApplyParam: a record without window frames or without a text field
    // ends here.
    if (!(m_Flags & 0x4) || !(m_Flags & 0x8) || !m_pField)
        return LogHr(E_TASK_NO_WORK, SRC_LOC, LOG_ERROR,
                     u"message dialog: its window frame or text field is missing");
    m_pTask = task;
    m_pResult = result;
    HRESULT hr = PushInputLevel(nullptr);
    if (FAILED(hr)) return hr;

    // Selectors 0 and 1 share style number 56; 2, 3 and 4 give 57, 58 and 59.
    const STextFieldStyle style = DialogTextStyle(text, m_TextColour, m_ShadowColour, m_ShadowAlpha,
                                                  m_Selector <= 1 ? 56 : 55 + m_Selector);
    RECT cells{};
    hr = m_pField->SetCharSpacing(0);
    if (SUCCEEDED(hr)) hr = m_pField->SetLineSpacing(2);
    // The text is first laid out in a field of 800 x 600 to learn the bounds it really takes. The
    // field is then cut down to those bounds and laid out again.
    if (SUCCEEDED(hr)) hr = m_pField->SetSize(800, 600);
    if (SUCCEEDED(hr)) hr = m_pField->SetText(&style);
    if (SUCCEEDED(hr)) hr = UpdateTextField(m_pField, true);
    if (SUCCEEDED(hr)) hr = GetTextFieldCellBounds(m_pField, &cells, false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"message dialog: its text could not be laid out");
    m_TextWidth = std::max<INT>(0, cells.right - cells.left);
    m_TextHeight = std::max<INT>(0, cells.bottom - cells.top);
    // A text without visible cells measures 0, so the field is given a side of at least 1.
    hr = m_pField->SetSize(std::max(1, m_TextWidth), std::max(1, m_TextHeight));
    if (SUCCEEDED(hr)) hr = UpdateTextField(m_pField, true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"message dialog: its text could not be laid out");

    // The check box needs both a picture and a flag to toggle. If either is missing the pointer is
    // null, and the rest of the class takes that to mean there is no check box.
    m_pCheckFlag = m_CheckImage.texture ? checkFlag : nullptr;
    if (m_pCheckFlag) *m_pCheckFlag = 0;
    const bool check = m_pCheckFlag != nullptr;
    const SIZE size =
        MessageDialogSize(m_TextWidth, m_TextHeight, check, m_CheckImage.width, m_CheckImage.height);
    Place(size.cx, size.cy);

    SUIFItemDesc desc{};
    desc.id = rootId;
    desc.linkUp = desc.linkDown = desc.linkLeft = desc.linkRight = UIF_LINK_NONE;
    hr = CreateRoot(desc, InrDialogProc, this, 0);
    if (FAILED(hr)) return hr;
    m_pRoot->SetPosition(Left(), Top());
    desc = SUIFItemDesc{};
    desc.id = 0;
    // The item is made in both cases; without a check box it is disabled.
    desc.flags = check ? kCheckFlags : (kCheckFlags | UIF_ITEM_DISABLED);
    // Centres the check box, with an odd window width rounded up: for width 301 and a picture 16
    // wide, 151 - 8 = 143.
    desc.x = (m_Width + 1) / 2 - m_CheckImage.width / 2;
    // Together with the 70 in MessageDialogSize this leaves 20 below the check box: for a text 40
    // high and a picture 17 high it covers 90 to 107 of 127.
    desc.y = m_TextHeight + 50;
    desc.width = m_CheckImage.width;
    desc.height = m_CheckImage.height;
    desc.linkUp = desc.linkDown = desc.linkLeft = desc.linkRight = UIF_LINK_NONE;
    hr = g_UIControl.CreateItem(&m_Check.item, m_pRoot, u"Button", &desc, nullptr);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"message dialog: its check box item could not be made");
    m_FocusedId = -1;
    m_Phase = DIALOG_PHASE_OPEN;
    return S_OK;
}

// The result is written before the closing starts, so it can be read while the dialog fades out.
void CTWork_MessageDialog::Close(bool byClick) {
    if (m_pResult) *m_pResult = byClick ? 1 : 0;
    BeginClose();
}

// Decides in each waiting frame whether the dialog closes. The order of the tests matters: a
// running modal task blocks everything, cancel works even while the check box has the focus, and
// clicks and decide count only without that focus.
HRESULT CTWork_MessageDialog::Wait() {
    if (IsModalTaskRunning()) return S_OK;
    // With a check box the directions have to stay free to reach it, so kCloseKeys apply only to a
    // dialog without one.
    if ((!m_pCheckFlag && GetFrameInput().IsPressed(kCloseKeys)) || GetFrameInput().IsPressed(INPUT_CANCEL)) {
        Close(false);
        return S_OK;
    }
    if (m_FocusedId != -1) return S_OK;
    // A click closes on release, not on press. The bit remembers that the press was seen by this
    // dialog, so a button still held from before it opened doesn't close it when let go.
    if (GetFrameInput().IsPressed(INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK)) m_Flags |= kPointerBegun;
    if ((m_Flags & kPointerBegun) && !GetFrameInput().IsDown(INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK)) {
        Close(true);
        return S_OK;
    }
    if (GetFrameInput().IsPressed(INPUT_DECIDE)) Close(false);
    return S_OK;
}

HRESULT CTWork_MessageDialog::Draw() {
    if (!(m_Flags & 0x4) || !(m_Flags & 0x8) || !m_pField) return E_TASK_NO_WORK;
    // Selectors 0 and 1 centre the text block: in a window 380 wide a text of 300 starts 40 from
    // the left edge.
    return DrawBody(m_Selector <= 1 ? Left() + (m_Width - m_TextWidth) / 2 : 0);
}

HRESULT SetDefaultMessageDialogParam(SMessageDialogParam* param) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"message dialog: no parameter record given");
    *param = SMessageDialogParam{};
    // The record points at the shared tables instead of copying them, so it has to be used before
    // the pictures are released.
    param->windowFrames = g_WindowFrames;
    param->buttonFrames = nullptr;
    SetDefaultDialogCheckBox(param, g_pTextures[1], g_CheckPictures);
    return S_OK;
}

namespace {

// Carries the record over into the work and ends with Setup, which needs everything set here. The
// bits 0x4 and 0x8 are set only for parts that were given and accepted, and Setup refuses to go on
// without them.
HRESULT InrApplyParam(CTaskInfo* task, CTWork_MessageDialog* work, const SMessageDialogParam* param) {
    HRESULT hr = S_OK;
    if (param->windowFrames) {
        hr = work->SetupFrames(param->windowFrames);
        if (SUCCEEDED(hr)) work->m_Flags |= 0x4;
    }
    if (SUCCEEDED(hr) && param->checkTexture)
        hr = work->SetupCheckBox(param->checkTexture, param->checkX, param->checkY, param->checkWidth,
                                 param->checkHeight, param->checkPictures);
    if (FAILED(hr)) return hr;
    work->m_X = param->x;
    work->m_Y = param->y;
    work->m_Anchor = param->anchor;
    // An out-of-range selector falls back to 0 here, while CreateMessageDialogEs rejects it.
    work->m_Selector = param->selector < MESSAGE_DIALOG_SELECTORS ? param->selector : 0;
    if (param->field) {
        work->m_pField = param->field;
        work->m_Flags |= 0x8;
    }
    if (!(param->flags & MESSAGE_DIALOG_NO_SOUND)) PlaySystemSe(SYSTEM_SE_POPUP);
    return work->Setup(task, param->text, param->result, param->checkFlag, param->rootId);
}

}  // namespace

// The dialog keeps the field, result and checkFlag pointers of the record, so what they point at
// must outlive the dialog.
HRESULT CreateMessageDialog(CTaskInfo** slot, CTaskInfo* parent, const SMessageDialogParam* param) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"message dialog: no parameter record given");
    return CreateDialogTask<CTWork_MessageDialog>(
        SRC_LOC, slot, parent, static_cast<DWORD>(param->movePriority),
        static_cast<DWORD>(param->drawPriority), u"message dialog",
        [param](CTaskInfo* task, CTWork_MessageDialog* work) { return InrApplyParam(task, work, param); });
}

// The wrappers.

namespace {

// Fills a record for either wrapper: the defaults first, then the place, then the wrapper's own
// values, since the first call overwrites the whole record.
SMessageDialogParam InrWrapperParam(CTextField* field, const std::u16string& text, DWORD selector,
                                    BYTE* result, DWORD flags, INT* checkFlag, DWORD drawPriority) {
    SMessageDialogParam param{};
    SetDefaultMessageDialogParam(&param);
    SetDialogWrapperPlace(&param);
    param.selector = selector;
    // Points into the wrapper's own string, which must not be changed while the record is in use.
    param.text = text.c_str();
    param.field = field;
    param.drawPriority = static_cast<INT>(drawPriority);
    param.rootId = MESSAGE_DIALOG_ROOT_ID;
    param.result = result;
    param.flags = flags;
    param.checkFlag = checkFlag;
    return param;
}

HRESULT InrMakeWrapperField(CTextFieldCharTextureBuffer* glyphs, CTextField* field) {
    HRESULT hr = glyphs->Create(&g_Graphics, 1, &kGlyphSide);
    if (SUCCEEDED(hr)) hr = InitDialogTextField(field, glyphs, &g_UIControl, MESSAGE_DIALOG_TEXT_ITEM_ID);
    return hr;
}

}  // namespace

HRESULT CTWork_MessageDialogEs::OpenDialog(CTaskInfo* task) {
    const HRESULT hr = InrMakeWrapperField(&m_Glyphs, &m_Field);
    if (FAILED(hr)) return hr;
    // Ids above CONFIRM_LAST_ID pass no flag, and Setup then makes the dialog without a check box.
    const SMessageDialogParam param =
        InrWrapperParam(&m_Field, m_Text, m_Selector, m_pResult, m_Flags,
                        m_ConfirmId <= CONFIRM_LAST_ID ? &m_CheckFlag : nullptr, m_DrawPriority);
    return CreateMessageDialog(&m_pDialog, task, &param);
}

HRESULT CTWork_MessageDialogInter::OpenDialog(CTaskInfo* task) {
    const HRESULT hr = InrMakeWrapperField(&m_Glyphs, &m_Field);
    if (FAILED(hr)) return hr;
    // The dialog writes its result into the wrapper's m_Result first; the caller's byte is filled
    // in by OnDialogGone. Selector and flags are fixed at 0, so the popup sound is played.
    const SMessageDialogParam param = InrWrapperParam(
        &m_Field, m_Text, 0, &m_Result, 0, m_ConfirmId <= CONFIRM_LAST_ID ? &m_CheckFlag : nullptr, 10);
    return CreateMessageDialog(&m_pDialog, task, &param);
}

// Hands the result on only once the dialog is gone, so the caller's byte keeps its old value until
// then.
void CTWork_MessageDialogInter::OnDialogGone() {
    if (m_pResult) *m_pResult = m_Result;
}

HRESULT CreateMessageDialogEs(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                              BYTE* result, const WCHAR* text, DWORD confirmId, DWORD selector, DWORD flags) {
    if (selector >= MESSAGE_DIALOG_SELECTORS)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR,
                     u"message dialog: text layout %u is not one of the five", selector);
    // S_FALSE passes a SUCCEEDED test, although no task was made and neither the slot nor the
    // result was written. A caller that waits for an answer has to tell it from S_OK.
    if (!g_SystemInf.IsConfirm(confirmId)) return S_FALSE;
    return CreateDialogEs<CTWork_MessageDialogEs>(SRC_LOC, slot, parent, movePriority, drawPriority,
                                                  u"message dialog", [&](CTWork_MessageDialogEs* work) {
                                                      work->m_pResult = result;
                                                      work->m_ConfirmId = confirmId;
                                                      work->m_DrawPriority = drawPriority;
                                                      work->m_Selector = selector;
                                                      work->m_Flags = flags;
                                                      // A null pointer can't be assigned to the string, so
                                                      // a missing text becomes an empty one.
                                                      work->m_Text = text ? text : u"";
                                                  });
}

HRESULT CreateMessageDialogInter(CTaskInfo** slot, BYTE* result, const WCHAR* text, DWORD confirmId) {
    // Tested before the confirmation, so a pending scene is an error even for a message that is
    // switched off.
    if (GetPendingSceneRoot())
        return LogHr(E_TASK_PENDING_ROOT, SRC_LOC, LOG_ERROR,
                     u"message dialog: another scene is already waiting to open");
    if (!g_SystemInf.IsConfirm(confirmId)) return S_FALSE;
    return CreateDialogInter<CTWork_MessageDialogInter>(SRC_LOC, slot, u"message dialog",
                                                        [&](CTWork_MessageDialogInter* work) {
                                                            work->m_ConfirmId = confirmId;
                                                            work->m_pResult = result;
                                                            work->m_Text = text ? text : u"";
                                                        });
}
