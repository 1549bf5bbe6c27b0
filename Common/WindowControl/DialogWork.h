// What the message and query dialogs (MessageDialog.h, QueryDialog.h) are built on: the opening
// and closing fades, the check box, the window frame and the text style, and the base work that
// runs the phases open -> fade in -> wait -> fade out -> closed, so that each dialog adds only its
// layout and its own wait. Also the base of the two forms the game opens a dialog in: `Es`, a
// child of the caller's task, and `Inter`, the next scene over a copy of the screen. Main thread
// only.
#pragma once

#include <functional>

#include "Common/TaskSystem/TaskUtility.h"
#include "Common/WindowControl/InterruptBg.h"
#include "Common/TextControl/TextField.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Common/TextControl/TextStyle.h"
#include "Common/UserInterface/GsUIFItem.h"
#include "Common/WindowControl/PolyWindow.h"
#include "Common/WindowControl/WindowTaskDraw.h"

constexpr DWORD DIALOG_CHECK_PICTURES = 8;
constexpr INT DIALOG_CHECK_WIDTH = 223;
constexpr INT DIALOG_CHECK_HEIGHT = 15;
// The sum of the window frame's column widths: no dialog is narrower.
constexpr INT DIALOG_MIN_WIDTH = 110;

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

// What every frame of the dialog images shares: the texture, eight looks that all draw the same
// pieces, and any size up to 1600 x 1200.
void SetDialogFrameLimits(SPolyWindowDesc* desc, CVTexture* texture);

// The check box fields of a dialog's parameter record: the box of the given pictures, at no
// offset, of the dialog image's size.
template <class TParam>
void SetDefaultDialogCheckBox(TParam* param, CVTexture* texture, const POINT* pictures) {
    param->checkTexture = texture;
    param->checkX = param->checkY = 0;
    param->checkWidth = DIALOG_CHECK_WIDTH;
    param->checkHeight = DIALOG_CHECK_HEIGHT;
    param->checkPictures = pictures;
}

// The back buffer's size.
UINT DialogScreenWidth();
UINT DialogScreenHeight();

// The placing fields of the parameter record a wrapper hands its dialog: centred on the screen and
// moved at priority 10.
template <class TParam>
void SetDialogWrapperPlace(TParam* param) {
    param->x = static_cast<INT>(DialogScreenWidth() / 2);
    param->y = static_cast<INT>(DialogScreenHeight() / 2);
    param->anchor = 1;
    param->movePriority = 10;
}

// The phases of a dialog or a window, in the order they run, one a frame.
enum EDialogPhase : DWORD {
    DIALOG_PHASE_NONE = 0,
    DIALOG_PHASE_OPEN = 1,  // shown, the opening animation begins
    DIALOG_PHASE_FADE_IN,
    DIALOG_PHASE_OPENED,  // the items take input
    DIALOG_PHASE_WAIT,    // the work's own wait for the player
    DIALOG_PHASE_CLOSE,
    DIALOG_PHASE_FADE_OUT,
    DIALOG_PHASE_CLOSED,  // the task ends
};

// What every dialog and window of the system screens runs: its task, its root item, and the
// phases over them. A work sets itself up (the root made, then m_Phase = DIALOG_PHASE_OPEN), gives
// its opening and closing animations, waits for the player in Wait and calls BeginClose.
class CWindowPhaseWork : public ITaskWork {
public:
    ~CWindowPhaseWork() override;

    // One frame: the phase. A failed phase is answered.
    virtual HRESULT Move(DWORD ms);
    HRESULT RunPhase(DWORD ms);
    virtual HRESULT Draw() = 0;

    CTaskInfo* m_pTask = nullptr;
    GsUIF::CItem* m_pRoot = nullptr;
    EDialogPhase m_Phase = DIALOG_PHASE_NONE;

protected:
    // The task is shown and the items take no input yet: the opening animation starts.
    virtual HRESULT OpenWindow() = 0;
    // A frame of the animations; true once it has ended.
    virtual bool StepOpening(DWORD ms) = 0;
    virtual bool StepClosing(DWORD ms) = 0;
    // The items take input from now.
    virtual void WindowOpened() = 0;
    virtual HRESULT Wait() = 0;
    // The items take no more input: the closing animation starts.
    virtual void CloseWindow() = 0;
    // The closing animation has ended; the task ends next.
    virtual void WindowClosed() = 0;

    // From the wait: the items stop taking input and the closing begins.
    void BeginClose();
};

// The work of a dialog task: the fades, the window frame, the message text and the check box.
// A dialog gives its fade's length, sets itself up (PushInputLevel, Place, CreateRoot, then
// m_Phase = DIALOG_PHASE_OPEN), waits for the player in Wait and calls BeginClose.
class CDialogWork : public CWindowPhaseWork {
public:
    ~CDialogWork() override;

    // The window frames from the pair of descriptions, and the check box's pictures.
    HRESULT SetupFrames(const SPolyWindowDesc* frames);
    HRESULT SetupCheckBox(CVTexture* texture, INT x, INT y, INT width, INT height, const POINT* pictures);

