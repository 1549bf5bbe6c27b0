/*
 * Turns stored game tables into in-memory records and indexes them for lookup. The container's
 * load fills records through each loader's ReadRecord, after which InrMapRecords enters pointers
 * to them in the name map. Deck tables map groups of three rows instead of single rows, and growth
 * tables have no map and are searched by level. Map entries and decks point into the table's own
 * records, so whatever a lookup returns is good only until the next load or Clear.
 */
#include "Game/datachar/DataLoaders.h"

#include <algorithm>
#include <cstring>

#include "Common/Utilitys/DataEntry.h"
#include "Game/datachar/DataText.h"
#include "Game/datachar/RecordFields.h"
#include "Lib/app/Log.h"

namespace {
// Larger growth tables are read from the archive as they stand.
constexpr ULONGLONG kGrowthInMemoryLimit = 16ull << 20;
}  // namespace

template <class T>
HRESULT TNameMappedLoader<T>::LoadFromArchive(const WCHAR* archiveName, const WCHAR* entryName) {
    if (!archiveName || !entryName) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    CArchiveReader entry;
    HRESULT hr = OpenDataEntry(&entry, archiveName, entryName);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - File Open Error. (%s - %s)", u"", archiveName, entryName);
    // A failed open has already returned and left the earlier table as it was. From here on the
    // old records are gone whatever the result, because Load clears before it reads.
    hr = Load(entry.GetHandle());
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - DataLoad Error. (%s - %s)", u"", archiveName, entryName);
    return S_OK;
}

