// The sample's battle scripts of "bscp.arc" as the build made them, run label by label on the
// sample's data folder: the common script's opening words in the battle message window, and each
// fighter's motions, call-outs and last words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Initial/AppEnvironment.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/TextControl/FontTable.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Game/battlepart/battleSubTask/DrawBalloonName.h"
#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleMessage.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Game/battlepart/battlescript/BattleScript.h"
#include "Game/battlepart/battlescripthandler/BattleScriptCommandTable.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/CodePage.h"
#include "tests/support/BattleKit.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/RegistryText.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WindowUiKit.h"

namespace {

// The window world over the sample's data folder: its skins, fonts, battle pictures and
// variables; a battle task in sub-task slot 0 with the battle message window in slot 42, placed as
// the battle's set-up places it; a fighter whose script runs.
class SampleBattleScriptTest : public ::testing::Test {
protected:
    SampleBattleScriptTest() {
        const std::string data = (TestSupport::BinDir() / "data").string() + "/";
        const std::string folder = ui.dir.Path().string() + "/";
        ui.dir.Write("registry.reg", TestSupport::ProgramRegistryText(folder, data, folder));
        EXPECT_TRUE(ReadRegistrySettings());
        const std::u16string dataFolder(data.begin(), data.end());
        EXPECT_EQ(BuildFontTable(dataFolder.c_str()), S_OK);
        DWORD job = 0;
        EXPECT_EQ(AdvWindow::StartSkinInit(&job), S_OK);
        if (job) g_ThreadWorker.Wait(job);
        EXPECT_EQ(LoadBattleTextures(), S_OK);
        EXPECT_TRUE(ui.FrameUntilEvent([] { return IsBattleTextureSetLoaded(); }));
        EXPECT_EQ(CreateBattleTextures(), S_OK);
        EXPECT_EQ(LoadScenarioVariableDefs(), S_OK);
        EXPECT_EQ(globals.Init(VAR_MAX_GLOBALS, &g_GlobalVariableNames), S_OK);
        EXPECT_EQ(locals.Init(VAR_MAX_LOCALS, &g_LocalVariableNames), S_OK);

        battle = CreateTask(SRC_LOC, GetBattleSubTaskSlot(BATTLE_SUBTASK_BATTLE), u"battle");
        battle->SetMoveFunc(TaskDoneFunc, nullptr);
        EXPECT_TRUE(AddTaskToParent(ui.Root(), battle, 0));
        const UINT glyphs[] = {1024};
        const SBattleSubTaskPriority priority = GetBattleSubTaskPriority(BATTLE_SUBTASK_MESSAGE_WINDOW);
        const AdvWindow::SAdvWindowCreateParams params{
            priority.move, priority.draw, 1, glyphs, &g_UIControl, nullptr, AdvWindow::ADV_WINDOW_ITEM_ID, 0,
            AdvWindow::ADV_WINDOW_BATTLE_LINES, &g_BattleMessage.pack, AdvWindow::ADV_WINDOW_FACE_TEXTURE};
        CTaskInfo** window = GetBattleSubTaskSlot(BATTLE_SUBTASK_MESSAGE_WINDOW);
        EXPECT_EQ(AdvWindow::CreateWindowTask(window, battle, &params), S_OK);
        EXPECT_EQ(AdvWindow::SetSkinByName(*window, u"Battle"), S_OK);
        const POINT place{0, 463};
        const SIZE size{-1, -1};
        EXPECT_EQ(AdvWindow::SetWindowGeometry(*window, &place, &size), S_OK);

        g_BattleCtrl.ResetAll();
        SetBattleScriptPosition(BATTLE_SCRIPT_POSITION_EDGE, -1);
        EXPECT_EQ(script.Init(&globals, &locals, 0x8000, GetBattleScriptCommandTable(), BATTLE_SCRIPT_COMMAND_COUNT,
                              nullptr),
                  S_OK);
        fighter.PlaceOnScreen(400, 300);
    }
    ~SampleBattleScriptTest() override {
        script.Release();
        EndTask(battle);
        ui.Frame();
        ClearBattleTextures();
        TestSupport::ResetBattleQuadDraw();
        ReleaseScenarioVariableDefs();
        AdvWindow::ReleaseSkins();
        ReleaseFontTable();
        g_BattleCtrl.ResetAll();
    }