    SDialogButton m_Check;
    INT m_X = 0, m_Y = 0;
    DWORD m_Anchor = 0;                // 0 x is the left edge, 1 the centre, 2 the right edge
    INT m_OffsetX = 0, m_OffsetY = 0;  // of the top-left corner from the anchor point
    INT m_Width = 0, m_Height = 0;
    SDialogFade m_Fade;
    CTextField* m_pField = nullptr;
    COLORREF m_TextColour = 0xFFFFFF;
    BYTE m_TextAlpha = 255;
    COLORREF m_ShadowColour = 0;
    BYTE m_ShadowAlpha = 255;
    INT* m_pCheckFlag = nullptr;
    SDialogCheckImage m_CheckImage;
    DWORD* m_pToken = nullptr;  // the owner of the dialog's input level; null: the global level
    CPolyWindow m_Frames[2];
    bool m_InputLevel = false;

protected:
    explicit CDialogWork(DWORD fadeMs) : m_FadeMs(fadeMs) {}

    // Called as the dialog opens, starts closing and has closed.
    virtual void OnOpened() {}
    virtual void OnClosing() {}
    virtual void OnClosed() {}

    // A new input level of the token's owner for the dialog's items.
    HRESULT PushInputLevel(DWORD* token);
    // The size, and the corner's offset from the anchor point (vertically always centred).
    void Place(INT width, INT height);
    // The root item over the screen at the dialog's corner, with the procedure and its user data,
    // on the input level (0 global, 1 the token's).
    HRESULT CreateRoot(GsUIF::SUIFItemDesc desc, GsUIF::ItemProc procedure, void* user, DWORD level);
    // The window, the message at textX and 40 below the top, and the check box when there is one.
    HRESULT DrawBody(INT textX);
    INT Left() const { return m_X + m_OffsetX; }
    INT Top() const { return m_Y + m_OffsetY; }

private:
    HRESULT OpenWindow() override;
    bool StepOpening(DWORD ms) override;
    bool StepClosing(DWORD ms) override;
    void WindowOpened() override;
    void CloseWindow() override;
    void WindowClosed() override;

    DWORD m_FadeMs;
};

// The dialog task of work TWork in the slot under the parent, moved and drawn through the work;
// then `apply` sets the work up from the caller's record. A failed apply ends the task (the slot
// keeps it until the end of the frame) and is answered.
template <class TWork>
HRESULT CreateDialogTask(const SSrcLoc* location, CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority,
                         DWORD drawPriority, const WCHAR* what,
                         const std::function<HRESULT(CTaskInfo*, TWork*)>& apply) {
    const SChildTaskDesc desc{.what = what,
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = RunWindowTaskMove<TWork>,
                              .draw = DrawWindowTaskWork<TWork>};
    SChildTask<TWork> child;
    HRESULT hr = CreateChildTask(location, slot, desc, &child);
    if (FAILED(hr)) return hr;
    hr = apply(child.task, child.work);
    if (FAILED(hr)) {
        EndTaskKeepSlot(child.task);
        return LogHr(hr, location, LOG_ERROR, u"%s: setting up the dialog failed", what);
    }
    return S_OK;
}

// The work of a dialog's `Es` or `Inter` task: it opens the dialog under itself, and when the
// dialog has gone, a ticked check box switches its confirmation off. A screen opened as the next
// scene (the save screen) is its `Inter` too.
class CDialogWrapperWork : public ITaskWork {
public:
    ~CDialogWrapperWork() override { EndDialog(); }

    // Makes the dialog under the wrapper's task.
    virtual HRESULT OpenDialog(CTaskInfo* task) = 0;
    // The dialog has gone (`Inter` only): the answer goes to the caller.
    virtual void OnDialogGone() {}
    // Ends the dialog and lets the screen copy go; what the dialog draws from goes after this.
    void EndDialog();

    CTaskInfo* m_pDialog = nullptr;
    INT m_CheckFlag = 0;
    DWORD m_ConfirmId = 27;
    CInterruptScreenCopy m_Copy;  // `Inter`: the screen under the new scene
    // `Inter`: a dialog opens in the move after the one that starts the picture, and the scene ends
    // a frame after the dialog has gone; a screen opens in the picture's move and ends with itself.
    bool m_OpensWithPicture = false;
};

// The move functions of the wrapper tasks.
STaskResult DialogEsFirstMove(CTaskInfo* task);
STaskResult DialogInterFirstMove(CTaskInfo* task);

// The `Es` task of work TWork in the slot under the parent; `fill` hands it the caller's values.
template <class TWork>
HRESULT CreateDialogEs(const SSrcLoc* location, CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority,
                       DWORD drawPriority, const WCHAR* what, const std::function<void(TWork*)>& fill) {
    const SChildTaskDesc desc{.what = what,
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = DialogEsFirstMove};
    return CreateChildTask<TWork>(location, slot, desc, nullptr, [&fill](CTaskInfo*, TWork* work) {
        fill(work);
        return S_OK;
    });
}

// The `Inter` task of work TWork, pushed as the next scene once the screen copy is asked for;
// `fill` hands it the caller's values.
template <class TWork>
HRESULT CreateDialogInter(const SSrcLoc* location, CTaskInfo** slot, const WCHAR* what,
                          const std::function<void(TWork*)>& fill) {
    const SChildTaskDesc desc{
        .what = what, .move = DialogInterFirstMove, .draw = TaskDoneFunc, .join = ETaskJoin::NextScene};
    return CreateChildTask<TWork>(location, slot, desc, nullptr, [&fill](CTaskInfo*, TWork* work) {
        fill(work);
        return work->m_Copy.Open();
    });
}
