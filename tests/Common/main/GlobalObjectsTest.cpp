#include "Common/main/GlobalObjects.h"

#include <gtest/gtest.h>

#include <thread>

#include "Platform/win/Random.h"

namespace {

// Filled before anything seeds the generator, so every run of the program has the same table:
// the low bytes of the sequence from seed 1.
TEST(GlobalObjectsTest, VibrateNoiseTableIsTheUnseededSequence) {
    int mismatches = 0;
    std::thread([&] {
        for (signed char value : g_VibrateNoiseTable)
            mismatches += value != static_cast<signed char>(Platform::rand() & 0xFF);
    }).join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(g_VibrateNoiseTable[0], 41);
    EXPECT_EQ(g_VibrateNoiseTable[1], static_cast<signed char>(18467 & 0xFF));
}

}  // namespace
