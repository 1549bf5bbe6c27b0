#include "Game/AppendixPart/Rm/AppendixRm.h"

#include <gtest/gtest.h>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/main/Game.h"
#include "Game/AppendixPart/AppendixPart.h"
#include "Game/GameMain/ThisGame.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/AdvSceneKit.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/ExtrasKit.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VykKit.h"

namespace {

using TestSupport::CAdvWorld;
using TestSupport::CExtrasWorld;

// Pixels of the screen inside the box brighter than grey in every channel: the title's glyphs.
int LitIn(const std::vector<DWORD>& screen, const RECT& box) {
    int lit = 0;
    for (LONG y = box.top; y < box.bottom; ++y)
        for (LONG x = box.left; x < box.right; ++x) {
            const DWORD c = screen.at(static_cast<size_t>(y) * 800 + x);
            lit += ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && (c & 0xFF) > 0xC0;
        }
    return lit;
}

constexpr RECT kTitleBox = {115, 90, 451, 126};

// A locked scene shows its frame without the thumbnail and no title when focused, and refuses
// with sound 5; the unlocked, new scene shows its thumbnail, its new mark and its title.
TEST(AppendixRmTest, ALockedSceneShowsItsFrameNoTitleAndRefuses) {
    CExtrasWorld extras(true);
    SetRecollectionOpened(0);
    ASSERT_TRUE(extras.StartRecollection());
    CTWork_AppendixRm* work = extras.rm;
    ASSERT_EQ(work->m_SceneCount, 15u);
    EXPECT_TRUE(work->m_Scenes[0].unlocked);
    EXPECT_TRUE(work->m_Scenes[0].isNew);
    EXPECT_FALSE(work->m_Scenes[1].unlocked);
    EXPECT_EQ(work->m_Scenes[12].scene->id, 13u) << "the table's order, not the ids'";

    // Scene 0 at (89, 184) shows the night sky with its new mark at (+78, +66); scene 1 at
    // (220, 184) the frame's dark inside. The fade-in focused scene 0: its title is up.
    ASSERT_TRUE(extras.world.FrameUntil([&] { return work->m_NewBlink.GetValue() > 200; }));
    std::vector<DWORD> screen = extras.world.Screen();
    const auto at = [&](INT x, INT y) { return screen.at(static_cast<size_t>(y) * 800 + x) & 0xFFFFFF; };
    const DWORD sky = at(93, 188), inside = at(224, 188), mark = at(89 + 84, 184 + 70);
    EXPECT_GT(sky & 0xFF, (sky >> 16) & 0xFF) << std::hex << sky << ": the night sky is blue";
    EXPECT_EQ(inside, 0x0C1020u) << std::hex << inside << ": a locked scene shows the frame's inside";
    EXPECT_GT((mark >> 16) & 0xFF, 0xA0u) << std::hex << mark << ": the new mark";
    EXPECT_GT(LitIn(screen, kTitleBox), 20) << "the focused scene's title";

    CExtrasWorld::Activate(work->m_pRoot, work->m_Scenes[1].item, GsUIF::UIF_NOTIFY_FOCUS_KEY);
    extras.world.Frame();
    EXPECT_EQ(LitIn(extras.world.Screen(), kTitleBox), 0) << "a locked scene has no title";

    extras.ClearSe();
    CExtrasWorld::Activate(work->m_pRoot, work->m_Scenes[1].item);
    extras.world.Frame();
    EXPECT_TRUE(extras.SystemSeOnly(SYSTEM_SE_REFUSED));
    EXPECT_EQ(work->m_Phase, RM_PHASE_IDLE);
    EXPECT_EQ(work->m_pChosen, nullptr);
}

// The keys walk the four pages in a ring; a missing group, a page of sixteen scenes and a replay
// without a chosen scene are refused.
TEST(AppendixRmTest, TheKeysWalkThePagesAndBadPagesAreRefused) {
    CExtrasWorld extras;
    ASSERT_TRUE(extras.StartRecollection());
    CTWork_AppendixRm* work = extras.rm;
    const struct {
        DWORD page;
        ULONGLONG key;
        DWORD next, scenes;
    } rows[] = {{0, INPUT_PREVIOUS, 3, 1}, {3, INPUT_NEXT, 0, 15}, {0, INPUT_NEXT, 1, 2}, {2, INPUT_NEXT, 3, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "page " << row.page);
        work->m_Page = row.page;
        work->m_Phase = RM_PHASE_PAGE;
        ASSERT_TRUE(extras.world.FrameUntil([&] { return work->m_Phase == RM_PHASE_IDLE; }));
        extras.world.Press(row.key);
        ASSERT_TRUE(extras.world.FrameUntil([&] { return work->m_Phase != RM_PHASE_IDLE; }));
        ASSERT_TRUE(extras.world.FrameUntil([&] { return work->m_Phase == RM_PHASE_IDLE; }));
        EXPECT_EQ(work->m_Page, row.next);
        EXPECT_EQ(work->m_Common.m_Page, row.next);
        EXPECT_EQ(work->m_SceneCount, row.scenes);
    }

    EXPECT_EQ(GetRecollectionGroup(1), nullptr);
    work->m_Group = 1;
    EXPECT_EQ(work->SelectGroup(), E_FAIL);
    work->m_Group = 0;
    static SRecollectionScene scenes[16] = {};
    static const SRecollectionPage page{0, 16, scenes};
    static const SRecollectionGroup group{1, &page};
    work->m_pGroup = &group;
    work->m_PageCount = 1;
    EXPECT_EQ(work->BuildPage(), E_FAIL);
    work->m_pChosen = nullptr;
    EXPECT_EQ(work->StartReplay(), E_FAIL);
    EXPECT_EQ(work->m_pReplay, nullptr);
}

// The replay's world: the adventure's data with a compiled "rm", the sample's gd.arc, the game
// hook, and the recollection as a task of its own (or under the extras frame).
class RmReplayTest : public ::testing::TestWithParam<bool> {
protected:
    RmReplayTest() {
        previousGame = g_pGame;
        g_pGame = &game;
        TestSupport::ClearExtrasBits();
        EXPECT_TRUE(adv.ui.CopySampleArchive("gd.arc"));
        TestSupport::WriteVyk(adv.ui.dir, "bg0000.vyk",
                              TestSupport::CImageLoadWorld::Container({TestSupport::SolidPicture(16, 16, 0x405000)}));
        adv.WriteScript("rm",
                        "*rm_lamp_question\nSet g0, 7\nSubAdventureEnd\n"
                        "*rm_scene_15\nSet g0, 15\nSubAdventureEnd\n"
                        "*rm_scene_16\nSet g0, 16\n*rm_wait\nWait 1000, 0\nGoto *rm_wait, -\n");
        for (DWORD id : {0u, 15u, 16u})
            SetRecollectionOpened(id);
        g_SystemInf.SetInterfaceAnimation(GetParam());
    }
    ~RmReplayTest() override {
        EndTask(frame);
        EndTask(screen);
        adv.Frame();
        res.Release();
        g_pGame = previousGame;
        g_SystemInf.SetInterfaceAnimation(true);
        TestSupport::ClearExtrasBits();
    }
    bool Start() {
        if (res.Load() != S_OK || CreateRecollectionTask(&screen, nullptr, &res, nullptr) != S_OK) return false;
        work = dynamic_cast<CTWork_AppendixRm*>(screen->GetWork());
        return work && adv.ui.FrameUntilEvent([&] { return work->m_Phase == RM_PHASE_IDLE; });
    }
    // Scene i of the current page chosen; framed until the list is back, noting the fades seen.
    bool Replay(DWORD i) {
        CExtrasWorld::Activate(work->m_pRoot, work->m_Scenes[i].item);
        bool replayed = false;
        const bool back = adv.ui.FrameUntilEvent([&] {
            faded |= work->m_pFade != nullptr;
            replayed |= work->m_Phase == RM_PHASE_REPLAY;
            return replayed && work->m_Phase == RM_PHASE_IDLE;
        });
        return back;
    }

