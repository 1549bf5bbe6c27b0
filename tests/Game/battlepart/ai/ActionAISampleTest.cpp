// The sample game's enemies fight by their rule files in "ai.arc" against the sample's party.
#include <gtest/gtest.h>

#include "Game/battlepart/ai/ActionAI.h"
#include "Game/datachar/CharDataManager.h"
#include "Platform/win/CodePage.h"
#include "tests/support/ActionAIKit.h"
#include "tests/support/BattleKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace TestSupport;

class ActionAISampleTest : public testing::Test {
protected:
    void SetUp() override {
        const WCHAR* party[] = {u"灯_序章", u"蓮_序章", u"朔_序章"};
        for (DWORD i = 0; i < AI_OPPONENTS; ++i) {
            Take(party[i], &m_party[i]);
            m_factor.SetOpponent(i, &m_party[i]);
        }
    }

    void Take(const WCHAR* preset, CBattleChar* out) { ASSERT_EQ(out->CopyFrom(m_cast.Preset(preset)), S_OK); }

    // The enemy of the preset with its rule file, deciding by routine 1.
    void Enemy(const WCHAR* preset) {
        Take(preset, &m_enemy);
        ASSERT_EQ(m_ai.Load(AI_ARCHIVE_NAME, m_enemy.GetDefine()->aiText), S_OK);
        m_factor.SetRoutineId(1);
        ASSERT_EQ(m_factor.SetSelf(&m_enemy), S_OK);
    }

    // A party member deciding by routine 1 of its own rule file, against the wolf alone.
    void Member(const WCHAR* preset) {
        m_factor.Reset();
        Take(preset, &m_self);
        Take(u"影狼_戦闘", &m_enemy);
        ASSERT_EQ(m_ai.Load(AI_ARCHIVE_NAME, m_self.GetDefine()->aiText), S_OK);
        m_factor.SetRoutineId(1);
        ASSERT_EQ(m_factor.SetSelf(&m_self), S_OK);
        for (DWORD i = 0; i < AI_OPPONENTS; ++i)
            m_factor.SetOpponent(i, i == 0 ? &m_enemy : nullptr);
    }

    static void SetHpPercent(CBattleChar* c, LONG percent) { c->SetHp(c->GetMaxHp() * percent / 100); }

    // Validates, then decides at the time: {skill slot, target code}.
    std::pair<LONG, LONG> Decide(DWORD time) {
        m_factor.SetBattleTime(time);
        EXPECT_EQ(m_ai.Validate(&m_factor), S_OK);
        EXPECT_EQ(m_ai.Decide(&m_factor), S_OK);
        return {m_factor.GetSkillSlot(), m_factor.GetTargetCode()};
    }

    LogCapture m_log;
    CBattleCharCast m_cast;
    CBattleChar m_party[AI_OPPONENTS];
    CBattleChar m_enemy;
    CBattleChar m_self;
    CActionAI m_ai;
    CActionAIDecisionFactor m_factor;
};

TEST_F(ActionAISampleTest, EveryAiNameOfTheDefinitionsIsAValidRuleFile) {
    ASSERT_EQ(m_factor.SetSelf(&m_party[0]), S_OK);
    DWORD named = 0;
    for (DWORD i = 0; i < g_CharDefineTable.GetCount(); ++i) {
        const SCharDefineData* define = g_CharDefineTable.GetRecord(i);
        if (!define->aiText[0]) continue;
        ++named;
        SCOPED_TRACE(Platform::Utf16ToUtf8(define->aiText));
        CActionAI ai;
        ASSERT_EQ(ai.Load(AI_ARCHIVE_NAME, define->aiText), S_OK);
        EXPECT_NE(ai.FindRoutine(1), nullptr);
        EXPECT_EQ(ai.Validate(&m_factor), S_OK);
    }
    EXPECT_EQ(named, 5u) << "the party's three and the two enemies";
}

