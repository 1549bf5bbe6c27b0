/*
 * Checks the transition and fade commands at three levels: the task that an effect number starts,
 * the scenario's waiting on that task, and the pixels on the screen. Most tests run a short script
 * in a CAdvSceneWorld and follow it through the markers g1 and g2, looking at the transition or
 * fade slot in between. The table of effects calls StartScriptTransition directly instead, with a
 * slot of its own. Tests that switch the skip mode or the screen effects write process-wide
 * globals and restore them before their checks.
 */
#include "Game/AdvPart/TransitionCommands.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/AdvObject/ColorFilterModule.h"
#include "Common/EffectControl/Fade.h"
#include "Common/EffectControl/TransFlat.h"
#include "Common/EffectControl/TransGeometric.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/WindowControl/AdvWindow.h"
#include "tests/support/AdvSceneKit.h"

namespace {

using TestSupport::CAdvSceneWorld;

// Once g1 reads 1 the scenario has passed the commands in front of it; the wait behind it keeps
// the scene in place for the checks.
constexpr char kRest[] = "Set g1, 1\nWait 600000, 0\n";

// Gives null both for an empty slot and, through dynamic_cast, for a task whose work is of another
// type, so a wrong transition fails a null check instead of being read as the wrong class.
template <class T>
T* TransitionWork(CTaskInfo* task) {
    return task ? dynamic_cast<T*>(task->GetWork()) : nullptr;
}

// An empty slot and a work that is no transition both come back as an empty name, so a comparison
// with an expected name fails without a crash.
std::u16string TransitionName(CTaskInfo* task) {
    auto* work = TransitionWork<CTWork_TransitionBase>(task);
    return work ? work->m_pName : u"";
}

// A handler's failure is the frame's fatal error.
bool ScenarioEnded(const CAdvSceneWorld& w) {
    return w.Logged("ExitErrorReprot entry");
}

TEST(TransitionCommandsTest, EveryEffectNumberStartsItsTransition) {
    using Check = std::function<void(CTaskInfo*)>;
    // The factories return checks that capture by value, because their parameters are gone by the
    // time the table is run.
    const auto rollFlip = [](bool vertical, bool turnIn) -> Check {
        return [=](CTaskInfo* t) {
            auto* w = TransitionWork<CTWork_Trans_RollFlip>(t);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->m_VerticalAxis, vertical);
            EXPECT_EQ(w->m_TurnIn, turnIn);
        };
    };
    // Kinds 0 to 2 expect an amount of 50 and kind 3 expects 2.2; the easing is the same for all
    // four.
    const auto zoom = [](DWORD kind, float amount) -> Check {
        return [=](CTaskInfo* t) {
            auto* w = TransitionWork<CTWork_Trans_Zoom>(t);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->m_Kind, kind);
            EXPECT_EQ(w->m_Easing, ZOOM_EASE_IN);
            EXPECT_FLOAT_EQ(w->m_Amount, amount);
        };
    };
    // The angle is counted in steps of 45 degrees from effect 12, which is 0: effect 10 gives -2,
    // or -pi/2, and effect 17 gives 5, or 5pi/4. The soft edge of 7 is the option passed to
    // StartScriptTransition below.
    const auto wipe = [](int quarterPis) -> Check {
        return [=](CTaskInfo* t) {
            auto* w = TransitionWork<CTWork_Trans_Wipe>(t);
            ASSERT_NE(w, nullptr);
            EXPECT_FLOAT_EQ(w->m_Angle, static_cast<float>(quarterPis * M_PI / 4));
            EXPECT_FLOAT_EQ(w->m_Soft, 7.0f) << "the option is the soft edge";
        };
    };
    // Even directions travel the screen's height and odd ones its width: effects 34 and 36 expect
    // 600, effects 35 and 37 expect 800.
    const auto scroll = [](DWORD direction) -> Check {
        return [=](CTaskInfo* t) {
            auto* w = TransitionWork<CTWork_Trans_Scroll>(t);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->m_Direction, direction);
            EXPECT_EQ(w->m_Distance, direction % 2 == 0 ? 600u : 800u) << "the whole screen";
        };
    };
    struct SCase {
        DWORD effect;
        const char16_t* name;
        Check check;
    };
    std::vector<SCase> cases = {
        {0, u"CrossFade", nullptr},       {1, u"Dissolve", nullptr},       {2, u"RollFlip", rollFlip(true, true)},
        {3, u"RollFlip", rollFlip(false, true)}, {4, u"RollFlip", rollFlip(true, false)},
        {5, u"RollFlip", rollFlip(false, false)}, {6, u"Zoom", zoom(0, 50.0f)}, {7, u"Zoom", zoom(1, 50.0f)},
        {8, u"Zoom", zoom(2, 50.0f)},    {9, u"Zoom", zoom(3, 2.2f)},      {38, u"Mosaic", nullptr},
    };
    for (DWORD e = 10; e <= 17; ++e)
        cases.push_back({e, u"Wipe", wipe(static_cast<int>(e) - 12)});
    // The slides have no check of their own, so for effects 18 to 33 the name alone is compared.
    for (DWORD e = 18; e <= 25; ++e)
        cases.push_back({e, u"SlideIn", nullptr});
    for (DWORD e = 26; e <= 33; ++e)
        cases.push_back({e, u"SlideOut", nullptr});
    for (DWORD e = 34; e <= 37; ++e)
        cases.push_back({e, u"Scroll", scroll(e - 34)});
    // Eleven listed rows plus 8 wipes, 8 slides in, 8 slides out and 4 scrolls make 39. The count
    // guards against a missing row, not against a number entered twice.
    ASSERT_EQ(cases.size(), 39u) << "effects 0 to 38";

    CAdvSceneWorld w;
    ASSERT_TRUE(w.Run(kRest));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.effect);
        CTaskInfo* slot = nullptr;
        ASSERT_EQ(StartScriptTransition(&slot, w.world.adventure, c.effect, 7, 1000, 0x06000000), S_OK);
        EXPECT_EQ(TransitionName(slot), c.name);
        if (c.check) c.check(slot);
        // The transition was started with a time of 1000, so it is ended by hand and a frame is
        // run before the next effect starts.
        EndTask(slot);
        w.world.Frame();
    }
}

