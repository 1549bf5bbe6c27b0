// Test hooks of the file stand-in: a disk that fills up, and the syncs the layer made, which no
// test could otherwise tell from writes left in the page cache. Hooks are process-wide; a test
// that sets one puts it back (FileResetTestHooks).
#pragma once

#include "Platform/win/WinTypes.h"

namespace Platform {

// The files in the folder (or below it) share `bytes` of free space from now on: the WriteFile
// that passes it writes what fits and fails with ERROR_DISK_FULL, later ones write nothing.
// Creating, renaming and deleting files still work, as on a full disk. One folder at a time.
void FileFailWritesAfter(LPCWSTR folder, ULONGLONG bytes);

// Successful syncs since the process started: file contents (FlushFileBuffers) and folder
// entries (MOVEFILE_WRITE_THROUGH).
struct SFileSyncCounts {
    ULONGLONG files;
    ULONGLONG folders;
};
SFileSyncCounts FileSyncCounts();

// The disk has room again.
void FileResetTestHooks();

}  // namespace Platform
