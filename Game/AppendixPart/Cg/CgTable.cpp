/*
 * Builds the gallery's table at compile time and answers which of its pictures are open or new.
 * InrEntries hands out consecutive image ids entry by entry, InrPages cuts the entries into pages,
 * and kCategories groups the pages, so each level points into the one below. The queries split an
 * entry's ids into variations by its layout and ask the global save about those ids.
 */
#include "Game/AppendixPart/Cg/CgTable.h"

#include <array>

#include "Common/SaveControl/GlobalSave.h"
#include "Lib/app/Log.h"

namespace {

// An entry of count consecutive ids from first.
constexpr SCgEntry InrEntry(DWORD layout, DWORD first, DWORD count) {
    SCgEntry entry{layout, {}};
    for (DWORD i = 0; i < count && i < CG_ENTRY_IDS; ++i)
        entry.ids[i] = first + i;
    return entry;
}

constexpr DWORD kEntries = 90;
constexpr DWORD kFirstId = 12;
constexpr DWORD kLastId = 373;

// The story's pictures in the order of the pages: the night sky over the dark lamp and the relit
// great lamp first, then one stacked pair, one side-by-side pair, one stacked three, one entry of
// seventeen pictures, and the rest of the story four (the last two three) pictures each.
constexpr std::array<SCgEntry, kEntries> InrEntries() {
    std::array<SCgEntry, kEntries> entries{};
    // id runs on from call to call, so changing one count shifts the ids of all later entries.
    // Entry 2 takes 14 to 17, entry 3 takes 18 and 19, and entry 6 starts at 40.
    DWORD id = kFirstId;
    const auto add = [&](DWORD n, DWORD layout, DWORD count) {
        entries[n] = InrEntry(layout, id, count);
        id += count;
    };
    add(0, CG_LAYOUT_SINGLE, 1);
    add(1, CG_LAYOUT_SINGLE, 1);
    add(2, CG_LAYOUT_STACKED_2, 4);
    add(3, CG_LAYOUT_SIDE_2, 2);
    add(4, CG_LAYOUT_STACKED_3, 3);
    add(5, CG_LAYOUT_SINGLE, 17);
    for (DWORD n = 6; n < kEntries; ++n)
        add(n, CG_LAYOUT_SINGLE, n >= kEntries - 2 ? 3 : 4);
    return entries;
}

constexpr std::array<SCgEntry, kEntries> kTable = InrEntries();
// Stops the build when the counts no longer end at the last id: entry 89 must hold 371, 372 and
// 373, then the closing 0.
static_assert(kTable[kEntries - 1].ids[2] == kLastId && kTable[kEntries - 1].ids[3] == 0);

constexpr DWORD kPageCounts[8] = {16, 5, 11, 12, 11, 16, 16, 3};

constexpr std::array<SCgPage, 8> InrPages() {
    std::array<SCgPage, 8> pages{};
    DWORD first = 0;
    for (DWORD p = 0; p < 8; ++p) {
        // first is the sum of the counts before this page: page 2 starts at entry 16 + 5 = 21. The
        // eight counts must add up to kEntries, 90.
        pages[p] = {p, kPageCounts[p], kTable.data() + first};
        first += kPageCounts[p];
    }
    return pages;
}

constexpr std::array<SCgPage, 8> kPages = InrPages();

// Each start follows from the page counts before it: 2 + 1 + 1 + 1 + 3 covers the eight pages
// once.
const SCgCategory kCategories[CG_CATEGORIES] = {
    {2, &kPages[0]}, {1, &kPages[2]}, {1, &kPages[3]}, {1, &kPages[4]}, {3, &kPages[5]},
};

}  // namespace

const SCgCategory* GetCgCategory(DWORD k) {
    if (k >= CG_CATEGORIES) {
        Log(SRC_LOC, LOG_ERROR, u"error : CG category %u", k);
        return nullptr;
    }
    return &kCategories[k];
}

DWORD GetCgVariationSize(DWORD layout) {
    switch (layout) {
        case CG_LAYOUT_STACKED_2:
        case CG_LAYOUT_SIDE_2:
            return 2;
        case CG_LAYOUT_STACKED_3:
        case CG_LAYOUT_SIDE_3:
            return 3;
        default:
            return 1;
    }
}

DWORD GetCgImageCount(const SCgEntry& entry) {
    DWORD n = 0;
    while (n < CG_ENTRY_IDS && entry.ids[n] != 0)
        ++n;
    return n;
}

DWORD GetCgVariationCount(const SCgEntry& entry) {
    const DWORD images = GetCgImageCount(entry);
    const DWORD size = GetCgVariationSize(entry.layout);
    if (images % size != 0)
        Log(SRC_LOC, LOG_ERROR, u"error : CG entry of layout %u holds %u images", entry.layout, images);
    // The division rounds down, so ids that do not fill a last variation are left out: 5 images in
    // pairs give 2 variations.
    return images / size;
}

namespace {

// Every or any image of the variation passes the test.
template <class F>
bool InrVariationImages(const SCgEntry& entry, DWORD variation, bool every, F test) {
    // An index past the end is false for both kinds of test, and the check keeps the loop inside
    // the entry's ids.
    if (variation >= GetCgVariationCount(entry)) return false;
    const DWORD size = GetCgVariationSize(entry.layout);
    for (DWORD i = variation * size; i < (variation + 1) * size; ++i) {
        // The first image that settles the answer ends the loop: a failing one for "every", a
        // passing one for "any". Variation 1 of a pair layout reads ids[2] and ids[3].
        if (test(entry.ids[i]) != every) return !every;
    }
    return every;
}

}  // namespace

bool IsCgVariationUnlocked(const SCgEntry& entry, DWORD variation) {
    return InrVariationImages(entry, variation, true, [](DWORD id) { return IsCgOpened(id); });
}

bool IsCgVariationNew(const SCgEntry& entry, DWORD variation) {
    return InrVariationImages(entry, variation, false,
                              [](DWORD id) { return IsCgOpened(id) && !IsCgViewed(id); });
}

bool IsCgEntryUnlocked(const SCgEntry& entry) {
    const DWORD count = GetCgVariationCount(entry);
    for (DWORD v = 0; v < count; ++v)
        if (IsCgVariationUnlocked(entry, v)) return true;
    return false;
}

bool IsCgEntryNew(const SCgEntry& entry) {
    const DWORD count = GetCgVariationCount(entry);
    for (DWORD v = 0; v < count; ++v)
        if (IsCgVariationNew(entry, v)) return true;
    return false;
}

void MarkCgVariationViewed(const SCgEntry& entry, DWORD variation) {
    if (variation >= GetCgVariationCount(entry)) return;
    const DWORD size = GetCgVariationSize(entry.layout);
    for (DWORD i = variation * size; i < (variation + 1) * size; ++i)
        SetCgViewed(entry.ids[i]);
}
