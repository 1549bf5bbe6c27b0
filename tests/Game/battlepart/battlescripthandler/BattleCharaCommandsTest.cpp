// The battle script's commands on the acting fighter: motions queued into its edit mode (facing
// by the chain), the preload count, the selected skill's id; and the full-screen animation that
// the battle's draw task plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/SaveControl/LocalSave.h"
#include "Game/battlepart/battleSubTask/BattleCharESODraw.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlescripthandler/BattleScriptCommandTable.h"
#include "Lib/app/ExitError.h"
#include "Platform/win/CodePage.h"
#include "tests/support/BattleFighterKit.h"
#include "tests/support/BattleScriptKit.h"
#include "tests/support/EsoKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/TaskKit.h"

namespace {

using namespace TestSupport;

// 灯 on side 0, acting, with the skill mode (15) to edit.
class BattleCharaCommandsTest : public testing::Test {
protected:
    BattleCharaCommandsTest() {
        EXPECT_EQ(m_script.Init(&g_GlobalVariables, g_CurrentLocalVariables, 0x8000, GetBattleScriptCommandTable(),
                                BATTLE_SCRIPT_COMMAND_COUNT, nullptr),
                  S_OK);
        // Put can yield null, and a constructor cannot use ASSERT because that macro returns a
        // value-less statement. So the pointer is guarded here, and the tests assert it before
        // they use the fighter.
        m_actor = m_fighters.Put(0, 0, 0);
        if (m_actor) m_actor->SetEditMode(BATTLE_MODE_SKILL);
        // The commands find the acting fighter through this field; the tests set it to null to
        // play a script without one.
        m_work.m_pCurrentChar = m_actor;
    }
    ~BattleCharaCommandsTest() override { m_script.Release(); }

    // Runs the source (a file of a new name) from its start to its end.
    HRESULT Run(const std::string& source) {
        // A loaded file stays cached under its name, so reusing a name would run the earlier
        // source again. The counter gives BtlChara1, BtlChara2 and so on.
        const std::string name = "BtlChara" + std::to_string(++m_files);
        WriteBattleScript(m_fighters.cast.world.Dir(), name, source);
        const std::u16string wide(name.begin(), name.end());
        const HRESULT hr = m_script.LoadAndStart(wide.c_str());
        return FAILED(hr) ? hr : m_script.Run(&m_fighters.cast.task, &m_work);
    }
    // Gives a reference into the variables the script itself uses, so a test can both preset a
    // local and read what a command stored.
    DWORD& Local(DWORD n) { return *m_fighters.cast.locals.GetValuePtr(n); }
    CBattleESOCash* Skill() { return m_actor->GetMode(BATTLE_MODE_SKILL); }
    // The chain count becomes n: the actor heads a chain of its selected skill.
    void ChainTo(LONG n) {
        // Starting from cleared totals makes n calls of UpdateChain give a count of exactly n,
        // which the last line confirms. A failed ASSERT in here leaves only this helper, not the
        // test that called it.
        g_BattleCtrl.ResetTotals(true);
        ASSERT_EQ(g_BattleCtrl.SetTurnOrNone(m_actor), S_OK);
        m_actor->SetSelectedSkill(m_actor->GetGridSkill(0, 0));
        for (LONG i = 0; i < n; ++i)
            ASSERT_EQ(g_BattleCtrl.UpdateChain(), S_OK);
        ASSERT_EQ(g_BattleCtrl.GetChainCount(), n);
    }

