// The behaviours behind "Button", "Edit" and "Radio" items. A form draws nothing: it keeps a
// small state machine and tells the item's parent what the user did through notifications,
// where the screen decides what a press means and how the item looks. The type's procedure
// creates the form on the create message, keeps it as the item's user data and deletes it on
// the destroy message. Main thread only.
#pragma once

#include <new>

#include "Common/UserInterface/GsUIFItem.h"
#include "Lib/app/Log.h"

namespace GsUIF {

int ButtonItemProc(CItem* item, DWORD message, void* parameter, void* user);
int EditItemProc(CItem* item, DWORD message, void* parameter, void* user);
int RadioItemProc(CItem* item, DWORD message, void* parameter, void* user);

// The button's create parameter (or null for both 0).
struct SUIFButtonOptions {
    BYTE holdStart;   // a click held when the pointer arrives presses the button
    BYTE rightClick;  // the right click counts as a click too
};

// The radio group's create parameter: entry rectangles relative to the item.
struct SUIFRadioEntry {
    DWORD flags;  // UIF_RADIO_ENTRY_DISABLED
    SHORT x;
    SHORT y;
    SHORT width;
    SHORT height;
};
struct SUIFRadioCreate {
    DWORD options;  // UIF_RADIO_*
    WORD count;     // at least 2
    WORD reserved;
    const SUIFRadioEntry* entries;
};
constexpr DWORD UIF_RADIO_ENTRY_DISABLED = 0x1;
constexpr DWORD UIF_RADIO_UP_DOWN = 0x1;
constexpr DWORD UIF_RADIO_LEFT_RIGHT = 0x2;
constexpr DWORD UIF_RADIO_WHEEL = 0x4;
constexpr DWORD UIF_RADIO_HIT_ENTRIES = 0x10;

// What a form's handler did with a message.
enum class EFormResult {
    kHandled,
    kNotHandled,  // the default procedure gets the message
    kGone,        // the handlers deleted the item, and the form with it
};

class CButtonForm {
public:
    CButtonForm(CItem* item, const SUIFButtonOptions* options);
    virtual ~CButtonForm() = default;

    EFormResult OnInput(const SUIFInputMsg& input);
    EFormResult OnPointer(const SUIFPointerMsg& pointer);
    EFormResult OnFocusGained(BYTE fromPointer);
    EFormResult OnFocusLost();
    DWORD GetState() const { return m_State; }

private:
    DWORD ClickMask() const { return m_RightClick ? 0x3 : 0x1; }

    CItem* m_pItem;
    BYTE m_HoldStart;
    BYTE m_RightClick;
    DWORD m_State = 0;  // 0 unfocused, 1 focused, 2 pressed, 3 pressed with the pointer outside
};

class CEditBoxForm {
public:
    explicit CEditBoxForm(CItem* item) : m_pItem(item) {}
    virtual ~CEditBoxForm();

    EFormResult OnInput(const SUIFInputMsg& input);
    void OnPointer(const SUIFPointerMsg& pointer);
    EFormResult OnFocusGained(BYTE fromPointer);
    EFormResult OnFocusLost();
    DWORD GetState() const { return m_State; }

private:
    void EndEditing();

    CItem* m_pItem;
    DWORD m_State = 0;  // 0 initial, 1 unfocused, 2 focused, 3 editing
    INT m_LastX = 0;
    INT m_LastY = 0;
};

class CRadioButtonForm {
public:
    explicit CRadioButtonForm(CItem* item) : m_pItem(item) {}
    virtual ~CRadioButtonForm();

    // False (logged) for a null parameter, fewer than 2 entries or no entries.
    bool Init(const SUIFRadioCreate* create);
    EFormResult OnInput(const SUIFInputMsg& input);
    EFormResult OnPointer(const SUIFPointerMsg& pointer);
    EFormResult OnWheel(const SUIFWheelMsg& wheel);
    EFormResult OnFocusGained(BYTE fromPointer);
    EFormResult OnFocusLost();
    // With the entries as the hit area: 1 inside one of them, else 0; otherwise -1 (the item's
    // rectangle decides).
    int HitTest(const SUIFPoint& point) const;
    DWORD GetState() const { return m_State; }
    INT GetCurrent() const { return m_Current; }
    INT GetSelected() const { return m_Selected; }

private:
    struct SEntry {
        DWORD flags;
        INT left;
        INT top;
        INT right;
        INT bottom;
    };

    bool IsEntry(INT index) const { return index >= 0 && static_cast<DWORD>(index) < m_Count; }
    INT HitEntry(INT x, INT y) const;
    // False when the handlers deleted the item.
    bool Notify(DWORD code, INT index, BYTE fromPointer);
    bool SetCurrent(INT index, bool force);
    // Handled when an entry could be reached; kGone when the item went.
    EFormResult MoveCurrent(bool forward);
    EFormResult KeyMove(DWORD keys);

    CItem* m_pItem;
    DWORD m_Options = 0;
    INT m_Hit = -1;
    INT m_Current = -1;
    INT m_Selected = -1;
    DWORD m_State = 0;  // 0 initial, 1 focused, 2 with a current entry, 3 pressed, 4 pressed off it
    DWORD m_Count = 0;
    SEntry* m_pEntries = nullptr;
    INT m_LastX = 0;
    INT m_LastY = 0;
};

// Internal to the forms.
namespace Inr {
// Message 9 with the record to the item's parent; false when the handlers deleted the item.
bool NotifyParent(CItem* item, void* record, int* answer = nullptr);
bool NotifyCode(CItem* item, DWORD code, int* answer = nullptr);

inline EFormResult Told(bool alive) {
    return alive ? EFormResult::kHandled : EFormResult::kGone;
}

// The create message of a form that initialises from its parameter: the form becomes the
// item's user data; 0 (logged) when it can't be made.
template <class TForm, class TParameter>
int CreateForm(CItem* item, const TParameter* parameter) {
    auto* form = new (std::nothrow) TForm(item);
    if (!form || !form->Init(parameter)) {
        delete form;
        Log(SRC_LOC, LOG_ERROR, u"error");
        return 0;
    }
    item->SetUserData(form);
    return 1;
}
}  // namespace Inr

}  // namespace GsUIF
