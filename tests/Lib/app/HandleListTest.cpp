/*
 * Checks a fixed-size table of slots that gives out DWORD handles. The low 12 bits of a handle are
 * the slot index and the upper 20 its generation, which changes when a slot is reused, so an old
 * handle is told from the current one. A list must be created before it can allocate.
 */
#include "Lib/app/HandleList.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"

namespace {

// Slot 0 at generation 2 is handle 0x2000.
DWORD GenerationOf(DWORD handle) {
    return handle >> 12;
}

// With 4095 slots the highest index is 0xFFE, which still fits in the low 12 bits.
TEST(HandleListTest, CreateRefusesCountsOutsideOneTo4095) {
    TestSupport::LogCapture log;
    CHandleList list;
    EXPECT_FALSE(list.Create(0));
    EXPECT_FALSE(list.Create(4096));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.Alloc(0), INVALID_LIST_HANDLE);
    EXPECT_TRUE(list.Create(4095));
    EXPECT_EQ(list.GetCount(), 4095u);
}

TEST(HandleListTest, GenerationRunsTwoToFFFFEThenWrapsToOne) {
    CHandleList list;
    ASSERT_TRUE(list.Create(1));
    // With a single slot, each round reuses slot 0 and raises its generation by one.
    for (DWORD expected = 2; expected <= 0xFFFFE; ++expected) {
        const DWORD handle = list.Alloc(0);
        ASSERT_EQ(GenerationOf(handle), expected);
        ASSERT_EQ(handle & 0xFFF, 0u);
        ASSERT_TRUE(list.Free(handle));
    }
    const DWORD wrapped = list.Alloc(0);
    // Generations 0xFFFFF and 0 are skipped, so the wrapped handle is 0x1000. Generation 0 in slot
    // 0 would have made the handle 0.
    EXPECT_EQ(GenerationOf(wrapped), 1u);
    EXPECT_NE(wrapped, 0u);
    EXPECT_NE(wrapped, INVALID_LIST_HANDLE);
}

TEST(HandleListTest, StaleOrForeignHandlesAreRefused) {
    TestSupport::LogCapture log;
    CHandleList list;
    ASSERT_TRUE(list.Create(1));
    const DWORD first = list.Alloc(0);
    ASSERT_TRUE(list.Free(first));
    EXPECT_FALSE(list.Free(first));  // already free
    const DWORD second = list.Alloc(0);
    // The first handle was 0x2000 and the slot now answers to 0x3000.
    EXPECT_FALSE(list.Free(first));       // slot reused at a newer generation
    EXPECT_FALSE(list.Free(second + 1));  // index beyond the count
    EXPECT_TRUE(list.Free(second));
}

TEST(HandleListTest, CursorRotatesAndFullListAnswersMinusOne) {
    TestSupport::LogCapture log;
    CHandleList list;
    ASSERT_TRUE(list.Create(3));
    const DWORD a = list.Alloc(0);
    const DWORD b = list.Alloc(0);
    EXPECT_EQ(a & 0xFFF, 0u);
    EXPECT_EQ(b & 0xFFF, 1u);
    ASSERT_TRUE(list.Free(a));
    // The cursor moved past slot 0, so slot 2 comes before the freed slot 0.
    EXPECT_EQ(list.Alloc(0) & 0xFFF, 2u);
    EXPECT_EQ(list.Alloc(0) & 0xFFF, 0u);
    // Slots 0, 1 and 2 are all taken again, so there is nothing to give out.
    EXPECT_EQ(list.Alloc(0), INVALID_LIST_HANDLE);
    list.FreeAll();
    const DWORD again = list.Alloc(0);
    EXPECT_NE(again, INVALID_LIST_HANDLE);
    EXPECT_GT(GenerationOf(again), 1u);  // generations kept across FreeAll
}

}  // namespace
