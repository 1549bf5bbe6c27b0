#include "Game/GameMenu/GameMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/GameMenu/MainMenu.h"
#include "Game/GameMenu/MenuBg.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/NameMap.h"
#include "Game/datachar/StdPartyInfo.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/ThreadMessage.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/GateJob.h"
#include "tests/support/LogLines.h"
#include "tests/support/SoundKit.h"
#include "tests/support/StatusScreenKit.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/VarDefsKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace GameMenu;
using TestSupport::CountLines;

// A status screen of the tests: it asks the frame to close in its first move.
STaskResult ClosingScreenMove(CTaskInfo* task) {
    STaskResultMsg message{task, STATUS_CODE_CLOSE, 0};
    if (task->GetParent()) task->GetParent()->SendMessage(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    return TASK_DONE;
}

HRESULT StartClosingScreen(DWORD, const StatusWindow::SStatusScreenStart& s) {
    return TestSupport::StartBareStatusScreen(s, ClosingScreenMove);
}

// Frames of the waits that no test looks into: the fades complete in few of them.
constexpr DWORD kFrameMs = 100;

std::vector<ESystemSe> Heard() {
    std::vector<ESystemSe> playing;
    for (DWORD i = 0; i < STATIC_SE_COUNT; ++i)
        if (IsStaticSePlaying(i)) playing.push_back(static_cast<ESystemSe>(i));
    StopStaticSe(STATIC_SE_ALL);
    return playing;
}

// The sample's party of three from their presets (booted before the window world takes the
// registry over); gd.arc, dc.arc and btg.arc in the window world's data folder; the menu's tables,
// the control guide, the system sounds and a variable "bTutorialOpen"; the status window's screens
// replaced by one that closes at once.
class GameMenuTest : public ::testing::Test {
protected:
    GameMenuTest() : booted(Boot(data, members)) {
        for (const char* archive : {"gd.arc", "dc.arc", "btg.arc"})
            EXPECT_TRUE(world.CopySampleArchive(archive)) << archive;
        EXPECT_EQ(LoadMenuImageIndexes(), S_OK);
        EXPECT_EQ(LoadControlGuideResources(), S_OK);
        EXPECT_TRUE(TestSupport::WriteVarArchive(world.dir.Path(), {{0, u"bTutorialOpen"}}));
        EXPECT_EQ(LoadScenarioVariableDefs(), S_OK);
        EXPECT_TRUE(TestSupport::StartTestSystemSounds(world.dir.Path()));
        StatusWindow::SetStatusScreenStarter(StartClosingScreen);
        SetParty({members[0], members[1], members[2]});
        // The presets' skills come marked new: announced by no test but the one about them.
        for (CCharData* member : members)
            if (member) SetNewMarks(member, false);
        MSG msg;
        PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE);  // the thread's queue
    }
    ~GameMenuTest() override {
        EndTask(entry);
        world.Frame();
        world.Frame();
        StatusWindow::SetStatusScreenStarter(nullptr);
        TestSupport::StopTestSystemSounds();
        ReleaseScenarioVariableDefs();
        g_UserControlGuide.Release();
        g_StdPartyInfo.Clear();
        g_SystemInf.SetInterfaceAnimation(true);
        ResetExitErrorReport();
        MSG msg;
        while (PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) {
        }
    }
    static bool Boot(TestSupport::CGameDataWorld& data, CCharData** members) {
        data.UseSampleArchive();
        EXPECT_EQ(data.Boot(), S_OK);
        const WCHAR* presets[] = {u"灯_序章", u"蓮_序章", u"朔_序章"};
        for (DWORD i = 0; i < 3; ++i)
            EXPECT_EQ(ApplyCharacterPreset(presets[i], &members[i]), S_OK);
        return !::testing::Test::HasFailure();
    }
    static void SetNewMarks(CCharData* member, bool on) {
        std::unique_ptr<void*[]> skills;
        ASSERT_EQ(member->GetOwnedSkills().GetValueArray(&skills), S_OK);
        for (DWORD n = 0; n < member->GetOwnedSkills().GetCount(); ++n)
            static_cast<SCharSkill*>(skills[n])->SetNew(on);
    }
    static void SetParty(std::initializer_list<CCharData*> party) {
        g_StdPartyInfo.Clear();
        DWORD slot = 0;
        for (CCharData* member : party)
            g_StdPartyInfo.SetMember(slot++, member);
    }
    HRESULT Open(DWORD flags) {
        const SGameMenuRequest request{&result, flags, nullptr};
        return StartGameMenu(&entry, nullptr, &request);
    }
    CTWrok_GameMenuInter* Inter() const { return entry ? dynamic_cast<CTWrok_GameMenuInter*>(entry->GetWork()) : nullptr; }
    CTWork_GameMenu* Root() const {
        CTWrok_GameMenuInter* inter = Inter();
        return inter && inter->m_pRoot ? dynamic_cast<CTWork_GameMenu*>(inter->m_pRoot->GetWork()) : nullptr;
    }
    CTWork_MainMenu* Menu() const {
        CTWork_GameMenu* root = Root();
        return root && root->m_pMainMenu ? dynamic_cast<CTWork_MainMenu*>(root->m_pMainMenu->GetWork()) : nullptr;
    }
    // Opened, up to the main menu waiting for a command.
    void OpenToMenu(DWORD flags) {
        ASSERT_EQ(Open(flags), S_OK);
        ASSERT_TRUE(world.FrameUntilEvent([&] { return Menu() && Menu()->m_Phase == MAIN_MENU_PHASE_COMMANDS; },
                                          kFrameMs))
            << "the main menu never waited for a command";
    }
    bool EntryAlive() const { return entry && (entry->GetStateFlags() & TASK_ALIVE); }
    // The button's decision as the control reports it.
    void Decide(WORD id) {
        CItem* item = Menu()->m_Buttons[id].item;
        ASSERT_NE(item, nullptr) << "no button " << id;
        const GsUIF::SUIFNotify decide{GsUIF::UIF_NOTIFY_DECIDE, item};
        Menu()->OnItemNotify(&decide);
    }
    // A notice of the main menu to the root.
    void MenuTells(DWORD code, DWORD value, const WCHAR* name = nullptr, const void* pointer = nullptr) {
        SGameMenuNotice notice{{Root()->m_pMainMenu, code, value}, name, pointer};
        Root()->m_pTask->SendMessage(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&notice));
    }
    std::vector<WORD> CommandIds() const {
        std::vector<WORD> ids;
        for (WORD id = 0; id < MENU_COMMANDS; ++id)
            if (Menu()->m_Buttons[id].item) ids.push_back(id);
        return ids;
    }

    using CItem = GsUIF::CItem;
    TestSupport::CGameDataWorld data;
    CCharData* members[3] = {};
    bool booted;
    TestSupport::CWindowUiWorld world;
    TestSupport::CTextFonts fonts;  // the skill notice's texts
    SGameMenuResult result{};
    CTaskInfo* entry = nullptr;
};

