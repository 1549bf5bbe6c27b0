/*
 * Maps handle keys to shared objects under one mutex. Find hands out a shared owner, so an object
 * found before a Remove stays alive for its user.
 */
#include "Platform/win/HandleTable.h"

namespace Platform::Inr {

std::uintptr_t CHandleTable::Add(std::shared_ptr<CKernelObject> object) {
    std::lock_guard lock(m_mutex);
    const std::uintptr_t key = m_next;
    // From base 0x1000 the keys run 0x1000, 0x1004, 0x1008; removal does not give one back.
    m_next += 4;
    m_objects.emplace(key, std::move(object));
    return key;
}

std::shared_ptr<CKernelObject> CHandleTable::Find(std::uintptr_t key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(key);
    return it == m_objects.end() ? nullptr : it->second;
}

bool CHandleTable::Remove(std::uintptr_t key) {
    std::shared_ptr<CKernelObject> released;  // destroyed after the lock is dropped
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(key);
    if (it == m_objects.end()) return false;
    released = std::move(it->second);
    m_objects.erase(it);
    // Counted before Remove returns, and only when a key really went.
    m_removals.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

CHandleTable& KernelHandles() {
    // Never destroyed: threads that outlive main may still close their handles.
    static CHandleTable* table = new CHandleTable(0x1000);
    return *table;
}

}  // namespace Platform::Inr
