/*
 * Checks the plates that show a skill's effects beside the faces of its targets: they slide in,
 * hold, fade, and the task ends itself. The fixture puts the targets in the global g_BattleCtrl,
 * builds a skill with chosen effects and starts the task. Tests then look at the work's places and
 * fades, or at the items Layout produces. The work belongs to the running task, so it may be used
 * only until slot becomes null, which is also how the tests see the end.
 */
#include "Game/battlepart/battleSubTask/BattleDrawSkillEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Lib/app/ExitError.h"
#include "tests/support/BattleHudKit.h"
#include "tests/support/EventWait.h"

namespace {

using TestSupport::CBattleHudWorld;

// 朔's skills on her own side, 灯 and 蓮 as the action's targets.
class BattleDrawSkillEffectTest : public ::testing::Test {
protected:
    BattleDrawSkillEffectTest() { Target(1, {Akari(), Ren(), nullptr}); }
    // Refused starts report an exit error that outlives the test, so it is cleared for the next
    // one.
    ~BattleDrawSkillEffectTest() override { ResetExitErrorReport(); }
    static CBattleChar* Akari() { return CBattleHudWorld::Fighter(0, 0); }
    static CBattleChar* Ren() { return CBattleHudWorld::Fighter(0, 1); }
    static CBattleChar* Saku() { return CBattleHudWorld::Fighter(0, 2); }
    // Only the given entries are written, from index 0 up. Callers pass three, with nullptr for
    // the empty ones, so that no target of an earlier call is left behind.
    static void Target(LONG mode, std::initializer_list<CBattleChar*> targets) {
        g_BattleCtrl.SetTargetMode(mode);
        DWORD i = 0;
        for (CBattleChar* t : targets)
            g_BattleCtrl.SetTarget(i++, t);
    }
    // A skill of the given effects.
    static SCharSkill WithEffects(DWORD kind0, WORD value0, DWORD kind1 = 0, WORD value1 = 0) {
        // Works on a copy, so the fighter's own skill keeps its effects. The lookup is
        // dereferenced at once, so 朔 must own this skill in the sample.
        SCharSkill skill = *Saku()->FindOwnedSkill(u"癒しの香");
        skill.current.effects[0] = {kind0, value0};
        skill.current.effects[1] = {kind1, value1};
        return skill;
    }
    HRESULT Start(const SCharSkill* skill, LONG mode = 0) {
        const HRESULT hr = StartBattleSkillEffect(w.battle, &slot, mode, skill);
        // Cleared first, so a refused start cannot leave the pointer of an earlier task's work.
        work = nullptr;
        if (slot) {
            EXPECT_EQ(GetTaskWorkAs(slot, &work), S_OK);
        }
        return hr;
    }
    // The glyphs of the plate's number as text, read back from their source rectangles.
    static std::u16string Number(const std::vector<SHudItem>& items, DWORD* argb) {
        std::u16string text;
        for (const SHudItem& item : items) {
            const RECT& s = item.quad.source;
            // Zero marks an item that is not a glyph, such as a plate, a face or an icon.
            WCHAR c = 0;
            // Digits lie in cells 20 wide on the row at 96, so a left edge of 60 reads as 3. The
            // row at 116 holds the signs, and a left edge not listed there reads as the point.
            if (s.top == 96) c = static_cast<WCHAR>(u'0' + s.left / 20);
            if (s.top == 116) c = s.left == 0 ? u'+' : s.left == 20 ? u'-' : s.left == 40 ? u'%' : s.left == 104 ? u'x' : u'.';
            if (!c) continue;
            // The colour is that of the last glyph read; without glyphs argb is left alone, so the
            // caller sets it beforehand.
            text += c;
            *argb = static_cast<DWORD>(item.quad.alpha) << 24 | item.quad.color;
        }
        return text;
    }
    std::vector<SHudItem> Items() {
        CBattleHudList list;
        EXPECT_EQ(work->Layout(&list), S_OK);
        return list.items;
    }
    // Adds to elapsed without resetting it, so time the caller has already spent counts towards
    // the total.
    void RunToEnd(DWORD step, ULONGLONG held, DWORD* elapsed) {
        ASSERT_TRUE(TestSupport::StepUntil([&] { return slot == nullptr; }, [&] {
            w.Frame(step, held);
            *elapsed += step;
        }));
    }

