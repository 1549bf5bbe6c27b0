// The battle command table over the flow and arithmetic commands: jumps and calls in both forms,
// the comparisons, the multi-way jump, selection blocks, arithmetic and random, the field.
#include <gtest/gtest.h>

#include <string>

#include "Common/cdreader/BattleCommandTable.h"
#include "Game/battlepart/BattleTaskStates.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlescripthandler/BattleScriptCommandTable.h"
#include "tests/support/AiBattleChar.h"
#include "tests/support/BattleScriptKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/LogCapture.h"
#include "tools/lib/TevaCompiler.h"
#include "tools/lib/TevaWriter.h"

namespace {

using TestSupport::BATTLE_TEST_RV;
using TestSupport::CBattleScriptWorld;

class BattleScriptCommandsTest : public ::testing::Test {
protected:
    // Runs the source, as a file of a new name (loaded files stay cached), from its start until
    // the run ends; its result.
    HRESULT RunSource(const std::string& source) {
        const std::string name = "BtlRun" + std::to_string(++m_files);
        w.Write(name, source);
        const std::u16string wide(name.begin(), name.end());
        const HRESULT hr = w.script.LoadAndStart(wide.c_str());
        return FAILED(hr) ? hr : w.Run();
    }

    CBattleScriptWorld w;

private:
    int m_files = 0;
};

// l1 = 1 when the jump (or call, returning) was taken, 2 when not; l2 counts the return.
TEST_F(BattleScriptCommandsTest, JumpsAndCallsTakeTheirConditions) {
    const struct {
        const char* command;
        DWORD taken;
    } cases[] = {
        {"IfRv 4, *yes", 1},           {"IfRv 5, *yes", 2},           {"IfEq 3, 3, *yes", 1},
        {"IfEq 3, 4, *yes", 2},        {"IfNe 3, 4, *yes", 1},        {"IfNe 3, 3, *yes", 2},
        {"IfLt -1, 0, *yes", 1},       {"IfLt 0, 0, *yes", 2},        {"IfGt 1, 0, *yes", 1},
        {"IfGt 0, 0, *yes", 2},        {"IfLe 0, 0, *yes", 1},        {"IfLe 1, 0, *yes", 2},
        {"IfGe 0, 0, *yes", 1},        {"IfGe -1, 0, *yes", 2},       {"IfEq 1, 1, \"yes\", \"BtlYes\"", 1},
        {"Goto *yes", 1},              {"CallIfEq 2, 2, *sub, ^r", 1}, {"CallIfRv 4, *sub, ^r", 1},
        {"Call ^r, *sub", 1},          {"CallIfNe 2, 2, *sub, ^r", 2},
    };
    w.Write("BtlYes", "*yes\nSet l1, 1\nEndSection\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        w.Local(1) = 0;
        w.Local(2) = 0;
        w.Local(BATTLE_TEST_RV) = 4;
        ASSERT_EQ(RunSource(std::string("Set l9, 0\n") + c.command +
                            "\nIfEq l2, 1, *yes\nSet l1, 2\nEndSection\n*yes\nSet l1, 1\nEndSection\n"
                            "*sub\nAdd l2, 1\nReturn\n"),
                  S_OK);
        EXPECT_EQ(w.Local(1), c.taken);
    }
}

// A form other than 1 or 2 (patched into the word) fails; so does a call whose form is a jump.
TEST_F(BattleScriptCommandsTest, AJumpOfAnotherFormFails) {
    for (const WORD form : {0, 3}) {
        for (const char* source : {"IfEq 1, 1, *x\n*x\nNop\n", "Goto *x\n*x\nNop\n", "Call ^r, *x\n*x\nNop\n"}) {
            SCOPED_TRACE(source);
            std::vector<Tools::SVarInput> none;
            Tools::STevaImage image;
            std::string error;
            ASSERT_TRUE(Tools::CompileTeva("BtlA.teva", source, none, &image, &error, nullptr, nullptr,
                                           Tools::ETevaCommands::Battle));
            image.stream[4] = static_cast<BYTE>(form);
            std::vector<BYTE> bytes;
            ASSERT_TRUE(Tools::BuildTevaFile(image, {}, &bytes, nullptr, &error)) << error;
            w.world.folder.Dir().Write("bscp/BtlForm.bin", std::string(bytes.begin(), bytes.end()));
            w.script.Release();
            ASSERT_EQ(w.script.Init(&w.world.globals, &w.world.locals, 0x8000, GetBattleScriptCommandTable(),
                                    BATTLE_SCRIPT_COMMAND_COUNT, nullptr),
                      S_OK);
            ASSERT_EQ(w.script.LoadAndStart(u"BtlForm"), S_OK);
            EXPECT_EQ(w.Run(), E_FAIL);
        }
    }
    EXPECT_EQ(RunSource("Call ^r, *x\n*x\nNop\n"), S_OK);
}

// The multi-way jump: a match, the default, and a match without a file staying in this file.
TEST_F(BattleScriptCommandsTest, TheMultiWayJumpTakesTheMatchOrTheDefault) {
    w.Write("BtlB", "*two\nSet l1, 22\nEndSection\n");
    const struct {
        LONG value;
        DWORD result;
    } cases[] = {{1, 11}, {2, 22}, {3, 99}, {5, 55}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        w.Local(3) = static_cast<DWORD>(c.value);
        ASSERT_EQ(RunSource("Switch l3, *other, -, 1, *one, -, 2, \"two\", \"BtlB\", 5, *five, -\n"
                            "*one\nSet l1, 11\nEndSection\n*other\nSet l1, 99\nEndSection\n"
                            "*five\nSet l1, 55\nEndSection\n"),
                  S_OK);
        EXPECT_EQ(w.Local(1), c.result);
    }
}

// Each case runs only for its selector; without a matching case the script goes on after the
// block's end.
TEST_F(BattleScriptCommandsTest, SelectRunsTheMatchingCaseOrGoesOnAfterTheBlock) {
    for (const LONG selector : {1, 2, 7}) {
        SCOPED_TRACE(selector);
        w.Local(1) = 0;
        w.Local(3) = static_cast<DWORD>(selector);
        ASSERT_EQ(RunSource("Select l3\nCase 1\nAdd l1, 10\nEndCase\nCase 2\nAdd l1, 20\nEndCase\nEndSelect\n"
                            "Add l1, 1\nEndSection\n"),
                  S_OK);
        EXPECT_EQ(w.Local(1), selector == 7 ? 1u : static_cast<DWORD>(selector * 10 + 1));
    }
}

TEST_F(BattleScriptCommandsTest, ArithmeticChangesItsVariableAndRefusesWhatItCannot) {
    w.Local(1) = 17;
    ASSERT_EQ(RunSource("Add l1, 3\nMul l1, 2\nSub l1, 1\nDiv l1, -2\nSet l2, 12\nAnd l2, 10\nOr l2, 1\n"
                        "Xor l2, 3\nSet l4, 9\nRandom l4, 0\nRandom l5, 6\nEndSection\n"),
                  S_OK);
    EXPECT_EQ(static_cast<LONG>(w.Local(1)), -19);
    EXPECT_EQ(w.Local(2), ((12u & 10u) | 1u) ^ 3u);
    EXPECT_EQ(w.Local(4), 9u) << "random with n 0 leaves it";
    EXPECT_LT(w.Local(5), 6u);

    TestSupport::LogCapture log;
    w.Local(1) = 0x80000000u;
    ASSERT_EQ(RunSource("Div l1, 0\nDiv l1, -1\nEndSection\n"), S_OK);
    EXPECT_EQ(w.Local(1), 0x80000000u);
    EXPECT_TRUE(log.HasRecord("error : -2147483648 / 0"));
    EXPECT_EQ(RunSource("Add 3, 1\n"), E_FAIL) << "not a variable";
}

TEST_F(BattleScriptCommandsTest, EndBattleSetsTheControlsFlagAndEndSectionEndsTheRun) {
    g_BattleCtrl.SetFlags(0);
    ASSERT_EQ(RunSource("EndBattle\nEndSection\nSet l1, 1\n"), S_OK);
    EXPECT_EQ(g_BattleCtrl.GetFlags(), BATTLE_CTRL_END_REQUESTED);
    EXPECT_EQ(w.Local(1), 0u);
    EXPECT_FALSE(w.script.IsEnded());
    g_BattleCtrl.SetFlags(0);
}

// The field's triples: the one of the index given (or of the battle's own, for -1) sets the
// custom scenes, keeping the index; without a match nothing changes; GetField reads the index.
TEST_F(BattleScriptCommandsTest, FieldByIndexTakesItsTripleAndGetFieldReadsTheIndex) {
    CTaskInfo* caller = w.world.tasks.Make("caller");
    ASSERT_TRUE(w.world.tasks.controller->Frame());
    CBattleParam param;
    ASSERT_EQ(param.SetField(3), S_OK);
    CTaskInfo* battle = nullptr;
    ASSERT_EQ(StartBattle(&battle, caller, &param), S_OK);
    ASSERT_EQ(RunSource("GetField l1\nFieldByIndex 5, 0, 3, \"x\", \"y\"\n"
                        "FieldByIndex -1, 0, 2, \"a\", \"b\", 3, \"lamp\", \"lamp2\"\nEndSection\n"),
              S_OK);
    EXPECT_EQ(w.Local(1), 3u);
    EXPECT_EQ(param.GetField(), 3);
    EXPECT_EQ(std::u16string(param.GetFieldName(0)), u"lamp");
    EXPECT_EQ(std::u16string(param.GetFieldName(1)), u"lamp2");
    ASSERT_EQ(BattleRelease(battle), TASK_DONE);
    ASSERT_TRUE(TestSupport::StepUntil([&] { return battle == nullptr; }, [&] { w.world.tasks.controller->Frame(); }));
}

// The acting character's HP ratio and whether it has the turn; without one, the variables stay.
TEST_F(BattleScriptCommandsTest, TheActingCharactersQuestionsAnswerForItOrLeaveTheirVariable) {
    TestSupport::CAiChar actor;
    actor.SetHpOf(-5, 200);
    const std::string source = "GetHpRatio l1\nIsCurrentActor l2\nGetSelectedSkill l3\nEndSection\n";
    w.Local(1) = w.Local(2) = w.Local(3) = 77;
    ASSERT_EQ(RunSource(source), S_OK);
    EXPECT_EQ(w.Local(1), 77u);
    EXPECT_EQ(w.Local(2), 77u);
    EXPECT_EQ(w.Local(3), 77u);

    w.work.m_pCurrentChar = &actor;
    ASSERT_EQ(g_BattleCtrl.SetTurnOrNone(nullptr), S_OK);
    ASSERT_EQ(RunSource(source), S_OK);
    EXPECT_EQ(w.Local(1), 0u) << "negative HP counts as 0";
    EXPECT_EQ(w.Local(2), 0u);
    EXPECT_EQ(static_cast<LONG>(w.Local(3)), -1) << "no selected skill";
    actor.SetHpOf(150, 200);
    ASSERT_EQ(g_BattleCtrl.SetTurnOrNone(&actor), S_OK);
    ASSERT_EQ(RunSource(source), S_OK);
    EXPECT_EQ(w.Local(1), 75u);
    EXPECT_EQ(w.Local(2), 1u);
    actor.SetHpOf(10, 0);
    ASSERT_EQ(RunSource(source), S_OK);
    EXPECT_EQ(w.Local(1), 0u) << "no maximum";
    g_BattleCtrl.ResetAll();
}

}  // namespace
