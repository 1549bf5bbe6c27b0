/*
 * Keeps records under names, walks the entries that share a name and removes entries during a
 * walk. Lookups, range steps and removal share one cursor, so whichever call moved it last decides
 * what RemoveCurrent takes out. FindNext depends on the range that FindFirst recorded.
 */
#include "Game/datachar/NameMap.h"

HRESULT CNameMap::Add(const WCHAR* name, void* record) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    try {
        // Copying the name can itself throw, before InrAdd's own handler is entered.
        return InrAdd(std::u16string(name), record);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
}

void* CNameMap::Find(const WCHAR* name) {
    if (!name) {
        m_cursor = m_entries.end();
        return nullptr;
    }
    return InrFind(std::u16string(name));
}

void* CNameMap::FindOrNull(const WCHAR* name) {
    return name ? Find(name) : nullptr;
}

void* CNameMap::FindFirst(const WCHAR* name) {
    if (!name) {
        m_rangeValid = false;
        return nullptr;
    }
    const auto range = m_entries.equal_range(std::u16string(name));
    m_rangeValid = true;
    m_rangePos = range.first;
    m_rangeEnd = range.second;
    if (range.first == range.second) return nullptr;
    m_cursor = range.first;
    return m_cursor->second;
}

void* CNameMap::FindNext() {
    // The increment inside the test is the step itself; it runs only while the range is valid and
    // not used up.
    if (!m_rangeValid || m_rangePos == m_rangeEnd || ++m_rangePos == m_rangeEnd) {
        m_rangeValid = false;
        m_cursor = m_entries.end();
        return nullptr;
    }
    m_cursor = m_rangePos;
    return m_cursor->second;
}

void* CNameMap::RemoveCurrent() {
    if (m_cursor == m_entries.end()) return nullptr;
    // Erasing invalidates iterators to the removed entry, which the recorded range may hold, so a
    // FindNext after this answers null.
    m_rangeValid = false;
    m_cursor = m_entries.erase(m_cursor);
    --m_count;
    return m_cursor == m_entries.end() ? nullptr : m_cursor->second;
}

HRESULT CNameMap::GetValueArray(std::unique_ptr<void*[]>* out) const {
    if (!out) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    out->reset();
    if (m_count == 0) return S_OK;
    std::unique_ptr<void*[]> values(new (std::nothrow) void*[m_count]);
    if (!values) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    DWORD i = 0;
    for (const auto& entry : m_entries)
        values[i++] = entry.second;
    *out = std::move(values);
    return S_OK;
}
