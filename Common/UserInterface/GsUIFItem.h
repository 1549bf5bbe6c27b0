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
constexpr DWORD UIF_MSG_CREATE = 1;   // the type's create parameter; 0 refuses
constexpr DWORD UIF_MSG_DESTROY = 2;  // null
constexpr DWORD UIF_MSG_INPUT = 3;
constexpr DWORD UIF_MSG_FOCUS_LOST = 6;
constexpr DWORD UIF_MSG_FOCUS_GAINED = 7;
constexpr DWORD UIF_MSG_HIT_TEST = 8;  // SUIFPoint; non-zero: a hit
constexpr DWORD UIF_MSG_NOTIFY = 9;    // SUIFNotify, passed on to the parent
constexpr DWORD UIF_MSG_FOCUS_OFFER = 12;
constexpr DWORD UIF_MSG_FOCUS_ADJUST = 13;
constexpr DWORD UIF_MSG_QUERY = 15;  // WORD* answer

// Item flags.
constexpr DWORD UIF_ITEM_FOCUSABLE = 0x1;
constexpr DWORD UIF_ITEM_KEEP_ENABLED = 0x10;  // ignores a disabled parent
constexpr DWORD UIF_ITEM_DISABLED = 0x10000;

// Links.
constexpr DWORD UIF_LINK_NEXT = 0x20000;      // the next sibling, wrapping
constexpr DWORD UIF_LINK_PREVIOUS = 0x20001;  // the previous sibling, wrapping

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

// The parameter of a notification; code-specific words follow in the sender's record.
struct SUIFNotify {
    DWORD code;
    CItem* sender;
};

struct SUIFItemType {
    const WCHAR* name;
    ItemProc procedure;
};

// The registered type of the name (exact, case-sensitive), or null.
const SUIFItemType* FindItemType(const WCHAR* name);

int DefaultItemProc(CItem* item, DWORD message, void* parameter, void* user);
int RootItemProc(CItem* item, DWORD message, void* parameter, void* user);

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
    // By id.
    const std::map<WORD, CItem*>& GetChildren() const { return m_Children; }
    void DeleteChildren();

    // The position relative to the parent; the absolute positions of the subtree follow.
    bool SetPosition(INT x, INT y);
    // False (logged) for a negative side.
    bool SetSize(INT width, INT height);
    bool Enable(bool enable);
    // Disabled by its own flag, or by a disabled parent unless it keeps itself enabled.
    bool IsDisabled() const;
    bool SetInputLevel(INT level);
    // Null restores the default procedure.
    bool SetProcedure(ItemProc procedure);
    bool SetUserData(void* data);

    // The item's procedure with its own user data; the parent's with the parent's (0 without one).
    int SendMessage(DWORD message, void* parameter);
    int SendToParent(DWORD message, void* parameter);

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
};

}  // namespace GsUIF
