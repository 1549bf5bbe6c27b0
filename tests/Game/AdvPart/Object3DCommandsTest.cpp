// The 3D object's script commands through the adventure, and the object brought back by a load.
#include "Game/AdvPart/Object3DCommands.h"

#include <gtest/gtest.h>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvCommandTable.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Lib/app/ExitError.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/CodePage.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/Object3DKit.h"

namespace {

using namespace AdvPart;
using TestSupport::CAdvWorld;

// Runs script commands inside a working adventure and compares what they leave in the scene's
// object task, the save block and the log. A test hands over its scripts as numbered cases, jumps
// to one and turns frames until CaseReached() gives i + 1, the sign that case i has run through.
// Cases of one test share the adventure, so an object created by case 0 is what later cases act on
// and their order matters. The restore test instead carries a saved block, as bytes, from one
// adventure into another.
constexpr const char* kCreate = "Object3DCreate 1, 0, \"sq\", 1\nObject3DLoadWait\nObject3DShow 1";

// Writes the scene and two sub-animations of length 200, one playing once and one looping, before
// a test starts its scripts, because the commands find them by name in the world's folder. Skip
// mode and the exit error report outlive a single test, so they are put back afterwards.
class Object3DCommandsTest : public ::testing::Test {
protected:
    Object3DCommandsTest() {
        TestSupport::WriteObject3DScene(world.ui.dir, "sq");
        TestSupport::WriteSubAnimation(world.ui.dir, "once", "KeyFrame 200 { CamPosition 0 0 500 linear; }", false);
        TestSupport::WriteSubAnimation(world.ui.dir, "loop", "KeyFrame 200 { BloomBlur 3 linear; }", true);
        ResetExitErrorReport();
    }
    ~Object3DCommandsTest() override {
        g_ScenarioSkipMode = 0;
        ResetExitErrorReport();
    }

    // Runs case i until it has run through: its scene loads on the job worker.
    bool Run(size_t i) {
        if (world.JumpToCase(i) != S_OK) return false;
        return world.ui.FrameUntilEvent([&] { return world.CaseReached() == i + 1; });
    }
    // Whether case i runs through within the frames.
    bool RunWithin(size_t i, int frames) {
        // A false result covers both a failed jump and a case still not through after the given
        // frames. That bound lets a test expect a case not to finish.
        if (world.JumpToCase(i) != S_OK) return false;
        return world.ui.FrameUntil([&] { return world.CaseReached() == i + 1; }, frames);
    }
    CTWork_Adventure* Work() const { return world.Work(); }
    // Looked up at each call and not kept, since creating replaces the task and deleting leaves
    // null here.
    CTaskInfo* Object() const { return world.Work()->Scene().object3D; }
    CTWork_AdvWedObject* ObjectWork() const {
        // Starts as null because the result of the lookup is ignored; a caller needs a living
        // object before it follows the pointer.
        CTWork_AdvWedObject* work = nullptr;
        GetTaskWorkAs(Object(), &work);
        return work;
    }

    CAdvWorld world;
};

TEST_F(Object3DCommandsTest, CreateTakesTheLayerBaseAndGoesOnWithABadLayerOrPriority) {
    const struct {
        const char* command;
        // The layer's base with the command's priority in the low bits: layer 2 with priority 7
        // gives 0x04000000 | 7 = 0x04000007, and layer 0 adds nothing, so priority 3 stays 3.
        DWORD drawPriority;
        // Text expected once in the log, or null where the arguments are in range and the log is
        // not checked.
        const char* report;
    } cases[] = {
        {"Object3DCreate 2, 7, \"sq\", 0", 0x04000000 | 7, nullptr},
        {"Object3DCreate 0, 3, \"sq\", 0", 3, nullptr},
        {"Object3DCreate 5, 3, \"sq\", 0", AdvObject::GetLayerDrawPriority(5, 1) | 3, "3D object layer 5 of 0..4"},
        {"Object3DCreate 1, 0x1000000, \"sq\", 0", 0x1000000, "3D object priority 0x1000000"},
    };
    std::vector<std::string> sources;
    for (const auto& c : cases)
        sources.push_back(c.command);
    ASSERT_TRUE(world.StartCases(sources));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].command);
        ASSERT_TRUE(Run(i));
        ASSERT_TRUE(IsTaskAlive(Object()));
        EXPECT_EQ(Object()->GetDrPrio(), cases[i].drawPriority);
        // The save block has to hold the same combined value as the task, not the bare argument
        // from the script.
        EXPECT_EQ(Work()->Save().object3DDrawPriority, cases[i].drawPriority);
        if (cases[i].report) {
            EXPECT_EQ(world.CountLog(cases[i].report), 1);
        }
    }
    // Out of range arguments are only reported: the object is still created and the scenario goes
    // on.
    EXPECT_FALSE(HasExitError());
}

