// The effect animation: its component by default, when it ends, a view rectangle mapped onto the
// screen (by regions of the back buffer) and the first frame laid out before the first draw.
#include <gtest/gtest.h>

#include "Common/EffectControl/EffectTask.h"
#include "Common/EffectControl/EsoAnimation.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "tests/support/EsoKit.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/LogLines.h"
#include "tests/support/TaskKit.h"

namespace {

using TestSupport::PixelRgb;

// A white 100 x 60 rectangle at the centre of an 800 x 600 canvas, shown for the whole part.
std::string Part(const std::string& name, float seconds) {
    return "version 1\npart " + name + "\nsize " + std::to_string(seconds) +
           " 800 600\n0 0 0 object 0 0 0 0 0 100 60 1 0 \"\" 0 1 1 1 1 0 -1 -1 0\n0 0 10 visible 0 1\n";
}

class EsoAnimationTest : public ::testing::Test {
protected:
    bool Frame(DWORD ms) {
        STaskFrameInput input;
        input.gameDelta = ms;
        return tasks.controller->Frame(input);
    }
    CTWork_EsoAnimation* Work() {
        return effect ? GetEffectWork<CTWork_EsoAnimation>(SRC_LOC, effect) : nullptr;
    }
    // One frame of `ms` drawn over black: the back buffer.
    std::vector<DWORD> Screen(DWORD ms = 0) {
        eso.world.gfx.Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0);
        EXPECT_TRUE(Frame(ms));
        IDirect3DSurface9* backBuffer = nullptr;
        EXPECT_EQ(eso.world.gfx.Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), S_OK);
        if (!backBuffer) return std::vector<DWORD>(800 * 600);
        std::vector<DWORD> pixels = eso.world.gfx.ReadSurface(backBuffer);
        backBuffer->Release();
        return pixels;
    }

    TestSupport::CTaskWorld tasks;
    TestSupport::CEsoWorld eso;
    CTaskInfo* effect = nullptr;
};

TEST_F(EsoAnimationTest, AnEmptyComponentPlaysTheOutput) {
    TestSupport::WriteEffectFile(eso, "fx.eso", Part("出力", 1));
    for (const WCHAR* component : {static_cast<const WCHAR*>(nullptr), u""}) {
        const SEsoEffectParam param{.fileName = u"fx", .componentName = component};
        ASSERT_EQ(StartEsoEffect(&effect, nullptr, 0, 100, &param), S_OK);
        ASSERT_NE(Work(), nullptr);
        EXPECT_TRUE(Work()->player.IsLoaded());
        EndTask(effect);
        Frame(0);
        EXPECT_EQ(effect, nullptr);
    }
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "ＥＳＯファイルが存在しません。"), 0u);
    EXPECT_EQ(StartEsoEffect(&effect, nullptr, 0, 100, nullptr), E_INVALIDARG);
    const SEsoEffectParam noFile{};
    EXPECT_EQ(StartEsoEffect(&effect, nullptr, 0, 100, &noFile), E_INVALIDARG);
}

// A part of 0.2 s (6 frames): the start runs frame 0, each frame of 34 ms one more, and the sixth
// frame reaches the end.
TEST_F(EsoAnimationTest, EndWhenDoneEndsInTheFrameOfTheEndAndALoopNeverEnds) {
    TestSupport::WriteEffectFile(eso, "fx.eso", Part("出力", 0.2f));
    const struct {
        BYTE loop, endWhenDone;
        bool ends;
    } cases[] = {{0, 1, true}, {1, 0, false}, {1, 1, false}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.loop) << int(c.endWhenDone));
        const SEsoEffectParam param{.loop = c.loop, .endWhenDone = c.endWhenDone, .fileName = u"fx"};
        ASSERT_EQ(StartEsoEffect(&effect, nullptr, 0, 100, &param), S_OK);
        ASSERT_TRUE(Frame(0));  // the frame it joins in: it moves from the next
        for (int frame = 1; frame <= 5; ++frame) {
            ASSERT_TRUE(Frame(34));
            ASSERT_NE(effect, nullptr) << frame;
        }
        ASSERT_TRUE(Frame(34));
        EXPECT_EQ(effect == nullptr, c.ends);
        for (int frame = 0; frame < 60 && effect; ++frame) ASSERT_TRUE(Frame(34));
        if (!c.ends) {
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(Work()->player.IsEnded(), !c.loop);
        }
        EndTask(effect);
        Frame(0);
    }
}

// A looping part is drawn in every frame, the one that reaches its end and starts it again too.
TEST_F(EsoAnimationTest, ALoopShowsItsPartInTheFrameItStartsAgain) {
    TestSupport::WriteEffectFile(eso, "fx.eso", Part("出力", 0.2f));
    const SEsoEffectParam param{.loop = 1, .fileName = u"fx"};
    ASSERT_EQ(StartEsoEffect(&effect, nullptr, 0, 100, &param), S_OK);
    for (int frame = 0; frame < 20; ++frame)
        ASSERT_EQ(PixelRgb(Screen(frame ? 34 : 0), 400, 300), 0xFFFFFFu) << frame;
    ASSERT_NE(Work(), nullptr);
    EXPECT_FALSE(Work()->player.IsEnded());
    EndTask(effect);
    Frame(0);
}