    CBattleHudWorld w;
    CTaskInfo* slot = nullptr;
    CWork_BattleDrawSkillEffect* work = nullptr;
};

TEST_F(BattleDrawSkillEffectTest, ThePlatesSlideInHoldFadeAndEndEightTimesAsFastWithFastForward) {
    // Slide, hold and fade add up to 2000 ms, or 250 ms at eight times the speed.
    struct SCase {
        ULONGLONG held;
        DWORD expected;
    } const cases[] = {{0, 500 + 1200 + 300}, {0x1000, (500 + 1200 + 300) / 8}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.held);
        const SCharSkill skill = WithEffects(EFFECT_HP_RECOVERY, 25, EFFECT_GAUGE_UP, 10);
        ASSERT_EQ(Start(&skill), S_OK);
        ASSERT_NE(work, nullptr);
        EXPECT_EQ(slot->GetMvPrio(), 5026u);
        EXPECT_EQ(slot->GetDrPrio(), 5036u);
        EXPECT_TRUE(slot->GetStateFlags() & TASK_SHOWN);
        EXPECT_EQ(work->m_PlateCount, 2);
        EXPECT_EQ(work->m_TargetSide, 0);
        EXPECT_EQ(work->m_pTargets[0], Akari());
        EXPECT_EQ(work->m_pTargets[1], Ren());
        EXPECT_EQ(work->m_Places[1].x.GetCurrent(), 800.0f) << "side 0's plates come from the right";
        // Plates are stacked 47 apart, which puts the second at 223.
        EXPECT_EQ(work->m_Places[1].y.GetCurrent(), 176.0f + 47.0f);
        DWORD elapsed = 0;
        w.Frame(5, c.held);
        elapsed += 5;
        // A step of 0 ms moves nothing and only tells whether the plates are still under way.
        ASSERT_TRUE(TestSupport::StepUntil([&] { return !work->StepPlates(0); }, [&] {
            w.Frame(5, c.held);
            elapsed += 5;
        }));
        EXPECT_EQ(work->m_Places[0].x.GetCurrent(), 524.0f);
        EXPECT_EQ(work->m_Places[1].x.GetCurrent(), 524.0f);
        RunToEnd(5, c.held, &elapsed);
        // The tolerance of 20 ms is four of the 5 ms frames.
        EXPECT_NEAR(elapsed, c.expected, 20);
    }
}

