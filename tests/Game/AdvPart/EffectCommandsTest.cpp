/*
 * Plays the adventure's screen effect commands from small script cases and checks the tasks, saved
 * records and log lines they leave. A test starts its cases, jumps to one, runs frames, and then
 * reads the scene's slots for the live task, the save data for what a load would restart, and
 * Reached() or Handler() for how far the script went. The screen effect option and the skip mode
 * are globals, so tests that change them set them back. The last tests take the records through a
 * save and a load.
 */
#include "Game/AdvPart/EffectCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/EffectControl/EffectTask.h"
#include "Common/EffectControl/FocusLine.h"
#include "Common/EffectControl/Shake.h"
#include "Common/EffectControl/Surprise.h"
#include "Common/EffectControl/Vibrate.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvCommandTable.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/battlepart/battlecommon/BattleTaskFunc.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/AdventureKit.h"

namespace {

using namespace AdvPart;
using TestSupport::CAdvWorld;

// A layer sits in the draw priority as layer << 25: 3 gives 0x06000000 and 2 gives 0x04000000. A
// command's own priority is or-ed into the low bits, as in kLayer3 | 5.
constexpr DWORD kLayer3 = 0x06000000;

// Null both for an empty slot and for a task whose work is of another type, so one ASSERT_NE after
// it covers both.
template <class T>
T* WorkOf(CTaskInfo* task) {
    return task ? dynamic_cast<T*>(task->GetWork()) : nullptr;
}

class EffectCommandsTest : public ::testing::Test {
protected:
    // The option is global and decides whether timed effects start at all, so every test begins
    // with it on.
    EffectCommandsTest() { g_SystemInf.SetScreenEffect(true); }
    ~EffectCommandsTest() override {
        g_ScenarioSkipMode = 0;
        g_SystemInf.SetScreenEffect(true);
    }

    // A failed ASSERT in these two helpers leaves only the helper; the test itself goes on.
    void Start(const std::vector<std::string>& cases) { ASSERT_TRUE(world.StartCases(cases)); }
    void Jump(size_t i) { ASSERT_EQ(world.JumpToCase(i), S_OK); }
    DWORD Reached() const { return world.CaseReached(); }
    CTWork_Adventure* Work() const { return world.Work(); }
    CAdvSaveData& Save() const { return world.Work()->Save(); }
    ScriptCommandHandler Handler() const { return world.Scenario()->GetFrameHandler(); }
    // Every effect and record of a case gone.
    void Clear() {
        // The tasks go before their records are reset, so that the next case finds neither a
        // running effect nor a saved one.
        for (CTaskInfo** slot : {&Work()->Scene().vibrate, &Work()->Scene().shake, &Work()->Scene().focusLine,
                                 &Work()->Scene().smooth, &Work()->Scene().handlerTasks[ADV_SLOT_FLASH],
                                 &Work()->Scene().handlerTasks[ADV_SLOT_ESO_EFFECT]})
            if (*slot) KillTask(*slot);
        // Reset() would also lose the start mode, which belongs to the running adventure and not
        // to an effect, so it is carried over.
        const BYTE mode = Save().startMode;
        Save().Reset();
        Save().startMode = mode;
        world.Frame();
    }

