/*
 * Writes small binary tables into a temporary game world, reads them back through the character,
 * profile, deck, growth, skill and explanation loaders, and compares the records with the rows
 * written. A table has to be written before it is loaded, and the name given to WriteTable is the
 * entry name given to the load. Some classes are a single table, filled by LoadFromArchive and
 * asked directly. The list classes hold tables under their entry name, so their lookups take that
 * name first. Fixed-size text fields, stored counts and damaged files are the edge cases.
 */
#include "Game/datachar/DataLoaders.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Common/Utilitys/DataEntry.h"
#include "Game/datachar/SkillData.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace TestSupport;

// The result a load gives when a record does not match its stored CRC.
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);

class DataLoadersTest : public ::testing::Test {
protected:
    // Declared before the world, so it is built first and destroyed last and also hears what the
    // world logs while it is set up and torn down.
    LogCapture m_log;
    CGameDataWorld m_world;
};

TEST_F(DataLoadersTest, DuplicateDefinitionNamesFindTheFirstInFileOrder) {
    // Both rows share one name and differ in id. Only the second gives a deck file, an explanation
    // file and flags, so a shifted field shows up there.
    m_world.WriteTable("CharDefines.bin",
                       Table({DefineRow(7, u"灯", u"a.bin", u"s.bin"),
                              DefineRow(8, u"灯", u"b.bin", u"s.bin", u"deck.bin", u"exp.bin", 4)}));
    CCharDefineDataLoader loader;
    ASSERT_EQ(loader.LoadFromArchive(u"dc.arc", u"CharDefines.bin"), S_OK);
    ASSERT_EQ(loader.GetCount(), 2u);
    const SCharDefineData* found = loader.Find(u"灯");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, 7);
    // Every field lands in its place: the layout and the CRC of the whole record hold.
    const SCharDefineData* second = loader.GetRecord(1);
    EXPECT_EQ(std::u16string(second->GrowthFile()), u"b.bin");
    EXPECT_EQ(std::u16string(second->DeckFile()), u"deck.bin");
    EXPECT_EQ(std::u16string(second->SkillExplanationFile()), u"exp.bin");
    // This text, the second name and the status value are not passed to DefineRow above. The
    // helper fills them in.
    EXPECT_EQ(std::u16string(second->displayName), u"灯様");
    EXPECT_EQ(std::u16string(second->AltSecondName()), u"別名");
    EXPECT_EQ(second->statusValue, 7u);
    EXPECT_EQ(second->flags, 4u);

    // A missing entry is logged with the loader's message and its names.
    EXPECT_TRUE(FAILED(loader.LoadFromArchive(u"dc.arc", u"Missing.bin")));
    EXPECT_TRUE(m_log.HasRecord(" - File Open Error. (dc.arc - Missing.bin)"));
}

TEST_F(DataLoadersTest, ProfilesKeepTheirFirstTextAndReadPastTheOthers) {
    // Longer than the 285 characters a profile keeps, so the cut is exercised.
    const std::u16string longText(400, u'あ');
    // The stored counts are 3, 1, 0, -2 and 1. The loader has to step over exactly the texts a row
    // holds, or the row after it is read from the wrong place. The rows with counts 0 and -2 hold
    // no text.
    m_world.WriteTable("CharProfile.bin", Table({ProfileRow(u"蓮", {u"一", u"二", u"三"}),
                                                 ProfileRow(u"朔", {u"朔の話"}), ProfileRow(u"無", {}, 0),
                                                 ProfileRow(u"負", {}, -2), ProfileRow(u"長", {longText})}));
    CChraProfileLoader loader;
    ASSERT_EQ(loader.LoadFromArchive(u"dc.arc", u"CharProfile.bin"), S_OK);
    const struct {
        const char16_t* name;
        std::u16string text;
        // Signed, because a negative stored count is kept as it is and not turned into 0.
        SHORT count;
    } cases[] = {
        {u"蓮", u"一", 3},
        {u"朔", u"朔の話", 1},  // read correctly after the two skipped texts
        {u"無", u"", 0},
        {u"負", u"", -2},
        {u"長", longText.substr(0, 285), 1},  // cut to 285 characters
    };
    for (const auto& c : cases) {
        const SChraProfile* p = loader.Find(c.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::u16string(p->text), c.text);
        EXPECT_EQ(p->textCount, c.count);
    }
}

TEST_F(DataLoadersTest, DeckRowsGroupIntoDecksByThree) {
    // Rows 0, 3 and 6 carry the deck names ending in A, B and C, and the rows between have an
    // empty name. Row i has the skill "s" plus i, so a skill tells which row it came from.
    std::vector<LsRow> rows;
    for (WORD i = 0; i < 7; ++i)
        rows.push_back(DeckRow(i, i % 3 == 0 ? u"デッキ" + std::u16string(1, u'A' + i / 3) : u"",
                               {u"s" + std::u16string(1, u'0' + i), u"", u"", u""}));
    m_world.WriteTable("Deck.bin", Table(rows));
    CSkillDeckDataList decks;
    ASSERT_EQ(decks.Load(u"dc.arc", u"Deck.bin"), S_OK);
    // Two lookups are needed: the list finds the table by its entry name, then the table finds a
    // deck by the name on its first row.
    CSkillDeckElementLoader* table = decks.Find(u"Deck.bin");
    ASSERT_NE(table, nullptr);
    // Seven rows make two whole decks, rows 0 to 2 and rows 3 to 5.
    EXPECT_EQ(table->GetDeckCount(), 2u);
    const SSkillDeck* second = table->FindDeck(u"デッキB");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::u16string(second->rows[0]->skills[0]), u"s3");
    EXPECT_EQ(std::u16string(second->rows[2]->skills[0]), u"s5");
    // The seventh row starts a deck that is never whole.
    EXPECT_EQ(table->FindDeck(u"デッキC"), nullptr);
}

