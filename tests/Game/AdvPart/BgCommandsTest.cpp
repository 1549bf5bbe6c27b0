/*
 * Runs short scenario scripts in a simulated scene and checks what the bg, BgSet and BgColor
 * commands do to backgrounds 1 to 10. A script ends in kRest, whose first command sets marker g1;
 * stepping the scene until that marker is 1 means the command under test has been passed, and only
 * then are the objects, the log and the markers read. Where a table lists several commands, each
 * row gets a world of its own, so that no background or log line carries over to the next.
 */
#include "Game/AdvPart/BgCommands.h"

#include <atomic>

#include <gtest/gtest.h>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/AdvObject/ColorFilterModule.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/Utilitys/ThreadJob.h"
#include "tests/support/AdvSceneKit.h"
#include "tests/support/GateJob.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VykKit.h"

namespace {

using TestSupport::CAdvSceneWorld;

// The long wait after the marker keeps the scenario alive and idle while the checks read its
// state.
constexpr char kRest[] = "Set g1, 1\nWait 600000, 0\n";

// Backgrounds 1 to 10 as colour fills.
std::string AllTenBackgrounds() {
    std::string source;
    for (int n = 1; n <= 10; ++n)
        source += "BgColor " + std::to_string(n) + ", 1, " + std::to_string(n) + ", 0x102030\n";
    return source;
}

int CountBackgrounds(const CAdvSceneWorld& w) {
    int count = 0;
    for (DWORD n = 1; n <= 10; ++n)
        count += w.Bg(n) != nullptr;
    return count;
}

TEST(BgCommandsTest, MainPictureZeroDeletesAllTenAndIgnoresTheOverlay) {
    CAdvSceneWorld w;
    // The 2 asks for an overlay picture and the 0 after it for no main picture. The zero wins: the
    // overlay is not put up, so the count is 0 and not 1.
    ASSERT_TRUE(w.Run(AllTenBackgrounds() + "bg 2, 0, 0\n" + kRest));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    EXPECT_EQ(CountBackgrounds(w), 0);
}

TEST(BgCommandsTest, UnknownMainPictureIsReportedShowsNothingAndSteps) {
    CAdvSceneWorld w;
    ASSERT_TRUE(w.Run("bg 2, 99, 0\n" + std::string(kRest)));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    EXPECT_TRUE(w.Logged("script bg\n指定された画像 99 は存在していません。"));
    EXPECT_EQ(w.Bg(1), nullptr);
    EXPECT_EQ(w.Bg(2), nullptr) << "the overlay is not shown either";
}

TEST(BgCommandsTest, MainPictureAndOverlayStandOnLayerOneAtPriorities0And1) {
    CAdvSceneWorld w;
    ASSERT_TRUE(w.Run("bg 2, 1, 0\n" + std::string(kRest)));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    ASSERT_NE(w.Bg(1), nullptr);
    ASSERT_NE(w.Bg(2), nullptr);
    // Picture n has image id 10000000 + n - 1, so main picture 1 gives 10000000 and overlay
    // picture 2 gives 10000001.
    EXPECT_EQ(w.Bg(1)->GetImageId(), 10000000);
    EXPECT_EQ(w.Bg(2)->GetImageId(), 10000001);
    EXPECT_EQ(w.Bg(1)->GetPriority(), 0u);
    EXPECT_EQ(w.Bg(2)->GetPriority(), 1u);
    // The style's layer bits count from zero: layer 1 reads as 0 here, and layer 2 reads as 0x10
    // in the BgColor test.
    EXPECT_EQ(w.Bg(2)->GetStyle() & AdvObject::OBJECT_STYLE_LAYER, 0u);
    EXPECT_EQ(w.Bg(1)->GetName(), u"bg-1");
}

TEST(BgCommandsTest, TheCgMarkRecordsGalleryPicturesOneTo374Only) {
    struct SCase {
        const char* command;
        DWORD picture;  // BgSet's
        bool marked;
    };
    // BgSet takes the background, layer, priority, picture, gallery mark and no-wait flag in that
    // order. The bg command has no mark value and still records its picture.
    const SCase cases[] = {
        {"BgSet 1, 1, 0, 1, 1, 0", 1, true},
        {"BgSet 1, 1, 0, 375, 1, 0", 375, false},
        {"BgSet 1, 1, 0, 1, 0, 0", 1, false},
        {"bg 0, 1, 0", 1, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        CAdvSceneWorld w;
        // Picture 375 has to exist, otherwise its row would fail as a missing picture and say
        // nothing about the limit of 374.
        std::vector<TestSupport::Bytes> pictures(375, TestSupport::SolidPicture(2, 2, 0x808080));
        TestSupport::WriteVyk(w.world.ui.dir, "bg0000.vyk", TestSupport::CImageLoadWorld::Container(pictures));
        // The marks live in the global save, not in the world, so the mark of the first row would
        // still be set in the third.
        ResetGlobalSave();
        ASSERT_TRUE(w.Run(std::string(c.command) + "\n" + kRest));
        ASSERT_TRUE(w.RunUntil(u"g1", 1));
        ASSERT_NE(w.Bg(1), nullptr) << "the picture is shown either way";
        EXPECT_EQ(w.Bg(1)->GetImageId(), static_cast<INT>(10000000 + c.picture - 1));
        // Gallery marks count from zero: picture 1 is mark 0 and picture 375 would be mark 374.
        EXPECT_EQ(IsCgOpened(0), c.marked && c.picture == 1);
        EXPECT_FALSE(IsCgOpened(374));
    }
}

TEST(BgCommandsTest, WithoutNoWaitTheNextCommandRunsOnlyOnceThePictureIsIn) {
    struct SCase {
        const char* command;
        bool waits;
    };
    for (const SCase& c : {SCase{"BgSet 3, 1, 0, 2, 0, 0", true}, SCase{"BgSet 3, 1, 0, 2, 0, 1", false},
                           SCase{"bg 0, 2, 0", true}, SCase{"bg 0, 2, 1", false}}) {
        SCOPED_TRACE(c.command);
        CAdvSceneWorld w;
        // The leading wait holds the command back until the gate job is posted, so that the
        // picture's load queues up behind it.
        ASSERT_TRUE(w.Run("Wait 100, 0\n" + std::string(c.command) + "\n" + kRest));
        const DWORD number = c.command[0] == 'b' ? 1 : 3;
        // The worker is held while the command runs: only a command that does not wait gets past.
        std::atomic<bool> open{c.waits};
        DWORD gate = 0;
        ASSERT_EQ(PostThreadJob(&gate, new TestSupport::CGateJob(&open), 0), S_OK);
        ASSERT_TRUE(w.RunUntil(u"g1", 1));
        AdvObject::CObject* bg = w.Bg(number);
        ASSERT_NE(bg, nullptr);
        if (c.waits) {
            EXPECT_FALSE(bg->IsLoading());
            EXPECT_EQ(bg->GetPictureSize().cx, 800);
        } else {
            EXPECT_TRUE(bg->IsLoading()) << "the script went on while the picture loads";
        }
        // The job reads this local flag, so it is let through and waited for before the flag goes
        // out of scope.
        open = true;
        WaitThreadJob(gate);
    }
}

TEST(BgCommandsTest, BgSetChecksAndDeletesOnlyItsOwnBackground) {
    struct SCase {
        const char* command;
        const char* report;  // null: none
        int left;            // backgrounds after it
    };
    // The refused rows leave all ten fills standing. Picture 0 in the last row deletes background
    // 4 alone, which leaves nine.
    const SCase cases[] = {
        {"BgSet 11, 1, 0, 1, 0, 0", " bg 番号が不正です。 ", 10},
        {"BgSet 0, 1, 0, 1, 0, 0", " bg 番号が不正です。 ", 10},
        {"BgSet 4, 255, 0, 1, 0, 0", "レイヤー番号が不正です。 ", 10},
        {"BgSet 4, 1, 0xFFFFFF, 1, 0, 0", "描画優先度が不正です。 ", 10},
        {"BgSet 4, 1, 0, 9, 0, 0", "指定された画像 9 が存在しません。", 10},
        {"BgSet 4, 1, 0, 0, 0, 0", nullptr, 9},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        CAdvSceneWorld w;
        ASSERT_TRUE(w.Run(AllTenBackgrounds() + c.command + "\n" + kRest));
        ASSERT_TRUE(w.RunUntil(u"g1", 1));
        if (c.report) {
            EXPECT_TRUE(w.Logged(c.report));
        }
        EXPECT_EQ(CountBackgrounds(w), c.left);
        ASSERT_EQ(w.Bg(4) == nullptr, c.left == 9);
        if (w.Bg(4)) {
            EXPECT_EQ(w.Bg(4)->GetImageId(), 60000000) << "background 4 is still its fill";
        }
    }
}

TEST(BgCommandsTest, BgColorFillsOrDeletesAllAndEndsTheScenarioOnANumberAbove10) {
    {
    CAdvSceneWorld w;
    // Layer 300 and priority 0xFFFFFF would be bad values for a real background; number 0 is acted
    // on without them mattering, and g2 shows that the script went on.
    ASSERT_TRUE(w.Run(AllTenBackgrounds() + "BgColor 0, 300, 0xFFFFFF, 5\nSet g2, 1\nBgColor 2, 2, 7, 0x123456\n" +
                      kRest));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    EXPECT_EQ(w.Marker(u"g2"), 1u);
    EXPECT_EQ(CountBackgrounds(w), 1) << "0 deletes all, whatever the other values";
    ASSERT_NE(w.Bg(2), nullptr);
    AdvObject::SColorFilterParams fill{};
    ASSERT_TRUE(w.Bg(2)->FindModule(0)->GetParams(&fill, sizeof fill));
    EXPECT_EQ(fill.color, 0x123456u);
    EXPECT_EQ(w.Bg(2)->GetPriority(), 7u);
    EXPECT_EQ(w.Bg(2)->GetStyle() & AdvObject::OBJECT_STYLE_LAYER, 0x10u);
    }
    CAdvSceneWorld bad;
    ASSERT_TRUE(bad.Run("BgColor 11, 1, 0, 0x123456\n" + std::string(kRest)));
    // The scenario counts as ended when either the adventure work or its scenario task is gone.
    // The null check comes first because the task is reached through the work.
    bad.world.ui.FrameUntil(
        [&] { return bad.world.Work() == nullptr || !IsTaskAlive(bad.world.Work()->ScenarioTask()); }, 20);
    EXPECT_TRUE(bad.Logged(" bg 番号が不正です。 "));
    EXPECT_EQ(bad.Marker(u"g1"), 0u) << "the scenario ended";
    EXPECT_TRUE(bad.Logged("0x80070057")) << "with E_INVALIDARG";
}

}  // namespace
