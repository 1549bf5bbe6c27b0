/*
 * Holds the game's saved state and moves it between memory and files. The global data stands
 * alone; the local data is nested: a save has one set and a history of further sets, a set has a
 * thumbnail and a fixed number of blocks, and a block has the parts of one game state. Reading and
 * writing pass through these levels in the same order, and copying walks them in memory; the first
 * failure is handed up. The current block is the running game: Init points the engine's global
 * pointers at its parts, and Release takes them back.
 */
#include "Game/SaveData/PrivateSaveData.h"

#include <cstring>
#include <new>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveFile.h"
#include "Common/SaveRecord/SaveSync.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Game/datachar/DataRecords.h"
#include "Lib/app/Log.h"

namespace {

// The tags nest in the file: LSD_ holds one LSPS and then one LSH_; an LSPS holds its LSPD blocks
// and then the thumbnail; an LSH_ holds the LSHH head and then one LSPS for each entry. Read and
// Write share these constants, so changing one changes the file format.
constexpr DWORD kLocalTag = MakeSaveTag("LSD_");
constexpr DWORD kSetTag = MakeSaveTag("LSPS");
constexpr DWORD kBlockTag = MakeSaveTag("LSPD");
constexpr DWORD kHistoryTag = MakeSaveTag("LSH_");
constexpr DWORD kHistoryHeadTag = MakeSaveTag("LSHH");

// A part's failure, logged with the part's name.
HRESULT InrPart(HRESULT hr, const SSrcLoc* where, const WCHAR* part) {
    // Any success code, S_FALSE too, becomes S_OK, so the callers see either a failure or plain
    // S_OK.
    if (FAILED(hr)) return LogHr(hr, where, LOG_ERROR, u"error : save part \"%s\" : hr=0x%08x", part, hr);
    return S_OK;
}

}  // namespace

// ---- CGlobalSaveData

HRESULT CGlobalSaveData::Init() {
    // LoadGameData logs a failed load itself and Init succeeds all the same; Reset is the call
    // that passes the failure on.
    LoadGameData();
    return S_OK;
}

HRESULT CGlobalSaveData::LoadGameData() {
    // The result of the load is looked at only after the ranking is cleared, so even a failed load
    // leaves the answers, the owned items and the ranking cleared.
    m_Inquiry.Clear();
    m_ItemTable.ReleaseOwnedItems();
    const HRESULT hr = m_ItemTable.LoadFromArchive(DATA_ARCHIVE_NAME, ITEM_DATA_FILE, ITEM_EXPLANATION_FILE);
    m_Ranking.ClearRanking();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CGlobalSaveData::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // No tag separates the four parts at this level, so their order here has to match Write
    // exactly. The first failure stops the chain, and parts read before it keep their new values.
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
    // Reached only when the game data loaded, and done only when the variable exists; a missing
    // variable is not an error.
    if (DWORD* bootMovie = FindGlobalVariable(u"nBootMovie")) *bootMovie = 2;
    return S_OK;
}

CBattleParam* GetGlobalBattleRanking() {
    // The cast gives null both when there is no global data and when it is of another type. The
    // pointer returned leads into the global data, so the caller must not free it or keep it
    // longer than that object.
    auto* global = dynamic_cast<CGlobalSaveData*>(GetGlobalSaveData());
    if (!global) Log(SRC_LOC, LOG_WARNING, u"warning : no global save data : the battle ranking is not kept");
    return global ? &global->GetBattleRanking() : nullptr;
}

// ---- CLocalSavePrivateData

HRESULT CLocalSavePrivateData::Init() {
    // Releasing first lets Init run again on a block already in use. A part that fails returns
    // before the closing Reset, so the block is then only partly set up.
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
    // A failure here skips only the sound manager: the sound stack, adventure state, characters
    // and party are still reset, and the error is returned at the end.
    HRESULT hr = InrPart(m_ObjectManager.ClearSnapshot(), SRC_LOC, u"screen objects");
    if (SUCCEEDED(hr)) hr = InrPart(m_SndManager.ResetSavedState(), SRC_LOC, u"sound manager");
    m_SoundStack.ReleaseAll();
    m_AdvSaveData.Reset();
    m_CharData.ReleaseCharacters();
    m_Party.Clear();
    return hr;
}

