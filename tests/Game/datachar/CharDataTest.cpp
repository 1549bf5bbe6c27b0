/*
 * Checks the rules of a single character: colours and comparison of its values, the gauge and
 * skill reloads, equipment, decks, the skill grid, and names and areas. The fixture boots the game
 * data from a small cast; Make asks the character manager for a new character and Stats copies its
 * current values. Such a copy does not follow later changes, so the tests take a new one after
 * each step. The two colour tests need no game data and run without the fixture.
 */
#include "Game/datachar/CharData.h"

#include <gtest/gtest.h>

#include "Common/SaveControl/GlobalSave.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/datachar/CharDataManager.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace TestSupport;

class CharDataTest : public ::testing::Test {
protected:
    CharDataTest() {
        m_world.WriteCast();
        EXPECT_EQ(m_world.Boot(), S_OK);
    }

    // Each call makes another character, even for a name used before. On failure it records the
    // error and returns null, since a fatal assertion cannot leave a function that returns a
    // value.
    CCharData* Make(const WCHAR* name) {
        CCharData* c = nullptr;
        EXPECT_EQ(GetCharacterData(name, &c), S_OK);
        return c;
    }
    SCharStats Stats(const CCharData* c) {
        SCharStats s{};
        c->GetStats(&s, nullptr);
        return s;
    }

    LogCapture m_log;
    CGameDataWorld m_world;
};

