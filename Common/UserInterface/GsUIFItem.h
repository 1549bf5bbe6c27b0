// Items of the windowless controls: one node of the control tree, a rectangle with an id, flags,
// four navigation links, an item procedure and user data. A parent keeps its children ordered by
// id. An item does nothing by itself: its procedure answers the messages sent to it, and
// notifications climb the tree to the procedures of the parents. Main thread only.
#pragma once

#include <map>

#include "Platform/win/WinError.h"

namespace GsUIF {

class CControl;
class CItem;

// int proc(item, message, parameter, user data); the answer's meaning depends on the message.
using ItemProc = int (*)(CItem* item, DWORD message, void* parameter, void* user);

// Messages.
constexpr DWORD UIF_MSG_CREATE = 1;        // the type's create parameter; 0 refuses
constexpr DWORD UIF_MSG_DESTROY = 2;       // null
constexpr DWORD UIF_MSG_INPUT = 3;         // SUIFInputMsg
constexpr DWORD UIF_MSG_POINTER = 4;       // SUIFPointerMsg
constexpr DWORD UIF_MSG_WHEEL = 5;         // SUIFWheelMsg
constexpr DWORD UIF_MSG_FOCUS_LOST = 6;    // the item getting the focus; non-zero refuses
constexpr DWORD UIF_MSG_FOCUS_GAINED = 7;  // SUIFFocusGained; non-zero refuses
constexpr DWORD UIF_MSG_HIT_TEST = 8;      // SUIFPoint; non-zero: a hit
constexpr DWORD UIF_MSG_NOTIFY = 9;        // SUIFNotify, passed on to the parent
constexpr DWORD UIF_MSG_FOCUS_OFFER = 12;
constexpr DWORD UIF_MSG_FOCUS_ADJUST = 13;
constexpr DWORD UIF_MSG_QUERY = 15;  // WORD* answer

// Notification codes (SUIFNotify::code).
constexpr DWORD UIF_NOTIFY_FOCUS_POINTER = 2;  // got the focus from the pointer
constexpr DWORD UIF_NOTIFY_FOCUS_KEY = 3;      // got the focus otherwise
constexpr DWORD UIF_NOTIFY_PRESSED = 4;
constexpr DWORD UIF_NOTIFY_REPEAT = 5;
constexpr DWORD UIF_NOTIFY_LEFT_PRESSED = 6;  // the pointer left the pressed button
constexpr DWORD UIF_NOTIFY_FOCUS_LOST = 7;
constexpr DWORD UIF_NOTIFY_FOCUS_ARRIVING = 8;  // SUIFFocusNotify; non-zero refuses
constexpr DWORD UIF_NOTIFY_FOCUS_LEAVING = 9;   // SUIFFocusNotify; non-zero refuses
constexpr DWORD UIF_NOTIFY_INPUT = 10;          // SUIFInputNotify; non-zero consumes
constexpr DWORD UIF_NOTIFY_CLICKED = 11;
constexpr DWORD UIF_NOTIFY_DECIDE = 12;
constexpr DWORD UIF_NOTIFY_CANCEL = 16;     // non-zero: the button drops the focus
constexpr DWORD UIF_NOTIFY_HIT_TEST = 17;   // SUIFHitNotify
constexpr DWORD UIF_NOTIFY_PART_OVER = 18;  // SUIFPartNotify, 18..21
constexpr DWORD UIF_NOTIFY_PART_PRESSED = 19;
constexpr DWORD UIF_NOTIFY_PART_LEFT_PRESSED = 20;
constexpr DWORD UIF_NOTIFY_PART_LEFT = 21;
constexpr DWORD UIF_NOTIFY_SCROLLED = 22;       // SUIFScrollNotify
constexpr DWORD UIF_NOTIFY_ENTRY_CURRENT = 24;  // SUIFPartNotify, 24..29
constexpr DWORD UIF_NOTIFY_ENTRY_PRESSED = 25;
constexpr DWORD UIF_NOTIFY_ENTRY_LEFT_PRESSED = 26;
constexpr DWORD UIF_NOTIFY_ENTRY_NOT_CURRENT = 27;
constexpr DWORD UIF_NOTIFY_ENTRY_CLICKED = 28;
constexpr DWORD UIF_NOTIFY_ENTRY_CHOSEN = 29;

// Item flags.
constexpr DWORD UIF_ITEM_FOCUSABLE = 0x1;
constexpr DWORD UIF_ITEM_WALK_STOP = 0x2;        // a stop of the depth-first walk
constexpr DWORD UIF_ITEM_WALK_FIRST_STOP = 0x4;  // a stop when first of its level or reached sideways
constexpr DWORD UIF_ITEM_SKIPPED = 0x8;          // skipped by searches with filter 4
constexpr DWORD UIF_ITEM_KEEP_ENABLED = 0x10;    // ignores a disabled parent
constexpr DWORD UIF_ITEM_DISABLED = 0x10000;
constexpr DWORD UIF_ITEM_OWNER_20 = 0x100000;
constexpr DWORD UIF_ITEM_OWNER_21 = 0x200000;

// Links: 0..0xFFFF the id of a sibling, or one of these.
constexpr DWORD UIF_LINK_NEXT = 0x20000;      // the next sibling, wrapping
constexpr DWORD UIF_LINK_PREVIOUS = 0x20001;  // the previous sibling, wrapping
constexpr DWORD UIF_LINK_WALK = 0x20004;      // the next item of a depth-first walk
constexpr DWORD UIF_LINK_NONE = 0x20005;      // no neighbour that way: the focus stays
constexpr DWORD UIF_LINK_STAY = 0x30000;

// Neighbour search words: filters in the low bits, a mode in bits 8..11.
constexpr DWORD UIF_FIND_FOCUSABLE = 0x1;
constexpr DWORD UIF_FIND_ENABLED = 0x2;
constexpr DWORD UIF_FIND_NOT_SKIPPED = 0x4;
constexpr DWORD UIF_FIND_NO_WRAP = 0x8;
constexpr DWORD UIF_FIND_ARROWS = UIF_FIND_FOCUSABLE | UIF_FIND_ENABLED | UIF_FIND_NOT_SKIPPED;
constexpr DWORD UIF_FIND_UP = 0x000;
constexpr DWORD UIF_FIND_DOWN = 0x100;
constexpr DWORD UIF_FIND_LEFT = 0x200;
constexpr DWORD UIF_FIND_RIGHT = 0x300;
constexpr DWORD UIF_FIND_NEXT = 0x400;
constexpr DWORD UIF_FIND_PREVIOUS = 0x500;
constexpr DWORD UIF_FIND_WALK = 0x600;

struct SUIFItemDesc {
    WORD id;  // among the siblings, and their order
    WORD reserved;
    DWORD flags;
    INT x;  // relative to the parent
    INT y;
    INT width;
    INT height;
    DWORD linkUp;
    DWORD linkDown;
    DWORD linkLeft;
    DWORD linkRight;
    DWORD data0;
    DWORD data1;
    DWORD exclusive;  // non-zero: the item belongs to the level owner
};

struct SUIFPoint {
    INT x;
    INT y;
};

// The low 32 bits of the input state's action masks.
struct SUIFInputMsg {
    DWORD held;
    DWORD pressed;
    DWORD pressedOrRepeat;
    DWORD released;
};

struct SUIFPointerMsg {
    INT x;
    INT y;
    BYTE inside;
};

struct SUIFWheelMsg {
    INT notches;
    DWORD scrollLines;
};

struct SUIFFocusGained {
    CItem* previous;
    BYTE fromPointer;
};

// Message 12: the handler may replace the target.
struct SUIFFocusOffer {
    BYTE backward;
    BYTE vertical;
    BYTE reserved[2];
    CItem* target;
};

// Message 13: the parent may replace the target.
struct SUIFFocusAdjust {
    DWORD direction;
    CItem* target;
    CItem* sender;
};

// The parameter of a notification; code-specific words follow in the sender's record.
struct SUIFNotify {
    DWORD code;
    CItem* sender;
};

// Codes 8 and 9: the other item of the change; fromPointer only with code 8.
struct SUIFFocusNotify {
    SUIFNotify head;
    CItem* other;
    BYTE fromPointer;
};

struct SUIFInputNotify {
    SUIFNotify head;
    SUIFInputMsg input;
};

struct SUIFHitNotify {
    SUIFNotify head;
    INT x;
    INT y;
    BYTE result;
};

// Codes 18..21 and 24..29: a scroll-bar part or radio entry; fromPointer 1 when the pointer
// caused it.
struct SUIFPartNotify {
    SUIFNotify head;
    DWORD index;
    BYTE fromPointer;
};

struct SUIFScrollNotify {
    SUIFNotify head;
    INT position;
};

struct SUIFItemType {
    const WCHAR* name;
    ItemProc procedure;
};

// The registered type of the name (exact, case-sensitive), or null.
const SUIFItemType* FindItemType(const WCHAR* name);

int DefaultItemProc(CItem* item, DWORD message, void* parameter, void* user);
int RootItemProc(CItem* item, DWORD message, void* parameter, void* user);

// Message 13 with {direction, target, item} to the item's parent, which may replace the target.
void AdjustFocusTarget(CItem* item, DWORD direction, CItem** target);

// Keeps an item pointer that turns null when the item is deleted, so that code which sends a
// message can tell whether the procedures it ran deleted the item. Scoped, nested strictly.
class CItemWatch {
public:
    explicit CItemWatch(CItem* item);
    ~CItemWatch();
    CItemWatch(const CItemWatch&) = delete;
    CItemWatch& operator=(const CItemWatch&) = delete;

