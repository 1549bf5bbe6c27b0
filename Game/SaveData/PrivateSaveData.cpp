#include "Game/SaveData/PrivateSaveData.h"

#include <cstring>
#include <new>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveFile.h"
#include "Common/SaveControl/SaveSync.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Game/datachar/DataRecords.h"
#include "Lib/app/Log.h"

namespace {

constexpr DWORD kLocalTag = MakeSaveTag("LSD_");
constexpr DWORD kSetTag = MakeSaveTag("LSPS");
constexpr DWORD kBlockTag = MakeSaveTag("LSPD");
constexpr DWORD kHistoryTag = MakeSaveTag("LSH_");
constexpr DWORD kHistoryHeadTag = MakeSaveTag("LSHH");

// A part's failure, logged with the part's name.
HRESULT InrPart(HRESULT hr, const SSrcLoc* where, const WCHAR* part) {
    if (FAILED(hr)) return LogHr(hr, where, LOG_ERROR, u"error : save part \"%s\" : hr=0x%08x", part, hr);
    return S_OK;
}

}  // namespace

// ---- CGlobalSaveData

HRESULT CGlobalSaveData::Init() {
    LoadGameData();
    return S_OK;
}

HRESULT CGlobalSaveData::LoadGameData() {
    m_Inquiry.Clear();
    m_ItemTable.ReleaseOwnedItems();
    const HRESULT hr = m_ItemTable.LoadFromArchive(DATA_ARCHIVE_NAME, ITEM_DATA_FILE, ITEM_EXPLANATION_FILE);
    m_Ranking.ClearRanking();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CGlobalSaveData::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = InrPart(m_Inquiry.Read(file), SRC_LOC, u"answers");
    if (SUCCEEDED(hr)) hr = InrPart(m_ItemTable.ReadOwnedItems(file->GetHandle()), SRC_LOC, u"owned items");
    if (SUCCEEDED(hr)) hr = InrPart(m_SkillRegistry.ReadAll(file->GetHandle()), SRC_LOC, u"acquired skills");
    if (SUCCEEDED(hr)) hr = InrPart(m_Ranking.ReadRanking(file->GetHandle()), SRC_LOC, u"battle ranking");
    return hr;
}

HRESULT CGlobalSaveData::Write(IRWFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = InrPart(m_Inquiry.Write(file), SRC_LOC, u"answers");
    if (SUCCEEDED(hr)) hr = InrPart(m_ItemTable.WriteOwnedItems(file->GetHandle()), SRC_LOC, u"owned items");
    if (SUCCEEDED(hr)) hr = InrPart(m_SkillRegistry.WriteAll(file->GetHandle()), SRC_LOC, u"acquired skills");
    if (SUCCEEDED(hr)) hr = InrPart(m_Ranking.WriteRanking(file->GetHandle()), SRC_LOC, u"battle ranking");
    return hr;
}

HRESULT CGlobalSaveData::Reset() {
    const HRESULT hr = LoadGameData();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (DWORD* bootMovie = FindGlobalVariable(u"nBootMovie")) *bootMovie = 2;
    return S_OK;
}

CBattleParam* GetGlobalBattleRanking() {
    auto* global = dynamic_cast<CGlobalSaveData*>(GetGlobalSaveData());
    if (!global) Log(SRC_LOC, LOG_WARNING, u"warning : no global save data : the battle ranking is not kept");
    return global ? &global->GetBattleRanking() : nullptr;
}

// ---- CLocalSavePrivateData

HRESULT CLocalSavePrivateData::Init() {
    Release();
    HRESULT hr = InrPart(m_Variables.Init(LOCAL_VARIABLE_COUNT, &g_LocalVariableNames), SRC_LOC, u"variables");
    if (SUCCEEDED(hr)) hr = InrPart(m_SoundStack.Init(&g_SndManager), SRC_LOC, u"sound stack");
    if (SUCCEEDED(hr)) {
        m_TextRecord.SetCapacity(TEXT_HISTORY_CAPACITY);
        hr = InrPart(m_TextRecord.SetMaxLineBytes(TEXT_HISTORY_LINE_BYTES), SRC_LOC, u"text history");
    }
    if (SUCCEEDED(hr)) hr = InrPart(m_TextInfoPack.SetStyleName(u"Normal"), SRC_LOC, u"text info pack");
    if (FAILED(hr)) return hr;
    m_CharData.SetItemTable(GetItemManager());
    return Reset();
}

