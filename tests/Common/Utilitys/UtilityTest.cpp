/*
 * Covers the buffer readers and writers, the moves through a grid of cells and the mapping of
 * worker results. The buffer calls advance a cursor, lower the remaining size and update a CRC
 * together, so a refused call must leave all of them as they were.
 */
#include "Common/Utilitys/Utility.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/LogLines.h"

namespace {

TEST(UtilityTest, WriteRefusesWhenTooLittleRemains) {
    BYTE buffer[4] = {9, 9, 9, 9};
    BYTE* cursor = buffer;
    // One byte short for the four of the value: nothing is written, not even the three that would
    // fit.
    DWORD remaining = 3;
    WORD crc = 0x1234;
    const DWORD value = 0x01020304;
    EXPECT_FALSE(WriteToBuffer(&cursor, &remaining, &value, 4, &crc));
    EXPECT_EQ(cursor, buffer);
    EXPECT_EQ(remaining, 3u);
    EXPECT_EQ(crc, 0x1234);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_FALSE(WriteToBuffer(&cursor, nullptr, nullptr, 4, &crc));
}

TEST(UtilityTest, ItemsRoundTripWithEqualCrcs) {
    DWORD number = 0xCAFEBABE;
    WORD small = 0x1234;
    BYTE name[5] = {'a', 'b', 'c', 'd', 'e'};
    const SBufferItem out[] = {{&number, 4}, {&small, 2}, {name, 5}};
    // Exactly 4 + 2 + 5 bytes, so both passes must end with nothing remaining.
    BYTE buffer[11];
    BYTE* writeCursor = buffer;
    DWORD writeRemaining = sizeof buffer;
    WORD writeCrc = 0;
    ASSERT_TRUE(WriteItemsToBuffer(out, 3, &writeCursor, &writeRemaining, &writeCrc));
    EXPECT_EQ(writeCursor, buffer + 11);
    EXPECT_EQ(writeRemaining, 0u);

    DWORD number2 = 0;
    WORD small2 = 0;
    BYTE name2[5] = {};
    const SBufferItem in[] = {{&number2, 4}, {&small2, 2}, {name2, 5}};
    const BYTE* readCursor = buffer;
    DWORD readRemaining = sizeof buffer;
    // The CRC runs on from the value passed in, so reading must start from the same 0 as writing
    // to end up equal.
    WORD readCrc = 0;
    ASSERT_TRUE(ReadItemsFromBuffer(in, 3, &readCursor, &readRemaining, &readCrc));
    EXPECT_EQ(number2, number);
    EXPECT_EQ(small2, small);
    EXPECT_EQ(std::memcmp(name2, name, 5), 0);
    EXPECT_EQ(readCrc, writeCrc);
    EXPECT_EQ(readRemaining, 0u);

    // Past the end, or without a remaining size: refused, logged, nothing read.
    TestSupport::LogCapture log;
    BYTE extra = 0x55;
    EXPECT_FALSE(ReadFromBuffer(&readCursor, &readRemaining, &extra, 1, &readCrc));
    // Back at the start there are bytes to read, so the missing size is the ground for this
    // refusal.
    readCursor = buffer;
    EXPECT_FALSE(ReadFromBuffer(&readCursor, nullptr, &extra, 1, &readCrc));
    EXPECT_EQ(readCursor, buffer);
    EXPECT_EQ(extra, 0x55);
    EXPECT_EQ(readCrc, writeCrc);
    EXPECT_EQ(TestSupport::CountLines(log, "error"), 2u);
}

// Cells are numbered line by line: 7 cells in lines of 3 are 0 to 2, 3 to 5 and 6 alone. A move up
// from 1 wraps to 4, because the last line has no such column. Cell 6 is alone in its line, so a
// move sideways stays there and still counts as wrapped.
TEST(UtilityTest, GridNavigation) {
    using WrapMove = int (*)(int, int, int, int, bool*);
    const struct {
        const char* name;
        WrapMove move;
        int count, lineLength, index, result;
        bool wrapped;
    } cases[] = {
        {"next in line", GridNextInLineWrap, 10, 5, 4, 0, true},
        {"next in line", GridNextInLineWrap, 10, 5, 3, 4, false},
        {"next in line", GridNextInLineWrap, 7, 3, 6, 6, true},
        {"prev in line", GridPrevInLineWrap, 10, 5, 5, 9, true},
        {"prev in line", GridPrevInLineWrap, 7, 3, 4, 3, false},
        {"prev in line", GridPrevInLineWrap, 7, 3, 6, 6, true},
        {"prev line", GridPrevLineWrap, 10, 5, 7, 2, false},
        {"prev line", GridPrevLineWrap, 7, 3, 0, 6, true},
        {"prev line", GridPrevLineWrap, 7, 3, 1, 4, true},
        {"next line", GridNextLineWrap, 7, 3, 2, 5, false},
        {"next line", GridNextLineWrap, 7, 3, 5, 2, true},
        {"next line", GridNextLineWrap, 7, 3, 3, 6, false},
        {"next line", GridNextLineWrap, 7, 3, 6, 0, true},
        {"empty line length", GridNextLineWrap, 7, 0, 3, 3, false},
        {"outside", GridNextInLineWrap, 7, 3, 7, 7, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so the move has to write it even when
        // nothing wraps.
        bool wrapped = !c.wrapped;
        EXPECT_EQ(c.move(c.count, c.lineLength, 0, c.index, &wrapped), c.result) << c.name << " " << c.index;
        EXPECT_EQ(wrapped, c.wrapped) << c.name << " " << c.index;
    }
    // The caller's line count, with the same moves.
    EXPECT_EQ(GridNextLine(7, 3, 3, 2), 5);
    EXPECT_EQ(GridPrevLine(7, 3, 3, 0), 6);
    // Here the line count comes before the line length: 10 cells in 2 lines of 5.
    EXPECT_EQ(GridNextInLine(10, 2, 5, 4), 0);
    EXPECT_EQ(GridPrevInLine(10, 2, 5, 5), 9);
}

// Any failure number is lost: 13 becomes plain E_FAIL.
TEST(UtilityTest, WorkerResults) {
    EXPECT_EQ(WorkerResultToHr(0), S_OK);
    EXPECT_EQ(WorkerResultToHr(13), E_FAIL);
}

}  // namespace
