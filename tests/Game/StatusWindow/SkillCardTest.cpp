#include <gtest/gtest.h>

#include <vector>

#include "Game/StatusWindow/FloatWindowSkill.h"
#include "Game/StatusWindow/ReloadBar.h"
#include "Game/StatusWindow/SkillCardStyle.h"
#include "Game/datachar/SkillData.h"

namespace {

// A queued quad as placed on screen, with its source rectangle (a sprite without a texture keeps
// source pixels as its coordinates) and its vertex colour.
struct SQuad {
    INT x, y, w, h;
    INT srcX, srcY;
    D3DCOLOR diffuse;
};

std::vector<SQuad> Quads(const CGsSprite& sprite) {
    std::vector<SQuad> quads;
    const SSpriteVertex* v = sprite.GetVertices();
    for (UINT i = 0; i < sprite.GetCount(); ++i, v += 6) {
        const auto px = [](float f) { return static_cast<INT>(f + 0.5f); };
        quads.push_back({px(v[0].x), px(v[0].y), px(v[4].x) - px(v[0].x), px(v[4].y) - px(v[0].y),
                         static_cast<INT>(v[0].u), static_cast<INT>(v[0].v), v[0].diffuse});
    }
    return quads;
}

// The quads whose source starts at (srcX, srcY).
std::vector<SQuad> From(const std::vector<SQuad>& quads, INT srcX, INT srcY) {
    std::vector<SQuad> found;
    for (const SQuad& q : quads)
        if (q.srcX == srcX && q.srcY == srcY) found.push_back(q);
    return found;
}

D3DCOLOR Diffuse(COLORREF colour) {
    CGsSprite sprite;
    sprite.Create(1);
    const RECT source{0, 0, 1, 1};
    sprite.AddRect(0, 0, 1, 1, &source, colour, 255);
    return sprite.GetVertices()[0].diffuse;
}

SCharSkill Skill() {
    SCharSkill skill;
    skill.Init();
    skill.current.attack = 40;
    skill.current.defence[1] = 12;
    skill.current.maxUses = 3;
    skill.current.gaugeCost = 30;
    skill.current.reloadTime = 8;
    skill.current.targetKind = SKILL_TARGET_AREA_A;
    skill.base = skill.current;
    skill.uses = 2;
    return skill;
}

class SkillCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sprite.Create(200), S_OK);
        card.SetPosition(500, 48);
    }
    std::vector<SQuad> Face(const SCharSkill& skill) {
        sprite.Clear();
        EXPECT_EQ(card.AddNumberFace(&sprite, 500, 48, &skill, 255), S_OK);
        return Quads(sprite);
    }
    std::vector<SQuad> Frame(const SCharSkill& skill, float scale) {
        sprite.Clear();
        EXPECT_EQ(card.AddFrame(&sprite, &skill, scale, 255), S_OK);
        return Quads(sprite);
    }

    CGsSprite sprite;
    CFloatWindow_Skill card;
};

}  // namespace

// The fill is its width times the share of the reload still to run, held to 0..1; a reload time of
// 0 draws an empty bar instead of dividing by it.
TEST(ReloadBarTest, TheFillShrinksAsTheCounterRunsDownAndStaysInItsFrame) {
    CReloadBar bar;
    CGsSprite sprite;
    ASSERT_EQ(sprite.Create(8), S_OK);
    EXPECT_EQ(bar.Draw(&sprite, 255), E_FAIL) << "before Init";
    ASSERT_EQ(bar.Init(RELOAD_BAR_CARD_LAYERS), S_OK);
    const struct {
        LONG current, maximum;
        INT width;
    } rows[] = {{0, 10, 72}, {5, 10, 36}, {10, 10, 0}, {15, 10, 0}, {-5, 10, 72}, {3, 0, 0}, {0, 0, 0}, {2, -4, 0}};
    for (const auto& row : rows) {
        bar.SetValue(row.current, row.maximum);
        EXPECT_EQ(bar.GetFillWidth(), row.width) << row.current << " of " << row.maximum;
        sprite.Clear();
        bar.SetPosition(100, 200);
        ASSERT_EQ(bar.Draw(&sprite, 255), S_OK);
        const std::vector<SQuad> fill = From(Quads(sprite), 576, 172);
        if (row.width == 0) {
            EXPECT_TRUE(fill.empty());
            EXPECT_EQ(sprite.GetCount(), 3u) << "frame, background and label stay";
        } else {
            ASSERT_EQ(fill.size(), 1u);
            EXPECT_EQ(fill[0].x, 102);
            EXPECT_EQ(fill[0].y, 205);
            EXPECT_EQ(fill[0].w, row.width);
        }
    }
}

// Power -1 shows three dashes 16 pixels apart where the number would stand.
TEST_F(SkillCardTest, ANegativePowerShowsThreeDashes) {
    SCharSkill skill = Skill();
    skill.current.attack = skill.base.attack = -1;
    std::vector<SQuad> dashes;
    for (const SQuad& q : From(Face(skill), 891, 15))
        if (q.y == 48 + 24) dashes.push_back(q);  // not the empty effects' dashes below
    ASSERT_EQ(dashes.size(), 3u);
    for (INT i = 0; i < 3; ++i) {
        EXPECT_EQ(dashes[i].x, 500 + 93 + 16 * i);
        EXPECT_EQ(dashes[i].y, 48 + 24);
    }
    skill.current.attack = skill.base.attack = 40;
    for (const SQuad& q : From(Face(skill), 891, 15))
        EXPECT_NE(q.y, 48 + 24) << "a power of 40 is a number";
}