void CLocalSavePrivateData::Release() {
    m_Variables.Release();
    ClearParamStackList(&m_ParamStacks);
    m_ObjectManager.Release();
    m_SndManager.Clear();
    m_SoundStack.ClearAll();
    m_TextRecord.Clear();
    m_CharData.ReleaseCharacters();
}

HRESULT CLocalSavePrivateData::Reset() {
    m_Header = {};
    m_SceneParam.Reset();
    m_TextInfoPack.Reset();
    m_Variables.Clear();
    ClearParamStackList(&m_ParamStacks);
    m_TextRecord.Clear();
    HRESULT hr = InrPart(m_ObjectManager.ClearSnapshot(), SRC_LOC, u"screen objects");
    if (SUCCEEDED(hr)) hr = InrPart(m_SndManager.ResetSavedState(), SRC_LOC, u"sound manager");
    m_SoundStack.ReleaseAll();
    m_AdvSaveData.Reset();
    m_CharData.ReleaseCharacters();
    m_Party.Clear();
    return hr;
}

HRESULT CLocalSavePrivateData::CopyFrom(CLocalSavePrivateData* other) {
    if (!other) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (other == this) return S_OK;
    m_Header = other->m_Header;
    HRESULT hr = InrPart(m_SceneParam.CopyFrom(&other->m_SceneParam), SRC_LOC, u"scene parameters");
    if (SUCCEEDED(hr)) {
        m_TextInfoPack.Reset();
        hr = InrPart(m_TextInfoPack.CopyFrom(&other->m_TextInfoPack), SRC_LOC, u"text info pack");
    }
    if (SUCCEEDED(hr)) hr = InrPart(m_Variables.CopyFrom(&other->m_Variables), SRC_LOC, u"variables");
    if (SUCCEEDED(hr)) {
        ClearParamStackList(&m_ParamStacks);
        hr = InrPart(CopyParamStackList(&m_ParamStacks, &other->m_ParamStacks), SRC_LOC, u"parameter stacks");
    }
    if (SUCCEEDED(hr)) hr = InrPart(m_TextRecord.CopyFrom(&other->m_TextRecord), SRC_LOC, u"text history");
    if (SUCCEEDED(hr)) hr = InrPart(m_ObjectManager.CopyFrom(&other->m_ObjectManager), SRC_LOC, u"screen objects");
    if (SUCCEEDED(hr))
        hr = InrPart(m_SndManager.CopyState(&other->m_SndManager, nullptr, nullptr), SRC_LOC, u"sound manager");
    if (SUCCEEDED(hr)) hr = InrPart(m_SoundStack.CopyFrom(&other->m_SoundStack), SRC_LOC, u"sound stack");
    if (SUCCEEDED(hr)) hr = InrPart(m_AdvSaveData.CopyFrom(&other->m_AdvSaveData), SRC_LOC, u"adventure state");
    if (SUCCEEDED(hr)) hr = InrPart(m_CharData.CopyFrom(&other->m_CharData), SRC_LOC, u"characters");
    if (SUCCEEDED(hr)) hr = InrPart(m_Party.CopyFrom(&other->m_Party), SRC_LOC, u"party");
    return hr;
}

HRESULT CLocalSavePrivateData::CopySceneFrom(CLocalSavePrivateData* other) {
    if (!other) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (other == this) return S_OK;
    HRESULT hr = InrPart(m_SceneParam.CopyFrom(&other->m_SceneParam), SRC_LOC, u"scene parameters");
    if (SUCCEEDED(hr)) {
        m_TextInfoPack.Reset();
        hr = InrPart(m_TextInfoPack.CopyFrom(&other->m_TextInfoPack), SRC_LOC, u"text info pack");
    }
    if (SUCCEEDED(hr)) hr = InrPart(m_ObjectManager.CopyFrom(&other->m_ObjectManager), SRC_LOC, u"screen objects");
    if (SUCCEEDED(hr))
        hr = InrPart(m_SndManager.CopyState(&other->m_SndManager, nullptr, nullptr), SRC_LOC, u"sound manager");
    if (SUCCEEDED(hr)) hr = InrPart(m_SoundStack.CopyFrom(&other->m_SoundStack), SRC_LOC, u"sound stack");
    if (SUCCEEDED(hr)) hr = InrPart(m_AdvSaveData.CopyFrom(&other->m_AdvSaveData), SRC_LOC, u"adventure state");
    return hr;
}

