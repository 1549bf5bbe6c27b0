// Kernel objects behind HANDLE values. A handle is a key into a table, never a pointer, so a
// closed or made-up handle is simply not found (ERROR_INVALID_HANDLE) instead of reaching
// freed memory. An object lives while a handle or a running operation holds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Platform/win/WinTypes.h"

namespace Platform::Inr {

class CKernelObject {
public:
    virtual ~CKernelObject() = default;
};

class CHandleTable {
public:
    // Keys start at base and step by 4; they are never handed out twice.
    explicit CHandleTable(std::uintptr_t base) : m_next(base) {}

    std::uintptr_t Add(std::shared_ptr<CKernelObject> object);
    std::shared_ptr<CKernelObject> Find(std::uintptr_t key) const;
    template <class T>
    std::shared_ptr<T> FindAs(std::uintptr_t key) const {
        std::shared_ptr<CKernelObject> found = Find(key);
        T* object = dynamic_cast<T*>(found.get());
        return object ? std::shared_ptr<T>(std::move(found), object) : nullptr;
    }
    // False when the key is not in the table. The object itself goes with its last holder.
    bool Remove(std::uintptr_t key);
    // Grows with every key removed. A caller that found a key while this read n may take the
    // key as still present as long as it still reads n: a removal that happened before its
    // call shows here.
    std::uint64_t Removals() const { return m_removals.load(std::memory_order_acquire); }

private:
    mutable std::mutex m_mutex;
    std::atomic<std::uint64_t> m_removals{0};
    std::unordered_map<std::uintptr_t, std::shared_ptr<CKernelObject>> m_objects;
    std::uintptr_t m_next;
};

// The process's table of files, events and threads.
CHandleTable& KernelHandles();

inline HANDLE AddHandle(std::shared_ptr<CKernelObject> object) {
    return reinterpret_cast<HANDLE>(KernelHandles().Add(std::move(object)));
}
template <class T>
std::shared_ptr<T> FindHandle(HANDLE handle) {
    return KernelHandles().FindAs<T>(reinterpret_cast<std::uintptr_t>(handle));
}

// The calling thread's own object, as a thread handle names it; threads that CreateThread did not
// start get one on first use.
std::shared_ptr<CKernelObject> CurrentThreadObject();

// Pseudo-handles, as Windows numbers them; they are never table keys.
inline HANDLE CurrentProcessHandle() {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
}
inline HANDLE CurrentThreadHandle() {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));
}

}  // namespace Platform::Inr
