// The loaders of the game's data tables: one data-table container per record type, read field by
// field, most of them with a name map from each record's key to the record. A table whose load
// fails keeps no records. Failures are logged; nothing is shown to the player. Not locked: the
// start-up job loads the global tables before the main thread reads them.
#pragma once

#include <memory>

#include "Game/datachar/DataRecords.h"
#include "Game/datachar/NameMap.h"
#include "Lib/app/lsBinary2.h"

// A table with a name map over its records. Equal keys keep file order, so a lookup finds the
// first record of a name.
template <class T>
class TNameMappedLoader : public TLsBinary2<T> {
public:
    // Reads the table and maps its records. The records of an earlier load are freed, and their
    // entries with them. A failed add is logged and returned; the records stay.
    HRESULT Load(HANDLE file) {
        Clear();
        const HRESULT hr = TLsBinary2<T>::Load(file);
        if (FAILED(hr)) return hr;
        return InrMapRecords();
    }
    // Both names are required (E_INVALIDARG). Opens the entry ("dc.arc" data access: a loose file
    // wins) and loads it; the open and load failures are logged with their names.
    HRESULT LoadFromArchive(const WCHAR* archiveName, const WCHAR* entryName);
    // Empties the name map, then the records.
    virtual void Clear() {
        m_map.RemoveAll();
        this->Release();
    }
    // The first record of the name, or null (also for a null name).
    const T* Find(const WCHAR* name) { return static_cast<const T*>(m_map.FindOrNull(name)); }
    CNameMap& GetNameMap() { return m_map; }

protected:
    virtual const WCHAR* KeyOf(const T& record) const = 0;
    virtual HRESULT InrMapRecords();

    CNameMap m_map;
};

class CCharDefineDataLoader : public TNameMappedLoader<SCharDefineData> {
protected:
    HRESULT ReadRecord(HANDLE file, LsReadField field, LsReadText text, SCharDefineData* r) override;
    const WCHAR* KeyOf(const SCharDefineData& r) const override { return r.name; }
};

class CChraProfileLoader : public TNameMappedLoader<SChraProfile> {
protected:
    HRESULT ReadRecord(HANDLE file, LsReadField field, LsReadText text, SChraProfile* r) override;
    const WCHAR* KeyOf(const SChraProfile& r) const override { return r.name; }
};

class CCharSettingLoader : public TNameMappedLoader<SCharSetting> {
public:
    const SCharSetting* FindPreset(const WCHAR* name) { return Find(name); }

protected:
    HRESULT ReadRecord(HANDLE file, LsReadField field, LsReadText text, SCharSetting* r) override;
    const WCHAR* KeyOf(const SCharSetting& r) const override { return r.presetName; }
};

class CExplanationLoader : public TNameMappedLoader<SExplanation> {
protected:
    HRESULT ReadRecord(HANDLE file, LsReadField field, LsReadText text, SExplanation* r) override;
    const WCHAR* KeyOf(const SExplanation& r) const override { return r.name; }
};

class CUniqueSkillLoader : public TNameMappedLoader<SSkillData> {
public:
    // The first record, in file order, whose id equals the id as 16-bit values; null for none.
    const SSkillData* FindById(DWORD id) const;

protected:
    HRESULT ReadRecord(HANDLE file, LsReadField field, LsReadText text, SSkillData* r) override;
    const WCHAR* KeyOf(const SSkillData& r) const override { return r.name; }
};

// One deck: three consecutive rows of the deck table.
struct SSkillDeck {
    const SSkillDeckElement* rows[GRID_ROWS];
};

// Deck rows grouped by three into decks, each mapped under the name of its first row; rows left
// over after the last whole deck belong to no deck.
class CSkillDeckElementLoader : public TNameMappedLoader<SSkillDeckElement> {
public:
    void Clear() override;
    const SSkillDeck* FindDeck(const WCHAR* name) {
        return static_cast<const SSkillDeck*>(m_map.FindOrNull(name));
    }
    DWORD GetDeckCount() const { return m_deckCount; }

protected:
    HRESULT ReadRecord(HANDLE file, LsReadField field, LsReadText text, SSkillDeckElement* r) override;
    const WCHAR* KeyOf(const SSkillDeckElement& r) const override { return r.name; }
    HRESULT InrMapRecords() override;

private:
    std::unique_ptr<SSkillDeck[]> m_decks;
    DWORD m_deckCount = 0;
};

// A character's growth table, looked up by level.
class CCharGrowthLoader : public TLsBinary2<SCharGrowth> {
public:
    // Both names required (E_INVALIDARG). Any failure leaves the table empty.
    HRESULT LoadFromArchive(const WCHAR* archiveName, const WCHAR* entryName);
    HRESULT LoadFromFile(HANDLE file);
    // The first record in file order of the level (compared as 16-bit values), or null.
    const SCharGrowth* FindLevel(DWORD level) const;
    void Clear() { Release(); }

protected:
    HRESULT ReadRecord(HANDLE file, LsReadField field, LsReadText text, SCharGrowth* r) override;
};

// Reads one item record (the item table's own loader is in ItemData.h).
HRESULT ReadItemRecord(CLsBinary2* table, HANDLE file, LsReadField field, LsReadText text, SItemData* r);
