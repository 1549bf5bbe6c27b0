// Items ("メモリ"): the item table of "ItemData.bin" with the items the player owns, and the
// owned or equipped item record. The table lives in the global save data, so owned items carry
// over between games. Main thread only.
//
// Saved owned items (data-table writer; a CRC-16 after each block, restarted at each):
//   u32 count; CRC
//   per owned item, in name order: name (text), u32 flags; CRC
#pragma once

#include "Game/datachar/DataLoaders.h"

constexpr const WCHAR* ITEM_DATA_FILE = u"ItemData.bin";
constexpr const WCHAR* ITEM_EXPLANATION_FILE = u"ItemExp.bin";

// Owned-item flags.
constexpr DWORD ITEM_FLAG_ACQUIRED = 1;
constexpr DWORD ITEM_FLAG_NEW = 2;  // not yet seen: the item-get notice shows it once

// An owned or equipped item; an empty one has flags 0 and item id 0.
class CItemData {
public:
    CItemData() = default;
    virtual ~CItemData() = default;
    CItemData(const CItemData&) = delete;
    CItemData& operator=(const CItemData&) = delete;

    void Clear();
    // Both records = the record. Null: E_INVALIDARG.
    HRESULT SetRecord(const SItemData* record);
    // Flags, both records and the explanation. Null: E_INVALIDARG.
    HRESULT CopyFrom(const CItemData* source);
    void SetAcquired(bool on);
    void SetNew(bool on);
    // The current record's effect i for i < 3, else 0.
    DWORD GetEffectKind(DWORD i) const { return i < ITEM_EFFECTS ? m_current.effects[i].kind : 0; }
    WORD GetEffectValue(DWORD i) const { return i < ITEM_EFFECTS ? m_current.effects[i].value : 0; }
    const WCHAR* GetExplanationText(DWORD n) const {
        return m_explanation ? m_explanation->GetText(n) : nullptr;
    }

    DWORD GetFlags() const { return m_flags; }
    void SetFlags(DWORD flags) { m_flags = flags; }
    const SItemData& GetRecord() const { return m_current; }
    const SItemData& GetBaseRecord() const { return m_base; }
    const SExplanation* GetExplanation() const { return m_explanation; }
    void SetExplanation(const SExplanation* explanation) { m_explanation = explanation; }
    bool IsEmpty() const { return m_current.id == 0; }

private:
    DWORD m_flags = 0;
    SItemData m_current{};
    SItemData m_base{};
    const SExplanation* m_explanation = nullptr;  // not owned
};

// The item table: the definitions by name and the owned items (at most one per name).
class CItemDefineLoader : public TNameMappedLoader<SItemData> {
public:
    CItemDefineLoader() = default;
    ~CItemDefineLoader() override;

    // Archive and item file required (E_INVALIDARG). Clears the table (owned items too), loads the
    // definitions and the explanation file into the item-explanation list in place of the
    // tables there. Any failure leaves the table empty.
    HRESULT LoadFromArchive(const WCHAR* archiveName, const WCHAR* itemFile, const WCHAR* explanationFile);
    // Load, then every record mapped by name; a failed add empties the table.
    HRESULT LoadDefinitions(HANDLE file);
    // Frees the definitions and their map, with the flag the item-explanation tables, and deletes
    // every owned item.
    void Clear(bool withExplanations);
    void Clear() override { Clear(false); }
    void ReleaseOwnedItems();

    CItemData* FindOwnedItem(const WCHAR* name) { return static_cast<CItemData*>(m_owned.FindOrNull(name)); }
    // 1 when an item of its name is owned (nothing changes); else a copy becomes owned, with the
    // flag marked acquired and new (without it the item's own marks). Null: E_INVALIDARG.
    HRESULT AddOwnedItem(const CItemData* item, bool markNew);
    // Null: E_INVALIDARG; owned: 1; no definition: 0x80070490.
    HRESULT AddOwnedItemByName(const WCHAR* name, bool markNew);
    CNameMap& GetOwnedItems() { return m_owned; }

    HRESULT WriteOwnedItems(HANDLE file);
    // Replaces the owned items; those read before a failure stay. A name without definition
    // (the table lost it) is logged and left out, and the rest is read.
    HRESULT ReadOwnedItems(HANDLE file);

protected:
    HRESULT ReadRecord(HANDLE file, LsReadField field, LsReadText text, SItemData* r) override {
        return ReadItemRecord(this, file, field, text, r);
    }
    const WCHAR* KeyOf(const SItemData& r) const override { return r.name; }

private:
    CNameMap m_owned;
};