// ---- the entry and the root

TEST_F(GameMenuTest, AMissingRequestOrResultOrAPendingSceneIsRefusedAndTouchesNothing) {
    EXPECT_EQ(StartGameMenu(&entry, nullptr, nullptr), E_INVALIDARG);
    const SGameMenuRequest noResult{nullptr, 0, nullptr};
    EXPECT_EQ(StartGameMenu(&entry, nullptr, &noResult), E_INVALIDARG);
    EXPECT_EQ(entry, nullptr);
    ASSERT_EQ(Open(0x3), S_OK);
    ASSERT_NE(GetPendingSceneRoot(), nullptr);
    SGameMenuResult second{1, 77, 5, &second};
    const SGameMenuRequest request{&second, 0x3, nullptr};
    CTaskInfo* other = nullptr;
    EXPECT_EQ(StartGameMenu(&other, nullptr, &request), static_cast<HRESULT>(0x80040200));
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(second.code, 77u);
    EXPECT_EQ(second.value, 5u);
    EXPECT_EQ(second.pointer, &second);
}

// The capture for a save's thumbnail is taken once, by the entry, only with saving allowed; the
// word that reaches the root and the main menu has lost the capture bit then.
TEST_F(GameMenuTest, SavingAllowedCapturesOnceAndTheMenuSeesTheFlagsWithoutTheCaptureBit) {
    const struct {
        DWORD flags;
        bool captured;
        DWORD menuFlags;
    } rows[] = {{0x10000003, true, 0x3}, {0x10000002, false, 0x10000002}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flags);
        g_SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE].Release();
        result = SGameMenuResult{0, 9, 9, nullptr};
        ASSERT_NO_FATAL_FAILURE(OpenToMenu(row.flags));
        EXPECT_EQ(result.code, 0u);
        EXPECT_EQ(result.value, 0u);
        EXPECT_EQ(g_SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE].GetWidth() != 0, row.captured);
        EXPECT_EQ(Root()->m_Flags, row.menuFlags);
        EXPECT_EQ(Menu()->m_Flags, row.menuFlags);
        world.Press(INPUT_CANCEL);
        ASSERT_TRUE(world.FrameUntilEvent([&] { return !EntryAlive(); }, kFrameMs));
        EXPECT_EQ(result.code, GAME_MENU_CLOSED);
        world.Frame();
    }
}

