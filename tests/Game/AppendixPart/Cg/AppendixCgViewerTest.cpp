#include "Game/AppendixPart/Cg/AppendixCgViewer.h"

#include <gtest/gtest.h>

#include "Common/SoundControl/SoundBank.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/ExtrasKit.h"

namespace {

using TestSupport::CExtrasWorld;
using TestSupport::ExtrasPictureColour;

// Entry 0 (id 12) a single picture; entry 2 two stacked pairs (ids 14 to 17); entry 6 four
// single variations (ids 40 to 43).
constexpr DWORD kSingle = 12;
constexpr DWORD kStacked = 14;
constexpr DWORD kFourFirst = 40;

class AppendixCgViewerTest : public ::testing::Test {
protected:
    explicit AppendixCgViewerTest(bool sounds = false) : extras(sounds) {}
    // The gallery on the page that holds entry j (0 to 15 of the first page).
    CTWork_AppendixCgViewer* Open(DWORD j) {
        if (!extras.StartGallery() || !extras.OpenViewer(j)) return nullptr;
        return extras.Viewer();
    }
    CExtrasWorld extras;
};

// With one unlocked variation of four, previous and next are grey and do nothing, nor do their
// keys, nor a click on the picture.
TEST_F(AppendixCgViewerTest, OneUnlockedVariationStepsNowhere) {
    extras.WritePictures({{kFourFirst + 1, {800, 600}}});
    extras.Open({kFourFirst + 1});
    CTWork_AppendixCgViewer* viewer = Open(6);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->m_Variation, 1u) << "the first unlocked variation";
    EXPECT_TRUE(viewer->m_Buttons[0].disabled);
    EXPECT_TRUE(viewer->m_Buttons[1].disabled);
    EXPECT_TRUE(viewer->m_Buttons[0].item->IsDisabled());
    CExtrasWorld::Activate(viewer->m_pRoot, viewer->m_Buttons[1].item);
    EXPECT_EQ(viewer->m_Phase, CG_VIEWER_INPUT);
    for (ULONGLONG key : {INPUT_PREVIOUS, INPUT_NEXT}) {
        extras.world.Press(key);
        extras.world.Frame();
        EXPECT_EQ(viewer->m_Phase, CG_VIEWER_INPUT);
    }
    extras.world.Pointer(400, 300);
    extras.world.Frame();
    extras.world.Hold(INPUT_LEFT_CLICK);
    extras.world.Press(INPUT_LEFT_CLICK);
    extras.world.Frame();
    extras.world.Frame();
    ASSERT_TRUE(extras.world.FrameUntil([&] { return viewer->m_Phase == CG_VIEWER_INPUT; }));
    EXPECT_EQ(viewer->m_Variation, 1u);
}

// A stacked pair scrolls down at 100 pixels a second to the bottom, back up to the top, and waits;
// a skip input ends the run at the top.
TEST_F(AppendixCgViewerTest, AStackedPairScrollsDownAndBackOnce) {
    extras.WritePictures({{kStacked, {800, 500}}, {kStacked + 1, {800, 500}}});
    extras.Open({kStacked, kStacked + 1});
    ASSERT_TRUE(extras.StartGallery());
    CExtrasWorld::Activate(extras.work->m_pRoot, extras.work->m_Thumbs[2].item);
    ASSERT_TRUE(extras.world.FrameUntilEvent([&] {
        const CTWork_AppendixCgViewer* viewer = extras.Viewer();
        return viewer && viewer->m_Phase == CG_VIEWER_DOWN;
    }));
    CTWork_AppendixCgViewer* viewer = extras.Viewer();
    EXPECT_EQ(viewer->m_ComposedHeight, 1000u);
    EXPECT_EQ(viewer->m_MinY, -400.0f);
    extras.world.Frame(20);
    EXPECT_FLOAT_EQ(viewer->m_ScrollY, -2.0f) << "100 pixels a second";
    float lowest = 0.0f;
    ASSERT_TRUE(extras.world.FrameUntil([&] {
        lowest = std::min(lowest, viewer->m_ScrollY);
        return viewer->m_Phase == CG_VIEWER_INPUT;
    }, 1000, 20));
    EXPECT_EQ(lowest, -400.0f);
    EXPECT_EQ(viewer->m_ScrollY, 0.0f);
    extras.world.Frame(1000);
    EXPECT_EQ(viewer->m_ScrollY, 0.0f) << "it waits";

    // Again, cut short by a decide.
    viewer->m_Phase = CG_VIEWER_SCROLL_V;
    extras.world.Frame(20);
    extras.world.Frame(200);
    ASSERT_LT(viewer->m_ScrollY, -10.0f);
    extras.world.Press(INPUT_DECIDE);
    ASSERT_TRUE(extras.world.FrameUntil([&] { return viewer->m_Phase == CG_VIEWER_INPUT; }, 3));
    EXPECT_EQ(viewer->m_ScrollY, 0.0f);
}

