// Writes the scenario variable definitions file ("VAR") for tests and the sample game, and on
// request broken ones, so that every fault the reader must catch can be made here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/win/WinTypes.h"

namespace Tools {

struct SVarInput {
    DWORD id;             // bit 15 set: a local; bits 0 to 14: the index in its set
    std::u16string name;  // stored as cp932
};

struct SVarFaults {
    std::optional<std::string> magic;  // another 4-byte magic
    std::optional<DWORD> version;      // another version
    std::optional<DWORD> entryCount;   // another count in the header; the entries stay as given
    bool badCrc = false;               // the stored CRC's low bit flipped
    // Write the entries as given, without the checks below (names above 64 bytes or holding a
    // NUL, a name twice, ids above 0xFFFF, more entries, globals or locals than the program takes).
    bool unchecked = false;
};

// The file's bytes, or false with the reason: what the program would refuse is refused here
// unless the faults say otherwise.
bool BuildVarFile(const std::vector<SVarInput>& entries, const SVarFaults& faults, std::vector<BYTE>* out,
                  std::string* error = nullptr);
bool WriteVarFile(const std::string& path, const std::vector<SVarInput>& entries,
                  const SVarFaults& faults = {}, std::string* error = nullptr);

// Reads a text list, one "id name" a line (id decimal or 0x hex, name UTF-8 up to the line's
// end, without control characters); blank lines and lines starting with '#' are skipped.
bool ParseVarList(const std::string& text, std::vector<SVarInput>* out, std::string* error = nullptr);

}  // namespace Tools
