/*
 * Runs a whole battle from a parameter block to its release. The constructor prepares the
 * animations, skins and a caller task; Fill writes the parameters, Start launches the battle from
 * them, and the frames are then driven by the test. The battle's task pointer links the parts:
 * Start hands out its address, and the destructor takes a null there as the sign that the battle
 * has gone.
 */
#include "tests/support/BattleRunKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Common/Utilitys/ThreadJob.h"
#include "Common/eso/EsoPlayer.h"
#include "Common/eso/EsoTexture.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Game/battlepart/BattleTaskStates.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleMessage.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Game/datachar/CharDataManager.h"
#include "Lib/app/ExitError.h"
#include "tests/support/ToolRun.h"

namespace TestSupport {

CBattleRunWorld::CBattleRunWorld() {
    ResetExitErrorReport();
    // The sprite animations' shared textures and objects, as the program's start-up makes them.
    EXPECT_EQ(EsoCreateTextures(), S_OK);
    EXPECT_EQ(EsoCreateObjects(), S_OK);
    g_BattleCtrl.ResetAll();
    g_BattleMessage.pack.Reset();
    // These join the archives the cast has already put in the folder; the skin set-up below comes
    // after them.
    for (const char* file : {"skin.bin", "wnd.arc", "btf.arc"})
        std::filesystem::copy_file(BinDir() / "data" / file, cast.world.File(file));
    DWORD job = 0;
    EXPECT_EQ(AdvWindow::StartSkinInit(&job), S_OK);
    // The skins are looked up only after their job has ended; a job number of 0 means there is
    // nothing to wait for.
    if (job) g_ThreadWorker.Wait(job);
    EXPECT_NE(AdvWindow::FindSkinInfo(u"Battle"), nullptr);
    CreateTask(SRC_LOC, &caller, u"battle caller");
    if (caller) {
        caller->SetMoveFunc(TaskDoneFunc, nullptr);
        EXPECT_TRUE(AddTaskToParent(ui.Root(), caller, 0));
    }
}

CBattleRunWorld::~CBattleRunWorld() {
    // A battle left running releases as its end would, so that what it holds goes first.
    if (battle) {
        battle->SetMoveFunc(BattleRelease, nullptr);
        // The message after << is built only when the wait fails, so the slots are listed as they
        // stand at that moment.
        EXPECT_TRUE(RunUntil([&] { return battle == nullptr; })) << [] {
            std::string held;
            for (DWORD slot = 1; slot < BATTLE_SUBTASK_COUNT; ++slot)
                if (GetBattleSubTask(slot)) held += " " + std::to_string(slot);
            return "sub-tasks still held:" + held;
        }();
    }
    EndTask(caller);
    ui.Frame();
    ui.Frame();
    // The slots are global; a pointer left in one would reach the next world after its task is
    // gone.
    for (DWORD slot = 0; slot < BATTLE_SUBTASK_COUNT; ++slot)
        *GetBattleSubTaskSlot(slot) = nullptr;
    g_BattleCtrl.ResetAll();
    ClearBattleTextures();
    ResetBattleQuadDraw();
    AdvWindow::ReleaseSkins();
    ShutdownEso();
    ResetExitErrorReport();
}

// Everything is reset first, so a shorter party keeps no members of an earlier fill. The order in
// the lists gives the member number: the default party takes 0, 1 and 2 on side 0, and counting
// restarts at 0 for the enemies.
void CBattleRunWorld::Fill(const SBattleRunSpec& spec) {
    param.Reset();
    EXPECT_EQ(param.SetMode(spec.mode, spec.timeLimit), S_OK);
    EXPECT_EQ(param.SetActiveSide(spec.firstSide), S_OK);
    EXPECT_EQ(param.SetField(spec.field), S_OK);
    param.SetBgm(spec.bgm);
    EXPECT_EQ(param.SetSideControl(0, BATTLE_CONTROL_PLAYER), S_OK);
    EXPECT_EQ(param.SetSideControl(1, static_cast<DWORD>(spec.enemyControl)), S_OK);
    DWORD i = 0;
    for (const WCHAR* preset : spec.party)
        EXPECT_EQ(param.SetMember(0, i++, cast.Preset(preset)), S_OK);
    i = 0;
    for (const WCHAR* preset : spec.enemies)
        EXPECT_EQ(param.SetMember(1, i++, cast.Preset(preset)), S_OK);
}

// Uses the parameters as they stand, so Fill must have run before this form.
HRESULT CBattleRunWorld::Start() {
    return StartBattle(&battle, caller, &param);
}

// Each line is searched by itself, so a fragment that runs across a line break is never found,
// even if LogText shows it.
bool CBattleRunWorld::Logged(const std::string& fragment) const {
    for (const auto& line : ui.log.Lines())
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::string CBattleRunWorld::LogText() const {
    std::string text;
    for (const auto& line : ui.log.Lines())
        text += line.text + "\n";
    return text;
}

CBattleChar* CBattleRunWorld::Fighter(DWORD side, DWORD member) {
    return g_BattleCtrl.GetCharacterSlot(side, member);
}

}  // namespace TestSupport
