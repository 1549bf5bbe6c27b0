/*
 * Puts a question with one to four buttons and an optional check box on screen and writes the
 * answer to the caller's variable: 0 for cancel, otherwise the button's index plus one.
 * InitQueryDialogResources fills shared frame descriptions, which SetDefaultQueryDialogParam hands
 * out by pointer. CreateQueryDialog makes the task; InrApplyParam readies its frames and text
 * fields, then calls Setup, which measures the text and creates the items. InrDialogProc turns
 * item notifications into button states, which Draw reads, or into Close. The Es and Inter entries
 * wrap this in a task that copies the strings first.
 */
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/CursorGlide.h"
#include "Common/WindowControl/QueryDialog.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TextControl/TextStyle.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/WindowControl/WindowTaskDraw.h"
#include "Lib/dx/InputPlus.h"

using namespace GsUIF;

namespace {

// Bits of m_State. The three "Set" bits record which resources InrApplyParam has readied; Setup
// and Draw both refuse to run until all three are there.
constexpr DWORD kSetUp = 0x2;
constexpr DWORD kWindowFramesSet = 0x4;
constexpr DWORD kButtonFramesSet = 0x8;
constexpr DWORD kTextFieldsSet = 0x10;
constexpr DWORD kClosing = 0x20;
constexpr DWORD kItemFlags = UIF_ITEM_FOCUSABLE | UIF_ITEM_WALK_FIRST_STOP;
constexpr INT kEsGlyphSide = 256;
constexpr UINT kInterGlyphSide = 512;

// Indexed by button, so the text at index i belongs to the answer i + 1.
const WCHAR* const kDefaultLabels[QUERY_DIALOG_MAX_BUTTONS] = {u"はい", u"いいえ", u"キャンセル",
                                                               u"リトライ"};

// Shared by the dialogs that use the default parameters. They have no texture until
// InitQueryDialogResources has run.
SPolyWindowDesc g_WindowFrames[2] = {};
SPolyWindowDesc g_ButtonFrames[3] = {};
POINT g_CheckPictures[DIALOG_CHECK_PICTURES] = {};

// 0 the back layer (draws nothing), 1 the button strip, 2 its highlight: a left cap 69 wide, a
// middle 12 wide stretched to the button's width and a right cap 70 wide, 50 high.
SPolyWindowDesc InrButtonFrameDesc(CVTexture* texture, DWORD index) {
    SPolyWindowDesc desc{};
    // Every part starts out skipped, so index 0 yields a frame without a single quad, and the
    // strips below enable only the three parts they use.
    for (SPolyWindowPart& part : desc.parts)
        part = {0, 0, POLY_SIZE_SKIP};
    if (index > 0) {
        // The order is left, right, top, bottom, horizontal centre, vertical centre. The whole
        // height of 50 sits in the top row; the other two rows have no height, which is why only
        // the top parts are enabled.
        const LONG margins[POLY_MARGIN_COUNT] = {69, 70, 50, 0, 12, 0};
        std::copy(std::begin(margins), std::end(margins), desc.margins);
        // The two strips lie one above the other with one texel between them: 1 + 50 + 1 = 52.
        // Across, the parts touch: 1 + 69 = 70 and 70 + 12 = 82.
        const LONG y = index == 1 ? 1 : 52;
        const DWORD sizing = POLY_SIZE_H_STRETCH | POLY_SIZE_V_STRETCH;
        desc.parts[POLY_PART_TOP_LEFT] = {1, y, sizing};
        desc.parts[POLY_PART_TOP] = {70, y, sizing};
        desc.parts[POLY_PART_TOP_RIGHT] = {82, y, sizing};
    }
    SetDialogFrameLimits(&desc, texture);
    return desc;
}

// Procedure of the root item; Setup passes the dialog itself as the user pointer. Only
// notifications from direct children of the root are acted on, everything else that is not a
// notification goes to the default procedure.
int InrDialogProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_QueryDialog*>(user);
    if (!work || message != UIF_MSG_NOTIFY) return DefaultItemProc(item, message, parameter, user);
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    if (!notify || !notify->sender || notify->sender->GetParent() != item) return 0;
    const WORD id = notify->sender->GetDesc().id;
    // A button's id is its index, so an id at or past the button count that is not the check box
    // belongs to no control of this dialog.
    if (id != QUERY_DIALOG_CHECK_ID && id >= work->m_ButtonCount) return 0;
    switch (notify->code) {
        case UIF_NOTIFY_FOCUS_POINTER:
        case UIF_NOTIFY_FOCUS_KEY:
            work->SetButtonState(id, 1);
            PlaySystemSe(SYSTEM_SE_FOCUS);
            break;
        case UIF_NOTIFY_PRESSED:
            work->SetButtonState(id, 2);
            break;
        case UIF_NOTIFY_LEFT_PRESSED:
            work->SetButtonState(id, 1);
            break;
        case UIF_NOTIFY_FOCUS_LOST:
            work->SetButtonState(id, 0);
            break;
        case UIF_NOTIFY_CLICKED:
        case UIF_NOTIFY_DECIDE: {
            work->SetButtonState(id, 2);
            // Remembers whether the pointer or a key made the choice. OnClosing reads the member
            // to decide whether the cursor travels back, and the caller gets the same value if it
            // asked for it.
            work->m_PointerFlag = notify->code == UIF_NOTIFY_CLICKED ? 1 : 0;
            if (work->m_pPointerFlag) *work->m_pPointerFlag = work->m_PointerFlag;
            // Answers count from 1 because 0 is kept for cancel. The check box id has to lie
            // outside the button range, or ticking it would close the dialog.
            if (id < QUERY_DIALOG_MAX_BUTTONS) {
                work->Close(id + 1);
                PlaySystemSe(SYSTEM_SE_DECIDE);
            } else if (work->m_pCheckFlag) {
                *work->m_pCheckFlag = *work->m_pCheckFlag ? 0 : 1;
                PlaySystemSe(SYSTEM_SE_DECIDE);
            }
            break;
        }
        // Returns at once, so that an unrelated notification does not restart the blink below.
        default:
            return 0;
    }
    // Restarts the highlight's pulse at a fixed phase, so a newly focused button always begins
    // with the same brightness.
    work->m_Blink.SetPhase(0.5f);
    return 0;
}