TEST_F(Object3DCommandsTest, LoadWaitPollsItselfWhileThePackLoads) {
    ASSERT_TRUE(world.StartCases({"Object3DCreate 1, 0, \"sq\", 0\nObject3DLoadWait"}));
    // The worker has to stop before the jump. Otherwise the pack could finish loading during the
    // frames below and the wait would have nothing to wait for.
    g_ThreadWorker.Pause();
    ASSERT_EQ(world.JumpToCase(0), S_OK);
    for (int i = 0; i < 5; ++i)
        world.Frame();
    // Still 0 after five frames, so the wait command is holding the script while the frames
    // themselves go on.
    EXPECT_EQ(world.CaseReached(), 0u);
    EXPECT_EQ(IsLoading(Object()), 1);
    g_ThreadWorker.Resume();
    ASSERT_TRUE(world.FrameUntilJobsDone([&] { return world.CaseReached() == 1; }));
    EXPECT_EQ(IsLoading(Object()), 0);
}

TEST_F(Object3DCommandsTest, CommandsWithoutAnObjectOrANameEndTheScenario) {
    ASSERT_TRUE(world.StartCases({"Object3DSubAnime 5, 0", "Unimplemented114"}));
    bool more = false;
    // The handlers are called straight from the table to see their exact result codes; through the
    // script only the ended scenario can be observed. No object has been created at this point.
    const ScriptCommandHandler* table = GetAdvCommandTable();
    EXPECT_EQ(table[SCMD_OBJECT3D_LOAD_WAIT](Work()->ScenarioTask(), world.Scenario(), &more), E_INVALIDARG);
    EXPECT_EQ(table[SCMD_UNIMPLEMENTED114](Work()->ScenarioTask(), world.Scenario(), &more), E_NOTIMPL);
    for (size_t i : {0u, 1u}) {
        SCOPED_TRACE(i);
        // Cleared for each case, so that the error seen for the second one cannot be left over
        // from the first.
        ResetExitErrorReport();
        EXPECT_FALSE(RunWithin(i, 5));
        EXPECT_TRUE(HasExitError()) << "the scenario ended with the failure";
    }
    // The failed command must not leave a sub-animation name behind in the save block.
    EXPECT_EQ(Work()->Save().subAnimName[0], 0);
}

TEST_F(Object3DCommandsTest, ShowEyeAndLookAtAreKeptInTheSaveBlock) {
    // The four cases work on one object in turn: create and show, move the camera, hide, delete.
    ASSERT_TRUE(world.StartCases({kCreate, "Object3DEye 10, -20, 300\nObject3DLookAt 4, 5, 6\nObject3DFov 60",
                                  "Object3DShow 0", "Object3DDelete"}));
    ASSERT_TRUE(Run(0));
    EXPECT_EQ(Work()->Save().object3DShown, 1);
    EXPECT_TRUE(IsTaskAliveAndShown(Object()));
    ASSERT_TRUE(Run(1));
    const SAdvWedObjectState& saved = Work()->Save().object3DState;
    const float expected[] = {10, -20, 300, 4, 5, 6};
    // Eye and target lie in six consecutive state slots, x, y, z each, so i = 4 reads the target's
    // y and expects 5.
    for (DWORD i = 0; i < 6; ++i)
        EXPECT_EQ(GetWedStateFloat(saved, WED_STATE_EYE + i), expected[i]) << i;
    D3DXVECTOR3 eye, target;
    // Read from the scene's own camera as well, to show that the commands moved it and did not
    // merely record the numbers.
    ObjectWork()->scene.GetCamera(-1)->GetEye(&eye, true);
    ObjectWork()->scene.GetCamera(-1)->GetTarget(&target, true);
    EXPECT_EQ(eye.y, -20.0f);
    EXPECT_EQ(target.z, 6.0f);
    EXPECT_EQ(GetWedStateFloat(ObjectWork()->state, WED_STATE_FOV), 60.0f) << "kept, not applied";
    ASSERT_TRUE(Run(2));
    EXPECT_EQ(Work()->Save().object3DShown, 0);
    EXPECT_FALSE(IsTaskAliveAndShown(Object()));
    ASSERT_TRUE(Run(3));
    // Deleting clears both the scene's pointer and the present flag, so the block no longer
    // announces an object to restore.
    EXPECT_EQ(Object(), nullptr);
    EXPECT_EQ(Work()->Save().object3DPresent, 0);
}

