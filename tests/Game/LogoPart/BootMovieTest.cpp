#include <gtest/gtest.h>

#include "Game/LogoPart/LogoPart.h"

namespace {

// "nBootMovie" names the boot movie from 2 on; a missing variable, 0 or 1 plays movie 2.
TEST(BootMovieTest, TheVariableNamesTheMovieFromTwoOn) {
    const DWORD values[] = {0, 1, 2, 5};
    const DWORD movies[] = {2, 2, 2, 5};
    EXPECT_EQ(BootMovieNumber(nullptr), 2u);
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(BootMovieNumber(&values[i]), movies[i]) << values[i];
}

}  // namespace
