/*
 * Lays out a mosaic block in memory and parses the text lines that describe its shapes. The block
 * is a header with the count, an index entry per shape, a CRC over both, then the 16-byte records.
 * BuildMosaicBlock gathers the records in a second buffer while it writes the index, and joins the
 * two at the end.
 */
#include "tools/lib/MosaicWriter.h"

#include <climits>
#include <sstream>

#include "Lib/app/CRC.h"

namespace Tools {
namespace {

void PutU32(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// High byte first unless swapped, while the other numbers in the block are stored low byte first.
void PutCrc(std::vector<BYTE>& out, WORD crc, bool swapped) {
    const BYTE hi = static_cast<BYTE>(crc >> 8), lo = static_cast<BYTE>(crc);
    out.push_back(swapped ? lo : hi);
    out.push_back(swapped ? hi : lo);
}

}  // namespace

std::vector<BYTE> BuildMosaicBlock(const std::vector<SMozShape>& shapes, const SMozFaults& faults) {
    std::vector<BYTE> out = {'M', 'O', 'Z', '0'};
    PutU32(out, faults.count.value_or(static_cast<DWORD>(shapes.size())));
    // The first record follows 8 header bytes, 7 index bytes a shape and the 2-byte CRC: with two
    // shapes the records start at 24 and 40.
    const DWORD records = static_cast<DWORD>(8 + 7 * shapes.size() + 2);
    std::vector<BYTE> body;
    for (size_t i = 0; i < shapes.size(); ++i) {
        std::vector<BYTE> record;
        for (const INT f : shapes[i].field)
            PutU32(record, static_cast<DWORD>(f));
        const DWORD offset = records + static_cast<DWORD>(16 * i);
        out.push_back(shapes[i].kind);
        PutU32(out, i == 0 && faults.firstOffset ? *faults.firstOffset : offset);
        PutCrc(out, static_cast<WORD>(Crc16Update(record.data(), 16, nullptr)), faults.swapShapeCrc);
        body.insert(body.end(), record.begin(), record.end());
    }
    // Taken over the index as written, faults included, so a changed count, offset or shape CRC
    // still has a matching index CRC.
    PutCrc(out, static_cast<WORD>(Crc16Update(out.data(), static_cast<DWORD>(out.size()), nullptr)), false);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool ParseMosaicShape(const std::string& line, SMozShape* out, std::string* error) {
    std::istringstream in(line.substr(0, line.find('#')));
    std::string kind;
    // Wider than the 32-bit fields, so that a number out of their range is read whole and refused
    // below instead of being cut.
    long long v[4];
    if (!(in >> kind >> v[0] >> v[1] >> v[2] >> v[3]) || (kind != "centre" && kind != "rect")) {
        if (error) *error = "expected: centre X Y HW HH | rect X Y W H: " + line;
        return false;
    }
    std::string rest;
    if (in >> rest) {
        if (error) *error = "more than four numbers: " + line;
        return false;
    }
    out->kind = kind == "centre" ? 0 : 1;
    for (int i = 0; i < 4; ++i) {
        if (v[i] < INT_MIN || v[i] > INT_MAX) {
            if (error) *error = "number outside 32 bits: " + line;
            return false;
        }
        out->field[i] = static_cast<INT>(v[i]);
    }
    return true;
}

// Stops at the first bad line; the shapes before it stay in the output.
bool ParseMosaicShapes(const std::string& utf8, std::vector<SMozShape>* out, std::string* error) {
    out->clear();
    std::istringstream in(utf8);
    std::string line;
    while (std::getline(in, line)) {
        // The first test has to come first: it proves there is a character for the second one to
        // look at.
        if (line.find_first_not_of(" \t\r") == std::string::npos ||
            line[line.find_first_not_of(" \t")] == '#')
            continue;
        SMozShape shape;
        if (!ParseMosaicShape(line, &shape, error)) return false;
        out->push_back(shape);
    }
    return true;
}

}  // namespace Tools
