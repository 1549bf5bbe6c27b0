#include "Game/datachar/CharDataManager.h"

#include <gtest/gtest.h>

#include "Game/GameMain/GameObjects.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace TestSupport;

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);

class CharDataManagerTest : public ::testing::Test {
protected:
    CharDataManagerTest() { m_world.WriteCast(); }

    CCharDataManager* Manager() { return GetCharDataManager(); }

    LogCapture m_log;
    CGameDataWorld m_world;
};

TEST_F(CharDataManagerTest, TheBootLoadFillsTheTablesAndAMissingTableFailsIt) {
    ASSERT_EQ(m_world.Boot(), S_OK);
    EXPECT_EQ(g_CharDefineTable.GetCount(), 3u);
    EXPECT_EQ(g_CharProfileTable.GetCount(), 2u);
    EXPECT_EQ(g_CharSettingTable.GetCount(), 2u);
    // The explanation tables the definitions name, loaded at once.
    EXPECT_TRUE(g_SkillExplanationList.Contains(u"E1.bin"));
    EXPECT_TRUE(g_SkillExplanationList.Contains(u"E2.bin"));
    EXPECT_TRUE(m_log.HasRecord("game data : 3 characters, 2 profiles, 2 presets, 3 items"));

    m_world.RemoveTable("CharSetting.bin");
    EXPECT_TRUE(FAILED(LoadGameData()));
    EXPECT_TRUE(m_log.HasRecord(" - File Open Error. (dc.arc - CharSetting.bin)"));
    m_world.WriteCast();
    m_world.WriteTable("CharDefines.bin", Table({DefineRow(1, u"灯", u"G1.bin", u"S1.bin")}), BadCrcAt(0));
    EXPECT_EQ(LoadGameData(), kCorrupt);
    EXPECT_TRUE(m_log.HasRecord(" - DataLoad Error. (dc.arc - CharDefines.bin)"));
}

TEST_F(CharDataManagerTest, IdsRunInOrderAreReusedAndEndAt254) {
    ASSERT_EQ(m_world.Boot(), S_OK);
    CCharData* first = nullptr;
    CCharData* second = nullptr;
    ASSERT_EQ(GetCharacterData(u"灯", &first), S_OK);
    ASSERT_EQ(GetCharacterData(u"灯", &second), S_OK);
    EXPECT_EQ(first->GetId(), 1);
    EXPECT_EQ(second->GetId(), 2);
    EXPECT_EQ(first->GetHp(), 100);  // level 1, full HP
    EXPECT_EQ(GetCharacterData(u"無い", &first), E_FAIL);

    const struct {
        const char16_t* name;
        DWORD id;
        CCharData* found;
    } lookups[] = {
        {u"灯", 0, first},       {u"灯", 0xFFFF, first},   {u"灯", 0xFFFFFFFF, first},
        {u"灯", 0x8002, second}, {u"灯", 0x8001, first},   {u"灯", 0xFFFF8002, second},
        {u"灯", 2, nullptr},     {u"灯", 0x8003, nullptr}, {u"蓮", 0, nullptr},
    };
    for (const auto& l : lookups)
        EXPECT_EQ(FindCharacterData(l.name, l.id), l.found) << std::hex << l.id;
    EXPECT_EQ(FindCharacterData(nullptr, 0), nullptr);

    // Deleting id 1 frees it for the next character.
    ASSERT_EQ(RemoveCharacterEntry(first), S_OK);
    CCharData* third = nullptr;
    ASSERT_EQ(GetCharacterData(u"蓮", &third), S_OK);
    EXPECT_EQ(third->GetId(), 1);
    EXPECT_EQ(DeleteCharacter(u"無い"), S_OK);
    EXPECT_EQ(DeleteCharacter(nullptr), E_INVALIDARG);

    // 254 characters at most.
    for (int i = 2; i < 254; ++i) {
        CCharData* c = nullptr;
        ASSERT_EQ(GetCharacterData(u"影", &c), S_OK);
    }
    EXPECT_EQ(Manager()->AllocateId(), 0);
    CCharData* refused = nullptr;
    EXPECT_EQ(GetCharacterData(u"影", &refused), E_FAIL);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(Manager()->GetCharacters().GetCount(), 254u);
    Manager()->ReleaseCharacters();
    EXPECT_EQ(Manager()->AllocateId(), 1);
}

