#include "Game/AppendixPart/AppendixPart.h"

#include <gtest/gtest.h>

#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/SystemOption/SystemInf.h"
#include "Game/AppendixPart/Bgm/AppendixBgm.h"
#include "Game/GameMenu/MenuBg.h"
#include "Game/TitlePart/TitlePart.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/ExtrasKit.h"

namespace {

using TestSupport::CExtrasWorld;

// The extras part on a task of its own, as the title's result starts it on the root task.
class AppendixPartTest : public ::testing::Test {
protected:
    explicit AppendixPartTest(bool animation = true) : extras(false, animation) { extras.WritePictures({}); }
    ~AppendixPartTest() override {
        if (part) EndTask(part);
        extras.world.Frame();
    }
    void Start(TaskFunc state) {
        ASSERT_NE(CreateTask(SRC_LOC, &part, u"extras part"), nullptr);
        part->SetMoveFunc(state, nullptr);
        ASSERT_TRUE(AddTaskToParent(nullptr, part, 0));
        ASSERT_TRUE(extras.world.FrameUntil([&] { return Frame() != nullptr; }, 3));
    }
    CTWork_Appendix* Frame() const {
        CTWork_AppendixPart* work = part ? dynamic_cast<CTWork_AppendixPart*>(part->GetWork()) : nullptr;
        return work && work->partTask ? dynamic_cast<CTWork_Appendix*>(work->partTask->GetWork()) : nullptr;
    }
    template <class TWork>
    TWork* Screen() const {
        CTWork_Appendix* frame = Frame();
        return frame && frame->m_pScreen ? dynamic_cast<TWork*>(frame->m_pScreen->GetWork()) : nullptr;
    }

    CExtrasWorld extras;
    CTaskInfo* part = nullptr;
};

// Cancel in the gallery closes the menu background first; the frame ends only once the background
// and the entry cross-fade are gone, and only then does the part return to the title.
TEST_F(AppendixPartTest, LeavingClosesTheBackgroundThenEndsTheFrameThenReturnsToTheTitle) {
    ASSERT_NO_FATAL_FAILURE(Start(StartExtrasCgState));
    CTWork_Appendix* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->m_pCrossFade, nullptr) << "the entry cross-fade";
    ASSERT_TRUE(extras.world.FrameUntilEvent([&] {
        auto* gallery = Screen<CTWork_AppendixCg>();
        return gallery && gallery->m_Phase == CG_PHASE_IDLE && IsMenuBgReady(frame->m_pMenuBg);
    }));
    auto* bg = dynamic_cast<GameMenu::CTWork_MenuBg*>(frame->m_pMenuBg->GetWork());
    ASSERT_NE(bg, nullptr);
    extras.world.Press(INPUT_CANCEL);
    bool bgClosing = false, lastBgAlive = true, lastFadeAlive = true, returnedEarly = false;
    ASSERT_TRUE(extras.world.FrameUntilEvent([&] {
        // The frame's work, read only while its task is in the part's slot.
        CTWork_Appendix* live = Frame();
        if (live) {
            bgClosing |= !IsTaskAlive(live->m_pMenuBg) || bg->m_Phase >= GameMenu::MENU_BG_LEAVE;
            if (!live->m_pScreen) {
                EXPECT_TRUE(bgClosing) << "the screen went before the close";
            }
            lastBgAlive = IsTaskAlive(live->m_pMenuBg);
            lastFadeAlive = IsTaskAlive(live->m_pCrossFade);
        }
        returnedEarly |= part->GetMoveFunc() == ReturnToTitle && live;
        return part->GetMoveFunc() == ReturnToTitle;
    }));
    EXPECT_TRUE(bgClosing);
    EXPECT_FALSE(lastBgAlive) << "the frame ended under a live background";
    EXPECT_FALSE(lastFadeAlive) << "the frame ended under a live cross-fade";
    EXPECT_FALSE(returnedEarly) << "the title came back before the frame ended";
}