// Lays a text out in a field of 800 x 600 and measures the image it produces. Spacing and size are
// set before the text, and the field is updated before it is measured. The first failure skips the
// remaining steps, so bounds may be used only on success.
HRESULT InrLayoutText(CTextField* field, const WCHAR* text, COLORREF colour, COLORREF shadowColour,
                      BYTE shadowAlpha, DWORD placement, RECT* bounds) {
    const STextFieldStyle style = DialogTextStyle(text, colour, shadowColour, shadowAlpha, placement);
    HRESULT hr = field->SetCharSpacing(0);
    if (SUCCEEDED(hr)) hr = field->SetLineSpacing(2);
    if (SUCCEEDED(hr)) hr = field->SetSize(800, 600);
    if (SUCCEEDED(hr)) hr = field->SetText(&style);
    if (SUCCEEDED(hr)) hr = UpdateTextField(field, true);
    if (SUCCEEDED(hr)) hr = GetTextFieldImageBounds(field, bounds, false);
    return hr;
}

}  // namespace

// An index past the table gives the fallback text instead of reading beyond the end.
const WCHAR* GetQueryDefaultLabel(DWORD index) {
    return index < QUERY_DIALOG_MAX_BUTTONS ? kDefaultLabels[index] : u"";
}

// Has to succeed before a dialog is made with the default parameters, since those only point at
// the tables filled here. Texture 0 serves the window frames, texture 1 the buttons.
HRESULT InitQueryDialogResources() {
    const HRESULT hr = LoadDialogTextures();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    CVTexture* const* textures = GetDialogTextures();
    g_WindowFrames[0] = g_WindowFrames[1] = MakeDialogWindowFrameDesc(textures[0]);
    for (DWORD i = 0; i < 3; ++i)
        g_ButtonFrames[i] = InrButtonFrameDesc(textures[1], i);
    for (DWORD i = 0; i < DIALOG_CHECK_PICTURES; ++i)
        g_CheckPictures[i] = DialogCheckPicture(i);
    return S_OK;
}

// Works out the window size from the measured texts. With two buttons, a widest label of 60 and a
// text reaching 300 x 40, a button is 110 wide, the inner width is max(2 * 110 + 20, 300) = 300,
// and the window is 380 wide (or the minimum, if larger) and 160 high. A check box 20 high makes
// the height 40 + 20 + 124 = 184.
SQueryDialogLayout QueryDialogLayout(INT textRight, INT textBottom, DWORD buttons, INT widestLabel,
                                     bool checkBox, INT checkWidth, INT checkHeight) {
    SQueryDialogLayout layout{};
    layout.buttonWidth = widestLabel + 50;
    INT inner = std::max(static_cast<INT>(buttons) * layout.buttonWidth + 20, textRight);
    if (checkBox) inner = std::max(inner, checkWidth);
    layout.width = std::max(inner + 80, DIALOG_MIN_WIDTH);
    layout.height = checkBox ? textBottom + checkHeight + 124 : textBottom + 120;
    return layout;
}