// The parts in stored order, each with its three operations side by side, so that a part is
// added once for every direction; `scene` marks the parts a scene copy takes.
struct CLocalSavePrivateData::SPart {
    const WCHAR* name;
    bool scene;
    HRESULT (*read)(CLocalSavePrivateData& block, IRFile* file);
    HRESULT (*write)(CLocalSavePrivateData& block, IRWFile* file);
    HRESULT (*copy)(CLocalSavePrivateData& block, CLocalSavePrivateData& from);
};

// The lambdas capture nothing, so they convert to the plain function pointers of SPart, and being
// written inside a member function they may use the private members of both blocks.
std::span<const CLocalSavePrivateData::SPart> CLocalSavePrivateData::InrParts() {
    using B = CLocalSavePrivateData;
    // Static, so that the span stays valid after the return. The header is not in the table: Read
    // and Write pass it by, and InrCopyParts copies it on its own.
    static constexpr SPart kParts[] = {
        {u"scene parameters", true, [](B& b, IRFile* f) { return b.m_SceneParam.Read(f->GetHandle()); },
         [](B& b, IRWFile* f) { return b.m_SceneParam.Write(f->GetHandle()); },
         [](B& b, B& o) { return b.m_SceneParam.CopyFrom(&o.m_SceneParam); }},
        {u"text info pack", true, [](B& b, IRFile* f) { return b.m_TextInfoPack.Read(f->GetHandle()); },
         [](B& b, IRWFile* f) { return b.m_TextInfoPack.Write(f->GetHandle()); },
         [](B& b, B& o) {
             // The copy starts from the reset state, so that nothing this block held before can
             // remain beside what is taken over.
             b.m_TextInfoPack.Reset();
             return b.m_TextInfoPack.CopyFrom(&o.m_TextInfoPack);
         }},
        {u"variables", false, [](B& b, IRFile* f) { return b.m_Variables.Read(f->GetHandle(), nullptr); },
         [](B& b, IRWFile* f) { return b.m_Variables.Write(f->GetHandle(), nullptr); },
         [](B& b, B& o) { return b.m_Variables.CopyFrom(&o.m_Variables); }},
        {u"parameter stacks", false,
         [](B& b, IRFile* f) {
             // The old stacks go before the stored ones are read, so that the list holds just
             // those of the file. The copy below clears its list for the same reason.
             ClearParamStackList(&b.m_ParamStacks);
             return CParamAccess3::Read(f->GetHandle(), &b.m_ParamStacks);
         },
         [](B& b, IRWFile* f) { return CParamAccess3::Write(f->GetHandle(), &b.m_ParamStacks); },
         [](B& b, B& o) {
             ClearParamStackList(&b.m_ParamStacks);
             return CopyParamStackList(&b.m_ParamStacks, &o.m_ParamStacks);
         }},
        {u"text history", false, [](B& b, IRFile* f) { return b.m_TextRecord.Read(f->GetHandle()); },
         [](B& b, IRWFile* f) { return b.m_TextRecord.Write(f->GetHandle()); },
         [](B& b, B& o) { return b.m_TextRecord.CopyFrom(&o.m_TextRecord); }},
        {u"screen objects", true, [](B& b, IRFile* f) { return b.m_ObjectManager.ReadSaveBlock(f->GetHandle()); },
         [](B& b, IRWFile* f) { return b.m_ObjectManager.WriteSaveBlock(f->GetHandle()); },
         [](B& b, B& o) { return b.m_ObjectManager.CopyFrom(&o.m_ObjectManager); }},
        {u"sound manager", true,
         [](B& b, IRFile* f) { return b.m_SndManager.ReadSaveBlock(f->GetHandle(), nullptr, nullptr); },
         [](B& b, IRWFile* f) { return b.m_SndManager.WriteSaveBlock(f->GetHandle()); },
         [](B& b, B& o) { return b.m_SndManager.CopyState(&o.m_SndManager, nullptr, nullptr); }},
        {u"sound stack", true, [](B& b, IRFile* f) { return b.m_SoundStack.Read(f->GetHandle()); },
         [](B& b, IRWFile* f) { return b.m_SoundStack.Write(f->GetHandle()); },
         [](B& b, B& o) { return b.m_SoundStack.CopyFrom(&o.m_SoundStack); }},
        {u"adventure state", true, [](B& b, IRFile* f) { return b.m_AdvSaveData.Read(f); },
         [](B& b, IRWFile* f) { return b.m_AdvSaveData.Write(f); },
         [](B& b, B& o) {
             // A plain assignment has no result to pass on, hence the fixed S_OK that the function
             // pointer's type asks for.
             b.m_AdvSaveData = o.m_AdvSaveData;
             return S_OK;
         }},
        {u"characters", false, [](B& b, IRFile* f) { return b.m_CharData.ReadSave(f); },
         [](B& b, IRWFile* f) { return b.m_CharData.WriteSave(f); },
         [](B& b, B& o) { return b.m_CharData.CopyFrom(&o.m_CharData); }},
        {u"party", false, [](B& b, IRFile* f) { return b.m_Party.Read(f); },
         [](B& b, IRWFile* f) { return b.m_Party.Write(f); },
         [](B& b, B& o) { return b.m_Party.CopyFrom(&o.m_Party); }},
    };
    return kParts;
}

