// A dialog as its logic sees it: a table of controls (id, kind, text, rectangle in dialog units)
// and the state of each, reached by control id, with no drawing in it. The hosts draw this state
// and turn the player's input into the same calls (Click, Select, MouseOver) that scripted steps
// and tests make, so that the logic runs the same with or without a window. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/win/WinMessage.h"
#include "Platform/win/WinTypes.h"

// Messages and answers of controls that only dialogs use (the Windows numbers).
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT EM_UNDO = 0x00C7;
// WM_GETDLGCODE's answer: the control takes every key.
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// Bit 30 of a key message's lParam: the key was down before (auto-repeat).
constexpr LPARAM KEY_REPEAT_BIT = 1 << 30;

namespace Platform::Ui {

// A RadioButton unchecks the other radio buttons of its dialog when clicked. A Trackbar holds a
// position in its range (vertical ones have their minimum at the top). A Tree is a list whose
// entries carry a depth below the entry before them. An Edit shows its text; what the player types
// reaches it as key messages (SendControlMessage). A ListView is a report list: rows of cells under
// its columns, with full-row selection; a click on empty space clears the selection.
enum class EControlKind {
    Label, Button, DefaultButton, CheckBox, DropDownList, GroupBox, RadioButton, Trackbar, Tree, Edit, ListView
};

struct SControlTemplate {
    WORD id;
    EControlKind kind;
    std::u16string text;  // '&' marks the access key, "&&" is one '&'
    RECT box;             // dialog units
    bool hidden = false;
    bool disabled = false;
    bool vertical = false;  // trackbars
};

// The id of labels and group boxes that nothing addresses.
constexpr WORD IDC_STATIC = 0xFFFF;

struct SDialogTemplate {
    std::u16string title;
    SIZE size;  // dialog units
    std::vector<SControlTemplate> controls;
    // Drawn over the game's dark screens rather than as a window of the desktop.
    bool darkStyle = false;
};

// Dialog units to pixels for the dialog face (IPA Gothic at 9 points: 6 x 13 pixel base units).
LONG DialogUnitsToPixelsX(LONG units);
LONG DialogUnitsToPixelsY(LONG units);

class CDialogState;

// A click on a list view (NM_CLICK): the row (-1 for empty space) and column under the pointer,
// the point and the cell's rectangle in screen pixels.
struct SListClick {
    int row = -1;
    int column = 0;
    POINT point{};
    RECT cell{};
};

// What stands in a control's window procedure: it sees the control's messages first (as a
// subclassing procedure does) and answers true when it consumed one.
class IControlHook {
public:
    virtual ~IControlHook() = default;
    virtual bool OnControlMessage(CDialogState& dialog, WORD id, UINT message, WPARAM wParam, LPARAM lParam,
                                  LRESULT* result) = 0;
};

// The dialog's logic. Every call comes on the main thread, from the host or from a test.
class IDialogHandler {
public:
    virtual ~IDialogHandler() = default;
    // Once, before anything is shown; ending the dialog here means it never shows.
    virtual void OnInitDialog(CDialogState& dialog) = 0;
    // A button pressed or a check box toggled (its new state is already set).
    virtual void OnCommand(CDialogState& dialog, WORD id) = 0;
    // A list's selection changed (the new selection is already set).
    virtual void OnSelectionChange(CDialogState& dialog, WORD id) = 0;
    // The pointer moved over a control, or over the dialog itself (id 0).
    virtual void OnMouseMove(CDialogState& dialog, WORD id) = 0;
    virtual void OnTimer(CDialogState& dialog, UINT_PTR timer) = 0;
    // A trackbar moved (its new position is already set).
    virtual void OnScroll(CDialogState& dialog, WORD id) {
        (void)dialog;
        (void)id;
    }
    // An edit control's text changed (EN_UPDATE).
    virtual void OnEditUpdate(CDialogState& dialog, WORD id) {
        (void)dialog;
        (void)id;
    }
    // A list view row was double-clicked.
    virtual void OnDoubleClick(CDialogState& dialog, WORD id) {
        (void)dialog;
        (void)id;
    }
    // The dialog has ended (its window goes): the last call the handler gets for it.
    virtual void OnDestroy(CDialogState& dialog) { (void)dialog; }
    // A click on a list view, after the selection has followed it.
    virtual void OnListClick(CDialogState& dialog, WORD id, const SListClick& click) {
        (void)dialog;
        (void)id;
        (void)click;
    }
    // The dialog's window lost (false) the activation: a click landed outside it.
    virtual void OnActivate(CDialogState& dialog, bool active) {
        (void)dialog;
        (void)active;
    }
    // A tree's selection is about to move to the index; false keeps the old one.
    virtual bool OnSelectionChanging(CDialogState& dialog, WORD id, int index) {
        (void)dialog;
        (void)id;
        (void)index;
        return true;
    }
};

class CDialogState {
public:
    struct SListEntry {
        std::u16string text;
        DWORD_PTR data;
        int depth = 0;  // tree entries
        std::vector<std::u16string> cells;  // list views: the texts of the columns after the first
        COLORREF cellColour = CELL_COLOUR_DEFAULT;  // list views: the text colour of those cells
        std::vector<COLORREF> cellFills;  // list views: a cell's background, CELL_COLOUR_DEFAULT for none
    };
    static constexpr COLORREF CELL_COLOUR_DEFAULT = 0xFF000000;
    struct SColumn {
        std::u16string text;
        int width;  // pixels
    };
    struct SControl {
        SControlTemplate form;
        std::u16string text;
        bool visible = true;
        bool enabled = true;
        bool checked = false;
        std::vector<SListEntry> entries;
        int selection = -1;
        int rangeMin = 0;  // trackbars
        int rangeMax = 100;
        int position = 0;
        int selectionMin = 0;  // trackbars: the selected range, shown over the track
        int selectionMax = 0;
        int pageSize = 0;  // 0: a fifth of the range, as the system's trackbars start
        int tickFrequency = 0;  // 0: no ticks
        COLORREF fill = CELL_COLOUR_DEFAULT;  // buttons: the face painted in this colour (owner-drawn)
        std::vector<SColumn> columns;  // list views
        IControlHook* hook = nullptr;
    };

