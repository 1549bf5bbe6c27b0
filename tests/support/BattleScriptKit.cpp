/*
 * Compiles battle script sources into the data folder and runs them against the battle's command
 * table. WriteBattleScript serves both worlds: one runs scripts over plain scenario variables, the
 * other beside a real message window. A test writes a script first, then runs it through the
 * world's script object. The text world also uses the global battle message and sub-task slots,
 * which it resets itself.
 */
#include "tests/support/BattleScriptKit.h"

#include <gtest/gtest.h>

#include "Common/SaveControl/LocalSave.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleMessage.h"
#include "Game/battlepart/battlescripthandler/BattleScriptCommandTable.h"
#include "tests/support/ParamKit.h"
#include "tools/lib/TevaCompiler.h"
#include "tools/lib/TevaWriter.h"

namespace TestSupport {

CBattleScriptWorld::CBattleScriptWorld() {
    // The name has to lead to the same variable at run time as in the compiler's list, where
    // WriteBattleScript enters it too.
    EXPECT_EQ(world.localNames.Add(u"rv", static_cast<int>(BATTLE_TEST_RV)), S_OK);
    EXPECT_EQ(script.Init(&world.globals, &world.locals, 0x8000, GetBattleScriptCommandTable(),
                          BATTLE_SCRIPT_COMMAND_COUNT, nullptr),
              S_OK);
}

void CBattleScriptWorld::Write(const std::string& name, const std::string& source) const {
    WriteBattleScript(world.folder.Dir(), name, source);
}

void WriteBattleScript(const CTempDir& data, const std::string& name, const std::string& source) {
    std::vector<Tools::SVarInput> variables = ParamTestVariables();
    // The compiler's number carries the 0x8000 bit on top of the index: 499 is 0x1F3, so rv is
    // entered as 0x81F3. The run-time table above takes the bare 499.
    variables.push_back({0x8000 | BATTLE_TEST_RV, u"rv"});
    Tools::STevaImage image;
    std::string error;
    // A failed ASSERT returns at once with the compiler's message, so no file is written from a
    // source that doesn't compile.
    ASSERT_TRUE(Tools::CompileTeva(name + ".teva", source, variables, &image, &error, nullptr, nullptr,
                                   Tools::ETevaCommands::Battle))
        << error;
    std::vector<BYTE> bytes;
    ASSERT_TRUE(Tools::BuildTevaFile(image, {}, &bytes, nullptr, &error)) << error;
    // The string is built from a range, not from a C string, so zero bytes in the image are kept.
    data.Write("bscp/" + name + ".bin", std::string(bytes.begin(), bytes.end()));
}

CBattleTextWorld::CBattleTextWorld() {
    g_BattleCtrl.SetFlags(0);
    // The window below is given the address of this pack, so it is reset before the window is
    // made.
    g_BattleMessage.pack.Reset();
    g_BattleMessage.pendingFace = 0;
    g_BattleMessage.charaEffect = 0;
    const UINT sizes[] = {1024};
    const AdvWindow::SAdvWindowCreateParams params{AdvWindow::ADV_WINDOW_MOVE_PRIORITY,
                                                   AdvWindow::ADV_WINDOW_DRAW_PRIORITY,
                                                   1,
                                                   sizes,
                                                   nullptr,
                                                   nullptr,
                                                   AdvWindow::ADV_WINDOW_ITEM_ID,
                                                   0,
                                                   AdvWindow::ADV_WINDOW_BATTLE_LINES,
                                                   &g_BattleMessage.pack,
                                                   0};
    // The window task is created straight into the battle's global slot, where Window finds it.
    CTaskInfo** slot = GetBattleSubTaskSlot(BATTLE_SUBTASK_MESSAGE_WINDOW);
    EXPECT_EQ(AdvWindow::CreateWindowTask(slot, adv.ui.Root(), &params), S_OK);
    EXPECT_EQ(AdvWindow::SetSkinByName(*slot, u"Normal"), S_OK);
    const AdvWindow::CSkinInfo* skin = AdvWindow::FindSkinInfo(u"Normal");
    EXPECT_NE(skin, nullptr);
    // The EXPECT above records a missing skin but doesn't stop, so the pointer is tested again
    // before use.
    if (skin) {
        const POINT at = skin->GetDefaultPosition();
        const SIZE size{-1, -1};
        EXPECT_EQ(AdvWindow::SetWindowGeometry(*slot, &at, &size), S_OK);
    }
    // The variable sets are the global current ones, set up by the adventure world, which as a
    // member is built before this body runs.
    EXPECT_EQ(script.Init(&g_GlobalVariables, g_CurrentLocalVariables, 0x8000, GetBattleScriptCommandTable(),
                          BATTLE_SCRIPT_COMMAND_COUNT, nullptr),
              S_OK);
}

CBattleTextWorld::~CBattleTextWorld() {
    // The script is released while the window world still exists, since the members are destroyed
    // only after this body. The slots are then emptied because they are global and would outlast
    // the tasks they point to.
    script.Release();
    *GetBattleSubTaskSlot(BATTLE_SUBTASK_CHOICE_WINDOW) = nullptr;
    *GetBattleSubTaskSlot(BATTLE_SUBTASK_MESSAGE_WINDOW) = nullptr;
    g_BattleCtrl.SetFlags(0);
}

// The window moves first and the script runs after it, so the script sees this frame's state of
// the window, and what it changes is moved in the next frame.
HRESULT CBattleTextWorld::Frame(DWORD ms) {
    adv.Frame(ms);
    return script.Run(adv.ui.Root(), &work);
}

CTaskInfo* CBattleTextWorld::Window() const {
    return GetBattleSubTask(BATTLE_SUBTASK_MESSAGE_WINDOW);
}

}  // namespace TestSupport
