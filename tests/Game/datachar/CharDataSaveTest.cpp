/*
 * Sends characters through the save block and back, and checks what survives, what is dropped and
 * what makes the read fail. The fixture boots the game data from a small cast, and the tests write
 * the manager's characters, or hand-picked records, to one scratch file, sometimes alter its bytes
 * or the data tables, and read it again. A read replaces the characters the manager holds, so
 * pointers taken before it must be looked up anew. The skill registry and the owned items are
 * global state that both directions use.
 */
#include <gtest/gtest.h>

#include "Game/GameMain/GameObjects.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/RecordFields.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StoredFixture.h"

namespace {

using namespace TestSupport;

// A refused id reads back as this code; a record that cannot be read for lack of a definition
// gives E_FAIL instead.
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);

class CharDataSaveTest : public ::testing::Test {
protected:
    CharDataSaveTest() : m_file(m_world.File("chars.bin")) {
        m_world.WriteCast();
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions return from the function
        // and cannot be used in a constructor.
        EXPECT_EQ(m_world.Boot(), S_OK);
    }

    CCharDataManager* Manager() { return GetCharDataManager(); }
    CItemDefineLoader& Items() { return g_GlobalSaveData.GetItemTable(); }
    // The owned items are passed in because a saved character's equipment is tied again to the
    // item owned at the time of the read.
    HRESULT Read() { return Manager()->ReadCharacters(m_file.OpenRead(), &Items()); }
    // A block of the given characters' records, written as the manager writes its own.
    void WriteBlock(std::initializer_list<CCharData*> characters) {
        HANDLE out = m_file.OpenWrite();
        CLsBinary2 writer;
        // The checksum here closes the count alone; the records follow it, each written by its
        // character.
        CRecordWriter(&writer, out).StartCrc().Num(static_cast<DWORD>(characters.size())).Crc();
        for (CCharData* c : characters)
            ASSERT_EQ(c->WriteSave(out), S_OK);
        m_file.Close();
    }

    // 灯 from its preset, with its HP, side, area, deck name, deck 4, a seen skill and the item 鋼
    // changed; then, when asked for, a second 灯; then 蓮 from its preset.
    CCharData* MakeCast(CCharData** twin) {
        CCharData* akari = nullptr;
        EXPECT_EQ(ApplyCharacterPreset(u"灯_1", &akari), S_OK);
        // The twin is made between the other two, so the ids are 1, 2 and 3 with it, and 蓮 takes 2
        // without it.
        if (twin) {
            EXPECT_EQ(GetCharacterData(u"灯", twin), S_OK);
        }
        CCharData* ren = nullptr;
        EXPECT_EQ(ApplyCharacterPreset(u"蓮_1", &ren), S_OK);
        // The EXPECT above does not stop the helper, so a failed preset must leave here before the
        // pointer is used.
        if (!akari) return nullptr;
        akari->SetHp(77);
        akari->SetSide(1);
        akari->SetArea(2);
        akari->SetDeckName(u"型");
        EXPECT_EQ(akari->SaveDeck(4), S_OK);
        // Clears the mark on the owned skill only; the registry's copy follows when the characters
        // are written.
        akari->FindOwnedSkill(u"火")->SetNew(false);
        EXPECT_EQ(Items().AddOwnedItemByName(u"鋼", false), S_OK);
        EXPECT_EQ(akari->EquipItem(0, Items().FindOwnedItem(u"鋼")), S_OK);
        return akari;
    }

    LogCapture m_log;
    // Must stay declared before m_file, whose path the constructor takes from m_world; members are
    // initialized in the order of declaration.
    CGameDataWorld m_world;
    CScratchFile m_file;
};