    CBattleFighters m_fighters;
    CBattleChar* m_actor = nullptr;
    CWork_Battle m_work;
    CBattleScript m_script;

private:
    int m_files = 0;
};

// "file/component" and the switches of an animation: loop, hold, mirror, mirror XOR flip.
std::string Describe(const CBattleESO* animation) {
    if (!animation) return "<none>";
    const DWORD flags = animation->GetFlags();
    std::string text = Platform::Utf16ToUtf8(animation->GetFileName()) + "/" +
                       Platform::Utf16ToUtf8(animation->GetComponentName());
    if (flags & BESO_LOOP) text += "+loop";
    if (flags & BESO_HOLD) text += "+hold";
    if (flags & BESO_MIRROR) text += "+mirror";
    // This switch is separate from the mirror switch: a mirrored motion that is also turned by the
    // chain shows +mirror without +turned.
    if (flags & BESO_MIRROR_FLIP) text += "+turned";
    return text;
}

TEST_F(BattleCharaCommandsTest, EachGroupOfAMotionIsOneNodeOfTheEditModeTaggedForTheFighter) {
    ASSERT_NE(m_actor, nullptr);
    // Each group is five arguments: file, component, then the loop, hold and mirror values. Motion
    // makes one node per group, here cast1 and wait. MotionFollow takes groups in pairs, a main
    // and its follow-up: hit with win, then fall with a follow-up whose file is empty. That gives
    // four nodes, of which only the third has a second animation.
    ASSERT_EQ(Run("Motion \"Akari.eso\", \"cast1\", 0, 2, 0, \"Akari.eso\", \"wait\", 1, -1, 0\n"
                  "MotionFollow \"Akari.eso\", \"hit\", 0, 1, 0, \"Akari.eso\", \"win\", 1, 0, 1,"
                  " \"Akari.eso\", \"fall\", 0, 1, 0, \"\", \"guard\", 1, 0, 0\nEndSection\n"),
              S_OK);
    // The mode sits in the low 16 bits and the fighter's id above them: mode 15 of a fighter with
    // id 2 would give 15 + 131072 = 131087.
    const DWORD tag = BATTLE_MODE_SKILL + m_actor->GetId() * 65536u;
    std::vector<std::string> mains, seconds;
    for (const SEsoCashNode* node = Skill()->GetFirstNode(); node; node = node->next) {
        mains.push_back(Describe(node->main));
        seconds.push_back(Describe(node->second));
        EXPECT_EQ(node->main->GetOwnerTag(), tag);
        if (node->second) {
            EXPECT_EQ(node->second->GetOwnerTag(), tag);
        }
    }
    EXPECT_EQ(mains, (std::vector<std::string>{"Akari.eso/cast1+hold", "Akari.eso/wait+loop", "Akari.eso/hit+hold",
                                               "Akari.eso/fall+hold"}));
    EXPECT_EQ(seconds, (std::vector<std::string>{"<none>", "<none>", "Akari.eso/win+loop+mirror+turned", "<none>"}))
        << "a follow-up without a file is left out";
    EXPECT_EQ(Describe(Skill()->GetCurrentMain()), "Akari.eso/cast1+hold") << "the first node queued plays first";

    // Without an edit mode, or without an acting fighter, the motion only goes on.
    m_actor->SetEditMode(BATTLE_CHAR_MODES);
    ASSERT_EQ(Run("Motion \"Akari.eso\", \"guard\", 0, 0, 0\nSet l1, 7\nEndSection\n"), S_OK);
    m_work.m_pCurrentChar = nullptr;
    // The missing file does not matter here, because without an acting fighter the command
    // succeeds anyway; the same file fails the run further down, once there is a fighter and an
    // edit mode.
    ASSERT_EQ(Run("Motion \"Nowhere.eso\", \"guard\", 0, 0, 0\nSet l2, 7\nEndSection\n"), S_OK);
    EXPECT_EQ(Local(1), 7u);
    EXPECT_EQ(Local(2), 7u);
    std::vector<std::string> after;
    for (const SEsoCashNode* node = Skill()->GetFirstNode(); node; node = node->next)
        after.push_back(Describe(node->main));
    // Neither skipped motion may have reached the skill mode's list.
    EXPECT_EQ(after, mains);
    EXPECT_FALSE(HasExitError());

    // A motion whose file is missing fails the run.
    m_work.m_pCurrentChar = m_actor;
    m_actor->SetEditMode(BATTLE_MODE_WAIT);
    EXPECT_TRUE(FAILED(Run("Motion \"Nowhere.eso\", \"guard\", 0, 0, 0\nEndSection\n")));
    // Clears the error the failed load reported, so that it does not carry over into later tests.
    ResetExitErrorReport();
}

// Side 0 is drawn mirrored; a turned motion faces the other way.
TEST_F(BattleCharaCommandsTest, AnOddChainTurnsTheMotionUnlessTheSkillStaysOnItsSideOrAnActorWasInterrupted) {
    ASSERT_NE(m_actor, nullptr);
    // An odd chain turns the motion, so 1 and 3 do and 0 and 2 do not. The last two rows keep the
    // odd chain of 1 and show that the own-side flag or an interrupted actor each cancels the
    // turn.
    const struct {
        LONG chain;
        DWORD flags;
        bool interrupted;
        bool turned;
    } cases[] = {{0, 0, false, false},
                 {1, 0, false, true},
                 {2, 0, false, false},
                 {3, 0, false, true},
                 {1, BATTLE_CTRL_OWN_SIDE_SKILL, false, false},
                 {1, 0, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chain " << c.chain << " flags " << c.flags << " interrupted "
                                        << c.interrupted);
        ChainTo(c.chain);
        g_BattleCtrl.SetFlags(c.flags);
        g_BattleCtrl.SetInterruptedActor(c.interrupted ? m_fighters.Put(1, 0, 0, u"影狼_戦闘") : nullptr);
        // Motions are appended to the mode's list, so without this reset the first node would
        // still be the one from the previous case.
        ASSERT_EQ(m_actor->ResetMode(BATTLE_MODE_SKILL), S_OK);
        ASSERT_EQ(Run("Motion \"Akari.eso\", \"cast1\", 0, 1, 0\n"
                      "MotionFollow \"Akari.eso\", \"hit\", 0, 1, 1, \"Akari.eso\", \"win\", 0, 0, 0\nEndSection\n"),
                  S_OK);
        const SEsoCashNode* first = Skill()->GetFirstNode();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->next, nullptr);
        EXPECT_EQ(Describe(first->main), std::string("Akari.eso/cast1+hold") + (c.turned ? "+turned" : ""));
        // Side 0 is mirrored to begin with, so a turn takes the mirrored drawing away instead of
        // adding it.
        EXPECT_EQ((first->main->GetFlags() & BESO_DRAW_MIRRORED) != 0, !c.turned);
        // This motion asks for mirroring itself, which inverts the outcome: with chain 0 it is
        // turned, and with chain 1 the two cancel out.
        EXPECT_EQ(Describe(first->next->main), std::string("Akari.eso/hit+hold+mirror") + (c.turned ? "" : "+turned"));
        EXPECT_EQ(Describe(first->next->second), std::string("Akari.eso/win") + (c.turned ? "+turned" : ""));
        // The controller is global and would otherwise keep pointing at this fighter in the next
        // case and after the test.
        g_BattleCtrl.SetInterruptedActor(nullptr);
    }
    g_BattleCtrl.SetFlags(0);
}