// Position of a button relative to the window. In a window 400 wide with two buttons of 110 the
// step is 120, so they start at 200 - 120 = 80 and at 200. The gap after the last button counts as
// part of the row, which places the visible row 5 to the left of the middle.
POINT QueryDialogButtonPos(const SQueryDialogLayout& layout, DWORD buttons, DWORD index) {
    const INT step = layout.buttonWidth + 10;
    return {(layout.width + 1) / 2 - static_cast<INT>(buttons) * step / 2 + static_cast<INT>(index) * step,
            layout.height - 60};
}

// The query dialog.

CTWork_QueryDialog::~CTWork_QueryDialog() {
    // Only fields the dialog made itself are released; fields lent by the caller stay untouched.
    // Index 0 is the question and the labels follow, hence the inclusive bound.
    if (m_pOwnFields) {
        for (DWORD i = 0; i <= QUERY_DIALOG_MAX_BUTTONS; ++i)
            m_pOwnFields[i].Release();
    }
}

// Any index from QUERY_DIALOG_MAX_BUTTONS up means the check box, which has no label to recolour.
void CTWork_QueryDialog::SetButtonState(DWORD index, DWORD state) {
    SDialogButton& button = index < QUERY_DIALOG_MAX_BUTTONS ? m_Buttons[index] : m_Check;
    if (button.state == state) return;
    const COLORREF before = m_StateColours[button.state & 7];
    button.state = state;
    CTextField* label = index < QUERY_DIALOG_MAX_BUTTONS ? m_pLabelFields[index] : nullptr;
    // The label's characters are changed only when the two states differ in colour. While all
    // states share one colour, as InrApplyParam sets them, a state change costs no text work.
    if (label && m_StateColours[state & 7] != before) {
        STextAttrChange change{};
        change.count = 0xFFFFFFFF;
        change.charStyle.colour = m_StateColours[state & 7];
        change.mask = TEXT_ATTR_COLOUR;
        label->ChangeCharAttributes(&change);
    }
}