TEST(TransitionCommandsTest, BadLayerAndEffectAreReportedAndReplaced) {
    CAdvSceneWorld w;
    // Both arguments are just past or beyond their range: the highest effect is 38, and layer 5
    // falls back to layer 3. The second argument is still added to the replaced layer's base,
    // 0x06000000 + 0x10.
    ASSERT_TRUE(w.Run("Transition 5, 0x10, 39, 0, 1000\n" + std::string(kRest)));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    EXPECT_TRUE(w.Logged("効果番号が不正です。"));
    EXPECT_TRUE(w.Logged("レイヤー番号が不正です。"));
    ASSERT_TRUE(IsTaskAlive(w.TransitionSlot()));
    EXPECT_EQ(TransitionName(w.TransitionSlot()), u"CrossFade");
    EXPECT_EQ(w.TransitionSlot()->GetDrPrio(), 0x06000010u) << "layer 3's base";
}

TEST(TransitionCommandsTest, ASecondTransitionEndsTheFirstAndTransitionWaitWaitsForIt) {
    CAdvSceneWorld w;
    // The Yield after g2 leaves a frame in which the cross-fade can be seen in the slot before the
    // second Transition replaces it. With 5000 to run, it cannot have ended by itself by then.
    ASSERT_TRUE(w.Run("Transition 0, 0, 0, 0, 5000\nSet g2, 1\nYield\nTransition 1, 0, 1, 0, 300\nTransitionWait\n" +
                      std::string(kRest)));
    ASSERT_TRUE(w.RunUntil(u"g2", 1));
    ASSERT_TRUE(IsTaskAlive(w.TransitionSlot()));
    EXPECT_EQ(TransitionName(w.TransitionSlot()), u"CrossFade");
    w.world.Frame();
    // A start in a slot whose transition still runs fails: the cross-fade was ended first.
    EXPECT_FALSE(w.Logged("0x80040200"));
    EXPECT_EQ(TransitionName(w.TransitionSlot()), u"Dissolve");
    EXPECT_EQ(w.TransitionSlot()->GetDrPrio(), 0u) << "layer 1's base";
    w.world.Frame();
    EXPECT_EQ(w.Marker(u"g1"), 0u) << "126 waits while the dissolve runs";
    ASSERT_TRUE(w.RunUntil(u"g1", 1, 60));
    EXPECT_FALSE(IsTaskAlive(w.TransitionSlot()));
}

