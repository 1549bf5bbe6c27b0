/*
 * Checks the skill rules on records built in memory, then the skill tables and the acquired skill
 * registry on files in a temporary world. A skill keeps its record twice: base stays as loaded,
 * and current is worked out again from it, so scaling does not pile up. Uses and reload time are
 * the skill's own state and change through UseOnce, StartReload and TickReload. The file tests
 * care most about what survives a failed load, because other objects may hold pointers into loaded
 * tables.
 */
#include "Game/datachar/SkillData.h"

#include <gtest/gtest.h>

#include "Game/datachar/AcquiredSkillRegistry.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace TestSupport;

// The list passes on this result when a record of the table fails its CRC.
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);

// Uses EXPECT because ASSERT can only leave a function that returns void. A failure here is
// reported, but the calling test goes on.
SCharSkill MakeSkill(const SSkillData& record) {
    SCharSkill skill;
    EXPECT_EQ(skill.SetFromRecord(&record), S_OK);
    return skill;
}

// Runs one table of cases through the three target functions, which must agree with each other.
TEST(SkillDataTest, TargetRelationReachAndRate) {
    const struct {
        DWORD kind;
        DWORD flags;
        // Areas are numbered 0 to 2, and -1 stands for no user area.
        LONG user;
        LONG target;
        // Signed distance to the target from the user's area or, for a fixed kind, from the area
        // it covers. User 2 and target 1 give -1.
        LONG relation;
        // In the cases below a relation of 0 gives 100. One step away gives 50 if the flag for
        // that side is set, 4 for +1 and 2 for -1. Two steps away give 0 even with a flag.
        LONG rate;  // 0 when the skill cannot reach
    } cases[] = {
        // Self, ally and any area: the distance from the user's area, 0 without a user area.
        {0, 0, 1, 2, 1, 0},
        {0, 4, 1, 2, 1, 50},
        {0, 2, 1, 2, 1, 0},
        {1, 2, 2, 1, -1, 50},
        {2, 0, 1, 1, 0, 100},
        {2, 0, -1, 2, 0, 100},
        // Fixed areas.
        {3, 0, 2, 0, 0, 100},
        {3, 4, 0, 1, 1, 50},
        {4, 0, 0, 2, 1, 0},
        {4, 0, 0, 1, 0, 100},
        {5, 0, 0, 1, 1, 0},
        {5, 2, 0, 1, 1, 50},  // areas A and C reach B with either flag
        {5, 4, 0, 1, 1, 50},
        {6, 0, 0, 1, 0, 100},
        {6, 2, 0, 0, -1, 50},
        {7, 0, 0, 0, -1, 0},
        {7, 2, 0, 0, -1, 50},
        {8, 0, 0, 2, 0, 100},
        {8, 4, 0, 0, -2, 0},
        {9, 0, 0, 1, 0, 100},
        {12, 0, 0, 2, 0, 100},
    };
    for (const auto& c : cases) {
        SSkillData record{};
        record.targetKind = c.kind;
        record.targetFlags = c.flags;
        const SCharSkill skill = MakeSkill(record);
        const std::string what = "kind " + std::to_string(c.kind) + " flags " + std::to_string(c.flags) +
                                 " from " + std::to_string(c.user) + " to " + std::to_string(c.target);
        EXPECT_EQ(skill.GetTargetRelation(c.user, c.target), c.relation) << what;
        // A skill can target exactly where its rate is not 0, so the table needs no column of its
        // own for this.
        EXPECT_EQ(skill.CanTarget(c.user, c.target), c.rate != 0) << what;
        EXPECT_EQ(skill.GetTargetRate(c.user, c.target), c.rate) << what;
    }
}