// A tab leads from the gallery to the music room: the same background goes on, and the entry
// cross-fade is not played again.
TEST_F(AppendixPartTest, ATabSwitchesScreensUnderTheSameBackground) {
    ASSERT_NO_FATAL_FAILURE(Start(StartExtrasCgState));
    CTWork_Appendix* frame = Frame();
    ASSERT_TRUE(extras.world.FrameUntilEvent([&] {
        auto* gallery = Screen<CTWork_AppendixCg>();
        return gallery && gallery->m_Phase == CG_PHASE_IDLE && !IsTaskAlive(frame->m_pCrossFade);
    }));
    CTaskInfo* bg = frame->m_pMenuBg;
    auto* gallery = Screen<CTWork_AppendixCg>();
    ASSERT_EQ(gallery->m_Common.m_TabModes[1], EXTRAS_MODE_MUSIC);
    CExtrasWorld::Activate(gallery->m_pRoot, gallery->m_Common.m_Tabs[1].item);
    bool crossFaded = false, bgLost = false;
    ASSERT_TRUE(extras.world.FrameUntilEvent([&] {
        crossFaded |= frame->m_pCrossFade != nullptr;
        bgLost |= frame->m_pMenuBg != bg || !IsTaskAlive(bg);
        return Screen<CTWork_AppendixBgm>() != nullptr && frame->m_Mode == EXTRAS_MODE_MUSIC;
    }));
    EXPECT_FALSE(crossFaded);
    EXPECT_FALSE(bgLost);
}

class AppendixPartStillTest : public AppendixPartTest {
protected:
    AppendixPartStillTest() : AppendixPartTest(false) {}
};

// With the interface animation off there is no entry cross-fade.
TEST_F(AppendixPartStillTest, WithoutInterfaceAnimationThereIsNoCrossFade) {
    ASSERT_NO_FATAL_FAILURE(Start(StartExtrasMusicState));
    EXPECT_EQ(Frame()->m_pCrossFade, nullptr);
    EXPECT_EQ(Frame()->m_Mode, EXTRAS_MODE_MUSIC);
}

// A frame of a mode that is no screen is refused.
TEST_F(AppendixPartStillTest, TheFrameTakesOnlyTheThreeScreens) {
    CTaskInfo* frame = nullptr;
    EXPECT_EQ(CreateExtrasFrameTask(&frame, nullptr, EXTRAS_MODE_SCREENS), E_INVALIDARG);
    EXPECT_EQ(CreateExtrasFrameTask(&frame, nullptr, EXTRAS_MODE_LEAVE), E_INVALIDARG);
    extras.world.Frame();
}

// The page buttons step in a ring of the page count; with one page both stay on it.
TEST(AppendixCommonItemsTest, PageButtonsWrapInsideTheCount) {
    CAppendixCommonItems items;
    const struct {
        DWORD count, page;
        INT action;
        DWORD next;
    } rows[] = {{1, 0, EXTRAS_ACTION_PREVIOUS_PAGE, 0}, {1, 0, EXTRAS_ACTION_NEXT_PAGE, 0},
                {3, 0, EXTRAS_ACTION_PREVIOUS_PAGE, 2}, {3, 2, EXTRAS_ACTION_NEXT_PAGE, 0},
                {4, 1, EXTRAS_ACTION_NEXT_PAGE, 2},     {0, 0, EXTRAS_ACTION_NEXT_PAGE, 0}};
    for (const auto& row : rows) {
        items.m_PageCount = row.count;
        EXPECT_EQ(items.StepPage(row.page, row.action), row.next) << row.count << " pages, from " << row.page;
    }
}

// A handler that asks the job to stop.
class CCancellingHandler : public IThreadJobHandlerInterface {
public:
    bool IsCancelRequested() override { return true; }
    void Lock() override {}
    void Unlock() override {}
    void SetValue(DWORD value) override { this->value = value; }
    DWORD value = 0;
};

// A cancelled load: before it runs the job answers cancelled; between its images 0x800704C7.
TEST(AppendixLoadJobTest, ACancelledJobStopsWith0x800704C7) {
    TestSupport::CWindowUiWorld world;
    CSTexture texture;
    CThreadJob_ApxTextureMultiLoad job;
    EXPECT_EQ(job.AddImage(nullptr, u"gd.arc", u"ApxCg.vyk", 0), E_INVALIDARG);
    ASSERT_EQ(job.AddImage(&texture, u"gd.arc", u"ApxCg.vyk", 0), S_OK);
    CCancellingHandler handler;
    EXPECT_EQ(job.Run(&handler), TJR_CANCELLED);
    EXPECT_EQ(job.LoadAll(&handler), static_cast<HRESULT>(0x800704C7));
    job.Cancel();
    EXPECT_EQ(job.LoadAll(nullptr), static_cast<HRESULT>(0x800704C7));
    EXPECT_EQ(job.m_Requests.size(), 1u) << "nothing was loaded";
}

}  // namespace