// A threshold belongs to the band above it: 80 of 100 still has the top colour and 79 the next
// one. A maximum of 0 gives the lowest colour whatever the HP, with no ratio to work out.
TEST(CharDataColorsTest, HpColoursChangeAtTheirThresholds) {
    const struct {
        LONG hp;
        LONG max;
        DWORD color;
    } cases[] = {
        {100, 100, 0xFF1BFF31}, {80, 100, 0xFF1BFF31}, {79, 100, 0xFFCDFF6E}, {60, 100, 0xFFCDFF6E},
        {59, 100, 0xFFFFFC60},  {40, 100, 0xFFFFFC60}, {39, 100, 0xFFFFA460}, {20, 100, 0xFFFFA460},
        {19, 100, 0xFFFF8400},  {0, 100, 0xFFFF8400},  {50, 0, 0xFFFF8400},   {0, 0, 0xFFFF8400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCharData::GetHpColor(c.hp, c.max), c.color) << c.hp << "/" << c.max;
}

// The difference is the first minus the second, 120 - 100 = 20. Each value has its own bit, set in
// higher or lower according to the first one's side; equal values, such as the HP here, set
// neither.
TEST(CharDataColorsTest, StatComparisonMarksWhatFellAndWhatRose) {
    SCharStats first{};
    SCharStats second{};
    first.maxHp = 120;
    second.maxHp = 100;
    first.hp = 50;
    second.hp = 50;
    // Below the second's 0, so the comparison has to be signed for this to count as lower.
    first.defenceBonus = -5;
    first.gaugeMax = 90;
    second.gaugeMax = 100;
    SCharGrowthDiff diff{};
    ASSERT_EQ(diff.Compute(&first, &second), S_OK);
    EXPECT_EQ(diff.higher, 1u);
    EXPECT_EQ(diff.lower, 16u | 32u);
    EXPECT_EQ(diff.diff.maxHp, 20);
    EXPECT_EQ(diff.GetColor(1), 0x8080FFu);
    EXPECT_EQ(diff.GetColor(32), 0x80FF80u);
    // A bit set in neither mask gives plain white.
    EXPECT_EQ(diff.GetColor(2), 0xFFFFFFu);
}

TEST_F(CharDataTest, GaugesClampAndCountTheirOverflow) {
    CCharData* c = Make(u"灯");
    ASSERT_NE(c, nullptr);
    const struct {
        const char* what;
        void (*step)(CCharData*);
        LONG active;
        LONG remaining;
        LONG target;
    } steps[] = {
        {"active 1200", [](CCharData* x) { x->SetActiveGauge(1200); }, 999, 0, 0},
        {"active -5", [](CCharData* x) { x->SetActiveGauge(-5); }, 0, 0, 0},
        {"fill to the gauge maximum", [](CCharData* x) { x->FillActiveGauge(); }, 100, 0, 0},
        {"consume 130", [](CCharData* x) { x->ConsumeActiveGauge(130); }, 0, 0, 0},
        {"remaining 1500", [](CCharData* x) { x->SetGaugeRemaining(1500); }, 0, 999, 999},
        {"remaining 0", [](CCharData* x) { x->SetGaugeRemaining(0); }, 0, 0, 0},
        {"remaining 10", [](CCharData* x) { x->SetGaugeRemaining(10); }, 0, 10, 10},
        {"charge 30", [](CCharData* x) { x->ChargeActiveGauge(30, true); }, 30, 0, 10},
        {"halve", [](CCharData* x) { x->HalveActiveGauge(); }, 15, 0, 10},
        {"add remaining 2000", [](CCharData* x) { x->AddGaugeRemaining(2000); }, 15, 999, 10},
    };
    // The steps act on one character in turn, so each row builds on the state the row before it
    // left, and the order matters. Setting the remaining gauge moves its target too (1500 is cut
    // to 999 in both), while adding to it leaves the target at 10.
    for (const auto& s : steps) {
        s.step(c);
        const SCharStats st = Stats(c);
        EXPECT_EQ(st.activeGauge, s.active) << s.what;
        EXPECT_EQ(st.gaugeRemaining, s.remaining) << s.what;
        EXPECT_EQ(st.gaugeTarget, s.target) << s.what;
    }
    // Left over from the charge of 30 against 10 remaining: the active gauge took all 30, the
    // remaining gauge stopped at 0, and 30 - 10 = 20 went past it.
    EXPECT_EQ(c->GetGaugeOverflow(), 20);
    LONG remaining = 0, target = 0;
    // 999 remaining against a target of 10 is cut to a full ratio of 1.
    EXPECT_FLOAT_EQ(c->GetGaugeRemainingRatio(&remaining, &target), 1.0f);
    EXPECT_FLOAT_EQ(c->GetActiveGaugeRatio(nullptr, nullptr), 1.0f);

    // Without a definition the gauge does not run.
    CCharData empty;
    empty.SetGaugeRemaining(10);
    empty.ChargeActiveGauge(30, true);
    // The charge of 30 has taken nothing from the 10.
    EXPECT_EQ(Stats(&empty).gaugeRemaining, 10);
    EXPECT_FALSE(empty.IsGaugeReady());
}

TEST_F(CharDataTest, AnExhaustedRowWaitsForItsShortestReload) {
    CCharData* c = Make(u"灯");
    for (const auto* name : {u"火", u"守", u"光", u"結"})
        ASSERT_EQ(c->AcquireSkill(name), S_OK);
    const WCHAR* names[] = {u"火", u"守", u"光", u"結"};
    // Reload times for the four columns in turn; the shortest, 40, belongs to 守.
    const LONG reloads[] = {300, 40, 500, 70};
    for (DWORD col = 0; col < 4; ++col) {
        SCharSkill* skill = c->FindOwnedSkill(names[col]);
        ASSERT_EQ(c->SetGridSkill(0, col, skill), S_OK);
        // Zero uses marks the skill as spent, and only then does its reload count for the row.
        skill->uses = 0;
        skill->reload = static_cast<SHORT>(reloads[col]);
    }
    // Area 0 picks the grid row filled above.
    c->SetArea(0);
    c->SetActiveGauge(30);
    c->RecalcGaugeRemaining();
    // All four cells are spent, so the smallest of 300, 40, 500 and 70 becomes the target. The
    // active gauge of 30 is not taken off it: the remaining value is 40 as well.
    EXPECT_EQ(Stats(c).gaugeTarget, 40);
    EXPECT_EQ(Stats(c).gaugeRemaining, 40);
    EXPECT_FALSE(c->CanUseRow());

    // With one cell empty the gauge maximum rules, though the other three are spent.
    c->SetGridSkill(0, 3, nullptr);
    c->RecalcGaugeRemaining();
    EXPECT_EQ(Stats(c).gaugeTarget, 100);
    // Here the active gauge does count: 100 - 30 = 70.
    EXPECT_EQ(Stats(c).gaugeRemaining, 70);

    // Reloads tick with the gauge: the shortest refills first.
    c->ChargeActiveGauge(40, false);
    // The charge of 40 uses up the reload of 守 exactly, while 火 still has 260 of its 300 to go.
    // One skill with uses is enough to make the row usable.
    EXPECT_TRUE(c->FindOwnedSkill(u"守")->HasUses());
    EXPECT_FALSE(c->FindOwnedSkill(u"火")->HasUses());
    EXPECT_TRUE(c->CanUseRow());
}

TEST_F(CharDataTest, ItemCapsAreRestoredBySetLevel) {
    CCharData* c = Make(u"灯");
    CItemDefineLoader& items = g_GlobalSaveData.GetItemTable();
    ASSERT_EQ(items.AddOwnedItemByName(u"風", false), S_OK);
    ASSERT_EQ(items.AddOwnedItemByName(u"灯芯", false), S_OK);
    // Below the maximum of 100, so a refill by mistake would show after the item is equipped.
    c->SetHp(60);

    ASSERT_EQ(c->EquipItem(0, items.FindOwnedItem(u"風")), S_OK);
    EXPECT_EQ(Stats(c).gaugeMax, 999);
    EXPECT_EQ(c->GetHp(), 60);
    ASSERT_EQ(c->SetLevel(2), S_OK);
    // The level change takes the gauge maximum from the growth table again, so 110 replaces the
    // 999 the item had set.
    EXPECT_EQ(Stats(c).gaugeMax, 110);
    EXPECT_EQ(c->GetHp(), 150);  // a level change fills HP

    ASSERT_EQ(c->EquipItem(0, items.FindOwnedItem(u"灯芯")), S_OK);
    // 灯芯 adds 20 to level 2's 150, and taking it off below gives the 150 back.
    EXPECT_EQ(c->GetMaxHp(), 170);
    EXPECT_EQ(c->GetEquippedItem(0)->GetRecord().id, 1);
    // Slot 0 is the one used throughout; slot 1 is refused even when nothing is to be put there.
    EXPECT_EQ(c->EquipItem(1, nullptr), E_INVALIDARG);
    // A null item empties the slot.
    ASSERT_EQ(c->EquipItem(0, nullptr), S_OK);
    EXPECT_EQ(c->GetMaxHp(), 150);
    EXPECT_EQ(c->GetEquippedItem(0), nullptr);
    EXPECT_EQ(c->SetLevel(9), E_FAIL);
    // The failed change to a level the growth table lacks leaves the old level in place.
    EXPECT_EQ(Stats(c).level, 2);
}

TEST_F(CharDataTest, DeckNamesAndDecksKeepTheirLimits) {
    CCharData* c = Make(u"灯");
    const struct {
        const char16_t* name;
        const char16_t* kept;
    } names[] = {
        {u"ABCDEFGHIJKLMNOPQRST", u"ABCDEFGHIJKLMNO"},
        {u"ABCDEFGHIJKLMNO", u"ABCDEFGHIJKLMNO"},
        {u"型", u"型"},
        {nullptr, u""},
    };
    // A deck name keeps at most 15 characters: the first case loses its last five, the second fits
    // exactly. A null name clears it.
    for (const auto& n : names) {
        c->SetDeckName(n.name);
        EXPECT_EQ(std::u16string(c->GetDeckName()), n.kept);
    }

    // The deck table's deck becomes the grid; its skills are acquired on the way.
    c->SetDeckName(u"型");
    // The default grid is built from the deck with the character's deck name, so the name has to
    // be set first.
    ASSERT_EQ(c->BuildDefaultGrid(), S_OK);
    ASSERT_NE(c->GetGridSkill(1, 1), nullptr);
    EXPECT_EQ(std::u16string(c->GetGridSkill(1, 1)->current.name), u"火");
    EXPECT_EQ(c->GetGridSkill(1, 2), nullptr);
    SSkillGrid out{};
    // An unknown deck name gives S_FALSE, which SUCCEEDED accepts; a caller that must know whether
    // the deck was found has to compare the code itself.
    EXPECT_EQ(c->BuildGridFromDeck(&out, u"無い"), S_FALSE);

    // Deck places run from 0 to 9, so 9 is the last one and 10 is refused for both saving and
    // loading.
    ASSERT_EQ(c->SaveDeck(9), S_OK);
    EXPECT_EQ(std::u16string(c->GetDeckRows(9)[2].skills[0]), u"光");
    EXPECT_EQ(c->SaveDeck(10), E_INVALIDARG);
    EXPECT_EQ(c->LoadDeck(10, &out), E_INVALIDARG);
    // Emptied after the save, so the skill that LoadDeck returns for this cell can only come from
    // the stored deck.
    c->SetGridSkill(0, 0, nullptr);
    ASSERT_EQ(c->LoadDeck(9, &out), S_OK);
    EXPECT_EQ(out.cells[0][0], c->FindOwnedSkill(u"火"));
    EXPECT_EQ(out.set[4], c->FindOwnedSkill(u"守"));
    EXPECT_EQ(c->GetGridSkill(0, 0), nullptr);  // the deck went into the output only

    // 蓮 names "." as its deck table: none.
    CCharData* ren = Make(u"蓮");
    EXPECT_EQ(ren->GetDeckTable(), nullptr);
    EXPECT_EQ(ren->BuildDefaultGrid(), E_INVALIDARG);
    // With no deck table, a null deck name is still accepted, unlike the default grid, which is
    // refused.
    EXPECT_EQ(ren->BuildGridFromDeck(&out, nullptr), S_OK);
}

TEST_F(CharDataTest, GridColumnsGiveTheirBonusUnlessTheDefinitionTurnsThemOff) {
    CCharData* akari = Make(u"灯");
    CCharData* ren = Make(u"蓮");
    ASSERT_EQ(akari->AcquireSkill(u"火"), S_OK);
    ASSERT_EQ(ren->AcquireSkill(u"閃"), S_OK);
    const struct {
        CCharData* who;
        const char16_t* skill;
        DWORD column;
        DWORD flag;
        LONG attack;
        WORD defence;
    } cases[] = {
        {akari, u"火", 0, SKILL_FLAG_COLUMN0, 120, 10},
        {akari, u"火", 1, SKILL_FLAG_COLUMN1, 100, 12},
        {akari, u"火", 2, 0, 100, 10},
        {ren, u"閃", 0, 0, 60, 30},
        {ren, u"閃", 1, 0, 60, 30},
    };
    for (const auto& c : cases) {
        SCharSkill* skill = c.who->FindOwnedSkill(c.skill);
        // All four cells of the row are written on each pass, so the skill leaves its former
        // column and the flag and bonus of that column must go with it.
        for (DWORD col = 0; col < 4; ++col)
            c.who->SetGridSkill(2, col, col == c.column ? skill : nullptr);
        EXPECT_EQ(skill->flags & (SKILL_FLAG_COLUMN0 | SKILL_FLAG_COLUMN1), c.flag) << c.column;
        // For 灯, column 0 raises the attack of 火 from 100 to 120, column 1 raises its defence from
        // 10 to 12, and column 2 gives nothing. The same columns leave 閃 of 蓮 at 60 and 30.
        EXPECT_EQ(skill->current.attack, c.attack) << c.column;
        EXPECT_EQ(skill->current.defence[0], c.defence) << c.column;
    }

    // Set-skill places: -1 takes the first empty one; nothing lies past the twelfth.
    SCharSkill* fire = akari->FindOwnedSkill(u"火");
    EXPECT_EQ(akari->SetEquippedSkill(-1, fire), S_OK);
    EXPECT_EQ(akari->GetSetSkill(0), fire);
    EXPECT_EQ(akari->GetEquippedSkill(0), fire);
    EXPECT_EQ(akari->GetEquippedSkill(6), nullptr);
    EXPECT_EQ(akari->SetEquippedSkill(12, fire), E_INVALIDARG);
    // Only -1 has the special meaning; other negative places are refused.
    EXPECT_EQ(akari->SetEquippedSkill(-2, fire), E_INVALIDARG);
    // The grid's rows are 0 to 2, and a read past them gives null.
    EXPECT_EQ(akari->GetGridSkill(3, 0), nullptr);
}

TEST_F(CharDataTest, NamesProfileAndArea) {
    CCharData* akari = Make(u"灯");
    CCharData* ren = Make(u"蓮");
    EXPECT_EQ(std::u16string(akari->GetProfileText(0)), u"灯の話");
    EXPECT_EQ(ren->GetProfileText(1), nullptr);  // three stored, one kept
    EXPECT_EQ(std::u16string(ren->GetProfileText(0)), u"一");

    // The alternative names follow the scenario's switch while it exists.
    EXPECT_EQ(std::u16string(akari->GetDisplayName()), u"灯様");
    // The switch is a named variable, so the table and the name have to exist before the value can
    // be set.
    ASSERT_EQ(InitGlobalVariables(1), S_OK);
    ASSERT_EQ(AddGlobalVariableName(u"nTalvonexNameIsVeska", 0), S_OK);
    *FindGlobalVariable(u"nTalvonexNameIsVeska") = 1;
    EXPECT_EQ(std::u16string(akari->GetDisplayName()), u"灯殿");
    EXPECT_EQ(std::u16string(akari->GetDisplayName2()), u"別名");
    // The variables are global; left in place, they would switch the names in later tests as well.
    ReleaseGlobalVariables();

    const struct {
        LONG from;
        LONG to;
    } areas[] = {{0, 2}, {2, 1}, {1, 0}, {-1, -1}, {3, 3}};
    // The areas go downwards and wrap, 2 to 1 to 0 and back to 2. Values outside 0 to 2 stay as
    // they are.
    for (const auto& a : areas) {
        akari->SetArea(a.from);
        akari->CycleArea();
        EXPECT_EQ(akari->GetArea(), a.to) << a.from;
    }
}

}  // namespace
