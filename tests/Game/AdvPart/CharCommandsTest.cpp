/*
 * Runs the script commands that change the party, characters, skills and items, and checks what
 * they leave in the game's global state. A test gives Start a list of script cases, puts
 * characters and items in place, and then has Run jump to one case and draw frames until the
 * script has got past it. The cases of one test share a world, so a later case works on what the
 * earlier ones left, and their order matters. Results are read from the game objects themselves
 * and from the log. The last test also sends the state through the save files and back.
 */
#include "Game/AdvPart/CharCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/Initial/AppEnvironment.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/GameMenu/NewItemNotify.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/StdPartyInfo.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/CodePage.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/RegistryText.h"

namespace {

using TestSupport::PresetRow;
using TestSupport::Table;

// The game-data fixture cast (GameDataKit.h) with three presets of level 1 and no battle values
// besides 灯_1: 蓮_1 owns 斬 only, 影_1 is the guest 影 owning 斬.
class CharCommandsTest : public ::testing::Test {
protected:
    // Both tables are written before the copy, which takes over whatever the dc folder holds at
    // that moment. The checks here are EXPECT because the ASSERT macros return from the function
    // and do not compile in a constructor.
    CharCommandsTest() {
        data.WriteCast();
        data.WriteTable(
            "CharSetting.bin",
            Table({PresetRow(u"灯_1", u"灯", 2, 5, 6,
                             {u"火", u"守", u"光", u"結", u"", u"", u"", u"", u"", u"", u"", u""}),
                   PresetRow(u"蓮_1", u"蓮", 1, 3, 4, {u"斬", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u""}),
                   PresetRow(u"影_1", u"影", 1, 0, 0, {u"斬", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u""})}));
        // The adventure's data folder is the one the game data is read from.
        std::filesystem::copy(data.Dir().Path() / "dc", world.ui.dir.Path() / "dc",
                              std::filesystem::copy_options::recursive);
        EXPECT_EQ(data.Boot(), S_OK);
    }
    // The party is a global that outlives the fixture. This body runs before the members below are
    // destroyed, so the seats are emptied while the game data and the world still exist.
    ~CharCommandsTest() override { g_StdPartyInfo.Clear(); }

    // Starts the adventure with the cases; `setup` then makes the state the cases need.
    void Start(const std::vector<std::string>& cases) { ASSERT_TRUE(world.StartCases(cases)); }
    // Runs case i; false when it did not run through (the script ended, or it still waits).
    bool Run(size_t i, int frames = 10) {
        // A jump sets the reached count back to 0, and the count becomes i + 1 once the commands
        // of case i are done. Run(0) therefore waits for 1, for up to the given number of frames.
        if (world.JumpToCase(i) != S_OK) return false;
        return world.ui.FrameUntil([&] { return world.CaseReached() == i + 1; }, frames);
    }
    // Takes the preset's name (灯_1), whereas Find takes the definition's name (灯). A preset that
    // can't be applied is recorded as a failure but doesn't stop the test, so callers may get
    // null.
    static CCharData* Make(const char16_t* preset) {
        CCharData* character = nullptr;
        EXPECT_EQ(ApplyCharacterPreset(preset, &character), S_OK);
        return character;
    }
    static CCharData* Find(const char16_t* name) { return FindCharacterData(name, 0); }
    // GetStats fills both blocks in one call; the level compared in the tests is the one from the
    // current stats.
    static DWORD Level(const CCharData* character) {
        SCharStats current{}, base{};
        character->GetStats(&current, &base);
        return current.level;
    }
    // The members' definition names in slot order, "-" for an empty slot.
    static std::string Party() {
        // Each slot gives an entry, so gaps stay visible: 灯 in slot 0 and 蓮 in slot 2 read as
        // "灯,-,蓮", and the same two after compacting as "灯,蓮,-".
        std::string names;
        for (DWORD slot = 0; slot < PARTY_SLOTS; ++slot) {
            const CCharData* member = g_StdPartyInfo.GetMember(slot);
            names += (slot ? "," : "") + (member ? Platform::Utf16ToUtf8(member->GetNameText()) : std::string("-"));
        }
        return names;
    }
    // Other flag bits are masked away, so expectations can compare for equality. A skill the
    // character doesn't own gives 0xDEAD, which keeps it apart from 0, an owned skill without
    // either mark.
    static DWORD SkillFlags(CCharData* character, const char16_t* skill) {
        const SCharSkill* owned = character->FindOwnedSkill(skill);
        return owned ? owned->flags & (SKILL_FLAG_ACQUIRED | SKILL_FLAG_NEW) : 0xDEAD;
    }

