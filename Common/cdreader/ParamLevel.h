// Building a parameter level in its one allocation: the header, the pointer array, then each
// value followed by its text, all on 8-byte boundaries. Used by the readers of
// command parameters and of saved stacks.
#pragma once

#include <cstddef>

#include "Common/cdreader/ParamAccess3.h"

// Bytes that a text of `length` bytes and its NUL take behind its value.
constexpr size_t ParamTextBytes(DWORD length) {
    return (static_cast<size_t>(length) + 1 + 7) & ~static_cast<size_t>(7);
}

class CParamLevelBuilder {
public:
    // Allocates a level of `count` zeroed values whose texts take `textBytes` in all (the sum
    // of ParamTextBytes); false without memory.
    bool Begin(DWORD count, size_t textBytes);
    // The next value; a string gets room for `textLength` bytes, which the caller fills, and
    // its NUL. The caller adds exactly the planned values.
    SParamValue* Add(DWORD type, DWORD textLength);
    // The finished level, now the caller's.
    SParamStackFactor* Finish();

private:
    SParamStackFactor* m_level = nullptr;
    BYTE* m_next = nullptr;
    DWORD m_added = 0;
};
