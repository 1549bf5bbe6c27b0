// A table of generation-tagged ids. A handle is the slot index in bits 0..11 and the slot's
// generation (1 to 0xFFFFE) in bits 12..31, so it is never 0 and never 0xFFFFFFFF; -1 means
// no handle. Freeing a handle whose slot was reused since is refused.
#pragma once

#include <vector>

#include "Platform/win/WinTypes.h"

constexpr DWORD HANDLE_LIST_MAX = 4095;
constexpr DWORD INVALID_LIST_HANDLE = 0xFFFFFFFFu;

class CHandleList {
public:
    CHandleList() = default;
    virtual ~CHandleList() = default;
    CHandleList(const CHandleList&) = delete;
    CHandleList& operator=(const CHandleList&) = delete;

    // 1 to 4095 free slots, each at generation 1; the old table goes first. Another count, or a
    // failed allocation, is logged and answers false.
    bool Create(DWORD count);
    // Takes the first free slot from the rotating cursor; -1 (logged) when empty or full.
    DWORD Alloc(DWORD value);
    // False (logged) unless the handle names a slot in use at the handle's generation.
    bool Free(DWORD handle);
    // Every slot free; generations kept.
    void FreeAll();
    void Release();

    DWORD GetCount() const { return static_cast<DWORD>(m_slots.size()); }

private:
    struct SSlot {
        DWORD value;
        DWORD generation;  // bit 31: in use
    };
    std::vector<SSlot> m_slots;
    DWORD m_cursor = 0;
};
