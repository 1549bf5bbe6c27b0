#include "tests/support/BattleKit.h"

#include <gtest/gtest.h>

#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "tests/support/EventWait.h"
#include "tests/support/ToolRun.h"

namespace TestSupport {

CBattleSampleWorld::CBattleSampleWorld() : world((BinDir() / "data").string() + "/") {
    EXPECT_EQ(LoadBattleTextures(), S_OK);
    EXPECT_TRUE(StepUntil([] { return IsBattleTextureSetLoaded(); }, [] { Sleep(1); }));
    EXPECT_EQ(CreateBattleTextures(), S_OK);
}

void ResetBattleQuadDraw() {
    g_BattleQuadDraw.SetColors(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    g_BattleQuadDraw.SetPivot(0, 0);
    g_BattleQuadDraw.SetDepth(0);
}

CBattleSampleWorld::~CBattleSampleWorld() {
    ClearBattleTextures();
    ResetBattleQuadDraw();
}

}  // namespace TestSupport
