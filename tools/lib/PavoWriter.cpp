/*
 * Builds a PAVO archive as one growing byte buffer and saves it, along with the volume files of a
 * kind 1 archive. Bytes appends little-endian fields and closes a record with a CRC of what was
 * appended since a remembered offset. WritePavoArchive first leaves zeroed room for the indexes
 * and the data-address table, then appends the records while noting where each one landed, and
 * fills the room once the positions are known. A fault that replaces a field's value is covered by
 * the record's CRC like a regular value.
 */
#include "tools/lib/PavoWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "Lib/app/CRC.h"
#include "Lib/app/PavoArc.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/Format.h"

namespace Tools {
namespace {

// Integers go out low byte first whatever the host's order, so U32(0x12345678) stores 78 56 34 12;
// CRCs are the exception. Later patches go through Data(), whose pointers hold only until the next
// append or resize.
class Bytes {
public:
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const BYTE*>(p);
        m_data.insert(m_data.end(), b, b + n);
    }
    void Tag(const char* tag) { Raw(tag, 4); }
    void U16(WORD v) {
        m_data.push_back(static_cast<BYTE>(v));
        m_data.push_back(static_cast<BYTE>(v >> 8));
    }
    void U32(DWORD v) {
        U16(static_cast<WORD>(v));
        U16(static_cast<WORD>(v >> 16));
    }
    void U64(ULONGLONG v) {
        U32(static_cast<DWORD>(v));
        U32(static_cast<DWORD>(v >> 32));
    }
    // CRC of the bytes from `from` to here, high byte first (or swapped, for a broken file).
    void Crc(size_t from, bool swapped = false) {
        const DWORD crc =
            Crc16Update(m_data.data() + from, static_cast<DWORD>(m_data.size() - from), nullptr);
        const BYTE hi = static_cast<BYTE>(crc >> 8), lo = static_cast<BYTE>(crc);
        m_data.push_back(swapped ? lo : hi);
        m_data.push_back(swapped ? hi : lo);
    }
    size_t Size() const { return m_data.size(); }
    std::vector<BYTE>& Data() { return m_data; }

private:
    std::vector<BYTE> m_data;
};

std::string Scramble(const std::u16string& name) {
    std::string bytes = Platform::Utf16ToCp932(name);
    for (char& c : bytes)
        c = static_cast<char>(c ^ PAVO_NAME_XOR);
    return bytes;
}

// Needs an empty buffer, since the first CRC runs from offset 0. It leaves 22 bytes: magic,
// version and CRC make 10, the index record's tag, flags, count and CRC make 12.
void Header(Bytes& out, const SPavoFaults& faults, DWORD flags, DWORD count) {
    const std::string magic = faults.magic.value_or("PAVO");
    out.Raw(magic.data(), 4);
    out.U32(faults.version.value_or(PAVO_VERSION));
    out.Crc(0, faults.swapHeaderCrc);
    const size_t index = out.Size();
    out.U16(PAVO_RECORD_TAG);
    out.U32(faults.flags.value_or(flags));
    out.U32(faults.entryCount.value_or(count));
    out.Crc(index);
}

// The CRC closes a 30-byte head (4 tag, 4 user value, 16 time, 4 size, 2 CRC) and does not cover
// the payload behind it. A dataSize fault changes the stated size alone; the payload is still
// written whole.
void DataRecord(Bytes& out, const SPavoInput& e, const SPavoFaults& faults) {
    const size_t start = out.Size();
    out.Tag("DATA");
    out.U32(e.userValue);
    for (WORD v : {e.time.wYear, e.time.wMonth, e.time.wDayOfWeek, e.time.wDay, e.time.wHour, e.time.wMinute,
                   e.time.wSecond, e.time.wMilliseconds}) {
        out.U16(v);
    }
    out.U32(faults.dataSize.value_or(static_cast<DWORD>(e.data.size())));
    out.Crc(start);
    out.Raw(e.data.data(), e.data.size());
}

// Takes 12 bytes (2 + 8 + 2), the figure by which WritePavoArchive sizes the table in advance, so
// the two must change together.
void TableElement(Bytes& out, ULONGLONG position) {
    const size_t start = out.Size();
    out.U16(PAVO_RECORD_TAG);
    out.U64(position);
    out.Crc(start);
}

bool Save(const std::string& path, std::vector<BYTE>& bytes, std::string* error) {
    // A failed open leaves the stream in its failed state and the write does nothing, so the one
    // test below reports both.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

// With base "vol", extension "dat" and 3 digits, volume 7 of "a/game.x" is "a/vol007.dat". The
// folder keeps its closing slash, and a bare file name gives no folder.
std::string PavoVolumePath(const std::string& archivePath, const SPavoOptions& options, WORD volume) {
    const size_t slash = archivePath.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "" : archivePath.substr(0, slash + 1);
    const std::u16string name =
        options.volumeExt.empty()
            ? Platform::Format(u"%s%0*u", options.volumeBase, options.digits, volume)
            : Platform::Format(u"%s%0*u.%s", options.volumeBase, options.digits, volume, options.volumeExt);
    return folder + Platform::Utf16ToUtf8(name);
}

bool WritePavoArchive(const std::string& path, const std::vector<SPavoInput>& entries,
                      const SPavoOptions& options, std::string* error) {
    const SPavoFaults& faults = options.faults;
    const auto count = static_cast<DWORD>(entries.size());
    const bool volumes = options.kind == 1;

    // Name-index order, as the reader's binary search expects it.
    std::vector<DWORD> byName(count);
    for (DWORD i = 0; i < count; ++i)
        byName[i] = i;
    std::stable_sort(byName.begin(), byName.end(), [&](DWORD a, DWORD b) {
        return PavoCompareNames(entries[a].name.c_str(), entries[b].name.c_str()) < 0;
    });

    Bytes out;
    Header(out, faults, options.kind, count);
    const std::string base = Scramble(options.volumeBase), ext = Scramble(options.volumeExt);
    size_t tablePositionField = 0;
    const size_t storageStart = out.Size();
    out.Tag("DFNM");
    if (volumes) {
        out.U16(static_cast<WORD>(base.size()));
        out.U16(static_cast<WORD>(ext.size()));
        out.U16(options.digits);
        out.Crc(storageStart);
        const size_t names = out.Size();
        out.Raw(base.data(), base.size());
        out.Raw(ext.data(), ext.size());
        out.Crc(names);
    } else {
        tablePositionField = out.Size();
        out.U64(0);  // the table position, patched with its CRC once known
        // Reserves the two CRC bytes; the value covers the zero position and is overwritten
        // together with it.
        out.Crc(storageStart);
    }

    out.Tag(faults.wrongNameIndexTag ? "NDIY" : "NDIX");
    const size_t nameIndex = out.Size();
    // A slot is 8 bytes and holds the position of an entry record, which is not known until the
    // records are appended.
    out.Data().resize(out.Size() + 8ull * count);
    out.Tag("EDIX");
    const size_t numberIndex = out.Size();
    out.Data().resize(out.Size() + 8ull * count);

    // Kind 1 keeps its data-address table directly after the number index.
    size_t table = 0;
    if (volumes) {
        table = out.Size();
        out.Data().resize(out.Size() + 4 + 12ull * count);
    }

    std::vector<DWORD> recordPositions(count);
    for (DWORD i = 0; i < count; ++i) {
        recordPositions[i] = static_cast<DWORD>(out.Size());
        const std::string name = Scramble(entries[i].name);
        const size_t start = out.Size();
        out.U16(PAVO_RECORD_TAG);
        out.U16(entries[i].volume);
        out.U16(static_cast<WORD>(i));
        out.U16(faults.nameLength.value_or(static_cast<WORD>(name.size())));
        out.Crc(start);
        const size_t nameStart = out.Size();
        out.Raw(name.data(), name.size());
        out.Crc(nameStart);
        // Done after both CRCs are stored, so the name no longer matches its own.
        if (faults.flipNameBitOfEntry == i && !name.empty()) out.Data()[nameStart] ^= 1;
    }

    // Built in a buffer of its own so that the CRC spans just this slot's tag and position.
    auto writeSlot = [&](size_t at, DWORD recordPosition) {
        Bytes slot;
        slot.U16(PAVO_RECORD_TAG);
        slot.U32(recordPosition);
        slot.Crc(0);
        std::memcpy(out.Data().data() + at, slot.Data().data(), 8);
    };
    // Both indexes point at the same records. If entry 1 sorts before entry 0, the first name slot
    // points at record 1 while the first number slot still points at record 0.
    for (DWORD k = 0; k < count; ++k)
        writeSlot(nameIndex + 8ull * k, recordPositions[byName[k]]);
    for (DWORD n = 0; n < count; ++n)
        writeSlot(numberIndex + 8ull * n, recordPositions[n]);

    std::vector<ULONGLONG> dataPositions(count);
    std::map<WORD, Bytes> volumeData;  // data areas of the volumes
    std::map<WORD, DWORD> volumeCounts;
    if (volumes) {
        for (DWORD i = 0; i < count; ++i) {
            Bytes& area = volumeData[entries[i].volume];
            ++volumeCounts[entries[i].volume];
            // Counted from the start of the volume's data area, not of its file: behind a first
            // entry of 10 bytes the next one in that volume is at 40. Kind 0 stores offsets in the
            // archive itself.
            dataPositions[i] = area.Size();
            DataRecord(area, entries[i], faults);
        }
    } else {
        table = out.Size();
        out.Data().resize(out.Size() + 4 + 12ull * count);
        for (DWORD i = 0; i < count; ++i) {
            dataPositions[i] = out.Size();
            DataRecord(out, entries[i], faults);
        }
        Bytes position;
        position.U64(table);
        std::memcpy(out.Data().data() + tablePositionField, position.Data().data(), 8);
        // The 12 bytes are the tag and the patched position; the CRC goes in high byte first, as
        // Bytes::Crc stores it.
        const DWORD crc = Crc16Update(out.Data().data() + storageStart, 12, nullptr);
        out.Data()[storageStart + 12] = static_cast<BYTE>(crc >> 8);
        out.Data()[storageStart + 13] = static_cast<BYTE>(crc);
    }

    Bytes tableBytes;
    tableBytes.Tag("CADR");
    for (DWORD i = 0; i < count; ++i)
        TableElement(tableBytes, dataPositions[i]);
    std::memcpy(out.Data().data() + table, tableBytes.Data().data(), tableBytes.Size());
    if (!Save(path, out.Data(), error)) return false;

    for (auto& [volume, area] : volumeData) {
        Bytes file;
        // Default faults keep the volumes' headers regular even when the archive's header is
        // broken on request.
        SPavoFaults volumeFaults;
        Header(file, volumeFaults, 2, volumeCounts[volume]);
        file.Tag("CADR");
        for (DWORD i = 0; i < volumeCounts[volume]; ++i)
            TableElement(file, 0);
        file.Raw(area.Data().data(), area.Size());
        if (!Save(PavoVolumePath(path, options, volume), file.Data(), error)) return false;
    }
    return true;
}

}  // namespace Tools
