/*
 * Keeps the tree of user interface items and gives them their default behaviour. An item owns its
 * children in a map ordered by id, and messages go to its procedure with its user data;
 * notifications that the default procedure doesn't answer climb to the parent. Arrow keys become a
 * neighbour search along links, siblings or a walk of the tree, and the control shared by the
 * items then moves the focus. Handlers may delete items at such moments, so code that goes on
 * afterwards holds a CItemWatch and tests it first.
 */
#include "Common/UserInterface/GsUIFItem.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/GsUIFForms.h"
#include "Common/UserInterface/GsUIFScrollBar.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"

namespace GsUIF {

namespace {

constexpr HRESULT kNotAttached = MakeHr(0x80040203);
constexpr HRESULT kIdTaken = MakeHr(0x80071392);
// Ids are WORDs, so there are 65536 of them; a chain of links that takes this many steps has come
// back to an id it already visited.
constexpr DWORD kMaxLinkSteps = 65536;

constexpr SUIFItemType kItemTypes[] = {
    {u"root", RootItemProc},           {u"Item", DefaultItemProc}, {u"Button", ButtonItemProc},
    {u"ScrollBar", ScrollBarItemProc}, {u"Radio", RadioItemProc},  {u"Edit", EditItemProc},
};

// Takes the caller's location, so the log names the place that failed and not this helper.
bool Fail(const SSrcLoc* location) {
    Log(location, LOG_ERROR, u"error");
    return false;
}

DWORD LinkOf(const SUIFItemDesc& desc, DWORD mode) {
    switch (mode) {
        case 0:
            return desc.linkUp;
        case 1:
            return desc.linkDown;
        case 2:
            return desc.linkLeft;
        default:
            return desc.linkRight;
    }
}

// The sibling after the item in id order, or null.
CItem* NextSibling(const CItem* item) {
    const CItem* parent = item->GetParent();
    if (!parent) return nullptr;
    const auto& children = parent->GetChildren();
    const auto it = children.upper_bound(item->GetDesc().id);
    return it == children.end() ? nullptr : it->second;
}

}  // namespace

const SUIFItemType* FindItemType(const WCHAR* name) {
    if (!name) return nullptr;
    for (const SUIFItemType& type : kItemTypes) {
        // Compares the text, not the pointers, and is case sensitive.
        if (std::u16string_view(type.name) == name) return &type;
    }
    return nullptr;
}

int DefaultItemProc(CItem* item, DWORD message, void* parameter, void*) {
    switch (message) {
        case UIF_MSG_CREATE:
            return 1;
        case UIF_MSG_INPUT: {
            const auto* input = static_cast<const SUIFInputMsg*>(parameter);
            if (!input) return 0;
            // Fetched before the notification, because the item can't be asked for it once a
            // handler has deleted it.
            CControl* control = item->GetControl();
            CItemWatch watch(item);
            SUIFInputNotify notify{{UIF_NOTIFY_INPUT, item}, *input};
            if (item->SendToParent(UIF_MSG_NOTIFY, &notify) != 0 || !watch || !control) return 0;
            // The index is the mode number LinkOf expects, so the order matters. Only the first
            // match is acted on: with up and left both down, up wins. Left alone is mode 2, passed
            // on as 2 << 8 = 0x200.
            static constexpr ULONGLONG kArrows[] = {INPUT_UP, INPUT_DOWN, INPUT_LEFT, INPUT_RIGHT};
            for (DWORD mode = 0; mode < 4; ++mode) {
                if (!(input->pressedOrRepeat & kArrows[mode])) continue;
                CItem* const found = item->FindNeighbour(UIF_FIND_ARROWS | mode << 8);
                CItemWatch watch(found);
                CItem* target = found;
                AdjustFocusTarget(item, mode << 8, &target);
                // A target deleted by the adjustment and not replaced is no target.
                if (target == found && !watch) target = nullptr;
                control->SetFocusItem(target, 0);
                break;
            }
            return 0;
        }
        case UIF_MSG_HIT_TEST: {
            const auto* point = static_cast<const SUIFPoint*>(parameter);
            if (!point) return 0;
            const INT left = item->GetAbsoluteX(), top = item->GetAbsoluteY();
            const SUIFItemDesc& desc = item->GetDesc();
            // The right and bottom edges are outside: with left 100 and width 50, x 149 hits and
            // 150 doesn't. A width or height of 0 is never hit.
            return point->x >= left && point->y >= top && point->x < left + desc.width &&
                   point->y < top + desc.height;
        }
        case UIF_MSG_NOTIFY:
        case UIF_MSG_FOCUS_OFFER:
        case UIF_MSG_FOCUS_ADJUST:
            // Each level with this procedure passes the message further up, until another
            // procedure answers or an item without a parent gives 0.
            return item->SendToParent(message, parameter);
        case UIF_MSG_QUERY:
            if (parameter) *static_cast<WORD*>(parameter) = 0;
            return 1;
        default:
            return 0;
    }
}

int RootItemProc(CItem* item, DWORD message, void* parameter, void*) {
    switch (message) {
        case UIF_MSG_CREATE:
        case UIF_MSG_HIT_TEST:
            return 1;  // the root covers everything
        case UIF_MSG_QUERY:
            if (parameter) *static_cast<WORD*>(parameter) = 0;
            return 1;
        case UIF_MSG_INPUT: {
            const auto* input = static_cast<const SUIFInputMsg*>(parameter);
            CItem* first = item->GetFirstChild();
            CControl* control = item->GetControl();
            if (!input || !first || !control) return 0;
            const DWORD keys = input->pressedOrRepeat;
            SUIFFocusOffer offer{};
            // Down or right enters at the first child or, if that can't take the focus, searches
            // on from it; up or left searches backwards from it. Down and right are tested first,
            // so they win over opposite keys.
            if (keys & (INPUT_DOWN | INPUT_RIGHT)) {
                offer.vertical = (keys & INPUT_DOWN) ? 1 : 0;
                offer.target =
                    first->IsVisible() ? first : first->FindNeighbour(UIF_FIND_ARROWS | UIF_FIND_WALK);
            } else if (keys & (INPUT_UP | INPUT_LEFT)) {
                offer.backward = 1;
                offer.vertical = (keys & INPUT_UP) ? 1 : 0;
                offer.target = first->FindNeighbour(UIF_FIND_ARROWS | UIF_FIND_PREVIOUS);
            } else {
                return 0;
            }
            if (!offer.target) return 0;
            CItem* const offered = offer.target;
            CItemWatch watch(offered);
            // The handlers may put another item into offer.target, which is why the record is read
            // again afterwards.
            offered->SendMessage(UIF_MSG_FOCUS_OFFER, &offer);
            // An offered item deleted by the handlers and not replaced is no target.
            if (offer.target == offered && !watch) offer.target = nullptr;
            control->SetFocusItem(offer.target, 0);
            return 0;
        }
        default:
            return 0;
    }
}

// The parent's handlers may replace the target in the record, even with null, and the result is
// copied back. Without a parent the target stays as it was.
void AdjustFocusTarget(CItem* item, DWORD direction, CItem** target) {
    if (!item || !target) return;
    SUIFFocusAdjust adjust{direction, *target, item};
    item->SendToParent(UIF_MSG_FOCUS_ADJUST, &adjust);
    *target = adjust.target;
}

// Registers its own address with the control, so a watch must stay where it was built. An item
// without a control is not registered.
CItemWatch::CItemWatch(CItem* item) : m_pItem(item), m_pControl(item ? item->GetControl() : nullptr) {
    if (m_pControl) m_pControl->m_Watches.push_back(this);
}

CItemWatch::~CItemWatch() {
    if (!m_pControl) return;
    auto& watches = m_pControl->m_Watches;
    // Searched from the back, since watches on the stack end in reverse order and this one is
    // usually last. For the last of 3, it.base() is the end, and std::next(it).base() points at
    // element 2 itself, as erase needs.
    const auto it = std::find(watches.rbegin(), watches.rend(), this);
    if (it != watches.rend()) watches.erase(std::next(it).base());
}

void CItemFocus::Store(INT id) {
    // Stored ids lie between 0 and 65535, so the -1 from Clear can't be mistaken for one.
    if (!m_Locked) m_Id = id & 0xFFFF;
}

void CItemFocus::Clear() {
    if (!m_Locked) m_Id = -1;
}

CItem::~CItem() {
    // The order matters. IsDying must already be true while handlers run, and the focus is dropped
    // while the procedure and user data are still in place. The destroy message comes after that,
    // since it is where a form is deleted.
    m_Dying = true;
    if (HasFocus()) m_pControl->SetFocusItem(nullptr, 0);
    m_Procedure(this, UIF_MSG_DESTROY, nullptr, m_pUserData);
    // Children deleted next may still send messages to this item, and its own procedure has
    // already been told to clean up.
    m_Procedure = DefaultItemProc;
    DeleteChildren();
    if (m_pParent) m_pParent->m_Children.erase(m_Desc.id);
    // Whatever the handlers answered, nothing may point here any more.
    if (m_pControl) m_pControl->InrForget(this);
}

// The child belongs to this item only after S_OK. Each failure returns before the child is
// changed, so the caller still owns it then.
HRESULT CItem::AddChild(CItem* child) {
    if (!m_pControl) return LogHr(kNotAttached, SRC_LOC, LOG_ERROR, u"error");
    if (!child || child == this || child->m_pControl || child->m_pParent)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (m_Children.count(child->m_Desc.id)) return LogHr(kIdTaken, SRC_LOC, LOG_ERROR, u"error");
    try {
        m_Children.emplace(child->m_Desc.id, child);
    } catch (const std::bad_alloc&) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    child->m_pParent = this;
    // Must be set before PropagateEnable, which works out the child's own state from it.
    child->m_InheritedDisabled = IsDisabled();
    child->PropagateEnable();
    child->UpdateAbsolutePosition();
    return S_OK;
}

CItem* CItem::FindChild(WORD id) const {
    const auto it = m_Children.find(id);
    return it == m_Children.end() ? nullptr : it->second;
}

CItem* CItem::GetFirstChild() const {
    return m_Children.empty() ? nullptr : m_Children.begin()->second;
}

CItem* CItem::GetChild(WORD n) const {
    if (n >= m_Children.size()) return nullptr;
    return std::next(m_Children.begin(), n)->second;
}

void CItem::DeleteChildren() {
    // Each child takes itself out of the set as it goes.
    while (!m_Children.empty())
        delete m_Children.begin()->second;
}

bool CItem::SetPosition(INT x, INT y) {
    m_Desc.x = x;
    m_Desc.y = y;
    UpdateAbsolutePosition();
    return true;
}

bool CItem::SetSize(INT width, INT height) {
    if (width < 0 || height < 0) return Fail(SRC_LOC);
    m_Desc.width = width;
    m_Desc.height = height;
    return true;
}

// The flag is set before the focus is dropped, so handlers already find the item disabled. They
// may also delete it, and then the children must not be touched.
bool CItem::Enable(bool enable) {
    if (enable) {
        m_Desc.flags &= ~UIF_ITEM_DISABLED;
    } else {
        m_Desc.flags |= UIF_ITEM_DISABLED;
        CItemWatch self(this);
        KillFocus();
        if (!self) return true;
    }
    PropagateEnable();
    return true;
}

// UIF_ITEM_KEEP_ENABLED shields an item only from a disabled parent; its own UIF_ITEM_DISABLED
// still counts.
bool CItem::IsDisabled() const {
    return (m_Desc.flags & UIF_ITEM_DISABLED) ||
           (!(m_Desc.flags & UIF_ITEM_KEEP_ENABLED) && m_InheritedDisabled);
}

bool CItem::IsInputLevelActive() const {
    return m_pControl && m_pControl->IsLevelActive(m_InputLevel, m_Desc.exclusive != 0);
}

// Says whether the item can take the focus now, not whether it is drawn.
bool CItem::IsVisible() const {
    return (m_Desc.flags & UIF_ITEM_FOCUSABLE) && !IsDisabled() && IsInputLevelActive();
}

// Ancestors count, because an item's destructor deletes its children as well.
bool CItem::IsDying() const {
    for (const CItem* item = this; item; item = item->m_pParent) {
        if (item->m_Dying) return true;
    }
    return false;
}

bool CItem::SetOwnerFlag20(bool on) {
    const bool previous = (m_Desc.flags & UIF_ITEM_OWNER_20) != 0;
    m_Desc.flags = on ? (m_Desc.flags | UIF_ITEM_OWNER_20) : (m_Desc.flags & ~UIF_ITEM_OWNER_20);
    return previous;
}

bool CItem::SetOwnerFlag21(bool on) {
    const bool previous = (m_Desc.flags & UIF_ITEM_OWNER_21) != 0;
    m_Desc.flags = on ? (m_Desc.flags | UIF_ITEM_OWNER_21) : (m_Desc.flags & ~UIF_ITEM_OWNER_21);
    return previous;
}

bool CItem::SetInputLevel(INT level) {
    m_InputLevel = level;
    return true;
}

bool CItem::SetProcedure(ItemProc procedure) {
    // Null becomes the default procedure, since SendMessage calls m_Procedure without a check.
    m_Procedure = procedure ? procedure : DefaultItemProc;
    return true;
}

bool CItem::SetUserData(void* data) {
    m_pUserData = data;
    return true;
}

int CItem::SendMessage(DWORD message, void* parameter) {
    return m_Procedure(this, message, parameter, m_pUserData);
}

int CItem::SendToParent(DWORD message, void* parameter) {
    return m_pParent ? m_pParent->SendMessage(message, parameter) : 0;
}

bool CItem::SetFocus(BYTE fromPointer) {
    if (!m_pControl) return Fail(SRC_LOC);
    return m_pControl->SetFocusItem(this, fromPointer);
}

bool CItem::KillFocus() {
    return HasFocus() && m_pControl->SetFocusItem(nullptr, 0);
}

bool CItem::HasFocus() const {
    return m_pControl && m_pControl->GetFocusItem() == this;
}

bool CItem::BeginCapture() {
    if (!m_pControl) return Fail(SRC_LOC);
    return m_pControl->BeginCapture(this);
}

bool CItem::EndCapture() {
    if (!m_pControl) return Fail(SRC_LOC);
    return m_pControl->EndCapture(this);
}

void CItem::RequestHitTest() {
    if (m_pControl) m_pControl->RequestHitTest();
}

bool CItem::PassesFilters(DWORD filters) const {
    if ((filters & UIF_FIND_FOCUSABLE) && !IsVisible()) return false;
    if ((filters & UIF_FIND_ENABLED) && IsDisabled()) return false;
    if ((filters & UIF_FIND_NOT_SKIPPED) && (m_Desc.flags & UIF_ITEM_SKIPPED)) return false;
    return true;
}

// The low byte of search holds the filters and bits 8 to 11 the mode: 0 to 3 follow the item's own
// link, 4 and 5 go through the siblings, 6 walks the tree. A result of this means the focus stays,
// null that there is no target.
CItem* CItem::FindNeighbour(DWORD search) {
    if (!m_pParent) return nullptr;
    const DWORD filters = search & 0xFF;
    const DWORD mode = (search >> 8) & 0xF;
    switch (mode) {
        case 4:
            return FindSibling(filters, true);
        case 5:
            return FindSibling(filters, false);
        case 6:
            return FindInWalk(filters);
        case 0:
        case 1:
        case 2:
        case 3:
            break;
        default:
            return nullptr;
    }
    const DWORD link = LinkOf(m_Desc, mode);
    if (link <= 0xFFFF) {
        CItem* current = m_pParent->FindChild(static_cast<WORD>(link));
        // A rejected sibling passes the search on along its own link in the same direction: if 3
        // links to 5, and 5 fails the filters and links to 7, then 7 is tested next. An id without
        // a sibling ends in null.
        for (DWORD steps = 0; current && !current->PassesFilters(filters); ++steps) {
            if (current == this) return this;
            // Catches a loop that misses the starting item, such as 5 to 7 to 8 and back to 7.
            if (steps >= kMaxLinkSteps) {
                Log(SRC_LOC, LOG_ERROR, u"error");
                return nullptr;
            }
            const DWORD next = LinkOf(current->m_Desc, mode);
            // Special links are obeyed only on the starting item; on a rejected one they end the
            // chain.
            if (next > 0xFFFF) return (filters & UIF_FIND_NO_WRAP) ? nullptr : this;
            current = m_pParent->FindChild(static_cast<WORD>(next));
        }
        return current;
    }
    switch (link) {
        case UIF_LINK_NEXT:
            return FindSibling(filters, true);
        case UIF_LINK_PREVIOUS:
            return FindSibling(filters, false);
        case UIF_LINK_WALK:
            return FindInWalk(filters);
        case UIF_LINK_STAY:
            return this;
        case UIF_LINK_NONE:
            return nullptr;
        default:
            Log(SRC_LOC, LOG_ERROR,
                u"control item %u: link 0x%08x is neither an item id nor a known link; the focus stays",
                static_cast<DWORD>(m_Desc.id), link);
            return nullptr;
    }
}

// Needs a parent, which FindNeighbour has checked. With ids 1, 3, 5 and 9, forward from 5 tries 9,
// then 1 and 3 unless UIF_FIND_NO_WRAP is set, and falls back to the item itself.
CItem* CItem::FindSibling(DWORD filters, bool forward) {
    const auto& siblings = m_pParent->m_Children;
    const auto self = siblings.find(m_Desc.id);
    if (forward) {
        for (auto it = std::next(self); it != siblings.end(); ++it) {
            if (it->second->PassesFilters(filters)) return it->second;
        }
        if (filters & UIF_FIND_NO_WRAP) return nullptr;
        for (auto it = siblings.begin(); it != self; ++it) {
            if (it->second->PassesFilters(filters)) return it->second;
        }
        return this;
    }
    // A reverse iterator made from self refers to the element before it, so the item itself is not
    // tested.
    for (auto it = std::make_reverse_iterator(self); it != siblings.rend(); ++it) {
        if (it->second->PassesFilters(filters)) return it->second;
    }
    if (filters & UIF_FIND_NO_WRAP) return nullptr;
    for (auto it = siblings.rbegin(); it->second != this; ++it) {
        if (it->second->PassesFilters(filters)) return it->second;
    }
    return this;
}

// Goes through the tree depth first: children, then the next sibling, then the next sibling of the
// nearest ancestor that has one. It doesn't wrap, and gives null once the top is reached.
CItem* CItem::FindInWalk(DWORD filters) {
    enum EArrival { kDescended, kSideways, kClimbed };
    CItem* current = nullptr;
    EArrival arrival = kDescended;
    CItem* from = this;
    if (!m_Children.empty()) {
        current = GetFirstChild();
    }
    for (;;) {
        if (!current) {
            // Onwards from `from`: its next sibling, else the next sibling of an ancestor.
            arrival = kSideways;
            current = NextSibling(from);
            while (!current) {
                from = from->m_pParent;
                if (!from || !from->m_pParent) return nullptr;
                current = NextSibling(from);
                arrival = kClimbed;
            }
        }
        const DWORD flags = current->m_Desc.flags;
        // An item with only UIF_ITEM_WALK_FIRST_STOP is passed over when the walk reaches it by
        // climbing out of an earlier branch, but its children are still visited. Reached from a
        // childless sibling or from its parent, it stops the walk.
        const bool stop =
            (flags & UIF_ITEM_WALK_STOP) || ((flags & UIF_ITEM_WALK_FIRST_STOP) && arrival != kClimbed);
        if (stop && current->PassesFilters(filters)) return current;
        if (!current->m_Children.empty()) {
            current = current->GetFirstChild();
            arrival = kDescended;
        } else {
            from = current;
            current = nullptr;
        }
    }
}

void CItem::UpdateAbsolutePosition() {
    // Relies on the parent's position being current, so the parent is done before its children:
    // 100 + 20 gives 120, and a child at 5 then gets 125.
    m_AbsoluteX = (m_pParent ? m_pParent->m_AbsoluteX : 0) + m_Desc.x;
    m_AbsoluteY = (m_pParent ? m_pParent->m_AbsoluteY : 0) + m_Desc.y;
    for (const auto& [id, child] : m_Children)
        child->UpdateAbsolutePosition();
}

void CItem::PropagateEnable() {
    const bool disabled = IsDisabled();
    CItemWatch self(this);
    // Focus handlers may delete children: step by id rather than by iterator.
    for (auto it = m_Children.begin(); it != m_Children.end();) {
        const WORD id = it->first;
        CItem* child = it->second;
        // Set before the focus is dropped, so handlers already see the child as disabled.
        child->m_InheritedDisabled = disabled;
        CItemWatch watch(child);
        if (disabled) child->KillFocus();
        if (watch) child->PropagateEnable();
        if (!self) return;
        // Works even if the child with this id has gone: with children 2, 4 and 6, and 4 deleted
        // by a handler, upper_bound(4) still finds 6.
        it = m_Children.upper_bound(id);
    }
}

}  // namespace GsUIF
