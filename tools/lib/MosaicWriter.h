// Writes "MOZ0" mosaic blocks (the mosaic areas of an image) for tests, vykpack and the sample
// game, and on request the broken variants the reader must refuse.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/win/WinTypes.h"

namespace Tools {

struct SMozShape {
    BYTE kind = 0;  // 0 centred (x, y, half-width, half-height), 1 rectangle (x, y, width, height)
    INT field[4] = {0, 0, 0, 0};
};

struct SMozFaults {
    std::optional<DWORD> count;        // another count in the header (the index keeps the shapes)
    bool swapShapeCrc = false;         // every shape's CRC stored little-endian
    std::optional<DWORD> firstOffset;  // the first index entry points here
};

// Header, index and the records after them, in order.
std::vector<BYTE> BuildMosaicBlock(const std::vector<SMozShape>& shapes, const SMozFaults& faults = {});

// One shape a line: "centre X Y HW HH" or "rect X Y W H"; '#' starts a comment.
bool ParseMosaicShape(const std::string& line, SMozShape* out, std::string* error = nullptr);
bool ParseMosaicShapes(const std::string& utf8, std::vector<SMozShape>* out, std::string* error = nullptr);

}  // namespace Tools