    CAdvWorld adv;
    CThisGame game;
    CGame* previousGame = nullptr;
    CAppendixCommonRes res;
    CTaskInfo* screen = nullptr;
    CTaskInfo* frame = nullptr;
    CTWork_AppendixRm* work = nullptr;
    bool faded = false;
};

// A replay runs "rm" at the scene's label under the recollection and marks the scene viewed; when
// it ends the list is back on the same page with the mark gone and the interface enabled. The
// 1000 ms fades come only with the interface animation.
TEST_P(RmReplayTest, AReplayComesBackToTheSamePageWithoutItsNewMark) {
    ASSERT_TRUE(Start());
    const struct {
        DWORD page, index, scene, mark;
    } rows[] = {{0, 0, 0, 7}, {1, 0, 15, 15}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "scene " << row.scene);
        work->m_Page = row.page;
        work->m_Phase = RM_PHASE_PAGE;
        ASSERT_TRUE(adv.ui.FrameUntil([&] { return work->m_Phase == RM_PHASE_IDLE; }));
        ASSERT_TRUE(work->m_Scenes[row.index].isNew);
        faded = false;
        ASSERT_TRUE(Replay(row.index));
        EXPECT_EQ(*adv.Variable(u"g0"), row.mark) << "the replay ran at the scene's label";
        EXPECT_TRUE(IsRecollectionViewed(row.scene));
        EXPECT_EQ(work->m_Page, row.page);
        EXPECT_FALSE(work->m_Scenes[row.index].isNew);
        EXPECT_EQ(work->m_pReplay, nullptr);
        EXPECT_FALSE(work->m_pRoot->IsDisabled());
        EXPECT_FALSE(g_UIControl.GetRootItem()->IsDisabled());
        EXPECT_NE(screen->GetStateFlags() & TASK_SHOWN, 0u);
        EXPECT_EQ(faded, GetParam()) << "the fades follow the interface animation";
    }
}