TEST_F(CharDataManagerTest, GrowthTablesAreReadOncePerDataSet) {
    ASSERT_EQ(m_world.Boot(), S_OK);
    m_world.RemoveTable("G2.bin");
    CCharData* character = nullptr;
    EXPECT_TRUE(FAILED(GetCharacterData(u"蓮", &character)));
    // A table that failed is not kept: it is read again once it is there.
    m_world.WriteTable("G2.bin", Table({GrowthRow(1, 80, 90), GrowthRow(2, 90, 95)}));
    ASSERT_EQ(GetCharacterData(u"蓮", &character), S_OK);
    EXPECT_EQ(character->GetMaxHp(), 80);

    ASSERT_EQ(GetCharacterData(u"灯", &character), S_OK);
    const auto otherTable = Table({GrowthRow(1, 999, 100), GrowthRow(2, 998, 110), GrowthRow(3, 997, 120)});
    m_world.WriteTable("G1.bin", otherTable);
    // Later characters of the data set take the table read first, every level of it.
    ASSERT_EQ(GetCharacterData(u"灯", &character), S_OK);
    EXPECT_EQ(character->GetMaxHp(), 100);
    ASSERT_EQ(character->SetLevel(3), S_OK);
    EXPECT_EQ(character->GetMaxHp(), 200);

    // The tables go with the game data; the next data set reads its own.
    ResetGameData();
    ASSERT_EQ(m_world.Boot(), S_OK);
    ASSERT_EQ(GetCharacterData(u"灯", &character), S_OK);
    EXPECT_EQ(character->GetMaxHp(), 999);
}

TEST_F(CharDataManagerTest, PresetsAndAcquiredSkillsCarryOver) {
    ASSERT_EQ(m_world.Boot(), S_OK);
    CCharData* akari = nullptr;
    ASSERT_EQ(ApplyCharacterPreset(u"灯_1", &akari), S_OK);
    SCharStats stats{};
    akari->GetStats(&stats, nullptr);
    EXPECT_EQ(stats.level, 2);
    EXPECT_EQ(akari->GetHp(), 150);
    EXPECT_EQ(akari->GetPresetValueA(), 5);
    EXPECT_EQ(akari->GetPresetValueB(), 6);
    EXPECT_EQ(akari->GetGridSkill(0, 3), akari->FindOwnedSkill(u"結"));
    EXPECT_EQ(akari->GetGridSkill(1, 1), akari->FindOwnedSkill(u"火"));
    // The unknown skill leaves its cell empty; the message gets both of its values.
    EXPECT_EQ(akari->GetGridSkill(2, 3), nullptr);
    EXPECT_TRUE(m_log.HasRecord("Character Skill Not Found. [ 無い, 11 ]"));
    // Acquired skills carry an explanation by the key rule, and are registered.
    ASSERT_NE(akari->FindOwnedSkill(u"守")->GetExplanation(1), nullptr);
    EXPECT_EQ(std::u16string(akari->FindOwnedSkill(u"守")->GetExplanation(1)), u"二行目");
    EXPECT_EQ(akari->FindOwnedSkill(u"光")->GetExplanation(0), nullptr);

    // An existing character of the preset's name is taken unchanged.
    akari->SetLevel(3);
    CCharData* again = nullptr;
    ASSERT_EQ(GetPresetCharacter(u"灯_1", &again), S_OK);
    EXPECT_EQ(again, akari);
    again->GetStats(&stats, nullptr);
    EXPECT_EQ(stats.level, 3);
    EXPECT_EQ(GetPresetCharacter(u"無い", &again), E_FAIL);
    EXPECT_TRUE(m_log.HasRecord("PresetName Not Found. [ 無い ]"));

    // A later 灯 acquires the registered skills, with the marks the player has cleared.
    akari->FindOwnedSkill(u"火")->SetNew(false);
    AcquiredSkillRegistry* registry = GetAcquiredSkillRegistry();
    registry->ClearFlags(registry->FindEntry(u"灯"), u"火", akari->FindOwnedSkill(u"火")->flags);
    CCharData* later = nullptr;
    ASSERT_EQ(GetCharacterData(u"灯", &later), S_OK);
    EXPECT_EQ(later->GetOwnedSkills().GetCount(), 4u);
    EXPECT_EQ(later->FindOwnedSkill(u"火")->flags & 3, SKILL_FLAG_ACQUIRED);
    EXPECT_EQ(later->FindOwnedSkill(u"守")->flags & 3, SKILL_FLAG_ACQUIRED | SKILL_FLAG_NEW);

    // Deleting a character by name forgets the registered skills of the name.
    ASSERT_EQ(DeleteCharacter(u"灯"), S_OK);
    EXPECT_EQ(registry->FindEntry(u"灯"), nullptr);
}

