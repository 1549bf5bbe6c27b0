#include "Game/GameMain/ThisGame.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/SaveControl/LocalSave.h"
#include "Game/GameMain/GameObjects.h"
#include "tests/support/GfxTestGraphics.h"

namespace {

// A start scenario the extras leave pending becomes the new game's start: mode 3, opened at the
// pending label of the pending file; with none pending the new game starts at the scenario's start.
TEST(ThisGameTest, APendingStartScenarioOpensTheNewGameAtItsLabel) {
    TestSupport::CGfxTestGraphics graphics{{.target = &g_Graphics}};  // the save's thumbnail surface
    CThisGame game;
    ASSERT_EQ(game.SetupLocalSaveData(), S_OK);
    ASSERT_EQ(game.ResetLocalSaveData(), S_OK);
    ASSERT_NE(g_CurrentSceneParam, nullptr);
    ASSERT_EQ(game.ClearStartScenario(), S_OK);
    EXPECT_EQ(game.ApplyStartScenario(0), S_OK);
    EXPECT_EQ(g_LocalSaveData.GetCurrent().GetAdvSaveData().startMode, 1);

    g_StartScenarioName = u"ExtraBattle";
    g_StartRecoveryName = u"_begin";
    EXPECT_EQ(game.ApplyStartScenario(0), S_OK);
    EXPECT_EQ(g_LocalSaveData.GetCurrent().GetAdvSaveData().startMode, 3);
    EXPECT_EQ(std::u16string(g_CurrentSceneParam->GetScenarioName()), u"ExtraBattle");
    EXPECT_EQ(std::u16string(g_CurrentSceneParam->GetRecoveryName()), u"_begin");

    // A name longer than the scene parameters hold is refused, not cut.
    g_StartScenarioName = std::u16string(400, u'x');
    EXPECT_TRUE(FAILED(game.ApplyStartScenario(0)));
    EXPECT_EQ(game.ClearStartScenario(), S_OK);
    ReleaseLocalSaveData();
    game.ReleaseLocalSaveData();
}

}  // namespace
