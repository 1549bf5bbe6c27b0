#include "Platform/win/Random.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> Draw(int n) {
    std::vector<int> values;
    for (int i = 0; i < n; ++i)
        values.push_back(Platform::rand());
    return values;
}

// The classic run-time sequence: battle results and the vibration noise depend on it.
TEST(RandomTest, FollowsTheClassicSequenceFromSeedOneAndAfterSrand) {
    std::vector<int> unseeded, seeded;
    std::thread([&] {
        unseeded = Draw(5);
        Platform::srand(12345);
        seeded = Draw(3);
    }).join();
    EXPECT_EQ(unseeded, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
    EXPECT_EQ(seeded, (std::vector<int>{7584, 19164, 25795}));
}

TEST(RandomTest, EachThreadHasItsOwnSeed) {
    Platform::srand(99);
    const int first = Platform::rand();
    std::vector<int> other;
    std::thread([&] { other = Draw(1); }).join();
    EXPECT_EQ(other, std::vector<int>{41});
    Platform::srand(99);
    EXPECT_EQ(Platform::rand(), first);
}

}  // namespace
