#include <gtest/gtest.h>

#include <vector>

#include "Game/StatusWindow/FloatWindowEnemy.h"
#include "Game/datachar/SkillData.h"

using StatusWindow::CFloatWindow_Enemy;

namespace {

// A queued quad's place, source (a sprite without a texture keeps source pixels) and alpha.
struct SQuad {
    INT x, y, srcX, srcY;
    DWORD alpha;
};

std::vector<SQuad> Card(CFloatWindow_Enemy& card, const SCharSkill& skill, WORD alpha = 255) {
    CGsSprite sprite;
    EXPECT_EQ(sprite.Create(200), S_OK);
    EXPECT_EQ(card.AddCard(&sprite, &skill, alpha), S_OK);
    std::vector<SQuad> quads;
    const SSpriteVertex* v = sprite.GetVertices();
    for (UINT i = 0; i < sprite.GetCount(); ++i, v += 6)
        quads.push_back({static_cast<INT>(v[0].x + 0.5f), static_cast<INT>(v[0].y + 0.5f), static_cast<INT>(v[0].u),
                         static_cast<INT>(v[0].v), v[0].diffuse >> 24});
    return quads;
}

std::vector<SQuad> From(const std::vector<SQuad>& quads, INT srcX, INT srcY) {
    std::vector<SQuad> found;
    for (const SQuad& q : quads)
        if (q.srcX == srcX && q.srcY == srcY) found.push_back(q);
    return found;
}

SCharSkill Skill(DWORD range, WORD first, WORD second, WORD third) {
    SCharSkill skill;
    skill.Init();
    skill.current.attack = 30;
    skill.current.targetKind = range;
    skill.current.defence[0] = first;
    skill.current.defence[1] = second;
    skill.current.defence[2] = third;
    skill.current.maxUses = 2;
    skill.base = skill.current;
    skill.uses = 2;
    return skill;
}

std::vector<int> Map(const SCharSkill& skill, LONG user) {
    BYTE map[3];
    CFloatWindow_Enemy::GetAreaMap(&skill, map, user);
    return {map[0], map[1], map[2]};
}

}  // namespace

// Direct hits are 3; other areas are reachable (1) only through the skill's reach flags; self and
// ally skills reach none.
TEST(EnemySkillCardTest, TheAreaMapFollowsTheTargetRange) {
    const struct {
        DWORD range, flags;
        std::vector<int> map;
    } rows[] = {{SKILL_TARGET_SELF, 0, {0, 0, 0}},      {SKILL_TARGET_ALLY, SKILL_TARGET_ON, {0, 0, 0}},
                {SKILL_TARGET_AREA_A, 0, {3, 0, 0}},    {SKILL_TARGET_AREA_A, SKILL_TARGET_ON, {3, 1, 0}},
                {SKILL_TARGET_AREAS_AB, 0, {3, 3, 0}},  {SKILL_TARGET_AREAS_AC, 0, {3, 0, 3}},
                {SKILL_TARGET_AREA_B, SKILL_TARGET_BACK, {1, 3, 0}}, {SKILL_TARGET_AREAS_BC, 0, {0, 3, 3}},
                {SKILL_TARGET_AREA_C, 0, {0, 0, 3}},    {SKILL_TARGET_ALL, 0, {3, 3, 3}},
                {12, 0, {0, 0, 0}}};
    for (const auto& row : rows) {
        SCharSkill skill = Skill(row.range, 10, 20, 30);
        skill.current.targetFlags = row.flags;
        EXPECT_EQ(Map(skill, 1), row.map) << "range " << row.range << " flags " << row.flags;
    }
}