    CAdvWorld world;
};

TEST_F(EffectCommandsTest, ParameterForms) {
    struct SRow {
        const char* command;
        std::function<void(CTWork_Adventure*)> check;
    };
    const SRow rows[] = {
        {"Vibrate 0, 100, 3, 4",
         [](CTWork_Adventure* w) {
             const SVibrateParam& p = w->Save().vibrate;
             // Ranges and speed are 16.16 fixed point: 3 is stored as 3 << 16 = 196608.
             EXPECT_EQ(p.rangeX, 3u << 16);
             EXPECT_EQ(p.rangeY, 4u << 16);
             EXPECT_EQ(p.speed, 100u << 16);
             EXPECT_EQ(p.segments, 4u);
             for (DWORD decay : {p.rangeXDecay, p.rangeYDecay, p.scaleXDecay, p.scaleYDecay, p.angleDecay})
                 EXPECT_EQ(decay, 50u << 16) << "100 / 4 is below the least decay";
             EXPECT_EQ(p.scaleX, 0u);
             EXPECT_EQ(w->Save().vibrateDrawPriority, kLayer3);
         }},
        {"VibrateEx 2, 0x10, 0, 400, 1, 1, 150, 70000, 1800",
         [](CTWork_Adventure* w) {
             const SVibrateParam& p = w->Save().vibrate;
             // 400 / 4 = 100 lies above the least decay of 50, so here the quotient itself is
             // kept.
             EXPECT_EQ(p.rangeXDecay, 100u << 16);
             // Percentages become 16.16 factors: 150 gives 150 * 65536 / 100 = 98304, which is
             // 1.5.
             EXPECT_EQ(p.scaleX, 150u * 65536 / 100);
             // 70000 * 65536 = 4587520000 wraps to 292552704, and dividing by 100 leaves 2925527.
             // The wrap comes before the division, so a 64-bit product would give another result.
             EXPECT_EQ(p.scaleY, static_cast<DWORD>(70000u * 65536u) / 100)
                 << "the product is taken modulo 2^32";
             // 1800 is stored as 32768, half of 65536.
             EXPECT_EQ(p.angle, 32768u);
             EXPECT_EQ(w->Save().vibrateDrawPriority, 0x04000000u | 0x10);
         }},
        {"Shake 2, 3, 100, 2, 0, 1",
         [](CTWork_Adventure* w) {
             const auto* shake = WorkOf<CTaskWork_Shake>(w->Scene().shake);
             ASSERT_NE(shake, nullptr);
             // The shake counts half swings: 2 swings make 2 * 2 = 4, and the fifth parameter, 0
             // here, would add one more.
             EXPECT_EQ(shake->m_Cycles, 4u);
             EXPECT_EQ(shake->m_Wave, 1u);
             EXPECT_TRUE(shake->m_Damping);
             EXPECT_EQ(w->Save().shakeRunning, 0) << "a counted shake is not recorded";
         }},
        {"Shake 2, 3, 100, -1, 1, 0",
         [](CTWork_Adventure* w) {
             const auto* shake = WorkOf<CTaskWork_Shake>(w->Scene().shake);
             ASSERT_NE(shake, nullptr);
             EXPECT_EQ(shake->m_Cycles, 1u) << "swings -1 count as 0, plus the extra half swing";
             EXPECT_FALSE(shake->m_Damping);
         }},
        {"FocusLineEx 3, 5, 0, 400, 300, 10, 2, 300, 25, 150, 1, 3, 200, 0xFF, 5, 1",
         [](CTWork_Adventure* w) {
             const SFocusLineParam& p = w->Save().focusLine;
             // EXPECT_EQ compares floats exactly, so the expected value is formed by the same
             // product; a literal 0.25f could differ by rounding.
             EXPECT_EQ(p.lengthMin, 25.0f * 0.01f);
             EXPECT_EQ(p.lengthMax, 150.0f * 0.01f);
             EXPECT_EQ(p.options, FOCUS_LINE_OPTION_BLUR | FOCUS_LINE_OPTION_FLICKER);
             EXPECT_EQ(p.centreX, 400);
             EXPECT_EQ(p.linesPerBurst, 2u);
             EXPECT_EQ(p.lineAlpha, 200);
             EXPECT_EQ(p.blurStrength, 5);
             EXPECT_EQ(w->Save().focusLineDrawPriority, kLayer3 | 5);
         }},
    };
    std::vector<std::string> cases;
    for (const SRow& row : rows)
        cases.push_back(row.command);
    Start(cases);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].command);
        Jump(i);
        world.Frame();
        // A failed ASSERT in a check leaves only that lambda, so Clear() still runs and the next
        // row starts without this row's effect.
        rows[i].check(Work());
        Clear();
    }
}

