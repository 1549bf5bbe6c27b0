#include "Game/battlepart/BattleParam.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Each setter refuses what lies outside its range and leaves the value it had.
TEST(BattleParamTest, SettersRefuseValuesOutsideTheirRanges) {
    const std::u16string name64(64, u'名'), name65(65, u'名'), script129(129, u's');
    const struct {
        const char* what;
        std::function<HRESULT(CBattleParam&)> set;
        HRESULT hr;
        std::function<bool(const CBattleParam&)> holds;
    } rows[] = {
        {"field 27", [](CBattleParam& p) { return p.SetField(27); }, S_OK, [](auto& p) { return p.GetField() == 27; }},
        {"field 28", [](CBattleParam& p) { return p.SetField(28); }, E_INVALIDARG,
         [](auto& p) { return p.GetField() == -1; }},
        {"field -2", [](CBattleParam& p) { return p.SetField(-2); }, E_INVALIDARG,
         [](auto& p) { return p.GetField() == -1; }},
        {"custom field names of 64", [&](CBattleParam& p) { return p.SetField(-1, name64.c_str(), u"b"); }, S_OK,
         [](auto& p) { return p.GetField() == -1; }},
        {"a custom field name of 65", [&](CBattleParam& p) { return p.SetField(-1, u"a", name65.c_str()); },
         E_INVALIDARG, [](auto& p) { return p.GetField() == -1; }},
        {"active side 2", [](CBattleParam& p) { return p.SetActiveSide(2); }, E_INVALIDARG,
         [](auto& p) { return p.GetActiveSide() == -1; }},
        {"kind 2", [](CBattleParam& p) { return p.SetMode(2, 5); }, E_INVALIDARG,
         [](auto& p) { return p.GetModeKind() == -1; }},
        {"member 3", [](CBattleParam& p) { return p.SetMember(0, 3, nullptr); }, E_INVALIDARG,
         [](auto&) { return true; }},
        {"control 2", [](CBattleParam& p) { return p.SetSideControl(1, 2); }, E_INVALIDARG,
         [](auto& p) { return p.GetSideControl(1) == -1; }},
        {"a script name of 129", [&](CBattleParam& p) { return p.SetScriptName(script129.c_str()); }, E_INVALIDARG,
         [](auto& p) { return std::u16string(p.GetScriptName()) == u"BtlCom"; }},
        {"no script name", [](CBattleParam& p) { return p.SetScriptName(nullptr); }, S_OK,
         [](auto& p) { return p.GetScriptName()[0] == 0; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CBattleParam param;
        EXPECT_EQ(row.set(param), row.hr);
        EXPECT_TRUE(row.holds(param));
    }
}

TEST(BattleParamTest, ResetClearsTheBattleAndKeepsTheRanking) {
    CBattleParam param;
    ASSERT_EQ(param.InsertRanking(0, 50, 1, 2), S_OK);
    ASSERT_EQ(param.SetMode(1, 4), S_OK);
    ASSERT_EQ(param.SetField(3), S_OK);
    ASSERT_EQ(param.SetSideControl(0, BATTLE_CONTROL_PLAYER), S_OK);
    param.SetEnd(BATTLE_END_VICTORY);
    param.SetResult(8);
    param.Reset();
    EXPECT_EQ(param.GetModeKind(), -1);
    EXPECT_EQ(param.GetField(), -1);
    EXPECT_EQ(param.GetSideControl(0), -1);
    EXPECT_EQ(param.GetEnd(), BATTLE_END_NONE);
    EXPECT_EQ(param.GetResult(), -1);
    INT score = 0;
    ASSERT_EQ(param.GetRankingEntry(0, 0, &score, nullptr, nullptr), S_OK);
    EXPECT_EQ(score, 50);
}

}  // namespace
