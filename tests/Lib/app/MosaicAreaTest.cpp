/*
 * Checks how a CMosaicArea loads its shapes from a binary block and takes single shapes by hand.
 * BuildMosaicBlock makes the blocks, and SMozFaults or a changed byte breaks them in one place
 * each, so every error number can be tied to one cause. A load replaces the old shapes when it
 * succeeds and leaves the area empty when it fails.
 */
#include "Lib/app/MosaicArea.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tools/lib/MosaicWriter.h"

namespace {

using Tools::BuildMosaicBlock;
using Tools::SMozFaults;
using Tools::SMozShape;
using Block = std::vector<BYTE>;

// Used to shorten a block; a size above the block's own would pad it with zeros instead.
Block Cut(Block block, size_t size) {
    block.resize(size);
    return block;
}

// One shape of each kind: 0 is centred, 1 is a rectangle.
const std::vector<SMozShape> kTwo = {{0, {400, 300, 50, 40}}, {1, {10, 20, 30, 40}}};

TEST(MosaicAreaTest, LoadsABlock) {
    CMosaicArea area;
    const Block block = BuildMosaicBlock(kTwo);
    ASSERT_EQ(area.LoadFromMemory(block.data(), static_cast<DWORD>(block.size())), MOSAIC_OK);
    ASSERT_EQ(area.Shapes().size(), 2u);
    EXPECT_EQ(area.Shapes()[0].kind, MOSAIC_SHAPE_CENTRED);
    EXPECT_EQ(area.Shapes()[0].field[3], 40);
    EXPECT_EQ(area.Shapes()[1].kind, MOSAIC_SHAPE_RECT);
    EXPECT_EQ(area.Shapes()[1].field[0], 10);

    // A count of 0 with its CRC right is an empty area; a new load replaces the old shapes.
    const Block empty = BuildMosaicBlock({});
    EXPECT_EQ(area.LoadFromMemory(empty.data(), static_cast<DWORD>(empty.size())), MOSAIC_OK);
    EXPECT_TRUE(area.Shapes().empty());
}

// Each broken block fails with its number and leaves the area empty.
TEST(MosaicAreaTest, BrokenBlocks) {
    // The third field is the width; 0 makes the shape invalid although the block itself is well
    // formed.
    const std::vector<SMozShape> thin = {{0, {1, 1, 0, 5}}};
    // The two index faults below are placed relative to this size: 8 bytes before the end the seek
    // succeeds but the read runs out, while at the very end the seek itself fails.
    const size_t size = BuildMosaicBlock(kTwo).size();
    struct SCase {
        const char* what;
        Block block;
        DWORD result;
    } cases[] = {
        {"count 1025", BuildMosaicBlock({}, SMozFaults{1025, false, {}}), MOSAIC_ERR_BAD_DATA},
        {"count beyond the index", BuildMosaicBlock(kTwo, SMozFaults{3, false, {}}), MOSAIC_ERR_BAD_DATA},
        {"shape CRC stored little-endian", BuildMosaicBlock(kTwo, SMozFaults{{}, true, {}}),
         MOSAIC_ERR_BAD_DATA},
        {"width 0", BuildMosaicBlock(thin), MOSAIC_ERR_BAD_DATA},
        {"index at the last 8 bytes", BuildMosaicBlock(kTwo, SMozFaults{{}, false, DWORD(size - 8)}),
         MOSAIC_ERR_READ},
        {"index at the block's size", BuildMosaicBlock(kTwo, SMozFaults{{}, false, DWORD(size)}),
         MOSAIC_ERR_SEEK},
        {"cut inside the index", Cut(BuildMosaicBlock(kTwo), 12), MOSAIC_ERR_READ},
        {"another magic", Block{'M', 'O', 'Z', '1', 0, 0, 0, 0, 0, 0}, MOSAIC_ERR_FORMAT},
        {"shorter than its magic", Cut(BuildMosaicBlock(kTwo), 3), MOSAIC_ERR_READ},
    };
    Block kind2 = BuildMosaicBlock(kTwo);
    kind2[8] = 2;  // the first entry's kind, looked at before the header's CRC
    Block offset = BuildMosaicBlock(kTwo);
    offset[9] ^= 1;  // the first entry's offset: the header's CRC fails
    // The two hand-changed blocks join the table here, since they had to be built and altered
    // first.
    std::vector<SCase> all(std::begin(cases), std::end(cases));
    all.push_back({"kind 2", kind2, MOSAIC_ERR_BAD_DATA});
    all.push_back({"changed offset", offset, MOSAIC_ERR_BAD_DATA});
    for (const SCase& c : all) {
        SCOPED_TRACE(c.what);
        CMosaicArea area;
        // A good block is loaded first, so the final check shows that the failed load removed two
        // shapes, not merely that a new area is empty.
        const Block good = BuildMosaicBlock(kTwo);
        ASSERT_EQ(area.LoadFromMemory(good.data(), static_cast<DWORD>(good.size())), MOSAIC_OK);
        EXPECT_EQ(area.LoadFromMemory(c.block.data(), static_cast<DWORD>(c.block.size())), c.result);
        EXPECT_TRUE(area.Shapes().empty());
    }

    CMosaicArea area;
    EXPECT_EQ(area.LoadFromMemory(nullptr, 4), MOSAIC_BAD_ARGUMENT);
    // Four bytes from the highest address would wrap round to 0, so this fails as a seek error and
    // the pointer must not be read.
    EXPECT_EQ(area.LoadFromMemory(reinterpret_cast<const void*>(~uintptr_t{0}), 4), MOSAIC_ERR_SEEK);
    EXPECT_EQ(area.Load(MosaicMemRead, nullptr, MosaicMemTell, nullptr), MOSAIC_BAD_ARGUMENT);
}

TEST(MosaicAreaTest, AddShapeLimits) {
    CMosaicArea area;
    const INT good[4] = {0, 0, 1, 1};
    // The last field, the height, is 0.
    const INT flat[4] = {0, 0, 1, 0};
    EXPECT_EQ(area.AddShape(2, good), MOSAIC_BAD_ARGUMENT);
    EXPECT_EQ(area.AddShape(0, nullptr), MOSAIC_BAD_ARGUMENT);
    EXPECT_EQ(area.AddShape(1, flat), MOSAIC_BAD_ARGUMENT);
    // The limit itself is still allowed; only the shape after it is refused.
    for (DWORD i = 0; i < MOSAIC_MAX_SHAPES; ++i)
        ASSERT_EQ(area.AddShape(0, good), MOSAIC_OK);
    EXPECT_EQ(area.AddShape(0, good), MOSAIC_ERR_TOO_MANY);
    area.Clear();
    EXPECT_TRUE(area.Shapes().empty());
}

}  // namespace
