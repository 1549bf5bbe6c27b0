// Query dialogs: a question in a framed box in the middle of the screen with one to four buttons
// (by default "はい", "いいえ", "キャンセル", "リトライ"), optionally cancelled by the cancel key or a
// right click and optionally with a check box that switches the question off for the future. The
// answer is the chosen button's number (1..4, 0 for cancel) and whether the pointer gave it.
// CreateQueryDialog makes the dialog from a full parameter record; the rest of the game calls
// CreateQueryDialogEs (a child of the caller's task) or CreateQueryDialogInter (a new scene over a
// copy of the screen). The dialog draws from the dialog images (MessageDialog.h). Main thread
// only, except InitQueryDialogResources, which the start-up job runs.
#pragma once

#include <memory>
#include <string>

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/WindowControl/MessageDialog.h"

constexpr DWORD QUERY_DIALOG_FADE_MS = 100;
constexpr DWORD QUERY_DIALOG_MAX_BUTTONS = 4;
constexpr INT QUERY_DIALOG_BUTTON_HEIGHT = 50;
constexpr WORD QUERY_DIALOG_CHECK_ID = 4;
constexpr WORD QUERY_DIALOG_ROOT_ID = 120;

// Flags word.
constexpr DWORD QUERY_CANCEL_ALLOWED = 0x1;
constexpr DWORD QUERY_DEFAULT_SHIFT = 4;  // bits 4-7: the default button, 1-based
constexpr DWORD QUERY_NO_SOUND = 0x100;
constexpr DWORD QUERY_COUNT_SHIFT = 28;  // bits 28-29: the button count - 1
constexpr DWORD QueryDefaultButton(DWORD button) {
    return button << QUERY_DEFAULT_SHIFT;
}
constexpr DWORD QueryButtonCount(DWORD count) {
    return (count - 1) << QUERY_COUNT_SHIFT;
}
// The styles the screens ask in (QUERY_NO_SOUND added where the screen plays its own sound).
// "はい" / "キャンセル": the keys start on "キャンセル", and cancel answers it.
constexpr DWORD QUERY_STYLE_CONFIRM = QueryButtonCount(2) | QueryDefaultButton(2) | QUERY_CANCEL_ALLOWED;
// The same asked after a click: the pointer starts on no button.
constexpr DWORD QUERY_STYLE_CONFIRM_BY_POINTER = QueryButtonCount(2) | QUERY_CANCEL_ALLOWED;
// Two answers of which one must be chosen: the keys start on the first, cancel does nothing.
constexpr DWORD QUERY_STYLE_CHOICE = QueryButtonCount(2) | QueryDefaultButton(1);

// The default label of a button index: "はい", "いいえ", "キャンセル", "リトライ", else empty.
const WCHAR* GetQueryDefaultLabel(DWORD index);

// LoadDialogTextures, then the window frames, the three button frames and the check box pictures.
HRESULT InitQueryDialogResources();

struct SQueryDialogParam {
    const SPolyWindowDesc* windowFrames;  // two
    const SPolyWindowDesc* buttonFrames;  // three: back layer, button, highlight
    CTextField* field;                    // the message (when ownGlyphSide is 0); the caller's
    CTextField* labelFields[QUERY_DIALOG_MAX_BUTTONS];
    INT ownGlyphSide;  // non-zero: own text fields on an own glyph texture of this side
    INT x;             // every caller gives the screen centre; the dialog uses it anyway
    INT y;
    DWORD anchor;  // 0 x is the left edge, 1 the centre, 2 the right edge
    const WCHAR* text;
    const WCHAR* labels[QUERY_DIALOG_MAX_BUTTONS];  // null: the default label
    INT movePriority;
    INT drawPriority;
    WORD rootId;
    INT* result;        // required
    BYTE* pointerFlag;  // optional: read at start, written on every answer
    DWORD flags;
    DWORD* token;               // level owner; null: the global input level
    const POINT* cursorReturn;  // null: the pointer position at setup
    INT* checkFlag;             // optional: 0 at start, toggled by the check box
    CVTexture* checkTexture;    // null: no check box
    INT checkX;
    INT checkY;
    INT checkWidth;
    INT checkHeight;
    const POINT* checkPictures;  // 8; null: all at (0, 0)
};

// The arithmetic of the dialog's size around a message whose image ends at right edge R and bottom
// edge B, for n buttons whose widest label is that wide.
struct SQueryDialogLayout {
    INT buttonWidth;
    INT width;
    INT height;
};
SQueryDialogLayout QueryDialogLayout(INT textRight, INT textBottom, DWORD buttons, INT widestLabel,
                                     bool checkBox, INT checkWidth, INT checkHeight);
// The position of button i inside the dialog.
POINT QueryDialogButtonPos(const SQueryDialogLayout& layout, DWORD buttons, DWORD index);