TEST_F(EffectCommandsTest, SkipRules) {
    struct SRow {
        const char* command;
        bool effectsOn;
        bool skipMode;
        bool fastForward;
        CTaskInfo* SAdvScene::*slot;  // null: the flash's handler slot
        bool started;
        bool recorded;  // and stepped on in the frame
    };
    // A time of 0, or -1 swings, makes an effect endless. Endless effects start and are recorded
    // even with the option off, and the shake also in skip mode, since later script relies on them
    // until their stop command. Timed or counted ones are dropped when the option is off, in skip
    // mode or while fast forward is held.
    const SRow rows[] = {
        {"Vibrate 0, 100, 3, 3", false, false, false, &SAdvScene::vibrate, true, true},
        {"Vibrate 500, 100, 3, 3", false, false, false, &SAdvScene::vibrate, false, false},
        {"Vibrate 500, 100, 3, 3", true, true, false, &SAdvScene::vibrate, false, false},
        {"Flash 0xFFFFFF", true, false, true, nullptr, false, false},
        {"Flash 0xFFFFFF", true, true, false, nullptr, false, false},
        {"Shake 4, 4, 100, 2, 0, 0", false, false, false, &SAdvScene::shake, false, false},
        {"Shake 4, 4, 100, -1, 0, 0", false, true, false, &SAdvScene::shake, true, true},
        {"FocusLine 0, 1, 400, 300, 0xFFFFFF, 0, 0", false, false, false, &SAdvScene::focusLine, true, true},
        {"FocusLine 500, 1, 400, 300, 0xFFFFFF, 0, 0", true, true, false, &SAdvScene::focusLine, false,
         false},
    };
    std::vector<std::string> cases;
    for (const SRow& row : rows)
        cases.push_back(row.command);
    Start(cases);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const SRow& row = rows[i];
        SCOPED_TRACE(std::to_string(i) + " " + row.command);
        Jump(i);
        // The switches are set after the jump and before the one frame in which the command runs,
        // so they apply to that command.
        g_SystemInf.SetScreenEffect(row.effectsOn);
        g_ScenarioSkipMode = row.skipMode ? 1 : 0;
        if (row.fastForward) world.ui.Hold(INPUT_FAST_FORWARD);
        world.Frame();
        CTaskInfo* effect =
            row.slot ? Work()->Scene().*row.slot : Work()->Scene().handlerTasks[ADV_SLOT_FLASH];
        EXPECT_EQ(IsTaskAlive(effect), row.started);
        if (row.recorded) {
            EXPECT_EQ(Reached(), i + 1) << "recorded, stepped and continued";
        } else {
            // The script has moved past the command to the Set behind it, but that Set has not run
            // yet, so Reached() still reports nothing.
            EXPECT_EQ(Reached(), 0u);
            EXPECT_EQ(Handler(), GetAdvCommandTable()[SCMD_SET]) << "skipped: the script goes on next frame";
        }
        EXPECT_EQ(Save().vibrateRunning || Save().shakeRunning || Save().focusLineRunning, row.recorded);
        // This is the endless vibration with the option off: the task must run for the pad
        // although nothing is drawn.
        if (row.slot == &SAdvScene::vibrate && row.started) {
            const auto* vibrate = WorkOf<CTaskWork_VibrateB>(effect);
            ASSERT_NE(vibrate, nullptr);
            EXPECT_NE(vibrate->m_Pad.GetManager(), nullptr);
            EXPECT_EQ(vibrate->m_Pad.GetStrength(0), VIBRATE_PAD_STRENGTH) << "the pad vibrates";
            EXPECT_FALSE(IsEffectDrawn(vibrate->m_DrawOnlyWithOption)) << "recorded but not drawn";
        }
        // Both switches go back before Clear(), whose frame would otherwise still run under this
        // row's settings.
        g_ScenarioSkipMode = 0;
        g_SystemInf.SetScreenEffect(true);
        Clear();
    }
}

