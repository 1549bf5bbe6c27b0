/*
 * Runs an adventure task inside a test world and checks how it starts, resumes, refuses, hides,
 * releases and saves. A test fills the local save block or passes a file and label, calls Start,
 * then pumps frames until the scenario has settled on a long Wait. What follows is read from the
 * task's work, from globals such as g_CurrentSceneParam and g_SndManager, and from the world's log
 * and list of ends. Start has to come after the script is written and the block is filled, since
 * the block decides where and how the scenario begins.
 */
#include "Game/AdvPart/AdventureWork.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/EffectControl/Fade.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SndObject.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/main/GameMain.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/GameMain/GameObjects.h"
#include "tests/support/AdventureKit.h"

namespace {

using namespace AdvPart;
using TestSupport::CAdvWorld;

// Looked up in the log to tell whether the roll-back notice appeared, so it has to change together
// with the wording of that notice.
constexpr char kRolledBack[] =
    "シナリオファイルが更新されています。\n\n修正内容を適用する為、セーブデータを復旧点まで戻します。";

// Two steps, then a long wait: the scenario rests on the wait.
constexpr char kMain2[] = R"(*start
Add g1, 1
Set g2, nCheat
*rest
Wait 600000, 0
Add g3, 1
*again
Wait 600000, 0
)";

// Googletest builds a new fixture for each test, so the world, its save block and its log begin
// afresh. Tests that need a world per case use plain TEST and build their own inside the loop.
class AdventureWorkTest : public ::testing::Test {
protected:
    // The script is written before a test body runs, so Start finds main2 without further setup.
    AdventureWorkTest() { offsets = world.WriteScript("main2", kMain2); }

    // The block of a game saved on the first wait, mode 0, with or without a recovery point.
    void SaveAtRest(const char16_t* recovery) {
        CLocalSceneParam& scene = world.Block().GetSceneParam();
        scene.SetScenarioName(u"main2");
        // Two commands come before the first wait, so a resume from here skips both: g1 stays 0
        // instead of becoming 1.
        scene.SetScriptOffset(offsets[2]);
        scene.SetRecoveryName(recovery);
        // Mode 0 makes Start resume at the stored scenario and offset; mode 1 begins main2 from
        // its top.
        world.Block().GetAdvSaveData().startMode = 0;
    }

    CAdvWorld world;
    // One offset per command in file order, labels not counted: 0 is Add g1, 1 is Set g2, 2 the
    // first Wait, 3 Add g3, 4 the second Wait.
    std::vector<DWORD> offsets;
};

TEST_F(AdventureWorkTest, NewGameRunsMain2FromItsStartWithoutFadeAndStoresMode0) {
    world.Block().GetAdvSaveData().Reset();  // start mode 1, as a new game has it
    ASSERT_EQ(world.Start(), S_OK);
    // Checked straight after Start, before a frame can advance or finish a fade.
    EXPECT_EQ(world.Work()->Scene().startFade, nullptr) << "a new game starts without a fade-in";
    ASSERT_TRUE(world.RunUntilRunning());
    EXPECT_EQ(*world.Variable(u"g1"), 1u) << "the first command ran once";
    EXPECT_EQ(std::u16string(g_CurrentSceneParam->GetScenarioName()), u"main2");
    EXPECT_EQ(g_CurrentSceneParam->GetScriptOffset(), offsets[2]);
    EXPECT_EQ(world.Block().GetAdvSaveData().startMode, 0) << "a save written later resumes normally";
    EXPECT_EQ(world.Work()->StartType(), 0u);
    EXPECT_EQ(world.CountLog("adventure : running \"main2\""), 1);
}

TEST_F(AdventureWorkTest, SavedGameResumesAtItsCommandAfterAFadeIn) {
    SaveAtRest(u"");
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_NE(world.Work()->Scene().startFade, nullptr) << "a resumed game fades in";
    ASSERT_TRUE(world.RunUntilRunning());
    EXPECT_EQ(*world.Variable(u"g1"), 0u) << "the commands before the stored one do not run again";
    EXPECT_EQ(g_CurrentSceneParam->GetScriptOffset(), offsets[2]);
    EXPECT_TRUE(world.ends.empty());
}

