#include "Game/datachar/ItemData.h"

#include <gtest/gtest.h>

#include "Game/GameMain/GameObjects.h"
#include "Game/datachar/CharDataManager.h"
#include "Lib/app/File.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace TestSupport;

constexpr HRESULT kNotFound = MakeHr(0x80070490);

class ItemDataTest : public ::testing::Test {
protected:
    ItemDataTest() { m_world.WriteCast(); }

    CItemDefineLoader& Items() { return g_GlobalSaveData.GetItemTable(); }

    LogCapture m_log;
    CGameDataWorld m_world;
};

TEST_F(ItemDataTest, OwnedItemsByNameKeepTheirMarksAndExplanations) {
    // Before the boot load the manager has no item table: nothing is added.
    EXPECT_EQ(AddOwnedItem(u"灯芯"), S_OK);
    EXPECT_EQ(Items().GetOwnedItems().GetCount(), 0u);

    ASSERT_EQ(m_world.Boot(), S_OK);
    ASSERT_EQ(GetItemManager(), &Items());
    EXPECT_EQ(AddOwnedItem(u"灯芯"), S_OK);
    CItemData* owned = Items().FindOwnedItem(u"灯芯");
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetFlags(), ITEM_FLAG_ACQUIRED | ITEM_FLAG_NEW);
    ASSERT_NE(owned->GetExplanationText(0), nullptr);
    EXPECT_EQ(std::u16string(owned->GetExplanationText(0)), u"ＨＰが上がる");
    EXPECT_EQ(owned->GetExplanationText(1), nullptr);
    EXPECT_EQ(owned->GetEffectKind(0), 1u);
    EXPECT_EQ(owned->GetEffectValue(0), 20);
    EXPECT_EQ(owned->GetEffectKind(3), 0u);
    EXPECT_EQ(owned->GetEffectValue(3), 0);

    // An owned name answers 1 and keeps the old marks.
    owned->SetNew(false);
    EXPECT_EQ(Items().AddOwnedItemByName(u"灯芯", true), S_FALSE);
    EXPECT_EQ(owned->GetFlags(), ITEM_FLAG_ACQUIRED);
    EXPECT_EQ(AddOwnedItem(u"灯芯"), S_OK);
    EXPECT_EQ(Items().GetOwnedItems().GetCount(), 1u);

    EXPECT_EQ(Items().AddOwnedItemByName(u"無い", false), kNotFound);
    EXPECT_EQ(Items().AddOwnedItemByName(nullptr, false), E_INVALIDARG);
    EXPECT_EQ(Items().AddOwnedItemByName(u"風", false), S_OK);
    EXPECT_EQ(Items().FindOwnedItem(u"風")->GetFlags(), 0u);  // without the flag: the item's own

    // Reloading the definitions deletes every owned item.
    ASSERT_EQ(g_GlobalSaveData.LoadGameData(), S_OK);
    EXPECT_EQ(Items().GetOwnedItems().GetCount(), 0u);
    EXPECT_EQ(Items().GetCount(), 3u);
}

TEST_F(ItemDataTest, SavedOwnedItemsRoundTripAndLeaveOutAnUnknownName) {
    ASSERT_EQ(m_world.Boot(), S_OK);
    ASSERT_EQ(Items().AddOwnedItemByName(u"風", true), S_OK);
    ASSERT_EQ(Items().AddOwnedItemByName(u"鋼", false), S_OK);
    Items().FindOwnedItem(u"鋼")->SetFlags(ITEM_FLAG_ACQUIRED);
    CScratchFile file(m_world.File("items.bin"));
    ASSERT_EQ(Items().WriteOwnedItems(file.OpenWrite()), S_OK);

    ASSERT_EQ(Items().ReadOwnedItems(file.OpenRead()), S_OK);
    ASSERT_EQ(Items().GetOwnedItems().GetCount(), 2u);
    EXPECT_EQ(Items().FindOwnedItem(u"風")->GetFlags(), ITEM_FLAG_ACQUIRED | ITEM_FLAG_NEW);
    EXPECT_EQ(Items().FindOwnedItem(u"鋼")->GetFlags(), ITEM_FLAG_ACQUIRED);

    // A later item table lacks 鋼, which comes before 風 in name order: the player loses 鋼 alone,
    // logged, and 風 is read with its marks.
    m_world.WriteTable("ItemData.bin", Table({ItemRow(2, u"風", {{{7, 2000}, {}, {}}})}));
    ASSERT_EQ(g_GlobalSaveData.LoadGameData(), S_OK);
    EXPECT_EQ(Items().ReadOwnedItems(file.OpenRead()), S_OK);
    EXPECT_EQ(Items().GetOwnedItems().GetCount(), 1u);
    EXPECT_EQ(Items().FindOwnedItem(u"鋼"), nullptr);
    ASSERT_NE(Items().FindOwnedItem(u"風"), nullptr);
    EXPECT_EQ(Items().FindOwnedItem(u"風")->GetFlags(), ITEM_FLAG_ACQUIRED | ITEM_FLAG_NEW);
    EXPECT_TRUE(m_log.HasRecord("owned item \"鋼\" is not in the item table: left out"));

    // A count of 0 leaves no owned items and succeeds.
    CLsBinary2 writer;
    HANDLE out = file.OpenWrite();
    const DWORD zero = 0;
    ASSERT_EQ(writer.WriteBlock(out, &zero, sizeof zero), S_OK);
    ASSERT_EQ(writer.WriteCrc(out), S_OK);
    EXPECT_EQ(Items().ReadOwnedItems(file.OpenRead()), S_OK);
    EXPECT_EQ(Items().GetOwnedItems().GetCount(), 0u);
}

// The global save's blocks after the owned items (the acquired skills) are still read when the
// item table lost an owned item: the save is not taken for broken.
TEST_F(ItemDataTest, AGlobalSaveWithAnItemTheTableLostReadsWhole) {
    ASSERT_EQ(m_world.Boot(), S_OK);
    ASSERT_EQ(Items().AddOwnedItemByName(u"鋼", true), S_OK);
    ASSERT_EQ(GetAcquiredSkillRegistry()->Register(u"灯", u"火", SKILL_FLAG_ACQUIRED), S_OK);
    CScratchFile file(m_world.File("global.bin"));
    {
        CRWFile out(file.OpenWrite());
        ASSERT_EQ(g_GlobalSaveData.Write(&out), S_OK);
    }
    file.Close();

    m_world.WriteTable("ItemData.bin", Table({ItemRow(2, u"風", {{{7, 2000}, {}, {}}})}));
    ASSERT_EQ(g_GlobalSaveData.LoadGameData(), S_OK);
    GetAcquiredSkillRegistry()->ReleaseAll();
    CRWFile in(file.OpenRead());
    EXPECT_EQ(g_GlobalSaveData.Read(&in), S_OK);
    EXPECT_EQ(Items().GetOwnedItems().GetCount(), 0u);
    SAcquiredSkillEntry* entry = GetAcquiredSkillRegistry()->FindEntry(u"灯");
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->skills.FindOrNull(u"火"), nullptr);
}

}  // namespace
