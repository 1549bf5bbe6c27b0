// A set changed on the skill screen is the set the battle offers: Ren's 連斬 moved into his
// right cell of row 0 with keys stands in the right arm of his command cross.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Common/SystemOption/SystemInf.h"
#include "Game/StatusWindow/SkillSelect.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/battlepart/battleSubTask/BattleMenuCommand.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleMenuKit.h"

namespace {

using namespace StatusWindow;

TEST(SkillSelectBattleTest, AMovedSkillStandsInItsArmOfTheCommandCross) {
    TestSupport::CBattleMenuWorld w;
    // The cast's data folder is the one the program reads.
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    std::filesystem::copy_file(std::filesystem::path(binDir ? binDir : ".") / "data" / "gd.arc",
                               w.cast.world.File("gd.arc"));
    CBattleChar* party[STATUS_MEMBERS] = {w.Fighter(0, 0, u"灯_序章"), w.Fighter(0, 1, u"蓮_序章"),
                                          w.Fighter(0, 2, u"朔_序章")};
    w.Fighter(1, 0, u"影狼_戦闘");
    CBattleChar* ren = party[1];
    SCharSkill* renzan = ren->FindOwnedSkill(u"連斬");
    ASSERT_NE(renzan, nullptr);
    ASSERT_NE(ren->GetGridSkill(0, 1), renzan) << "the right cell of row 0 holds 連斬 already";

    // The menu's window over the three, Ren shown: his right cell of row 0 (item 20) decided with
    // keys, the list walked down to 連斬 and decided; the swap asks nothing.
    g_SystemInf.SetConfirm(19, false);
    SStatusWindowRequest request;
    request.parent = w.ui.Root();
    request.drawPriority = 110;
    for (DWORD i = 0; i < STATUS_MEMBERS; ++i) request.members[i] = party[i];
    DWORD selected = 1;
    request.selected = &selected;
    request.control = &g_UIControl;
    CTaskInfo* frame = nullptr;
    ASSERT_EQ(StartStatusWindow(&frame, &request), S_OK);
    auto* window = dynamic_cast<CTWork_StatusWindow*>(frame->GetWork());
    ASSERT_NE(window, nullptr);
    CTWork_SkillSelect* screen = nullptr;
    ASSERT_TRUE(w.ui.FrameUntilEvent([&] {
        screen = window->m_pScreen ? dynamic_cast<CTWork_SkillSelect*>(window->m_pScreen->GetWork()) : nullptr;
        return screen && screen->m_Phase == SKILL_PHASE_GRID;
    }));
    auto press = [&](ULONGLONG key) {
        w.ui.Press(key);
        w.ui.Frame();
        w.ui.Frame();
    };
    auto until = [&](DWORD phase) { return w.ui.FrameUntilEvent([&] { return screen->m_Phase == phase; }); };
    press(INPUT_DOWN);
    ASSERT_EQ(screen->m_FocusedId, SKILL_ID_CELL) << "the first key does not land on the top cell";
    press(INPUT_RIGHT);
    ASSERT_EQ(screen->m_FocusedId, SKILL_ID_CELL + 2);
    press(INPUT_DECIDE);
    ASSERT_TRUE(until(SKILL_PHASE_LIST));
    while (screen->m_FocusedId >= SKILL_ID_LIST_ROW && screen->Button(screen->m_FocusedId).skill != renzan &&
           screen->m_FocusedId < SKILL_ID_LIST_ROW + 5)
        press(INPUT_DOWN);
    ASSERT_EQ(screen->Button(screen->m_FocusedId).skill, renzan);
    press(INPUT_DECIDE);
    ASSERT_TRUE(until(SKILL_PHASE_GRID));
    EXPECT_EQ(ren->GetGridSkill(0, 1), renzan);
    EndTask(frame);
    w.ui.Frame();

    ASSERT_EQ(g_BattleCtrl.SetTurnOrNone(ren), S_OK);
    CTaskInfo* menu = nullptr;
    LONG result = -1;
    ASSERT_EQ(OpenBattleCommandMenu(w.battle, &menu, nullptr, &result), S_OK);
    CWork_BattleMenuCommand* cross = nullptr;
    ASSERT_TRUE(w.ui.FrameUntil([&] { return menu && GetTaskWorkAs(menu, &cross) == S_OK && cross->GetShown(); }));
    EXPECT_EQ(cross->m_Slots[1].skill, renzan) << "the right arm does not offer 連斬";
    EXPECT_NE(cross->m_Slots[0].skill, renzan);
    EndTask(menu);
    w.ui.Frame();
    ResetExitErrorReport();
}

}  // namespace
