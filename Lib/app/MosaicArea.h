// The mosaic shapes of one image, as read from its "MOZ0" block: at most 1024 shapes in the
// order of the block's index, each a kind and a 16-byte record of four i32.
//
// Block (little-endian, each CRC-16 stored big-endian):
//   "MOZ0", u32 count n (at most 1024), n index entries {u8 kind, u32 offset of the shape
//   record from the block's start, u16 CRC of the record}, u16 CRC of everything before it;
//   the 16-byte records at their offsets.
#pragma once

#include <vector>

#include "Platform/win/WinTypes.h"

// Shape kinds; both need the third and fourth field above 0.
constexpr BYTE MOSAIC_SHAPE_CENTRED = 0;  // centre x, centre y, half-width, half-height
constexpr BYTE MOSAIC_SHAPE_RECT = 1;     // left x, top y, width, height

// Results of the mosaic lists: MOSAIC_NOT_CREATED (MosaicAreaEs.h) belongs to screen areas,
// the MOSAIC_ERR_ numbers to reading a block.
constexpr DWORD MOSAIC_OK = 0;
constexpr DWORD MOSAIC_NO_MEMORY = 2;
constexpr DWORD MOSAIC_BAD_ARGUMENT = 3;
constexpr DWORD MOSAIC_ERR_FORMAT = 5;     // not a mosaic block
constexpr DWORD MOSAIC_ERR_BAD_DATA = 6;   // count, kind, CRC or shape out of range
constexpr DWORD MOSAIC_ERR_READ = 7;       // read past the block's end
constexpr DWORD MOSAIC_ERR_SEEK = 12;      // seek at or past the block's end
constexpr DWORD MOSAIC_ERR_TOO_MANY = 15;  // the list is full
constexpr DWORD MOSAIC_MAX_SHAPES = 1024;
constexpr DWORD MOSAIC_SHAPE_BYTES = 16;
constexpr DWORD MOSAIC_INDEX_ENTRY = 7;

// Callbacks of Load: read (destination, bytes, user) and seek (absolute offset, user) answer 0
// or an error number; position (out offset, user) answers 0.
using MosaicReadCallback = DWORD (*)(void* destination, DWORD bytes, void* user);
using MosaicSeekCallback = DWORD (*)(DWORD offset, void* user);
using MosaicTellCallback = DWORD (*)(DWORD* offset, void* user);

class CMosaicArea {
public:
    struct SShape {
        BYTE kind;
        INT field[4];
    };

    CMosaicArea() = default;
    virtual ~CMosaicArea() = default;

    // 3 for a kind above 1, a missing record or a third or fourth field ≤ 0; 15 when full; 2
    // without memory.
    DWORD AddShape(BYTE kind, const INT* record);
    void Clear();
    // Reads a block; any failure leaves the area empty. All three callbacks must be given (3).
    DWORD Load(MosaicReadCallback read, MosaicSeekCallback seek, MosaicTellCallback tell, void* user);
    DWORD LoadFromMemory(const void* block, DWORD size);

    const std::vector<SShape>& Shapes() const { return m_shapes; }

private:
    DWORD InrLoad(MosaicReadCallback read, MosaicSeekCallback seek, void* user);

    std::vector<SShape> m_shapes;
};

// A block in memory for Load's callbacks: reading more than remains gives 7, seeking at or
// past the size 12.
struct SMosaicMemory {
    const BYTE* data;
    DWORD size;
    DWORD position;
};
DWORD MosaicMemRead(void* destination, DWORD bytes, void* user);
DWORD MosaicMemSeek(DWORD offset, void* user);
DWORD MosaicMemTell(DWORD* offset, void* user);
