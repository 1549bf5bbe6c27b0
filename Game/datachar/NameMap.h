// Keyed record containers with a cursor: CNameMap keys records by a UTF-16 name, CIntMap by a
// signed 32-bit integer. Both are ordered multi-maps (equal keys stay in the order they were
// added) that keep their own count and a cursor, so callers walk them by index and then entry by
// entry. The maps never own their records: owners delete them before emptying a map.
//
// Names order by their UTF-16 units compared as unsigned numbers (no case folding, no locale); a
// proper prefix orders first and the empty name first of all. Reading past the end yields null.
// Not locked.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Lib/app/Log.h"

template <class Key>
class TKeyedMap {
public:
    TKeyedMap() = default;
    virtual ~TKeyedMap() = default;
    TKeyedMap(const TKeyedMap&) = delete;
    TKeyedMap& operator=(const TKeyedMap&) = delete;

    // Null with the cursor untouched when index >= count; else the index-th record in order,
    // cursor on it.
    void* GetAt(DWORD index) {
        if (index >= m_count) return nullptr;
        auto it = m_entries.begin();
        std::advance(it, index);
        m_cursor = it;
        return it->second;
    }
    // One entry on; null when the cursor reaches or stands at the end.
    void* GetNext() {
        if (m_cursor == m_entries.end()) return nullptr;
        ++m_cursor;
        return m_cursor == m_entries.end() ? nullptr : m_cursor->second;
    }
    // Removes the entries (not the records); count 0, cursor at the end.
    void RemoveAll() {
        m_entries.clear();
        m_count = 0;
        m_cursor = m_entries.end();
        InrForgetRange();
    }
    DWORD GetCount() const { return m_count; }

protected:
    using Entries = std::multimap<Key, void*>;

    // A new entry goes after the existing entries of its key; the cursor then stands on the first
    // entry of that key. E_OUTOFMEMORY when the entry cannot be made.
    HRESULT InrAdd(Key key, void* record);
    void* InrFind(const Key& key) {
        m_cursor = m_entries.find(key);
        return m_cursor == m_entries.end() ? nullptr : m_cursor->second;
    }
    virtual void InrForgetRange() {}

    Entries m_entries;
    typename Entries::iterator m_cursor = m_entries.end();
    DWORD m_count = 0;
};

template <class Key>
HRESULT TKeyedMap<Key>::InrAdd(Key key, void* record) {
    try {
        const auto placed = m_entries.emplace(std::move(key), record);
        ++m_count;
        m_cursor = m_entries.lower_bound(placed->first);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

class CNameMap : public TKeyedMap<std::u16string> {
public:
    CNameMap() = default;
    ~CNameMap() override = default;

    // The name is copied. A null name is E_INVALIDARG (logged); otherwise 0.
    HRESULT Add(const WCHAR* name, void* record);
    // The first record of the name, cursor on it; null with the cursor at the end when there is
    // none (also for a null name).
    void* Find(const WCHAR* name);
    // As Find, except that a null name leaves the cursor alone.
    void* FindOrNull(const WCHAR* name);
    // Records the range of the name's entries; when it is not empty the cursor goes to its first
    // entry, whose record is answered; otherwise null and the cursor stays.
    void* FindFirst(const WCHAR* name);
    // The next entry of the recorded range, cursor on it; past its end null, cursor at the end.
    void* FindNext();
    // Removes the entry at the cursor (not its record); the cursor moves to the entry that
    // followed, whose record is answered. Null at the end. The recorded range is forgotten.
    void* RemoveCurrent();
    // Every record in order, in a new array; an empty map gives S_OK and null.
    HRESULT GetValueArray(std::unique_ptr<void*[]>* out) const;

private:
    void InrForgetRange() override { m_rangeValid = false; }

    bool m_rangeValid = false;
    Entries::iterator m_rangePos;
    Entries::iterator m_rangeEnd;
};

class CIntMap : public TKeyedMap<LONG> {
public:
    CIntMap() = default;
    ~CIntMap() override = default;

    // Always 0 unless the entry cannot be made (E_OUTOFMEMORY).
    HRESULT Add(LONG key, void* record) { return InrAdd(key, record); }
    void* Find(LONG key) { return InrFind(key); }
};