HRESULT CLocalSavePrivateData::InrCopyParts(CLocalSavePrivateData* other, bool sceneOnly) {
    if (!other) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Needed for more than speed: the parameter stacks clear their own list before they copy, so a
    // block copied onto itself would lose them.
    if (other == this) return S_OK;
    // A full copy takes the header and all eleven parts. A scene copy takes the six marked parts
    // and leaves the header, variables, parameter stacks, text history, characters and party as
    // they are.
    if (!sceneOnly) m_Header = other->m_Header;
    HRESULT hr = S_OK;
    for (const SPart& part : InrParts()) {
        // Once a part fails, the rest are passed over but nothing is rolled back: if the third
        // part fails, the first two already hold the other block's values.
        if (SUCCEEDED(hr) && (part.scene || !sceneOnly)) hr = InrPart(part.copy(*this, *other), SRC_LOC, part.name);
    }
    return hr;
}

HRESULT CLocalSavePrivateData::CopyFrom(CLocalSavePrivateData* other) {
    return InrCopyParts(other, false);
}

HRESULT CLocalSavePrivateData::CopySceneFrom(CLocalSavePrivateData* other) {
    return InrCopyParts(other, true);
}

HRESULT CLocalSavePrivateData::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // The chunk and the parts work on one file handle, so each part goes on from where the one
    // before it stopped. A part that took too few or too many bytes would put those after it out
    // of step.
    CSaveSync chunk(file->GetHandle(), SAVE_SYNC_READ, u"private block LSPD");
    HRESULT hr = chunk.BeginChunk(kBlockTag, 0).Result();
    for (const SPart& part : InrParts()) {
        if (SUCCEEDED(hr)) hr = InrPart(part.read(*this, file), SRC_LOC, part.name);
    }
    if (SUCCEEDED(hr)) hr = chunk.EndChunk().Result();
    return hr;
}

HRESULT CLocalSavePrivateData::Write(IRWFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync chunk(file->GetHandle(), SAVE_SYNC_WRITE, u"private block LSPD");
    HRESULT hr = chunk.BeginChunk(kBlockTag, 0).Result();
    for (const SPart& part : InrParts()) {
        if (SUCCEEDED(hr)) hr = InrPart(part.write(*this, file), SRC_LOC, part.name);
    }
    // The chunk is ended only when every part was written, so after a failure the output is
    // incomplete.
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
    // The result is tested before each block, so a thumbnail that can't be made means that no
    // block is set up.
    for (DWORD i = 0; i < BLOCK_COUNT && SUCCEEDED(hr); ++i)
        hr = m_Blocks[i].Init();
    return hr;
}