TEST(AdventureStartTest, ChangedScenarioFileRollsBackOnlyWithARecoveryName) {
    struct SCase {
        const char16_t* recovery;
        int boxes;
        bool rolledBack;
    };
    // The world lives for one pass only, so the second case can expect no notice in the log
    // although the first one produced it.
    for (const SCase& c : {SCase{u"rest", 1, true}, SCase{u"", 0, false}}) {
        SCOPED_TRACE(c.rolledBack);
        CAdvWorld world2;
        const std::vector<DWORD> at = world2.WriteScript("main2", kMain2);
        CLocalSceneParam& scene = world2.Block().GetSceneParam();
        scene.SetScenarioName(u"main2");
        scene.SetScriptOffset(at[2]);
        scene.SetRecoveryName(c.recovery);
        // Stands for the digest of an older scenario file. It only has to differ from that of the
        // script just written; the bytes not listed are zero.
        const BYTE stale[16] = {1, 2, 3};
        scene.SetScenarioDigest(stale);
        world2.Block().GetAdvSaveData().startMode = 0;
        // The recovery point holds a marker the roll-back must bring back.
        ASSERT_EQ(g_LocalSaveData.SetRecoveryPoint1(), S_OK);
        // Done after the recovery point is set, which would otherwise overwrite the marker. The
        // live block keeps at[2] and block 1 holds at[3], so the offset seen at the end tells
        // which of the two was used.
        g_LocalSaveData.GetSet().GetBlock(1).GetSceneParam().SetScriptOffset(at[3]);
        ASSERT_EQ(world2.Start(), S_OK);
        // A fixed number of frames, because the rolled-back case ends with a restart request and
        // never gets to the running state.
        for (int i = 0; i < 5; ++i)
            world2.Frame();
        EXPECT_EQ(world2.CountLog(kRolledBack), c.boxes);
        if (c.rolledBack) {
            ASSERT_EQ(world2.ends.size(), 1u);
            EXPECT_EQ(world2.ends[0].first, ADV_END_RESTART);
            EXPECT_EQ(g_CurrentSceneParam->GetScriptOffset(), at[3]) << "recovery point 1 was restored";
        } else {
            // Without a recovery name the changed file is accepted as it is: no notice, no end,
            // and the scenario resumes at the stored offset.
            EXPECT_TRUE(world2.ends.empty());
            EXPECT_TRUE(world2.RunUntilRunning());
            EXPECT_EQ(g_CurrentSceneParam->GetScriptOffset(), at[2]);
        }
    }
}

TEST_F(AdventureWorkTest, RefusedStarts) {
    world.Block().GetAdvSaveData().startMode = 5;
    EXPECT_EQ(world.Start(), E_FAIL);
    // The world has no adventure to offer after a refusal, yet the task itself stays until the
    // frame ends, hence the Frame call before the next Start.
    EXPECT_EQ(world.adventure, nullptr);
    world.Frame();  // the refused task goes at the end of its frame

    // A file without a label is turned down on its arguments alone. The next case has both and
    // gets as far as opening the file, which is what the log counts of 0 and then 1 tell apart.
    const SAdvStartParams noLabel{u"main2", nullptr};
    EXPECT_EQ(world.Start(&noLabel), E_INVALIDARG);
    EXPECT_EQ(world.CountLog("ファイル開くの失敗"), 0) << "nothing was opened";
    world.Frame();
    const SAdvStartParams missing{u"nofile", u"start"};
    EXPECT_TRUE(FAILED(world.Start(&missing)));
    EXPECT_EQ(world.CountLog("ファイル開くの失敗 : nofile(start)"), 1);
}

TEST(AdventureStartTest, CheatSetsNCheatBeforeTheFirstCommand) {
    for (bool cheat : {false, true}) {
        SCOPED_TRACE(cheat);
        CAdvWorld world2;
        world2.WriteScript("main2", kMain2);
        // Has to precede Start: Set g2, nCheat is the second command and has already run by the
        // time the scenario rests on the wait.
        SetCheatEnabled(cheat);
        ASSERT_EQ(world2.Start(), S_OK);
        ASSERT_TRUE(world2.RunUntilRunning());
        EXPECT_EQ(*world2.Variable(u"g2"), cheat ? 1u : 0u);
    }
}