TEST_F(GameMenuTest, SkillsMarkedNewAreAnnouncedFirstAndOnceTheirMarksCleared) {
    DWORD marked = 0;
    for (CCharData* member : members) {
        std::unique_ptr<void*[]> skills;
        ASSERT_EQ(member->GetOwnedSkills().GetValueArray(&skills), S_OK);
        ASSERT_GT(member->GetOwnedSkills().GetCount(), 0u);
        static_cast<SCharSkill*>(skills[0])->SetNew(true);
        for (DWORD n = 0; n < member->GetOwnedSkills().GetCount(); ++n)
            marked += (static_cast<SCharSkill*>(skills[n])->flags & SKILL_FLAG_NEW) != 0;
    }
    const auto countMarked = [&] {
        DWORD count = 0;
        for (CCharData* member : members) {
            std::unique_ptr<void*[]> skills;
            member->GetOwnedSkills().GetValueArray(&skills);
            for (DWORD n = 0; n < member->GetOwnedSkills().GetCount(); ++n)
                count += (static_cast<SCharSkill*>(skills[n])->flags & SKILL_FLAG_NEW) != 0;
        }
        return count;
    };
    const std::string line = "game menu : " + std::to_string(marked) + " new skills";
    // The notice comes before the main menu; cancel closes it.
    const auto openCountingNotices = [&](bool* noticed) {
        ASSERT_EQ(Open(0x3), S_OK);
        ASSERT_TRUE(world.FrameUntilEvent(
            [&] {
                if (Root() && Root()->m_pNotice) {
                    *noticed = true;
                    EXPECT_EQ(Menu(), nullptr) << "the main menu waits for the notice";
                    world.Press(INPUT_CANCEL);
                }
                return Menu() && Menu()->m_Phase == MAIN_MENU_PHASE_COMMANDS;
            },
            kFrameMs));
    };
    bool noticed = false;
    ASSERT_NO_FATAL_FAILURE(openCountingNotices(&noticed));
    EXPECT_TRUE(noticed);
    EXPECT_EQ(CountLines(world.log, line), 1u);
    EXPECT_EQ(countMarked(), 0u);
    EXPECT_TRUE(Root()->m_NewSkills.empty());
    world.Press(INPUT_CANCEL);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return !EntryAlive(); }, kFrameMs));
    world.Frame();
    noticed = false;
    ASSERT_NO_FATAL_FAILURE(openCountingNotices(&noticed));
    EXPECT_FALSE(noticed) << "nothing to announce the second time";
    EXPECT_EQ(CountLines(world.log, "new skills"), 1u);
}