TEST_F(EffectCommandsTest, ACountedShakeIsAwaitedForItsHalfSwings) {
    Start({"Shake 4, 4, 100, 2, 0, 0"});
    Jump(0);
    world.Frame();
    ASSERT_TRUE(IsTaskAlive(Work()->Scene().shake));
    EXPECT_EQ(Handler(), ShakeWaitProc);
    // Four half swings of 50 ms: the task ends after 200 ms, and the wait steps in the frame after.
    int frames = 0;
    // With frames of 10 ms, 200 ms take about 20 frames; the bounds of 15 and 25 leave room for
    // the start and end frames.
    while (IsTaskAlive(Work()->Scene().shake) && frames < 100) {
        world.Frame(10);
        ++frames;
    }
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 25);
    EXPECT_TRUE(world.ui.FrameUntil([&] { return Reached() == 1; }, 3, 10));
}

TEST_F(EffectCommandsTest, SurpriseTakesItsPresetRowAndAClickEndsIt) {
    // This replaces the effect's first move function for the whole process, so the test puts null
    // back at its end.
    SetSurpriseFirstMoveFunc(SkipFirstMoveFrame);
    Start({"Surprise 300, 9", "Surprise 300, 5"});
    struct SRow {
        DWORD preset;  // the row taken
        int warnings;
    };
    // The log count adds up over the rows: preset 9 does not exist, falls back to row 0 and logs
    // once, while preset 5 is valid and leaves the count at 1.
    const SRow rows[] = {{0, 1}, {5, 1}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        Jump(i);
        world.Frame();
        CTaskInfo* surprise = Work()->Scene().handlerTasks[ADV_SLOT_SURPRISE];
        const auto* work = WorkOf<CTaskWork_Surprise>(surprise);
        ASSERT_NE(work, nullptr);
        EXPECT_EQ(work->m_ZoomX, SurprisePresets[rows[i].preset].zoom);
        EXPECT_EQ(work->m_OverlayColour, SurprisePresets[rows[i].preset].overlayColour);
        EXPECT_EQ(work->m_Duration, 300u);
        EXPECT_EQ(world.CountLog("surprise preset 9, preset 0 taken"), rows[i].warnings);
        EXPECT_EQ(Handler(), SurpriseWaitProc);
        // A frame without input comes first, to show that it is the click and not the passing of a
        // frame that ends the effect.
        world.Frame();
        EXPECT_TRUE(IsTaskAlive(Work()->Scene().handlerTasks[ADV_SLOT_SURPRISE])) << "awaited";
        world.ui.Press(INPUT_LEFT_CLICK);
        world.Frame();
        EXPECT_FALSE(IsTaskAlive(Work()->Scene().handlerTasks[ADV_SLOT_SURPRISE]));
        EXPECT_TRUE(world.ui.FrameUntil([&] { return Reached() == i + 1; }, 3));
    }
    SetSurpriseFirstMoveFunc(nullptr);
}