    // Members are destroyed in reverse order, so the adventure world goes before the game data.
    TestSupport::CGameDataWorld data;
    TestSupport::CAdvWorld world;
};

// ---- the party

struct SPartyRow {
    // Also serves as the case's gtest name, so it must be unique among the rows and hold nothing
    // but letters, digits and underscores.
    const char* what;
    std::vector<const char16_t*> members;  // presets in slot order; null leaves the slot empty
    // May hold several commands parted by line breaks; they run together as case 0.
    std::string command;
    const char* party;   // after the command
    const char* report;  // the line it logs, or null
    // False for a command that ends the script, so that the next case is not reached.
    bool runsThrough = true;
};

class PartyCommandTest : public CharCommandsTest, public ::testing::WithParamInterface<SPartyRow> {};

TEST_P(PartyCommandTest, LeavesThePartyAsTheRowSays) {
    const SPartyRow& row = GetParam();
    Start({row.command});
    // Slots past the end of the row's list are not touched. A null entry empties its slot, which
    // is how a row makes a gap ahead of a member.
    for (DWORD slot = 0; slot < row.members.size(); ++slot)
        ASSERT_EQ(g_StdPartyInfo.SetMember(slot, row.members[slot] ? Make(row.members[slot]) : nullptr), S_OK);
    // This doesn't stop the test, because a row whose script ends still has its party and its log
    // line checked.
    EXPECT_EQ(Run(0), row.runsThrough);
    EXPECT_EQ(Party(), row.party);
    // A null report leaves the log unchecked; it makes no claim that nothing was logged. A given
    // line must appear exactly once.
    if (row.report) {
        EXPECT_EQ(world.CountLog(row.report), 1) << row.report;
    }
}

// PartyOrder puts the named members first and lets the others follow in their old order: 灯,蓮,影
// ordered by 影 and 灯 gives 影,灯,蓮. Ordering, adding and removing close gaps, even when the name
// matches nobody, while CharDelete leaves the deleted member's slot empty. An unknown reference
// for PartyAddPreset is logged, yet the guest still joins. A full party takes no further member
// and the script goes on, whereas a preset that is no guest ends it.
INSTANTIATE_TEST_SUITE_P(
    Rows, PartyCommandTest,
    ::testing::Values(
        SPartyRow{"OrderThirdThenFirst", {u"灯_1", u"蓮_1", u"影_1"},
                  "PartyOrder \"影\", \"灯\", \"\", \"\", \"\", \"\", \"\", \"\"", "影,灯,蓮", nullptr},
        SPartyRow{"OrderByUnknownNamesKeepsTheOrder", {u"灯_1", nullptr, u"蓮_1"},
                  "PartyOrder \"誰\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"", "灯,蓮,-", nullptr},
        SPartyRow{"AddToAFullParty", {u"灯_1", u"影_1", u"影_1"}, "CharFromPreset \"蓮_1\"\nPartyAdd \"蓮\"",
                  "灯,影,影", "部隊に追加できませんでした。"},
        SPartyRow{"AddCompactsFirst", {nullptr, u"灯_1"}, "CharFromPreset \"蓮_1\"\nPartyAdd \"蓮\"", "灯,蓮,-",
                  nullptr},
        SPartyRow{"AddAnUnknownName", {u"灯_1"}, "PartyAdd \"誰\"", "灯,-,-",
                  "キャラクター \"誰\" は存在していません。"},
        // A number is no name: its bytes are not read as text.
        SPartyRow{"ANumberIsNoName", {u"灯_1"}, "PartyAdd 5", "灯,-,-", "parameter 0 is not a name"},
        SPartyRow{"RemoveANameNoMemberHasOnlyCompacts", {u"灯_1", nullptr, u"蓮_1"}, "PartyRemove \"影\"",
                  "灯,蓮,-", nullptr},
        SPartyRow{"RemoveEveryMemberOfTheName", {u"影_1", u"灯_1", u"影_1"}, "PartyRemove \"影\"", "灯,-,-",
                  nullptr},
        SPartyRow{"PlacementOfSlotThree", {u"灯_1"}, "PartyPlacement 3, 1", "灯,-,-",
                  "第１引数が無効な値です。 0 ～ 3 の範囲で指定してください。"},
        SPartyRow{"PlacementValueThree", {u"灯_1"}, "PartyPlacement 0, 3", "灯,-,-",
                  "第２引数が無効な値です。 0 ～ 3 の範囲で指定してください。"},
        SPartyRow{"PlacementOfAnEmptySlot", {u"灯_1"}, "PartyPlacement 2, 1", "灯,-,-", nullptr},
        SPartyRow{"DeletingAMemberTakesItOutOfTheParty", {u"灯_1", u"蓮_1"}, "CharDelete \"灯\"", "-,蓮,-",
                  nullptr},
        SPartyRow{"RemoveTemporaryCompacts", {u"影_1", u"灯_1", u"蓮_1"}, "PartyRemoveTemporary", "灯,蓮,-",
                  nullptr},
        SPartyRow{"AddPresetAddsOneGuest", {u"灯_1"}, "PartyAddPreset \"影_1\", \"灯\"", "灯,影,-", nullptr},
        SPartyRow{"AddPresetWithAnUnknownReference", {u"灯_1"}, "PartyAddPreset \"影_1\", \"誰\"", "灯,影,-",
                  "キャラクター \"誰\" は存在していません。"},
        SPartyRow{"AddPresetToAFullPartyAddsNothing", {u"灯_1", u"影_1", u"蓮_1"},
                  "PartyAddPreset \"影_1\", \"灯\"", "灯,影,蓮", nullptr},
        SPartyRow{"AddPresetOfANonTemporaryPresetFails", {u"灯_1"}, "PartyAddPreset \"蓮_1\", \"灯\"", "灯,-,-",
                  "preset \"蓮_1\" is no guest", false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CharCommandsTest, PlacementSetsTheSecondValueOfTheSlotsMemberOnly) {
    // The second case holds a bad slot and then a bad value. Neither ends the script, so both
    // commands are tried in one run.
    Start({"PartyPlacement 1, 2", "PartyPlacement 3, 1\nPartyPlacement 1, 3"});
    CCharData* akari = Make(u"灯_1");
    CCharData* ren = Make(u"蓮_1");
    g_StdPartyInfo.SetMember(0, akari);
    g_StdPartyInfo.SetMember(1, ren);
    ASSERT_TRUE(Run(0));
    // 蓮_1 starts with the values 3 and 4, and 灯_1 with 5 and 6. Placement 2 for slot 1 turns 蓮's 4
    // into 2 and leaves the 3, and 灯's 6 in slot 0 stays.
    EXPECT_EQ(ren->GetPresetValueA(), 3);
    EXPECT_EQ(ren->GetPresetValueB(), 2);
    EXPECT_EQ(akari->GetPresetValueB(), 6);
    ASSERT_TRUE(Run(1));
    EXPECT_EQ(ren->GetPresetValueB(), 2) << "bad slots and values change nothing";
}

TEST_F(CharCommandsTest, GuestsTakeTheReferencesLevelAndLeaveWithTheirSkillEntries) {
    // The five cases build on each other: a guest joins, follows 蓮 down, follows 灯 up, leaves, and
    // at last fails to join again.
    Start({"PartyAddPreset \"影_1\", \"灯\"", "PartyLevelTemporary \"影\", \"蓮\"",
           "PartyLevelTemporary \"蓮\", \"灯\"\nPartyLevelTemporary \"影\", \"灯\"", "PartyRemoveTemporary",
           "CharLevelUp \"灯\", 3\nPartyAddPreset \"影_1\", \"灯\""});
    CCharData* akari = Make(u"灯_1");
    CCharData* ren = Make(u"蓮_1");
    g_StdPartyInfo.SetMember(0, akari);
    ASSERT_TRUE(Run(0));
    CCharData* guest = g_StdPartyInfo.GetMember(1);
    ASSERT_NE(guest, nullptr);
    // 影_1 is a preset of level 1, so level 2 can only come from the reference 灯.
    EXPECT_EQ(Level(guest), 2u) << "灯's level";
    EXPECT_EQ(guest->GetHp(), guest->GetMaxHp());
    EXPECT_EQ(guest->GetPresetValueA(), 0);
    EXPECT_EQ(SkillFlags(guest, u"斬"), 0u) << "a guest's skills carry no marks";
    // 蓮 is seated only now; the guest has already taken slot 1, the first free one, and the party
    // becomes 灯,影,蓮.
    g_StdPartyInfo.SetMember(2, ren);

    // 蓮 is level 1: the guest follows him down; he himself is no guest and stays.
    guest->SetHp(1);
    ASSERT_TRUE(Run(1));
    EXPECT_EQ(Level(guest), 1u);
    // The hp of 1 set above shows that a change of level fills hp up, even when the level falls.
    EXPECT_EQ(guest->GetHp(), guest->GetMaxHp());
    ASSERT_TRUE(Run(2));
    // The case names 蓮 first with a reference of level 2. He stays at 1 and the script goes on to
    // the guest, who rises to 2.
    EXPECT_EQ(Level(ren), 1u);
    EXPECT_EQ(Level(guest), 2u);

    // The entry has to exist before the guest leaves, or finding none afterwards would prove
    // nothing.
    ASSERT_NE(GetAcquiredSkillRegistry()->FindEntry(u"影"), nullptr);
    ASSERT_TRUE(Run(3));
    EXPECT_EQ(Party(), "灯,蓮,-");
    EXPECT_EQ(Find(u"影"), nullptr);
    EXPECT_EQ(GetAcquiredSkillRegistry()->FindEntry(u"影"), nullptr);
    // Slot 2 is free again at this point, so it isn't a full party that keeps the guest out. 灯 has
    // just been raised to 3, the level the guest would have to take.
    EXPECT_FALSE(Run(4)) << "the guest's growth has no level 3: the script ends";
}

TEST_F(CharCommandsTest, RecoverFillsTheMembersHpAndSkillUses) {
    Start({"PartyRecover"});
    CCharData* akari = Make(u"灯_1");
    CCharData* outsider = Make(u"蓮_1");
    // 灯 sits in slot 1 behind an empty slot 0, so recovery has to pass over the gap to reach her.
    g_StdPartyInfo.SetMember(1, akari);
    akari->SetHp(1);
    // 灯_1 lists 火 among its skills, which is why the lookup is used without a null check.
    akari->FindOwnedSkill(u"火")->uses = 0;
    outsider->SetHp(1);
    ASSERT_TRUE(Run(0));
    EXPECT_EQ(akari->GetHp(), akari->GetMaxHp());
    EXPECT_EQ(akari->FindOwnedSkill(u"火")->uses, akari->FindOwnedSkill(u"火")->current.maxUses);
    EXPECT_EQ(outsider->GetHp(), 1) << "only members recover";
}

// ---- characters

TEST_F(CharCommandsTest, LevelUpRaisesAndHealsOnlyAboveTheCurrentLevel) {
    // 灯 starts at level 2, so asking for 2 and then 1 changes neither level nor hp, and the
    // unknown name doesn't stop the script. Asking for 3 in the next case raises her and takes hp
    // from 7 to 200.
    Start({"CharLevelUp \"灯\", 2\nCharLevelUp \"灯\", 1\nCharLevelUp \"誰\", 3", "CharLevelUp \"灯\", 3"});
    CCharData* akari = Make(u"灯_1");
    akari->SetHp(7);
    ASSERT_TRUE(Run(0));
    EXPECT_EQ(Level(akari), 2u);
    EXPECT_EQ(akari->GetHp(), 7);
    ASSERT_TRUE(Run(1));
    EXPECT_EQ(Level(akari), 3u);
    EXPECT_EQ(akari->GetHp(), 200);
}

TEST_F(CharCommandsTest, SkillGiveKeepsOrClearsTheMarks) {
    // The presets give 蓮 and 影 only 斬, so 閃 is new to both. A last argument of 0 leaves the skill
    // without marks and 1 sets both of them; the unknown name is logged and the script runs on.
    Start({"SkillGive \"蓮\", \"閃\", 0\nSkillGive \"影\", \"閃\", 1\nSkillGive \"誰\", \"閃\", 1"});
    CCharData* ren = Make(u"蓮_1");
    CCharData* shadow = Make(u"影_1");
    ASSERT_TRUE(Run(0));
    EXPECT_EQ(SkillFlags(ren, u"閃"), 0u) << "owned, without marks";
    EXPECT_EQ(SkillFlags(shadow, u"閃"), SKILL_FLAG_ACQUIRED | SKILL_FLAG_NEW);
    EXPECT_EQ(world.CountLog("キャラクター \"誰\" は不在です。"), 1);
}

TEST_F(CharCommandsTest, FromPresetClearsTheNewMarksAndBothPlacementValues) {
    Start({"CharFromPreset \"灯_1\"", "CharFromPreset \"無い\""});
    ASSERT_TRUE(Run(0));
    CCharData* akari = Find(u"灯");
    ASSERT_NE(akari, nullptr);
    EXPECT_EQ(Level(akari), 2u);
    // The preset holds 5 and 6, and characters made directly through Make keep such values. The
    // zeros are therefore the command's own doing.
    EXPECT_EQ(akari->GetPresetValueA(), 0);
    EXPECT_EQ(akari->GetPresetValueB(), 0);
    // These four are all the skills 灯_1 lists. Each keeps the acquired mark and loses only the new
    // one.
    for (const char16_t* skill : {u"火", u"守", u"光", u"結"})
        EXPECT_EQ(SkillFlags(akari, skill), SKILL_FLAG_ACQUIRED) << Platform::Utf16ToUtf8(skill);
    EXPECT_FALSE(Run(1)) << "an unknown preset ends the script";
    EXPECT_EQ(world.CountLog("PresetName Not Found. [ 無い ]"), 1);
}

TEST_F(CharCommandsTest, DeckKeepsItsNameWhenTheDeckIsUnknown) {
    Start({"CharDeck \"灯\", \"型\"", "CharDeck \"灯\", \"無\""});
    CCharData* akari = Make(u"灯_1");
    // The cell is emptied first, so finding 火 there afterwards shows that the command laid out the
    // deck and didn't merely store its name.
    akari->SetGridSkill(0, 0, nullptr);
    ASSERT_TRUE(Run(0));
    EXPECT_EQ(std::u16string(akari->GetDeckName()), u"型");
    ASSERT_NE(akari->GetGridSkill(0, 0), nullptr);
    EXPECT_EQ(std::u16string(akari->GetGridSkill(0, 0)->current.name), u"火");
    // An unknown deck is no error for the script: the case runs through and the earlier name
    // stays.
    ASSERT_TRUE(Run(1));
    EXPECT_EQ(std::u16string(akari->GetDeckName()), u"型");
}

TEST_F(CharCommandsTest, TakeEquipmentAndTransferMoveTheItem) {
    Start({"CharTakeEquipment \"灯\", \"蓮\"", "CharTransfer \"影\", \"蓮\"", "CharUnequip \"影\""});
    CCharData* akari = Make(u"灯_1");
    CCharData* ren = Make(u"蓮_1");
    CCharData* shadow = Make(u"影_1");
    // Items have to be owned before they can be equipped, since the lookups below search the owned
    // items.
    ASSERT_EQ(AddOwnedItem(u"灯芯"), S_OK);
    ASSERT_EQ(AddOwnedItem(u"風"), S_OK);
    ASSERT_EQ(akari->EquipItem(0, GetItemManager()->FindOwnedItem(u"風")), S_OK);
    ASSERT_EQ(ren->EquipItem(0, GetItemManager()->FindOwnedItem(u"灯芯")), S_OK);
    // The first name receives and the second gives: 灯 swaps her 風 for 蓮's 灯芯, and 蓮 is left with
    // nothing. That frees 風 for 蓮 to equip below.
    ASSERT_TRUE(Run(0));
    ASSERT_NE(akari->GetEquippedItem(0), nullptr);
    EXPECT_EQ(std::u16string(akari->GetEquippedItem(0)->GetRecord().name), u"灯芯");
    EXPECT_EQ(ren->GetEquippedItem(0), nullptr);

    // 蓮 is given a level, a skill, a deck name and an item that 影 lacks, so each part of the
    // transfer shows up by itself.
    ASSERT_EQ(ren->SetLevel(2), S_OK);
    ASSERT_EQ(GiveSkill(ren, u"閃"), S_OK);
    // With the new mark cleared here, a transfer that handed out 閃 as a fresh skill would show in
    // 影's flags.
    ren->FindOwnedSkill(u"閃")->SetNew(false);
    ren->SetDeckName(u"速攻");
    ASSERT_EQ(ren->EquipItem(0, GetItemManager()->FindOwnedItem(u"風")), S_OK);
    ASSERT_TRUE(Run(1));
    EXPECT_EQ(Level(shadow), 2u);
    EXPECT_EQ(SkillFlags(shadow, u"閃"), SKILL_FLAG_ACQUIRED) << "with 蓮's marks";
    EXPECT_EQ(std::u16string(shadow->GetDeckName()), u"速攻") << "the decks go with their name";
    ASSERT_NE(shadow->GetEquippedItem(0), nullptr);
    EXPECT_EQ(std::u16string(shadow->GetEquippedItem(0)->GetRecord().name), u"風");
    EXPECT_EQ(ren->GetEquippedItem(0), nullptr);
    ASSERT_TRUE(Run(2));
    EXPECT_EQ(shadow->GetEquippedItem(0), nullptr);
}

TEST_F(CharCommandsTest, ClearNewAllClearsBitOneOfEverySkill) {
    // Both gifts set the new mark first, so there is something to clear for each character when
    // SkillClearNewAll runs in the same case.
    Start({"SkillGive \"灯\", \"火\", 1\nSkillGive \"蓮\", \"閃\", 1\nSkillClearNewAll", "CharDelete \"蓮\""});
    CCharData* akari = Make(u"灯_1");
    CCharData* ren = Make(u"蓮_1");
    ASSERT_TRUE(Run(0));
    for (CCharData* character : {akari, ren}) {
        CNameMap& skills = character->GetOwnedSkills();
        // GetNext takes no position, so the map itself keeps the place of the walk and GetAt(0)
        // has to start it.
        for (void* p = skills.GetAt(0); p; p = skills.GetNext())
            EXPECT_EQ(static_cast<SCharSkill*>(p)->flags & SKILL_FLAG_NEW, 0u);
    }
    EXPECT_EQ(SkillFlags(ren, u"閃"), SKILL_FLAG_ACQUIRED);
    ASSERT_TRUE(Run(1));
    EXPECT_EQ(Find(u"蓮"), nullptr);
}

// ---- items

TEST_F(CharCommandsTest, ItemAddAddsANameOnce) {
    // 灯芯 is already owned when the script adds it, and 風 is added twice. That makes two owned
    // items, and one log line for 風.
    Start({"ItemAdd \"灯芯\"\nItemAdd \"風\"\nItemAdd \"風\""});
    ASSERT_EQ(AddOwnedItem(u"灯芯"), S_OK);
    GetItemManager()->FindOwnedItem(u"灯芯")->SetNew(false);
    ASSERT_TRUE(Run(0));
    EXPECT_EQ(GetItemManager()->GetOwnedItems().GetCount(), 2u);
    EXPECT_EQ(GetItemManager()->FindOwnedItem(u"灯芯")->GetFlags(), ITEM_FLAG_ACQUIRED) << "left as it was";
    EXPECT_EQ(GetItemManager()->FindOwnedItem(u"風")->GetFlags(), ITEM_FLAG_ACQUIRED | ITEM_FLAG_NEW);
    EXPECT_EQ(world.CountLog("item : added \"風\""), 1);
}

// Nothing to show: the script steps on, and skip mode goes on over it as over read text.
TEST_F(CharCommandsTest, NoticeOfAnItemNoLongerNewStepsIntoTheNextFrame) {
    // One item is owned but no longer new, the other isn't owned at all; both must take the same
    // way past the notice.
    Start({"ItemGetNotice \"灯芯\"", "ItemGetNotice \"無い\""});
    ASSERT_EQ(AddOwnedItem(u"灯芯"), S_OK);
    GetItemManager()->FindOwnedItem(u"灯芯")->SetNew(false);
    for (size_t i : {0u, 1u}) {
        g_ScenarioSkipMode = 1;
        // Run isn't used here because the frames are counted singly: the count is still 0 after
        // the first and reaches i + 1 with the second.
        ASSERT_EQ(world.JumpToCase(i), S_OK);
        world.Frame();
        EXPECT_EQ(world.CaseReached(), 0u) << "the command after it waits a frame";
        world.Frame();
        EXPECT_EQ(world.CaseReached(), i + 1);
        EXPECT_EQ(g_ScenarioSkipMode, 1);
    }
    // The mode is a global, so it is put back for the tests that follow.
    g_ScenarioSkipMode = 0;
    EXPECT_EQ(world.CountLog("item notice : open"), 0);
}

// The notice of a new item holds the script until a press has closed it, and clears the mark.
TEST_F(CharCommandsTest, NoticeOfANewItemHoldsTheScriptUntilItCloses) {
    ASSERT_TRUE(world.ui.CopySampleArchive("gd.arc"));
    Start({"ItemAdd \"風\"\nItemGetNotice \"風\"", "ItemAdd \"鋼\"\nItemGetNoticeCount \"鋼\", 7"});
    // Each entry pairs the press that closes the notice with the value it must leave in
    // openedByKey, and the item with the count its command passes.
    struct {
        ULONGLONG press;
        BYTE byKey;
        LONG extra;
        const char* item;
    } cases[] = {{INPUT_DECIDE, 0, -1, "風"}, {INPUT_LEFT_CLICK, 1, 7, "鋼"}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].item);
        // 0xFF is neither of the expected values, so the check after the press can't pass on a
        // value left from before.
        world.Work()->HandOver().openedByKey = 0xFF;
        g_ScenarioSkipMode = 1;
        ASSERT_EQ(world.JumpToCase(i), S_OK);
        world.Frame();
        EXPECT_EQ(g_ScenarioSkipMode, 0) << "a notice that shows stops skip mode";
        // The cast gives null when the scenario waits on some other kind of work, which stops the
        // test before the members are read.
        auto* wait = dynamic_cast<CQavWork_ItemGetNotify*>(world.Scenario()->GetWork());
        ASSERT_NE(wait, nullptr);
        ASSERT_TRUE(IsTaskAlive(wait->m_Task));
        GameMenu::CTWork_NewItemNotify* notice = nullptr;
        ASSERT_EQ(GetTaskWorkAs(wait->m_Task, &notice), S_OK);
        // The count from the script arrives in m_SoundId: 7 for ItemGetNoticeCount, and -1 for the
        // command that takes no count.
        EXPECT_EQ(notice->m_SoundId, cases[i].extra);
        EXPECT_EQ(wait->m_Item->GetFlags() & ITEM_FLAG_NEW, 0u) << "the mark is cleared";
        // Sixty frames without a press show that the notice doesn't close by itself.
        for (int f = 0; f < 60; ++f)
            world.Frame();
        EXPECT_EQ(world.CaseReached(), 0u);
        EXPECT_EQ(world.CountLog("item notice : open \"" + std::string(cases[i].item) + "\""), 1);
        world.ui.Press(cases[i].press);
        ASSERT_TRUE(world.ui.FrameUntil([&] { return world.CaseReached() == i + 1; }, 30));
        EXPECT_EQ(world.Work()->HandOver().openedByKey, cases[i].byKey);
        EXPECT_EQ(world.CountLog("item notice : closed \"" + std::string(cases[i].item) + "\""), 1);
    }
}

// ---- saving

// The party goes with the game's slot; the owned items and acquired skills with the global save.
TEST_F(CharCommandsTest, WhatTheCommandsChangeSurvivesASaveAndALoad) {
    const std::string folder = world.ui.dir.Path().string() + "/";
    // These steps depend on their order: the registry text must be written before the settings are
    // read, and the save folder's path made before the folder is prepared.
    world.ui.dir.Write("registry.reg", TestSupport::ProgramRegistryText(folder, "\"MultiUser\"=dword:00000000\n"));
    ASSERT_TRUE(ReadRegistrySettings());
    ASSERT_TRUE(MakeSaveFolderPath());
    ASSERT_TRUE(PrepareSaveFolder());
    SetGlobalSaveData(&g_GlobalSaveData);
    // 蓮 joins before 灯 although 灯 is created first. The order 蓮,灯 after loading thus comes from
    // the saved seats and not from the order of creation.
    Start({"CharFromPreset \"灯_1\"\nCharFromPreset \"蓮_1\"\nPartyAdd \"蓮\"\nPartyAdd \"灯\"\n"
           "SkillGive \"蓮\", \"閃\", 1\nItemAdd \"風\""});
    ASSERT_TRUE(Run(0));
    // The save's broadcast runs from the scene's root, under which the game's adventure task
    // lives; this world's stands beside it, so it is told as the broadcast would tell it.
    ASSERT_EQ(world.adventure->SendMessage(7, 0), S_OK);
    ASSERT_EQ(SaveLocalSave(5, nullptr), S_OK);
    ASSERT_EQ(SaveGlobalSave(), S_OK);

    // Everything the script made is dropped from memory, the party's seats before the characters
    // they point to. What is found after loading can then only have come from the save files.
    g_StdPartyInfo.Clear();
    GetCharDataManager()->ReleaseCharacters();
    g_GlobalSaveData.GetItemTable().ReleaseOwnedItems();
    g_GlobalSaveData.GetSkillRegistry().ReleaseAll();
    ASSERT_EQ(LoadGlobalSave(), S_OK);
    ASSERT_EQ(LoadLocalSave(5), S_OK);
    // Loading the slot alone isn't enough; this call seats the party again and needs the loaded
    // data, so it comes last.
    ASSERT_EQ(RestorePartyInfo(), S_OK);
    SetGlobalSaveData(nullptr);
    EXPECT_EQ(Party(), "蓮,灯,-");
    ASSERT_NE(GetItemManager()->FindOwnedItem(u"風"), nullptr);
    EXPECT_EQ(GetItemManager()->FindOwnedItem(u"風")->GetFlags(), ITEM_FLAG_ACQUIRED | ITEM_FLAG_NEW);
    SAcquiredSkillEntry* entry = GetAcquiredSkillRegistry()->FindEntry(u"蓮");
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->skills.FindOrNull(u"閃"), nullptr);
}

}  // namespace