// In 1 ms frames: with interface animation off the waits of phases 5 and 8 take a single frame and
// the overlay is at once opaque or clear; phase 3 still waits for the menu image, held here by a
// job in front of it on the worker.
TEST_F(GameMenuTest, WithoutInterfaceAnimationTheWaitsTakeAFrameButTheImagesAreAwaited) {
    for (const bool animation : {true, false}) {
        SCOPED_TRACE(animation);
        g_SystemInf.SetInterfaceAnimation(animation);
        std::atomic<bool> open{false};
        DWORD gate = 0;
        ASSERT_EQ(PostThreadJob(&gate, new TestSupport::CGateJob(&open), 0), S_OK);
        ASSERT_EQ(Open(0x3), S_OK);
        ASSERT_TRUE(world.FrameUntil([&] { return Root() && Root()->m_Phase == GAME_MENU_PHASE_IMAGES; }, 20, 1));
        for (int i = 0; i < 150; ++i)
            world.Frame(1);
        EXPECT_EQ(Root()->m_Phase, GAME_MENU_PHASE_IMAGES) << "waits for the menu image";
        open = true;
        ASSERT_TRUE(world.FrameUntilEvent([&] { return Root()->m_Phase == GAME_MENU_PHASE_FADE_IN; }, 1));
        int fadeFrames = 0;
        while (Root()->m_Phase == GAME_MENU_PHASE_FADE_IN && fadeFrames < 500) {
            world.Frame(1);
            ++fadeFrames;
        }
        EXPECT_EQ(fadeFrames == 1, !animation) << fadeFrames << " frames of fading in";
        EXPECT_EQ(Root()->m_OverlayAlpha, 255);
        ASSERT_TRUE(world.FrameUntilEvent([&] { return Menu() && Menu()->m_Phase == MAIN_MENU_PHASE_COMMANDS; },
                                          kFrameMs));
        world.Press(INPUT_CANCEL);
        ASSERT_TRUE(world.FrameUntil([&] { return Root()->m_Phase == GAME_MENU_PHASE_FADE_OUT; }, 400, 10));
        world.Frame(1);
        EXPECT_EQ(Root()->m_OverlayAlpha == 0, !animation) << "the fade out's first frame";
        ASSERT_TRUE(world.FrameUntilEvent([&] { return !EntryAlive(); }, kFrameMs));
        EXPECT_EQ(QueryThreadJob(gate), S_OK);
        world.Frame();
    }
}

// Load, title, scene selection and the tutorial leave through phase 19: the entry writes the
// result and ends the root at once, never through the closing phases 7 and 8.
TEST_F(GameMenuTest, TerminalCommandsLeaveWithoutTheClosingPhases) {
    const WCHAR* name = u"rm";
    const WCHAR* label = u"チュートリアル";
    const struct {
        const char* what;
        DWORD notice;
        DWORD value;
        DWORD code;
        DWORD_PTR resultValue;
        const void* pointer;
    } rows[] = {
        {"load", MENU_NOTICE_LOAD, 3, GAME_MENU_LOAD, 3, nullptr},
        {"title", MENU_NOTICE_TITLE, 0, GAME_MENU_TITLE, 0, nullptr},
        {"scene selection", MENU_NOTICE_SCENE_SELECT, 0, GAME_MENU_SCENE_SELECTION, 0, nullptr},
        {"tutorial", MENU_NOTICE_JUMP, 0, GAME_MENU_JUMP, reinterpret_cast<DWORD_PTR>(name), label},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(OpenToMenu(0x3));
        MenuTells(row.notice, row.value, row.notice == MENU_NOTICE_JUMP ? name : nullptr,
                  row.notice == MENU_NOTICE_JUMP ? label : nullptr);
        bool closing = false;
        ASSERT_TRUE(world.FrameUntilEvent([&] {
            if (CTWork_GameMenu* root = Root())
                closing |= root->m_Phase == GAME_MENU_PHASE_CLOSE || root->m_Phase == GAME_MENU_PHASE_FADE_OUT;
            return !EntryAlive();
        }, kFrameMs));
        EXPECT_FALSE(closing);
        EXPECT_EQ(result.code, row.code);
        EXPECT_EQ(result.value, row.resultValue);
        if (row.pointer) {
            EXPECT_EQ(result.pointer, row.pointer);
        }
        world.Frame();
    }
}