HRESULT CLocalSavePrivateDataSet::CopyFrom(ILocalSavePrivateDataSet* other) {
    // The cast refuses null as well as a set of another type. The copy then goes block by block
    // under the same index, so each block keeps its role in the set.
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
    // A width of 0 is taken as no surface to fill, so a set that was never initialised still gets
    // its blocks reset.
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
    // The thumbnail follows the blocks, as Write puts it, so its pixels are replaced only after
    // every block was read.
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
    // The pixels go into the set's own surface and no pointer to the caller's is kept here.
    return CopyThumbnailPixels(&m_Thumbnail, surface);
}

// ---- CLocalSaveHistory

HRESULT CLocalSaveHistory::Init() {
    Release();
    return S_OK;
}

void CLocalSaveHistory::Clear() {
    m_Entries.clear();
    // The position goes back with the entries, as an old one would point past the end of the
    // emptied list.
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
    // The entry is copied into the caller's set and stays in the history, so it can be restored
    // again. The position moves only after the copy succeeded; after a failure it still names the
    // former entry, though the target may be partly overwritten.
    const HRESULT hr = target->CopyFrom(m_Entries[n].get());
    if (FAILED(hr)) return hr;
    m_Position = n;
    return S_OK;
}

void CLocalSaveHistory::TrimToLimit() {
    // Limits below 3 are raised to 3 and stored so, which means the list is not cut below three
    // entries here.
    if (m_Limit < 3) m_Limit = 3;
    while (m_Entries.size() > m_Limit) {
        // Entries are dropped from the end farther from the position, so that the current one
        // survives. With a limit of 3 and five entries at position 4, 5 / 2 = 2 is less than 4:
        // the first goes and the position becomes 3, then the same again gives three entries at
        // position 2. At position 1 the last two entries go instead.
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
        // The list owns the entry; this pointer, and the one handed out below, are good only while
        // the entry stays in the list.
        set = m_Entries.back().get();
    } catch (const std::bad_alloc&) {
        // Exceptions end here as error codes, because the callers test only an HRESULT.
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : history entry not made");
    } catch (...) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : history entry not made");
    }
    const HRESULT hr = set->Init();
    if (FAILED(hr)) {
        // The entry joined the list before its Init, so it has to be taken out again; otherwise a
        // half-made set would count as history.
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
    // Clear left the position at 0, and it takes the other's value only when every entry is there,
    // so a copy that breaks off does not point past the shorter list.
    m_Position = history->m_Position;
    return S_OK;
}