TEST_F(Object3DCommandsTest, SubAnimeWaitStepsOnALoopWaitsForTheEndOfAnotherAndSkipsWhenAllowed) {
    const struct {
        const char* what;
        const char* command;
        bool skip;          // skip mode on
        bool fastForward;   // fast-forward held
        // At 16 ms a frame, twelve frames give 192 and thirteen give 208, so a length of 200 is
        // passed in the thirteenth; 12 to 14 leaves one frame either way. Zero means that the wait
        // did not hold the script at all.
        int framesAtLeast;  // 16 ms frames before the case runs through
        int framesAtMost;
    } cases[] = {
        {"a loop", "Object3DSubAnime \"loop\", 1\nObject3DSubAnimeWait 0", false, false, 0, 0},
        {"once", "Object3DSubAnime \"once\", 0\nObject3DSubAnimeWait 0", false, false, 12, 14},
        {"once, skipping, not skippable", "Object3DSubAnime \"once\", 0\nObject3DSubAnimeWait 0", true, false, 12, 14},
        {"once, skipping, skippable", "Object3DSubAnime \"once\", 0\nObject3DSubAnimeWait 1", true, false, 0, 0},
        {"once, fast-forward, skippable", "Object3DSubAnime \"once\", 0\nObject3DSubAnimeWait 1", false, true, 0, 0},
    };
    // The object's creation takes case 0, which shifts the table by one: entry i is script case i
    // + 1 and has run through when CaseReached() gives i + 2.
    std::vector<std::string> sources = {kCreate};
    for (const auto& c : cases)
        sources.push_back(c.command);
    ASSERT_TRUE(world.StartCases(sources));
    ASSERT_TRUE(Run(0));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(world.JumpToCase(i + 1), S_OK);
        g_ScenarioSkipMode = c.skip ? 1 : 0;
        int frames = 0;
        // The limit of 40 frames turns a wait that never ends into a failed check instead of a
        // hang.
        for (; frames < 40 && world.CaseReached() != i + 2; ++frames) {
            // The key is held anew before each frame, for as long as the case runs.
            if (c.fastForward) world.ui.Hold(INPUT_FAST_FORWARD);
            world.Frame();
        }
        // Switched off before the next entry, which may expect to wait the full length.
        g_ScenarioSkipMode = 0;
        EXPECT_EQ(world.CaseReached(), i + 2);
        // The case runs in the frame after the jump.
        EXPECT_GE(frames - 1, c.framesAtLeast);
        EXPECT_LE(frames - 1, c.framesAtMost);
    }
    EXPECT_FALSE(HasExitError());
}

TEST_F(Object3DCommandsTest, SubAnimeEndFinishesAndClears) {
    // Nothing waits between the two commands, so the animation has no time to reach 200 by
    // playing; the end command itself has to take it there.
    ASSERT_TRUE(world.StartCases({kCreate, "Object3DSubAnime \"once\", 0\nObject3DSubAnimeEnd"}));
    ASSERT_TRUE(Run(0));
    ASSERT_TRUE(Run(1));
    EXPECT_FALSE(IsSubAnimationPlaying(Object()));
    EXPECT_FALSE(ObjectWork()->subAnimation.IsLoaded());
    EXPECT_EQ(Work()->Save().subAnimName[0], 0);
    EXPECT_EQ(ObjectWork()->lastAnimTime, 200) << "evaluated at its end before it went";
}

