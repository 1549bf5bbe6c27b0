// The music room's table: three pages of up to twelve tracks, each a BGM number with its title
// image and its comment image in "ApxBgmTitle.vyk" (40: no comment). BGM 33 to 36 are played in
// the story before the room offers them; every other track is always playable.
#pragma once

#include "Platform/win/WinTypes.h"

constexpr DWORD BGM_ROOM_PAGES = 3;
constexpr DWORD BGM_PAGE_TRACKS = 12;
constexpr WORD BGM_NO_COMMENT = 40;
constexpr WORD BGM_LAST_COMMENT = 38;

struct SMusicTrack {
    WORD bgm;
    WORD title;    // the image of "ApxBgmTitle.vyk"
    WORD comment;  // the image of "ApxBgmTitle.vyk", 40 none
};

struct SMusicPage {
    DWORD count;
    SMusicTrack tracks[BGM_PAGE_TRACKS];
};

// Page i of the table; null (logged) for i of 3 or more.
const SMusicPage* GetMusicPage(DWORD i);
// Not one of BGM 33 to 36, or opened in the story (the global save's song bits).
bool IsMusicTrackPlayable(WORD bgm);