TEST_F(EsoAnimationTest, AViewRectangleOf400x300DoublesTheAnimation) {
    TestSupport::WriteEffectFile(eso, "fx.eso", Part("出力", 2));
    const struct {
        BYTE hasView;
        INT width, height;
        bool doubled;
    } cases[] = {{0, 400, 300, false}, {1, 400, 300, true}, {1, 0, 300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.hasView) << " " << c.width);
        const SEsoEffectParam param{.loop = 1, .fileName = u"fx", .hasViewRect = c.hasView, .viewX = 200,
                                    .viewY = 150, .viewWidth = c.width, .viewHeight = c.height};
        ASSERT_EQ(StartEsoEffect(&effect, nullptr, 0, 100, &param), S_OK);
        const std::vector<DWORD> screen = Screen();
        // 100 x 60 about the centre: x 350..449, y 270..329; doubled x 300..499, y 240..359.
        EXPECT_EQ(PixelRgb(screen, 400, 300), 0xFFFFFFu);
        EXPECT_EQ(PixelRgb(screen, 445, 325), 0xFFFFFFu);
        EXPECT_EQ(PixelRgb(screen, 310, 300), c.doubled ? 0xFFFFFFu : 0u);
        EXPECT_EQ(PixelRgb(screen, 400, 250), c.doubled ? 0xFFFFFFu : 0u);
        EXPECT_EQ(PixelRgb(screen, 495, 355), c.doubled ? 0xFFFFFFu : 0u);
        EXPECT_EQ(PixelRgb(screen, 290, 300), 0u);
        EXPECT_EQ(PixelRgb(screen, 400, 235), 0u);
        EndTask(effect);
        Frame(0);
    }
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "a view rectangle of 0 x 300 is ignored"), 1u);
}

// An anchor's shift moves the effect by that many pixels of the screen, whatever its view
// rectangle's scale; an anchor that answers false leaves it where it stood.
TEST_F(EsoAnimationTest, AnAnchorShiftsTheEffectByItsPixels) {
    TestSupport::WriteEffectFile(eso, "fx.eso", Part("出力", 2));
    for (const BYTE hasView : {0, 1}) {
        SCOPED_TRACE(int(hasView));
        const SEsoEffectParam param{.loop = 1,
                                    .fileName = u"fx",
                                    .hasViewRect = hasView,
                                    .viewX = 200,
                                    .viewY = 150,
                                    .viewWidth = 400,
                                    .viewHeight = 300};
        ASSERT_EQ(StartEsoEffect(&effect, nullptr, 0, 100, &param), S_OK);
        POINT shift{120, -80};
        bool known = true;
        ASSERT_EQ(SetEsoEffectAnchor(effect,
                                     [&](POINT* out) {
                                         *out = shift;
                                         return known;
                                     }),
                  S_OK);
        Frame(0);  // a task moves from the frame after the one that made it
        std::vector<DWORD> screen = Screen();
        // The centre moved from (400, 300) to (520, 220); the half-widths are 50 x 30, or twice that.
        EXPECT_EQ(PixelRgb(screen, 520, 220), 0xFFFFFFu);
        EXPECT_EQ(PixelRgb(screen, 400, 300), 0u);
        EXPECT_EQ(PixelRgb(screen, 520 + (hasView ? 95 : 45), 220), 0xFFFFFFu);
        EXPECT_EQ(PixelRgb(screen, 520 + (hasView ? 105 : 55), 220), 0u);
        known = false;
        shift = POINT{0, 0};
        screen = Screen();
        EXPECT_EQ(PixelRgb(screen, 520, 220), 0xFFFFFFu) << "kept where it stood";
        EndTask(effect);
        Frame(0);
    }
}

TEST_F(EsoAnimationTest, TheFirstFrameIsLaidOutBeforeTheFirstDraw) {
    TestSupport::WriteEffectFile(eso, "fx.eso", Part("出力", 2));
    const SEsoEffectParam param{.fileName = u"fx"};
    ASSERT_EQ(StartEsoEffect(&effect, nullptr, 0, 100, &param), S_OK);
    ASSERT_NE(Work(), nullptr);
    EXPECT_EQ(Work()->player.GetFrame(), 1);
    TestSupport::CTestFrame frame(eso.world.gfx, 0);
    ASSERT_EQ(Work()->player.Draw(), S_OK);
    EXPECT_EQ(PixelRgb(frame.End(), 400, 300), 0xFFFFFFu);
    EndTask(effect);
    Frame(0);
}

}  // namespace
