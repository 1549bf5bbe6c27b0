#include "Common/UserInterface/GsUIFControl.h"

#include <climits>
#include <new>

#include "Lib/app/Log.h"

namespace GsUIF {

namespace {

constexpr HRESULT kTypeNotFound = MakeHr(0x80070490);
constexpr INT kScreenWidth = 800;
constexpr INT kScreenHeight = 600;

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
    root->m_Procedure = RootItemProc;
    root->m_Desc.width = kScreenWidth;
    root->m_Desc.height = kScreenHeight;
    root->m_pControl = this;
    m_pRoot = root;
    return true;
}

void CControl::Release() {
    delete m_pRoot;
    m_pRoot = nullptr;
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
    item->m_InputLevel = parent ? parent->m_InputLevel : m_GlobalLevel;
    item->m_Procedure = itemType->procedure;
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
    item->m_pControl = this;
    return S_OK;
}

bool CControl::DeleteItem(CItem* item) {
    if (!item) return false;
    // The root goes only with the control's release.
    if (item == m_pRoot || !ContainsItem(item)) {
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
    return true;
}

bool CControl::PopInputLevel(const DWORD* token) {
    INT* counter = InrCounter(token);
    if (!counter || *counter <= 0) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    --*counter;
    return true;
}

bool CControl::Update(CInputPlus* input, const SWheelState* wheel, DWORD, bool) {
    if (!input || !wheel) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // No items yet: nothing takes the input.
    return true;
}

}  // namespace GsUIF