// How the root reopens the main menu after the status window, by the screen it left on.
TEST_F(GameMenuTest, TheRememberedScreenDecidesHowTheMainMenuReopens) {
    const struct {
        DWORD screen;
        DWORD preselected;
        DWORD mode;
        DWORD focused;
    } rows[] = {
        {STATUS_SCREEN_SKILL, 1, MENU_MODE_SKILL_MEMBER, 0},
        {STATUS_SCREEN_CHARA, 1, MENU_MODE_STATUS_MEMBER, 0},
        {STATUS_SCREEN_DECK_PARTY, MENU_NO_PRESELECTION, MENU_MODE_DECK, MENU_CMD_DECK},
        {STATUS_SCREEN_DECK, MENU_NO_PRESELECTION, MENU_MODE_COMMANDS, 0},
        {STATUS_SCREEN_ENEMY, MENU_NO_PRESELECTION, MENU_MODE_COMMANDS, 0},
    };
    ASSERT_NO_FATAL_FAILURE(OpenToMenu(0x3));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.screen);
        KillTask(Root()->m_pMainMenu);
        world.Frame();
        ASSERT_EQ(Root()->m_pMainMenu, nullptr);
        Root()->m_Remembered = row.screen;
        Root()->m_Chosen = 1;
        ASSERT_EQ(Root()->OpenMainMenu(), S_OK);
        EXPECT_EQ(Menu()->m_Preselected, row.preselected);
        EXPECT_EQ(Menu()->m_Mode, row.mode);
        EXPECT_EQ(Menu()->m_Focused, row.focused);
        EXPECT_EQ(Root()->m_Chosen, GAME_MENU_NO_MEMBER);
        EXPECT_EQ(Root()->m_Remembered, GAME_MENU_NO_SCREEN);
    }
}

// The status command end to end: member 1 chosen, the status window opened on the character
// screen under the root, and on its close the main menu back in member selection on member 1.
TEST_F(GameMenuTest, BackFromTheStatusWindowTheMenuChoosesTheSameMemberAgain) {
    ASSERT_NO_FATAL_FAILURE(OpenToMenu(0x3));
    ASSERT_NO_FATAL_FAILURE(Decide(MENU_CMD_STATUS));
    ASSERT_TRUE(world.FrameUntil([&] { return Menu()->m_Phase == MAIN_MENU_PHASE_MEMBER_WAIT; }));
    EXPECT_TRUE(Menu()->m_Buttons[MENU_PARTY_BUTTON_FIRST].item->HasFocus()) << "the first member first";
    ASSERT_NO_FATAL_FAILURE(Decide(MENU_PARTY_BUTTON_FIRST + 1));
    // The root opens the window only once the first main menu has gone, so a main menu waiting for
    // a member after that is the reopened one (a new work may well take the old one's address).
    ASSERT_TRUE(world.FrameUntilEvent([&] { return Root()->m_pStatus != nullptr; }, kFrameMs));
    ASSERT_TRUE(world.FrameUntilEvent([&] { return Menu() && Menu()->m_Phase == MAIN_MENU_PHASE_MEMBER_WAIT; },
                                      kFrameMs));
    EXPECT_EQ(Menu()->m_Mode, MENU_MODE_STATUS_MEMBER);
    EXPECT_EQ(Menu()->m_Preselected, MENU_NO_PRESELECTION) << "dropped once focused";
    ASSERT_NE(Menu()->m_Buttons[MENU_PARTY_BUTTON_FIRST + 1].item, nullptr);
    EXPECT_TRUE(Menu()->m_Buttons[MENU_PARTY_BUTTON_FIRST + 1].item->HasFocus());
    EXPECT_EQ(CountLines(world.log, "status window : closed on screen 1"), 1u);
}

