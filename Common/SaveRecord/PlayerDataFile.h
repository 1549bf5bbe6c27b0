// Writing a file of the player's data so that no crash, kill, power cut or full disk can lose it:
// the new version is written aside, put on the disk, and only then takes the old one's place in
// one step. Every writer of the player's data goes through it: the system settings, the global
// save, and the save slots, quick and automatic saves and their thumbnails.
#pragma once

#include <functional>

#include "Platform/win/WinTypes.h"

// The new version is written to the path with this added, in the same folder. Readers open the
// path itself, so such a file, left by a write that never ended, is never read.
constexpr const WCHAR* PLAYER_DATA_TEMP_SUFFIX = u".tmp";

// Writes the file at `path` with `write`, which gets a handle open for reading and writing
// (unshared; a writer may read back what it wrote, as the slot file's digest does) at the start of
// an empty file and answers an HRESULT.
// - Whatever happens before it returns, the file at `path` is the old one byte for byte or the
//   whole new one; on S_OK the new one and its name are on the disk.
// - A failure of `write` is answered as it came; one of opening, flushing or replacing is the
//   Win32 error as an HRESULT. Each is logged with its source line, and the old file is kept.
// - A failure removes the temporary file; one left over by an earlier write that never ended is
//   overwritten, so it is gone after the next success. Main thread only (one temporary name per
//   file).
HRESULT WritePlayerDataFile(const WCHAR* path, const std::function<HRESULT(HANDLE file)>& write);
