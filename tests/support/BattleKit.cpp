#include "tests/support/BattleKit.h"

#include <gtest/gtest.h>

#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "tests/support/EventWait.h"
#include "tests/support/ToolRun.h"

namespace TestSupport {

CBattleSampleWorld::CBattleSampleWorld() : world((BinDir() / "data").string() + "/") {
    EXPECT_EQ(LoadBattleTextures(), S_OK);
    EXPECT_TRUE(StepUntil([] { return IsBattleTextureSetLoaded(); }, [] { Sleep(1); }));
    EXPECT_EQ(CreateBattleTextures(), S_OK);
}

CBattleSampleWorld::~CBattleSampleWorld() {
    ClearBattleTextures();
}

}  // namespace TestSupport
