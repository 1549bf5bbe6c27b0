#include "Game/SaveData/PrivateSaveData.h"

#include "Common/SaveControl/GlobalSave.h"
#include "Game/datachar/DataRecords.h"
#include "Lib/app/Log.h"

// The game's global blocks follow "OTHR": the question-and-answer state, the owned items, the
// acquired skills and the battle ranking. The question-and-answer state and the ranking join
// Read and Write with the subsystems that own them.

HRESULT CGlobalSaveData::Init() {
    LoadGameData();
    return S_OK;
}

HRESULT CGlobalSaveData::LoadGameData() {
    m_ItemTable.ReleaseOwnedItems();
    const HRESULT hr = m_ItemTable.LoadFromArchive(DATA_ARCHIVE_NAME, ITEM_DATA_FILE, ITEM_EXPLANATION_FILE);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CGlobalSaveData::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = m_ItemTable.ReadOwnedItems(file->GetHandle());
    if (SUCCEEDED(hr)) hr = m_SkillRegistry.ReadAll(file->GetHandle());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CGlobalSaveData::Write(IRWFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = m_ItemTable.WriteOwnedItems(file->GetHandle());
    if (SUCCEEDED(hr)) hr = m_SkillRegistry.WriteAll(file->GetHandle());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CGlobalSaveData::Reset() {
    const HRESULT hr = LoadGameData();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (DWORD* bootMovie = FindGlobalVariable(u"nBootMovie")) *bootMovie = 2;
    return S_OK;
}

HRESULT CLocalSaveData::Init() {
    m_TextRecord.Clear();
    m_TextRecord.SetCapacity(TEXT_HISTORY_CAPACITY);
    const HRESULT hr = m_TextRecord.SetMaxLineBytes(TEXT_HISTORY_LINE_BYTES);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    CurrentTextHistory = &m_TextRecord;
    return S_OK;
}

void CLocalSaveData::Release() {
    if (CurrentTextHistory == &m_TextRecord) CurrentTextHistory = nullptr;
    m_TextRecord.Clear();
}