class CTWork_QueryDialog : public CDialogWork {
public:
    CTWork_QueryDialog() : CDialogWork(QUERY_DIALOG_FADE_MS) {}
    ~CTWork_QueryDialog() override;

    HRESULT Setup(CTaskInfo* task, const WCHAR* text, const WCHAR* const* labels, INT* result,
                  BYTE* pointerFlag, INT* checkFlag, WORD rootId, DWORD flags, const POINT* cursorReturn,
                  DWORD* token);
    // One frame: the phase, then the highlight's blinking.
    HRESULT Move(DWORD ms) override;
    HRESULT Draw() override;
    void Close(INT answer);
    void SetButtonState(DWORD index, DWORD state);

    SDialogButton m_Buttons[QUERY_DIALOG_MAX_BUTTONS];
    DWORD m_State = 0;  // bit 1 set up, 2 window frames, 3 button frames, 4 text fields, 5 closing
    DWORD m_DialogFlags = 0;
    DWORD m_ButtonCount = 0;
    INT m_Default = -1;
    INT m_TextRight = 0, m_TextBottom = 0;
    INT m_LabelWidths[QUERY_DIALOG_MAX_BUTTONS] = {};
    INT m_ButtonWidth = 0;
    INT m_ButtonHeight = QUERY_DIALOG_BUTTON_HEIGHT;
    CTextField* m_pLabelFields[QUERY_DIALOG_MAX_BUTTONS] = {};
    std::unique_ptr<CTextFieldCharTextureBuffer> m_pOwnGlyphs;
    std::unique_ptr<CTextField[]> m_pOwnFields;  // five
    COLORREF m_StateColours[8] = {};
    BYTE m_StateAlphas[8] = {};
    INT* m_pResult = nullptr;
    BYTE* m_pPointerFlag = nullptr;
    BYTE m_PointerFlag = 0;
    POINT m_CursorReturn{};
    CPolyWindow m_ButtonFrames[3];
    CCursorBlinkMotion m_Blink;

private:
    void OnOpened() override;
    HRESULT Wait() override;
    void OnClosing() override;
    void OnClosed() override;
};

class CTWork_QueryDialogEs : public CDialogWrapperWork {
public:
    HRESULT OpenDialog(CTaskInfo* task) override;

    INT* m_pResult = nullptr;
    BYTE* m_pPointerFlag = nullptr;
    WORD m_RootId = QUERY_DIALOG_ROOT_ID;
    DWORD m_Flags = 0;
    DWORD* m_pToken = nullptr;
    POINT m_CursorReturn{};
    DWORD m_DrawPriority = 0;
    std::u16string m_Text;
    std::u16string m_Labels[QUERY_DIALOG_MAX_BUTTONS];
};

class CTaskWork_QueryDialogInter : public CDialogWrapperWork {
public:
    ~CTaskWork_QueryDialogInter() override { EndDialog(); }
    HRESULT OpenDialog(CTaskInfo* task) override;
    void OnDialogGone() override;

    std::u16string m_Text;
    std::u16string m_Labels[QUERY_DIALOG_MAX_BUTTONS];
    CTextFieldCharTextureBuffer m_Glyphs;
    CTextField m_Fields[1 + QUERY_DIALOG_MAX_BUTTONS];
    INT* m_pResult = nullptr;
    BYTE* m_pPointerFlag = nullptr;
    DWORD m_Flags = 0;
    POINT m_CursorReturn{};
};

// E_INVALIDARG for null.
HRESULT SetDefaultQueryDialogParam(SQueryDialogParam* param);
// The dialog task in the slot, under the parent; see the failure rules of each argument in the
// record's comments. A failure after the task was added ends it and is answered.
HRESULT CreateQueryDialog(CTaskInfo** slot, CTaskInfo* parent, const SQueryDialogParam* param);
// E_INVALIDARG for a null result; 1 without a dialog when the confirmation is switched off.
// Null labels take the defaults; a null cursor return position takes the pointer position now.
HRESULT CreateQueryDialogEs(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                            INT* result, BYTE* pointerFlag, const WCHAR* text, const WCHAR* label1,
                            const WCHAR* label2, const WCHAR* label3, const WCHAR* label4, DWORD flags,
                            const POINT* cursorReturn, DWORD confirmId, WORD rootId, DWORD* token);
// The dialog as the next scene over a copy of the screen: E_INVALIDARG for a null text or result,
// 0x80040200 while a next scene root is pending, 1 when the confirmation is switched off.
HRESULT CreateQueryDialogInter(DWORD reserved, INT* result, BYTE* pointerFlag, const WCHAR* text,
                               const WCHAR* label1, const WCHAR* label2, const WCHAR* label3,
                               const WCHAR* label4, DWORD flags, DWORD confirmId);