// Without uses left the reload bar and its counter take the place of the uses, and frame parts 4
// and 5 (the uses' label and slash) go.
TEST_F(SkillCardTest, ASkillWithoutUsesShowsTheReloadBar) {
    SCharSkill skill = Skill();
    const auto reloadFrame = [](const std::vector<SQuad>& quads) { return From(quads, 576, 148); };
    EXPECT_TRUE(reloadFrame(Face(skill)).empty());
    EXPECT_EQ(From(Frame(skill, 1.0f), 637, 1).size(), 1u);
    EXPECT_EQ(From(Frame(skill, 1.0f), 931, 9).size(), 1u);

    skill.uses = 0;
    skill.reload = 2;
    const std::vector<SQuad> face = Face(skill);
    ASSERT_EQ(reloadFrame(face).size(), 1u);
    EXPECT_EQ(reloadFrame(face)[0].x, 500 + 218);
    EXPECT_EQ(reloadFrame(face)[0].y, 48 + 18 + 3);
    ASSERT_EQ(From(face, 576, 172).size(), 1u);
    EXPECT_EQ(From(face, 576, 172)[0].w, 72 * 6 / 8) << "six of eight still to run";
    EXPECT_TRUE(From(Frame(skill, 1.0f), 637, 1).empty());
    EXPECT_TRUE(From(Frame(skill, 1.0f), 931, 9).empty());
}

// Kind 0 shows dashes; the lowering kinds 3, 5 and 7 show their stored value negated, in the
// lowered colour, through the multiplier (3, 5) or as a number with its sign (7).
TEST_F(SkillCardTest, EffectKindsShowTheirValueAsTheTableSays) {
    const struct {
        DWORD kind;
        WORD value;
        bool dashes;
        INT firstSrcX;  // the first value part: a digit of the strip, or the minus sign
        COLORREF colour;
    } rows[] = {{0, 5, true, 0, 0xFFFFFF},          {2, 20, false, 682 + 19, SKILL_CARD_RAISED},
                {3, 20, false, 682, SKILL_CARD_LOWERED}, {5, 50, false, 682, SKILL_CARD_LOWERED},
                {7, 30, false, 891, SKILL_CARD_LOWERED}, {6, 30, false, 872, SKILL_CARD_RAISED}};
    for (const auto& row : rows) {
        SCharSkill skill = Skill();
        skill.current.effects[0] = {row.kind, row.value};
        skill.base = skill.current;
        const std::vector<SQuad> face = Face(skill);
        std::vector<SQuad> values;
        for (const SQuad& q : face)
            if (q.y >= 48 + 104 && q.y < 48 + 104 + 19 && q.x > 500 + 120) values.push_back(q);
        if (row.dashes) {
            const std::vector<SQuad> dashes = From(face, 891, 15);
            ASSERT_EQ(dashes.size(), 6u) << "both effects are empty";
            EXPECT_EQ(dashes[0].x, 500 + 120);
            EXPECT_EQ(dashes[0].y, 48 + 111);
            continue;
        }
        ASSERT_FALSE(values.empty()) << "kind " << row.kind;
        EXPECT_EQ(values[0].srcX, row.firstSrcX) << "kind " << row.kind;
        EXPECT_EQ(values[0].diffuse, Diffuse(row.colour)) << "kind " << row.kind;
    }
}

// The strips slide 300 pixels in 150 ms with the card folded, then the card unfolds by 200 ms;
// list mode folds it away until a dim of 80 and unfolds it by 160.
TEST(SkillCardOpeningTest, TheCardSlidesThenUnfoldsWithinTwoHundredMilliseconds) {
    const struct {
        DWORD t;
        bool strips;
        INT in, out;
        float scale;
        bool open;
    } rows[] = {{0, true, -300, 0, 0.0f, false},   {75, true, -150, -150, 0.0f, false},
                {150, true, 0, -300, 0.0f, false}, {175, false, 0, 0, 0.525f, false},
                {200, false, 0, 0, 1.0f, true},    {5000, false, 0, 0, 1.0f, true}};
    for (const auto& row : rows) {
        const SSkillCardOpening o = GetSkillCardOpening(row.t);
        EXPECT_EQ(o.strips, row.strips) << row.t;
        if (row.strips) {
            EXPECT_EQ(o.inOffset, row.in) << row.t;
            EXPECT_EQ(o.outOffset, row.out) << row.t;
        }
        EXPECT_NEAR(o.scale, row.scale, 1e-4) << row.t;
        EXPECT_EQ(o.open, row.open) << row.t;
    }
    EXPECT_FLOAT_EQ(GetSkillCardListScale(0), 1.0f);
    EXPECT_FLOAT_EQ(GetSkillCardListScale(40), 0.5f);
    EXPECT_FLOAT_EQ(GetSkillCardListScale(80), 0.0f);
    EXPECT_FLOAT_EQ(GetSkillCardListScale(160), 1.0f);
    EXPECT_EQ(GetSkillCardRowOfItem(5), 1);
    EXPECT_EQ(GetSkillCardRowOfItem(29), 2);
    EXPECT_EQ(GetSkillCardRowOfItem(30), -1);
    EXPECT_EQ(GetSkillCardRowY(2), 368);
}

// While folded only the background shows; parts 1..20 need the card fully open.
TEST_F(SkillCardTest, PartsShowOnlyOnTheOpenNumberFace) {
    const SCharSkill skill = Skill();
    EXPECT_EQ(Frame(skill, 0.5f).size(), 1u);
    EXPECT_EQ(Frame(skill, 1.0f).size(), 21u);
    card.SetFace(0);
    const std::vector<SQuad> text = Frame(skill, 1.0f);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[1].srcY, 42) << "the text face's label";
}