    CDialogState(const SDialogTemplate& form, IDialogHandler* handler, HWND owner);
    CDialogState(const CDialogState&) = delete;
    CDialogState& operator=(const CDialogState&) = delete;

    HWND Owner() const { return m_owner; }
    const std::vector<SControl>& Controls() const { return m_controls; }
    // Null for an id that the table does not hold.
    const SControl* Find(WORD id) const;

    // The handler's OnInitDialog.
    void Init();

    // What the player does. Each is ignored (false) when the control is missing, hidden or
    // disabled, or the dialog has ended; a list index out of range is ignored too.
    bool Click(WORD id);
    bool Select(WORD id, int index);
    // A list view also takes -1 (a click on empty space).
    bool DoubleClick(WORD id, int index);
    // Moves a trackbar to the position, clamped to its range.
    bool Slide(WORD id, int position);
    void MouseMove(WORD id);
    // A list view click: the row is selected (or the selection cleared) as Select does, then the
    // handler hears OnListClick. Routed to the child like Click.
    bool ClickList(WORD id, const SListClick& click);
    // Fires every timer due at now (ms, as timeGetTime), each once, then rearms it.
    void Tick(DWORD now);

    // What the logic does. A missing id or a wrong kind is logged to the debug output and
    // answers false, -1 or an empty text.
    bool SetItemText(WORD id, std::u16string_view text);
    std::u16string GetItemText(WORD id) const;
    bool EnableItem(WORD id, bool enabled);
    bool IsItemEnabled(WORD id) const;
    bool ShowItem(WORD id, bool visible);
    bool IsItemVisible(WORD id) const;
    bool CheckItem(WORD id, bool checked);
    bool IsItemChecked(WORD id) const;
    bool ResetList(WORD id);
    // The new entry's index, -1 on failure. Depth counts for trees only.
    int AddListEntry(WORD id, std::u16string_view text, DWORD_PTR data, int depth = 0);
    // List views: a row put at the index (0..count), a row replaced or deleted; the selection
    // follows its row.
    int InsertListEntry(WORD id, int index, const SListEntry& entry);
    bool SetListEntry(WORD id, int index, const SListEntry& entry);
    bool DeleteListEntry(WORD id, int index);
    bool SetListColumns(WORD id, std::vector<SColumn> columns);
    int GetListCount(WORD id) const;
    bool GetListEntry(WORD id, int index, SListEntry* out) const;
    // -1 clears the selection.
    bool SetListSelection(WORD id, int index);
    int GetListSelection(WORD id) const;
    // Trackbars: a range with max below min is refused; a position is clamped to the range.
    bool SetTrackbarRange(WORD id, int min, int max);
    bool SetTrackbarPos(WORD id, int position);
    int GetTrackbarPos(WORD id) const;
    bool SetTrackbarPageSize(WORD id, int pageSize);
    // A tick every frequency positions from the minimum; 0 shows none.
    bool SetTrackbarTickFrequency(WORD id, int frequency);
    // The step of a page key or a click in the channel: the page size set, else a fifth of the
    // range (at least 1).
    int GetTrackbarPageStep(WORD id) const;
    // A click in the channel or a page key: one page towards the maximum (forward) or the
    // minimum, clamped, heard as a slide. A focused trackbar takes the arrow keys (one position),
    // Page Up/Down (one page), Home and End as key messages (SendControlMessage).
    bool PageTrackbar(WORD id, bool forward);
    // Owner-drawn buttons: the colour of their face.
    bool SetItemColour(WORD id, COLORREF colour);
    // The selected range of a trackbar (clamped to its range; max below min is refused).
    bool SetTrackbarSelection(WORD id, int min, int max);

    // Controls made and destroyed while the dialog runs, as child windows are; an id already
    // present is refused.
    bool AddControl(const SControlTemplate& control);
    bool RemoveControl(WORD id);

