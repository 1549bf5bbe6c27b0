// The gallery's table: five categories of pages, each page a thumbnail sheet of "ApxCgThumb.vyk"
// and up to sixteen entries; an entry is a layout and the background image ids of its pictures,
// which form its variations (one, two or three images each, by the layout). What was opened in
// the story and viewed in the gallery lives in the global save, by image id.
#pragma once

#include "Platform/win/WinTypes.h"

constexpr DWORD CG_CATEGORIES = 5;
constexpr DWORD CG_PAGE_ENTRIES = 16;
constexpr DWORD CG_ENTRY_IDS = 60;

enum ECgLayout : DWORD {
    CG_LAYOUT_SINGLE = 0,
    CG_LAYOUT_STACKED_2 = 1,
    CG_LAYOUT_SIDE_2 = 2,
    CG_LAYOUT_STACKED_3 = 3,
    CG_LAYOUT_SIDE_3 = 4,
};

struct SCgEntry {
    DWORD layout;
    DWORD ids[CG_ENTRY_IDS];  // ends at the first 0, or after 60
};

struct SCgPage {
    DWORD sheet;  // the image of "ApxCgThumb.vyk"
    DWORD count;
    const SCgEntry* entries;
};

struct SCgCategory {
    DWORD pageCount;
    const SCgPage* pages;
};

// Category k of the table; null (logged) for k of 5 or more.
const SCgCategory* GetCgCategory(DWORD k);

// Images per variation by the layout: 1, 2 (layouts 1 and 2) or 3 (3 and 4); 1 for another.
DWORD GetCgVariationSize(DWORD layout);
// The ids before the first 0 (at most 60).
DWORD GetCgImageCount(const SCgEntry& entry);
// Ids / images per variation; a remainder is logged.
DWORD GetCgVariationCount(const SCgEntry& entry);
// Every image of the variation opened in the story.
bool IsCgVariationUnlocked(const SCgEntry& entry, DWORD variation);
// An image of the variation opened and not yet viewed.
bool IsCgVariationNew(const SCgEntry& entry, DWORD variation);
bool IsCgEntryUnlocked(const SCgEntry& entry);
bool IsCgEntryNew(const SCgEntry& entry);
// Every image of the variation marked viewed.
void MarkCgVariationViewed(const SCgEntry& entry, DWORD variation);