// Builds the dialog in a fixed order: checks, input level, text measurement, layout, root, check
// box, buttons, cursor. Each stage uses sizes or items from the ones before it.
HRESULT CTWork_QueryDialog::Setup(CTaskInfo* task, const WCHAR* text, const WCHAR* const* labels, INT* result,
                                  BYTE* pointerFlag, INT* checkFlag, WORD rootId, DWORD flags,
                                  const POINT* cursorReturn, DWORD* token) {
    if (!task || !text || !result)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"query dialog: no task, text or answer variable");
    const DWORD needed = kWindowFramesSet | kButtonFramesSet | kTextFieldsSet;
    if ((m_State & needed) != needed)
        return LogHr(E_TASK_NO_WORK, SRC_LOC, LOG_ERROR,
                     u"query dialog: its frames or text fields are missing");
    // The bit is cleared again in OnClosed, so a second call is refused only while the dialog is
    // up.
    if (m_State & kSetUp) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"query dialog: it is already set up");
    m_pTask = task;
    m_pResult = result;
    // Two bits hold the count less one: 0 means one button, 3 means four.
    m_ButtonCount = ((flags >> QUERY_COUNT_SHIFT) & 3) + 1;
    // Checked before the input level is pushed, so that a missing label field is refused without
    // touching the input levels.
    for (DWORD i = 0; i < m_ButtonCount; ++i) {
        if (!m_pLabelFields[i])
            return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"query dialog: button %u has no text field",
                         i + 1);
    }
    HRESULT hr = PushInputLevel(token);
    if (FAILED(hr)) return hr;

    RECT bounds{};
    hr = InrLayoutText(m_pField, text, m_TextColour, m_ShadowColour, m_ShadowAlpha, 57, &bounds);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"query dialog: its question could not be laid out");
    // The right and bottom edges are kept rather than the width and height, so any space left of
    // and above the text counts towards the window size.
    m_TextRight = bounds.right;
    m_TextBottom = bounds.bottom;
    INT widest = 0;
    for (DWORD i = 0; i < m_ButtonCount; ++i) {
        // Both a missing label array and a missing entry in it fall back to the standard label for
        // that position.
        const WCHAR* label = labels && labels[i] ? labels[i] : GetQueryDefaultLabel(i);
        hr = InrLayoutText(m_pLabelFields[i], label, m_StateColours[0], m_ShadowColour, m_ShadowAlpha, 56,
                           &bounds);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR,
                         u"query dialog: the label of button %u could not be laid out", i + 1);
        // The bare width, kept for each button because Draw centres the label with it; the widest
        // one sets the common button width.
        m_LabelWidths[i] = std::max<INT>(0, bounds.right - bounds.left);
        widest = std::max(widest, m_LabelWidths[i]);
    }

    // The check box exists only when there is both a picture for it and a variable to receive it.
    // It starts unticked, whatever the caller's variable held.
    m_pCheckFlag = m_CheckImage.texture ? checkFlag : nullptr;
    if (m_pCheckFlag) *m_pCheckFlag = 0;
    const bool check = m_pCheckFlag != nullptr;
    m_pPointerFlag = pointerFlag;
    // The caller's value on entry tells how the user was working: with 0, OnOpened gives the
    // default button the focus.
    m_PointerFlag = pointerFlag ? *pointerFlag : 0;

    const SQueryDialogLayout layout = QueryDialogLayout(m_TextRight, m_TextBottom, m_ButtonCount, widest,
                                                        check, m_CheckImage.width, m_CheckImage.height);
    m_ButtonWidth = layout.buttonWidth;
    m_ButtonHeight = QUERY_DIALOG_BUTTON_HEIGHT;
    Place(layout.width, layout.height);

    const DWORD exclusive = token ? 1 : 0;
    SUIFItemDesc desc{};
    desc.id = rootId;
    desc.linkUp = desc.linkLeft = UIF_LINK_PREVIOUS;
    desc.linkDown = desc.linkRight = UIF_LINK_NEXT;
    desc.exclusive = exclusive;
    hr = CreateRoot(desc, InrDialogProc, this, token ? 1 : 0);
    if (FAILED(hr)) return hr;
    // The root stays disabled while Setup is still adding its children.
    m_pRoot->Enable(false);
    m_pRoot->SetPosition(Left(), Top());

    const DWORD n = m_ButtonCount;
    const DWORD defaultIndex = (flags >> QUERY_DEFAULT_SHIFT) & 0xF;
    // The flags count the default button from 1. With two buttons, 2 becomes index 1, while 0 and
    // 3 both become -1, meaning no default.
    m_Default = defaultIndex == 0 || defaultIndex > n ? -1 : static_cast<INT>(defaultIndex) - 1;
    desc = SUIFItemDesc{};
    desc.id = QUERY_DIALOG_CHECK_ID;
    // The item is created even without a check box, because the buttons' up and down links name
    // its id; it is then disabled.
    desc.flags = check ? kItemFlags : (kItemFlags | UIF_ITEM_DISABLED);
    desc.x = (m_Width + 1) / 2 - m_CheckImage.width / 2;
    // The box's lower edge is at height - 64, four above the top of the button row at height - 60.
    desc.y = m_Height - 64 - m_CheckImage.height;
    desc.width = m_CheckImage.width;
    desc.height = m_CheckImage.height;
    // Up and down lead to the default button, or to the last one if there is no default; left goes
    // to the first button and right to the last.
    desc.linkUp = desc.linkDown = m_Default >= 0 ? static_cast<DWORD>(m_Default) : n - 1;
    desc.linkLeft = 0;
    desc.linkRight = n - 1;
    desc.exclusive = exclusive;
    hr = g_UIControl.CreateItem(&m_Check.item, m_pRoot, u"Button", &desc, nullptr);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"query dialog: its check box item could not be made");
    m_Check.state = 0;
    for (DWORD i = 0; i < n; ++i) {
        const POINT at = QueryDialogButtonPos(layout, n, i);
        desc = SUIFItemDesc{};
        desc.id = static_cast<WORD>(i);
        desc.flags = kItemFlags;
        desc.x = at.x;
        desc.y = at.y;
        desc.width = m_ButtonWidth;
        desc.height = m_ButtonHeight;
        desc.linkUp = desc.linkDown = QUERY_DIALOG_CHECK_ID;
        // The row wraps round. With three buttons, the left of 0 is (0 + 3 - 1) % 3 = 2 and the
        // right of 2 is 0. Adding n before subtracting keeps the unsigned value from going below
        // zero. A single button links to itself.
        desc.linkLeft = (i + n - 1) % n;
        desc.linkRight = (i + 1) % n;
        desc.exclusive = exclusive;
        hr = g_UIControl.CreateItem(&m_Buttons[i].item, m_pRoot, u"Button", &desc, nullptr);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"query dialog: the item of button %u could not be made",
                         i + 1);
        m_Buttons[i].width = m_ButtonWidth;
        m_Buttons[i].state = 0;
    }

    // Taken before the cursor is sent anywhere, since the pointer's present position is what
    // OnClosing goes back to when the caller names no other.
    m_CursorReturn = cursorReturn ? *cursorReturn : GetFrameInput().pointer;
    if (m_Default >= 0)
        StartCursorMoveToRect(m_Buttons[m_Default].item);
    else
        StartCursorMove(m_X, m_Y);
    m_DialogFlags = flags | 0x300;
    // Set only once everything has been made, so a Setup that failed part way does not count as
    // set up.
    m_State |= kSetUp;
    m_Phase = DIALOG_PHASE_OPEN;
    return S_OK;
}

