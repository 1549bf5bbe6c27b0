/*
 * Checks the display of skill names, which holds a previous, a current and a next plate.
 * SetBattleSkillNameNext fills the next one. AdvanceBattleSkillName gives the task another move
 * function, which slides the plates and then shifts each skill one slot back before handing over
 * to a different function. Tests therefore store the move function right after the advance and run
 * frames until it changes. The display keeps pointers to the fighter's skills, so a change to a
 * skill shows in the next Layout.
 */
#include "Game/battlepart/battleSubTask/BattleDrawSkillName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Lib/app/ExitError.h"
#include "tests/support/BattleHudKit.h"
#include "tests/support/EventWait.h"

namespace {

using TestSupport::CBattleHudWorld;

// 灯 uses her skills one after another, as the battle shows them.
class BattleDrawSkillNameTest : public ::testing::Test {
protected:
    // The member initialisers have run by now, so first is already looked up when it is passed
    // here.
    BattleDrawSkillNameTest() {
        EXPECT_EQ(StartBattleSkillName(w.battle, &slot, Akari(), first), S_OK);
        EXPECT_EQ(GetTaskWorkAs(slot, &work), S_OK);
    }
    ~BattleDrawSkillNameTest() override { ResetExitErrorReport(); }
    static CBattleChar* Akari() { return CBattleHudWorld::Fighter(0, 0); }
    // The ramp holds its value shifted up by 16 bits, so this gives the alpha from 0 to 255.
    static INT Fade(const SFixedRamp& ramp) { return ramp.value >> 16; }
    // Cuts the fractions off, so a plate in mid-slide compares by whole pixels.
    static POINT Place(const CTween3& place) {
        return {static_cast<LONG>(place.x.GetCurrent()), static_cast<LONG>(place.y.GetCurrent())};
    }
    // Gives the stored pointer itself, so tests compare which skill object it is, not its
    // contents.
    SCharSkill* Skill(DWORD slotIndex) const { return work->m_pSkills[slotIndex]; }
    std::u16string Text(DWORD slotIndex) const { return work->m_Labels[slotIndex].GetText(); }
    // Runs until nothing fades or moves any more.
    void Settle() {
        // A step of 0 ms changes nothing and returns whether anything still runs.
        ASSERT_TRUE(TestSupport::StepUntil([&] { return !work->Step(0); }, [&] { w.Frame(10); }));
    }
    // Runs until the advance has shifted the plates.
    void RunAdvance() {
        // Needs advancing to be set after the advance and before any frame; otherwise there is no
        // function to see replaced.
        ASSERT_TRUE(TestSupport::StepUntil([&] { return slot->GetMoveFunc() != advancing; }, [&] { w.Frame(10); }));
    }
    // The items that the texture puts in the current frame.
    std::vector<SHudItem> Items(DWORD texture) {
        CBattleHudList list;
        EXPECT_EQ(work->Layout(&list), S_OK);
        // Keeps the drawing order, which the tests index by. Items without a texture are dropped,
        // so they cannot match a texture that is itself null.
        std::vector<SHudItem> found;
        for (const SHudItem& item : list.items)
            if (item.quad.texture && item.quad.texture == GetBattleTexture(texture)) found.push_back(item);
        return found;
    }

