// The save and load screen, opened as a new scene over a picture of the screen it covers, and the
// two small dialogs of quick save and quick load. Ten slots a page: save into one of the 100
// numbered slots, load a numbered, automatic or quick save, or delete numbered saves. Main thread
// only.
#pragma once

#include <string>
#include <vector>

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/SaveScreen/SaveCommentDialog.h"
#include "Common/SaveScreen/SaveDataInfo.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/UserInterface/GsUIFItem.h"
#include "Common/WindowControl/DialogWork.h"
#include "Common/WindowControl/PolyWindow.h"

// Modes.
constexpr DWORD SAVE_WINDOW_SAVE = 0;
constexpr DWORD SAVE_WINDOW_LOAD = 1;
constexpr DWORD SAVE_WINDOW_DELETE = 2;
constexpr DWORD SAVE_WINDOW_RETURN = 5;  // written back: the player confirmed the return to the title
// The confirmations of the two small dialogs.
constexpr DWORD SAVE_CONFIRM_QUICK_SAVE = 3;
constexpr DWORD SAVE_CONFIRM_QUICK_LOAD = 4;
// Flags.
constexpr DWORD SAVE_WINDOW_NO_SAVE = 0x1;
constexpr DWORD SAVE_WINDOW_NO_LOAD = 0x2;
constexpr DWORD SAVE_WINDOW_NO_TITLE = 0x10;
constexpr DWORD SAVE_WINDOW_NO_QUIT = 0x20;
constexpr DWORD SAVE_WINDOW_MARK_SAVES = 0x40;
constexpr DWORD SAVE_WINDOW_CAPTURE = 0x10000000;
constexpr DWORD SAVE_WINDOW_FADE_OUT = 0x20000000;  // end black after a load or a return to the title

// Filled by the caller, which keeps it until the screen has ended.
struct SSaveWindowParam {
    DWORD mode;
    // Written by the screen: the slot to load, 0 for a new game, -1 closed without a choice.
    INT slot;
    DWORD flags;
    BYTE* inputFlag;  // non-zero byte: the screen starts in mouse mode
    SaveSelectableFunc selectable;  // optional; null header: an empty slot
    const WCHAR* openingMessage;    // optional
};

// The controls of the screen, by item id.
constexpr WORD SAVE_CTRL_MODE = 0;  // 0 and 1
constexpr WORD SAVE_CTRL_SLOT = 2;  // 2 to 11
constexpr WORD SAVE_CTRL_TAB = 12;  // 12 to 23, pages 0 to 11
constexpr WORD SAVE_CTRL_QUIT = 24;
constexpr WORD SAVE_CTRL_TITLE = 25;
constexpr WORD SAVE_CTRL_CLOSE = 26;
constexpr WORD SAVE_CTRL_PREVIOUS = 27;
constexpr WORD SAVE_CTRL_NEXT = 28;
constexpr DWORD SAVE_CONTROL_COUNT = 29;
constexpr WORD SAVE_ROOT_ID = 1100;
constexpr DWORD SAVE_SLIDE_MS = 200;
constexpr DWORD SAVE_WINDOW_PRIORITY = 1000;
constexpr UINT SAVE_WINDOW_IMAGE_SIZE = 1024;
constexpr const WCHAR* SAVE_WINDOW_ARCHIVE = u"wnd.arc";
constexpr const WCHAR* SAVE_WINDOW_IMAGE = u"SaveDataWindow.vyk";

// Where slot button i (0 to 9) of a page lies.
constexpr INT SaveSlotX(DWORD i) { return 43 + 357 * static_cast<INT>(i / 5); }
constexpr INT SaveSlotY(DWORD i) { return 39 + 97 * static_cast<INT>(i % 5); }

// The opacity and the offset of a slide at t ms (0 to 200): opening fades in, closing out; the
// offset is the distance still to go (opening) or already gone (closing).
struct SSaveSlide {
    DWORD opacity;
    INT offset;
};
SSaveSlide SaveSlideAt(DWORD t, bool opening);

// A sprite part of the window image.
struct SSaveSpritePart {
    INT x, y;  // offset from the control
    INT srcX, srcY;
    INT width, height;
    DWORD blend;
};