    // The label of the file runs to the end of its section with the fighter acting (or none).
    HRESULT RunLabel(const char16_t* file, const char16_t* label, CBattleChar* actor) {
        HRESULT hr = script.LoadAndStart(file);
        if (SUCCEEDED(hr)) hr = script.Goto(label, nullptr, false);
        if (FAILED(hr)) return hr;
        work.m_pCurrentChar = actor;
        hr = script.Run(battle, &work);
        work.m_pCurrentChar = nullptr;
        return hr;
    }
    static CTaskInfo* Balloon() { return GetBattleSubTask(BATTLE_SUBTASK_NAME_BALLOON); }
    static std::u16string BalloonText() {
        CWork_DrawBalloonName* work = nullptr;
        if (!Balloon() || FAILED(GetTaskWorkAs(Balloon(), &work))) return u"(none)";
        return work->m_Label.GetText();
    }
    DWORD& Rv() { return *locals.GetValuePtr(0); }

    TestSupport::CWindowUiWorld ui;
    CScenarioVariable globals;
    CScenarioVariable locals;
    CTaskInfo* battle = nullptr;
    CWork_Battle work;
    CBattleScript script;
    TestSupport::CPlacedFighter fighter;
};

// Every fighter's every label runs through; the ends and a chain call out in a balloon, a skill's
// call-out follows the skill in "rv", the motions are queued from the fighter's own animations.
TEST_F(SampleBattleScriptTest, EachFightersLabelsRunAndCallOutInBalloons) {
    const struct {
        const char16_t* file;
        const char* animation;
        DWORD skill;
        const char16_t* callOut;
        const char16_t* action;
        const char16_t* victory;
        const char16_t* lose;
    } fighters[] = {
        {u"BtlAkari", "Akari", 4, u"灯籠結界！", u"まだ消えない！",
         u"灯は、\n守りきったよ。", u"ごめん……\n灯が、消える……"},
        {u"BtlRen", "Ren", 11, u"一閃！", u"続けるぞ！", u"剣は、まだ折れちゃいない。",
         u"くそっ……ここまでか……"},
        {u"BtlSaku", "Saku", 21, u"薬草の露を！", u"わたしも！",
         u"みんな、けがはない？", u"薬が……足りない……"},
        {u"BtlWolf", "Wolf", 102, u"遠吠え", u"グルル……", u"ウォオオン！",
         u"キャウン……"},
        {u"BtlWarden", "Warden", 113, u"番人の盾", u"……", u"霧は、晴れぬ。",
         u"光が……\n霧を……"},
    };
    // The animation modes' labels and the skill's labels that only move the fighter.
    const char16_t* motions[] = {u"InESO",        u"InESO02",      u"WaitESO",          u"DefenceSkillESO",
                                 u"DamageESO",    u"DeadESO",      u"OffensiveESO",     u"DefensiveESO",
                                 u"WinESO",       u"ActiveSkillSetup", u"SkillStartESO", u"ActiveSkillHit"};
    for (const auto& f : fighters) {
        SCOPED_TRACE(std::string(f.animation));
        fighter.SetEditMode(BATTLE_MODE_SKILL);
        for (const char16_t* label : motions) {
            EXPECT_EQ(RunLabel(f.file, label, &fighter), S_OK);
            EXPECT_EQ(Balloon(), nullptr) << "a motion calls nothing out";
        }
        std::vector<std::string> queued;
        for (const SEsoCashNode* node = fighter.GetMode(BATTLE_MODE_SKILL)->GetFirstNode(); node; node = node->next)
            queued.push_back(Platform::Utf16ToUtf8(node->main->GetFileName()) + " " +
                             Platform::Utf16ToUtf8(node->main->GetComponentName()));
        const std::string file = std::string(f.animation) + ".eso ";
        // The bonus pose and a skill's start hold on the ready motion: a looping pose would never end,
        // and the cast must follow a held node to carry its target markers into the hit.
        EXPECT_EQ(queued, (std::vector<std::string>{file + "entrance", file + "entrance", file + "wait", file + "guard",
                                                    file + "hit", file + "fall", file + "ready", file + "guard",
                                                    file + "win", file + "ready", file + "hit"}));
        EXPECT_EQ(fighter.ResetMode(BATTLE_MODE_SKILL), S_OK);

        EXPECT_EQ(RunLabel(f.file, u"ActiveSkill", &fighter), S_OK);
        EXPECT_EQ(Balloon(), nullptr) << "no skill is selected: no call-out";
        Rv() = f.skill;
        EXPECT_EQ(RunLabel(f.file, u"SkillCall", &fighter), S_OK);
        EXPECT_EQ(BalloonText(), f.callOut);
        const struct {
            const char16_t* label;
            const char16_t* text;
        } balloons[] = {{u"Action", f.action}, {u"Victory", f.victory}, {u"Lose", f.lose}};
        for (const auto& b : balloons) {
            EXPECT_EQ(RunLabel(f.file, b.label, &fighter), S_OK);
            EXPECT_EQ(BalloonText(), b.text);
        }
        KillTask(Balloon());
        ui.Frame();
    }
}

// Every skill of the sample starts on the ready motion, held, and goes on to its own cast: the
// activation moves past the held node, and the cast it reaches carries the target markers.
TEST_F(SampleBattleScriptTest, EachSkillStartsHeldOnTheReadyMotionBeforeItsCast) {
    const struct {
        const char16_t* file;
        const char* animation;
        std::vector<DWORD> skills;
    } fighters[] = {
        {u"BtlAkari", "Akari", {1, 2, 3, 4, 5}},  {u"BtlRen", "Ren", {11, 12, 13, 14, 16}},
        {u"BtlSaku", "Saku", {21, 22, 23, 24, 25}},   {u"BtlWolf", "Wolf", {101, 102}},
        {u"BtlWarden", "Warden", {111, 112, 113}},
    };
    for (const auto& f : fighters) {
        for (DWORD id : f.skills) {
            SCOPED_TRACE(std::string(f.animation) + " skill " + std::to_string(id));
            SCharSkill skill{};
            skill.Init();
            skill.current.id = static_cast<decltype(skill.current.id)>(id);
            fighter.SetSelectedSkill(&skill);
            fighter.SetEditMode(BATTLE_MODE_SKILL);
            EXPECT_EQ(RunLabel(f.file, u"SkillStartESO", &fighter), S_OK);
            std::vector<std::string> queued;
            std::vector<bool> held;
            for (const SEsoCashNode* node = fighter.GetMode(BATTLE_MODE_SKILL)->GetFirstNode(); node;
                 node = node->next) {
                queued.push_back(Platform::Utf16ToUtf8(node->main->GetComponentName()));
                held.push_back((node->main->GetFlags() & BESO_HOLD) != 0);
            }
            EXPECT_EQ(queued, (std::vector<std::string>{"ready", "cast" + std::to_string(id)}));
            EXPECT_EQ(held, (std::vector<bool>{true, true}));
            fighter.SetSelectedSkill(nullptr);
            EXPECT_EQ(fighter.ResetMode(BATTLE_MODE_SKILL), S_OK);
        }
    }
}

// The opening: each of the party's words is typed into the battle message window and waits there
// for a click; the stage's line then goes on by itself.
TEST_F(SampleBattleScriptTest, TheCommonScriptOpensTheBattleInTheMessageWindow) {
    CTaskInfo* window = GetBattleSubTask(BATTLE_SUBTASK_MESSAGE_WINDOW);
    ASSERT_EQ(RunLabel(u"BtlCom", u"EM_Start", nullptr), 1);
    EXPECT_TRUE(AdvWindow::IsWindowShown(window));
    for (const DWORD line : {1u, 2u}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(g_BattleMessage.pack.GetMessageNumber(), line);
        EXPECT_TRUE(g_BattleMessage.pack.HasName());
        ASSERT_TRUE(ui.FrameUntilEvent([&] { return AdvWindow::IsTextComplete(window); }));
        ui.Frame();
        EXPECT_EQ(script.Run(battle, &work), 1);
        EXPECT_EQ(script.Run(battle, &work), 1) << "no click, no next words";
        ui.Press(INPUT_LEFT_CLICK);
        ui.Frame();
        EXPECT_EQ(script.Run(battle, &work), 1);
    }
    EXPECT_EQ(g_BattleMessage.pack.GetMessageNumber(), 3u) << "the stage's line follows";
    HRESULT hr = 1;
    ASSERT_TRUE(ui.FrameUntilEvent([&] { return (hr = script.Run(battle, &work)) != 1; }));
    EXPECT_EQ(hr, S_OK) << "the line went on by itself";
    EXPECT_EQ(RunLabel(u"BtlCom", u"EM_Start_BG", nullptr), S_OK) << "the stage names the field, no words";
}

// What the player sees of the opening: the battle message window along the bottom with the
// speaker's name on its plate and the words in it, and a fighter's balloon above the field.
TEST_F(SampleBattleScriptTest, TheScreenShowsTheMessageWindowWithItsNameAndABalloon) {
    CTaskInfo* window = GetBattleSubTask(BATTLE_SUBTASK_MESSAGE_WINDOW);
    ASSERT_EQ(RunLabel(u"BtlCom", u"EM_Start", nullptr), 1);
    ASSERT_TRUE(ui.FrameUntilEvent([&] { return AdvWindow::IsTextComplete(window); }));
    EXPECT_EQ(RunLabel(u"BtlAkari", u"Victory", &fighter), 1) << "the opening's click wait holds the balloon too";
    ASSERT_TRUE(ui.FrameUntilEvent([] { return IsBalloonShown(Balloon()); }));
    ui.Frame();
    const std::vector<DWORD> screen = ui.Screen();
    const auto bright = [](DWORD p) {
        return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
    };
    const auto dark = [](DWORD p) { return ((p >> 16) & 0xFF) < 60 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60; };
    const auto lit = [](DWORD p) { return (p & 0xFFFFFF) != 0; };

    // The window spans the screen's width from y 463 down; its words are bright on its first line.
    const RECT frame = TestSupport::PixelBounds(screen, {0, 400, 800, 600}, lit);
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.right, 800);
    EXPECT_LE(frame.top, 436) << "the name plate rises above the window";
    const RECT words = TestSupport::PixelBounds(screen, {0, 480, 800, 600}, bright);
    EXPECT_GE(words.left, 24);
    EXPECT_LE(words.top, 500);
    EXPECT_GT(words.right, words.left + 150) << "a line of about a dozen characters";
    EXPECT_LT(words.right, 400);
    EXPECT_LT(words.bottom, 530) << "one line";
    // The plate at the window's left end holds the name, bright at its middle.
    const RECT name = TestSupport::PixelBounds(screen, {36, 440, 188, 470}, bright);
    EXPECT_GT(name.left, 80);
    EXPECT_LT(name.right, 140);

    // The balloon: a white frame about index 0's place (550, 220) with two dark lines inside.
    const RECT balloon = TestSupport::PixelBounds(screen, {0, 0, 800, 400}, bright);
    EXPECT_GT(balloon.left, 450);
    EXPECT_LT(balloon.right, 660);
    EXPECT_GT(balloon.top, 180);
    EXPECT_LT(balloon.bottom, 270);
    const RECT text = TestSupport::PixelBounds(screen, {balloon.left + 4, balloon.top + 4, balloon.right - 4,
                                                        balloon.bottom - 4}, dark);
    EXPECT_GT(text.bottom - text.top, 30) << "two lines";
    EXPECT_GT(text.right - text.left, 80);
    // Nothing else is drawn over the field.
    EXPECT_EQ(TestSupport::PixelBounds(screen, {0, 0, 800, 180}, lit).right, -1);
}

}  // namespace
