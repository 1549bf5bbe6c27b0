// The slot file "Talvonex%03u.bin": a header the save screen reads for every slot (save time, play
// time, scene title, comment, thumbnail), the game's local save data as its body and an MD5 of
// everything before it.
//
//   0        "VELL" "Talvonex"
//   12       "LOCL", u32 format 0x10100 (0x10000 read too), u32 header version 0x10000, u32 body
//            offset, CRC-16 of those 16 bytes
//   30       "HDR_", reserved (8), save time (8), play time (8), scene kind (1), colour class (2),
//            flag word (4), scenario and option bytes, title (its first 18 units), comment (its
//            first 32 units), CRC-16
//   169      thumbnail block (u32 size n, PNG)
//   173 + n  body start (u32, the body offset + 6), CRC-16; then the "LSD_" chunk
//   end - 16 MD5 of every byte before it
#pragma once

#include "Lib/app/File.h"

class CSurface;
class ILocalSaveData;

constexpr DWORD SLOT_TITLE_UNITS = 37;
constexpr DWORD SLOT_COMMENT_UNITS = 65;

// The slot header as kept in memory.
struct SLocalSaveHeader {
    BYTE reserved[8];
    ULONGLONG saveTime;  // a FILETIME: 100 ns units of local time since 1601
    ULONGLONG playTime;  // ms, at most 35,999,999,999
    BYTE sceneKind;      // 0..3
    WORD colourClass;   // the caption colour of the slot on the save screen
    DWORD flagWord;     // bits a scenario command sets; the save screen shows bits 0 to 5
    BYTE scenarioByte;  // a value a scenario command stores
    BYTE optionByte;    // bit 0 while the save screen writes a save its caller marked
    WCHAR title[SLOT_TITLE_UNITS];
    WCHAR comment[SLOT_COMMENT_UNITS];
    DWORD formatVersion;
    DWORD headerVersion;
};

constexpr DWORD SLOT_FORMAT_VERSION = 0x10100;
constexpr DWORD SLOT_FORMAT_VERSION_OLD = 0x10000;
constexpr DWORD SLOT_HEADER_VERSION = 0x10000;
constexpr DWORD SLOT_THUMBNAIL_OFFSET = 169;
constexpr DWORD SLOT_DIGEST_SIZE = 16;

// 0 for the formats this build reads, else 0x8004020A.
HRESULT CheckLocalSaveFormatVersion(DWORD version);
// The whole file at the path, through the player-data writer (a failure keeps the old file).
// E_INVALIDARG for a null path, header or data; 0x80040203 before the task controller exists. A
// null thumbnail means the save data's own.
HRESULT WriteLocalSaveFile(const WCHAR* path, const SLocalSaveHeader* header, CSurface* thumbnail,
                           ILocalSaveData* data);
// At the file's position (its start); the digest is computed over the file from its start.
HRESULT WriteLocalSave(IRWFile* file, const SLocalSaveHeader* header, CSurface* thumbnail, ILocalSaveData* data);
// The slot file at the path opened for reading: its bytes copied into a memory file when they
// fit in 64 MiB, else the disk file itself. E_INVALIDARG (logged) for a null path or file.
HRESULT OpenLocalSaveForReading(const WCHAR* path, CRWFile* file);
HRESULT ReadLocalSaveFile(const WCHAR* path, SLocalSaveHeader* header, CSurface* thumbnail, ILocalSaveData* data);
// VerifyLocalSave, then ReadLocalSave, on one read of the file; the header is parsed once.
HRESULT ReadVerifiedLocalSaveFile(const WCHAR* path, SLocalSaveHeader* header, CSurface* thumbnail,
                                  ILocalSaveData* data);
// The header with the thumbnail, then the body start's CRC (0x8007049C when wrong), then the data.
HRESULT ReadLocalSave(IRFile* file, SLocalSaveHeader* header, CSurface* thumbnail, ILocalSaveData* data);
// The file head from the handle's position: signature, "LOCL" and "HDR_" wrong or a CRC wrong
// 0x8007049C, a format not read here 0x8004020A. Title and comment end inside their fields.
// Without the thumbnail the position ends at offset 169.
HRESULT ReadLocalSaveHeader(HANDLE file, SLocalSaveHeader* header, bool withThumbnail, CSurface* thumbnail,
                            DWORD* bodyOffset);
// 0 when the MD5 trailer matches and the header reads; a file below 16 bytes or another digest
// 0x8007049C. The open file is checked from its start and left there.
HRESULT VerifyLocalSave(IRFile* file);
HRESULT VerifyLocalSaveDigest(const WCHAR* path);

// The thumbnail block: u32 size n, then n bytes of PNG of the surface's top-left width x height
// pixels. Write: E_INVALIDARG (logged) without a surface. Read: a size beyond the file, or a
// picture larger than 100 x 75, is 0x8007049C before anything is decoded; with a surface the
// picture is decoded into its top-left corner (a decode failure answered); without one it is
// skipped. Either way the position ends after the block.
HRESULT WriteThumbnailBlock(HANDLE file, CSurface* surface, UINT width, UINT height);
HRESULT ReadThumbnailBlock(HANDLE file, CSurface* surface);