// The answer is written before the closing phase begins, so it is already valid while the dialog
// is still going away. Setup has made sure that m_pResult is not null.
void CTWork_QueryDialog::Close(INT answer) {
    *m_pResult = answer;
    m_State |= kClosing;
    BeginClose();
}

HRESULT CTWork_QueryDialog::Move(DWORD ms) {
    const HRESULT hr = RunPhase(ms);
    m_Blink.Advance(ms);
    return hr;
}

// Focus is given only when the user was not working with the pointer.
void CTWork_QueryDialog::OnOpened() {
    if (m_PointerFlag == 0 && m_Default >= 0) m_Buttons[m_Default].item->SetFocus(0);
}

HRESULT CTWork_QueryDialog::Wait() {
    // While another modal task runs, a dialog without a token of its own ignores the cancel input.
    if (IsModalTaskRunning() && !m_pToken) return S_OK;
    // Cancelling needs the caller's permission in the flags, and is held off while an item has
    // captured the input.
    if ((m_DialogFlags & QUERY_CANCEL_ALLOWED) && GetFrameInput().IsPressed(INPUT_RIGHT_CLICK | INPUT_CANCEL) &&
        !g_UIControl.IsCaptured()) {
        if (m_pPointerFlag) *m_pPointerFlag = GetFrameInput().IsPressed(INPUT_RIGHT_CLICK) ? 1 : 0;
        Close(0);
        PlaySystemSe(SYSTEM_SE_CANCEL);
    }
    return S_OK;
}

// The cursor travels back only after use of the pointer; a choice made by key leaves it where it
// is.
void CTWork_QueryDialog::OnClosing() {
    if (m_PointerFlag) StartCursorMove(m_CursorReturn.x, m_CursorReturn.y);
}

void CTWork_QueryDialog::OnClosed() {
    // The resource bits stay set: frames and text fields are still usable, only the set-up itself
    // has ended.
    m_State &= ~(kSetUp | kClosing);
}

