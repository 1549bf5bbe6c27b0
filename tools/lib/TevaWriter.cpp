/*
 * Turns a script image held in memory into the bytes of a command data file. A caller fills
 * STevaImage through its Add methods, whose returned offsets serve as the values of names.
 * BuildTevaFile then checks the image, encodes the name tables, and writes the header ahead of
 * tables, stream and data block, with a CRC after each part. WriteTevaFile saves that result to
 * disk. STevaFaults can replace declared header fields, pad tables or skip the checks.
 */
#include "tools/lib/TevaWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#include "Lib/app/CRC.h"
#include "Platform/win/CodePage.h"

namespace Tools {
namespace {

// Returning false lets a caller report and leave in one statement; a null error only drops the
// text.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

void PutU16(std::vector<BYTE>& out, WORD v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}

void PutU32(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// A CRC is stored high byte first.
void PutCrc(std::vector<BYTE>& out, WORD crc) {
    out.push_back(static_cast<BYTE>(crc >> 8));
    out.push_back(static_cast<BYTE>(crc));
}

const char* const kTableNames[CD_NAME_TABLES] = {"label", "function", "return point"};

bool Check(const STevaImage& image, std::string* error) {
    if (image.stream.size() % CD_RECORD_SIZE != 0)
        return Fail(error, "the command stream is not whole records");
    // Sizes and offsets are later narrowed to DWORD, so larger blocks would lose their high bits.
    if (image.stream.size() > 0xFFFFFFF0u || image.data.size() > 0xFFFFFFF0u)
        return Fail(error, "the script is too large");
    for (DWORD t = 0; t < CD_NAME_TABLES; ++t) {
        // One set per table: a label and a function may share a name, two labels may not.
        std::set<std::string> seen;
        for (const STevaName& n : image.names[t]) {
            const std::string what = std::string(kTableNames[t]) + " \"" +
                                     Platform::Utf16ToUtf8(Platform::Cp932ToUtf16(n.name)) + "\"";
            if (n.name.empty() || n.name.size() > CD_MAX_LOOKUP_BYTES)
                return Fail(error, what + ": empty or above 1024 bytes");
            // This limit counts UTF-16 units, not bytes: 64 double-byte characters take 128 bytes
            // in cp932 and still pass.
            if (t == CD_TABLE_RETURN_POINT &&
                Platform::Cp932ToUtf16(n.name).size() > TEVA_MAX_RETURN_POINT_CHARS)
                return Fail(error, what + ": above 64 characters");
            // With 8-byte records and a stream of 24 bytes, 16 passes while 12 and 24 are refused.
            // An empty stream refuses any name.
            if (n.value >= image.stream.size() || n.value % CD_RECORD_SIZE != 0)
                return Fail(error, what + ": not a record of the command stream");
            if (!seen.insert(n.name).second) return Fail(error, what + ": defined twice");
        }
    }
    return true;
}

}  // namespace

// The offset is taken before appending, so the third record of a new image answers 16, ready for
// use as STevaName::value.
DWORD STevaImage::AddRecord(WORD first, WORD second, DWORD third) {
    const auto at = static_cast<DWORD>(stream.size());
    PutU16(stream, first);
    PutU16(stream, second);
    PutU32(stream, third);
    return at;
}

// Stores neither a length nor a terminator, so a caller who needs either must supply it.
DWORD STevaImage::AddString(std::string_view cp932) {
    const auto at = static_cast<DWORD>(data.size());
    for (char c : cp932)
        data.push_back(static_cast<BYTE>(c) ^ CD_BYTE_MASK);
    return at;
}

DWORD STevaImage::AddData(const std::vector<BYTE>& bytes) {
    const auto at = static_cast<DWORD>(data.size());
    data.insert(data.end(), bytes.begin(), bytes.end());
    return at;
}

// memcmp compares unsigned bytes, so a cp932 lead byte such as 0x82 sorts after 'z'.
bool TevaNameLess(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    const int c = common ? std::memcmp(a.data(), b.data(), common) : 0;
    return c != 0 ? c < 0 : a.size() < b.size();
}

bool BuildTevaFile(const STevaImage& image, const STevaFaults& faults, std::vector<BYTE>* out,
                   STevaLayout* layout, std::string* error) {
    if (!faults.unchecked && !Check(image, error)) return false;
    const std::string magic = faults.magic.value_or(std::string(reinterpret_cast<const char*>(CD_MAGIC), 4));
    // Holds for unchecked images too, since another length would shift every header field behind
    // it.
    if (magic.size() != 4) return Fail(error, "magic must be 4 bytes");

    // Tables first, so that the header can give their sizes.
    std::array<std::vector<BYTE>, CD_NAME_TABLES> tables;
    std::array<WORD, CD_NAME_TABLES> tableCrc{};
    for (DWORD t = 0; t < CD_NAME_TABLES; ++t) {
        std::vector<STevaName> names = image.names[t];
        if (!faults.unchecked)
            std::sort(names.begin(), names.end(),
                      [](const STevaName& a, const STevaName& b) { return TevaNameLess(a.name, b.name); });
        for (const STevaName& n : names) {
            std::vector<BYTE> plain;
            PutU32(plain, n.value);
            PutU32(plain, static_cast<DWORD>(n.name.size()));
            plain.insert(plain.end(), n.name.begin(), n.name.end());
            // The CRC covers the plain record, so it must be taken before the masking below. Its
            // running value carries on from one record to the next.
            Crc16Update(plain.data(), static_cast<DWORD>(plain.size()), &tableCrc[t]);
            // Bytes 0 to 3, the value, stay plain. Bytes 4 to 7, the length, are masked with the
            // matching byte of CD_LENGTH_MASK, lowest first, and the name from byte 8 on with
            // CD_BYTE_MASK.
            for (size_t i = 0; i < plain.size(); ++i) {
                if (i >= 8)
                    plain[i] ^= CD_BYTE_MASK;
                else if (i >= 4)
                    plain[i] ^= static_cast<BYTE>(CD_LENGTH_MASK >> (8 * (i - 4)));
            }
            tables[t].insert(tables[t].end(), plain.begin(), plain.end());
        }
        tables[t].resize(tables[t].size() + faults.tablePadding[t], 0);
    }

    std::vector<BYTE> file;
    file.insert(file.end(), magic.begin(), magic.end());
    PutU32(file, faults.version.value_or(CD_VERSION));
    for (DWORD t = 0; t < CD_NAME_TABLES; ++t) {
        PutU32(file, faults.counts[t].value_or(static_cast<DWORD>(image.names[t].size())));
        PutU32(file, faults.tableSizes[t].value_or(static_cast<DWORD>(tables[t].size())));
    }
    PutU32(file, faults.streamSize.value_or(static_cast<DWORD>(image.stream.size())));
    PutU32(file, faults.dataSize.value_or(static_cast<DWORD>(image.data.size())));
    // Taken after the overrides, so a header with a wrong count still carries a matching CRC. With
    // three tables the fields above come to 4 + 4 + 3 * 8 + 8 = 40 bytes.
    PutCrc(file, static_cast<WORD>(Crc16Update(file.data(), CD_HEADER_SIZE, nullptr)));

    STevaLayout where;
    where.size[TEVA_HEADER] = CD_HEADER_SIZE;
    // The next region begins at start + size + 2, because the CRC is appended but not counted.
    const auto append = [&](ETevaRegion region, const std::vector<BYTE>& bytes, WORD crc) {
        where.start[region] = file.size();
        where.size[region] = bytes.size();
        file.insert(file.end(), bytes.begin(), bytes.end());
        PutCrc(file, crc);
    };
    for (DWORD t = 0; t < CD_NAME_TABLES; ++t)
        append(static_cast<ETevaRegion>(TEVA_LABELS + t), tables[t], tableCrc[t]);
    append(TEVA_STREAM, image.stream,
           static_cast<WORD>(
               Crc16Update(image.stream.data(), static_cast<DWORD>(image.stream.size()), nullptr)));
    // Unlike a name table's, this CRC covers the bytes as stored, strings already masked.
    append(TEVA_DATA, image.data,
           static_cast<WORD>(Crc16Update(image.data.data(), static_cast<DWORD>(image.data.size()), nullptr)));
    // Both outputs are set only here, so a refused image leaves them untouched.
    if (layout) *layout = where;
    *out = std::move(file);
    return true;
}

bool WriteTevaFile(const std::string& path, const STevaImage& image, const STevaFaults& faults,
                   std::string* error) {
    std::vector<BYTE> bytes;
    // Building comes before opening, so a refused image does not truncate an existing file.
    if (!BuildTevaFile(image, faults, &bytes, nullptr, error)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so the open
    // needs no test of its own.
    if (!out) return Fail(error, "cannot write " + path);
    return true;
}

}  // namespace Tools
