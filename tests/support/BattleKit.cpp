/*
 * Provides the battle's common pictures and a cast of fighters made from presets. Each of the two
 * worlds acquires its resources in its constructor and gives back the global state in its
 * destructor, whose body runs before its members go.
 */
#include "tests/support/BattleKit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "tests/support/EventWait.h"
#include "Common/SaveControl/LocalSave.h"
#include "Game/datachar/CharDataManager.h"
#include "Lib/app/ExitError.h"
#include "tests/support/ToolRun.h"

namespace TestSupport {

CBattleSampleWorld::CBattleSampleWorld() : world((BinDir() / "data").string() + "/") {
    EXPECT_EQ(LoadBattleTextures(), S_OK);
    // The pictures load in the background, so textures are made only once the set reports itself
    // loaded.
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

CBattleCharCast::CBattleCharCast() {
    world.UseSampleArchive();
    // The archives must lie in the folder before the boot; copy_file throws if a target already
    // exists.
    for (const char* archive : {"ai.arc", "btg.arc", "bscp.arc", "besp.arc", "besg.arc"})
        std::filesystem::copy_file(BinDir() / "data" / archive, world.File(archive));
    EXPECT_EQ(world.Boot(), S_OK);
    EXPECT_EQ(locals.Init(VAR_MAX_LOCALS, nullptr), S_OK);
    g_CurrentLocalVariables = &locals;
}

CBattleCharCast::~CBattleCharCast() {
    // Cleared only while it still points here, so a set made current later by someone else stays.
    if (g_CurrentLocalVariables == &locals) g_CurrentLocalVariables = nullptr;
    ResetExitErrorReport();
}

CCharData* CBattleCharCast::Preset(const WCHAR* preset) {
    CCharData* c = nullptr;
    EXPECT_EQ(ApplyCharacterPreset(preset, &c), S_OK);
    return c;
}

HRESULT CBattleCharCast::Setup(CBattleChar* fighter, const WCHAR* preset, LONG side, LONG row) {
    CCharData* source = Preset(preset);
    // Without a source the fighter isn't touched and the caller gets E_FAIL.
    return source ? fighter->Setup(&task, side, row, source) : E_FAIL;
}

}  // namespace TestSupport
