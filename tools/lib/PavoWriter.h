// Writes "PAVO" archives (kinds 0 and 1 with their volumes) for tests and the sample game, and
// on request broken ones: every fault the reader must catch can be made here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/win/WinTypes.h"

namespace Tools {

struct SPavoInput {
    std::u16string name;  // as stored; '\' separates folders
    std::vector<BYTE> data;
    DWORD userValue = 0;
    SYSTEMTIME time{2026, 1, 4, 1, 0, 0, 0, 0};
    WORD volume = 0;  // kind 1: the volume file that holds the data
};

struct SPavoFaults {
    std::optional<std::string> magic;          // another 4-byte magic
    std::optional<DWORD> version;              // another version
    std::optional<DWORD> entryCount;           // another count in the index record
    std::optional<DWORD> flags;                // another flags word (storage kind)
    std::optional<WORD> nameLength;            // every entry record's name length (CRC made to match)
    std::optional<DWORD> dataSize;             // every data record's size (CRC made to match)
    std::optional<size_t> flipNameBitOfEntry;  // flip bit 0 of that entry's first stored name byte
    bool swapHeaderCrc = false;                // store the header CRC little-endian
    bool wrongNameIndexTag = false;            // "NDIX" becomes "NDIY"
};

struct SPavoOptions {
    DWORD kind = 0;  // 0 or 1
    // Kind 1: volumes are named <archive folder><base><number, zero-padded>.<ext>.
    std::u16string volumeBase;
    std::u16string volumeExt;
    WORD digits = 3;
    SPavoFaults faults;
};

// Writes the archive (and, for kind 1, one volume file per volume number used). Entry numbers
// are the input order; the name index is sorted as the reader searches it.
bool WritePavoArchive(const std::string& path, const std::vector<SPavoInput>& entries,
                      const SPavoOptions& options, std::string* error = nullptr);

// The path of a kind-1 volume, as the reader builds it.
std::string PavoVolumePath(const std::string& archivePath, const SPavoOptions& options, WORD volume);

}  // namespace Tools
