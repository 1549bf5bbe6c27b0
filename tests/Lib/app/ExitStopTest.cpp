// The exit hook: an exit that bypasses the shutdown, by exit() or by quick_exit() (the platform's
// ending when the display goes away), stops the listed threads first and then releases the
// listed resources, each owner once, with the exit's own status; what was unlisted is left alone.
#include "Lib/app/ExitStop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace {

void Say(std::string_view text) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

int g_threads[2], g_resources[2], g_unlisted;

TEST(ExitStopTest, AnExitStopsTheThreadsThenReleasesTheResources) {
    for (void (*end)(int) : {std::exit, std::quick_exit}) {
        EXPECT_EXIT(
            {
                ListReleaseForExit(&g_resources[0], [](void*) { Say("[release 0]"); });
                ListThreadForExit(&g_threads[0], [](void*) { Say("[stop 0]"); });
                ListReleaseForExit(&g_resources[1], [](void* owner) {
                    Say("[release 1]");
                    UnlistReleaseForExit(owner);
                });
                ListThreadForExit(&g_threads[1], [](void*) { Say("[stop 1]"); });
                ListThreadForExit(&g_unlisted, [](void*) { Say("[unlisted]"); });
                UnlistThreadForExit(&g_unlisted);
                end(3);
            },
            ::testing::ExitedWithCode(3), "^\\[stop 1\\]\\[stop 0\\]\\[release 1\\]\\[release 0\\]$");
    }
}

}  // namespace
