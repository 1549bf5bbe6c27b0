// Shared helpers: save-block field I/O on memory buffers with a running CRC-16, grid navigation
// for button grids, play-time text parts and a few one-line services.
#pragma once

#include "Platform/win/WinError.h"

// One field of a save block: its bytes and their count.
struct SBufferItem {
    void* data;
    DWORD size;
};

// Copies n bytes to the cursor and advances it; the CRC state (optional) runs over them. With a
// remaining size (optional) smaller than n, nothing changes and the answer is false; otherwise
// the remaining size drops by n. False for a null cursor or source.
bool WriteToBuffer(BYTE** cursor, DWORD* remaining, const void* source, DWORD n, WORD* crc);
// The items in order; the first failure stops with false (earlier items stay written).
bool WriteItemsToBuffer(const SBufferItem* items, DWORD count, BYTE** cursor, DWORD* remaining, WORD* crc);

// Takes n bytes from the cursor. The remaining size is required: a null cursor, destination or
// remaining size, or fewer than n bytes remaining, logs "error" and answers false with nothing
// changed. Otherwise the remaining size drops by n, the CRC state (optional) runs over the bytes.
bool ReadFromBuffer(const BYTE** cursor, DWORD* remaining, void* destination, DWORD n, WORD* crc);
bool ReadItemsFromBuffer(const SBufferItem* items, DWORD count, const BYTE** cursor, DWORD* remaining,
                         WORD* crc);

// Grids number their items line by line, `lineLength` to a line, the last line possibly
// shorter. Moves wrap around within the line or the column; `wrapped` (optional) tells whether
// they did. The first four take the line count from `count`; the last four from the caller.
// An index outside the grid, or an empty grid, is answered unchanged.
int GridPrevInLineWrap(int count, int lineLength, int unused, int index, bool* wrapped);
int GridNextInLineWrap(int count, int lineLength, int unused, int index, bool* wrapped);
int GridPrevLineWrap(int count, int lineLength, int unused, int index, bool* wrapped);
int GridNextLineWrap(int count, int lineLength, int unused, int index, bool* wrapped);
int GridPrevInLine(int count, int lineCount, int lineLength, int index);
int GridNextInLine(int count, int lineCount, int lineLength, int index);
int GridPrevLine(int count, int lineCount, int lineLength, int index);
int GridNextLine(int count, int lineCount, int lineLength, int index);

// 0 is S_OK, any other error number of a module E_FAIL.
HRESULT WorkerResultToHr(DWORD result);

// The smallest power of two not below n (1 for 0 and 1); 0xFFFFFFFF above 0x80000000.
DWORD NextPowerOfTwo(DWORD n);