HRESULT CTWork_QueryDialog::Draw() {
    const DWORD needed = kWindowFramesSet | kButtonFramesSet | kTextFieldsSet;
    if ((m_State & needed) != needed) return E_TASK_NO_WORK;
    const DWORD alpha = m_Fade.alpha;
    // The back layer also follows the user's window opacity, the rest only the fade. With a fade
    // of 128 and a window opacity of 200 the back layer gets 128 * 200 / 255 = 100.
    const BYTE opacity[2] = {static_cast<BYTE>(alpha * g_SystemInf.GetWindowOpacity() / 255),
                             static_cast<BYTE>(alpha)};
    // The body comes first so that the buttons are drawn over it.
    HRESULT hr = DrawBody(0);
    if (FAILED(hr)) return hr;
    for (DWORD i = 0; i < m_ButtonCount; ++i) {
        const SDialogButton& button = m_Buttons[i];
        // A button has no item until Setup has reached it.
        if (!button.item) continue;
        const INT x = button.item->GetAbsoluteX(), y = button.item->GetAbsoluteY();
        // Kept to 3, the last state for which InrApplyParam fills in an alpha.
        const DWORD state = std::min<DWORD>(button.state, 3);
        // The same three frames serve every button in turn, so size, position, status, opacity and
        // blend are all set again before each draw. The setters only mark changes; Draw then
        // rebuilds the vertices.
        const auto drawFrame = [&](CPolyWindow& frame, BYTE frameOpacity, DWORD blend) {
            frame.SetSize(m_ButtonWidth, m_ButtonHeight);
            frame.SetPosition(x, y);
            frame.SetStatus(state);
            frame.SetOpacity(frameOpacity);
            frame.SetBlend(blend);
            return frame.Draw(&g_Graphics, nullptr);
        };
        hr = drawFrame(m_ButtonFrames[0], opacity[0], 0);
        if (SUCCEEDED(hr)) hr = drawFrame(m_ButtonFrames[1], opacity[1], 0);
        CTextField* label = m_pLabelFields[i];
        if (SUCCEEDED(hr)) hr = label->SetPosition(x + m_ButtonWidth / 2 - m_LabelWidths[i] / 2, y + 14);
        if (SUCCEEDED(hr)) hr = DrawTextField(label, alpha * m_StateAlphas[state] / 255);
        if (SUCCEEDED(hr) && (state == 1 || state == 2)) {
            // A pressed or chosen button glows fully, a focused one pulses from 127 upwards. A
            // blink value of 100 gives 177, and with a fade of 128 the highlight is drawn at 177 *
            // 128 / 255 = 88.
            const DWORD glow = state == 2 ? 255 : m_Blink.GetValue() / 2 + 127;
            hr = drawFrame(m_ButtonFrames[2], static_cast<BYTE>(std::min<DWORD>(glow, 255) * alpha / 255), 1);
        }
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"query dialog: button %u could not be drawn", i + 1);
    }
    return S_OK;
}

HRESULT SetDefaultQueryDialogParam(SQueryDialogParam* param) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"query dialog: no parameter record given");
    *param = SQueryDialogParam{};
    // The record points at the shared tables and does not copy them, so a caller who wants other
    // frames should supply a table of its own, not write through these pointers.
    param->windowFrames = g_WindowFrames;
    param->buttonFrames = g_ButtonFrames;
    SetDefaultDialogCheckBox(param, GetDialogTextures()[1], g_CheckPictures);
    return S_OK;
}

namespace {

// Readies the dialog's resources from the record and marks each group in m_State as it succeeds.
// Setup is called last because it refuses to start without those marks.
HRESULT InrApplyParam(CTWork_QueryDialog* work, const SQueryDialogParam* param) {
    if (!param->windowFrames || !param->buttonFrames)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"query dialog: no window or button frames given");
    HRESULT hr = work->SetupFrames(param->windowFrames);
    if (FAILED(hr)) return hr;
    work->m_State |= kWindowFramesSet;
    for (DWORD i = 0; i < 3; ++i) {
        hr = work->m_ButtonFrames[i].Setup(&param->buttonFrames[i]);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"query dialog: button frame %u could not be set up", i);
    }
    work->m_State |= kButtonFramesSet;
    if (param->checkTexture) {
        hr = work->SetupCheckBox(param->checkTexture, param->checkX, param->checkY, param->checkWidth,
                                 param->checkHeight, param->checkPictures);
        if (FAILED(hr)) return hr;
    }
    work->m_X = static_cast<INT>(g_Graphics.m_PresentParams.BackBufferWidth / 2);
    work->m_Y = static_cast<INT>(g_Graphics.m_PresentParams.BackBufferHeight / 2);
    work->m_Anchor = param->anchor;
    // A glyph size other than 0 makes the dialog create its own glyph texture and fields; with 0
    // it borrows the caller's, which must then live as long as the dialog.
    if (param->ownGlyphSide) {
        const UINT side = static_cast<UINT>(param->ownGlyphSide);
        // Turns a failed allocation into an error code, like every other failure here.
        try {
            work->m_pOwnGlyphs = std::make_unique<CTextFieldCharTextureBuffer>();
            work->m_pOwnFields = std::make_unique<CTextField[]>(1 + QUERY_DIALOG_MAX_BUTTONS);
        } catch (const std::bad_alloc&) {
            return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR,
                         u"query dialog: out of memory for its text fields");
        }
        // The glyph texture is created first because each field is initialised with a pointer to
        // it.
        hr = work->m_pOwnGlyphs->Create(&g_Graphics, 1, &side);
        for (DWORD i = 0; SUCCEEDED(hr) && i <= QUERY_DIALOG_MAX_BUTTONS; ++i)
            hr = InitDialogTextField(&work->m_pOwnFields[i], work->m_pOwnGlyphs.get(), nullptr, 0);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR,
                         u"query dialog: its glyph texture of side %u could not be made", side);
        work->m_pField = &work->m_pOwnFields[0];
        for (DWORD i = 0; i < QUERY_DIALOG_MAX_BUTTONS; ++i)
            work->m_pLabelFields[i] = &work->m_pOwnFields[1 + i];
    } else {
        if (!param->field)
            return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"query dialog: no text field given");
        work->m_pField = param->field;
        // Entries may be null here; Setup insists only on the ones for buttons it will show.
        for (DWORD i = 0; i < QUERY_DIALOG_MAX_BUTTONS; ++i)
            work->m_pLabelFields[i] = param->labelFields[i];
    }
    work->m_State |= kTextFieldsSet;
    work->m_TextColour = 0xFFFFFF;
    work->m_TextAlpha = 255;
    work->m_ShadowColour = 0;
    work->m_ShadowAlpha = 255;
    // State 3 is shown at about half strength, the others fully; all four are white.
    for (DWORD i = 0; i < 4; ++i) {
        work->m_StateColours[i] = 0xFFFFFF;
        work->m_StateAlphas[i] = i == 3 ? 128 : 255;
    }
    if (!(param->flags & QUERY_NO_SOUND)) PlaySystemSe(SYSTEM_SE_POPUP);
    return work->Setup(work->m_pTask, param->text, param->labels, param->result, param->pointerFlag,
                       param->checkFlag, param->rootId, param->flags, param->cursorReturn, param->token);
}

}  // namespace