HRESULT CLocalSavePrivateData::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HANDLE h = file->GetHandle();
    CSaveSync chunk(h, SAVE_SYNC_READ, u"private block LSPD");
    HRESULT hr = chunk.BeginChunk(kBlockTag, 0).Result();
    if (SUCCEEDED(hr)) hr = InrPart(m_SceneParam.Read(h), SRC_LOC, u"scene parameters");
    if (SUCCEEDED(hr)) hr = InrPart(m_TextInfoPack.Read(h), SRC_LOC, u"text info pack");
    if (SUCCEEDED(hr)) hr = InrPart(m_Variables.Read(h, nullptr), SRC_LOC, u"variables");
    if (SUCCEEDED(hr)) {
        ClearParamStackList(&m_ParamStacks);
        hr = InrPart(CParamAccess3::Read(h, &m_ParamStacks), SRC_LOC, u"parameter stacks");
    }
    if (SUCCEEDED(hr)) hr = InrPart(m_TextRecord.Read(h), SRC_LOC, u"text history");
    if (SUCCEEDED(hr)) hr = InrPart(m_ObjectManager.ReadSaveBlock(h), SRC_LOC, u"screen objects");
    if (SUCCEEDED(hr)) hr = InrPart(m_SndManager.ReadSaveBlock(h, nullptr, nullptr), SRC_LOC, u"sound manager");
    if (SUCCEEDED(hr)) hr = InrPart(m_SoundStack.Read(h), SRC_LOC, u"sound stack");
    if (SUCCEEDED(hr)) hr = InrPart(m_AdvSaveData.Read(file), SRC_LOC, u"adventure state");
    if (SUCCEEDED(hr)) hr = InrPart(m_CharData.ReadSave(file), SRC_LOC, u"characters");
    if (SUCCEEDED(hr)) hr = InrPart(m_Party.Read(file), SRC_LOC, u"party");
    if (SUCCEEDED(hr)) hr = chunk.EndChunk().Result();
    return hr;
}

HRESULT CLocalSavePrivateData::Write(IRWFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HANDLE h = file->GetHandle();
    CSaveSync chunk(h, SAVE_SYNC_WRITE, u"private block LSPD");
    HRESULT hr = chunk.BeginChunk(kBlockTag, 0).Result();
    if (SUCCEEDED(hr)) hr = InrPart(m_SceneParam.Write(h), SRC_LOC, u"scene parameters");
    if (SUCCEEDED(hr)) hr = InrPart(m_TextInfoPack.Write(h), SRC_LOC, u"text info pack");
    if (SUCCEEDED(hr)) hr = InrPart(m_Variables.Write(h, nullptr), SRC_LOC, u"variables");
    if (SUCCEEDED(hr)) hr = InrPart(CParamAccess3::Write(h, &m_ParamStacks), SRC_LOC, u"parameter stacks");
    if (SUCCEEDED(hr)) hr = InrPart(m_TextRecord.Write(h), SRC_LOC, u"text history");
    if (SUCCEEDED(hr)) hr = InrPart(m_ObjectManager.WriteSaveBlock(h), SRC_LOC, u"screen objects");
    if (SUCCEEDED(hr)) hr = InrPart(m_SndManager.WriteSaveBlock(h), SRC_LOC, u"sound manager");
    if (SUCCEEDED(hr)) hr = InrPart(m_SoundStack.Write(h), SRC_LOC, u"sound stack");
    if (SUCCEEDED(hr)) hr = InrPart(m_AdvSaveData.Write(file), SRC_LOC, u"adventure state");
    if (SUCCEEDED(hr)) hr = InrPart(m_CharData.WriteSave(file), SRC_LOC, u"characters");
    if (SUCCEEDED(hr)) hr = InrPart(m_Party.Write(file), SRC_LOC, u"party");
    if (SUCCEEDED(hr)) hr = chunk.EndChunk().Result();
    return hr;
}

// ---- CLocalSavePrivateDataSet

void CLocalSavePrivateDataSet::Release() {
    m_Thumbnail.Release();
    for (CLocalSavePrivateData& block : m_Blocks)
        block.Release();
}

