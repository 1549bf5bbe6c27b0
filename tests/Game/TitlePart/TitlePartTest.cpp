#include "Game/TitlePart/TitlePart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Common/Initial/StartupChain.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Game/AppendixPart/AppendixPart.h"
#include "Game/GameMain/GameObjects.h"
#include "Common/SoundControl/SoundBank.h"
#include "tests/support/SoundKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

// The result a title task reports picks the part's next state; only the part's own title task is
// heard, and an unknown result changes nothing.
TEST(TitlePartTest, TheTitlesResultPicksTheNextState) {
    CTaskInfo root, title, stranger;
    const struct {
        DWORD code, value;
        CTaskInfo* sender;
        TaskFunc next;
        DWORD slot;
        const char16_t* scenario;
    } rows[] = {{TITLE_RESULT_NEW_GAME, 0, &title, GameStartState, 0, u""},
                {TITLE_RESULT_LOAD, 7, &title, GameStartState, 7, u""},
                {TITLE_RESULT_QUIT, 0, &title, EndTaskState, 99, u""},
                {TITLE_RESULT_CG, 0, &title, StartExtrasCgState, 99, u""},
                {TITLE_RESULT_RECOLLECTION, 0, &title, StartExtrasRecollectionState, 99, u""},
                {TITLE_RESULT_MUSIC, 0, &title, StartExtrasMusicState, 99, u""},
                {TITLE_RESULT_EXTRA_BATTLE, 0, &title, GameStartState, 0, u"ExtraBattle"},
                {9, 0, &title, nullptr, 99, u""},
                {TITLE_RESULT_NEW_GAME, 0, &stranger, nullptr, 99, u""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        g_RestoreSlot = 99;
        g_StartScenarioName.clear();
        g_StartRecoveryName.clear();
        root.SetMoveFunc(TaskDoneFunc, nullptr);
        auto* work = AttachTaskWorkOf<CTWork_TitlePart>(&root);
        ASSERT_NE(work, nullptr);
        work->partTask = &title;
        STaskResultMsg message{row.sender, row.code, row.value};
        OnTitlePartMessage(&root, TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
        EXPECT_EQ(work->nextState, row.next);
        EXPECT_EQ(root.GetMoveFunc(), row.next ? TitlePartLeaveState : TaskDoneFunc);
        EXPECT_EQ(g_RestoreSlot, row.slot);
        EXPECT_EQ(g_StartScenarioName, row.scenario);
        EXPECT_EQ(g_StartRecoveryName, row.scenario[0] ? u"_begin" : u"");
        work->partTask = nullptr;
        ASSERT_TRUE(ReleaseTaskWork(&root));
    }
    g_StartScenarioName.clear();
    g_StartRecoveryName.clear();
    g_RestoreSlot = 0;
}

// A title task over the sample's gd.arc (its pictures and scene), with the interface animation
// off, ended with the test; the system sounds when asked for.
class TitleTaskTest : public ::testing::Test {
protected:
    ~TitleTaskTest() override {
        if (task) EndTask(task);
        world.Frame();
        g_SystemInf.SetInterfaceAnimation(true);
        if (sounds) TestSupport::StopTestSystemSounds();
    }
    void Start(bool withSounds = false) {
        if (withSounds) {
            sound.emplace(false);
            ASSERT_TRUE(sounds = TestSupport::StartTestSystemSounds(world.dir.Path()));
        }
        const char* bin = std::getenv("TALVONEX_BIN_DIR");
        ASSERT_NE(bin, nullptr);
        std::filesystem::copy_file(std::filesystem::path(bin) / "data" / "gd.arc", world.dir.Path() / "gd.arc");
        g_SystemInf.SetInterfaceAnimation(false);
        ASSERT_EQ(CreateTitleTask(&task, nullptr, TITLE_MOVE_PRIORITY, TITLE_DRAW_PRIORITY), S_OK);
        work = dynamic_cast<CTWork_Title*>(task->GetWork());
        ASSERT_NE(work, nullptr);
    }

    TestSupport::CWindowUiWorld world;
    std::optional<TestSupport::CSoundWorld> sound;
    bool sounds = false;
    CTaskInfo* task = nullptr;
    CTWork_Title* work = nullptr;
};

// With the interface animation off the intro is skipped from its first frame: the task stays
// hidden until the 3D square has loaded, and is then shown complete: picture and menu opaque, at
// their size.
TEST_F(TitleTaskTest, WithoutInterfaceAnimationTheTitleWaitsHiddenAndShowsComplete) {
    ASSERT_NO_FATAL_FAILURE(Start());
    bool shownEarly = false, loadedHidden = false;
    ASSERT_TRUE(world.FrameUntilEvent([&] {
        const bool shown = (task->GetStateFlags() & TASK_SHOWN) != 0;
        shownEarly |= shown && !work->m_BgShown;
        loadedHidden |= !shown && work->m_TexturesCreated;
        return work->m_Phase == TITLE_PHASE_IDLE;
    }));
    EXPECT_FALSE(shownEarly) << "shown before the 3D square";
    EXPECT_TRUE(loadedHidden) << "the square loaded while the task was hidden";
    EXPECT_TRUE(task->GetStateFlags() & TASK_SHOWN);
    EXPECT_EQ(work->m_PictureAlpha, 255);
    EXPECT_EQ(work->m_MenuAlpha, 255);
    EXPECT_EQ(work->m_MenuScaleX, 1.0f);
    EXPECT_EQ(work->m_MenuScaleY, 1.0f);
}

// A grey button (the first title has three) answers a decide with the refusal sound alone, and
// the title stays idle.
TEST_F(TitleTaskTest, AGreyButtonAnswersWithTheRefusalSoundAndTheTitleStays) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    ASSERT_TRUE(world.FrameUntilEvent([&] { return work->m_Phase == TITLE_PHASE_IDLE; }));
    const STitleButton* grey = nullptr;
    for (const STitleButton& button : work->m_Buttons)
        if (button.item && button.disabled) grey = &button;
    ASSERT_NE(grey, nullptr) << "no grey button on a first title";
    StopStaticSe(STATIC_SE_ALL);
    const GsUIF::SUIFNotify decide{GsUIF::UIF_NOTIFY_DECIDE, grey->item};
    work->OnNotify(&decide);
    world.Frame();
    for (DWORD se = 0; se < STATIC_SE_COUNT; ++se)
        EXPECT_EQ(IsStaticSePlaying(se), se == SYSTEM_SE_REFUSED) << "system sound " << se;
    EXPECT_EQ(work->m_Phase, TITLE_PHASE_IDLE);
}

}  // namespace
