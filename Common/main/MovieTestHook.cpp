/*
 * Runs a scripted list of colour readings and clicks against the playing time of a movie. The list
 * is parsed from the environment once, at first use; each frame's step then asks the platform for
 * the movie's time and runs the items that have come due. A done mark keeps an item to one run a
 * movie, and the first step that finds a movie playing again clears the marks.
 */
#include "Common/main/MovieTestHook.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Common/Utilitys/MainWindowHandle.h"
#include "Common/main/ScreenTestHook.h"
#include "Lib/app/Log.h"
#include "Platform/movie/MovieTestHooks.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WindowTestHooks.h"

namespace {

struct SMovieHookItem {
    bool click = false;
    DWORD ms = 0;
    INT x = 0;
    INT y = 0;
    bool done = false;
};

bool g_ReleasePending = false;
bool g_MoviePlaying = false;  // a movie played in the frame before

std::vector<SMovieHookItem>& InrItems() {
    static std::vector<SMovieHookItem> items = [] {
        std::vector<SMovieHookItem> parsed;
        const char* text = std::getenv("TALVONEX_TEST_MOVIE");
        std::stringstream list(text ? text : "");
        std::string entry;
        while (std::getline(list, entry, ',')) {
            SMovieHookItem item;
            if (std::sscanf(entry.c_str(), "shot:%u:%d:%d", &item.ms, &item.x, &item.y) == 3) {
                parsed.push_back(item);
            } else if (std::sscanf(entry.c_str(), "click:%u", &item.ms) == 1) {
                item.click = true;
                parsed.push_back(item);
            } else {
                Log(SRC_LOC, LOG_WARNING, u"test hook : movie item \"%s\" is not understood",
                    Platform::Utf8ToUtf16(entry));
            }
        }
        return parsed;
    }();
    return items;
}

void InrShot(const SMovieHookItem& item, DWORD now) {
    DWORD colour = 0;
    if (SUCCEEDED(ReadScreenPixel(item.x, item.y, &colour)))
        Log(SRC_LOC, LOG_REPORT, u"test hook : movie %u ms colour 0x%06x at (%d, %d)", now, colour, item.x, item.y);
}

}  // namespace

void StepMovieTestHook() {
    // Comes before the checks for items and a playing movie, so that the button goes up even when
    // the movie ended right after the click.
    if (g_ReleasePending) {
        g_ReleasePending = false;
        Platform::InjectMouseButton(GetMainWindowHandle(), 1, false, 400, 300);
    }
    std::vector<SMovieHookItem>& items = InrItems();
    DWORD now = 0;
    if (items.empty()) return;
    if (!Platform::DsmvTestPlayingTime(&now)) {
        g_MoviePlaying = false;
        return;
    }
    // Only a step that found no movie resets this flag, so the list starts over after such a gap.
    if (!g_MoviePlaying) {
        for (SMovieHookItem& item : items)
            item.done = false;
        g_MoviePlaying = true;
    }
    for (SMovieHookItem& item : items) {
        // An item runs at the first step at or past its time: one set for 500 ms, with steps at
        // 490 and 507, runs at 507.
        if (item.done || now < item.ms) continue;
        item.done = true;
        if (item.click) {
            // Pressed now, let go in the next frame, as a player's click comes.
            HWND window = GetMainWindowHandle();
            Log(SRC_LOC, LOG_REPORT, u"test hook : movie %u ms click", now);
            Platform::InjectMouseMove(window, 400, 300);
            Platform::InjectMouseButton(window, 1, true, 400, 300);
            g_ReleasePending = true;
        } else {
            InrShot(item, now);
        }
    }
}