// Bad parameters are logged and the script still steps, but the outcome differs: an unknown focus
// line preset is replaced by preset 0, while a name that is too long or a bad blur value drops the
// effect. Log counts are totals for the test, so an unchanged count means that no new message
// came.
TEST_F(EffectCommandsTest, ReportedParameters) {
    const std::string longName(261, 'a');
    Start({"FocusLine 0, 12, 400, 300, 0xFF, 0, 0", "EffectAnime \"" + longName + "\", 1, 0",
           "EffectAnime \"" + longName.substr(1) + "\", 1, 0", "SmoothEx 3, 0, 0, 11, 1, 255",
           "SmoothCheck 0, 50, 0", "SmoothCheck 10, 50, 0", "Smooth 5, 0, 0",
           "SmoothEx 3, 0, 40000, 5, 101, 255"});

    Jump(0);
    world.Frame();
    EXPECT_EQ(world.CountLog("プリセット番号が不正です。"), 1);
    // The expected values come from building preset 0 directly, so a change to the preset table
    // does not break the test.
    SFocusLineParam preset0{};
    const POINT centre{400, 300};
    ASSERT_EQ(MakeFocusLineParam(&preset0, 0, &centre, 0xFF, false, false), S_OK);
    EXPECT_EQ(Save().focusLine.emitInterval, preset0.emitInterval);
    EXPECT_EQ(Save().focusLine.lifetime, preset0.lifetime);
    EXPECT_EQ(Save().focusLine.lengthMax, preset0.lengthMax);
    Clear();

    Jump(1);
    world.Frame();
    EXPECT_EQ(world.CountLog("エフェクト名が長すぎます。"), 1);
    EXPECT_EQ(Work()->Scene().handlerTasks[ADV_SLOT_ESO_EFFECT], nullptr);
    EXPECT_EQ(Handler(), GetAdvCommandTable()[SCMD_SET]) << "stepped without the effect";
    Jump(2);
    world.Frame();
    EXPECT_EQ(world.CountLog("エフェクト名が長すぎます。"), 1) << "260 bytes are taken";
    EXPECT_TRUE(IsTaskAlive(Work()->Scene().handlerTasks[ADV_SLOT_ESO_EFFECT]));
    Clear();

    Jump(3);
    world.Frame();
    // The message says that the number of steps is invalid; the case passes 11.
    EXPECT_EQ(world.CountLog("ステップ数が不正です。"), 1);
    EXPECT_EQ(Work()->Scene().smooth, nullptr);
    EXPECT_EQ(Reached(), 4u) << "stepped and continued";

    // SmoothCheck never starts a blur; time 0 continues in its frame, another time in the next.
    Jump(4);
    world.Frame();
    EXPECT_EQ(Reached(), 5u);
    Jump(5);
    world.Frame();
    EXPECT_EQ(Reached(), 0u);
    world.Frame();
    EXPECT_EQ(Reached(), 6u);
    EXPECT_EQ(Work()->Scene().smooth, nullptr);

    Jump(6);
    world.Frame();
    // The message says that the layer is invalid; the case passes 5.
    EXPECT_EQ(world.CountLog("レイヤー指定が不正です。"), 1);
    Jump(7);
    world.Frame();
    // One command can report several faults: 40000 ms exceeds the limit of 30000 named in the
    // message, and the radius of 101 is refused too.
    EXPECT_EQ(world.CountLog("時間指定が不正です。時間は 30000 msec 以内で指定してください。"), 1);
    EXPECT_EQ(world.CountLog("半径が不正です。"), 1);
    EXPECT_EQ(Reached(), 8u);
    EXPECT_EQ(Work()->Scene().smooth, nullptr);
}

TEST_F(EffectCommandsTest, EffectNamesSplitAtTheirFirstColon) {
    struct SRow {
        const char16_t* name;
        const char16_t* file;
        const char16_t* component;
    };
    // Only the first colon splits, so "a:b:c" keeps "b:c" as its component. Without a colon the
    // component is empty, and a leading colon leaves the file empty.
    const SRow rows[] = {{u"flame:glow", u"flame", u"glow"},
                         {u"flame", u"flame", u""},
                         {u"a:b:c", u"a", u"b:c"},
                         {u":x", u"", u"x"}};
    for (const SRow& row : rows) {
        // Eight characters hold the longest part here, "flame", with its terminator; the same 8 is
        // passed as the size of both buffers.
        WCHAR file[8], component[8];
        SplitEffectName(row.name, file, component, 8);
        EXPECT_EQ(std::u16string(file), row.file);
        EXPECT_EQ(std::u16string(component), row.component);
    }
    Start({"EffectAnime \"flame:glow\", 1, 0"});
    Jump(0);
    world.Frame();
    EXPECT_EQ(Reached(), 1u);
    EXPECT_TRUE(IsTaskAlive(Work()->Scene().handlerTasks[ADV_SLOT_ESO_EFFECT]));
    EXPECT_EQ(Save().esoEffectRunning, 1);
    EXPECT_EQ(std::u16string(Save().esoEffectName1), u"flame");
    EXPECT_EQ(std::u16string(Save().esoEffectName2), u"glow");
    EXPECT_EQ(Save().esoEffect.loop, 1);
    // The command names no layer, and the record holds layer 3 as the draw priority, which a load
    // gives back to the restarted task.
    EXPECT_EQ(Save().esoEffectValue, kLayer3);
}