// A table that lost an entry costs the player that entry, logged, never the rest: a skill of the
// acquired-skill registry that the skill table lost is left out of a new character of the name
// and of a saved one read back, and the registry keeps it for a table that has it again.
TEST_F(CharDataManagerTest, ARegisteredSkillTheTableLostIsLeftOutOfTheCharacterOnly) {
    ASSERT_EQ(m_world.Boot(), S_OK);
    CCharData* akari = nullptr;
    ASSERT_EQ(ApplyCharacterPreset(u"灯_1", &akari), S_OK);
    CScratchFile file(m_world.File("chars.bin"));
    ASSERT_EQ(Manager()->WriteCharacters(file.OpenWrite()), S_OK);
    file.Close();

    m_world.WriteTable("S1.bin",
                       Table({SkillRow({.id = 1, .name = u"火", .attack = 100}),
                              SkillRow({.id = 2, .name = u"守"}), SkillRow({.id = 3, .name = u"光"})}));
    g_UniqueSkillDataList.ReleaseAll();
    const std::string line = "acquired skill \"結\" of \"灯\" is not in skill table S1.bin: left out";

    CCharData* later = nullptr;
    ASSERT_EQ(GetCharacterData(u"灯", &later), S_OK);
    EXPECT_EQ(later->GetOwnedSkills().GetCount(), 3u);
    EXPECT_EQ(later->FindOwnedSkill(u"結"), nullptr);
    EXPECT_NE(later->FindOwnedSkill(u"光"), nullptr);
    EXPECT_TRUE(m_log.HasRecord(line));

    ASSERT_EQ(Manager()->ReadCharacters(file.OpenRead(), GetItemManager()), S_OK);
    ASSERT_EQ(Manager()->GetCharacters().GetCount(), 1u);
    CCharData* read = FindCharacterData(u"灯", 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetOwnedSkills().GetCount(), 3u);
    EXPECT_EQ(read->GetGridSkill(1, 1), read->FindOwnedSkill(u"火"));
    EXPECT_TRUE(
        m_log.HasRecord("saved skill \"結\" of character \"灯\" is not in skill table S1.bin: left out"));
    SAcquiredSkillEntry* entry = GetAcquiredSkillRegistry()->FindEntry(u"灯");
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->skills.FindOrNull(u"結"), nullptr);
}

// A preset whose level the growth table lacks fails, and leaves no character of it behind for a
// later lookup to return as if the preset had been applied.
TEST_F(CharDataManagerTest, APresetThatFailsLeavesNoCharacter) {
    m_world.WriteTable("CharSetting.bin",
                       Table({PresetRow(u"灯_9", u"灯", 9, 0, 0,
                                        {u"火", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u""})}));
    ASSERT_EQ(m_world.Boot(), S_OK);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        CCharData* akari = nullptr;
        EXPECT_TRUE(FAILED(GetPresetCharacter(u"灯_9", &akari)));
        EXPECT_EQ(akari, nullptr);
        EXPECT_EQ(FindCharacterData(u"灯", 0), nullptr);
        EXPECT_EQ(Manager()->GetCharacters().GetCount(), 0u);
        EXPECT_EQ(Manager()->AllocateId(), 1);
    }
    EXPECT_TRUE(m_log.HasRecord("Character Level Not Found. [ 灯, 9 ]"));
}

