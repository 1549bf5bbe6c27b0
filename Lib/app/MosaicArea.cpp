/*
 * Fills a list of mosaic shapes from a binary block read through callbacks, or one shape at a
 * time. A load reads the signature, count and index in sequence under one running CRC, then seeks
 * to each record the index names, checks that record's own CRC and passes it through AddShape,
 * which enforces the limits. A block in memory takes the same path, with callbacks that move a
 * cursor in an SMosaicMemory. A load that fails partway empties the list again, so no partial
 * result remains.
 */
#include "Lib/app/MosaicArea.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "Lib/app/CRC.h"

namespace {

DWORD Le32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

struct SIndexEntry {
    BYTE kind;
    DWORD offset;
    WORD crc;  // as read little-endian: the record's CRC with its bytes swapped
};

}  // namespace

DWORD CMosaicArea::AddShape(BYTE kind, const INT* record) {
    if (kind > MOSAIC_SHAPE_RECT || !record || record[2] <= 0 || record[3] <= 0) return MOSAIC_BAD_ARGUMENT;
    if (m_shapes.size() >= MOSAIC_MAX_SHAPES) return MOSAIC_ERR_TOO_MANY;
    try {
        m_shapes.push_back({kind, {record[0], record[1], record[2], record[3]}});
    } catch (const std::bad_alloc&) {
        return MOSAIC_NO_MEMORY;
    }
    return MOSAIC_OK;
}

void CMosaicArea::Clear() {
    // Swapping with an empty temporary gives the storage back as well; clear() would keep the
    // capacity.
    std::vector<SShape>().swap(m_shapes);
}

DWORD CMosaicArea::Load(MosaicReadCallback read, MosaicSeekCallback seek, MosaicTellCallback tell,
                        void* user) {
    if (!read || !seek || !tell) return MOSAIC_BAD_ARGUMENT;
    Clear();
    const DWORD e = InrLoad(read, seek, user);
    if (e) Clear();
    return e;
}

DWORD CMosaicArea::InrLoad(MosaicReadCallback read, MosaicSeekCallback seek, void* user) {
    WORD crc = Crc16Init();
    BYTE word[4];
    if (read(word, 4, user)) return MOSAIC_ERR_READ;
    Crc16Update(word, 4, &crc);
    if (std::memcmp(word, "MOZ0", 4) != 0) return MOSAIC_ERR_FORMAT;
    if (read(word, 4, user)) return MOSAIC_ERR_READ;
    Crc16Update(word, 4, &crc);
    const DWORD count = Le32(word);
    if (count > MOSAIC_MAX_SHAPES) return MOSAIC_ERR_BAD_DATA;

    std::vector<SIndexEntry> index;
    try {
        index.resize(count);
    } catch (const std::bad_alloc&) {
        return MOSAIC_NO_MEMORY;
    }
    for (SIndexEntry& entry : index) {
        BYTE raw[MOSAIC_INDEX_ENTRY];
        if (DWORD e = read(raw, 1, user)) return e;
        if (DWORD e = read(raw + 1, 4, user)) return e;
        if (DWORD e = read(raw + 5, 2, user)) return e;
        Crc16Update(raw, sizeof raw, &crc);
        entry.kind = raw[0];
        entry.offset = Le32(raw + 1);
        entry.crc = static_cast<WORD>(raw[5] | raw[6] << 8);
        if (entry.kind > MOSAIC_SHAPE_RECT) return MOSAIC_ERR_BAD_DATA;
    }
    if (read(word, 2, user)) return MOSAIC_ERR_READ;
    Crc16Update(word, 2, &crc);
    // The CRC has run on through its own two stored bytes, which leaves 0 for intact data.
    if (crc != 0) return MOSAIC_ERR_BAD_DATA;

    for (const SIndexEntry& entry : index) {
        if (DWORD e = seek(entry.offset, user)) return e;
        BYTE record[MOSAIC_SHAPE_BYTES];
        if (read(record, sizeof record, user)) return MOSAIC_ERR_READ;
        WORD shapeCrc = Crc16Init();
        Crc16Update(record, sizeof record, &shapeCrc);
        // The index stores a CRC high byte first but it was read low byte first: 0x1234 lies there
        // as 12 34 and was read as 0x3412, so the computed value is swapped before the comparison.
        if (static_cast<WORD>(shapeCrc << 8 | shapeCrc >> 8) != entry.crc) return MOSAIC_ERR_BAD_DATA;
        INT fields[4];
        for (int i = 0; i < 4; ++i)
            fields[i] = static_cast<INT>(Le32(record + 4 * i));
        const DWORD e = AddShape(entry.kind, fields);
        // A third or fourth field of 0 or less is a fault of the block here, not of the caller, so
        // the number is changed.
        if (e) return e == MOSAIC_BAD_ARGUMENT ? MOSAIC_ERR_BAD_DATA : e;
    }
    return MOSAIC_OK;
}

DWORD CMosaicArea::LoadFromMemory(const void* block, DWORD size) {
    if (!block) return MOSAIC_BAD_ARGUMENT;
    if (reinterpret_cast<uintptr_t>(block) == ~uintptr_t{0}) return MOSAIC_ERR_SEEK;
    SMosaicMemory memory{static_cast<const BYTE*>(block), size, 0};
    return Load(MosaicMemRead, MosaicMemSeek, MosaicMemTell, &memory);
}

DWORD MosaicMemRead(void* destination, DWORD bytes, void* user) {
    SMosaicMemory& m = *static_cast<SMosaicMemory*>(user);
    // The position never passes the size, so this subtraction cannot wrap, while position + bytes
    // could. With size 10 and position 8, a read of 3 fails and moves nothing.
    if (bytes > m.size - m.position) return MOSAIC_ERR_READ;
    std::memcpy(destination, m.data + m.position, bytes);
    m.position += bytes;
    return MOSAIC_OK;
}

DWORD MosaicMemSeek(DWORD offset, void* user) {
    SMosaicMemory& m = *static_cast<SMosaicMemory*>(user);
    if (offset >= m.size) return MOSAIC_ERR_SEEK;
    m.position = offset;
    return MOSAIC_OK;
}

DWORD MosaicMemTell(DWORD* offset, void* user) {
    *offset = static_cast<SMosaicMemory*>(user)->position;
    return MOSAIC_OK;
}
