// Reader of "PAVO" archives, the packed data files of the game. Each call opens the archive,
// reads what it needs under CRC-16 checks and either hands an open handle to the caller or
// closes it; nothing is kept between calls, so any thread may call.
//
// Format (numbers little-endian, record CRCs big-endian after the bytes they guard):
//   header        "PAVO", u32 version 2, CRC
//   index record  u16 0x1001, u32 flags (bits 0-3 storage kind), u32 entry count >= 1, CRC
//   storage       kind 0: "DFNM", i64 data-address table position, CRC
//                 kind 1: "DFNM", u16 base-name length, u16 extension length, u16 digits, CRC,
//                         scrambled base name and extension, CRC over both
//                 kind 2 (a data volume): none
//   "NDIX", one slot per entry sorted by name; "EDIX", one slot per entry number
//   slot          u16 0x1001, u32 entry record position, CRC
//   entry record  u16 0x1001, u16 volume, u16 entry number, u16 name length, CRC, name, CRC
//   "CADR", one element per entry number: u16 0x1001, u64 data position, CRC
//           (kind 1: directly after the number index; positions count from a volume's data area)
//   data record   "DATA", u32 passed on, SYSTEMTIME stamp, u32 size, CRC, then the data bytes
// Names are cp932 bytes XORed with PAVO_NAME_XOR, at most 260 bytes.
// Kind-1 volumes are "<archive folder><base><number, zero-padded to digits>.<extension>", each
// starting with the header and a kind-2 index record of its entry count v, a skipped table of v
// elements at 22, and its data area at 22 + 4 + 12 v.
#pragma once

#include "Platform/win/WinError.h"

constexpr BYTE PAVO_NAME_XOR = 0x3B;
constexpr DWORD PAVO_VERSION = 2;
constexpr WORD PAVO_RECORD_TAG = 0x1001;
constexpr DWORD PAVO_MAX_NAME = 260;
constexpr DWORD PAVO_MAX_DIGITS = 10;
constexpr DWORD PAVO_MAX_DATA_SIZE = 0x80000000u;
constexpr DWORD PAVO_HEADER_SIZE = 22;       // file header and index record
constexpr DWORD PAVO_DATA_RECORD_SIZE = 30;  // data record before the data bytes
constexpr DWORD PAVO_NO_NUMBER = 0xFFFFFFFFu;

enum EPavoKind : DWORD { PAVO_KIND_SINGLE = 0, PAVO_KIND_VOLUMES = 1, PAVO_KIND_VOLUME = 2 };

// Error numbers of the reader; PavoErrorToHr gives their HRESULTs.
enum EPavoError : DWORD {
    PAVO_OK = 0,
    PAVO_ERR_COMPARE = 1,
    PAVO_ERR_READ = 4,
    PAVO_ERR_OPEN = 6,
    PAVO_ERR_ARGUMENT = 8,
    PAVO_ERR_NUMBER = 9,
    PAVO_ERR_NOT_ARCHIVE = 10,
    PAVO_ERR_CRC = 11,
    PAVO_ERR_NOT_FOUND = 12,
    PAVO_ERR_SEEK = 16,
    PAVO_ERR_VERSION = 18,
    PAVO_ERR_FORMAT = 19,
    PAVO_ERR_ACCESS = 20,
    PAVO_ERR_SHARING = 21,
    PAVO_ERR_FILE_NOT_FOUND = 22,
    PAVO_ERR_PATH_NOT_FOUND = 23,
};

struct SPavoEntryInfo {
    WCHAR archivePath[MAX_PATH + 1];  // for kind 1, the volume's path
    DWORD entryNumber;                // PAVO_NO_NUMBER when not looked up
    WCHAR name[MAX_PATH + 1];
    ULONGLONG dataPosition;  // of the first data byte in the file the handle reads
    DWORD dataSize;
    DWORD userValue;  // the data record's uninterpreted u32
    SYSTEMTIME time;
};

// Opens the entry and answers a handle standing at its first data byte; the caller closes it.
// With findNumber and an info record, also finds the entry's number (a scan of the number index).
DWORD PavoOpenEntry(HANDLE* handle, const WCHAR* archivePath, const WCHAR* entryName, DWORD* entryCount,
                    SPavoEntryInfo* info, bool findNumber);
DWORD PavoOpenEntryByNumber(HANDLE* handle, const WCHAR* archivePath, DWORD entryNumber, DWORD* entryCount,
                            SPavoEntryInfo* info);
// 0 when the name is in the archive, PAVO_ERR_NOT_FOUND when not, another number on failure.
DWORD PavoEntryExists(const WCHAR* archivePath, const WCHAR* entryName);
HRESULT PavoErrorToHr(DWORD error);

// The order of the name index, shared by the reader and every writer: -1, 0 or 1 as the
// system compares the names ignoring the case of Latin letters; PAVO_COMPARE_FAILED when the
// comparison itself fails.
constexpr int PAVO_COMPARE_FAILED = 0x7FFFFFFF;
int PavoCompareNames(const WCHAR* a, const WCHAR* b);
