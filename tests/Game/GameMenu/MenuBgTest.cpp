#include "Game/GameMenu/MenuBg.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace GameMenu;

constexpr std::u16string_view kFirst = u"汎用背景.vgs";
constexpr std::u16string_view kSecond = u"汎用背景02.vgs";

// A task under the background that paints the screen white, so that what the background draws
// and what it leaves show.
class CPaintWork : public ITaskWork {};
STaskResult PaintWhite(CTaskInfo*) {
    static constexpr RECT kScreen{0, 0, 800, 600};
    g_Graphics.DrawScene(
        [] { return DrawFillRect(&g_Graphics, &kScreen, 0, 0, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 255, 0); });
    return TASK_DONE;
}

// A background over the sample's gd.arc, as a top-level task; ended with the test.
class MenuBgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.CopySampleArchive("gd.arc")); }
    ~MenuBgTest() override {
        if (task) EndTask(task);
        if (paint) EndTask(paint);
        world.Frame();
    }
    void Start(DWORD kind) {
        ASSERT_EQ(StartMenuBg(&task, nullptr, 0, 10, kind), S_OK);
        work = dynamic_cast<CTWork_MenuBg*>(task->GetWork());
        ASSERT_NE(work, nullptr);
    }
    // Frames until the background is in the phase; how many of them it spent in `counted`.
    int FramesUntil(DWORD phase, DWORD counted = MENU_BG_PHASES) {
        int frames = 0;
        EXPECT_TRUE(world.FrameUntilEvent([&] {
            if (work->m_Phase == counted) ++frames;
            return work->m_Phase == phase;
        })) << "phase "
            << phase << " never came";
        return frames;
    }
    bool Alive() const { return task && (task->GetStateFlags() & TASK_ALIVE); }
    DWORD ScreenAt(INT x, INT y) { return world.Screen().at(static_cast<size_t>(y) * 800 + x) & 0xFFFFFF; }

    TestSupport::CWindowUiWorld world;
    CTaskInfo* task = nullptr;
    CTaskInfo* paint = nullptr;
    CTWork_MenuBg* work = nullptr;
};

// A close while the scene still loads fades out from phase 5 without the scene ever shown, hides
// the task and ends it; its slot empties. A close in phase 0 changes nothing; without a live task
// the close answers 1.
TEST_F(MenuBgTest, ClosingDuringTheLoadFadesOutAndEndsTheTask) {
    ASSERT_NO_FATAL_FAILURE(Start(0));
    EXPECT_FALSE(task->GetStateFlags() & TASK_SHOWN) << "shown before its load";
    FramesUntil(MENU_BG_COVER);
    EXPECT_TRUE(task->GetStateFlags() & TASK_SHOWN);
    ASSERT_EQ(CloseMenuBg(task), S_OK);
    EXPECT_EQ(work->m_Phase, MENU_BG_LEAVE);
    EXPECT_EQ(work->m_pSceneName, nullptr);
    EXPECT_GT(FramesUntil(MENU_BG_END_FADE, MENU_BG_FADE_OUT), 5) << "the fade-out took no time";
    EXPECT_FALSE(task->GetStateFlags() & TASK_SHOWN);
    EXPECT_FALSE(work->m_Ready);
    ASSERT_TRUE(world.FrameUntil([&] { return task == nullptr; }));
    EXPECT_EQ(CloseMenuBg(task), S_FALSE);
    EXPECT_FALSE(IsMenuBgReady(task));

    ASSERT_NO_FATAL_FAILURE(Start(0));
    work->m_Phase = MENU_BG_ENDED;
    ASSERT_EQ(CloseMenuBg(task), S_OK);
    EXPECT_EQ(work->m_Phase, MENU_BG_ENDED);
    EXPECT_NE(work->m_pSceneName, nullptr);
    EXPECT_EQ(StartMenuBg(&paint, nullptr, 0, 0, 2), E_INVALIDARG);
}

// Without a key the fades take their 200 ms; a key during the first load completes the fade to
// black and the fade-in at once, and the later fade of a change too.
TEST_F(MenuBgTest, AKeyDuringTheFirstLoadCompletesEveryFadeOfThatScene) {
    ASSERT_NO_FATAL_FAILURE(Start(0));
    EXPECT_GT(FramesUntil(MENU_BG_SHOWN, MENU_BG_UNCOVER), 5);
    EXPECT_TRUE(IsMenuBgReady(task));
    EndTaskKeepSlot(task);
    world.Frame();
    ASSERT_EQ(task, nullptr);

    ASSERT_NO_FATAL_FAILURE(Start(0));
    FramesUntil(MENU_BG_COVER);
    world.Press(INPUT_DECIDE);
    world.Frame();
    ASSERT_TRUE(work->m_Skip);
    world.Frame();
    EXPECT_EQ(work->m_Fill, 255) << "the fade to black went on";
    EXPECT_LE(FramesUntil(MENU_BG_SHOWN, MENU_BG_UNCOVER), 1);
    ASSERT_EQ(ChangeMenuBg(task, 1), S_OK);
    EXPECT_TRUE(IsMenuBgChanging(task));
    EXPECT_LE(FramesUntil(MENU_BG_LOAD, MENU_BG_FADE_OUT), 1);
    // The reload is a new scene: its fades take their time again.
    EXPECT_GT(FramesUntil(MENU_BG_SHOWN, MENU_BG_UNCOVER), 5);
    EXPECT_EQ(work->m_Scene.GetFileName(), kSecond);
    EXPECT_FALSE(IsMenuBgChanging(task));
}

