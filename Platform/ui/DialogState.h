// A dialog as its logic sees it: a table of controls (id, kind, text, rectangle in dialog units)
// and the state of each, reached by control id, with no drawing in it. The hosts draw this state
// and turn the player's input into the same calls (Click, Select, MouseOver) that scripted steps
// and tests make, so that the logic runs the same with or without a window. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Platform/win/WinTypes.h"

namespace Platform::Ui {

// A RadioButton unchecks the other radio buttons of its dialog when clicked. A Trackbar holds a
// position in its range (vertical ones have their minimum at the top). A Tree is a list whose
// entries carry a depth below the entry before them.
enum class EControlKind { Label, Button, DefaultButton, CheckBox, DropDownList, GroupBox, RadioButton, Trackbar, Tree };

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
};

// Dialog units to pixels for the dialog face (IPA Gothic at 9 points: 6 x 13 pixel base units).
LONG DialogUnitsToPixelsX(LONG units);
LONG DialogUnitsToPixelsY(LONG units);

class CDialogState;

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
    // The dialog has ended (its window goes): the last call the handler gets for it.
    virtual void OnDestroy(CDialogState& dialog) { (void)dialog; }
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
    // Moves a trackbar to the position, clamped to its range.
    bool Slide(WORD id, int position);
    void MouseMove(WORD id);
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
    int GetListCount(WORD id) const;
    bool GetListEntry(WORD id, int index, SListEntry* out) const;
    // -1 clears the selection.
    bool SetListSelection(WORD id, int index);
    int GetListSelection(WORD id) const;
    // Trackbars: a range with max below min is refused; a position is clamped to the range.
    bool SetTrackbarRange(WORD id, int min, int max);
    bool SetTrackbarPos(WORD id, int position);
    int GetTrackbarPos(WORD id) const;

    // Controls made and destroyed while the dialog runs, as child windows are; an id already
    // present is refused.
    bool AddControl(const SControlTemplate& control);
    bool RemoveControl(WORD id);

    // A child dialog (a page) drawn at the offset (pixels) within this one; null removes it. A
    // click, selection, slide or pointer move for an id that this dialog lacks goes to the child,
    // and the child's timers run with this dialog's.
    void SetChild(CDialogState* child, POINT offset) {
        m_child = child;
        m_childOffset = offset;
        if (child) child->SetClock(m_now);
    }
    CDialogState* Child() const { return m_child; }
    POINT ChildOffset() const { return m_childOffset; }

    void SetTitle(std::u16string_view title) { m_title = title; }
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

private:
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
    LONG_PTR m_result = 0;
    CDialogState* m_child = nullptr;
    POINT m_childOffset{};
};

// The text without access-key marks: "&&" becomes '&', a single '&' goes.
std::u16string StripAccessMarks(std::u16string_view text);

}  // namespace Platform::Ui