TEST_F(EffectCommandsTest, EffectWaitCutShortOnlyWhenSkippable) {
    Start({"EffectWait 0", "EffectWait 1"});
    for (DWORD skippable : {0u, 1u}) {
        SCOPED_TRACE(skippable);
        // A task in the effect animation's slot that runs until it is ended.
        CTaskInfo*& slot = Work()->Scene().handlerTasks[ADV_SLOT_ESO_EFFECT];
        CTaskInfo* effect = CreateTask(SRC_LOC, &slot, u"effect stand-in");
        effect->SetMoveFunc(TaskDoneFunc, nullptr);
        ASSERT_TRUE(AddTaskToParent(Work()->Task(), effect, 0));
        // The case index equals the command's parameter: case 0 is EffectWait 0 and case 1 is
        // EffectWait 1.
        Jump(skippable);
        world.Frame();
        EXPECT_EQ(Handler(), EffectAnimeWaitProc);
        world.ui.Press(INPUT_LEFT_CLICK);
        world.Frame();
        g_ScenarioSkipMode = 1;
        world.Frame();
        world.Frame();
        g_ScenarioSkipMode = 0;
        // By now both a click and skip mode have been tried. With parameter 0 the task must have
        // outlived both; with 1 it must be gone.
        EXPECT_EQ(IsTaskAlive(slot), skippable == 0);
        if (skippable == 0) {
            EXPECT_EQ(Reached(), 0u) << "clicks and skip mode leave it waiting";
            // Only the end of the effect releases an unskippable wait, so the test ends the task
            // itself to let the script step.
            EndTask(slot);
        }
        EXPECT_TRUE(world.ui.FrameUntil([&] { return Reached() == skippable + 1; }, 4));
    }
}

TEST_F(EffectCommandsTest, TheWaitOfAnEffectAnimationChecksItsWaitWork) {
    Start({"Wait 600000, 0"});
    bool more = false;
    // The wait function is called directly here, first with no wait work set and then with work of
    // a foreign type; each gives its own error code.
    EXPECT_EQ(EffectAnimeWaitProc(Work()->ScenarioTask(), world.Scenario(), &more), E_POINTER);
    struct SOther : IScriptCommandWork {};
    world.Scenario()->SetWork(new SOther);
    EXPECT_EQ(EffectAnimeWaitProc(Work()->ScenarioTask(), world.Scenario(), &more), E_TASK_BAD_CAST);
    world.Scenario()->SetWork(nullptr);
}