// A change asked for while a change fades out only replaces the scene to load; one asked for
// while a scene loads or fades in is dropped. A kind of 2 changes nothing.
TEST_F(MenuBgTest, AChangeDuringAFadeOutReplacesTheNameAndDuringALoadIsDropped) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    FramesUntil(MENU_BG_SHOWN);
    EXPECT_EQ(work->m_Scene.GetFileName(), kSecond);
    EXPECT_EQ(ChangeMenuBg(task, 2), E_INVALIDARG);
    EXPECT_FALSE(IsMenuBgChanging(task));
    ASSERT_EQ(ChangeMenuBg(task, 0), S_OK);
    FramesUntil(MENU_BG_FADE_OUT);
    ASSERT_EQ(ChangeMenuBg(task, 1), S_OK);
    FramesUntil(MENU_BG_COVER);
    EXPECT_EQ(work->m_Scene.GetFileName(), kSecond) << "the latest change is the one loaded";
    ASSERT_EQ(ChangeMenuBg(task, 0), S_OK);
    FramesUntil(MENU_BG_SHOWN);
    EXPECT_FALSE(IsMenuBgChanging(task));
    EXPECT_EQ(work->m_pSceneName, nullptr);
    for (int i = 0; i < 3; ++i)
        world.Frame();
    EXPECT_EQ(work->m_Phase, MENU_BG_SHOWN);
    EXPECT_EQ(work->m_Scene.GetFileName(), kSecond);
}

// A close during the closing fade, or while hidden in its last fade, starts the closing again.
TEST_F(MenuBgTest, ClosingDuringAClosingFadeStartsItAgain) {
    ASSERT_NO_FATAL_FAILURE(Start(0));
    FramesUntil(MENU_BG_SHOWN);
    ASSERT_EQ(CloseMenuBg(task), S_OK);
    FramesUntil(MENU_BG_FADE_OUT);
    for (int i = 0; i < 4; ++i)
        world.Frame();
    ASSERT_EQ(work->m_Phase, MENU_BG_FADE_OUT);
    EXPECT_GT(work->m_Fill, 0);
    ASSERT_EQ(CloseMenuBg(task), S_OK);
    world.Frame();
    EXPECT_EQ(work->m_Phase, MENU_BG_FADE_OUT);
    EXPECT_EQ(work->m_Fill, 0) << "the fade did not start again";
    FramesUntil(MENU_BG_END_FADE);
    world.Frame();
    ASSERT_EQ(CloseMenuBg(task), S_OK);
    EXPECT_EQ(work->m_Phase, MENU_BG_LEAVE);
    ASSERT_TRUE(world.FrameUntil([&] { return task == nullptr; }));
}

// The scene covers what is below it; with its textures released it no longer draws, while its
// black fill still does; restored, it draws again.
TEST_F(MenuBgTest, ReleasedTexturesStopTheSceneButNotTheFill) {
    const SChildTaskDesc desc{
        .what = u"paint", .drawPriority = 5, .move = TaskDoneFunc, .draw = PaintWhite, .shown = true};
    ASSERT_EQ(CreateChildTask<CPaintWork>(SRC_LOC, &paint, desc, nullptr), S_OK);
    ASSERT_NO_FATAL_FAILURE(Start(0));
    FramesUntil(MENU_BG_SHOWN);
    world.Frame();
    const DWORD sky = ScreenAt(400, 5);
    EXPECT_NE(sky, 0xFFFFFFu) << "the scene did not cover the screen";
    ASSERT_EQ(ReleaseMenuBgTextures(task), S_OK);
    work->m_Fill = 128;
    world.Frame();
    const DWORD grey = ScreenAt(400, 5);
    EXPECT_NEAR(static_cast<int>(grey & 0xFF), 127, 3) << std::hex << grey;
    EXPECT_NEAR(static_cast<int>(grey >> 16), 127, 3) << std::hex << grey;
    ASSERT_EQ(RestoreMenuBgTextures(task), S_OK);
    work->m_Fill = 0;
    world.Frame();
    EXPECT_EQ(ScreenAt(400, 5), sky);
    EXPECT_EQ(ReleaseMenuBgTextures(nullptr), S_OK);
}

}  // namespace
