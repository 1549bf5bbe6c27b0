#include "Game/GameMenu/NewSkillNotify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/TaskSystem/TaskController.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Game/datachar/CharDataManager.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/AiBattleChar.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace GameMenu;

SCharSkill Skill(const std::u16string& name) {
    SCharSkill skill;
    skill.Init();
    name.copy(skill.current.name, DATA_TEXT_UNITS - 1);
    skill.current.attack = 20;
    skill.current.maxUses = 2;
    skill.base = skill.current;
    skill.uses = 2;
    return skill;
}

// The sample's Akari and Ren, booted before the window world takes the registry over; gd.arc in
// the window world's data folder, the status-window images loading; the quit confirmation a
// resting task the test ends itself.
class NewSkillNotifyTest : public ::testing::Test {
protected:
    bool BootParty() {
        data.UseSampleArchive();
        EXPECT_EQ(data.Boot(), S_OK);
        EXPECT_EQ(ApplyCharacterPreset(u"灯_序章", &akari), S_OK);
        EXPECT_EQ(ApplyCharacterPreset(u"蓮_序章", &ren), S_OK);
        return akari && ren;
    }
    void SetUp() override {
        ASSERT_NE(akari, nullptr);
        ASSERT_NE(ren, nullptr);
        ASSERT_TRUE(world.CopySampleArchive("gd.arc"));
        const DWORD portraits[4] = {0, 1, 2, 3};
        ASSERT_EQ(images.StartLoad(portraits, true), S_OK);
        g_pTaskController->SetQuitQueryHandler([](CTaskInfo** slot, DWORD*) {
            const SChildTaskDesc desc{.what = u"test modal", .move = TaskDoneFunc};
            return CreateChildTask<ITaskWork>(SRC_LOC, slot, desc, nullptr);
        });
        ResetExitErrorReport();
    }
    ~NewSkillNotifyTest() override {
        if (task) EndTask(task);
        world.Frame();
        images.Release();
        ResetExitErrorReport();
    }
    void Start(const CNewSkillList& list) {
        ASSERT_EQ(StartNewSkillNotify(&task, nullptr, 0, 10, &decision, &images, &list), S_OK);
        ASSERT_EQ(GetTaskWorkAs(task, &work), S_OK);
        phases.clear();
    }
    // Frames until the phase, noting each phase seen on the way.
    bool ReachesPhase(DWORD phase) {
        return world.FrameUntilEvent([&] {
            if (!task) return false;
            if (phases.empty() || phases.back() != work->m_Phase) phases.push_back(work->m_Phase);
            return work->m_Phase == phase || HasExitError();
        }) && !HasExitError();
    }
    int Seen(DWORD phase) const { return static_cast<int>(std::count(phases.begin(), phases.end(), phase)); }
    // The member's line as the screen shows it: lit pixels of its box, row by row.
    std::vector<DWORD> MemberLine() {
        world.Frame();
        const std::vector<DWORD> screen = world.Screen();
        std::vector<DWORD> line;
        for (INT y = 261; y < 301; ++y)
            for (INT x = 139; x < 651; ++x)
                line.push_back(screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF);
        return line;
    }

    TestSupport::CGameDataWorld data;
    CCharData* akari = nullptr;
    CCharData* ren = nullptr;
    bool booted = BootParty();
    TestSupport::CWindowUiWorld world;
    TestSupport::CTextFonts fonts;
    StatusWindow::CStatusWindowResource images;
    BYTE decision = 0xFF;
    CTaskInfo* task = nullptr;
    CTWork_NewSkillNotify* work = nullptr;
    std::vector<DWORD> phases;
};

}  // namespace

