#include "Game/SaveData/PrivateSaveData.h"

#include "Common/SaveControl/GlobalSave.h"
#include "Lib/app/Log.h"

// The game's global blocks (question-and-answer state, owned items, acquired skills, battle
// ranking) join Read and Write with the subsystems that own them; until then the game keeps
// nothing after "OTHR".

HRESULT CGlobalSaveData::Init() {
    LoadGameData();
    return S_OK;
}

HRESULT CGlobalSaveData::LoadGameData() {
    return S_OK;
}

HRESULT CGlobalSaveData::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CGlobalSaveData::Write(IRWFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CGlobalSaveData::Reset() {
    const HRESULT hr = LoadGameData();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (DWORD* bootMovie = FindGlobalVariable(u"nBootMovie")) *bootMovie = 2;
    return S_OK;
}