TEST_F(CharDataSaveTest, TheBlockKeepsEverythingTheRecordLists) {
    CCharData* twin = nullptr;
    CCharData* akari = MakeCast(&twin);
    ASSERT_TRUE(akari && twin);
    // A different HP from the first 灯's 77 tells the two characters of one name apart after the
    // read.
    twin->SetHp(5);
    // Taken before the read, which does away with this character, to compare with the value worked
    // out again afterwards.
    const LONG attack = akari->GetGridSkill(0, 0)->current.attack;

    ASSERT_EQ(Manager()->WriteCharacters(m_file.OpenWrite()), S_OK);
    // Writing masks the registered marks with the owned skills' own.
    EXPECT_EQ(
        static_cast<SAcquiredSkill*>(GetAcquiredSkillRegistry()->FindEntry(u"灯")->skills.Find(u"火"))->flags,
        SKILL_FLAG_ACQUIRED);
    ASSERT_EQ(Read(), S_OK);

    ASSERT_EQ(Manager()->GetCharacters().GetCount(), 3u);
    // The high bit asks for an exact id: 0x8001 is id 1 and no other 灯.
    CCharData* a = FindCharacterData(u"灯", 0x8001);
    CCharData* t = FindCharacterData(u"灯", 0x8002);
    CCharData* r = FindCharacterData(u"蓮", 0x8003);
    ASSERT_TRUE(a && t && r);
    SCharStats stats{};
    a->GetStats(&stats, nullptr);
    EXPECT_EQ(stats.level, 2);
    EXPECT_EQ(a->GetHp(), 77);
    EXPECT_EQ(t->GetHp(), 5);
    EXPECT_EQ(a->GetSide(), 1);
    EXPECT_EQ(a->GetArea(), 2);
    EXPECT_EQ(std::u16string(a->GetDeckName()), u"型");
    EXPECT_NE(a->GetDeckTable(), nullptr);
    // The deck was saved from the preset's grid, so its third row starts with the same skill as
    // the grid's.
    EXPECT_EQ(std::u16string(a->GetDeckRows(4)[2].skills[0]), u"光");
    EXPECT_EQ(a->GetOwnedSkills().GetCount(), 4u);
    EXPECT_EQ(a->FindOwnedSkill(u"火")->flags & 3, SKILL_FLAG_ACQUIRED);
    EXPECT_EQ(a->FindOwnedSkill(u"守")->flags & 3, SKILL_FLAG_ACQUIRED | SKILL_FLAG_NEW);
    EXPECT_NE(a->FindOwnedSkill(u"守")->GetExplanation(0), nullptr);
    // Cells must point to the skills the character itself owns after the read, hence the
    // comparison of pointers and not of names.
    EXPECT_EQ(a->GetGridSkill(0, 0), a->FindOwnedSkill(u"火"));
    EXPECT_EQ(a->GetGridSkill(1, 0), a->FindOwnedSkill(u"守"));
    EXPECT_EQ(a->GetGridSkill(2, 0), a->FindOwnedSkill(u"光"));
    EXPECT_EQ(a->GetGridSkill(1, 2), nullptr);
    // The item's attack bonus applies again; 火 also sits in column 1, whose bonus (the later
    // place) wins over column 0's.
    EXPECT_EQ(a->GetGridSkill(0, 0)->current.attack, attack);
    // 火 has an attack of 100 in column 1 and 120 in column 0. With column 1 in force, 鋼 adds 10
    // and makes 110.
    EXPECT_EQ(attack, 110);
    ASSERT_NE(a->GetEquippedItem(0), nullptr);
    EXPECT_EQ(std::u16string(a->GetEquippedItem(0)->GetRecord().name), u"鋼");
    EXPECT_EQ(r->GetGridSkill(0, 1), r->FindOwnedSkill(u"閃"));
    EXPECT_EQ(r->GetEquippedItem(0), nullptr);
}

TEST_F(CharDataSaveTest, WhatTheDataNoLongerHasReadsBackEmpty) {
    CCharData* akari = nullptr;
    ASSERT_EQ(ApplyCharacterPreset(u"灯_1", &akari), S_OK);
    ASSERT_EQ(Items().AddOwnedItemByName(u"鋼", false), S_OK);
    ASSERT_EQ(akari->EquipItem(0, Items().FindOwnedItem(u"鋼")), S_OK);
    ASSERT_EQ(Manager()->WriteCharacters(m_file.OpenWrite()), S_OK);

    // A later skill table without 結, and the item no longer owned.
    m_world.WriteTable("S1.bin",
                       Table({SkillRow({.id = 1, .name = u"火", .attack = 100}),
                              SkillRow({.id = 2, .name = u"守"}), SkillRow({.id = 3, .name = u"光"})}));
    // The skill table is kept once read; without this release the read would still find 結 in the
    // old one.
    g_UniqueSkillDataList.ReleaseAll();
    // With the registry empty, the skills found after the read come from the saved record alone.
    GetAcquiredSkillRegistry()->ReleaseAll();
    Items().ReleaseOwnedItems();
    ASSERT_EQ(Read(), S_OK);
    CCharData* a = FindCharacterData(u"灯", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetOwnedSkills().GetCount(), 3u);
    EXPECT_EQ(a->FindOwnedSkill(u"結"), nullptr);
    EXPECT_EQ(a->GetGridSkill(0, 3), nullptr);  // it named 結
    EXPECT_EQ(a->GetGridSkill(0, 0), a->FindOwnedSkill(u"火"));
    EXPECT_EQ(a->GetEquippedItem(0), nullptr);

    // A character without definition writes a record nothing can read.
    CCharData empty;
    WriteBlock({&empty});
    EXPECT_EQ(Read(), E_FAIL);
    // The failed read has also removed the characters that were held before it.
    EXPECT_EQ(Manager()->GetCharacters().GetCount(), 0u);
}

