// The sample game's tables hang together: every name a table gives is found where it points.
#include <gtest/gtest.h>

#include "Game/GameMain/GameObjects.h"
#include "Game/datachar/CharDataManager.h"
#include "Platform/win/CodePage.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace TestSupport;

// Boots the sample game, applies each preset in turn and follows its names to skills, explanations
// and decks, then does the same for the items. The preset name goes into the failure messages,
// since one loop covers them all.
TEST(SampleGameDataTest, EveryPresetDeckSkillAndItemResolves) {
    LogCapture log;
    CGameDataWorld world;
    // Chosen before Boot, which loads the tables.
    world.UseSampleArchive();
    ASSERT_EQ(world.Boot(), S_OK);
    // With an empty table the loop below would check nothing and still pass.
    ASSERT_GT(g_CharSettingTable.GetCount(), 0u);

    for (DWORD i = 0; i < g_CharSettingTable.GetCount(); ++i) {
        const SCharSetting* preset = g_CharSettingTable.GetRecord(i);
        const std::string what = Platform::Utf16ToUtf8(preset->presetName);
        CCharData* c = nullptr;
        ASSERT_EQ(ApplyCharacterPreset(preset->presetName, &c), S_OK) << what;
        EXPECT_NE(c->GetProfileText(0), nullptr) << what;
        EXPECT_NE(c->GetDisplayName()[0], 0) << what;
        // Checked both ways: a named cell must hold a skill, and an unnamed cell must stay empty.
        for (DWORD cell = 0; cell < GRID_CELLS; ++cell)
            EXPECT_EQ(preset->skills[cell][0] != 0, c->GetSetSkill(cell) != nullptr)
                << what << " cell " << cell;
        for (void* p = c->GetOwnedSkills().GetAt(0); p; p = c->GetOwnedSkills().GetNext()) {
            const auto* skill = static_cast<const SCharSkill*>(p);
            EXPECT_NE(skill->GetExplanation(0), nullptr)
                << what << " " << Platform::Utf16ToUtf8(skill->current.name);
        }
        // Every deck of the character's deck table names skills of its own table.
        if (CSkillDeckElementLoader* decks = c->GetDeckTable()) {
            // A deck is GRID_ROWS rows long and its name stands on the first, so the step lands on
            // named rows.
            for (DWORD row = 0; row < decks->GetCount(); row += GRID_ROWS) {
                SSkillGrid grid{};
                ASSERT_EQ(c->BuildGridFromDeck(&grid, decks->GetRecord(row)->name), S_OK) << what;
                for (DWORD cell = 0; cell < GRID_CELLS; ++cell) {
                    // Cells run along the rows. With four columns, cell 6 is the second row of the
                    // deck, column 2.
                    const SSkillDeckElement* r = decks->GetRecord(row + cell / GRID_COLUMNS);
                    EXPECT_EQ(r->skills[cell % GRID_COLUMNS][0] != 0, grid.set[cell] != nullptr) << what;
                }
            }
        }
    }
    // Covers the boot and all the presets, so a failed lookup that was only logged also fails the
    // test.
    EXPECT_FALSE(log.HasRecord("Not Found"));

    CItemDefineLoader& items = g_GlobalSaveData.GetItemTable();
    ASSERT_GT(items.GetCount(), 0u);
    for (DWORD i = 0; i < items.GetCount(); ++i) {
        const WCHAR* name = items.GetRecord(i)->name;
        // S_OK alone does not prove that the item was added, as an already owned name gives it
        // too. The lookup below does.
        ASSERT_EQ(AddOwnedItem(name), S_OK);
        EXPECT_NE(items.FindOwnedItem(name)->GetExplanationText(0), nullptr) << Platform::Utf16ToUtf8(name);
    }
}

}  // namespace