    // Declared before the skills because members are built in this order, and the lookups below
    // need the world's fighters.
    CBattleHudWorld w;
    SCharSkill* first = Akari()->FindOwnedSkill(u"灯火の一撃");
    SCharSkill* second = Akari()->FindOwnedSkill(u"守りの灯");
    CTaskInfo* slot = nullptr;
    CWork_BattleDrawSkillName* work = nullptr;
    TaskFunc advancing = nullptr;
};

TEST_F(BattleDrawSkillNameTest, TheStartedSkillAppearsInFrontAndASecondStartChangesNothing) {
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(slot->GetMvPrio(), 5027u);
    EXPECT_EQ(slot->GetDrPrio(), 5037u);
    EXPECT_TRUE(slot->GetStateFlags() & TASK_SHOWN);
    EXPECT_EQ(Skill(SKILL_NAME_CURRENT), first);
    // The label shows a shorter text than the name the skill is looked up by.
    EXPECT_EQ(Text(SKILL_NAME_CURRENT), u"灯火");
    for (const CBattleTextLabel& label : work->m_Labels) {
        EXPECT_EQ(label.GetEdgeColour(), 0xFF000000u);
        EXPECT_EQ(label.GetEdgeLevel(), 224);
    }
    // The plate stands at its final place from the start; only the fades and scales are animated.
    EXPECT_EQ(Place(work->m_Places[SKILL_NAME_CURRENT]).x, 264);
    EXPECT_EQ(Place(work->m_Places[SKILL_NAME_CURRENT]).y, 171);
    EXPECT_EQ(Fade(work->m_LabelFade), 0);
    EXPECT_FLOAT_EQ(work->m_MarkerScale.GetCurrent(), 1.4f);
    EXPECT_FLOAT_EQ(work->m_BaseScale.GetCurrent(), 0.1f);

    EXPECT_EQ(StartBattleSkillName(w.battle, &slot, Akari(), second), S_OK);
    EXPECT_EQ(Skill(SKILL_NAME_CURRENT), first) << "a living display changes nothing";
    CTaskInfo* other = nullptr;
    EXPECT_EQ(StartBattleSkillName(nullptr, &other, Akari(), first), E_INVALIDARG);
    EXPECT_EQ(StartBattleSkillName(w.battle, &other, Akari(), nullptr), E_INVALIDARG);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(SetBattleSkillNameNext(slot, Akari(), nullptr), E_INVALIDARG);
    // Without a display these two calls succeed and do nothing, whereas a missing skill is
    // refused.
    EXPECT_EQ(SetBattleSkillNameNext(nullptr, Akari(), second), S_OK);
    EXPECT_EQ(AdvanceBattleSkillName(nullptr, Akari()), S_OK);
    // Clears what the refused calls reported before the frames below run.
    ResetExitErrorReport();

    DWORD elapsed = 0;
    ASSERT_TRUE(TestSupport::StepUntil([&] { return !work->Step(0); }, [&] {
        w.Frame(10);
        elapsed += 10;
    }));
    // The appear animation takes 300 ms, give or take two frames of 10 ms.
    EXPECT_NEAR(elapsed, 300, 20);
    EXPECT_EQ(Fade(work->m_LabelFade), 255);
    EXPECT_EQ(Fade(work->m_MarkerFade), 255);
    EXPECT_FLOAT_EQ(work->m_MarkerScale.GetCurrent(), 1.0f);
    EXPECT_FLOAT_EQ(work->m_PlateScale.GetCurrent(), 1.0f);
    EXPECT_TRUE(slot != nullptr) << "it lives on until the battle ends it";
}

TEST_F(BattleDrawSkillNameTest, TheNextSlidesInAndAnAdvanceShiftsItInFrontAtFullSize) {
    ASSERT_EQ(SetBattleSkillNameNext(slot, Akari(), second), S_OK);
    // The next plate enters at x 720 and slides to 284, 20 right of and 27 below the current one.
    EXPECT_EQ(Place(work->m_Places[SKILL_NAME_NEXT]).x, 720);
    EXPECT_EQ(Text(SKILL_NAME_NEXT), u"守灯");
    Settle();
    EXPECT_EQ(Place(work->m_Places[SKILL_NAME_NEXT]).x, 284);
    EXPECT_EQ(Place(work->m_Places[SKILL_NAME_NEXT]).y, 198);

    ASSERT_EQ(AdvanceBattleSkillName(slot, Akari()), S_OK);
    // Stored before the first frame, so that RunAdvance can tell when the shift is done.
    advancing = slot->GetMoveFunc();
    w.Frame(10);
    EXPECT_EQ(Skill(SKILL_NAME_CURRENT), first) << "the plates slide 300 ms first";
    // On its way from 171 to 126 the plate has covered over 21 of 45 in the first 10 ms, so the
    // slide starts fast.
    EXPECT_LT(Place(work->m_Places[SKILL_NAME_CURRENT]).y, 150);
    RunAdvance();
    EXPECT_EQ(Skill(SKILL_NAME_PREVIOUS), first);
    EXPECT_EQ(Skill(SKILL_NAME_CURRENT), second);
    EXPECT_EQ(Skill(SKILL_NAME_NEXT), nullptr);
    EXPECT_EQ(Text(SKILL_NAME_PREVIOUS), u"灯火");
    EXPECT_EQ(Text(SKILL_NAME_CURRENT), u"守灯");
    EXPECT_EQ(Place(work->m_Places[SKILL_NAME_PREVIOUS]).x, 244);
    EXPECT_EQ(Place(work->m_Places[SKILL_NAME_PREVIOUS]).y, 126);
    EXPECT_EQ(Place(work->m_Places[SKILL_NAME_CURRENT]).x, 264);
    EXPECT_EQ(Place(work->m_Places[SKILL_NAME_CURRENT]).y, 171);
    // Shifted in, it plays no appear animation.
    EXPECT_EQ(Fade(work->m_LabelFade), 255);
    EXPECT_EQ(Fade(work->m_MarkerFade), 255);
    EXPECT_FLOAT_EQ(work->m_MarkerScale.GetCurrent(), 1.0f);
    EXPECT_FLOAT_EQ(work->m_PlateScale.GetCurrent(), 1.0f);
    EXPECT_FLOAT_EQ(work->m_BaseScale.GetCurrent(), 1.0f);
    EXPECT_FALSE(work->Step(0));
}

TEST_F(BattleDrawSkillNameTest, AdvancingWithoutANextLeavesNoCurrentPlate) {
    Settle();
    ASSERT_EQ(AdvanceBattleSkillName(slot, Akari()), S_OK);
    advancing = slot->GetMoveFunc();
    RunAdvance();
    // The empty next slot is shifted like a filled one, which leaves the current slot null.
    EXPECT_EQ(Skill(SKILL_NAME_PREVIOUS), first);
    EXPECT_EQ(Skill(SKILL_NAME_CURRENT), nullptr);
    EXPECT_TRUE(Items(BATTLE_TEXTURE_SKILL_TYPE).empty()) << "no type plate without a current skill";
    // Only the previous plate is left to draw, at its own place.
    const std::vector<SHudItem> bases = Items(BATTLE_TEXTURE_BASE);
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_EQ(bases[0].quad.x, 244);
    EXPECT_EQ(bases[0].quad.y, 126);
}

TEST_F(BattleDrawSkillNameTest, ANextEqualToTheCurrentShiftsAtTheNextFrameWithoutASlide) {
    // The next is the very same skill object as the current, so there is no change to show by
    // sliding.
    ASSERT_EQ(SetBattleSkillNameNext(slot, Akari(), first), S_OK);
    Settle();
    ASSERT_EQ(AdvanceBattleSkillName(slot, Akari()), S_OK);
    advancing = slot->GetMoveFunc();
    EXPECT_FALSE(work->Step(0)) << "nothing slides";
    // The shift itself still waits for the task's move function, so one frame has to run.
    w.Frame(10);
    EXPECT_NE(slot->GetMoveFunc(), advancing);
    EXPECT_EQ(Skill(SKILL_NAME_PREVIOUS), first);
    EXPECT_EQ(Skill(SKILL_NAME_CURRENT), first);
    EXPECT_EQ(Place(work->m_Places[SKILL_NAME_CURRENT]).y, 171);
}

// Of the three markers only the first fades in; the emblem and the other two stand at full alpha
// at once; all three shrink from 1.4 to 1.0 about their centres.
TEST_F(BattleDrawSkillNameTest, OnlyTheFirstMarkerFadesInAndAllShrink) {
    // Sets the three low bits so that all three markers are drawn.
    first->current.attribute |= 0x7;
    struct SMarker {
        LONG sourceLeft;
        INT centreX, centreY;
    } const markers[] = {{40, 244, 150}, {60, 234, 166}, {80, 253, 165}};
    // Lays the items out anew on each call, so it serves for both the first frame and the settled
    // state.
    const auto check = [&](float scale, INT firstAlpha) {
        const std::vector<SHudItem> items = Items(BATTLE_TEXTURE_DIGIT);
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items[0].quad.source.left, 0) << "the emblem first";
        EXPECT_EQ(items[0].quad.x, 224);
        EXPECT_EQ(items[0].quad.y, 137);
        EXPECT_EQ(items[0].quad.alpha, 255);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const SHudItem& m = items[i + 1];
            EXPECT_EQ(m.quad.source.left, markers[i].sourceLeft);
            // Sizes are cut to whole pixels before halving. At 1.4 a marker is 28 by 33, so the
            // first one's corner is (244 - 14, 150 - 16) = (230, 134); at 1.0 it is (234, 138).
            const INT w = static_cast<INT>(20 * scale);
            const INT h = static_cast<INT>(24 * scale);
            EXPECT_EQ(m.quad.x, markers[i].centreX - w / 2);
            EXPECT_EQ(m.quad.y, markers[i].centreY - h / 2);
            EXPECT_NEAR(m.quad.scaleX * 20, w, 1e-3);
            EXPECT_EQ(m.quad.alpha, i == 0 ? firstAlpha : 255);
        }
    };
    check(1.4f, 0);
    Settle();
    check(1.0f, 255);
}