TEST_F(EffectCommandsTest, EndlessEffectsAreRecordedClearedByTheirStopsAndRestartAfterALoad) {
    // None of the five holds the script, so all of them run in the one frame before Reached() is
    // checked. The second case holds their stop commands.
    Start(
        {"Shake 3, 2, 100, 0, 0, 1\nVibrate 0, 100, 2, 2\nFocusLine 0, 2, 400, 300, 0xFF, 1, 0\n"
         "Smooth 3, 0x20, 0\nEffectAnime \"flame\", 1, 0",
         "ShakeStop 2\nVibrateStop\nFocusLineStop\nSmoothEnd 0\nEffectAnimeEnd"});
    Jump(0);
    world.Frame();
    ASSERT_EQ(Reached(), 1u);
    const CAdvSaveData* save = &Save();
    EXPECT_EQ(save->shakeRunning + save->vibrateRunning + save->focusLineRunning + save->smoothRunning +
                  save->esoEffectRunning,
              5);
    EXPECT_EQ(save->smoothDrawPriority, kLayer3 | 0x20);
    // Smooth takes no step count, unlike SmoothEx, and records 5.
    EXPECT_EQ(save->smooth.steps, 5u);

    // Saved and loaded: the adventure starts again from the block and so do the effects.
    ASSERT_EQ(Work()->StoreStateForSave(), S_OK);
    EndTask(world.adventure);
    world.Frame();
    world.Frame();
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    for (CTaskInfo* effect : {Work()->Scene().shake, Work()->Scene().vibrate, Work()->Scene().focusLine,
                              Work()->Scene().smooth, Work()->Scene().handlerTasks[ADV_SLOT_ESO_EFFECT]})
        EXPECT_TRUE(IsTaskAlive(effect));
    const auto* shake = WorkOf<CTaskWork_Shake>(Work()->Scene().shake);
    ASSERT_NE(shake, nullptr);
    // The damping came from the last parameter of the Shake command, so the parameters survived
    // the load and not just the running flag.
    EXPECT_TRUE(shake->m_Damping);
    ASSERT_NE(Work()->Scene().handlerTasks[ADV_SLOT_ESO_EFFECT], nullptr);
    EXPECT_EQ(Work()->Scene().handlerTasks[ADV_SLOT_ESO_EFFECT]->GetDrPrio(), kLayer3);

    Jump(1);
    world.Frame();
    // The adventure starts again, loading its windows on the job worker.
    EXPECT_TRUE(world.ui.FrameUntilEvent([&] { return Reached() == 2; }));
    // The earlier pointer led into the work that was ended, so it must be fetched again before the
    // records are read.
    save = &Save();  // the work of the adventure started again
    EXPECT_EQ(save->shakeRunning + save->vibrateRunning + save->focusLineRunning + save->smoothRunning +
                  save->esoEffectRunning,
              0);
    // The stops clear differently: ShakeStop drops the flag and the draw priority but leaves the
    // ranges, while VibrateStop also zeroes its parameters and EffectAnimeEnd empties the name.
    EXPECT_EQ(save->shakeDrawPriority, 0u);
    EXPECT_EQ(save->shake.rangeX, 3) << "ShakeStop keeps the parameters";
    EXPECT_EQ(save->vibrate.rangeX, 0u);
    EXPECT_EQ(save->esoEffectName1[0], 0);
}

TEST_F(EffectCommandsTest, ASavedEffectNameOutsideTheDataFolderIsRefusedAndTheRestRestores) {
    world.WriteScript("main2", "*start\nWait 600000, 0\n");
    CAdvSaveData& block = world.Block().GetAdvSaveData();
    // The block is filled by hand, as a loaded save would leave it, and reset first so that only
    // the two records below count as running.
    block.Reset();
    block.startMode = 0;
    world.Block().GetSceneParam().SetScenarioName(u"main2");
    world.Block().GetSceneParam().SetScriptOffset(0);
    block.shakeRunning = 1;
    block.shakeDrawPriority = kLayer3;
    block.shake = {2, 2, 100, 0, 1, 0};
    SEsoEffectParam loop{};
    loop.loop = 1;
    // SetEsoEffect stores the name without objecting to its path; the refusal comes when the
    // adventure restores its effects.
    ASSERT_EQ(block.SetEsoEffect(kLayer3, u"..\\..\\secret", u"", &loop), S_OK);
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    // The shake is a valid record beside the refused one, so its running task shows that one bad
    // record does not stop the others.
    EXPECT_TRUE(IsTaskAlive(Work()->Scene().shake));
    EXPECT_EQ(Work()->Scene().handlerTasks[ADV_SLOT_ESO_EFFECT], nullptr);
    EXPECT_EQ(world.CountLog("saved effect animation \"..\\..\\secret\""), 1);
    EXPECT_EQ(Save().esoEffectRunning, 0) << "the refused record is dropped";
}

}  // namespace
