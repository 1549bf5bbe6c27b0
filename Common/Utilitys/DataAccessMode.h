// Where data entries are read from: 0 archives only, 1 loose files only, 2 a loose file when
// one exists and the archive entry otherwise. This program always reads in mode 2.
#pragma once

constexpr int DATA_ACCESS_ARCHIVE = 0;
constexpr int DATA_ACCESS_LOOSE = 1;
constexpr int DATA_ACCESS_LOOSE_FIRST = 2;

inline int GetDataAccessMode() {
    return DATA_ACCESS_LOOSE_FIRST;
}