    CItem* Get() const { return m_pItem; }
    explicit operator bool() const { return m_pItem != nullptr; }

private:
    friend class CControl;

    CItem* m_pItem;
    CControl* m_pControl;
};

// Remembers which item had the focus, by id.
class CItemFocus {
public:
    CItemFocus() = default;
    virtual ~CItemFocus() = default;

    // Keeps the low 16 bits unless locked.
    void Store(INT id);
    void Clear();
    bool HasStoredId() const { return m_Id >= 0 && m_Id < 0x10000; }
    WORD GetStoredId() const { return static_cast<WORD>(m_Id); }
    void Lock() { m_Locked = 1; }
    void Unlock() { m_Locked = 0; }
    bool IsLocked() const { return m_Locked != 0; }

private:
    INT m_Id = -1;
    BYTE m_Locked = 0;
};

class CItem {
public:
    CItem() = default;
    // Destroy goes to the procedure, then the children are deleted, first child first, and the item
    // leaves its parent.
    virtual ~CItem();
    CItem(const CItem&) = delete;
    CItem& operator=(const CItem&) = delete;

    // 0x80040203 when this item is not attached; E_INVALIDARG for a null child, this item, or a
    // child already attached; 0x80071392 when the id is taken. Each is logged.
    HRESULT AddChild(CItem* child);
    CItem* FindChild(WORD id) const;
    CItem* GetFirstChild() const;
    // The n-th child in id order, or null.
    CItem* GetChild(WORD n) const;
    // By id.
    const std::map<WORD, CItem*>& GetChildren() const { return m_Children; }
    void DeleteChildren();