TEST_F(DataLoadersTest, ABadRecordEmptiesTheTableAndTextsAreCutToTheirFields) {
    Tools::SLsTable table = Table({GrowthRow(1, 100, 10), GrowthRow(2, 200, 20), GrowthRow(3, 300, 30)});
    // Gives the header a recognisable value, so the check below can tell a loaded header from an
    // emptied one.
    table.tag = {'G', 'R', 'O', 'W'};
    // Bytes one record takes in the file. The cut case keeps 32 + 2 x 26 + 10 = 94 bytes, which
    // ends 10 bytes into the third record. The two whole records before it are dropped as well.
    constexpr size_t kRecordBytes = 24 + 2;
    const struct {
        const char* what;
        Tools::SLsFaults faults;
        HRESULT expected;
        DWORD count;
    } cases[] = {
        {"whole", {}, S_OK, 3},
        {"a flipped CRC byte", BadCrcAt(1), kCorrupt, 0},
        {"a header count of 0", HeaderCount(0), S_OK, 0},
        {"cut in the last record", CutTo(32 + 2 * kRecordBytes + 10), MakeHr(0x80070026), 0},
    };
    for (const auto& c : cases) {
        m_world.WriteTable("G.bin", table, c.faults);
        // A fresh loader for each case, so nothing from the case before can pass for this one's
        // result.
        CCharGrowthLoader loader;
        EXPECT_EQ(loader.LoadFromArchive(u"dc.arc", u"G.bin"), c.expected) << c.what;
        EXPECT_EQ(loader.GetCount(), c.count) << c.what;
        // A failed load leaves the empty header too.
        EXPECT_EQ(std::memcmp(loader.GetHeader().tag, "GROW", 4) == 0, SUCCEEDED(c.expected)) << c.what;
    }

    // A 20-character skill name keeps 15 in its field of 16, and the next field still reads.
    m_world.WriteTable("S.bin", Table({SkillRow({.id = 5, .name = u"ABCDEFGHIJKLMNOPQRST", .reload = 77})}));
    CUniqueSkillDataList skills;
    ASSERT_EQ(skills.Load(u"dc.arc", u"S.bin"), S_OK);
    const SSkillData* skill = skills.FindSkillById(u"S.bin", 5);
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(std::u16string(skill->name), u"ABCDEFGHIJKLMNO");
    EXPECT_EQ(skill->reloadTime, 77);
    // Lookups go by the cut name, and both ways of finding the skill give the same record, not
    // copies.
    EXPECT_EQ(skills.Find(u"S.bin", u"ABCDEFGHIJKLMNO"), skill);
}

TEST_F(DataLoadersTest, ExplanationTextsExistBelowTheStoredCountAndFour) {
    // The first row stores 2 but has a third text, and the second stores 9, more than the four
    // texts a row holds. This separates the two limits.
    m_world.WriteTable("E.bin", Table({ExplanationRow(u"二", 2, {u"a", u"b", u"c", u""}),
                                       ExplanationRow(u"九", 9, {u"a", u"", u"c", u"d"})}));
    CExplanationList list;
    CArchiveReader entry;
    // This list reads from an open handle, so the entry is opened first. The name passed to Load
    // is then the key for Find.
    ASSERT_EQ(OpenDataEntry(&entry, u"dc.arc", u"E.bin"), S_OK);
    ASSERT_EQ(list.Load(entry.GetHandle(), u"E.bin", false), S_OK);
    const SExplanation* two = list.Find(u"E.bin", u"二");
    const SExplanation* nine = list.Find(u"E.bin", u"九");
    ASSERT_TRUE(two && nine);
    const struct {
        const SExplanation* entry;
        DWORD n;
        const char16_t* text;  // null: none
    } cases[] = {
        {two, 0, u"a"},     {two, 1, u"b"},     {two, 2, nullptr},  // past the stored count
        {nine, 1, nullptr},                                         // an empty text is no text
        {nine, 3, u"d"},    {nine, 4, nullptr},                     // only four texts exist
    };
    for (const auto& c : cases) {
        const WCHAR* text = c.entry->GetText(c.n);
        // Null is handled apart because a string must not be built from a null pointer.
        if (!c.text) {
            EXPECT_EQ(text, nullptr) << c.n;
        } else {
            ASSERT_NE(text, nullptr) << c.n;
            EXPECT_EQ(std::u16string(text), c.text);
        }
    }
}

}  // namespace