HRESULT CLocalSavePrivateDataSet::Init() {
    Release();
    HRESULT hr = InrPart(CreateThumbnailSurface(&m_Thumbnail), SRC_LOC, u"thumbnail");
    for (DWORD i = 0; i < BLOCK_COUNT && SUCCEEDED(hr); ++i)
        hr = m_Blocks[i].Init();
    return hr;
}

HRESULT CLocalSavePrivateDataSet::CopyFrom(ILocalSavePrivateDataSet* other) {
    auto* set = dynamic_cast<CLocalSavePrivateDataSet*>(other);
    if (!set) return LogHr(E_SAVE_BAD_CAST, SRC_LOC, LOG_ERROR, u"error : not a private data set");
    if (set == this) return S_OK;
    HRESULT hr = InrPart(CopyThumbnailPixels(&m_Thumbnail, &set->m_Thumbnail), SRC_LOC, u"thumbnail");
    for (DWORD i = 0; i < BLOCK_COUNT && SUCCEEDED(hr); ++i)
        hr = m_Blocks[i].CopyFrom(&set->m_Blocks[i]);
    return hr;
}

HRESULT CLocalSavePrivateDataSet::Reset() {
    HRESULT hr = S_OK;
    if (m_Thumbnail.GetWidth() != 0) hr = InrPart(m_Thumbnail.FillArgb(0), SRC_LOC, u"thumbnail");
    for (DWORD i = 0; i < BLOCK_COUNT && SUCCEEDED(hr); ++i)
        hr = m_Blocks[i].Reset();
    return hr;
}

HRESULT CLocalSavePrivateDataSet::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync chunk(file->GetHandle(), SAVE_SYNC_READ, u"private data set LSPS");
    HRESULT hr = chunk.BeginChunk(kSetTag, 0).Result();
    for (DWORD i = 0; i < BLOCK_COUNT && SUCCEEDED(hr); ++i)
        hr = m_Blocks[i].Read(file);
    if (SUCCEEDED(hr)) hr = InrPart(ReadThumbnailBlock(file->GetHandle(), &m_Thumbnail), SRC_LOC, u"thumbnail");
    if (SUCCEEDED(hr)) hr = chunk.EndChunk().Result();
    return hr;
}

HRESULT CLocalSavePrivateDataSet::Write(IRWFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync chunk(file->GetHandle(), SAVE_SYNC_WRITE, u"private data set LSPS");
    HRESULT hr = chunk.BeginChunk(kSetTag, 0).Result();
    for (DWORD i = 0; i < BLOCK_COUNT && SUCCEEDED(hr); ++i)
        hr = m_Blocks[i].Write(file);
    if (SUCCEEDED(hr))
        hr = InrPart(WriteThumbnailBlock(file->GetHandle(), &m_Thumbnail, m_Thumbnail.GetWidth(),
                                         m_Thumbnail.GetHeight()),
                     SRC_LOC, u"thumbnail");
    if (SUCCEEDED(hr)) hr = chunk.EndChunk().Result();
    return hr;
}

HRESULT CLocalSavePrivateDataSet::SetThumbnail(CSSurface* surface) {
    if (!surface) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return CopyThumbnailPixels(&m_Thumbnail, surface);
}

// ---- CLocalSaveHistory

HRESULT CLocalSaveHistory::Init() {
    Release();
    return S_OK;
}

void CLocalSaveHistory::Clear() {
    m_Entries.clear();
    m_Position = 0;
}

ILocalSavePrivateDataSet* CLocalSaveHistory::GetEntry(DWORD n) {
    if (n >= GetCount()) {
        LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : history entry %u of %u", n, GetCount());
        return nullptr;
    }
    return m_Entries[n <= m_Position ? n : n - 1].get();
}

HRESULT CLocalSaveHistory::Add(ILocalSavePrivateDataSet* set) {
    if (!set) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!dynamic_cast<CLocalSavePrivateDataSet*>(set)) return E_SAVE_BAD_CAST;
    return S_OK;
}

HRESULT CLocalSaveHistory::RestoreEntry(ILocalSavePrivateDataSet* set, DWORD n) {
    auto* target = dynamic_cast<CLocalSavePrivateDataSet*>(set);
    if (!target) return E_SAVE_BAD_CAST;
    if (n >= GetCount()) return LogHr(E_CALL_STACK_EMPTY, SRC_LOC, LOG_ERROR, u"error : history entry %u", n);
    const HRESULT hr = target->CopyFrom(m_Entries[n].get());
    if (FAILED(hr)) return hr;
    m_Position = n;
    return S_OK;
}