// A press that moves less than the drag distance is a click: the next unlocked variation; a longer
// one drags. A variation that fails to load leaves the picture as it was.
TEST_F(AppendixCgViewerTest, AShortDragIsAClickAndABrokenVariationKeepsThePicture) {
    // Pictures up to id 41 only: variation 2 (id 42) is opened but can't load.
    extras.WritePictures({{kFourFirst, {800, 600}}, {kFourFirst + 1, {640, 480}}});
    extras.Open({kFourFirst, kFourFirst + 1, kFourFirst + 2});
    CTWork_AppendixCgViewer* viewer = Open(6);
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->m_Variation, 0u);
    const auto press = [&](INT dx, INT dy) {
        extras.world.Pointer(400, 300);
        extras.world.Frame();
        extras.world.Hold(INPUT_LEFT_CLICK);
        extras.world.Press(INPUT_LEFT_CLICK);
        extras.world.Frame();
        extras.world.Pointer(400 + dx, 300 + dy);
        extras.world.Hold(INPUT_LEFT_CLICK);
        extras.world.Frame();
        extras.world.Frame();
        return extras.world.FrameUntil([&] { return viewer->m_Phase == CG_VIEWER_INPUT; });
    };
    ASSERT_TRUE(press(2, 1));
    EXPECT_EQ(viewer->m_Variation, 1u);
    EXPECT_EQ(viewer->m_ComposedWidth, 640u);

    ASSERT_TRUE(press(2, 1));
    EXPECT_EQ(viewer->m_Variation, 1u) << "the broken variation is not kept";
    EXPECT_EQ(viewer->m_LoadedVariation, 1u);
    EXPECT_EQ(viewer->m_ComposedWidth, 640u);
    EXPECT_EQ(viewer->m_ImageSize[0][0], 640u);

    ASSERT_TRUE(press(30, 0));
    EXPECT_EQ(viewer->m_Variation, 1u) << "a drag steps nothing";
}

// With the controls hidden a held direction pans at 255 x 200 / 127 pixels a second, twice that
// with fast-forward; cancel brings the controls back instead of closing.
TEST_F(AppendixCgViewerTest, HiddenControlsLetTheDirectionsPan) {
    extras.WritePictures({{kSingle, {1000, 600}}});
    extras.Open({kSingle});
    ASSERT_TRUE(extras.StartGallery());
    CExtrasWorld::Activate(extras.work->m_pRoot, extras.work->m_Thumbs[0].item);
    ASSERT_TRUE(extras.world.FrameUntilEvent([&] {
        const CTWork_AppendixCgViewer* viewer = extras.Viewer();
        return viewer && viewer->m_Phase == CG_VIEWER_RIGHT;
    }));
    CTWork_AppendixCgViewer* viewer = extras.Viewer();
    extras.world.Press(INPUT_CANCEL);  // a skip input ends the sideways run
    ASSERT_TRUE(extras.world.FrameUntil([&] { return viewer->m_Phase == CG_VIEWER_INPUT; }));
    ASSERT_EQ(viewer->m_MinX, -200.0f);
    extras.world.Press(INPUT_MIDDLE_CLICK);
    extras.world.Frame();
    ASSERT_TRUE(viewer->m_Hidden);
    extras.world.Frame();

    const float speed = 255.0f * 200.0f / 127.0f;
    const struct {
        ULONGLONG held;
        float dx;
    } rows[] = {{INPUT_RIGHT, -speed / 10}, {INPUT_LEFT, speed / 10}, {INPUT_RIGHT | INPUT_FAST_FORWARD, -speed / 5}};
    for (const auto& row : rows) {
        viewer->SetScroll(-100.0f, 0.0f);
        extras.world.Hold(row.held);
        extras.world.Frame(100);
        EXPECT_NEAR(viewer->m_ScrollX, -100.0f + row.dx, 0.01f) << std::hex << row.held;
    }
    extras.world.Press(INPUT_CANCEL);
    extras.world.Frame();
    EXPECT_FALSE(viewer->m_Hidden);
    EXPECT_EQ(viewer->m_Phase, CG_VIEWER_INPUT) << "cancel shows the controls, and the viewer stays";
    EXPECT_FALSE(viewer->m_pRoot->IsDisabled());
}

// The viewer as a player sees it: the picture over the whole screen, the control bar at the
// bottom right over it.
TEST_F(AppendixCgViewerTest, ThePictureShowsWithItsControlBar) {
    extras.WritePictures({{kSingle, {800, 600}}});
    extras.Open({kSingle});
    CTWork_AppendixCgViewer* viewer = Open(0);
    ASSERT_NE(viewer, nullptr);
    extras.world.Frame();
    const std::vector<DWORD> screen = extras.world.Screen();
    const auto at = [&](INT x, INT y) { return screen.at(static_cast<size_t>(y) * 800 + x) & 0xFFFFFF; };
    EXPECT_EQ(at(400, 300), ExtrasPictureColour(kSingle));
    EXPECT_EQ(at(20, 590), ExtrasPictureColour(kSingle));
    EXPECT_NE(at(745, 582), ExtrasPictureColour(kSingle)) << "the close button";
    EXPECT_NE(at(600, 582), ExtrasPictureColour(kSingle)) << "the bar of the variations";
}

}  // namespace
