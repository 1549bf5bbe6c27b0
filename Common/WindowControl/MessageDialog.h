// Message dialogs: a framed text in the middle of the screen that waits until the player
// acknowledges it, optionally with a check box that switches the message off for the future.
// CreateMessageDialog makes the dialog itself from a full parameter record; the rest of the game
// calls CreateMessageDialogEs (a child of the caller's task) or CreateMessageDialogInter (a new
// scene over a copy of the screen). The phases, fades and wrappers are the dialogs' shared ones
// (DialogWork.h). This file also owns the dialog images "dialog.vyk" of "wnd.arc" (the window
// frame; the check box and the query buttons) that the message and query dialogs draw from. Main
// thread only, except InitDialogResources, which the start-up job runs.
#pragma once

#include <string>

#include "Common/DirectGraphics/Texture.h"
#include "Common/WindowControl/DialogWork.h"
#include "Platform/win/WinError.h"

constexpr HRESULT E_DIALOG_NOT_LOADED = MakeHr(0x80040203);

constexpr DWORD DIALOG_IMAGE_COUNT = 2;
constexpr DWORD MESSAGE_DIALOG_FADE_MS = 150;
constexpr DWORD MESSAGE_DIALOG_SELECTORS = 5;
constexpr DWORD MESSAGE_DIALOG_NO_SOUND = 0x1;
constexpr WORD MESSAGE_DIALOG_ROOT_ID = 120;
constexpr INT MESSAGE_DIALOG_TEXT_ITEM_ID = 121;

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

class CTWork_MessageDialog : public CDialogWork {
public:
    CTWork_MessageDialog() : CDialogWork(MESSAGE_DIALOG_FADE_MS) {}

    HRESULT Setup(CTaskInfo* task, const WCHAR* text, BYTE* result, INT* checkFlag, WORD rootId);
    HRESULT Draw() override;
    void Close(bool byClick);

    DWORD m_Flags = 0;
    INT m_TextWidth = 0, m_TextHeight = 0;
    DWORD m_Selector = 0;
    BYTE* m_pResult = nullptr;
    INT m_FocusedId = -1;

private:
    HRESULT Wait() override;
};

class CTWork_MessageDialogEs : public CDialogWrapperWork {
public:
    ~CTWork_MessageDialogEs() override { EndDialog(); }
    HRESULT OpenDialog(CTaskInfo* task) override;

    BYTE* m_pResult = nullptr;
    DWORD m_DrawPriority = 0;
    DWORD m_Selector = 0;
    DWORD m_Flags = 0;
    std::u16string m_Text;
    CTextFieldCharTextureBuffer m_Glyphs;
    CTextField m_Field;
};

class CTWork_MessageDialogInter : public CDialogWrapperWork {
public:
    ~CTWork_MessageDialogInter() override { EndDialog(); }
    HRESULT OpenDialog(CTaskInfo* task) override;
    void OnDialogGone() override;

    BYTE m_Result = 0;
    BYTE* m_pResult = nullptr;
    std::u16string m_Text;
    CTextFieldCharTextureBuffer m_Glyphs;
    CTextField m_Field;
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