// A game saved with the object shown and moved, read back into another adventure.
std::string SavedBlock(const char* sceneName) {
    CAdvWorld world;
    TestSupport::WriteObject3DScene(world.ui.dir, "sq");
    EXPECT_TRUE(world.StartCases({std::string(kCreate) + "\nObject3DEye 1, 2, 3\nObject3DLookAt 7, 8, 9"}));
    EXPECT_EQ(world.JumpToCase(0), S_OK);
    EXPECT_TRUE(world.ui.FrameUntilEvent([&] { return world.CaseReached() == 1; }));
    // Brings the running state into the block. The name is changed only afterwards, so that
    // storing cannot overwrite it.
    EXPECT_EQ(world.Work()->StoreStateForSave(), S_OK);
    CAdvSaveData& saved = world.Block().GetAdvSaveData();
    // Puts the wanted name in directly, which allows a name that the create command was never
    // given.
    EXPECT_EQ(saved.Set3DObjectName(Platform::Utf8ToUtf16(sceneName).c_str()), S_OK);
    saved.shakeRunning = 0;
    CRWFile file;
    const std::u16string path = world.ui.dir.U16() + u"/adv.bin";
    EXPECT_EQ(file.Open(path.c_str(), true, true, true), S_OK);
    EXPECT_EQ(saved.Write(&file), S_OK);
    // Closed before the file is read back, so that the returned bytes are complete.
    file.Close();
    return world.ui.dir.Read("adv.bin");
}

TEST(Object3DRestoreTest, AfterALoadTheObjectComesBackOnceItHasLoaded) {
    const struct {
        const char* what;
        const char* name;
        // Whether the object is expected back; when false, the rest of the game must still start
        // without it.
        bool restored;
    } cases[] = {{"its own scene", "sq", true}, {"a name leaving the data folder", "..\\..\\sq", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = SavedBlock(c.name);
        CAdvWorld world;
        TestSupport::WriteObject3DScene(world.ui.dir, "sq");
        // The script only waits, for far longer than the test runs, so an object found in the
        // scene can come only from the save.
        const std::vector<DWORD> offsets = world.WriteScript("main2", "Wait 600000, 0\n");
        world.ui.dir.Write("adv.bin", bytes);
        CRWFile file;
        const std::u16string path = world.ui.dir.U16() + u"/adv.bin";
        ASSERT_EQ(file.Open(path.c_str(), true, false, false), S_OK);
        CAdvSaveData& block = world.Block().GetAdvSaveData();
        ASSERT_EQ(block.Read(&file), S_OK);
        ASSERT_EQ(block.object3DPresent, 1);
        block.startMode = 0;
        // The block still points into the script of the game that was saved, so it is redirected
        // to the start of the one written here.
        world.Block().GetSceneParam().SetScenarioName(u"main2");
        world.Block().GetSceneParam().SetScriptOffset(offsets[0]);
        ASSERT_EQ(world.Start(), S_OK);
        ASSERT_TRUE(world.RunUntilRunning()) << "the rest of the save restores";
        CAdvSaveData& save = world.Work()->Save();
        if (!c.restored) {
            EXPECT_EQ(world.Work()->Scene().object3D, nullptr);
            // The flag was 1 when read; a refused object has to clear it, or the save would go on
            // claiming an object the scene lacks.
            EXPECT_EQ(save.object3DPresent, 0);
            EXPECT_GE(world.CountLog("not restored"), 1);
            EXPECT_FALSE(HasExitError());
            continue;
        }
        CTWork_AdvWedObject* object = nullptr;
        ASSERT_EQ(GetTaskWorkAs(world.Work()->Scene().object3D, &object), S_OK);
        EXPECT_EQ(IsLoading(world.Work()->Scene().object3D), 0) << "shown only once it has loaded";
        EXPECT_TRUE(IsTaskAliveAndShown(world.Work()->Scene().object3D));
        EXPECT_EQ(save.object3DShown, 1);
        D3DXVECTOR3 eye, target;
        object->scene.GetCamera(-1)->GetEye(&eye, true);
        object->scene.GetCamera(-1)->GetTarget(&target, true);
        // Folds three single digits into one number, 1 * 100 + 2 * 10 + 3 = 123, so one check
        // covers all the coordinates and their order.
        EXPECT_EQ(eye.x * 100 + eye.y * 10 + eye.z, 123.0f);
        EXPECT_EQ(target.x * 100 + target.y * 10 + target.z, 789.0f);
    }
}

}  // namespace