TEST_F(BattleDrawSkillEffectTest, NothingToShowEndsTheTaskAtOnceUndrawn) {
    const SCharSkill noEffects = WithEffects(0, 0);
    const SCharSkill unknownKind = WithEffects(12, 5);
    const SCharSkill healing = WithEffects(EFFECT_HP_RECOVERY, 25);
    struct SCase {
        const char* what;
        const SCharSkill* skill;
        bool marked;  // every target out of reach
    } const cases[] = {{"no effects", &noEffects, false},
                       {"a kind without an icon", &unknownKind, false},
                       {"every target marked", &healing, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The flags stay on the fighters from case to case, so each case sets or removes them
        // explicitly.
        for (CBattleChar* t : {Akari(), Ren()}) {
            if (c.marked)
                t->AddBattleFlags(BATTLE_CHAR_NO_TARGET);
            else
                t->RemoveBattleFlags(BATTLE_CHAR_NO_TARGET);
        }
        ASSERT_EQ(Start(c.skill), S_OK);
        ASSERT_NE(slot, nullptr);
        EXPECT_FALSE(slot->GetStateFlags() & TASK_SHOWN);
        // Having nothing to show is a success: the slot is filled, but the task already has its
        // ending function and is gone after the next frames.
        EXPECT_EQ(slot->GetMoveFunc(), EndBattleSubTask);
        EXPECT_EQ(slot->GetDrawFunc(), TaskDoneFunc);
        ASSERT_TRUE(TestSupport::StepUntil([&] { return slot == nullptr; }, [&] { w.Frame(10); }));
    }
    EXPECT_FALSE(HasExitError());
}

TEST_F(BattleDrawSkillEffectTest, ASingleTargetActionShowsOnlyTheFirstTargetsFace) {
    struct SCase {
        LONG mode;
        size_t faces;
    } const cases[] = {{0, 1}, {1, 2}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both modes get the same two targets, so the mode alone decides how many faces appear.
        Target(c.mode, {Akari(), Ren(), nullptr});
        const SCharSkill skill = WithEffects(EFFECT_DEFENCE_UP, 20);
        ASSERT_EQ(Start(&skill), S_OK);
        // An item counts as a face if it has a texture other than the effect sheet, from which the
        // plates, icons and glyphs come.
        size_t faces = 0;
        for (const SHudItem& item : Items())
            if (item.quad.texture && item.quad.texture != GetBattleTexture(BATTLE_TEXTURE_SKILL_EFFECT)) ++faces;
        EXPECT_EQ(faces, c.faces);
        // Ends the task by hand instead of waiting out its 2000 ms; the slot must be null again
        // before the next case starts.
        slot->SetMoveFunc(EndBattleSubTask, nullptr);
        ASSERT_TRUE(TestSupport::StepUntil([&] { return slot == nullptr; }, [&] { w.Frame(10); }));
    }
}

// A rate shows as the multiplier 1 + value / 100, lowered for the kinds that lower; an amount as
// it is; green raised, red lowered, white unchanged.
TEST_F(BattleDrawSkillEffectTest, TheValueShowsAsItsKindCountsIt) {
    // For example 20 gives 1 + 0.20 = 1.2x when raising and 1 - 0.20 = 0.8x when lowering. The
    // last two kinds show an icon but no number, so their colour stays at the 0 set before
    // reading.
    struct SCase {
        DWORD kind;
        WORD value;
        const char16_t* shown;
        DWORD colour;
    } const cases[] = {
        {EFFECT_ATTACK_UP, 20, u"1.2x", 0xFF80FF80},    {EFFECT_ATTACK_DOWN, 20, u"0.8x", 0xFFFF8080},
        {EFFECT_DEFENCE_DOWN, 30, u"0.7x", 0xFFFF8080}, {EFFECT_DEFENCE_UP, 0, u"1.0x", 0xFFFFFFFF},
        {EFFECT_HP_RECOVERY, 25, u"25%", 0xFF80FF80},   {EFFECT_GAUGE_UP, 10, u"+10", 0xFF80FF80},
        {EFFECT_GAUGE_DOWN, 30, u"-30", 0xFFFF8080},    {EFFECT_NULLIFY, 1, u"", 0},
        {EFFECT_GATHER, 5, u"", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.value);
        const SCharSkill skill = WithEffects(c.kind, c.value);
        ASSERT_EQ(Start(&skill), S_OK);
        // Replaces the slide with one that starts and ends at (524, 176), so the layout can be
        // checked at its final place without running frames.
        work->m_Places[0].Start(0, 524, 176, 0, 524, 176, 0, 0);
        DWORD argb = 0;
        const std::vector<SHudItem> items = Items();
        EXPECT_EQ(Number(items, &argb), c.shown);
        EXPECT_EQ(argb, c.colour);
        // The icon of the kind sits right of the faces, in the value's colour.
        const SHudItem* icon = nullptr;
        // Icons start at 136 in the sheet, below the two glyph rows.
        for (const SHudItem& item : items)
            if (item.quad.source.top >= 136 && item.quad.texture == GetBattleTexture(BATTLE_TEXTURE_SKILL_EFFECT)) icon = &item;
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->quad.x, 524 + 120);
        EXPECT_EQ(icon->quad.y, 176 + 13);
        slot->SetMoveFunc(EndBattleSubTask, nullptr);
        ASSERT_TRUE(TestSupport::StepUntil([&] { return slot == nullptr; }, [&] { w.Frame(10); }));
    }
}

