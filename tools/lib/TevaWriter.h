// Writes compiled command data ("TEVA", Common/cdreader/CdFormat.h) from a script image, for the
// script compiler, the tests and the sample game, and on request broken files: every fault the
// reader must catch can be made here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Common/cdreader/CdFormat.h"

namespace Tools {

struct STevaName {
    std::string name;  // cp932
    DWORD value;       // byte offset of the named record in the command stream
};

// A script as it will be stored: names in any order (the writer sorts them), records, and the
// data block with its strings already masked.
struct STevaImage {
    std::array<std::vector<STevaName>, CD_NAME_TABLES> names;  // by ECdNameTable
    std::vector<BYTE> stream;
    std::vector<BYTE> data;

    // Appends one 8-byte record; answers its byte offset.
    DWORD AddRecord(WORD first, WORD second, DWORD third);
    // Appends bytes to the data block, masked or as given; answers their offset.
    DWORD AddString(std::string_view cp932);
    DWORD AddData(const std::vector<BYTE>& bytes);
};

// The names of a table sorted as the reader searches them: unsigned bytes, a prefix first.
bool TevaNameLess(const std::string& a, const std::string& b);

// The longest return-point name in characters: a save keeps the first 64.
constexpr size_t TEVA_MAX_RETURN_POINT_CHARS = 64;

struct STevaFaults {
    // Write names, values and sizes as given (unsorted, unchecked) instead of refusing them.
    bool unchecked = false;
    std::optional<std::string> magic;                             // another 4-byte magic
    std::optional<DWORD> version;                                 // another version
    std::array<std::optional<DWORD>, CD_NAME_TABLES> counts;      // another record count
    std::array<std::optional<DWORD>, CD_NAME_TABLES> tableSizes;  // another declared table size
    std::optional<DWORD> streamSize;                              // another declared stream size
    std::optional<DWORD> dataSize;                                // another declared data size
    // Zero bytes after a table's records, counted in its declared size but not in its CRC.
    std::array<DWORD, CD_NAME_TABLES> tablePadding{};
};

// Where each region lies in the written file, its CRC not included: the header, the three
// name tables, the command stream, the data block.
enum ETevaRegion { TEVA_HEADER, TEVA_LABELS, TEVA_FUNCTIONS, TEVA_RETURN_POINTS, TEVA_STREAM, TEVA_DATA };
constexpr size_t TEVA_REGIONS = 6;
struct STevaLayout {
    std::array<size_t, TEVA_REGIONS> start{};
    std::array<size_t, TEVA_REGIONS> size{};
};

// The file's bytes, or false with the reason: a stream that is not whole records, a name
// twice in a table, an empty name or one above 1024 bytes, a return-point name above 64
// characters, or a value that is not a record of the stream is refused unless the faults
// say otherwise.
bool BuildTevaFile(const STevaImage& image, const STevaFaults& faults, std::vector<BYTE>* out,
                   STevaLayout* layout = nullptr, std::string* error = nullptr);
bool WriteTevaFile(const std::string& path, const STevaImage& image, const STevaFaults& faults = {},
                   std::string* error = nullptr);

}  // namespace Tools