// Stores the address of each record rather than a copy, so it has to run after the last record is
// read. The first failed add ends the loop, and names added before it stay findable.
template <class T>
HRESULT TNameMappedLoader<T>::InrMapRecords() {
    for (DWORD i = 0; i < this->GetCount(); ++i) {
        T* record = this->GetRecord(i);
        const HRESULT hr = m_map.Add(KeyOf(*record), record);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    return S_OK;
}

// The template's member bodies are defined in this source file only, so a loader for a further
// record type needs its own line here or it will not link.
template class TNameMappedLoader<SCharDefineData>;
template class TNameMappedLoader<SChraProfile>;
template class TNameMappedLoader<SCharSetting>;
template class TNameMappedLoader<SExplanation>;
template class TNameMappedLoader<SSkillData>;
template class TNameMappedLoader<SSkillDeckElement>;
template class TNameMappedLoader<SItemData>;

// The calls must follow the stored field order: the file has no padding or field names to
// resynchronise on, so one call missing or swapped shifts everything read after it.
HRESULT CCharDefineDataLoader::ReadRecord(HANDLE file, LsReadField field, LsReadText text,
                                          SCharDefineData* r) {
    CRecordReader in(this, file, field, text);
    in.Num(r->id).Text(r->name).Text(r->aiText).Text(r->displayName).Text(r->altDisplayName);
    for (auto& t : r->texts)
        in.Text(t);
    in.Num(r->statusValue);
    for (auto& t : r->battleFiles)
        in.Text(t);
    for (auto& t : r->tableFiles)
        in.Text(t);
    for (auto& t : r->extraTexts)
        in.Text(t);
    return in.Num(r->flags).Result();
}

HRESULT CChraProfileLoader::ReadRecord(HANDLE file, LsReadField field, LsReadText text, SChraProfile* r) {
    CRecordReader in(this, file, field, text);
    in.Text(r->name).Num(r->textCount);
    // Every stored text is read, so the next record starts in its place; only the first is kept.
    WCHAR read[PROFILE_READ_UNITS];
    // A zero or negative count reads no text. The result is tested on every pass so that a damaged
    // file with a large count stops at the first failed read.
    for (LONG i = 0; i < r->textCount && SUCCEEDED(in.Result()); ++i) {
        std::fill(std::begin(read), std::end(read), u'\0');
        in.Text(read);
        if (i == 0) {
            // Limits the copy to 285 characters: a stored text of 400 keeps its first 285, one of
            // 100 is kept whole.
            const DWORD n = std::min(DataTextLength(read, PROFILE_READ_UNITS), PROFILE_TEXT_UNITS - 1);
            std::memcpy(r->text, read, n * sizeof(WCHAR));
        }
    }
    return in.Result();
}

HRESULT CCharSettingLoader::ReadRecord(HANDLE file, LsReadField field, LsReadText text, SCharSetting* r) {
    CRecordReader in(this, file, field, text);
    in.Text(r->presetName).Text(r->charName).Num(r->level).Num(r->valueA).Num(r->valueB);
    for (auto& t : r->skills)
        in.Text(t);
    return in.Result();
}

HRESULT CExplanationLoader::ReadRecord(HANDLE file, LsReadField field, LsReadText text, SExplanation* r) {
    CRecordReader in(this, file, field, text);
    in.Text(r->name).Num(r->textCount);
    WCHAR read[EXPLANATION_READ_UNITS];
    // Four texts are read whatever textCount says; the count only limits what GetText hands out
    // later.
    for (auto& kept : r->texts) {
        // Wipes the previous text, so that its tail cannot be counted as part of a shorter one.
        std::fill(std::begin(read), std::end(read), u'\0');
        if (FAILED(in.Text(read).Result())) break;
        const DWORD n = DataTextLength(read, EXPLANATION_READ_UNITS);
        // An empty text keeps its null pointer, but it has been read, so the next text still goes
        // to its own slot.
        if (n == 0) continue;
        kept.reset(new (std::nothrow) WCHAR[n + 1]);
        if (!kept) return LogDxAndPass(SRC_LOC, E_OUTOFMEMORY);
        std::memcpy(kept.get(), read, n * sizeof(WCHAR));
        kept[n] = 0;
    }
    return in.Result();
}

HRESULT CUniqueSkillLoader::ReadRecord(HANDLE file, LsReadField field, LsReadText text, SSkillData* r) {
    CRecordReader in(this, file, field, text);
    in.Num(r->id).Text(r->name).Text(r->shortName).Num(r->category);
    in.Num(r->value5).Num(r->attribute).Num(r->signedValue).Num(r->targetKind).Num(r->attack);
    in.Nums(r->defence).Num(r->value4).Num(r->maxUses).Num(r->gaugeCost).Num(r->targetFlags);
    for (auto& e : r->effects)
        in.Num(e.kind).Num(e.value);
    return in.Num(r->value14).Num(r->value14b).Num(r->reloadTime).Result();
}

const SSkillData* CUniqueSkillLoader::FindById(DWORD id) const {
    for (DWORD i = 0; i < GetCount(); ++i) {
        const SSkillData* r = GetRecord(i);
        // Only the low 16 bits of the argument count: 0x10005 finds the record with id 5.
        if (r->id == static_cast<WORD>(id)) return r;
    }
    return nullptr;
}

HRESULT CSkillDeckElementLoader::ReadRecord(HANDLE file, LsReadField field, LsReadText text,
                                            SSkillDeckElement* r) {
    CRecordReader in(this, file, field, text);
    in.Num(r->id).Text(r->name);
    for (auto& t : r->skills)
        in.Text(t);
    return in.Result();
}

void CSkillDeckElementLoader::Clear() {
    // The map goes first because its values point into m_decks, which is freed next.
    TNameMappedLoader::Clear();
    m_decks.reset();
    m_deckCount = 0;
}

// Replaces the one-entry-per-record mapping: the values here are SSkillDeck pointers, the type
// FindDeck casts back to. KeyOf plays no part, and the names of a deck's second and third rows are
// not searchable.
HRESULT CSkillDeckElementLoader::InrMapRecords() {
    // Whole decks only: 7 rows give 7 / 3 = 2 decks, and row 6 is left out.
    const DWORD count = GetCount() / GRID_ROWS;
    if (count == 0) return S_OK;
    m_decks.reset(new (std::nothrow) SSkillDeck[count]);
    if (!m_decks) return LogDxAndPass(SRC_LOC, E_OUTOFMEMORY);
    m_deckCount = count;
    for (DWORD d = 0; d < count; ++d) {
        // Deck 1 takes records 3, 4 and 5, and is found by the name of record 3.
        for (DWORD r = 0; r < GRID_ROWS; ++r)
            m_decks[d].rows[r] = GetRecord(d * GRID_ROWS + r);
        const HRESULT hr = m_map.Add(m_decks[d].rows[0]->name, &m_decks[d]);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    return S_OK;
}

HRESULT CCharGrowthLoader::ReadRecord(HANDLE file, LsReadField field, LsReadText text, SCharGrowth* r) {
    CRecordReader in(this, file, field, text);
    return in.Num(r->level).Num(r->maxHp).Num(r->gaugeMax).Nums(r->extra).Nums(r->stats).Result();
}

HRESULT CCharGrowthLoader::LoadFromArchive(const WCHAR* archiveName, const WCHAR* entryName) {
    if (!archiveName || !entryName) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    CArchiveReader entry;
    HRESULT hr = OpenDataEntry(&entry, archiveName, entryName);
    if (FAILED(hr)) {
        // Drops the previous character's levels, which FindLevel would otherwise go on returning
        // after a failed open.
        Release();
        return LogDxAndPass(SRC_LOC, hr);
    }
    // A growth table is read anew with every character a save brings back: its records are read
    // from memory rather than field by field from the archive.
    CRWFile memory;
    hr = ReadRestIntoMemory(&entry, kGrowthInMemoryLimit, &memory);
    if (FAILED(hr)) {
        Release();
        return LogDxAndPass(SRC_LOC, hr);
    }
    // S_OK means the memory copy is complete; another success code means the table was left in the
    // archive and is read from there. Both readers are locals of this method, so either handle
    // outlasts the load. LoadFromFile empties the table itself on failure, hence no Release after
    // it.
    hr = LoadFromFile(hr == S_OK ? memory.GetHandle() : entry.GetHandle());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharGrowthLoader::LoadFromFile(HANDLE file) {
    Release();
    const HRESULT hr = Load(file);
    if (FAILED(hr)) {
        Release();
        return LogDxAndPass(SRC_LOC, hr);
    }
    return S_OK;
}

const SCharGrowth* CCharGrowthLoader::FindLevel(DWORD level) const {
    for (DWORD i = 0; i < GetCount(); ++i) {
        const SCharGrowth* r = GetRecord(i);
        // Compared as 16-bit values, so 65537 finds level 1. A level without a record gives null,
        // which callers have to expect.
        if (r->level == static_cast<WORD>(level)) return r;
    }
    return nullptr;
}

// A free function, so the table is passed in where the member readers pass themselves.
HRESULT ReadItemRecord(CLsBinary2* table, HANDLE file, LsReadField field, LsReadText text, SItemData* r) {
    CRecordReader in(table, file, field, text);
    in.Num(r->id).Text(r->name).Text(r->shortName).Num(r->category);
    for (auto& e : r->effects)
        in.Num(e.kind).Num(e.value);
    return in.Result();
}
