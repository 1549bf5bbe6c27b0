/*
 * Holds the installed save data object and the three pointers through which other code reaches the
 * running game. SetLocalSaveData must have succeeded before LoadLocalSave can fill the object from
 * a slot. ResetLocalGameState needs no installed object and resets whichever pointers are set.
 */
#include "Common/SaveControl/LocalSave.h"

#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Lib/app/Log.h"

CScenarioVariable* g_CurrentLocalVariables = nullptr;
CLocalSceneParam* g_CurrentSceneParam = nullptr;
CAdvTextInfoPack* g_CurrentTextInfoPacks = nullptr;

namespace {

ILocalSaveData* g_installed = nullptr;

}  // namespace

// The object is stored last, so a failing Init or OnInstall leaves the installed one, if any, in
// place.
HRESULT SetLocalSaveData(ILocalSaveData* data) {
    if (!data) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = data->Init();
    if (SUCCEEDED(hr)) hr = data->OnInstall();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    g_installed = data;
    return S_OK;
}

ILocalSaveData* GetLocalSaveData() {
    return g_installed;
}

// The pointers are cleared along with the object because they lead into data it owns.
void ReleaseLocalSaveData() {
    if (g_installed) g_installed->Release();
    g_installed = nullptr;
    g_CurrentLocalVariables = nullptr;
    g_CurrentSceneParam = nullptr;
    g_CurrentTextInfoPacks = nullptr;
}

HRESULT LoadLocalSave(DWORD slot) {
    if (slot == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!g_installed) return LogHr(E_LOCAL_SAVE_NOT_SET, SRC_LOC, LOG_ERROR, u"error");
    WCHAR path[MAX_PATH];
    if (!MakeLocalSavePath(path, slot)) return E_FAIL;
    // The file may have changed since the slot list checked it: its digest is checked again.
    const HRESULT hr = ReadVerifiedLocalSaveFile(path, &g_LocalSaveHeader, nullptr, g_installed);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u not loaded : hr=0x%08x", slot, hr);
    return S_OK;
}

void ResetLocalGameState() {
    if (g_CurrentSceneParam) g_CurrentSceneParam->Reset();
    if (g_CurrentLocalVariables) g_CurrentLocalVariables->Clear();
    if (g_CurrentTextInfoPacks) {
        g_CurrentTextInfoPacks->Reset();
        g_CurrentTextInfoPacks->SetStyleName(u"Normal");
    }
    g_LocalSaveHeader = {};
}