// The status images' jobs, started at the opening, are collected by the root while no screen asks
// for them: shutdown drops every job record before the tasks go, and a job id kept past that would
// be removed as an unknown one when the menu goes.
TEST_F(GameMenuTest, TheStatusImageJobsAreCollectedSoShutdownFindsNoneLeft) {
    ASSERT_NO_FATAL_FAILURE(OpenToMenu(0x3));
    ASSERT_EQ(WaitThreadJob(THREAD_JOB_ALL), S_OK);
    world.Frame();
    EXPECT_EQ(Root()->m_StatusImages.GetWindowJob(), StatusWindow::STATUS_NO_JOB);
    EXPECT_EQ(Root()->m_StatusImages.GetPortraitJob(), StatusWindow::STATUS_NO_JOB);
    g_ThreadWorker.RemoveAll();
    world.Press(INPUT_CANCEL);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return !EntryAlive(); }, kFrameMs));
    world.Frame();
    EXPECT_EQ(CountLines(world.log, "unknown job id"), 0u);
}

TEST_F(GameMenuTest, APartyWithGapsIsCompactedAtOpening) {
    SetParty({nullptr, members[1], nullptr});
    g_StdPartyInfo.SetMember(2, members[2]);
    ASSERT_NO_FATAL_FAILURE(OpenToMenu(0x3));
    EXPECT_EQ(g_StdPartyInfo.GetMember(0), members[1]);
    EXPECT_EQ(g_StdPartyInfo.GetMember(1), members[2]);
    EXPECT_EQ(g_StdPartyInfo.GetMember(2), nullptr);
}

TEST_F(GameMenuTest, FinishOutsideTheResultPhaseIsRefusedAndTheRootStays) {
    ASSERT_NO_FATAL_FAILURE(OpenToMenu(0x3));
    EXPECT_EQ(EndGameMenuRoot(Inter()->m_pRoot, 1), static_cast<HRESULT>(0x8000000A));
    world.Frame();
    ASSERT_NE(Root(), nullptr);
    EXPECT_TRUE(Inter()->m_pRoot->GetStateFlags() & TASK_ALIVE);
}

// ---- the main menu

TEST_F(GameMenuTest, TheCommandListFollowsTheFlagsAndTheTutorialVariable) {
    const struct {
        const char* what;
        DWORD flags;
        DWORD tutorial;
        std::vector<WORD> ids;
        bool rowButtons;
        INT sceneLabelY;
    } rows[] = {
        {"a game", 0x3, 0, {0, 1, 2, 3, 5, 6, 7, 8, 10, 11}, true, 0},
        {"a game with the tutorial open", 0x3, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11}, true, 0},
        {"battle preparation", 0x13, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}, true, 0},
        {"scene selection play", 0x20, 1, {7, 8, 9, 10, 11}, false, 398},
        {"tutorial play", 0x40, 1, {7, 8, 9, 10, 11}, true, 672},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DWORD* tutorial = GetScenarioVariable(u"bTutorialOpen");
        ASSERT_NE(tutorial, nullptr);
        *tutorial = row.tutorial;
        ASSERT_NO_FATAL_FAILURE(OpenToMenu(row.flags));
        EXPECT_EQ(CommandIds(), row.ids);
        EXPECT_EQ(Menu()->m_Buttons[MENU_ROW_BUTTON_FIRST].item != nullptr, row.rowButtons);
        if (row.sceneLabelY) {
            EXPECT_EQ(Menu()->m_Buttons[MENU_CMD_SCENE_SELECT].labels[0].srcY, row.sceneLabelY);
            EXPECT_EQ(Menu()->m_Focused, MENU_CMD_SCENE_SELECT);
        }
        KillTask(entry);
        world.Frame();
        world.Frame();
    }
}