// An any-area skill moves its user's area A, B, C every 1.5 s: that area is state 2 with the second
// value, the areas before it show the first value and those after it the third.
TEST(EnemySkillCardTest, AnAnyAreaSkillCyclesTheUsersArea) {
    CFloatWindow_Enemy card;
    SCharSkill skill = Skill(SKILL_TARGET_ANY_AREA, 10, 50, 90);
    skill.current.targetFlags = SKILL_TARGET_ON;
    const struct {
        DWORD advance;
        LONG user;
        std::vector<int> map;
        std::vector<LONG> values;
    } steps[] = {{0, 0, {2, 1, 0}, {50, 90, 90}},    {1499, 0, {2, 1, 0}, {50, 90, 90}},
                 {1, 1, {0, 2, 1}, {10, 50, 90}},    {1500, 2, {0, 0, 2}, {10, 10, 50}},
                 {1500, 0, {2, 1, 0}, {50, 90, 90}}, {4500, 0, {2, 1, 0}, {50, 90, 90}}};
    for (const auto& step : steps) {
        card.Advance(step.advance);
        ASSERT_EQ(card.GetUserArea(), step.user);
        EXPECT_EQ(Map(skill, card.GetUserArea()), step.map) << "user area " << step.user;
        LONG values[3];
        CFloatWindow_Enemy::GetAreaValues(&skill, card.GetUserArea(), values);
        EXPECT_EQ(std::vector<LONG>(values, values + 3), step.values) << "user area " << step.user;
    }
    // The user's area plate is drawn in state 2 (source x 675), pulsing below the card's alpha.
    const std::vector<SQuad> quads = Card(card, skill);
    const std::vector<SQuad> userArea = From(quads, 675, 443);
    ASSERT_EQ(userArea.size(), 1u);
    EXPECT_LT(userArea[0].alpha, 255u);
    EXPECT_EQ(CFloatWindow_Enemy::GetAreaLevel(32), 0u);
    EXPECT_EQ(CFloatWindow_Enemy::GetAreaLevel(33), 1u);
    EXPECT_EQ(CFloatWindow_Enemy::GetAreaLevel(66), 2u);
}

// A negative power is three dashes 14 apart; kinds 8 and 9 show their label and no value; kind 0
// shows dashes.
TEST(EnemySkillCardTest, DashesAndLabelOnlyEffects) {
    CFloatWindow_Enemy card;
    card.SetPosition(506, 94);
    SCharSkill skill = Skill(SKILL_TARGET_AREA_A, 10, 20, 30);
    skill.current.attack = skill.base.attack = -1;
    skill.current.effects[0] = {EFFECT_NULLIFY, 7};
    skill.current.effects[1] = {EFFECT_GATHER, 7};
    skill.base = skill.current;
    std::vector<SQuad> quads = Card(card, skill);
    const std::vector<SQuad> dashes = From(quads, 209, 972);
    ASSERT_EQ(dashes.size(), 3u);
    EXPECT_EQ(dashes[0].x, 506 + 88);
    EXPECT_EQ(dashes[2].x, 506 + 88 + 28);
    ASSERT_EQ(From(quads, 615, 216 + 20 * 7).size(), 1u) << "kind 8's label";
    ASSERT_EQ(From(quads, 615, 416).size(), 1u) << "kind 9's label";
    for (const SQuad& q : quads)
        EXPECT_FALSE(q.y >= 94 + 108 && q.y < 94 + 150 && q.x >= 506 + 124) << "no value beside those labels";

    skill.current.effects[0] = {EFFECT_NONE, 0};
    skill.base = skill.current;
    quads = Card(card, skill);
    EXPECT_EQ(From(quads, 209, 972).size(), 6u) << "the power's and the empty effect's";
}

// A self skill reaches no area and its user's icon pulses with the blink.
TEST(EnemySkillCardTest, ASelfSkillPulsesTheIcon) {
    CFloatWindow_Enemy card;
    const SCharSkill self = Skill(SKILL_TARGET_SELF, 0, 0, 0);
    EXPECT_EQ(Map(self, card.GetUserArea()), (std::vector<int>{0, 0, 0}));
    std::vector<DWORD> alphas;
    for (DWORD ms : {0u, 200u, 200u}) {
        card.Advance(ms);
        const std::vector<SQuad> icon = From(Card(card, self), 420, 620);
        ASSERT_EQ(icon.size(), 1u);
        alphas.push_back(icon[0].alpha);
    }
    EXPECT_NE(alphas[0], alphas[1]);
    EXPECT_NE(alphas[1], alphas[2]);
    const std::vector<SQuad> steady = From(Card(card, Skill(SKILL_TARGET_AREA_A, 0, 0, 0)), 420, 620);
    ASSERT_EQ(steady.size(), 1u);
    EXPECT_EQ(steady[0].alpha, 255u) << "other skills' icon does not pulse";
}