    // The position relative to the parent; the absolute positions of the subtree follow.
    bool SetPosition(INT x, INT y);
    // False (logged) for a negative side.
    bool SetSize(INT width, INT height);
    // Disabling the focused item or an ancestor of it clears the focus.
    bool Enable(bool enable);
    // Disabled by its own flag, or by a disabled parent unless it keeps itself enabled.
    bool IsDisabled() const;
    // Can take focus and input: attached, focusable, enabled, its level active.
    bool IsVisible() const;
    bool IsInputLevelActive() const;
    // The previous state of the owner flag, which is then set or cleared.
    bool SetOwnerFlag20(bool on);
    bool SetOwnerFlag21(bool on);
    void SetLinkUp(DWORD link) { m_Desc.linkUp = link; }
    void SetLinkDown(DWORD link) { m_Desc.linkDown = link; }
    void SetLinkLeft(DWORD link) { m_Desc.linkLeft = link; }
    void SetLinkRight(DWORD link) { m_Desc.linkRight = link; }
    bool SetInputLevel(INT level);
    // Null restores the default procedure.
    bool SetProcedure(ItemProc procedure);
    bool SetUserData(void* data);

    // The item's procedure with its own user data; the parent's with the parent's (0 without one).
    int SendMessage(DWORD message, void* parameter);
    int SendToParent(DWORD message, void* parameter);

    // The control's focus and capture calls for this item; false (logged) when unattached.
    bool SetFocus(BYTE fromPointer);
    // Clears the focus when this item has it; false otherwise or when refused.
    bool KillFocus();
    bool HasFocus() const;
    bool BeginCapture();
    bool EndCapture();
    // The next update re-runs the pointer phase.
    void RequestHitTest();
    // The item that the search word leads to, or null.
    CItem* FindNeighbour(DWORD search);

    const SUIFItemDesc& GetDesc() const { return m_Desc; }
    INT GetAbsoluteX() const { return m_AbsoluteX; }
    INT GetAbsoluteY() const { return m_AbsoluteY; }
    INT GetInputLevel() const { return m_InputLevel; }
    ItemProc GetProcedure() const { return m_Procedure; }
    void* GetUserData() const { return m_pUserData; }
    CItem* GetParent() const { return m_pParent; }
    CControl* GetControl() const { return m_pControl; }
    const SUIFItemType* GetType() const { return m_pType; }

private:
    friend class CControl;

    void UpdateAbsolutePosition();
    void PropagateEnable();
    bool PassesFilters(DWORD filters) const;
    CItem* FindSibling(DWORD filters, bool forward);
    CItem* FindInWalk(DWORD filters);
    // True while this item or an ancestor is being destroyed.
    bool IsDying() const;

    CControl* m_pControl = nullptr;
    CItem* m_pParent = nullptr;
    const SUIFItemType* m_pType = nullptr;
    SUIFItemDesc m_Desc{};
    bool m_InheritedDisabled = false;
    INT m_AbsoluteX = 0;
    INT m_AbsoluteY = 0;
    ItemProc m_Procedure = DefaultItemProc;
    void* m_pUserData = nullptr;
    std::map<WORD, CItem*> m_Children;
    INT m_InputLevel = -1;
    bool m_Dying = false;
};

}  // namespace GsUIF