TEST_F(AdventureWorkTest, StartAtAFileAndLabelHasNoSaveFunctions) {
    const SAdvStartParams start{u"main2", u"again"};
    ASSERT_EQ(world.Start(&start), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    EXPECT_EQ(world.Work()->StartType(), 1u);
    // The label *again stands directly before the second Wait, the fifth command, so the scenario
    // rests at index 4 and not at the first wait.
    EXPECT_EQ(g_CurrentSceneParam->GetScriptOffset(), offsets[4]);
    EXPECT_EQ(world.Work()->AvailableFunctions(), 0u);
}

TEST_F(AdventureWorkTest, AvailableFunctionsByStartTypeAndFlags) {
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    CTWork_Adventure* work = world.Work();
    struct SCase {
        DWORD startType;
        // The loop below stops before 9, so with that value no flag is turned off.
        DWORD offFlag;  // availability flag turned off, or 9 for none
        DWORD expected;
    };
    // With start type 0 and no flag off, the four functions together give 15, and turning one flag
    // off clears just its own bit. Start types 1 and 2 give 0 even with the flags all on.
    const SCase cases[] = {
        {0, 9, 15},
        {0, ADV_FUNCTION_SAVE, 15 & ~ADV_CAN_SAVE},
        {0, ADV_FUNCTION_QUICK_SAVE, 15 & ~ADV_CAN_QUICK_SAVE},
        {0, ADV_FUNCTION_LOAD, 15 & ~ADV_CAN_LOAD},
        {0, ADV_FUNCTION_QUICK_LOAD, 15 & ~ADV_CAN_QUICK_LOAD},
        {1, 9, 0},
        {2, 9, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startType << "/" << c.offFlag);
        work->SetStartType(c.startType);
        // Writes the whole set of flags for each case, so nothing turned off by the case before
        // carries over.
        for (DWORD i = 0; i < ADV_FUNCTION_COUNT; ++i)
            ASSERT_EQ(work->SetFunctionAvailable(i, i != c.offFlag), S_OK);
        EXPECT_EQ(work->AvailableFunctions(), c.expected);
    }
    // A running theater takes save away.
    work->SetStartType(0);
    // The last case left the flags all on, so with start type 0 the result would be 15 again. The
    // task held in the scene's theater slot is thus the one thing that can take the save bit away.
    CTaskInfo* theater = CreateTask(SRC_LOC, &work->Scene().theater, u"theater");
    theater->SetMoveFunc(TaskDoneFunc, nullptr);
    ASSERT_TRUE(AddTaskToParent(world.adventure, theater, 0));
    EXPECT_EQ(work->AvailableFunctions(), 15u & ~ADV_CAN_SAVE);
    EXPECT_EQ(work->SetFunctionAvailable(5, true), E_INVALIDARG);
}

TEST_F(AdventureWorkTest, WaitIconKindFollowsTheModes) {
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    CTWork_Adventure* work = world.Work();
    struct SCase {
        bool autoMode, skip, fast;
        DWORD mode;
        bool push;
        DWORD kind;
    };
    // The first rows show the precedence: auto wins over skip, skip over fast, and fast over the
    // mode. With the three off, mode 1 gives the voice icon, 3 the break, 4 the page end, and 0
    // and 2 none. The last row shows the push override giving an icon where mode 0 alone has none.
    const SCase cases[] = {
        {true, true, true, 1, false, WAIT_ICON_AUTO},  {false, true, true, 1, false, WAIT_ICON_SKIP},
        {false, false, true, 1, false, WAIT_ICON_FAST}, {false, false, false, 1, false, WAIT_ICON_VOICE},
        {false, false, false, 3, false, WAIT_ICON_BREAK}, {false, false, false, 4, false, WAIT_ICON_PAGE_END},
        {false, false, false, 0, false, WAIT_ICON_NONE}, {false, false, false, 2, false, WAIT_ICON_NONE},
        {false, false, false, 0, true, WAIT_ICON_PUSH},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // Mode and push override are stored in the work and read by UpdateWaitIcon, so both are
        // set anew before each update.
        ASSERT_EQ(work->SetWaitIconMode(c.mode), S_OK);
        work->SetWaitIconPushOverride(c.push);
        ASSERT_EQ(work->UpdateWaitIcon(c.autoMode, c.skip, c.fast), S_OK);
        EXPECT_EQ(work->Windows().waitIconKind, c.kind);
        EXPECT_EQ(work->Windows().waitIconWindow, c.kind == WAIT_ICON_NONE ? -1 : 0)
            << "kind 8 forgets its window";
        EXPECT_EQ(IsTaskAliveAndShown(work->Windows().waitIcon), c.kind != WAIT_ICON_NONE);
    }
    // Modes run from 0 to 4, so 5 is the first value refused.
    EXPECT_EQ(work->SetWaitIconMode(5), E_INVALIDARG);
    EXPECT_EQ(work->PlaceWaitIcon(1, WAIT_ICON_PUSH, true), E_INVALIDARG);
    EXPECT_EQ(work->PlaceWaitIcon(0, 7, true), E_INVALIDARG);
}

TEST_F(AdventureWorkTest, HidingAndShowingWindows) {
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    CTWork_Adventure* work = world.Work();
    EXPECT_EQ(work->ShowAllWindows(), E_FAIL) << "showing unhidden windows is refused";
    EXPECT_EQ(world.CountLog("warning : the windows are not hidden"), 1);
    ASSERT_TRUE(IsTaskAliveAndShown(work->Windows().systemTray));
    // Hidden by hand beforehand, so that the last check can tell restoring the earlier state from
    // simply showing everything.
    HideTask(work->Windows().waitIcon);
    ASSERT_EQ(work->HideAllWindows(), S_OK);
    EXPECT_FALSE(IsTaskAliveAndShown(work->Windows().systemTray));
    EXPECT_TRUE(work->ScenarioTask()->GetStateFlags() & ADV_TASK_STOPPED);
    // The refused second hide must leave the remembered set alone. Recording again now would find
    // the windows already hidden, and the show below would have nothing to bring back.
    EXPECT_EQ(work->HideAllWindows(), E_FAIL) << "hiding twice fails";
    ASSERT_EQ(work->ShowAllWindows(), S_OK);
    EXPECT_TRUE(IsTaskAliveAndShown(work->Windows().systemTray));
    EXPECT_FALSE(IsTaskAliveAndShown(work->Windows().waitIcon)) << "only what was shown comes back";
}

TEST_F(AdventureWorkTest, UnforcedReleaseUnderAForcedOneIsRefusedAndChangesNothing) {
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    CTWork_Adventure* work = world.Work();
    ASSERT_EQ(work->ReleaseTextures(true), S_OK);
    EXPECT_EQ(work->ReleaseTextures(false), E_ADV_FORCED_RELEASE);
    // A forced release can only be undone by a forced restore. Both flags are read after the two
    // refusals to show that neither call altered the state.
    EXPECT_EQ(work->RestoreTextures(false), E_ADV_FORCED_RELEASE);
    EXPECT_TRUE(work->Scene().texturesReleased);
    EXPECT_TRUE(work->Scene().releaseForced);
    ASSERT_EQ(work->RestoreTextures(true), S_OK);
    EXPECT_FALSE(work->Scene().texturesReleased);
    EXPECT_FALSE(work->Scene().releaseForced);
}

// A handler's video texture goes with the others around a system screen (its release is carried
// out at the frame's end), and with the scene.
TEST_F(AdventureWorkTest, TheVideoTextureIsReleasedAroundASystemScreenAndWithTheScene) {
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    CTWork_Adventure* work = world.Work();
    CVTexture* video = nullptr;
    ASSERT_EQ(g_Graphics.CreateTexture(&video, 64, 1, 0, false, u"handler"), S_OK);
    // From here the scene owns the texture: TearDownScene releases it and clears the slot, so the
    // test does not release it itself.
    work->Scene().videoTexture = video;
    ASSERT_EQ(work->ReleaseTextures(false), S_OK);
    EXPECT_TRUE(video->IsTempReleaseRequested());
    world.Frame();
    EXPECT_TRUE(video->IsTempReleased());
    EXPECT_EQ(video->GetTexture(), nullptr);
    // Unlike the release, the restore takes effect within the call, so no frame is run before the
    // checks.
    ASSERT_EQ(work->RestoreTextures(false), S_OK);
    EXPECT_FALSE(video->IsTempReleased());
    EXPECT_NE(video->GetTexture(), nullptr);
    work->TearDownScene();
    EXPECT_EQ(work->Scene().videoTexture, nullptr);
    EXPECT_FALSE(g_Graphics.IsResourceRegistered(video)) << "released through the graphics object";
}

TEST_F(AdventureWorkTest, ResumedBlockBringsBackObjectsEffectsSoundsTextAndTheWaitingCommand) {
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    CTWork_Adventure* work = world.Work();
    // A background object, a running shake, a BGM at a volume of its own and a line in the window,
    // as commands would leave them.
    ASSERT_NE(g_AdvObjectManager.CreateObject(AdvObject::MakeObjectId(1, 1), 0, 0x10, u"bg-1"), nullptr);
    // Only the saved shake fields are filled in; no shake task is made here. The one found after
    // the resume must therefore have been built from the block.
    work->Save().shakeRunning = 1;
    work->Save().shakeDrawPriority = 0x6002000;
    work->Save().shake = {4, 0, 100, 0, 0, 0};
    const DWORD bgm = AdvSound::MakeSoundId(AdvSound::SND_BANK_BGM, 3);
    AdvSound::CSndObject* sound = g_SndManager.CreateObject(bgm, 0, u"BGM-3");
    ASSERT_NE(sound, nullptr);
    sound->SetLoop(true);  // a looping BGM is what a save keeps
    sound->SetVolume(200);
    // The line as a text command leaves it: committed to the scene's text pack, then shown.
    const std::string line = "\x93\x94\x82\xaa\x82\xc6\x82\xe0\x82\xc1\x82\xbd\x81\x42";  // 灯がともった。 (cp932)
    CAdvTextInfoPack* pack = g_CurrentTextInfoPacks;
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->GetStream().AppendRecord(reinterpret_cast<const BYTE*>(line.data()),
                                             static_cast<DWORD>(line.size()), true),
              S_OK);
    ASSERT_EQ(pack->Mark(), S_OK);
    ASSERT_EQ(AdvWindow::ShowWindow(work->Windows().message, true), S_OK);
    ASSERT_EQ(AdvWindow::RestoreTextFromInfoPack(work->Windows().message), S_OK);
    DWORD chars = 0;
    ASSERT_EQ(AdvWindow::GetTextCharCount(work->Windows().message, &chars), S_OK);
    // Guards the comparison at the end, which would also hold for two empty windows.
    ASSERT_GT(chars, 0u);
    // Message 7 makes the adventure write its live state to the save block, so it comes after the
    // object, sound, shake and text are in place.
    ASSERT_EQ(world.adventure->SendMessage(7, 0), S_OK) << "the save notice";
    EXPECT_EQ(world.Block().GetAdvSaveData().shakeRunning, 1);
    // The game as a load brings it back: everything live goes, then a new adventure over the block.
    EndTask(world.adventure);
    // EndTask takes effect when a frame runs, so the old adventure is gone before the objects and
    // sounds are deleted and the new one starts.
    world.Frame();
    g_AdvObjectManager.DeleteAllObjects();
    g_SndManager.DeleteAllObjects();
    // Makes sure the old sound is really gone, so that the one found later can only come from the
    // block.
    ASSERT_EQ(g_SndManager.FindObject(bgm), nullptr);
    ASSERT_EQ(world.Start(), S_OK);
    // The BGM comes back from the block before the scene; without a stream to play here, it ends
    // at its first update once the start lets it run.
    ASSERT_TRUE(world.ui.FrameUntil([&] { return g_SndManager.FindObject(bgm) != nullptr; }, 20))
        << "the BGM comes back";
    // Volume and loop flag are read before more frames run, since the sound may no longer exist
    // once the scenario is running.
    const AdvSound::CSndObject* resumed = g_SndManager.FindObject(bgm);
    EXPECT_EQ(resumed->GetVolume(), 200);
    EXPECT_TRUE(resumed->IsLooping());
    ASSERT_TRUE(world.RunUntilRunning());
    EXPECT_NE(g_AdvObjectManager.FindObject(AdvObject::MakeObjectId(1, 1)), nullptr);
    // The work is fetched again through the world because the local pointer belongs to the
    // adventure that was ended.
    EXPECT_TRUE(IsTaskAlive(world.Work()->Scene().shake));
    CTaskInfo* window = world.Work()->Windows().message;
    EXPECT_TRUE(AdvWindow::IsWindowShown(window)) << "the window comes back with its text";
    EXPECT_TRUE(AdvWindow::IsTextComplete(window)) << "typed out at once";
    DWORD resumedChars = 0;
    EXPECT_EQ(AdvWindow::GetTextCharCount(window, &resumedChars), S_OK);
    EXPECT_EQ(resumedChars, chars);
    EXPECT_EQ(g_CurrentSceneParam->GetScriptOffset(), offsets[2]) << "the stored command runs again";
    // Still 1: a run from *start would have added to it a second time and given 2.
    EXPECT_EQ(*world.Variable(u"g1"), 1u);
}

}  // namespace
