#include "Game/AppendixPart/Cg/CgTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "Common/SaveControl/GlobalSave.h"

namespace {

class CgTableTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        std::memset(g_GlobalSaveBlock.cgOpened, 0, sizeof(g_GlobalSaveBlock.cgOpened));
        std::memset(g_GlobalSaveBlock.cgViewed, 0, sizeof(g_GlobalSaveBlock.cgViewed));
    }
    static const SCgEntry& Entry(DWORD category, DWORD page, DWORD n) {
        return GetCgCategory(category)->pages[page].entries[n];
    }
};

// Five categories of 2, 1, 1, 1 and 3 pages; eight sheets 0 to 7 in order with 16, 5, 11, 12, 11,
// 16, 16 and 3 entries; ids 12 to 373, each once; one entry each of layouts 1, 2 and 3, the rest
// single pictures, the largest of 17 variations, every entry a whole number of variations.
TEST_F(CgTableTest, TheTableHoldsTheStorysPicturesOnceEach) {
    const DWORD pages[CG_CATEGORIES] = {2, 1, 1, 1, 3};
    const DWORD entries[8] = {16, 5, 11, 12, 11, 16, 16, 3};
    std::multiset<DWORD> ids;
    DWORD sheet = 0, layouts[5] = {}, largest = 0;
    for (DWORD k = 0; k < CG_CATEGORIES; ++k) {
        const SCgCategory* category = GetCgCategory(k);
        ASSERT_NE(category, nullptr);
        EXPECT_EQ(category->pageCount, pages[k]) << "category " << k;
        for (DWORD p = 0; p < category->pageCount; ++p, ++sheet) {
            const SCgPage& page = category->pages[p];
            EXPECT_EQ(page.sheet, sheet);
            EXPECT_EQ(page.count, entries[sheet]) << "sheet " << sheet;
            for (DWORD n = 0; n < page.count; ++n) {
                const SCgEntry& entry = page.entries[n];
                ASSERT_LT(entry.layout, 5u);
                ++layouts[entry.layout];
                EXPECT_EQ(GetCgImageCount(entry) % GetCgVariationSize(entry.layout), 0u);
                largest = std::max(largest, GetCgVariationCount(entry));
                for (DWORD i = 0; i < GetCgImageCount(entry); ++i)
                    ids.insert(entry.ids[i]);
            }
        }
    }
    EXPECT_EQ(sheet, 8u);
    EXPECT_EQ(layouts[0] + layouts[1] + layouts[2] + layouts[3] + layouts[4], 90u);
    EXPECT_EQ(layouts[1], 1u);
    EXPECT_EQ(layouts[2], 1u);
    EXPECT_EQ(layouts[3], 1u);
    EXPECT_EQ(layouts[4], 0u);
    EXPECT_EQ(largest, 17u);
    ASSERT_EQ(ids.size(), 362u);
    EXPECT_EQ(*ids.begin(), 12u);
    EXPECT_EQ(*ids.rbegin(), 373u);
    EXPECT_EQ(std::set<DWORD>(ids.begin(), ids.end()).size(), ids.size()) << "an id twice";
    EXPECT_EQ(GetCgCategory(CG_CATEGORIES), nullptr);
}

// A variation is unlocked when all its pictures were shown, new while one of them shown is not
// viewed; an entry is unlocked or new when one of its variations is. Viewing a variation marks
// its pictures alone.
TEST_F(CgTableTest, VariationsUnlockWhole) {
    const SCgEntry& stacked = Entry(0, 0, 2);  // two variations of two pictures
    ASSERT_EQ(stacked.layout, CG_LAYOUT_STACKED_2);
    ASSERT_EQ(GetCgVariationCount(stacked), 2u);
    const DWORD a = stacked.ids[0], b = stacked.ids[1], c = stacked.ids[2];
    const struct {
        std::initializer_list<DWORD> opened, viewed;
        bool unlocked0, new0, unlocked1, entryUnlocked, entryNew;
    } rows[] = {
        {{}, {}, false, false, false, false, false},
        {{a}, {}, false, true, false, false, true},  // half a variation: locked, yet new
        {{a, b}, {}, true, true, false, true, true},
        {{a, b}, {a}, true, true, false, true, true},
        {{a, b}, {a, b}, true, false, false, true, false},
        {{c}, {}, false, false, false, false, true},
    };
    for (const auto& row : rows) {
        Clear();
        for (DWORD id : row.opened)
            SetCgOpened(id);
        for (DWORD id : row.viewed)
            SetCgViewed(id);
        SCOPED_TRACE(::testing::Message() << row.opened.size() << " opened, " << row.viewed.size() << " viewed");
        EXPECT_EQ(IsCgVariationUnlocked(stacked, 0), row.unlocked0);
        EXPECT_EQ(IsCgVariationNew(stacked, 0), row.new0);
        EXPECT_EQ(IsCgVariationUnlocked(stacked, 1), row.unlocked1);
        EXPECT_EQ(IsCgEntryUnlocked(stacked), row.entryUnlocked);
        EXPECT_EQ(IsCgEntryNew(stacked), row.entryNew);
    }
    Clear();
    MarkCgVariationViewed(stacked, 1);
    EXPECT_FALSE(IsCgViewed(a));
    EXPECT_TRUE(IsCgViewed(c));
    EXPECT_TRUE(IsCgViewed(stacked.ids[3]));
}

}  // namespace
