/*
 * Keeps the item table and the items the player owns, and saves and restores the latter. An owned
 * item is a heap copy of a table record plus flags, held by name in m_owned, which owns it. Saving
 * writes only names and flags; restoring looks each name up in the table again, so the table must
 * be loaded before ReadOwnedItems. Loading the table from the archive discards the owned items.
 */
#include "Game/datachar/ItemData.h"

#include <memory>

#include "Common/Utilitys/DataEntry.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/RecordFields.h"
#include "Lib/app/Log.h"

namespace {

// Room for a saved name, far wider than the 16 units of a record's name.
constexpr DWORD kReadNameUnits = 1024;

}  // namespace

// ---- the item record

void CItemData::Clear() {
    m_flags = 0;
    m_current = {};
    m_base = {};
}

// Sets the current and the base values alike; flags and explanation stay as they are.
HRESULT CItemData::SetRecord(const SItemData* record) {
    if (!record) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    m_current = *record;
    m_base = *record;
    return S_OK;
}

HRESULT CItemData::CopyFrom(const CItemData* source) {
    if (!source) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    m_flags = source->m_flags;
    m_current = source->m_current;
    m_base = source->m_base;
    m_explanation = source->m_explanation;
    return S_OK;
}

void CItemData::SetAcquired(bool on) {
    m_flags = on ? m_flags | ITEM_FLAG_ACQUIRED : m_flags & ~ITEM_FLAG_ACQUIRED;
}

void CItemData::SetNew(bool on) {
    m_flags = on ? m_flags | ITEM_FLAG_NEW : m_flags & ~ITEM_FLAG_NEW;
}

// ---- the item table

CItemDefineLoader::~CItemDefineLoader() {
    ReleaseOwnedItems();
}

// Deletes through the cast because the map holds plain void pointers, and does so before
// RemoveAll, which would lose them. Pointers to owned items are dead afterwards.
void CItemDefineLoader::ReleaseOwnedItems() {
    for (void* item = m_owned.GetAt(0); item; item = m_owned.GetNext())
        delete static_cast<CItemData*>(item);
    m_owned.RemoveAll();
}

// Explanations live in a global list outside this table, so they are released only on request.
void CItemDefineLoader::Clear(bool withExplanations) {
    TNameMappedLoader::Clear();
    if (withExplanations) g_ItemExplanationList.ReleaseAll();
    ReleaseOwnedItems();
}

HRESULT CItemDefineLoader::LoadDefinitions(HANDLE file) {
    const HRESULT hr = Load(file);
    if (FAILED(hr)) {
        Clear(false);
        return LogDxAndPass(SRC_LOC, hr);
    }
    return S_OK;
}

HRESULT CItemDefineLoader::LoadFromArchive(const WCHAR* archiveName, const WCHAR* itemFile,
                                           const WCHAR* explanationFile) {
    if (!archiveName || !itemFile) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // Null names have returned by now with everything intact; past this line the old table and the
    // owned items are gone.
    Clear(false);
    HRESULT hr = S_OK;
    {
        CArchiveReader entry;
        hr = OpenDataEntry(&entry, archiveName, itemFile);
        if (SUCCEEDED(hr)) hr = LoadDefinitions(entry.GetHandle());
    }
    // Explanations are optional, but once a file is named its failure fails the whole load, and
    // the items just read are cleared too.
    if (SUCCEEDED(hr) && explanationFile) {
        CArchiveReader entry;
        hr = OpenDataEntry(&entry, archiveName, explanationFile);
        if (SUCCEEDED(hr)) hr = g_ItemExplanationList.Load(entry.GetHandle(), explanationFile, false);
    }
    if (FAILED(hr)) {
        Clear(false);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s - %s", archiveName, itemFile);
    }
    return S_OK;
}

HRESULT CItemDefineLoader::AddOwnedItem(const CItemData* item, bool markNew) {
    if (!item) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const WCHAR* name = item->GetRecord().name;
    // A second copy is refused with S_FALSE, which still counts as success; the owned item keeps
    // its flags even when markNew is set.
    if (m_owned.Find(name)) return S_FALSE;
    std::unique_ptr<CItemData> owned(new (std::nothrow) CItemData);
    if (!owned) return LogDxAndPass(SRC_LOC, E_OUTOFMEMORY);
    owned->CopyFrom(item);
    owned->SetExplanation(g_ItemExplanationList.Find(ITEM_EXPLANATION_FILE, name));
    if (markNew) {
        owned->SetAcquired(true);
        owned->SetNew(true);
    }
    const HRESULT hr = m_owned.Add(name, owned.get());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // The map owns the item only from here; on the failed add above, the unique_ptr frees it.
    owned.release();
    return S_OK;
}

HRESULT CItemDefineLoader::AddOwnedItemByName(const WCHAR* name, bool markNew) {
    if (!name) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // Tested before the table, so an item already owned succeeds without a lookup there.
    if (FindOwnedItem(name)) return S_FALSE;
    const SItemData* record = Find(name);
    if (!record) return LogHr(HR_ENTRY_NOT_FOUND, SRC_LOC, LOG_ERROR, u"error : item \"%s\"", name);
    CItemData item;
    item.SetRecord(record);
    return AddOwnedItem(&item, markNew);
}

HRESULT CItemDefineLoader::WriteOwnedItems(HANDLE file) {
    const HRESULT hr = WriteNamedFlags(
        file, m_owned, [](void* p) { return static_cast<const CItemData*>(p)->GetRecord().name; },
        [](void* p) { return static_cast<const CItemData*>(p)->GetFlags(); }, u"owned items");
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CItemDefineLoader::ReadOwnedItems(HANDLE file) {
    ReleaseOwnedItems();
    const HRESULT hr = ReadNamedFlags<kReadNameUnits>(
        file,
        [this](const WCHAR* name, DWORD flags) {
            // A table that lost the item costs the player that item only, never the rest of the save.
            if (!Find(name)) {
                Log(SRC_LOC, LOG_WARNING, u"owned item \"%s\" is not in the item table: left out", name);
                return S_OK;
            }
            const HRESULT added = AddOwnedItemByName(name, false);
            // The item exists here, whether just added or already owned. If a save names it twice,
            // one item remains with the later flags.
            if (SUCCEEDED(added)) FindOwnedItem(name)->SetFlags(flags);
            return added;
        },
        u"owned items");
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}