TEST_F(CharDataManagerTest, ACopyKeepsTheIdsAndGoesWithoutTheSharedTables) {
    ASSERT_EQ(m_world.Boot(), S_OK);
    CCharData* akari = nullptr;
    CCharData* ren = nullptr;
    CCharData* shadow = nullptr;
    ASSERT_EQ(ApplyCharacterPreset(u"灯_1", &akari), S_OK);
    ASSERT_EQ(GetCharacterData(u"蓮", &ren), S_OK);
    ASSERT_EQ(GetCharacterData(u"影", &shadow), S_OK);
    ASSERT_EQ(RemoveCharacterEntry(ren), S_OK);
    {
        CCharDataManager copy;
        ASSERT_EQ(copy.CopyFrom(Manager()), S_OK);
        EXPECT_EQ(copy.GetCharacters().GetCount(), 2u);
        ASSERT_NE(copy.FindCharacter(u"影", 0x8003), nullptr);
        CCharData* copied = copy.FindCharacter(u"灯", 0x8001);
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, akari);
        EXPECT_EQ(copied->GetGridSkill(0, 3), copied->FindOwnedSkill(u"結"));
        EXPECT_EQ(copy.GetItemTable(), GetItemManager());
        EXPECT_EQ(copy.AllocateId(), 2);
    }
    // The copy's end leaves the tables the running game's characters point into.
    EXPECT_EQ(g_CharDefineTable.GetCount(), 3u);
    EXPECT_TRUE(g_UniqueSkillDataList.Contains(u"S1.bin"));
    ASSERT_NE(akari->FindOwnedSkill(u"守")->GetExplanation(1), nullptr);
    EXPECT_EQ(std::u16string(akari->FindOwnedSkill(u"守")->GetExplanation(1)), u"二行目");
    EXPECT_EQ(akari->GetDefine(), g_CharDefineTable.Find(u"灯"));
}

TEST_F(CharDataManagerTest, TransferHandsOverProgress) {
    ASSERT_EQ(m_world.Boot(), S_OK);
    CCharData* source = nullptr;
    ASSERT_EQ(ApplyCharacterPreset(u"灯_1", &source), S_OK);
    source->SetHp(42);
    source->SetDeckName(u"型");
    source->SaveDeck(3);
    ASSERT_EQ(g_GlobalSaveData.GetItemTable().AddOwnedItemByName(u"鋼", false), S_OK);
    ASSERT_EQ(source->EquipItem(0, g_GlobalSaveData.GetItemTable().FindOwnedItem(u"鋼")), S_OK);

    // A fresh 灯 that acquires nothing from the registry.
    GetAcquiredSkillRegistry()->ReleaseAll();
    CCharData* target = nullptr;
    ASSERT_EQ(GetCharacterData(u"灯", &target), S_OK);
    ASSERT_EQ(target->GetOwnedSkills().GetCount(), 0u);
    ASSERT_EQ(TransferCharacter(source, target), S_OK);
    SCharStats stats{};
    target->GetStats(&stats, nullptr);
    EXPECT_EQ(stats.level, 2);
    EXPECT_EQ(target->GetHp(), 42);
    EXPECT_EQ(target->GetOwnedSkills().GetCount(), 4u);
    EXPECT_EQ(target->GetGridSkill(0, 0), target->FindOwnedSkill(u"火"));
    EXPECT_EQ(std::u16string(target->GetDeckRows(3)[1].skills[0]), u"守");
    EXPECT_EQ(std::u16string(target->GetDeckName()), u"型");
    ASSERT_NE(target->GetEquippedItem(0), nullptr);
    EXPECT_EQ(source->GetEquippedItem(0), nullptr);
    EXPECT_EQ(TransferCharacter(nullptr, target), E_INVALIDARG);
}

TEST_F(CharDataManagerTest, ASavedIdMustBeFreeAndInTheTable) {
    ASSERT_EQ(m_world.Boot(), S_OK);
    CCharData* akari = nullptr;
    ASSERT_EQ(GetCharacterData(u"灯", &akari), S_OK);
    const struct {
        WORD id;
        HRESULT expected;
    } cases[] = {
        {0, kCorrupt},      {1, kCorrupt}, {255, kCorrupt}, {0x7FFF, kCorrupt},
        {0x8000, kCorrupt}, {254, S_OK},   {0x8005, S_OK},
    };
    for (const auto& c : cases) {
        CCharData source;
        ASSERT_EQ(source.CopyFrom(akari), S_OK);
        source.SetId(c.id);
        CCharData* made = nullptr;
        EXPECT_EQ(Manager()->CreateCharacter(&source, &made, true), c.expected) << c.id;
        if (SUCCEEDED(c.expected)) {
            EXPECT_EQ(made->GetId(), c.id & 0x7FFF);
        }
    }
    EXPECT_EQ(Manager()->GetCharacters().GetCount(), 3u);
}

}  // namespace
