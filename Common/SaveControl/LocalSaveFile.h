// The slot file "Talvonex%03u.bin": a header the save screen reads for every slot (save time, play
// time, scene title, comment, thumbnail), the game's local save data as its body and an MD5 of
// everything before it.
#pragma once

#include "Lib/app/File.h"

class CSurface;

constexpr DWORD SLOT_TITLE_UNITS = 37;
constexpr DWORD SLOT_COMMENT_UNITS = 65;

// The slot header as kept in memory.
struct SLocalSaveHeader {
    BYTE reserved[8];
    ULONGLONG saveTime;  // a FILETIME: 100 ns units of local time since 1601
    ULONGLONG playTime;  // ms, at most 35,999,999,999
    BYTE sceneKind;      // 0..3
    WORD headerValue;
    DWORD headerFlags;
    BYTE headerByte1;
    BYTE headerByte2;
    WCHAR title[SLOT_TITLE_UNITS];
    WCHAR comment[SLOT_COMMENT_UNITS];
    DWORD formatVersion;
    DWORD headerVersion;
};

// The thumbnail block: u32 size n, then n bytes of PNG of the surface's top-left width x height
// pixels. Write: E_INVALIDARG (logged) without a surface. Read: a size beyond the file, or a
// picture larger than 100 x 75, is 0x8007049C before anything is decoded; with a surface the
// picture is decoded into its top-left corner (a decode failure answered); without one it is
// skipped. Either way the position ends after the block.
HRESULT WriteThumbnailBlock(HANDLE file, CSurface* surface, UINT width, UINT height);
HRESULT ReadThumbnailBlock(HANDLE file, CSurface* surface);
