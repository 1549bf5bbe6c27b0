// Fixed-width text fields of the game data: UTF-16 units with a terminator inside the field.
#pragma once

#include "Platform/win/WinTypes.h"

// The text's length, counted at most up to `units`.
inline DWORD DataTextLength(const WCHAR* text, DWORD units) {
    DWORD n = 0;
    while (text && n < units && text[n])
        ++n;
    return n;
}

// Copies at most units - 1 characters and terminates; the rest of the field is zeroed. A null
// text empties the field.
inline void CopyDataText(WCHAR* field, DWORD units, const WCHAR* text) {
    if (units == 0) return;
    const DWORD n = DataTextLength(text, units - 1);
    for (DWORD i = 0; i < units; ++i)
        field[i] = i < n ? text[i] : 0;
}

template <size_t N>
void CopyDataText(WCHAR (&field)[N], const WCHAR* text) {
    CopyDataText(field, static_cast<DWORD>(N), text);
}

// Whether the terminated texts are equal (null counts as empty).
inline bool SameDataText(const WCHAR* a, const WCHAR* b) {
    a = a ? a : u"";
    b = b ? b : u"";
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
