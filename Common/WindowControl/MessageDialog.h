// Message dialogs: a framed text in the middle of the screen that waits until the player
// acknowledges it, optionally with a check box that switches the message off for the future.
// CreateMessageDialog makes the dialog itself from a full parameter record; the rest of the game
// calls CreateMessageDialogEs (a child of the caller's task) or CreateMessageDialogInter (a new
// scene over a copy of the screen). This file also owns the dialog images "dialog.vyk" of
// "wnd.arc" (the window frame; the check box and the query buttons) that the message and query
// dialogs draw from, and the pieces both kinds of dialog share. Main thread only, except
// InitDialogResources, which the start-up job runs.
#pragma once

#include <string>

#include "Common/DirectGraphics/Texture.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/Tasks/InterruptBg.h"
#include "Common/TextControl/TextField.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Common/TextControl/TextStyle.h"
#include "Common/WindowControl/PolyWindow.h"
#include "Platform/win/WinError.h"

namespace GsUIF {
class CItem;
}

constexpr HRESULT E_DIALOG_NOT_LOADED = MakeHr(0x80040203);

constexpr DWORD DIALOG_IMAGE_COUNT = 2;
constexpr DWORD DIALOG_CHECK_PICTURES = 8;
constexpr INT DIALOG_CHECK_WIDTH = 223;
constexpr INT DIALOG_CHECK_HEIGHT = 15;
// The sum of the window frame's column widths: no dialog is narrower.
constexpr INT DIALOG_MIN_WIDTH = 110;
constexpr DWORD MESSAGE_DIALOG_FADE_MS = 150;
constexpr DWORD MESSAGE_DIALOG_SELECTORS = 5;
constexpr DWORD MESSAGE_DIALOG_NO_SOUND = 0x1;
constexpr WORD MESSAGE_DIALOG_ROOT_ID = 120;
constexpr INT MESSAGE_DIALOG_TEXT_ITEM_ID = 121;

// The dialog phases that callers and tests may watch.
constexpr DWORD DIALOG_PHASE_WAIT = 4;

// Loads both images once (on any thread): system textures from the archive entry and video
// textures bound to them. A failure is logged and releases both.
HRESULT LoadDialogTextures();
// LoadDialogTextures, then the window frame and check box pictures. On the job worker thread.
HRESULT InitDialogResources();
// Main thread; E_DIALOG_NOT_LOADED before the images are loaded. A failure releases both.
HRESULT UploadDialogTextures();
void ReleaseDialogTextures();
// The 110 x 161 nine-slice window frame on image 0, every piece stretched.
SPolyWindowDesc MakeDialogWindowFrameDesc(CVTexture* texture);
// The check box picture i at (1, 119 + 17 i) of image 1.
POINT DialogCheckPicture(DWORD index);
// The two video textures (null entries until loaded).
CVTexture* const* GetDialogTextures();
// The window frame description pair (image 0) and the eight check box picture positions.
const SPolyWindowDesc* GetDialogWindowFrames();
const POINT* GetDialogCheckPictures();

// The check box, and in the query dialog each button: its width, look and item.
struct SDialogButton {
    INT width = 0;
    DWORD state = 0;  // 0 normal, 1 focused, 2 pressed, 3 disabled
    GsUIF::CItem* item = nullptr;
};

// The opening and closing fades of the dialogs: alpha 0..255 and the vertical scale, which
// grows from 0.7 to 1.0 with the square root of the time.
struct SDialogFade {
    DWORD timer = 0;
    BYTE alpha = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;

    void Begin();
    // Adds the frame time (all of the fade at once with interface animation off or fast-forward
    // held); true when the fade has ended.
    bool Step(DWORD ms, DWORD duration, bool closing);
    void Full();
};

// The check box pictures: the texture (null: no box), the offset added to every picture position,
// the size and the eight positions.
struct SDialogCheckImage {
    CVTexture* texture = nullptr;
    INT x = 0, y = 0;
    INT width = 0, height = 0;
    POINT pictures[DIALOG_CHECK_PICTURES] = {};

    // E_INVALIDARG (logged) unless the size is positive and within the texture's side; null
    // positions put every picture at (0, 0).
    HRESULT Set(CVTexture* source, INT offsetX, INT offsetY, INT boxWidth, INT boxHeight,
                const POINT* positions);
    // The picture of the tick and the item's state, at the item's position.
    HRESULT Draw(const GsUIF::CItem* item, bool ticked, DWORD state, BYTE alpha) const;
};

// The two window frames of a dialog sized width x height at its top-left corner, scaled about the
// centre by the fade; the first at the fade's alpha times the window opacity, the second at the
// alpha. The frames are filtered, the rest of the dialog is drawn point-sampled.
HRESULT DrawDialogWindow(CPolyWindow (&frames)[2], INT left, INT top, INT width, INT height,
                         const SDialogFade& fade);
// Dialog text: font 0 at 22 pixels, the glyph quality of the settings and a one-pixel shadow,
// drawn only when text decoration is on.
STextFieldStyle DialogTextStyle(const WCHAR* text, COLORREF colour, COLORREF shadowColour, BYTE shadowAlpha,
                                DWORD placement);