TEST_F(CharDataSaveTest, SavedIdsOutsideTheTableOrTakenTwiceAreRefused) {
    CCharData* akari = nullptr;
    ASSERT_EQ(GetCharacterData(u"灯", &akari), S_OK);
    // A copy outside the manager, so its id can be set to values the manager would not give out.
    CCharData other;
    ASSERT_EQ(other.CopyFrom(akari), S_OK);
    const struct {
        WORD id;  // of the second record; the first keeps id 1
        HRESULT expected;
        // The first record stays even when the second one is refused, so a failed read leaves one
        // character here.
        DWORD kept;
    } cases[] = {{2, S_OK, 2},     {254, S_OK, 2},     {1, kCorrupt, 1},
                 {0, kCorrupt, 1}, {255, kCorrupt, 1}, {0x7FFF, kCorrupt, 1}};
    for (const auto& c : cases) {
        other.SetId(c.id);
        WriteBlock({akari, &other});
        EXPECT_EQ(Read(), c.expected) << c.id;
        EXPECT_EQ(Manager()->GetCharacters().GetCount(), c.kept) << c.id;
        // The read has replaced the character, and the next pass writes it again, so the pointer
        // must be renewed.
        akari = FindCharacterData(u"灯", 0x8001);
        ASSERT_NE(akari, nullptr);
    }
}

TEST_F(CharDataSaveTest, AFlippedByteFailsTheRead) {
    CCharData* akari = nullptr;
    ASSERT_EQ(ApplyCharacterPreset(u"灯_1", &akari), S_OK);
    ASSERT_EQ(Manager()->WriteCharacters(m_file.OpenWrite()), S_OK);
    m_file.Close();
    const std::string bytes = m_file.Bytes();
    // Every third byte is tried, each time in a fresh copy with one bit changed, so a failure
    // belongs to that byte alone.
    for (size_t at = 0; at < bytes.size(); at += 3) {
        std::string flipped = bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
        m_file.SetBytes(flipped);
        EXPECT_TRUE(FAILED(Read())) << "byte " << at;
        // A failed read can leave the file open, so it is closed before the next bytes are set.
        m_file.Close();
    }
    // The unchanged bytes still read, so the failures came from the flips and left nothing behind
    // that blocks a later read.
    m_file.SetBytes(bytes);
    EXPECT_EQ(Read(), S_OK);
}

// tests/data/saves/characters.bin was written by an earlier build from the cast set up here.
TEST_F(CharDataSaveTest, AStoredBlockReadsAndWritesTheSameBytes) {
    ASSERT_NE(MakeCast(nullptr), nullptr);
    ASSERT_EQ(Manager()->WriteCharacters(m_file.OpenWrite()), S_OK);
    m_file.Close();
    const std::string stored = TestSupport::StoredFixture("saves/characters.bin");
    ASSERT_FALSE(stored.empty());
    // Compares the whole file, so a change in the order, width or value of any written field shows
    // here.
    EXPECT_EQ(m_file.Bytes(), stored);

    m_file.SetBytes(stored);
    ASSERT_EQ(Read(), S_OK);
    CCharData* a = FindCharacterData(u"灯", 0x8001);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetHp(), 77);
    EXPECT_EQ(std::u16string(a->GetDeckName()), u"型");
    // Writing what was just read shows that the read lost or altered nothing the block stores.
    ASSERT_EQ(Manager()->WriteCharacters(m_file.OpenWrite()), S_OK);
    m_file.Close();
    EXPECT_EQ(m_file.Bytes(), stored);
}

}  // namespace