// The callback holds only the pointer to the record, and the wrappers pass a local one, so the
// callback must run before CreateDialogTask returns.
HRESULT CreateQueryDialog(CTaskInfo** slot, CTaskInfo* parent, const SQueryDialogParam* param) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"query dialog: no parameter record given");
    return CreateDialogTask<CTWork_QueryDialog>(SRC_LOC, slot, parent,
                                                static_cast<DWORD>(param->movePriority),
                                                static_cast<DWORD>(param->drawPriority), u"query dialog",
                                                [param](CTaskInfo* task, CTWork_QueryDialog* work) {
                                                    // Set before InrApplyParam, which hands this member
                                                    // to Setup, where a null task is refused.
                                                    work->m_pTask = task;
                                                    return InrApplyParam(work, param);
                                                });
}

// The wrappers.

namespace {

// Fills a record from a wrapper's stored values. The record points into the wrapper's strings and
// members, and the dialog goes on writing to its check flag, so the wrapper must outlive the
// dialog.
template <class Work>
SQueryDialogParam InrWrapperParam(Work* work) {
    SQueryDialogParam param{};
    SetDefaultQueryDialogParam(&param);
    SetDialogWrapperPlace(&param);
    param.text = work->m_Text.c_str();
    for (DWORD i = 0; i < QUERY_DIALOG_MAX_BUTTONS; ++i)
        param.labels[i] = work->m_Labels[i].c_str();
    param.result = work->m_pResult;
    param.pointerFlag = work->m_pPointerFlag;
    param.flags = work->m_Flags;
    param.cursorReturn = &work->m_CursorReturn;
    work->m_CheckFlag = 0;
    // Only confirmations up to CONFIRM_LAST_ID offer the check box; for others the null pointer
    // makes Setup leave it out, even though the defaults supply its picture.
    param.checkFlag = work->m_ConfirmId <= CONFIRM_LAST_ID ? &work->m_CheckFlag : nullptr;
    return param;
}

// Copies the labels, with null ones replaced by the standard text, so the wrapper does not depend
// on the caller's strings staying alive until OpenDialog.
void InrStoreLabels(std::u16string* out, const WCHAR* const labels[QUERY_DIALOG_MAX_BUTTONS]) {
    for (DWORD i = 0; i < QUERY_DIALOG_MAX_BUTTONS; ++i)
        out[i] = labels[i] ? labels[i] : GetQueryDefaultLabel(i);
}

}  // namespace

// Lets the dialog make its own glyph texture and fields, so the wrapper holds none, and passes the
// caller's token on.
HRESULT CTWork_QueryDialogEs::OpenDialog(CTaskInfo* task) {
    SQueryDialogParam param = InrWrapperParam(this);
    param.ownGlyphSide = kEsGlyphSide;
    param.drawPriority = static_cast<INT>(m_DrawPriority);
    param.rootId = m_RootId;
    param.token = m_pToken;
    return CreateQueryDialog(&m_pDialog, task, &param);
}

