// The windowless control manager: it decides which on-screen item has the focus and hands the
// frame's input to it. Input levels let a screen take the input for itself while it is open:
// the task controller raises the global level when a new scene root takes over and lowers it
// when the scene below comes back.
#pragma once

#include "Common/UserInterface/GsUIFItem.h"

class CInputPlus;

namespace GsUIF {

// The frame's mouse-wheel movement and the system's wheel scroll lines.
struct SWheelState {
    INT notches;
    DWORD scrollLines;
};

class CControl {
public:
    CControl() = default;
    virtual ~CControl();
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    // Starts afresh: levels back to 0, no level owner, a new tree of only the "root" item, which
    // covers the 800 x 600 screen. False (logged) when the root can't be made.
    bool Init();
    // Deletes the tree; levels back to 0, no level owner.
    void Release();

    CItem* GetRootItem() const { return m_pRoot; }

    // A new item of the registered type under the parent (null: the root), with the description,
    // the parent's input level (the global counter without a parent) and the type's procedure,
    // then sent the create message with the parameter. E_INVALIDARG (null out or description),
    // 0x80070490 (unknown type), E_OUTOFMEMORY, AttachItem's failure, or E_FAIL when the item
    // refuses its creation; a refused item is deleted. Each is logged.
    HRESULT CreateItem(CItem** out, CItem* parent, const WCHAR* type, const SUIFItemDesc* desc,
                       void* parameter);
    // Makes the item a child of the parent (null: the root). E_INVALIDARG for a null or untyped
    // item or a parent of another control; AddChild's failure.
    HRESULT AttachItem(CItem* parent, CItem* item);
    // Deletes the item with its subtree when it lies in this tree; false (logged) otherwise.
    bool DeleteItem(CItem* item);
    bool ContainsItem(const CItem* item) const;

    // The owner's counter when owner is set, else the global counter.
    INT GetInputLevel(BYTE owner) const;
    // A null token raises or lowers the global counter; a token (which must be the current level
    // owner's) the owner counter. Refused with an "error" line and false: a foreign token, a
    // counter at its maximum on push, a counter at 0 on pop.
    bool PushInputLevel(const DWORD* token);
    bool PopInputLevel(const DWORD* token);

    // The frame's input dispatch, called first in every task-controller frame. A null input or
    // wheel state is logged and answers false.
    bool Update(CInputPlus* input, const SWheelState* wheel, DWORD elapsed, bool skipPointer);

private:
    INT* InrCounter(const DWORD* token);

    CItem* m_pRoot = nullptr;
    INT m_GlobalLevel = 0;
    INT m_OwnerLevel = 0;
    DWORD* m_pLevelOwner = nullptr;
};

}  // namespace GsUIF

// The windowless control manager that the task controller feeds every frame.
extern GsUIF::CControl g_UIControl;
