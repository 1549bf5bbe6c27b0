// The status window as a battle opens it: the sample's battle run headless, its command menu's
// system commands choosing the status, the window over its background, and the battle's command
// coming back once the window has closed.
#include <gtest/gtest.h>

#include <filesystem>

#include "Game/StatusWindow/CharaStatus.h"
#include "Game/StatusWindow/EnemyStatus.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/battlepart/battleSubTask/BattleMenuCommand.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleRunKit.h"
#include "tests/support/ToolRun.h"

namespace {

using TestSupport::CBattleRunWorld;

// The sample's battle up to its first command menu, then the system commands' button that the
// keys lead to decided; the status window the battle opens (null, with failures, when none).
CTaskInfo* OpenFromSystemMenu(CBattleRunWorld& w, std::initializer_list<ULONGLONG> keys) {
    // The window's pictures and backgrounds beside the battle's data.
    std::filesystem::copy_file(TestSupport::BinDir() / "data" / "gd.arc", w.cast.world.File("gd.arc"));
    EXPECT_EQ(w.Start(TestSupport::SBattleRunSpec{}), S_OK);
    EXPECT_TRUE(
        w.RunPressing([&] { return w.Logged("battle : command menu for") || !w.Running(); }, {INPUT_DECIDE}))
        << w.LogText();
    if (!w.Running()) return nullptr;
    CTaskInfo* menu = GetBattleSubTask(BATTLE_SUBTASK_COMMAND_MENU);
    auto* commands = menu ? dynamic_cast<CWork_BattleMenuCommand*>(menu->GetWork()) : nullptr;
    EXPECT_NE(commands, nullptr);
    if (!commands || !w.RunUntil([&] { return !commands->IsSquashing(); })) return nullptr;
    // The system commands pop up on a held cancel.
    w.ui.Hold(INPUT_CANCEL);
    EXPECT_TRUE(w.RunUntil([&] { return commands->m_System && !commands->IsSquashing(); })) << w.LogText();
    for (const ULONGLONG key : keys) {
        w.ui.Press(key);
        w.ui.Frame();
        w.ui.Frame();
    }
    CTaskInfo* window = nullptr;
    EXPECT_TRUE(w.RunUntil([&] {
        return (window = GetBattleSubTask(BATTLE_SUBTASK_STATUS_WINDOW)) || !w.Running();
    })) << w.LogText();
    return window;
}

TEST(StatusWindowBattleTest, TheBattlesSystemMenuOpensTheWindowAndTheBattleGoesOn) {
    CBattleRunWorld w;
    // Up, then right, is the status.
    CTaskInfo* window = OpenFromSystemMenu(w, {INPUT_UP, INPUT_RIGHT, INPUT_DECIDE});
    ASSERT_NE(window, nullptr) << w.LogText();
    auto* frame = dynamic_cast<StatusWindow::CTWork_StatusWindow*>(window->GetWork());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_Kind, STATUS_SCREEN_CHARA);
    EXPECT_EQ(frame->m_Mode, STATUS_MODE_BATTLE);
    EXPECT_EQ(window->GetDrPrio(), STATUS_BATTLE_DRAW_PRIORITY);
    EXPECT_NE(frame->m_pBackground, nullptr) << "no background below the window";
    EXPECT_EQ(frame->m_Members[0], CBattleRunWorld::Fighter(0, 0));
    EXPECT_EQ(frame->m_pEnemy, CBattleRunWorld::Fighter(1, 0));

    // Cancel on the character status screen closes the window; the battle then asks again.
    ASSERT_TRUE(w.RunUntil([&] {
        auto* screen = frame->m_pScreen ? dynamic_cast<StatusWindow::CTWork_CharaStatus*>(frame->m_pScreen->GetWork())
                                        : nullptr;
        return (screen && screen->GetPhase() == StatusWindow::CHARA_PHASE_MAIN) || !w.Running();
    })) << w.LogText();
    w.ui.Press(INPUT_CANCEL);
    ASSERT_TRUE(w.RunUntil([&] { return w.Logged("status window : closed on screen 1") || !w.Running(); }))
        << w.LogText();
    ASSERT_TRUE(w.RunUntil([&] {
        return GetBattleSubTask(BATTLE_SUBTASK_COMMAND_MENU) != nullptr || !w.Running();
    })) << w.LogText();
    EXPECT_TRUE(w.Running());
    EXPECT_EQ(GetBattleSubTask(BATTLE_SUBTASK_STATUS_WINDOW), nullptr);
    EXPECT_FALSE(HasExitError()) << w.LogText();
}


// Left of the system commands is the enemy: the enemy screen over the battle, closed by cancel,
// after which the battle asks again.
TEST(StatusWindowBattleTest, TheSystemMenusEnemyCommandOpensTheEnemyScreen) {
    CBattleRunWorld w;
    CTaskInfo* window = OpenFromSystemMenu(w, {INPUT_UP, INPUT_LEFT, INPUT_DECIDE});
    ASSERT_NE(window, nullptr) << w.LogText();
    auto* frame = dynamic_cast<StatusWindow::CTWork_StatusWindow*>(window->GetWork());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_Kind, STATUS_SCREEN_ENEMY);
    EXPECT_EQ(frame->m_pEnemy, CBattleRunWorld::Fighter(1, 0));
    ASSERT_TRUE(w.RunUntil([&] {
        auto* screen = frame->m_pScreen
                           ? dynamic_cast<StatusWindow::CTWork_EnemyStatus*>(frame->m_pScreen->GetWork())
                           : nullptr;
        return (screen && screen->GetPhase() == StatusWindow::ENEMY_PHASE_INPUT) || !w.Running();
    })) << w.LogText();
    w.ui.Press(INPUT_CANCEL);
    ASSERT_TRUE(w.RunUntil([&] { return w.Logged("status window : closed on screen 3") || !w.Running(); }))
        << w.LogText();
    ASSERT_TRUE(w.RunUntil([&] {
        return GetBattleSubTask(BATTLE_SUBTASK_COMMAND_MENU) != nullptr || !w.Running();
    })) << w.LogText();
    EXPECT_TRUE(w.Running());
    EXPECT_FALSE(HasExitError()) << w.LogText();
}

}  // namespace