void CLocalSaveHistory::TrimToLimit() {
    if (m_Limit < 3) m_Limit = 3;
    while (m_Entries.size() > m_Limit) {
        if (m_Entries.size() / 2 < m_Position) {
            m_Entries.erase(m_Entries.begin());
            --m_Position;
        } else {
            m_Entries.pop_back();
        }
    }
}

HRESULT CLocalSaveHistory::AddNewEntry(CLocalSavePrivateDataSet** out) {
    CLocalSavePrivateDataSet* set = nullptr;
    try {
        m_Entries.push_back(std::make_unique<CLocalSavePrivateDataSet>());
        set = m_Entries.back().get();
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : history entry not made");
    } catch (...) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : history entry not made");
    }
    const HRESULT hr = set->Init();
    if (FAILED(hr)) {
        m_Entries.pop_back();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : history entry not ready");
    }
    if (out) *out = set;
    return S_OK;
}

HRESULT CLocalSaveHistory::CopyFrom(ILocalSaveHistory* other) {
    auto* history = dynamic_cast<CLocalSaveHistory*>(other);
    if (!history) return E_SAVE_BAD_CAST;
    if (history == this) return S_OK;
    Clear();
    for (const auto& entry : history->m_Entries) {
        CLocalSavePrivateDataSet* set = nullptr;
        HRESULT hr = AddNewEntry(&set);
        if (SUCCEEDED(hr)) hr = set->CopyFrom(entry.get());
        if (FAILED(hr)) return hr;
    }
    m_Position = history->m_Position;
    return S_OK;
}

HRESULT CLocalSaveHistory::Write(IRWFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync chunk(file->GetHandle(), SAVE_SYNC_WRITE, u"save history LSH_");
    chunk.BeginChunk(kHistoryTag, 0);
    DWORD count = GetCount();
    DWORD position = m_Position;
    chunk.StartCrc().Tag(kHistoryHeadTag, u"tag").Value(count, u"count").Value(position, u"position").Crc(u"CRC");
    HRESULT hr = chunk.Result();
    for (DWORD i = 0; i < count && SUCCEEDED(hr); ++i)
        hr = m_Entries[i]->Write(file);
    if (SUCCEEDED(hr)) hr = chunk.EndChunk().Result();
    return hr;
}

HRESULT CLocalSaveHistory::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync chunk(file->GetHandle(), SAVE_SYNC_READ, u"save history LSH_");
    HRESULT hr = chunk.BeginChunk(kHistoryTag, 0).Result();
    if (FAILED(hr)) return hr;
    DWORD count = 0, position = 0;
    {
        CSaveSync head(file->GetHandle(), SAVE_SYNC_READ, u"save history LSHH");
        head.StartCrc().Tag(kHistoryHeadTag, u"tag").Value(count, u"count").Value(position, u"position");
        head.Crc(u"CRC");
        // A wrong head tag or CRC is a bad record.
        if (head.Result() == E_SAVE_CORRUPT) return E_SAVE_BAD_CHUNK;
        if (FAILED(head.Result())) return head.Result();
    }
    // A position past the entries would point the history outside them.
    if (count > LOCAL_SAVE_HISTORY_MAX || position > count)
        return LogHr(E_SAVE_BAD_CHUNK, SRC_LOC, LOG_ERROR, u"error : save history of %u entries at %u (at most %u)",
                     count, position, LOCAL_SAVE_HISTORY_MAX);
    Clear();
    for (DWORD i = 0; i < count; ++i) {
        CLocalSavePrivateDataSet* set = nullptr;
        hr = AddNewEntry(&set);
        if (SUCCEEDED(hr)) {
            hr = set->Read(file);
            if (FAILED(hr)) m_Entries.pop_back();
        }
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : save history entry %u", i);
    }
    m_Position = position;
    return chunk.EndChunk().Result();
}

// ---- CLocalSaveData

HRESULT CLocalSaveData::Init() {
    HRESULT hr = m_History.Init();
    if (SUCCEEDED(hr)) hr = m_Set.Init();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The current block's parts are the running game's.
    CLocalSavePrivateData& current = m_Set.GetCurrent();
    CurrentSceneParam = &current.GetSceneParam();
    CurrentLocalVariables = &current.GetVariables();
    CurrentTextInfoPacks = &current.GetTextInfoPack();
    CurrentTextHistory = &current.GetTextRecord();
    return S_OK;
}