// The screen's phases while it waits for the player (DIALOG_PHASE_WAIT). The input phase runs the
// actions; each action's phases come back to SAVE_WINDOW_PHASE_RESUME, which hands input back, or
// end in one of the two closes.
enum ESaveWindowPhase : DWORD {
    SAVE_WINDOW_PHASE_INPUT = 0,
    SAVE_WINDOW_PHASE_RESUME,
    SAVE_WINDOW_PHASE_MODE_CHOSEN,
    SAVE_WINDOW_PHASE_SWITCH_MODE,
    SAVE_WINDOW_PHASE_CHANGE_PAGE,
    SAVE_WINDOW_PHASE_SAVE_CONFIRM,
    SAVE_WINDOW_PHASE_SAVE_ANSWER,
    SAVE_WINDOW_PHASE_SAVE,
    SAVE_WINDOW_PHASE_LOAD_CONFIRM,
    SAVE_WINDOW_PHASE_LOAD_ANSWER,
    SAVE_WINDOW_PHASE_LOAD,
    SAVE_WINDOW_PHASE_DELETE_CONFIRM,
    SAVE_WINDOW_PHASE_DELETE_ANSWER,
    SAVE_WINDOW_PHASE_QUIT,
    SAVE_WINDOW_PHASE_TITLE_CONFIRM,
    SAVE_WINDOW_PHASE_TITLE_ANSWER,
    SAVE_WINDOW_PHASE_CLOSE,     // the slide out
    SAVE_WINDOW_PHASE_FADE_OUT,  // the close that ends in black
};

class CTWork_SaveDataWindow;

// E_INVALIDARG (logged) for null, a mode above 2, or a start mode that the flags do not offer.
HRESULT CheckSaveWindowParam(const SSaveWindowParam* param);

// One of the 29 controls.
struct SSaveControl {
    DWORD state = 0;  // 0 idle, 1 focused, 2 pressed
    BYTE disabled = 0;
    WORD opacity = 255;
    INT offsetX = 0;
    INT offsetY = 0;
    GsUIF::CItem* item = nullptr;
    CTWork_SaveDataWindow* owner = nullptr;
    DWORD offeredMode = 0;  // mode buttons
};

class CTWork_SaveDataWindow : public CWindowPhaseWork {
public:
    ~CTWork_SaveDataWindow() override;

    // Refuses (logged, answered E_INVALIDARG) a null task or parameter, a mode that is not offered
    // and a mode above 2.
    HRESULT Init(CTaskInfo* task, SSaveWindowParam* param);
    HRESULT Move(DWORD elapsed) override;
    HRESULT Draw() override;
    // Open, and in the input phase.
    bool IsTakingInput() const {
        return m_Phase == DIALOG_PHASE_WAIT && m_WaitPhase == SAVE_WINDOW_PHASE_INPUT;
    }

    // What a decided control does.
    void Act(WORD id);
    // Page count of the current mode.
    DWORD PageCount() const { return m_Mode == SAVE_WINDOW_LOAD ? SAVE_LOAD_PAGE_COUNT : SAVE_PAGE_COUNT; }
    // Cancels the reads, shows the target page and posts its reads.
    HRESULT ChangePage(DWORD page);
    // Where the previous and next page buttons lead: the page beside on the numbered pages; from
    // the automatic and quick pages, back to the numbered page shown last.
    DWORD PageBeside(bool previous) const;
    // The help line for a control (empty for none).
    std::u16string HelpText(WORD id) const;
    void ShowHelp(WORD id);
    // Links of the controls that follow the page and the modes offered.
    void BuildLinks();
    // The item procedure's reaction to a notification of a control.
    void OnNotify(WORD id, DWORD code, const GsUIF::SUIFNotify* notify);
    // Page flipping at the grid's sides: a move left from the left column shows the previous page.
    void OnFocusAdjust(GsUIF::SUIFFocusAdjust* adjust);
    void SetSlide(DWORD t, bool opening);

