#include "Common/SaveControl/LocalSaveDeque.h"

#include "Common/Utilitys/MainWindowHandle.h"
#include "Lib/app/Log.h"
#include "Lib/app/MsgBox.h"

HRESULT CLocalSaveDeque::Init(DWORD count, DWORD first, const WCHAR*) {
    if (count == 0 || count > SAVE_SLOT_LIMIT || first == 0 || first >= SAVE_SLOT_LIMIT - count) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : count=%u, first=%u", count, first);
    }
    Clear();
    m_Count = count;
    m_First = first;
    return S_OK;
}

void CLocalSaveDeque::Clear() {
    m_Count = 0;
    m_First = 0;
    m_Used = 0;
}

HRESULT QuickSave(CSSurface*) {
    const HRESULT hr = g_QuickSaveDeque.GetCount() == 0 ? MakeHr(0x80040203) : E_NOTIMPL;
    LogHr(hr, SRC_LOC, LOG_ERROR, u"QuickSave : Save failed! : FileIndex=%u", g_QuickSaveDeque.GetFirst());
    MsgBox(GetMainWindowHandle(), MB_OK | MB_ICONERROR, nullptr, u"クイックセーブできませんでした。[0x%08x]", hr);
    return S_OK;
}

INT GetLatestQuickSave() { return 0; }