TEST_F(BattleDrawSkillEffectTest, TheHealedAmountStaysOpaqueWhileItsPlateFades) {
    const SCharSkill skill = WithEffects(EFFECT_HP_RECOVERY, 25, EFFECT_ATTACK_UP, 20);
    ASSERT_EQ(Start(&skill), S_OK);
    // The ramp keeps its alpha in the upper 16 bits. Stopping below 128 catches the plate in
    // mid-fade, while the task still lives.
    ASSERT_TRUE(TestSupport::StepUntil([&] { return (work->m_Fades[0].value >> 16) < 128; }, [&] { w.Frame(10); }));
    const std::vector<SHudItem> items = Items();
    // Sorted by plate: digits lower than 176 + 47 = 223 belong to the second one.
    std::vector<INT> digitAlphas[2];
    for (const SHudItem& item : items)
        if (item.quad.source.top == 96) digitAlphas[item.quad.y > 176 + 47 ? 1 : 0].push_back(item.quad.alpha);
    ASSERT_FALSE(items.empty());
    EXPECT_LT(items[0].quad.alpha, 128) << "the plate fades";
    ASSERT_FALSE(digitAlphas[0].empty());
    for (const INT a : digitAlphas[0])
        EXPECT_EQ(a, 255);
    ASSERT_FALSE(digitAlphas[1].empty());
    for (const INT a : digitAlphas[1])
        EXPECT_LT(a, 128) << "a rate fades with its plate";
}

TEST_F(BattleDrawSkillEffectTest, TheEnemySidesPlatesComeFromTheLeftWithMirroredFaces) {
    Target(0, {CBattleHudWorld::Fighter(1, 0), nullptr, nullptr});
    const SCharSkill skill = WithEffects(EFFECT_GAUGE_DOWN, 30);
    ASSERT_EQ(Start(&skill), S_OK);
    EXPECT_EQ(work->m_TargetSide, 1);
    // A reference into the work, so it follows the slide. Side 1's first plate uses place 3,
    // whereas side 0's plates start at place 0.
    const CTween3& place = work->m_Places[work->PlateIndex(0)];
    EXPECT_EQ(work->PlateIndex(0), 3u);
    // The way in is 276 long, as on the other side, where it runs from 800 to 524.
    EXPECT_EQ(place.x.GetCurrent(), -276.0f);
    ASSERT_TRUE(TestSupport::StepUntil([&] { return !place.IsRunning(); }, [&] { w.Frame(10); }));
    EXPECT_EQ(place.x.GetCurrent(), 0.0f);
    const std::vector<SHudItem> items = Items();
    // The items come as plate, face, icon. The icon is 200 - 64 = 136 wide and starts at x 0, so
    // the face at 201 lies to its right.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].quad.source.top, 48) << "side 1's plate";
    EXPECT_EQ(items[1].quad.x, 201) << "the first face on the right";
    EXPECT_EQ(items[2].quad.source.left, 64) << "side 1's wide icon";
    EXPECT_EQ(items[2].quad.source.right, 200);
    EXPECT_EQ(items[2].quad.x, 0);
}

TEST_F(BattleDrawSkillEffectTest, BadArgumentsAreRefusedAndReported) {
    const SCharSkill skill = WithEffects(EFFECT_HP_RECOVERY, 25);
    CTaskInfo* other = nullptr;
    EXPECT_EQ(StartBattleSkillEffect(nullptr, &other, 0, &skill), E_INVALIDARG);
    EXPECT_EQ(Start(&skill, 2), E_INVALIDARG);
    EXPECT_EQ(Start(nullptr), E_INVALIDARG);
    // Checked once after the three refusals, so it proves that an error was reported but not by
    // which call.
    EXPECT_TRUE(HasExitError());
}

}  // namespace