void CLocalSaveData::Release() {
    CLocalSavePrivateData& current = m_Set.GetCurrent();
    if (CurrentSceneParam == &current.GetSceneParam()) CurrentSceneParam = nullptr;
    if (CurrentLocalVariables == &current.GetVariables()) CurrentLocalVariables = nullptr;
    if (CurrentTextInfoPacks == &current.GetTextInfoPack()) CurrentTextInfoPacks = nullptr;
    if (CurrentTextHistory == &current.GetTextRecord()) CurrentTextHistory = nullptr;
    m_History.Release();
    m_Set.Release();
}

HRESULT CLocalSaveData::StoreHeader(const SLocalSaveHeader* header) {
    if (!header) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    SLocalSaveHeaderMirror& mirror = GetCurrent().GetHeader();
    mirror.playTime = header->playTime;
    mirror.sceneKind = header->sceneKind;
    mirror.headerValue = header->headerValue;
    mirror.headerFlags = header->headerFlags;
    mirror.headerByte1 = header->headerByte1;
    mirror.headerByte2 = header->headerByte2;
    return S_OK;
}

HRESULT CLocalSaveData::Reset() {
    HRESULT hr = m_Set.Reset();
    m_History.Reset();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CLocalSaveData::CopyFrom(ILocalSaveData* other) {
    auto* data = dynamic_cast<CLocalSaveData*>(other);
    if (!data) return LogHr(E_SAVE_BAD_CAST, SRC_LOC, LOG_ERROR, u"error : not the game's local save data");
    if (data == this) return S_OK;
    HRESULT hr = m_Set.CopyFrom(&data->m_Set);
    if (SUCCEEDED(hr)) hr = m_History.CopyFrom(&data->m_History);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CLocalSaveData::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync chunk(file->GetHandle(), SAVE_SYNC_READ, u"local save data LSD_");
    HRESULT hr = chunk.BeginChunk(kLocalTag, 0).Result();
    if (SUCCEEDED(hr)) hr = m_Set.Read(file);
    if (SUCCEEDED(hr)) hr = m_History.Read(file);
    if (SUCCEEDED(hr)) hr = chunk.EndChunk().Result();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : local save data not read");
    return S_OK;
}

HRESULT CLocalSaveData::Write(IRWFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync chunk(file->GetHandle(), SAVE_SYNC_WRITE, u"local save data LSD_");
    HRESULT hr = chunk.BeginChunk(kLocalTag, 0).Result();
    if (SUCCEEDED(hr)) hr = m_Set.Write(file);
    if (SUCCEEDED(hr)) hr = m_History.Write(file);
    if (SUCCEEDED(hr)) hr = chunk.EndChunk().Result();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : local save data not written");
    return S_OK;
}

HRESULT CLocalSaveData::ResetToScenarioStart() {
    CLocalSavePrivateData& current = GetCurrent();
    CLocalSceneParam& scene = current.GetSceneParam();
    HRESULT hr = scene.SetScenarioName(u"main2");
    scene.SetScriptOffset(0);
    scene.SetScriptTaskValue(0);
    current.GetTextInfoPack().Reset();
    ClearParamStackList(&current.GetParamStacks());
    if (SUCCEEDED(hr)) hr = InrPart(current.GetObjectManager().ClearSnapshot(), SRC_LOC, u"screen objects");
    if (SUCCEEDED(hr)) hr = InrPart(current.GetSndManager().ResetSavedState(), SRC_LOC, u"sound manager");
    current.GetSoundStack().ReleaseAll();
    return hr;
}

HRESULT CLocalSaveData::InrSetRecoveryPoint(DWORD n) {
    CLocalSavePrivateData& point = m_Set.GetBlock(n);
    const HRESULT hr = point.CopyFrom(&GetCurrent());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recovery point %u", n);
    // A point resumed at its stored command would not be a restart: it repairs instead.
    if (point.GetAdvSaveData().startMode == 0) point.GetAdvSaveData().startMode = 2;
    return S_OK;
}

HRESULT CLocalSaveData::InrRestoreRecoveryPoint(DWORD n) {
    const HRESULT hr = GetCurrent().CopyFrom(&m_Set.GetBlock(n));
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recovery point %u", n);
    return S_OK;
}