// Scales a record with percents and bonuses, then undoes it. The values are picked so that some
// results no longer fit a signed 16-bit field.
TEST(SkillDataTest, StatsScaleTheCurrentRecord) {
    SSkillData record{};
    record.attack = 100;
    record.defence[0] = 0;
    record.defence[1] = 50;
    record.defence[2] = 37947;  // raised to 45536: -20000 as 16 bits
    record.effects[0] = {EFFECT_ATTACK_UP, 50};
    record.effects[1] = {EFFECT_GAUGE_UP, 30000};
    record.gaugeCost = 10;
    record.maxUses = 4;
    SCharSkill skill = MakeSkill(record);
    // Set on the skill and not in its record, so base does not know them.
    skill.attackPercent = 120;
    skill.defencePercent = 120;
    skill.uses = 1;
    SCharStats stats{};
    stats.attackBonus = 10;
    stats.defenceBonus = 20;
    stats.gaugeModifier = -5;
    ASSERT_EQ(skill.ApplyStats(&stats, false), S_OK);
    // The bonus is added before the percent is applied. The other order would give 130.
    EXPECT_EQ(skill.current.attack, 132);     // 120 x (100 + 10) / 100
    EXPECT_EQ(skill.current.defence[0], 0);   // nothing to scale
    EXPECT_EQ(skill.current.defence[1], 72);  // 120 x (50 + 10) / 100
    // A defence that wraps below zero becomes 1, while a wrapped effect value below becomes 0. A
    // defence that was 0 from the start stays 0.
    EXPECT_EQ(skill.current.defence[2], 1);   // negative as 16 bits
    EXPECT_EQ(skill.current.effects[0].value, 60);
    EXPECT_EQ(skill.current.effects[1].value, 0);  // 36000 is negative as 16 bits
    // The modifier is added to the cost: 10 - 5.
    EXPECT_EQ(skill.current.gaugeCost, 5);
    // The second argument was false, so the uses are left alone. With true, below, they are
    // refilled to maxUses.
    EXPECT_EQ(skill.uses, 1);
    EXPECT_EQ(skill.base.attack, 100);

    // Without stats, current is the plain base record again: attack is 100 although attackPercent
    // is still 120.
    ASSERT_EQ(skill.ApplyStats(nullptr, true), S_OK);
    EXPECT_EQ(skill.current.attack, 100);
    EXPECT_EQ(skill.uses, 4);

    SCharStats effect{};
    ASSERT_EQ(skill.GetEffect(&effect), S_OK);
    EXPECT_EQ(effect.hp, 100);
    EXPECT_EQ(effect.activeGauge, 10);
    // 50 and not the scaled 60, because the effects are read after the reset above.
    EXPECT_EQ(effect.attackBonus, 50);
    EXPECT_EQ(effect.gaugeModifier, static_cast<SHORT>(30000));
    EXPECT_FALSE(skill.IsKind9());
}

TEST(SkillDataTest, ReloadRefillsTheUses) {
    SSkillData record{};
    record.maxUses = 3;
    record.reloadTime = 25;
    SCharSkill skill = MakeSkill(record);
    // A reload is refused with 1 while uses remain. It starts, with 0, only once they are gone.
    EXPECT_EQ(skill.StartReload(), 1);  // uses left
    // Two more than the skill has: the count stops at 0 and does not go negative.
    for (int i = 0; i < 5; ++i)
        skill.UseOnce();
    EXPECT_EQ(skill.uses, 0);
    EXPECT_EQ(skill.StartReload(), 0);
    EXPECT_EQ(skill.reload, 25);
    // 25 - 10 leaves 15. The uses come back only when the reload ends, not bit by bit.
    EXPECT_EQ(skill.TickReload(10), 0);
    EXPECT_EQ(skill.reload, 15);
    EXPECT_EQ(skill.uses, 0);
    // 30 is more than the 15 left: the time stops at 0 and the uses are full again.
    EXPECT_EQ(skill.TickReload(30), 1);
    EXPECT_EQ(skill.reload, 0);
    EXPECT_EQ(skill.uses, 3);
    // 1 means the skill is not reloading now, not that a reload ended on this tick.
    EXPECT_EQ(skill.TickReload(30), 1);  // not reloading
}

// The masks tell how the first record stands against the second: bit 1 is attack, bit 2 the first
// defence and bit 128 the reload time. They compare plain numbers, so a longer reload counts as
// higher.
TEST(SkillDataTest, GrowthComparisonMarksWhatFellAndWhatRose) {
    SSkillData first{};
    SSkillData second{};
    first.attack = 90;
    second.attack = 100;
    first.defence[0] = 50;  // 60 with the column bonus
    second.defence[0] = 55;
    first.reloadTime = 300;
    second.reloadTime = 200;
    SSkillGrowthDiff diff{};
    const struct {
        bool bonus;
        DWORD lower;
        DWORD higher;
    } cases[] = {{false, 1 | 2, 128}, {true, 1, 2 | 128}};
    for (const auto& c : cases) {
        // One diff serves both cases. The column bonus lifts 50 to 60, past 55, and moves bit 2
        // from lower to higher.
        diff.Clear();
        ASSERT_EQ(diff.Compute(&first, &second, c.bonus), S_OK);
        EXPECT_EQ(diff.lower, c.lower) << c.bonus;
        EXPECT_EQ(diff.higher, c.higher) << c.bonus;
    }
    // The diff still holds the case with the bonus: attack is lower, the first defence higher, and
    // bit 4 is in neither mask.
    EXPECT_EQ(diff.GetColor(1), 0x80FF80u);
    EXPECT_EQ(diff.GetColor(2), 0x8080FFu);
    EXPECT_EQ(diff.GetColor(4), 0xFFFFFFu);
    EXPECT_EQ(diff.Compute(nullptr, &second, false), E_INVALIDARG);
}

// Kept apart from the tests above, which need no files.
class SkillTablesTest : public ::testing::Test {
protected:
    LogCapture m_log;
    CGameDataWorld m_world;
};