HRESULT CLocalSaveHistory::Write(IRWFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync chunk(file->GetHandle(), SAVE_SYNC_WRITE, u"save history LSH_");
    chunk.BeginChunk(kHistoryTag, 0);
    // The count is taken once and used for both the head and the loop, so the number stored and
    // the number of entries written agree.
    DWORD count = GetCount();
    DWORD position = m_Position;
    chunk.StartCrc().Tag(kHistoryHeadTag, u"tag").Value(count, u"count").Value(position, u"position").Crc(u"CRC");
    // The head's result is checked before the first entry, so no entry is written after a head
    // that failed.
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
        // The head has a chunk object of its own on the same file handle, so that its errors can
        // be told apart and translated before the entries are read.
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
    // The old entries go only after the head passed its checks, so a refused head leaves the
    // history as it was. An empty history, 0 entries at position 0, passes them and simply clears
    // the list.
    Clear();
    for (DWORD i = 0; i < count; ++i) {
        CLocalSavePrivateDataSet* set = nullptr;
        hr = AddNewEntry(&set);
        if (SUCCEEDED(hr)) {
            hr = set->Read(file);
            // AddNewEntry removes its own failures; an entry that was made but not read is taken
            // out here. The entries read before it stay, with the position at 0.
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
    // These point into this object, so it must not be moved or destroyed while they are in use.
    // They are set only after both Inits succeeded, and they replace whatever was current before.
    g_CurrentSceneParam = &current.GetSceneParam();
    g_CurrentLocalVariables = &current.GetVariables();
    g_CurrentTextInfoPacks = &current.GetTextInfoPack();
    g_CurrentTextHistory = &current.GetTextRecord();
    return S_OK;
}

void CLocalSaveData::Release() {
    CLocalSavePrivateData& current = m_Set.GetCurrent();
    // Each pointer is cleared only if it still leads here, since another save object may have made
    // its own parts current since. This comes before the release, so that the engine is not left
    // pointing at released parts.
    if (g_CurrentSceneParam == &current.GetSceneParam()) g_CurrentSceneParam = nullptr;
    if (g_CurrentLocalVariables == &current.GetVariables()) g_CurrentLocalVariables = nullptr;
    if (g_CurrentTextInfoPacks == &current.GetTextInfoPack()) g_CurrentTextInfoPacks = nullptr;
    if (g_CurrentTextHistory == &current.GetTextRecord()) g_CurrentTextHistory = nullptr;
    m_History.Release();
    m_Set.Release();
}

HRESULT CLocalSaveData::StoreHeader(const SLocalSaveHeader* header) {
    if (!header) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // The fields land in the current block's header in memory, from where a full block copy
    // carries them along; a scene copy does not.
    SLocalSaveHeaderMirror& mirror = GetCurrent().GetHeader();
    mirror.playTime = header->playTime;
    mirror.sceneKind = header->sceneKind;
    mirror.colourClass = header->colourClass;
    mirror.flagWord = header->flagWord;
    mirror.scenarioByte = header->scenarioByte;
    mirror.optionByte = header->optionByte;
    return S_OK;
}

HRESULT CLocalSaveData::Reset() {
    HRESULT hr = m_Set.Reset();
    // The history is reset even when the set failed, and the error is reported only afterwards.
    m_History.Reset();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CLocalSaveData::CopyFrom(ILocalSaveData* other) {
    auto* data = dynamic_cast<CLocalSaveData*>(other);
    if (!data) return LogHr(E_SAVE_BAD_CAST, SRC_LOC, LOG_ERROR, u"error : not the game's local save data");
    if (data == this) return S_OK;
    // The contents are copied into the existing blocks, so the global pointers set by Init stay
    // valid and the running game sees the new values.
    HRESULT hr = m_Set.CopyFrom(&data->m_Set);
    if (SUCCEEDED(hr)) hr = m_History.CopyFrom(&data->m_History);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CLocalSaveData::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync chunk(file->GetHandle(), SAVE_SYNC_READ, u"local save data LSD_");
    HRESULT hr = chunk.BeginChunk(kLocalTag, 0).Result();
    // The set comes before the history, as in Write. It is read straight into the live blocks, so
    // a failure further on leaves a mixture of old and new state.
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
    // Only the current block is changed, and its variables, text history, adventure state,
    // characters and party keep their values. The script is set to run "main2" from offset 0.
    HRESULT hr = scene.SetScenarioName(u"main2");
    scene.SetScriptOffset(0);
    scene.SetScriptTaskValue(0);
    current.GetTextInfoPack().Reset();
    ClearParamStackList(&current.GetParamStacks());
    if (SUCCEEDED(hr)) hr = InrPart(current.GetObjectManager().ClearSnapshot(), SRC_LOC, u"screen objects");
    if (SUCCEEDED(hr)) hr = InrPart(current.GetSndManager().ResetSavedState(), SRC_LOC, u"sound manager");
    // Released even when an earlier step failed; such a failure skips only the snapshot and sound
    // manager steps that follow it.
    current.GetSoundStack().ReleaseAll();
    return hr;
}

HRESULT CLocalSaveData::InrSetRecoveryPoint(DWORD n) {
    // The whole current block is copied, header included, so the point stands on its own and later
    // changes to the running game do not reach it.
    CLocalSavePrivateData& point = m_Set.GetBlock(n);
    const HRESULT hr = point.CopyFrom(&GetCurrent());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recovery point %u", n);
    // A point resumed at its stored command would not be a restart: it repairs instead.
    if (point.GetAdvSaveData().startMode == 0) point.GetAdvSaveData().startMode = 2;
    return S_OK;
}

HRESULT CLocalSaveData::InrRestoreRecoveryPoint(DWORD n) {
    // The point is copied and not used up, so it can be restored again. Its startMode comes along:
    // a point taken at mode 0 was stored as 2 and returns as 2, while other modes return
    // unchanged.
    const HRESULT hr = GetCurrent().CopyFrom(&m_Set.GetBlock(n));
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recovery point %u", n);
    return S_OK;
}