    SSaveWindowParam* m_pParam = nullptr;
    DWORD m_Mode = 0;
    DWORD m_OtherModes[2] = {};
    DWORD m_OtherModeCount = 0;
    DWORD m_Page = 0;
    DWORD m_TargetPage = 0;
    DWORD m_NumberedPage = 0;  // the numbered page shown last
    DWORD m_Selected = 0;
    DWORD m_TargetMode = 0;
    INT m_Answer = 2;
    BYTE m_Dismissed = 0;  // the message dialogs' answer, unused
    BYTE m_MouseMode = 0;
    INT m_LastFocused = -1;  // the remembered control
    INT m_LastSlot = -1;
    INT m_LastTab = -1;
    DWORD m_Opacity = 0;
    ESaveWindowPhase m_WaitPhase = SAVE_WINDOW_PHASE_INPUT;
    bool m_FadeToBlack = false;  // the close ends in black
    DWORD m_Clock = 0;
    bool m_CommentOpen = false;
    bool m_MoveByScreen = false;  // a focus the screen moves makes no sound
    CSaveSlotList m_List;
    SSaveControl m_Controls[SAVE_CONTROL_COUNT];
    CVTexture* m_pImage = nullptr;
    CSTexture m_ImageSource;
    CGsSprite m_Sprite;
    CTextFieldCharTextureBuffer m_HelpGlyphs;
    CTextField m_Help;
    std::u16string m_HelpText;
    CCursorBlinkMotion m_Blink;
    CCircularBlinkMotion m_Pulse;
    CTaskInfo* m_pDialog = nullptr;
    CTaskInfo* m_pFade = nullptr;
    CSaveCommentDialog m_Comment;
    // The other controls in the order the last frame drew them.
    std::vector<WORD> m_DrawOrder;
    // Mode and page (mode << 8 | page) last reported as shown with every slot read.
    DWORD m_ShownLogged = ~0u;

private:
    HRESULT OpenWindow() override;
    bool StepOpening(DWORD ms) override;
    bool StepClosing(DWORD ms) override;
    void WindowOpened() override;
    HRESULT Wait() override;
    void CloseWindow() override;
    void WindowClosed() override;

    // One wait phase's handler; true: the next one runs in the same frame.
    bool InrRunWaitPhase(HRESULT* hr);
    // After a load or a return to the title: the slide out, or the fade to black the flags ask for.
    ESaveWindowPhase InrClosingPhase() const;
    // The slides skip to their end: animations off, an interrupting input or fast-forward held.
    static bool InrQuick();
    bool InrInput(HRESULT* hr);
    void InrBuildOtherModes();
    HRESULT InrSwitchMode();
    HRESULT InrShowPage();
    void InrEnableInput(bool on);
    void InrRefocus();
    bool InrDialogRunning() const;
    HRESULT InrMessage(const std::u16string& text);
    // "はい" / "キャンセル" in the style of the last decision; sound: 0 or QUERY_NO_SOUND.
    HRESULT InrQuery(const std::u16string& text, DWORD confirmId, DWORD sound);
    HRESULT InrSaveConfirm();
    HRESULT InrSave(bool* waitForComment);
    HRESULT InrSaveWrite();
    HRESULT InrLoadConfirm();
    HRESULT InrLoad(bool* closed);
    HRESULT InrDeleteConfirm();
    HRESULT InrDelete();
    HRESULT InrReturnConfirm();
    void InrRereadSelected();
    HRESULT InrLoadResources();
    HRESULT InrCreateControls();
    HRESULT InrDrawSlot(DWORD k);
    HRESULT InrDrawControl(WORD id, WORD alpha, WORD pulse);
    HRESULT InrFlush();
    void InrQueue(const SSaveSpritePart& part, INT x, INT y, WORD alpha);
};

// The scene under the screen: the picture of the screen it covers, and the window in m_pDialog.
class CTWork_SaveDataWindowInter : public CDialogWrapperWork {
public:
    CTWork_SaveDataWindowInter() { m_OpensWithPicture = true; }
    HRESULT OpenDialog(CTaskInfo* task) override;

    SSaveWindowParam* m_pParam = nullptr;
};

// E_INVALIDARG (logged) for null; 0x80040200 (not logged) while another scene waits to open. The
// screen becomes the next scene; with the capture flag and saving offered the screen is captured
// for the thumbnail too, and that result answered.
HRESULT OpenSaveDataWindow(SSaveWindowParam* param);
// "クイックロードします。よろしいですか？" as the next scene ("はい", "キャンセル"); the answer (1 yes)
// arrives in *answer. S_FALSE, nothing opened, when the quick-load confirmation is off.
HRESULT ShowQuickLoadQuery(INT* answer, BYTE* callerData);
// The saved sound and "クイックセーブ完了" as the next scene (not when that confirmation is off).
HRESULT ShowQuickSaveDone(BYTE* callerData);
