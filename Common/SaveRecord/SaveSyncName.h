// A name field of a stored record, of which the file keeps the first `stored` units. Read, the
// field is zeroed first and ends at its last stored unit whatever the file holds there, so that no
// save brings an unterminated name into a path or a caption.
#pragma once

#include <cstring>

#include "Common/SaveRecord/SaveSync.h"

inline CSaveSync& SyncStoredName(CSaveSync& s, WCHAR* field, DWORD units, DWORD stored, const WCHAR* name) {
    if (s.IsReading()) std::memset(field, 0, units * sizeof(WCHAR));
    s.Bytes(field, stored * sizeof(WCHAR), name);
    if (s.IsReading()) field[stored < units ? stored : units - 1] = 0;
    return s;
}