// The type plate by the attribute bits 0x1, 0x2 and 0x4, and the side cell right of its words.
TEST_F(BattleDrawSkillNameTest, TheTypePlateAndSideCellFollowTheAttributeBits) {
    // One bit gives types 1 to 3, two bits 4 to 6 and all three 7. The side cell depends only on
    // how many bits are set: 350, 372, 396 or 419.
    struct SCase {
        DWORD bits;
        DWORD type;
        INT cellX;
    } const cases[] = {{0, 0, 350}, {1, 1, 372}, {2, 2, 372}, {4, 3, 372},
                       {3, 4, 396}, {5, 5, 396}, {6, 6, 396}, {7, 7, 419}};
    Settle();
    const SCharDefineData* define = Akari()->GetDefine();
    ASSERT_NE(define, nullptr);
    // The cell's picture follows bit 0 of the character's definition, not the skill, so it is the
    // same for each case.
    const LONG cellLeft = (define->flags & 1) ? 40 : 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.bits);
        // The extra 0x100 shows that bits above the low three do not affect the type.
        EXPECT_EQ(GetSkillTypeIndex(c.bits | 0x100), c.type);
        first->current.attribute = c.bits;
        const std::vector<SHudItem> items = Items(BATTLE_TEXTURE_SKILL_TYPE);
        ASSERT_EQ(items.size(), 2u);
        // The type plates are stacked 28 apart in the texture, so type 3 starts at 84.
        EXPECT_EQ(items[0].quad.source.top, static_cast<LONG>(28 * c.type));
        EXPECT_EQ(items[0].quad.x, 239);
        EXPECT_EQ(items[0].quad.y, 149);
        EXPECT_EQ(items[1].quad.x, c.cellX);
        EXPECT_EQ(items[1].quad.source.left, cellLeft);
    }
}

}  // namespace