// In battle preparation the cancel key and the right button leave the menu open; the guide
// offers the decide key alone.
TEST_F(GameMenuTest, InBattlePreparationCancelDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenToMenu(0x13));
    EXPECT_EQ(g_UserControlGuide.GetEntryCount(), 1u);
    for (const ULONGLONG key : {INPUT_CANCEL, INPUT_RIGHT_CLICK}) {
        world.Press(key);
        for (int i = 0; i < 20; ++i)
            world.Frame();
        EXPECT_EQ(Menu()->m_Phase, MAIN_MENU_PHASE_COMMANDS);
    }
    EXPECT_TRUE(EntryAlive());
}

TEST_F(GameMenuTest, AGreyedCommandPlaysTheRefusalAndStays) {
    const struct {
        const char* what;
        DWORD flags;
        bool emptyParty;
        WORD id;
    } rows[] = {
        {"save without saving", 0x2, false, MENU_CMD_SAVE},
        {"load without loading", 0x1, false, MENU_CMD_LOAD},
        {"status of an empty party", 0x3, true, MENU_CMD_STATUS},
        {"deck of an empty party", 0x3, true, MENU_CMD_DECK},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.emptyParty) g_StdPartyInfo.Clear();
        ASSERT_NO_FATAL_FAILURE(OpenToMenu(row.flags));
        EXPECT_TRUE(Menu()->m_Buttons[row.id].greyed);
        Heard();
        ASSERT_NO_FATAL_FAILURE(Decide(row.id));
        world.Frame();
        EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_REFUSED});
        EXPECT_EQ(Menu()->m_Phase, MAIN_MENU_PHASE_COMMANDS);
        KillTask(entry);
        world.Frame();
        world.Frame();
    }
}

// With its confirmation switched off the screen-mode query answers yes at once: the switch is
// posted to the main window and the menu stays; the question names the other mode.
TEST_F(GameMenuTest, TheScreenModeQueryNamesTheOtherModeAndYesPostsTheSwitch) {
    g_SystemInf.SetConfirm(17, false);
    for (const bool windowed : {true, false}) {
        SCOPED_TRACE(windowed);
        g_SystemInf.SetWindowed(windowed);
        ASSERT_NO_FATAL_FAILURE(OpenToMenu(0x3));
        ASSERT_NO_FATAL_FAILURE(Decide(MENU_CMD_SCREEN));
        ASSERT_TRUE(world.FrameUntil([&] { return Menu()->m_Phase == MAIN_MENU_PHASE_COMMANDS; }));
        EXPECT_EQ(CountLines(world.log, windowed ? "フルスクリーン表示に切り替えます" : "ウィンドウ表示に切り替えます"), 1u);
        MSG msg{};
        EXPECT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), WM_APP, WM_APP, PM_REMOVE));
        EXPECT_TRUE(EntryAlive());
        KillTask(entry);
        world.Frame();
        world.Frame();
    }
    g_SystemInf.SetWindowed(true);
    g_SystemInf.SetConfirm(17, true);
}