TEST_F(SkillTablesTest, AFailedTableLeavesTheLoadedOnes) {
    m_world.WriteCast();
    CUniqueSkillDataList skills;
    ASSERT_EQ(skills.Load(u"dc.arc", u"S1.bin"), S_OK);
    const SSkillData* fire = skills.Find(u"S1.bin", u"火");
    ASSERT_NE(fire, nullptr);
    // A name that is already loaded answers S_OK, and the record keeps its address, as the next
    // line shows.
    EXPECT_EQ(skills.Load(u"dc.arc", u"S1.bin"), S_OK);  // already there: not loaded again
    EXPECT_EQ(skills.FindSkillById(u"S1.bin", 1), fire);

    m_world.WriteTable("Bad.bin", Table({SkillRow({.id = 9, .name = u"壊"})}), BadCrcAt(0));
    EXPECT_EQ(skills.Load(u"dc.arc", u"Bad.bin"), kCorrupt);
    EXPECT_TRUE(FAILED(skills.Load(u"dc.arc", u"Missing.bin")));
    EXPECT_FALSE(skills.Contains(u"Bad.bin"));
    // Neither failed load leaves an empty table behind under its name.
    EXPECT_EQ(skills.GetCount(), 1u);
    EXPECT_EQ(skills.Find(u"S1.bin", u"火"), fire);  // characters may point into it
}

TEST_F(SkillTablesTest, RegistryRoundTripKeepsFirstFlagsAndRefusesAFlippedByte) {
    AcquiredSkillRegistry registry;
    const std::u16string longName = u"ABCDEFGHIJKLMNOPQRST";
    EXPECT_EQ(registry.Register(u"灯", u"火", 3), S_OK);
    EXPECT_EQ(registry.Register(u"灯", u"火", 0), S_OK);  // keeps the first flags
    // 0x107 has bits 0, 1, 2 and 8 set, and masking with 3 leaves 3.
    EXPECT_EQ(registry.Register(u"灯", u"守", 0x107), S_OK);
    EXPECT_EQ(registry.Register(longName.c_str(), u"斬", 2), S_OK);
    EXPECT_EQ(registry.Register(nullptr, u"斬", 2), E_INVALIDARG);

    SAcquiredSkillEntry* akari = registry.FindEntry(u"灯");
    ASSERT_NE(akari, nullptr);
    EXPECT_EQ(static_cast<SAcquiredSkill*>(akari->skills.Find(u"火"))->flags, 3u);
    EXPECT_EQ(static_cast<SAcquiredSkill*>(akari->skills.Find(u"守"))->flags, 3u);  // bits 0 and 1 only
    // The full 20-character name still finds the entry, though it was stored with 15.
    SAcquiredSkillEntry* longEntry = registry.FindEntry(longName.c_str());
    ASSERT_NE(longEntry, nullptr);
    EXPECT_EQ(std::u16string(longEntry->name), longName.substr(0, 15));
    // The flags were 3 and read back as 2 below, so the bit given here is the one that remains.
    EXPECT_EQ(registry.ClearFlags(akari, u"火", 2), S_OK);

    CScratchFile file(m_world.File("registry.bin"));
    ASSERT_EQ(registry.WriteAll(file.OpenWrite()), S_OK);
    AcquiredSkillRegistry read;
    ASSERT_EQ(read.ReadAll(file.OpenRead()), S_OK);
    // Four successful calls made two characters, since three of them were for the same one.
    ASSERT_EQ(read.GetEntries().GetCount(), 2u);
    SAcquiredSkillEntry* readAkari = read.FindEntry(u"灯");
    ASSERT_NE(readAkari, nullptr);
    ASSERT_EQ(readAkari->skills.GetCount(), 2u);
    EXPECT_EQ(static_cast<SAcquiredSkill*>(readAkari->skills.Find(u"火"))->flags, 2u);
    EXPECT_NE(read.FindEntry(longName.substr(0, 15).c_str()), nullptr);

    // Every byte of the block is guarded: flipping any one of them is caught.
    const std::string bytes = file.Bytes();
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::string flipped = bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        // The handle of the pass before is closed before the file is rewritten.
        file.Close();
        file.SetBytes(flipped);
        EXPECT_TRUE(FAILED(read.ReadAll(file.OpenRead()))) << "byte " << at;
    }
    // Entries read before the failure stay; removing one answers the entry after it.
    file.Close();
    file.SetBytes(bytes);
    ASSERT_EQ(read.ReadAll(file.OpenRead()), S_OK);
    // Names are in ordinal order and Latin letters come before the other name, so its entry
    // follows the removed one. The count of 1 also shows that repeated reads into one registry did
    // not add entries twice.
    EXPECT_EQ(read.RemoveCharacter(longName.substr(0, 15).c_str()), read.FindEntry(u"灯"));
    EXPECT_EQ(read.GetEntries().GetCount(), 1u);
}

}  // namespace
