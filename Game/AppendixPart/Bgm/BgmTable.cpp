/*
 * Holds the music room's fixed track table and answers two questions about it: what a page lists,
 * and whether a BGM number may be played yet.
 */
#include "Game/AppendixPart/Bgm/BgmTable.h"

#include "Common/SaveControl/GlobalSave.h"
#include "Lib/app/Log.h"

namespace {

constexpr WORD kNone = BGM_NO_COMMENT;
constexpr WORD kFirstLocked = 33, kLastLocked = 36;

// The count limits what may be read: the third page fills 11 of 12 slots, and the last one is
// zeroed, not a track.
constexpr SMusicPage kPages[BGM_ROOM_PAGES] = {
    {12,
     {{2, 0, kNone}, {3, 1, kNone}, {4, 2, kNone}, {5, 3, kNone}, {6, 4, kNone}, {7, 5, kNone},
      {8, 6, kNone}, {9, 7, kNone}, {10, 8, kNone}, {11, 9, kNone}, {12, 10, kNone}, {13, 11, kNone}}},
    {12,
     {{14, 12, kNone}, {15, 13, kNone}, {16, 14, kNone}, {17, 15, kNone}, {18, 16, kNone}, {19, 17, kNone},
      {20, 18, kNone}, {21, 19, kNone}, {22, 20, kNone}, {23, 21, kNone}, {24, 22, kNone}, {25, 23, kNone}}},
    {11,
     {{26, 24, kNone}, {27, 25, kNone}, {28, 26, kNone}, {29, 27, kNone}, {30, 28, kNone}, {31, 29, kNone},
      {32, 30, kNone}, {36, 31, 35}, {33, 32, 36}, {35, 33, 37}, {34, 34, 38}}},
};

}  // namespace

const SMusicPage* GetMusicPage(DWORD i) {
    if (i >= BGM_ROOM_PAGES) {
        Log(SRC_LOC, LOG_ERROR, u"error : music room page %u", i);
        return nullptr;
    }
    return &kPages[i];
}

bool IsMusicTrackPlayable(WORD bgm) {
    // The song bits are asked only for 33 to 36; 32 and 37 pass on the range test alone.
    return bgm < kFirstLocked || bgm > kLastLocked || IsSongOpened(bgm);
}