TEST_F(BattleCharaCommandsTest, ThePreloadCountIsClampedAndTheSelectedSkillAnswersItsId) {
    ASSERT_NE(m_actor, nullptr);
    // Stored counts are held within 2 to 10: 1 and -3 rise to 2, 12 drops to 10, and 4 stays as
    // asked.
    const struct {
        LONG asked, stored;
    } counts[] = {{1, 2}, {2, 2}, {4, 4}, {10, 10}, {12, 10}, {-3, 2}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.asked);
        ASSERT_EQ(Run("PreloadCount " + std::to_string(c.asked) + "\nEndSection\n"), S_OK);
        EXPECT_EQ(Skill()->GetPreloadCount(), c.stored);
        EXPECT_EQ(m_actor->GetMode(BATTLE_MODE_WAIT)->GetPreloadCount(), 2) << "only the edit mode";
    }

    SCharSkill* skill = m_actor->GetGridSkill(1, 0);
    ASSERT_NE(skill, nullptr);
    m_actor->SetSelectedSkill(skill);
    // A preset value that shows the command really wrote the variable.
    Local(1) = 77;
    ASSERT_EQ(Run("GetSelectedSkill l1\nEndSection\n"), S_OK);
    EXPECT_EQ(Local(1), static_cast<DWORD>(skill->current.id));
    m_actor->SetSelectedSkill(nullptr);
    ASSERT_EQ(Run("GetSelectedSkill l1\nEndSection\n"), S_OK);
    // Locals are unsigned, so the -1 for no selected skill has to be cast back before comparing.
    EXPECT_EQ(static_cast<LONG>(Local(1)), -1);
}