// Three skills are three passes of the button within one fade-in and one fade-out of the window;
// each member's entry brings that member's line, decided by the decide key (0 stored).
TEST_F(NewSkillNotifyTest, ThreeSkillsAreThreePassesInOneWindow) {
    EXPECT_EQ(StartNewSkillNotify(&task, nullptr, 0, 10, &decision, &images, nullptr), E_INVALIDARG);
    SCharSkill spark = Skill(u"火花"), gale = Skill(u"疾風"), flame = Skill(u"灯火");
    ASSERT_NO_FATAL_FAILURE(Start({{akari, &spark}, {ren, &gale}, {akari, &flame}}));
    EXPECT_FALSE(task->GetStateFlags() & TASK_SHOWN) << "hidden until it is ready";
    std::vector<std::vector<DWORD>> lines;
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_TRUE(ReachesPhase(NEW_SKILL_NOTIFY_WAIT)) << "pass " << pass;
        EXPECT_EQ(work->m_Button.x, NEW_SKILL_BUTTON_REST.x);
        EXPECT_EQ(work->m_ButtonAlpha, 255);
        EXPECT_EQ(work->m_List.size(), 3u - pass);
        lines.push_back(MemberLine());
        world.Press(INPUT_DECIDE);
        world.Frame();
    }
    ASSERT_TRUE(world.FrameUntilEvent([&] {
        if (task && (phases.empty() || phases.back() != work->m_Phase)) phases.push_back(work->m_Phase);
        return task == nullptr;
    }));
    EXPECT_EQ(Seen(NEW_SKILL_NOTIFY_FADE_IN), 1);
    EXPECT_EQ(Seen(NEW_SKILL_NOTIFY_SLIDE_IN), 3);
    EXPECT_EQ(Seen(NEW_SKILL_NOTIFY_SLIDE_OUT), 3);
    EXPECT_EQ(Seen(NEW_SKILL_NOTIFY_FADE_OUT), 1);
    EXPECT_EQ(decision, 0);
    EXPECT_NE(lines[0], lines[1]) << "Ren's line replaced Akari's";
    EXPECT_EQ(lines[0], lines[2]) << "and Akari's came back";
}

// A right click during the first skill closes the notice at once with 1 stored, leaving the other
// two unshown; presses are ignored while the quit confirmation is open.
TEST_F(NewSkillNotifyTest, CancelDuringTheFirstDropsTheRest) {
    SCharSkill spark = Skill(u"火花"), gale = Skill(u"疾風"), flame = Skill(u"灯火");
    ASSERT_NO_FATAL_FAILURE(Start({{akari, &spark}, {ren, &gale}, {ren, &flame}}));
    ASSERT_TRUE(ReachesPhase(NEW_SKILL_NOTIFY_WAIT));
    g_pTaskController->RequestQuitQuery();
    ASSERT_TRUE(world.FrameUntilEvent([] { return IsModalTaskRunning(); }));
    for (ULONGLONG press : {INPUT_DECIDE, INPUT_RIGHT_CLICK, INPUT_CANCEL, INPUT_LEFT_CLICK}) {
        world.Press(press);
        world.Frame();
        EXPECT_EQ(work->m_Phase, NEW_SKILL_NOTIFY_WAIT) << "a press under the quit confirmation";
    }
    EndTask(g_pTaskController->GetModalTask());
    ASSERT_TRUE(world.FrameUntilEvent([] { return !IsModalTaskRunning(); }));
    world.Press(INPUT_RIGHT_CLICK);
    world.Frame();
    EXPECT_EQ(work->m_Phase, NEW_SKILL_NOTIFY_CLOSE);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return task == nullptr; }));
    EXPECT_EQ(decision, 1);
    EXPECT_TRUE(world.log.HasRecord("skill notice : closed, 3 not shown"));
}

// A list that is empty when its turn comes goes from the next-skill phase straight to the close.
TEST_F(NewSkillNotifyTest, AnEmptyListGoesStraightToTheClose) {
    ASSERT_NO_FATAL_FAILURE(Start({}));
    ASSERT_TRUE(ReachesPhase(NEW_SKILL_NOTIFY_NEXT));
    world.Frame();
    EXPECT_EQ(work->m_Phase, NEW_SKILL_NOTIFY_CLOSE);
    EXPECT_EQ(Seen(NEW_SKILL_NOTIFY_BUTTON), 0);
}

// A member whose second name has no line in "AppGetText.vyk" fails the notice, as does an entry
// without a member.
TEST_F(NewSkillNotifyTest, AMemberWithoutALineFails) {
    SCharDefineData define{};
    std::u16string(u"ナナシ").copy(define.texts[0], DATA_TEXT_UNITS - 1);
    TestSupport::CAiChar nameless;
    nameless.SetDefine(&define);
    SCharSkill spark = Skill(u"火花");
    for (CCharData* member : {static_cast<CCharData*>(&nameless), static_cast<CCharData*>(nullptr)}) {
        ResetExitErrorReport();
        ASSERT_NO_FATAL_FAILURE(Start({{member, &spark}}));
        EXPECT_FALSE(ReachesPhase(NEW_SKILL_NOTIFY_BUTTON));
        EXPECT_TRUE(HasExitError());
        EndTask(task);
        ASSERT_TRUE(world.FrameUntilEvent([&] { return task == nullptr; }));
    }
    EXPECT_TRUE(world.log.HasRecord("ナナシ"));
}
