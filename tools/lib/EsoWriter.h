// Writes eso animation files from a readable source, body by body through the reader's own table
// of layouts (EsoBodyLayoutOf in Common/eso/EsoFile.h), and the broken variants tests need.
//
// The source, UTF-8, one statement a line ('#' starts a comment):
//
//   version 0|1                  cp932 (0, the default) or UTF-16 (1) text fields
//   header A B C D               the four header words before the part count (default 0 0 1 0)
//   parts N                      the part count written (default: the parts given)
//   part NAME                    starts a part (the rest of the line is its name)
//     size LENGTH WIDTH HEIGHT   its length in seconds and canvas size in pixels
//     words A B C D E            the part record's uninterpreted words (default 0)
//     count N                    the command count written (default: the commands given)
//     block [DELTA]              starts a block; DELTA bytes are added to the length it declares
//     LAYER START END COMMAND VALUES...
//
// A command line starts with its layer (-1: none), its start and end times in seconds and its
// command, a number or a name of the table below. The values follow in the order the file stores
// them (floats, integers, or a text: a word or "quoted words"); missing trailing values are 0 or
// empty, and values of version-1 words are left out of version-0 files. Commands before the first
// "block" of a part are in one block. Names: object 1, texture 2, position 3, curve 4, scale 5,
// rotz 6, alpha 7, rotx 8, roty 9, baserot 10, target 11, eye 13, zoom 19, se 22, sestop 23,
// seload 25, visible 57, pivot 58, marker 60, shake 61, markerpos 62.
//
// An object (1) takes: stop, unused, composite start, composite end (seconds); unused, width,
// height, kind, composite part; composite name; draw flags; alpha, red, green, blue (0..1);
// options; and in version 1 parent layer, camera preset, camera mode.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Common/eso/EsoFile.h"

namespace Tools {

using Bytes = std::vector<BYTE>;

struct SEsoSourceBlock {
    long long lengthDelta = 0;
    std::vector<SEsoCommand> commands;
};

struct SEsoSourcePart {
    std::u16string name;
    float length = 0;
    INT width = 0;
    INT height = 0;
    DWORD words[5] = {};
    std::optional<DWORD> count;
    std::vector<SEsoSourceBlock> blocks;
};

struct SEsoSource {
    DWORD version = 0;
    DWORD header[4] = {0, 0, 1, 0};
    std::optional<DWORD> partCount;
    std::vector<SEsoSourcePart> parts;
};

struct SEsoFaults {
    std::optional<size_t> truncate;    // the file cut to this many bytes
    std::optional<std::string> magic;  // four bytes in place of the magic (padded with zeros)
};

// false with "line N: reason" on a statement that does not parse.
bool ParseEsoSource(const std::string& text, SEsoSource* out, std::string* error);
// The command id of a name of the table above, or of a number; false for neither.
bool EsoCommandId(const std::string& word, DWORD* id);
Bytes BuildEsoFile(const SEsoSource& source, const SEsoFaults& faults = {});
bool WriteEsoFile(const std::string& path, const std::string& sourceText, const SEsoFaults& faults,
                  std::string* error);

}  // namespace Tools
