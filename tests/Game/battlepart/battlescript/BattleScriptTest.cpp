// The battle script player: running, wrapping past the end, names, the file cache, calls and
// returns, skips and missing labels.
#include "Game/battlepart/battlescript/BattleScript.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/BattleScriptKit.h"
#include "tests/support/LogCapture.h"

namespace {

using TestSupport::CBattleScriptWorld;

// Exercises the battle script player through small scripts that each test writes into a throwaway
// world and opens with LoadAndStart. That call has to come first, because it picks the file and
// position that Run, Goto, Return and SkipUntil then work from. Outcomes are read back from the
// HRESULTs, the numbered locals, the end flag, the call depth and the captured log.
class BattleScriptTest : public ::testing::Test {
protected:
    CBattleScriptWorld w;
    // Refers into w, so w has to stay declared above it.
    CBattleScript& script = w.script;
};

TEST_F(BattleScriptTest, ReturnWithoutACallFailsWith0x80070103) {
    w.Write("BtlA", "Return\n");
    ASSERT_EQ(script.LoadAndStart(u"BtlA"), S_OK);
    EXPECT_EQ(script.Return(), MakeHr(0x80070103));
    // The same code must come out of a run, so the Return command passes the player's failure on
    // unchanged.
    EXPECT_EQ(w.Run(), MakeHr(0x80070103));
}

// The wrap ends the run; later runs do one command each until the file is started again.
TEST_F(BattleScriptTest, RunningPastTheEndWrapsEndsTheRunAndThenStepsOneCommandARun) {
    w.Write("BtlA", "Add l1, 1\nAdd l2, 1\n");
    ASSERT_EQ(script.LoadAndStart(u"BtlA"), S_OK);
    EXPECT_EQ(w.Run(), S_OK);
    EXPECT_TRUE(script.IsEnded());
    EXPECT_EQ(w.Local(1), 1u);
    EXPECT_EQ(w.Local(2), 1u);
    // The wrap left the position at the first command, so this run does only Add l1, 1: l1 goes
    // from 1 to 2 while l2 stays 1.
    EXPECT_EQ(w.Run(), S_OK);
    EXPECT_EQ(w.Local(1), 2u);
    EXPECT_EQ(w.Local(2), 1u) << "one command a run once ended";
    ASSERT_EQ(script.LoadAndStart(u"BtlA"), S_OK);
    EXPECT_FALSE(script.IsEnded());
}

TEST_F(BattleScriptTest, NamesOf128CharactersOpenAndLongerAreRefused) {
    const std::string name128 = "B" + std::string(127, 'x');
    w.Write(name128, "Nop\n");
    const std::u16string wide128(name128.begin(), name128.end());
    EXPECT_EQ(script.LoadAndStart(wide128.c_str()), S_OK);
    const std::u16string wide129 = wide128 + u"x";
    EXPECT_EQ(script.GetFile().Open(BATTLE_SCRIPT_ARCHIVE, wide129.c_str()), E_INVALIDARG);
}

TEST_F(BattleScriptTest, ALetterCaseOfAnOpenFileIsTheSameFileLoadedOnce) {
    w.Write("Btl", "Nop\n");
    ASSERT_EQ(script.LoadAndStart(u"Btl"), S_OK);
    ASSERT_EQ(script.LoadAndStart(u"BTL"), S_OK);
    EXPECT_EQ(script.GetFile().GetCachedCount(), 1u);
}

TEST_F(BattleScriptTest, CallsReturnAfterTheCallAcrossFilesAndTheStackIsBounded) {
    w.Write("BtlA", "Call ^back, \"sub\", \"BtlB\"\nSet l1, 7\nEndSection\n");
    // deep calls itself and has no Return, so every pass leaves one more entry on the call stack.
    w.Write("BtlB", "*sub\nSet l2, 5\nReturn\n*deep\nCall ^again, *deep\n");
    ASSERT_EQ(script.LoadAndStart(u"BtlA"), S_OK);
    EXPECT_EQ(w.Run(), S_OK);
    EXPECT_EQ(w.Local(2), 5u);
    EXPECT_EQ(w.Local(1), 7u) << "continues after the call";
    EXPECT_EQ(script.GetFile().GetCallDepth(), 0u);

    TestSupport::LogCapture log;
    ASSERT_EQ(script.Goto(u"deep", u"BtlB", false), S_OK);
    // Each run stops at its command limit first; the call stack stops at its own bound.
    for (int run = 0; run < 3 && !log.HasRecord("more than 1000 calls"); ++run)
        EXPECT_EQ(w.Run(), E_FAIL) << "a script calling itself stops";
    // The refused call adds no entry, so the depth rests exactly at the bound.
    EXPECT_EQ(script.GetFile().GetCallDepth(), BATTLE_SCRIPT_CALL_DEPTH);
    EXPECT_TRUE(log.HasRecord("more than 1000 calls"));
    EXPECT_TRUE(log.HasRecord("more than 1000 commands in one run"));
}

TEST_F(BattleScriptTest, SkipUntilWithoutAMatchStopsAtTheFirstCommandWithTheEndFlag) {
    w.Write("BtlA", "Set l1, 1\nCase 3\nSet l2, 2\n");
    ASSERT_EQ(script.LoadAndStart(u"BtlA"), S_OK);
    const BattleScriptCommandHandler first = script.GetFrameHandler();
    // No command in the table uses this handler, so the search cannot find a match.
    const BattleScriptCommandHandler none = [](CTaskInfo*, CWork_Battle*, CBattleScript*, bool*) -> HRESULT {
        return S_OK;
    };
    ASSERT_NE(script.GetFile().Step(nullptr, 2), nullptr);  // on the Case
    // The result is S_OK even though nothing matched, so a caller cannot tell from it alone.
    EXPECT_EQ(script.SkipUntil(none, nullptr), S_OK);
    EXPECT_TRUE(script.IsEnded());
    EXPECT_EQ(script.GetFrameHandler(), first);
    // The search went past the last command and wrapped, which leaves the player on the first
    // command again.
    EXPECT_EQ(script.GetFile().GetCurrentOffset(), 0u);
}

TEST_F(BattleScriptTest, AMissingLabelIsSilentWhenQuietAndShowsItsBoxOtherwise) {
    w.Write("BtlA", "Nop\n");
    ASSERT_EQ(script.LoadAndStart(u"BtlA"), S_OK);
    const std::string box = "シナリオファイル \"BtlA\" 内にラベル \"none\" が存在していません。";
    {
        // The inner scope ends this capture before the second one starts, so the quiet call's log
        // is judged alone.
        TestSupport::LogCapture log;
        EXPECT_EQ(script.Goto(u"none", nullptr, true), E_FAIL);
        EXPECT_FALSE(log.HasRecord(box));
    }
    TestSupport::LogCapture log;
    EXPECT_EQ(script.Goto(u"none", nullptr, false), E_FAIL);
    EXPECT_TRUE(log.HasRecord(box));
}

}  // namespace