// Skills: slot 0 影噛み (any area), slot 1 遠吠え (all).
TEST_F(ActionAISampleTest, TheWolfBitesTheWeakestAndHowlsBelowHalfAndEveryTwentyTicks) {
    Enemy(u"影狼_戦闘");
    const std::pair<LONG, LONG> bite2{0, 3}, bite3{0, 4}, biteFree{0, 1}, howl{1, 11};
    EXPECT_EQ(Decide(5), bite3) << "朔 has the lowest HP of a fresh party";
    SetHpPercent(&m_party[1], 20);
    EXPECT_EQ(Decide(19), bite2) << "蓮 at 20 % has less";
    EXPECT_EQ(Decide(20), howl) << "a multiple of 20 was reached";
    EXPECT_EQ(Decide(25), bite2);
    SetHpPercent(&m_party[1], 0);
    EXPECT_EQ(Decide(30), biteFree) << "the lowest is down: the battle chooses";
    SetHpPercent(&m_enemy, 49);
    EXPECT_EQ(Decide(35), howl);
    m_enemy.GetEquippedSkill(1)->uses = 0;
    EXPECT_EQ(Decide(45), biteFree) << "no howl left, though 40 was reached";
}

// Skills: slot 0 霧の鎖 (area B), slot 1 番人の盾 (self), slot 2 濃霧 (all).
TEST_F(ActionAISampleTest, TheWardenShieldsBelowHalfAndOtherwiseAlternatesChainAndFog) {
    Enemy(u"霧の番人_戦闘");
    const std::pair<LONG, LONG> chain{0, 8}, shield{1, 1}, fog{2, 11};
    EXPECT_EQ(Decide(10), chain);
    EXPECT_EQ(Decide(20), fog);
    EXPECT_EQ(Decide(30), chain);
    SetHpPercent(&m_enemy, 30);
    EXPECT_EQ(Decide(40), shield);
    m_enemy.GetEquippedSkill(1)->uses = 0;
    EXPECT_EQ(Decide(50), chain);
    m_enemy.GetEquippedSkill(2)->uses = 0;
    EXPECT_EQ(Decide(60), chain) << "after the chain, no fog left";
}

// The party's own rule files, for a party the computer plays. 灯: slot 0 灯火の一撃 (any area),
// slot 1 守りの灯 (ally); 蓮: slot 0 一閃 (any area), slot 1 見切り (self); 朔: slot 0 癒しの香
// (all), slot 1 薬草の露 (ally). Each member's times rise from one decision to the next.
TEST_F(ActionAISampleTest, ThePartyStrikesGuardsAndTendsByItsRuleFiles) {
    struct SCase {
        const WCHAR* preset;
        LONG hpPercent;
        DWORD time;
        std::pair<LONG, LONG> decision;
        const char* why;
    };
    const SCase cases[] = {
        {u"灯_序章", 100, 10, {0, 1}, "the strike where the battle chooses"},
        {u"灯_序章", 50, 20, {1, 1}, "at half HP the guarding light"},
        {u"蓮_序章", 100, 10, {0, 1}, "the flash cut"},
        {u"蓮_序章", 100, 40, {1, 1}, "every 40 ticks, healthy, he reads the enemy"},
        {u"蓮_序章", 60, 80, {0, 1}, "hurt, he cuts on"},
        {u"朔_序章", 100, 10, {1, 1}, "the dew on the ones beside her"},
        {u"朔_序章", 100, 60, {0, 11}, "every 60 ticks the scent for everyone"},
        {u"朔_序章", 50, 70, {0, 11}, "hurt, the scent"},
    };
    const WCHAR* current = nullptr;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.preset != current) {
            Member(c.preset);
            current = c.preset;
        }
        SetHpPercent(&m_self, c.hpPercent);
        EXPECT_EQ(Decide(c.time), c.decision);
    }
}

}  // namespace
