// The windowless control manager: it decides which on-screen item has the focus and hands the
// frame's input to it. Input levels let a screen take the input for itself while it is open:
// the task controller raises the global level when a new scene root takes over and lowers it
// when the scene below comes back.
#pragma once

#include <vector>

#include "Common/UserInterface/GsUIFItem.h"

namespace GsUIF {

// The frame's mouse-wheel movement and the system's wheel scroll lines.
struct SWheelState {
    INT notches;
    DWORD scrollLines;
};

// What the manager reads of the input state in a frame.
struct SUIFFrameInput {
    INT mouseX;
    INT mouseY;
    DWORD idleTime;
    SUIFInputMsg masks;  // the low 32 bits of the four action masks
};

// An "Item" over the whole screen with automatic previous and next links, the procedure (null:
// the default one) and user data, at input level -1. E_INVALIDARG for a null out or control.
HRESULT CreatePlainItem(CItem** out, CControl* control, CItem* parent, WORD id, DWORD data0, DWORD data1,
                        ItemProc procedure, void* user, DWORD flags);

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
    CItem* GetFocusItem() const { return m_pFocus; }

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

    // Moves the focus (null clears it); an item that can't take focus clears it too. The old
    // item's parent and the old item may refuse (false, focus kept); a refusal by the new item's
    // parent or the new item leaves nothing focused (false). False (logged) for a foreign item.
    bool SetFocusItem(CItem* item, BYTE fromPointer);
    // While captured, pointer moves no longer move the focus. Only for the focused item.
    bool BeginCapture(CItem* item);
    bool EndCapture(CItem* item);
    bool IsCaptured() const { return m_Capture != 0; }
    void RequestHitTest() { m_HitTestRequest = 1; }
    // The outermost item that can take input along the first branch (in id order) that the
    // point hits, or null.
    CItem* FindItemAt(CItem* item, INT x, INT y, INT depth);

    // The owner's counter when owner is set, else the global counter.
    INT GetInputLevel(BYTE owner) const;
    // A null token raises or lowers the global counter; a token (which must be the current level
    // owner's) the owner counter. Refused with an "error" line and false: a foreign token, a
    // counter at its maximum on push, a counter at 0 on pop.
    bool PushInputLevel(const DWORD* token);
    bool PopInputLevel(const DWORD* token);
    // E_INVALIDARG for a null out, 0x8000000A when a token exists; the counter is kept.
    HRESULT CreateLevelOwner(DWORD** out);
    // 1 for null (nothing done), 0 for the owner's token, E_INVALIDARG for another.
    HRESULT ReleaseLevelOwner(DWORD* token);
    bool IsLevelActive(INT level, bool exclusive) const;

    // The frame's input dispatch, called first in every task-controller frame: pointer phase,
    // wheel, input. skipPointer: the cursor glides, so the pointer phase is left out.
    void Dispatch(const SUIFFrameInput& input, const SWheelState& wheel, bool skipPointer);

private:
    friend class CItem;
    friend class CItemWatch;

    INT* InrCounter(const DWORD* token);
    void InrDropInactiveFocus();
    // An item is going: no pointer to it stays behind.
    void InrForget(const CItem* item);

    CItem* m_pRoot = nullptr;
    CItem* m_pFocus = nullptr;
    BYTE m_Capture = 0;
    BYTE m_HitTestRequest = 0;
    DWORD m_FocusSerial = 0;  // counts focus changes, so that nested changes are seen
    INT m_GlobalLevel = 0;
    INT m_OwnerLevel = 0;
    DWORD* m_pLevelOwner = nullptr;
    std::vector<CItemWatch*> m_Watches;
};

}  // namespace GsUIF

// The windowless control manager that the task controller feeds every frame.
extern GsUIF::CControl g_UIControl;