// Here the wrapper owns the glyph texture and the fields and lends them to the dialog: field 0 for
// the question, the following ones for the labels. After the first failure the remaining fields
// are left alone and no dialog is made.
HRESULT CTaskWork_QueryDialogInter::OpenDialog(CTaskInfo* task) {
    HRESULT hr = m_Glyphs.Create(&g_Graphics, 1, &kInterGlyphSide);
    for (CTextField& field : m_Fields) {
        if (SUCCEEDED(hr)) hr = InitDialogTextField(&field, &m_Glyphs, nullptr, 0);
    }
    if (FAILED(hr)) return hr;
    SQueryDialogParam param = InrWrapperParam(this);
    param.field = &m_Fields[0];
    for (DWORD i = 0; i < QUERY_DIALOG_MAX_BUTTONS; ++i)
        param.labelFields[i] = &m_Fields[1 + i];
    param.drawPriority = 10;
    param.rootId = QUERY_DIALOG_ROOT_ID;
    return CreateQueryDialog(&m_pDialog, task, &param);
}

void CTaskWork_QueryDialogInter::OnDialogGone() {
    EndTaskKeepSlot(m_pDialog);
}

HRESULT CreateQueryDialogEs(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                            INT* result, BYTE* pointerFlag, const WCHAR* text, const WCHAR* label1,
                            const WCHAR* label2, const WCHAR* label3, const WCHAR* label4, DWORD flags,
                            const POINT* cursorReturn, DWORD confirmId, WORD rootId, DWORD* token) {
    if (!result) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"query dialog: no variable for the answer");
    // S_FALSE means that this confirmation is switched off: no dialog is made and the answer
    // variable is not written, so the caller has to tell this apart from S_OK.
    if (!g_SystemInf.IsConfirm(confirmId)) return S_FALSE;
    return CreateDialogEs<CTWork_QueryDialogEs>(
        SRC_LOC, slot, parent, movePriority, drawPriority, u"query dialog", [&](CTWork_QueryDialogEs* work) {
            work->m_pResult = result;
            work->m_pPointerFlag = pointerFlag;
            work->m_RootId = rootId;
            work->m_ConfirmId = confirmId;
            work->m_Flags = flags;
            work->m_pToken = token;
            // The position is copied now, because the caller's point may be gone and the pointer
            // may have moved by the time the dialog opens.
            work->m_CursorReturn =
                cursorReturn ? *cursorReturn : GetFrameInput().pointer;
            work->m_DrawPriority = drawPriority;
            work->m_Text = text ? text : u"";
            const WCHAR* const labels[QUERY_DIALOG_MAX_BUTTONS] = {label1, label2, label3, label4};
            InrStoreLabels(work->m_Labels, labels);
        });
}

HRESULT CreateQueryDialogInter(DWORD, INT* result, BYTE* pointerFlag, const WCHAR* text, const WCHAR* label1,
                               const WCHAR* label2, const WCHAR* label3, const WCHAR* label4, DWORD flags,
                               DWORD confirmId) {
    // A missing result is refused here, as the other entry does, rather than failing in the dialog.
    if (!text || !result)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR,
                     u"query dialog: no question or no variable for the answer");
    // Tested before the confirmation setting, so a waiting scene is reported as an error even when
    // the question would have been skipped.
    if (GetPendingSceneRoot())
        return LogHr(E_TASK_PENDING_ROOT, SRC_LOC, LOG_ERROR,
                     u"query dialog: another scene is already waiting to open");
    if (!g_SystemInf.IsConfirm(confirmId)) return S_FALSE;
    return CreateDialogInter<CTaskWork_QueryDialogInter>(
        SRC_LOC, nullptr, u"query dialog", [&](CTaskWork_QueryDialogInter* work) {
            work->m_ConfirmId = confirmId;
            work->m_Text = text;
            const WCHAR* const labels[QUERY_DIALOG_MAX_BUTTONS] = {label1, label2, label3, label4};
            InrStoreLabels(work->m_Labels, labels);
            work->m_pResult = result;
            work->m_pPointerFlag = pointerFlag;
            work->m_Flags = flags;
            work->m_CursorReturn = GetFrameInput().pointer;
        });
}