TEST(TransitionCommandsTest, SkipModeOrEffectsOffStartNothingAndTheWaitStepsAtOnce) {
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "skip" : "effects off");
        CAdvSceneWorld w;
        // The short Wait holds the scenario back from the Transition until the test has switched
        // the global below.
        ASSERT_TRUE(w.Run("Wait 100, 0\nTransition 0, 0, 0, 0, 5000\nTransitionWait\n" + std::string(kRest)));
        if (skip)
            g_ScenarioSkipMode = 1;
        else
            g_SystemInf.SetScreenEffect(false);
        bool started = false;
        // The slot is looked at on every frame and the result kept, since a transition that came
        // and went would be missed by one look at the end.
        w.world.ui.FrameUntil([&] {
            started |= w.TransitionSlot() != nullptr;
            return w.Marker(u"g1") == 1;
        }, 30);
        g_ScenarioSkipMode = 0;
        g_SystemInf.SetScreenEffect(true);
        EXPECT_EQ(w.Marker(u"g1"), 1u);
        EXPECT_FALSE(started);
    }
}

// Follows a timed fade from its start, with the scene still in place, to its end, where the old
// objects are gone and a filled background 1 stands in their place.
TEST(TransitionCommandsTest, AFadeLeavesOnlyBackgroundOneFilledWithItsColour) {
    CAdvSceneWorld w;
    ASSERT_TRUE(w.Run("bg 2, 1, 0\nBustup 0, 1, 1, 1, 0, 300, 500\nFadeColor 300, 0x123456\n" + std::string(kRest)));
    ASSERT_TRUE(w.world.ui.FrameUntilEvent([&] { return w.world.Work()->FadeSlot() != nullptr; }));
    CTaskInfo* fade = w.world.Work()->FadeSlot();
    EXPECT_EQ(fade->GetDrPrio(), 0x06000000u);
    EXPECT_NE(w.Bustup(1), nullptr) << "the scene stays while the fade runs";
    ASSERT_TRUE(w.RunUntil(u"g1", 1, 60));
    EXPECT_EQ(w.world.Work()->FadeSlot(), nullptr);
    EXPECT_EQ(w.Bustup(1), nullptr);
    EXPECT_EQ(w.Bg(2), nullptr);
    ASSERT_NE(w.Bg(1), nullptr);
    AdvObject::SColorFilterParams fill{};
    ASSERT_NE(w.Bg(1)->FindModule(0), nullptr);
    ASSERT_TRUE(w.Bg(1)->FindModule(0)->GetParams(&fill, sizeof fill));
    EXPECT_EQ(fill.color, 0x123456u);
    // The whole object list is counted, which also catches a leftover that the lookups by number
    // above do not ask for.
    EXPECT_EQ(g_AdvObjectManager.GetObjects().size(), 1u);
}

TEST(TransitionCommandsTest, AFadeOfNoTimeHidesTheWindowWithoutMotionAndClearsAtOnce) {
    CAdvSceneWorld w;
    // The g2 marker is set just before FadeOut, so the test stops with the command begun and its
    // wait not yet run: the window is already hidden, but the bustup is still there.
    ASSERT_TRUE(w.Run("Bustup 0, 1, 1, 1, 0, 300, 500\nSet g2, 1\nFadeOut 0, 0\n" + std::string(kRest)));
    ASSERT_TRUE(w.RunUntil(u"g2", 1));
    CTaskInfo* window = w.world.Work()->Windows().message;
    EXPECT_EQ(w.world.Work()->FadeSlot(), nullptr) << "no fade task";
    EXPECT_FALSE(AdvWindow::IsWindowShown(window));
    EXPECT_FALSE(AdvWindow::IsWindowAnimating(window));
    EXPECT_NE(w.Bustup(1), nullptr);
    w.world.Frame();
    EXPECT_EQ(w.Bustup(1), nullptr) << "cleared in the wait's first frame";
    EXPECT_EQ(w.Marker(u"g1"), 1u);
}