    // A child dialog (a page) drawn at the offset (pixels) within this one; null removes it. A
    // click, selection, slide or pointer move for an id that this dialog lacks goes to the child,
    // and the child's timers run with this dialog's.
    // The child's window moves with this one's.
    void SetChild(CDialogState* child, POINT offset);
    CDialogState* Child() const { return m_child; }
    POINT ChildOffset() const { return m_childOffset; }

    // The dialog (this one or a child) whose table holds the id; null for none.
    CDialogState* FindOwner(WORD id) {
        if (Find(id)) return this;
        return InrRoute(id);
    }
    // The keyboard focus: a visible, enabled control of this dialog, or 0 for none.
    bool SetFocus(WORD id);
    WORD GetFocus() const { return m_focus; }
    // Sets the hook of the control and answers the one it replaces (null when none or missing).
    IControlHook* SetControlHook(WORD id, IControlHook* hook);
    IControlHook* GetControlHook(WORD id) const;
    // The control's hook first; what it leaves, the control itself: an edit takes WM_CHAR as typed
    // text (and tells the handler). 0 for a missing control.
    LRESULT SendControlMessage(WORD id, UINT message, WPARAM wParam, LPARAM lParam);
    // Sets an edit's text and tells the handler, as typing does.
    bool SetEditText(WORD id, std::u16string_view text);
    // A control's own timer: it hears WM_TIMER with the timer id; it ends with the control's hook
    // unset or the dialog ended.
    void SetControlTimer(WORD id, UINT_PTR timer, DWORD interval);
    void KillControlTimer(WORD id, UINT_PTR timer);
    bool IsControlTimerSet(WORD id, UINT_PTR timer) const;

    // Pop-up windows of this dialog, drawn above it at their own window rectangles (screen pixels):
    // the handler's OnInitDialog runs at once, and one that ends there is not kept. A modal pop-up
    // takes the player's input from its owner. When the dialog ends its pop-ups end first; an ended
    // pop-up is dropped on the next Tick. The handler, when owned, goes with the pop-up.
    CDialogState* OpenPopup(const SDialogTemplate& form, IDialogHandler* handler, bool modal = false);
    CDialogState* OpenPopup(const SDialogTemplate& form, std::unique_ptr<IDialogHandler> handler, bool modal);
    // The pop-ups still open, oldest first.
    std::vector<CDialogState*> Popups() const;
    bool IsModal() const { return m_modal; }
    // The host's word that the window lost the activation.
    void Deactivate();
    // A scroll from a window that is not one of the dialog's controls (a pop-up's trackbar that
    // passes its scrolls to its owner): the handler's OnScroll with that id.
    void PassScroll(WORD id);

    void SetTitle(std::u16string_view title) {
        m_title = title;
        InrChanged();
    }
    const std::u16string& GetTitle() const { return m_title; }
    // Screen pixels of the dialog's window; starts centred on the owner (or at 0,0 of its size).
    RECT GetWindowRect() const { return m_window; }
    void MoveWindowTo(LONG x, LONG y);
    // Whether the host has shown the dialog yet.
    bool IsShown() const { return m_shown; }
    void MarkShown() { m_shown = true; }

    void SetTimer(UINT_PTR timer, DWORD interval);
    void KillTimer(UINT_PTR timer);
    bool IsTimerSet(UINT_PTR timer) const;
    // Sets the clock that a new timer counts from (the host moves it every frame).
    void SetClock(DWORD now) { m_now = now; }

    void EndDialog(LONG_PTR result);
    bool HasEnded() const { return m_ended; }
    LONG_PTR Result() const { return m_result; }

    // Counts the calls that may have changed what any dialog shows (each reach of a control to
    // change it, a move, a pop-up, a focus, an end), so that a host can keep a drawn picture while
    // it stays. Main thread, as the dialogs.
    static ULONGLONG Revision() { return s_revision; }

private:
    static void InrChanged() { ++s_revision; }
    static inline ULONGLONG s_revision = 0;
    SControl* InrFind(WORD id, const char* what);
    const SControl* InrFind(WORD id, const char* what) const;
    SControl* InrFindList(WORD id, const char* what);
    const SControl* InrFindList(WORD id, const char* what) const;
    SControl* InrFindTrackbar(WORD id, const char* what);
    // The child that holds the id when this dialog does not.
    CDialogState* InrRoute(WORD id) const;

    struct STimer {
        UINT_PTR id;
        DWORD interval;
        DWORD due;
        WORD control = 0;  // 0: the dialog's own
    };

    IDialogHandler* m_handler;
    HWND m_owner;
    std::vector<SControl> m_controls;
    std::u16string m_title;
    RECT m_window{};
    std::vector<STimer> m_timers;
    DWORD m_now = 0;
    bool m_shown = false;
    bool m_ended = false;
    WORD m_focus = 0;
    LONG_PTR m_result = 0;
    CDialogState* m_child = nullptr;
    POINT m_childOffset{};
    struct SPopup {
        std::unique_ptr<IDialogHandler> handler;  // when owned
        std::unique_ptr<CDialogState> dialog;
    };
    std::vector<SPopup> m_popups;
    bool m_modal = false;
};

// The text without access-key marks: "&&" becomes '&', a single '&' goes.
std::u16string StripAccessMarks(std::u16string_view text);

}  // namespace Platform::Ui
