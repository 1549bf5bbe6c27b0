// The recollection's table: one group of four pages, each page a thumbnail sheet of
// "ApxRmThumb.vyk" and up to fifteen scenes; a scene is its unlock bit in the global save, the
// kind of frame it is drawn in, and where its replay starts in the scenario file "rm" with the
// title shown while it is focused.
#pragma once

#include "Platform/win/WinTypes.h"

constexpr DWORD RM_PAGE_SCENES = 15;
constexpr DWORD RM_GROUP_PAGES = 4;
constexpr DWORD RM_SCENE_IDS = 33;
constexpr const WCHAR* RM_SCENARIO_FILE = u"rm";

struct SRecollectionScene {
    DWORD id;         // the unlock bit, 0..32
    DWORD frameKind;  // 0 or 2: which frame and glow are drawn
    const WCHAR* file;
    const WCHAR* label;
    const WCHAR* title;
};

struct SRecollectionPage {
    DWORD sheet;  // the image of "ApxRmThumb.vyk"
    DWORD count;
    const SRecollectionScene* scenes;
};

struct SRecollectionGroup {
    DWORD pageCount;
    const SRecollectionPage* pages;
};

// Group 0; null (logged) for another index.
const SRecollectionGroup* GetRecollectionGroup(DWORD index);