// One text field registered with a glyph texture buffer, as the wrappers keep them.
HRESULT InitDialogTextField(CTextField* field, CTextFieldCharTextureBuffer* buffer, GsUIF::CControl* control,
                            INT itemId);

struct SMessageDialogParam {
    const SPolyWindowDesc* windowFrames;  // two
    const SPolyWindowDesc* buttonFrames;  // not used by the message dialog
    CTextField* field;                    // shows the message; the caller's
    INT x;                                // of the anchor point
    INT y;                                // of the dialog centre
    DWORD anchor;                         // 0 x is the left edge, 1 the centre, 2 the right edge
    DWORD selector;                       // text layout, below 5
    const WCHAR* text;
    INT movePriority;
    INT drawPriority;
    WORD rootId;
    INT* checkFlag;           // optional: 0 at start, toggled by the check box
    CVTexture* checkTexture;  // null: no check box
    INT checkX;               // added to every check box picture position
    INT checkY;
    INT checkWidth;
    INT checkHeight;
    const POINT* checkPictures;  // 8; null: all at (0, 0)
    BYTE* result;                // optional: 1 closed by a click, 0 by a key
    DWORD flags;                 // MESSAGE_DIALOG_NO_SOUND
};

// The size of a message dialog around a text of that size, with or without a check box.
SIZE MessageDialogSize(INT textWidth, INT textHeight, bool checkBox, INT checkWidth, INT checkHeight);

class CTWork_MessageDialog : public ITaskWork {
public:
    CTWork_MessageDialog() = default;
    ~CTWork_MessageDialog() override;

    HRESULT Setup(CTaskInfo* task, const WCHAR* text, BYTE* result, INT* checkFlag, WORD rootId);
    HRESULT RunPhase(DWORD ms);
    HRESULT Draw();
    void Close(bool byClick);

    CTaskInfo* m_pTask = nullptr;
    GsUIF::CItem* m_pRoot = nullptr;
    SDialogButton m_Check;
    DWORD m_Flags = 0;
    INT m_X = 0, m_Y = 0;
    INT m_OffsetX = 0, m_OffsetY = 0;  // of the top-left corner from the anchor point
    INT m_TextWidth = 0, m_TextHeight = 0;
    DWORD m_Anchor = 0;
    DWORD m_Selector = 0;
    INT m_Width = 0, m_Height = 0;
    SDialogFade m_Fade;
    CTextField* m_pField = nullptr;
    COLORREF m_TextColour = 0xFFFFFF;
    BYTE m_TextAlpha = 255;
    COLORREF m_ShadowColour = 0;
    BYTE m_ShadowAlpha = 255;
    INT* m_pCheckFlag = nullptr;
    SDialogCheckImage m_CheckImage;
    BYTE* m_pResult = nullptr;
    INT m_FocusedId = -1;
    CPolyWindow m_Frames[2];
    DWORD m_Phase = 0;
    bool m_InputLevel = false;
};

class CTWork_MessageDialogEs : public ITaskWork {
public:
    ~CTWork_MessageDialogEs() override;

    CTaskInfo* m_pDialog = nullptr;
    BYTE* m_pResult = nullptr;
    INT m_CheckFlag = 0;
    DWORD m_ConfirmId = 27;
    DWORD m_DrawPriority = 0;
    DWORD m_Selector = 0;
    DWORD m_Flags = 0;
    std::u16string m_Text;
    CTextFieldCharTextureBuffer m_Glyphs;
    CTextField m_Field;
};

class CTWork_MessageDialogInter : public ITaskWork {
public:
    ~CTWork_MessageDialogInter() override;

    INT m_CheckFlag = 0;
    DWORD m_ConfirmId = 27;
    BYTE m_Result = 0;
    BYTE* m_pResult = nullptr;
    std::u16string m_Text;
    CTextFieldCharTextureBuffer m_Glyphs;
    CTextField m_Field;
    CTaskInfo* m_pDialog = nullptr;
    CInterruptScreenCopy m_Copy;
};

// E_INVALIDARG for null.
HRESULT SetDefaultMessageDialogParam(SMessageDialogParam* param);
// The dialog task in the slot, under the parent. E_INVALIDARG without param or for a check box
// size that is not positive or larger than its texture; setup failures end the task and are
// answered.
HRESULT CreateMessageDialog(CTaskInfo** slot, CTaskInfo* parent, const SMessageDialogParam* param);
// 1 without a dialog when the confirmation is switched off; E_INVALIDARG for a selector of 5 or
// more. Ids below 25 show the check box, which switches the confirmation off when ticked.
HRESULT CreateMessageDialogEs(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                              BYTE* result, const WCHAR* text, DWORD confirmId, DWORD selector, DWORD flags);
// The dialog as the next scene over a copy of the screen: 0x80040200 while a next scene root is
// pending, 1 when the confirmation is switched off.
HRESULT CreateMessageDialogInter(CTaskInfo** slot, BYTE* result, const WCHAR* text, DWORD confirmId);