// In 1 ms frames the 200 ms fade to the scene selection runs its course, unless a key ends it.
TEST_F(GameMenuTest, AKeyDuringTheSceneSelectionsFadeEndsIt) {
    g_SystemInf.SetConfirm(11, false);
    for (const bool key : {false, true}) {
        SCOPED_TRACE(key);
        ASSERT_NO_FATAL_FAILURE(OpenToMenu(0x20));
        ASSERT_NO_FATAL_FAILURE(Decide(MENU_CMD_SCENE_SELECT));
        ASSERT_TRUE(world.FrameUntil([&] { return Menu()->m_Phase == MAIN_MENU_PHASE_SCENE_FADE_WAIT; }, 20, 1));
        if (key) world.Press(INPUT_DECIDE);
        int frames = 0;
        ASSERT_TRUE(world.FrameUntil([&] { return ++frames, !EntryAlive(); }, 1000, 1));
        EXPECT_EQ(frames < 20, key) << frames << " frames";
        EXPECT_EQ(result.code, GAME_MENU_SCENE_SELECTION);
        world.Frame();
    }
    g_SystemInf.SetConfirm(11, true);
}

// With their confirmations switched off: in tutorial play the scene-selection command asks to end
// the tutorial and leaves as the scene selection does; the tutorial command jumps into its scenario.
TEST_F(GameMenuTest, TheSceneSelectionCommandEndsTheTutorialInItsPlace) {
    const struct {
        const char* what;
        DWORD flags;
        WORD id;
        DWORD confirm;
        const char* question;
        DWORD code;
        const char16_t* name;
    } rows[] = {
        {"scene selection play", 0x20, MENU_CMD_SCENE_SELECT, 11, "シーン選択に戻ります", GAME_MENU_SCENE_SELECTION, nullptr},
        {"tutorial play", 0x40, MENU_CMD_SCENE_SELECT, 22, "チュートリアルを終了します", GAME_MENU_SCENE_SELECTION, nullptr},
        {"a game with the tutorial open", 0x3, MENU_CMD_TUTORIAL, 21, "チュートリアルを開始します", GAME_MENU_JUMP, u"rm"},
    };
    DWORD* tutorial = GetScenarioVariable(u"bTutorialOpen");
    ASSERT_NE(tutorial, nullptr);
    *tutorial = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        g_SystemInf.SetConfirm(row.confirm, false);
        ASSERT_NO_FATAL_FAILURE(OpenToMenu(row.flags));
        ASSERT_NO_FATAL_FAILURE(Decide(row.id));
        ASSERT_TRUE(world.FrameUntilEvent([&] { return !EntryAlive(); }, kFrameMs));
        g_SystemInf.SetConfirm(row.confirm, true);
        EXPECT_EQ(CountLines(world.log, row.question), 1u);
        EXPECT_EQ(result.code, row.code);
        if (row.name) {
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(result.value)), row.name);
        }
        world.Frame();
    }
}

TEST_F(GameMenuTest, ARowButtonSetsTheMembersRowAndItsMark) {
    ASSERT_NO_FATAL_FAILURE(OpenToMenu(0x3));
    EXPECT_EQ(Menu()->UpdateRowMarks(3), E_INVALIDARG);
    const WORD id = MENU_ROW_BUTTON_FIRST + 3 * 1 + 2;
    ASSERT_NO_FATAL_FAILURE(Decide(id));
    world.Frame();
    EXPECT_EQ(members[1]->GetArea(), 2);
    for (WORD r = 0; r < 3; ++r)
        EXPECT_EQ(Menu()->m_Buttons[MENU_ROW_BUTTON_FIRST + 3 + r].marked, r == 2) << "row " << r;
    KillTask(entry);
    world.Frame();
    world.Frame();
    SetParty({members[0]});
    ASSERT_NO_FATAL_FAILURE(OpenToMenu(0x3));
    EXPECT_EQ(Menu()->UpdateRowMarks(1), E_FAIL) << "no member 1";
    EXPECT_EQ(Menu()->m_Buttons[MENU_ROW_BUTTON_FIRST + 3].item, nullptr);
}

}  // namespace