// FadeColor with colour 0 is a fade to black as well, yet it leaves the motors running: the
// command decides, not the colour.
TEST(TransitionCommandsTest, FadesToBlackAndWhiteStopBothPadMotors) {
    struct SCase {
        const char* command;
        bool stops;
    };
    for (const SCase& c : {SCase{"FadeOut 500, 1", true}, SCase{"FadeWhite 500, 0", true},
                           SCase{"FadeColor 500, 0", false}}) {
        SCOPED_TRACE(c.command);
        CAdvSceneWorld w;
        // The Wait gives the test time to start both motors before the fade command runs.
        ASSERT_TRUE(w.Run("Wait 100, 0\nSet g2, 1\n" + std::string(c.command) + "\n" + kRest));
        AdvPart::CTWork_Adventure* work = w.world.Work();
        ASSERT_EQ(work->SetPadVibration(0, 0x8000, -1), S_OK);
        // A strength of 0x20000 is over the limit and reads back as 0xFFFF.
        ASSERT_EQ(work->SetPadVibration(1, 0x20000, -1), S_OK);
        EXPECT_EQ(work->Scene().padVibration[0].GetStrength(1), 0xFFFF) << "above full is full";
        ASSERT_TRUE(w.RunUntil(u"g2", 1));
        ASSERT_NE(work->FadeSlot(), nullptr);
        // Comparing "is zero" with the expected flag tests both directions: FadeColor must leave
        // both strengths above zero.
        EXPECT_EQ(work->Scene().padVibration[0].GetStrength(0) == 0, c.stops);
        EXPECT_EQ(work->Scene().padVibration[0].GetStrength(1) == 0, c.stops);
    }
}

TEST(TransitionCommandsTest, TheFadeCommandsWithoutAFadeEndTheScenarioAsNotImplemented) {
    // Commands written by number; command + 1 skips the # sign, so #128 is looked for in the log
    // as 128.
    for (const char* command : {"#128", "#130", "#132"}) {
        SCOPED_TRACE(command);
        CAdvSceneWorld w;
        ASSERT_TRUE(w.Run(std::string(command) + "\n" + kRest));
        w.world.ui.FrameUntil([&] { return ScenarioEnded(w); }, 30);
        EXPECT_TRUE(ScenarioEnded(w));
        EXPECT_TRUE(w.Logged(std::string("fade command ") + (command + 1) + " is not provided"));
        EXPECT_EQ(w.Marker(u"g1"), 0u);
    }
}

}  // namespace

namespace {

TEST(TransitionCommandsScreenTest, AWipeHalfWayShowsTheNewSceneBehindItsFront) {
    CAdvSceneWorld w;
    // The new background is set after the Transition command, so the wipe leads from the first
    // picture, blue, to the second, green.
    ASSERT_TRUE(w.Run("bg 0, 1, 0\nYield\nTransition 0, 0, 12, 0, 1000\nbg 0, 2, 0\nTransitionWait\n" +
                      std::string(kRest)));
    std::vector<DWORD> screen;
    TestSupport::StepUntil([&] { return !screen.empty(); }, [&] {
        // Steps of 100 let the elapsed time land on exactly 500 of 1000, the one moment at which
        // the screen is taken.
        w.world.Frame(100);
        auto* wipe = TransitionWork<CTWork_Trans_Wipe>(w.TransitionSlot());
        if (wipe && wipe->m_Elapsed == 500) screen = w.world.ui.Screen();
    });
    ASSERT_EQ(screen.size(), 800u * 600u) << "no frame half-way";
    // The screen is stored row by row, 800 pixels each; the mask drops the top byte so that only
    // the colour is compared.
    const auto at = [&](int x, int y) { return screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF; };
    // Left to right: the front stands at x 400.
    for (const int y : {20, 300}) {
        // Green, the new scene, lies behind the front and blue ahead of it. The inner samples
        // stand 20 pixels to either side of x 400, and two heights show that the front is upright.
        EXPECT_EQ(at(20, y), TestSupport::SCENE_BG_GREEN);
        EXPECT_EQ(at(380, y), TestSupport::SCENE_BG_GREEN);
        EXPECT_EQ(at(420, y), TestSupport::SCENE_BG_BLUE);
        EXPECT_EQ(at(780, y), TestSupport::SCENE_BG_BLUE);
    }
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    // The same column, x 780, was still blue half-way, so green here shows that the wipe crossed
    // the whole screen.
    EXPECT_EQ(w.world.ui.Screen()[300 * 800 + 780] & 0xFFFFFF, TestSupport::SCENE_BG_GREEN);
}

}  // namespace
