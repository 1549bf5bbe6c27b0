/*
 * Keeps a tree of items under one root, tracks which item has the focus and sends it each frame's
 * pointer, wheel and button input. Init must have made the root before items can be created or
 * attached. Dispatch finds the item under the pointer with FindItemAt and passes it to
 * SetFocusItem, then sends the messages to whatever is focused by then. Message handlers may
 * delete items or move the focus at any step, so pointers held across a message are kept in
 * CItemWatch objects, which InrForget clears.
 */
#include "Common/UserInterface/GsUIFControl.h"

#include <climits>
#include <new>

#include "Lib/app/Log.h"

namespace GsUIF {

namespace {

constexpr HRESULT kTypeNotFound = MakeHr(0x80070490);
constexpr HRESULT kOwnerExists = MakeHr(0x8000000A);
constexpr INT kScreenWidth = 800;
constexpr INT kScreenHeight = 600;

// Compares addresses only and never reads through item, so DeleteItem can ask this before it calls
// a method on the pointer.
bool Contains(const CItem* tree, const CItem* item) {
    if (tree == item) return true;
    for (const auto& [id, child] : tree->GetChildren()) {
        if (Contains(child, item)) return true;
    }
    return false;
}

}  // namespace

CControl::~CControl() {
    Release();
}

bool CControl::Init() {
    Release();
    CItem* root = new (std::nothrow) CItem;
    if (!root) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    root->m_pType = FindItemType(u"root");
    // The root bypasses CreateItem: it gets its procedure here and is sent no create message.
    root->m_Procedure = RootItemProc;
    root->m_Desc.width = kScreenWidth;
    root->m_Desc.height = kScreenHeight;
    root->m_pControl = this;
    m_pRoot = root;
    return true;
}

void CControl::Release() {
    CItem* root = m_pRoot;
    // Cleared before the delete, so code that runs while the tree is destroyed finds no root:
    // ContainsItem answers false and attaching without a parent fails.
    m_pRoot = nullptr;
    delete root;
    m_pFocus = nullptr;
    m_Capture = 0;
    m_HitTestRequest = 0;
    delete m_pLevelOwner;
    m_pLevelOwner = nullptr;
    m_GlobalLevel = 0;
    m_OwnerLevel = 0;
}

HRESULT CControl::CreateItem(CItem** out, CItem* parent, const WCHAR* type, const SUIFItemDesc* desc,
                             void* parameter) {
    if (!out || !desc) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const SUIFItemType* itemType = FindItemType(type);
    if (!itemType) return LogHr(kTypeNotFound, SRC_LOC, LOG_ERROR, u"error : type \"%s\"", type);
    CItem* item = new (std::nothrow) CItem;
    if (!item) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    item->m_Desc = *desc;
    item->m_pType = itemType;
    // The level is a copy taken now. An item made at global level 0 stops matching once the
    // counter is pushed to 1 and matches again after the pop.
    item->m_InputLevel = parent ? parent->m_InputLevel : m_GlobalLevel;
    item->m_Procedure = itemType->procedure;
    // Attaching comes before the create message, so the handler already finds the item's parent
    // and control in place.
    HRESULT hr = AttachItem(parent, item);
    if (FAILED(hr)) {
        delete item;
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    if (item->SendMessage(UIF_MSG_CREATE, parameter) == 0) {
        delete item;
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    *out = item;
    return S_OK;
}

HRESULT CControl::AttachItem(CItem* parent, CItem* item) {
    if (!item || !item->m_pType || (parent && parent->m_pControl != this))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CItem* target = parent ? parent : m_pRoot;
    if (!target) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HRESULT hr = target->AddChild(item);
    if (FAILED(hr)) return hr;
    // Set only once AddChild has succeeded, so a failed attach doesn't tie the item to this
    // control.
    item->m_pControl = this;
    return S_OK;
}

bool CControl::DeleteItem(CItem* item) {
    if (!item) return false;
    // The root goes only with the control's release; an item already being destroyed goes with
    // its own destruction.
    if (item == m_pRoot || !ContainsItem(item) || item->IsDying()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    delete item;
    return true;
}

bool CControl::ContainsItem(const CItem* item) const {
    return m_pRoot && item && Contains(m_pRoot, item);
}

INT CControl::GetInputLevel(BYTE owner) const {
    return owner ? m_OwnerLevel : m_GlobalLevel;
}

INT* CControl::InrCounter(const DWORD* token) {
    // Null has to be tested first: without a level owner m_pLevelOwner is null too, and the
    // comparison below would pick the owner counter.
    if (!token) return &m_GlobalLevel;
    if (token != m_pLevelOwner) return nullptr;
    return &m_OwnerLevel;
}

bool CControl::PushInputLevel(const DWORD* token) {
    INT* counter = InrCounter(token);
    if (!counter || *counter == INT_MAX) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    ++*counter;
    // The new level may have shut out the focused item, which must not go on receiving input.
    InrDropInactiveFocus();
    return true;
}

bool CControl::PopInputLevel(const DWORD* token) {
    INT* counter = InrCounter(token);
    // Keeps the counters from going below 0, so they never reach -1, the level that IsLevelActive
    // accepts at any time.
    if (!counter || *counter <= 0) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    --*counter;
    InrDropInactiveFocus();
    return true;
}

void CControl::InrDropInactiveFocus() {
    if (m_pFocus && !m_pFocus->IsInputLevelActive()) m_pFocus->KillFocus();
}

HRESULT CControl::CreateLevelOwner(DWORD** out) {
    if (!out) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (m_pLevelOwner) return LogHr(kOwnerExists, SRC_LOC, LOG_ERROR, u"error");
    // Only the address serves as the token; the number stored there is not read here.
    m_pLevelOwner = new (std::nothrow) DWORD(0);
    if (!m_pLevelOwner) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    *out = m_pLevelOwner;
    return S_OK;
}

HRESULT CControl::ReleaseLevelOwner(DWORD* token) {
    if (!token) return 1;
    if (token != m_pLevelOwner) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // m_OwnerLevel is left alone: if it stood at 2, the next owner starts at 2.
    delete m_pLevelOwner;
    m_pLevelOwner = nullptr;
    return S_OK;
}

// An existing owner shuts out all non-exclusive levels except -1. With the global level at 1 and
// an owner at level 0, (1, false) is inactive and (0, true) active; once the owner is released, it
// is the other way round.
bool CControl::IsLevelActive(INT level, bool exclusive) const {
    if (level == -1) return true;
    if (m_pLevelOwner) return exclusive && level == m_OwnerLevel;
    return !exclusive && level == m_GlobalLevel;
}

bool CControl::SetFocusItem(CItem* item, BYTE fromPointer) {
    if (item && item->m_pControl != this) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // A hidden or dying item is treated as null from here on, so the call then returns true if the
    // focus could be cleared.
    if (item && (!item->IsVisible() || item->IsDying())) item = nullptr;
    if (item == m_pFocus) return true;
    // Capture ends even if one of the handlers below refuses the change.
    m_Capture = 0;
    // Handlers may delete either item or move the focus themselves while they are told: each
    // step looks again. A handler that focused another item has the last word; a focus merely
    // cleared on the way (a deleted item) does not stop this change.
    const DWORD serial = ++m_FocusSerial;
    // If this call took serial 5 and a handler focuses another item, the serial becomes 6 with
    // m_pFocus set, and this call gives up. It then returns true only if the focus ended up on the
    // item it wanted.
    auto overtaken = [&] { return serial != m_FocusSerial && m_pFocus; };
    CItemWatch next(item);
    CItemWatch previous(m_pFocus);
    // m_pFocus still names the old item while the handlers run; it is changed only at the end,
    // which is why a refusal here can simply return.
    if (CItem* old = previous.Get()) {
        if (old->m_pParent) {
            SUIFFocusNotify notify{{UIF_NOTIFY_FOCUS_LEAVING, old}, item, 0};
            if (old->SendToParent(UIF_MSG_NOTIFY, &notify) != 0) return false;
            if (overtaken()) return m_pFocus == next.Get();
        }
        // The parent's handler may have deleted the old item, so the watch is tested again before
        // the message.
        if (previous && previous.Get()->SendMessage(UIF_MSG_FOCUS_LOST, next.Get()) != 0) return false;
        if (overtaken()) return m_pFocus == next.Get();
    }
    CItem* target = next.Get();
    if (!target) {
        m_pFocus = nullptr;
        return !item;  // false when the new item went while the old one was told
    }
    bool refused = false;
    if (target->m_pParent) {
        SUIFFocusNotify notify{{UIF_NOTIFY_FOCUS_ARRIVING, target}, previous.Get(), fromPointer};
        refused = target->SendToParent(UIF_MSG_NOTIFY, &notify) != 0;
        if (overtaken()) return m_pFocus == next.Get();
    }
    if (!refused && next) {
        SUIFFocusGained gained{previous.Get(), fromPointer};
        refused = next.Get()->SendMessage(UIF_MSG_FOCUS_GAINED, &gained) != 0;
        if (overtaken()) return m_pFocus == next.Get();
    }
    if (refused || !next) {
        // The old item has already been told that it lost the focus, so a late refusal clears the
        // focus instead of giving it back.
        m_pFocus = nullptr;
        return false;
    }
    m_pFocus = next.Get();
    return true;
}

bool CControl::BeginCapture(CItem* item) {
    if (!item || item != m_pFocus) return false;
    m_Capture = 1;
    return true;
}

bool CControl::EndCapture(CItem* item) {
    if (!item || item != m_pFocus) return false;
    m_Capture = 0;
    return true;
}

CItem* CControl::FindItemAt(CItem* item, INT x, INT y, INT depth) {
    if (!item) return nullptr;
    SUIFPoint point{x, y};
    CItemWatch self(item);
    // The handler may delete the item it is asked about, so a hit counts only while the watch
    // still holds it.
    if (item->SendMessage(UIF_MSG_HIT_TEST, &point) == 0 || !self) return nullptr;
    CItem* result = nullptr;
    // Hit-test handlers may delete items: step by id rather than by iterator.
    auto& children = item->m_Children;
    for (auto it = children.begin(); it != children.end();) {
        const WORD id = it->first;
        CItemWatch child(it->second);
        if (child.Get()->SendMessage(UIF_MSG_HIT_TEST, &point) != 0 && child) {
            result = FindItemAt(child.Get(), x, y, depth + 1);
            if (result) {
                // On the way back up, a visible child replaces the deeper result. With A holding B
                // and both hit and visible, the root's call returns A; if A isn't visible, B stays
                // the answer.
                if (child && child.Get()->IsVisible()) result = child.Get();
                break;
            }
        }
        // The children map belongs to the item, so it must not be touched once the item is gone.
        if (!self) return nullptr;
        // Searching by key works even if the child just asked was deleted: with ids 3 and 7,
        // removing 3 still leads on to 7.
        it = children.upper_bound(id);
    }
    if (!result && self && item->IsVisible()) result = item;
    return result;
}

// Focus and capture fall together, since a capture is only meaningful for a focused item.
void CControl::InrForget(const CItem* item) {
    if (m_pFocus == item) {
        m_pFocus = nullptr;
        m_Capture = 0;
    }
    for (CItemWatch* watch : m_Watches) {
        if (watch->m_pItem == item) watch->m_pItem = nullptr;
    }
}

void CControl::Dispatch(const SUIFFrameInput& input, const SWheelState& wheel, bool skipPointer) {
    const bool request = m_HitTestRequest != 0;
    // Cleared before any message is sent, so a request made by a handler during this frame counts
    // for the next one.
    m_HitTestRequest = 0;
    const bool clickHeld = (input.masks.held & 0x7) != 0;
    // A resting mouse with no button held and no request leaves the focus alone, so it can't pull
    // it back from an item focused by other means.
    if ((input.idleTime == 0 || clickHeld || request) && !skipPointer) {
        BYTE inside = 1;
        if (!m_Capture) {
            CItem* target = FindItemAt(m_pRoot, input.mouseX, input.mouseY, 0);
            if (target != m_pFocus) SetFocusItem(target, 1);
        } else if (m_pFocus) {
            SUIFPoint point{input.mouseX, input.mouseY};
            // Under capture the focus stays put, and the item is told whether the pointer still
            // hits it.
            inside = m_pFocus->SendMessage(UIF_MSG_HIT_TEST, &point) != 0;
        }
        if (m_pFocus) {
            SUIFPointerMsg pointer{input.mouseX, input.mouseY, inside};
            m_pFocus->SendMessage(UIF_MSG_POINTER, &pointer);
        }
    }
    // Each step looks up its target again: the last one may have moved the focus.
    if (wheel.notches != 0) {
        CItem* target = m_pFocus ? m_pFocus : m_pRoot;
        SUIFWheelMsg message{wheel.notches, wheel.scrollLines};
        if (target) target->SendMessage(UIF_MSG_WHEEL, &message);
    }
    const SUIFInputMsg& masks = input.masks;
    if (masks.held | masks.pressed | masks.pressedOrRepeat | masks.released) {
        CItem* target = m_pFocus ? m_pFocus : m_pRoot;
        // Unlike the wheel message above, button input is held back from an item that is disabled
        // or whose level is inactive.
        if (target && !target->IsDisabled() && target->IsInputLevelActive()) {
            // The handler gets a copy, so whatever it writes there doesn't reach the caller's
            // input record.
            SUIFInputMsg message = masks;
            target->SendMessage(UIF_MSG_INPUT, &message);
        }
    }
}

HRESULT CreatePlainItem(CItem** out, CControl* control, CItem* parent, WORD id, DWORD data0, DWORD data1,
                        ItemProc procedure, void* user, DWORD flags) {
    if (!out || !control) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    SUIFItemDesc desc{};
    desc.id = id;
    desc.flags = flags;
    desc.width = kScreenWidth;
    desc.height = kScreenHeight;
    desc.linkUp = UIF_LINK_PREVIOUS;
    desc.linkDown = UIF_LINK_NEXT;
    desc.linkLeft = UIF_LINK_PREVIOUS;
    desc.linkRight = UIF_LINK_NEXT;
    desc.data0 = data0;
    desc.data1 = data1;
    CItem* item = nullptr;
    const HRESULT hr = control->CreateItem(&item, parent, u"Item", &desc, nullptr);
    if (FAILED(hr)) return hr;
    // Set after CreateItem returns, so the create message has gone to the "Item" type's own
    // procedure, without the user data.
    if (procedure) item->SetProcedure(procedure);
    item->SetUserData(user);
    // Replaces the level inherited from the parent, so pushes and pops don't shut the item out.
    item->SetInputLevel(-1);
    *out = item;
    return S_OK;
}

}  // namespace GsUIF
