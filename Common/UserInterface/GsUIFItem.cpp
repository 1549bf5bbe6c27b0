#include "Common/UserInterface/GsUIFItem.h"

#include <new>
#include <string_view>

#include "Lib/app/Log.h"

namespace GsUIF {

namespace {

constexpr HRESULT kNotAttached = MakeHr(0x80040203);
constexpr HRESULT kIdTaken = MakeHr(0x80071392);

constexpr SUIFItemType kItemTypes[] = {
    {u"root", RootItemProc},
    {u"Item", DefaultItemProc},
};

bool Fail(const SSrcLoc* location) {
    Log(location, LOG_ERROR, u"error");
    return false;
}

}  // namespace

const SUIFItemType* FindItemType(const WCHAR* name) {
    if (!name) return nullptr;
    for (const SUIFItemType& type : kItemTypes) {
        if (std::u16string_view(type.name) == name) return &type;
    }
    return nullptr;
}

int DefaultItemProc(CItem* item, DWORD message, void* parameter, void*) {
    switch (message) {
        case UIF_MSG_CREATE:
            return 1;
        case UIF_MSG_HIT_TEST: {
            const auto* point = static_cast<const SUIFPoint*>(parameter);
            if (!point) return 0;
            const INT left = item->GetAbsoluteX(), top = item->GetAbsoluteY();
            const SUIFItemDesc& desc = item->GetDesc();
            return point->x >= left && point->y >= top && point->x < left + desc.width &&
                   point->y < top + desc.height;
        }
        case UIF_MSG_NOTIFY:
        case UIF_MSG_FOCUS_OFFER:
        case UIF_MSG_FOCUS_ADJUST:
            return item->SendToParent(message, parameter);
        case UIF_MSG_QUERY:
            if (parameter) *static_cast<WORD*>(parameter) = 0;
            return 1;
        default:
            return 0;
    }
}

int RootItemProc(CItem*, DWORD message, void* parameter, void*) {
    switch (message) {
        case UIF_MSG_CREATE:
        case UIF_MSG_HIT_TEST:
            return 1;  // the root covers everything
        case UIF_MSG_QUERY:
            if (parameter) *static_cast<WORD*>(parameter) = 0;
            return 1;
        default:
            return 0;
    }
}

CItem::~CItem() {
    m_Procedure(this, UIF_MSG_DESTROY, nullptr, m_pUserData);
    m_Procedure = DefaultItemProc;
    DeleteChildren();
    if (m_pParent) m_pParent->m_Children.erase(m_Desc.id);
}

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

bool CItem::Enable(bool enable) {
    if (enable) {
        m_Desc.flags &= ~UIF_ITEM_DISABLED;
    } else {
        m_Desc.flags |= UIF_ITEM_DISABLED;
    }
    PropagateEnable();
    return true;
}

bool CItem::IsDisabled() const {
    return (m_Desc.flags & UIF_ITEM_DISABLED) ||
           (!(m_Desc.flags & UIF_ITEM_KEEP_ENABLED) && m_InheritedDisabled);
}

bool CItem::SetInputLevel(INT level) {
    m_InputLevel = level;
    return true;
}

bool CItem::SetProcedure(ItemProc procedure) {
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

void CItem::UpdateAbsolutePosition() {
    m_AbsoluteX = (m_pParent ? m_pParent->m_AbsoluteX : 0) + m_Desc.x;
    m_AbsoluteY = (m_pParent ? m_pParent->m_AbsoluteY : 0) + m_Desc.y;
    for (const auto& [id, child] : m_Children)
        child->UpdateAbsolutePosition();
}

void CItem::PropagateEnable() {
    const bool disabled = IsDisabled();
    for (const auto& [id, child] : m_Children) {
        child->m_InheritedDisabled = disabled;
        child->PropagateEnable();
    }
}

}  // namespace GsUIF
