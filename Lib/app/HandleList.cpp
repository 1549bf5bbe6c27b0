/*
 * Hands out numeric handles for slots in a table of fixed size and refuses handles that have gone
 * stale. Alloc raises the slot's generation and packs it with the index; Free accepts a handle
 * only while that generation is still current and in use. Create must succeed before Alloc can
 * find a slot.
 */
#include "Lib/app/HandleList.h"

#include <new>

#include "Lib/app/Log.h"

namespace {
constexpr DWORD IN_USE = 0x80000000u;
constexpr DWORD GENERATION_MASK = 0x7FFFFFFFu;
constexpr DWORD GENERATION_WRAP = 0xFFFFF;
constexpr DWORD INDEX_BITS = 12;
constexpr DWORD INDEX_MASK = 0xFFF;
}  // namespace

bool CHandleList::Create(DWORD count) {
    Release();
    if (count == 0 || count > HANDLE_LIST_MAX) {
        Log(SRC_LOC, LOG_ERROR, u"bad handle count : %u", count);
        return false;
    }
    try {
        m_slots.assign(count, SSlot{0, 1});
    } catch (const std::bad_alloc&) {
        Log(SRC_LOC, LOG_ERROR, u"out of memory : count=%u", count);
        return false;
    }
    return true;
}

DWORD CHandleList::Alloc(DWORD value) {
    const DWORD count = GetCount();
    for (DWORD n = 0; n < count; ++n) {
        const DWORD index = (m_cursor + n) % count;
        SSlot& slot = m_slots[index];
        if (slot.generation & IN_USE) continue;
        slot.value = value;
        DWORD generation = (slot.generation & GENERATION_MASK) + 1;
        // Wraps early, so 0xFFFFE is followed by 1. The first Alloc after Create gives slot 0
        // generation 2, which makes handle 0x2000.
        if (generation >= GENERATION_WRAP) generation = 1;
        slot.generation = generation | IN_USE;
        m_cursor = (m_cursor + 1) % count;
        return index | (generation << INDEX_BITS);
    }
    Log(SRC_LOC, LOG_ERROR, u"no free handle : count=%u", count);
    return INVALID_LIST_HANDLE;
}

bool CHandleList::Free(DWORD handle) {
    const DWORD index = handle & INDEX_MASK;
    const DWORD generation = handle >> INDEX_BITS;
    // The in-use bit is part of the comparison, so a second Free of the same handle fails.
    if (index >= GetCount() || m_slots[index].generation != (generation | IN_USE)) {
        Log(SRC_LOC, LOG_ERROR, u"bad handle : 0x%08x", handle);
        return false;
    }
    m_slots[index].generation &= GENERATION_MASK;
    return true;
}

void CHandleList::FreeAll() {
    for (SSlot& slot : m_slots)
        slot.generation &= GENERATION_MASK;
}

void CHandleList::Release() {
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_cursor = 0;
}