// Going to the title inside a replay leaves the extras through the frame's leave path.
TEST_P(RmReplayTest, TheTitleFromInsideAReplayLeavesTheExtras) {
    ASSERT_EQ(res.Load(), S_OK);
    ASSERT_EQ(CreateExtrasFrameTask(&frame, nullptr, EXTRAS_MODE_RECOLLECTION), S_OK);
    auto* frameWork = dynamic_cast<CTWork_Appendix*>(frame->GetWork());
    ASSERT_NE(frameWork, nullptr);
    ASSERT_TRUE(adv.ui.FrameUntilEvent([&] {
        work = frameWork->m_pScreen ? dynamic_cast<CTWork_AppendixRm*>(frameWork->m_pScreen->GetWork()) : nullptr;
        return work && work->m_Phase == RM_PHASE_IDLE;
    }));
    work->m_Page = 1;
    work->m_Phase = RM_PHASE_PAGE;
    ASSERT_TRUE(adv.ui.FrameUntil([&] { return work->m_Phase == RM_PHASE_IDLE; }));
    CExtrasWorld::Activate(work->m_pRoot, work->m_Scenes[1].item);
    ASSERT_TRUE(adv.ui.FrameUntilEvent([&] { return *adv.Variable(u"g0") == 16; }));
    ASSERT_EQ(work->m_Phase, RM_PHASE_REPLAY);
    STaskResultMsg toTitle{work->m_pReplay, RM_REPLAY_TITLE, 0};
    frameWork->m_pScreen->SendMessage(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&toTitle));
    EXPECT_EQ(work->m_NextMode, EXTRAS_MODE_LEAVE);
    EXPECT_EQ(work->m_Phase, RM_PHASE_CLOSE);
    DWORD lastMode = frameWork->m_Mode;
    ASSERT_TRUE(adv.ui.FrameUntilEvent([&] {
        // The frame's work, read only while its task lives.
        if (frame && IsTaskAlive(frame)) lastMode = frameWork->m_Mode;
        return !frame || !IsTaskAlive(frame);
    }));
    EXPECT_EQ(lastMode, EXTRAS_MODE_LEAVE) << "the frame left through its leave path";
}

INSTANTIATE_TEST_SUITE_P(InterfaceAnimation, RmReplayTest, ::testing::Bool());

}  // namespace