// The battle's draw task in its slot under a task standing for the battle, with the battle's
// player made as the battle starts.
class BattleCharaAnimeTest : public BattleCharaCommandsTest {
protected:
    BattleCharaAnimeTest() {
        m_battle = m_tasks.Make("battle");
        EXPECT_EQ(g_BattleCtrl.BattleStart(), S_OK);
    }
    ~BattleCharaAnimeTest() override {
        // A test may have left no draw task, hence the check. Ending the task does not empty the
        // slot at once; frames are stepped until it is null, while the task world still exists.
        if (*m_slot) EndCharESODrawTask(*m_slot);
        EXPECT_TRUE(StepUntil([&] { return *m_slot == nullptr; }, [&] { m_tasks.controller->Frame(STaskFrameInput{.gameDelta = 16}); }));
    }
    std::string Playing() {
        const CTestESOPlay* player = g_BattleCtrl.GetEsoPlayer();
        const SEsoPart* part = player && player->IsLoaded() ? player->GetFileImage().m_pSelected : nullptr;
        return part ? Platform::Utf16ToUtf8(part->name) : "<none>";
    }

    CTaskWorld m_tasks;
    // Built from the fighters' folder, which is ready by now because the base class is constructed
    // first.
    CEsoWorld m_eso{m_fighters.cast.world.Dir().Path().string() + "/"};
    CTaskInfo* m_battle = nullptr;
    // Points at the slot itself, not at a task: the slot's content is null until a draw task is
    // created and again after it has ended.
    CTaskInfo** m_slot = GetBattleSubTaskSlot(BATTLE_SUBTASK_CHARA_DRAW);
};

TEST_F(BattleCharaAnimeTest, TheDrawTaskPlaysTheNamedAnimationAndWithoutItTheRunFails) {
    // This has to run before the draw task is created below, since the command needs that task to
    // play anything.
    EXPECT_EQ(Run("CharaAnime \"Akari.eso\", \"win\"\nEndSection\n"), E_INVALIDARG) << "no draw task";
    ResetExitErrorReport();
    ASSERT_EQ(CreateCharESODrawTask(m_battle, m_slot), S_OK);
    const struct {
        const char* source;
        const char* part;
    } cases[] = {{"CharaAnime \"Akari.eso\", \"win\"", "win"},
                 {"CharaAnime4 \"Ren.eso\", \"entrance\", \"\", \"\"", "entrance"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Local(1) = 0;
        // The Set after the animation shows that the script does not wait for it to finish.
        ASSERT_EQ(Run(std::string(c.source) + "\nSet l1, 5\nEndSection\n"), S_OK);
        EXPECT_EQ(Playing(), c.part);
        EXPECT_EQ(Local(1), 5u) << "the script goes on at once";
    }
    EXPECT_EQ(Run("CharaAnime \"Nowhere.eso\", \"win\"\nEndSection\n"), E_FAIL) << "a missing file";
    // The failed load also drops what was playing, so the entrance animation of the last case is
    // gone.
    EXPECT_EQ(Playing(), "<none>");
    ResetExitErrorReport();
}

}  // namespace
