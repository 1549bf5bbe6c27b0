// The battle field's task over the sample's field ("battle_square.vgs" of btf.arc) and fighters:
// its loading and start, the battle camera's views and moves, the scroll and fast-forward, and
// the field drawn with the fighters placed by the party task under its camera.
#include "Game/battlepart/battleSubTask/BattleBGTask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Common/Utilitys/ThreadJob.h"
#include "Common/eso/EsoCamera.h"
#include "Common/eso/EsoPlayer.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/battlepart/battleSubTask/BattleDrawPartyESO.h"
#include "Game/battlepart/battlecommon/BattleBG.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleFighterKit.h"
#include "tests/support/BattleHudKit.h"
#include "tests/support/EsoKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/TaskKit.h"
#include "tests/support/ToolRun.h"
#include "tools/lib/EsoWriter.h"
#include "tools/lib/FileBytes.h"

namespace {

using TestSupport::CBattleHudWorld;

// The tolerance is 0.01 on each axis, which absorbs float rounding. The checks are non-fatal, so a
// wrong point reports all of its wrong axes in one run.
void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want) {
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
    EXPECT_NEAR(got.z, want.z, 0.01f);
}

// Where the eso camera stands for a battle camera point.
D3DXVECTOR3 Dropped(const D3DXVECTOR3& v) {
    // Only the height changes, so an eye and a target dropped alike keep the same viewing
    // direction.
    return D3DXVECTOR3(v.x, v.y - BATTLE_ESO_CAMERA_DROP, v.z);
}

// Reads the field camera back into the same struct that the preset and member tables return, so
// that a test can compare the whole view with a table row.
SBattleCameraView CameraView() {
    SBattleCameraView view{};
    const CVGSCamera& camera = g_BattleBG.GetCamera();
    camera.GetEye(&view.eye, true);
    camera.GetOffset(&view.offset);
    camera.GetTarget(&view.target, true);
    return view;
}

void ExpectView(const SBattleCameraView& got, const SBattleCameraView& want) {
    ExpectNear(got.eye, want.eye);
    ExpectNear(got.offset, want.offset);
    ExpectNear(got.target, want.target);
}

// A test calls Begin, then Load, or Show, which loads by itself. Begin creates the tasks, Load
// runs frames until the field is ready, and Show also starts it and runs the frame that makes it
// visible.
class BattleBGTaskTest : public ::testing::Test {
protected:
    BattleBGTaskTest() {
        // The bloom's work textures, as the game makes them at start-up.
        for (CBloomTexture& bloom : g_BloomTexture)
            EXPECT_EQ(bloom.Create(), S_OK);
        // Stands in for the battle's message handling. The lambda reads the `task` member when a
        // message arrives, not when it is installed, so it may be set up here before Begin has
        // created the task. Notes from other tasks or of other types are not counted, and the
        // answer is 0 to every message.
        TestSupport::ScriptOf(w.battle)->onMessage = [this](CTaskInfo*, DWORD msg, DWORD_PTR arg) {
            const auto* note = reinterpret_cast<const SBattleNotify*>(arg);
            if (msg == 16 && note && note->task == task && note->type == 0) ++loadedNotes;
            return 0;
        };
    }
    ~BattleBGTaskTest() override {
        // The task log is added to a failed test's output before the clean-up below can write
        // lines of its own.
        if (HasFailure())
            for (const auto& line : w.tasks.log.Lines())
                ADD_FAILURE() << line.text;
        // The slot is null when the test has already ended the task or never created it.
        if (task) EndBattleBGTask(task);
        // The request to end is carried out by a frame, so one of zero length runs before the
        // field and the textures are released.
        w.Frame(0);
        g_BattleBG.Release();
        for (CBloomTexture& bloom : g_BloomTexture)
            bloom.Release();
        // Some tests provoke refusals on purpose; the report they leave must not carry over into
        // the next test.
        ResetExitErrorReport();
    }
    // A running battle that names the fields; it stands still while the test runs its field.
    void Begin(const WCHAR* second = u"") {
        // An empty second name means a battle with one field: scene 1 then stays unloaded.
        param.SetField(-1, u"battle_square.vgs", second);
        ASSERT_EQ(StartBattle(&battleSlot, w.battle, &param), S_OK);
        battleSlot->SetMoveFunc(TaskDoneFunc, nullptr);
        ASSERT_EQ(CreateBattleBGTask(w.battle, &task), S_OK);
        ASSERT_NE(task, nullptr);
    }
    void Load() {
        // Each step lets the worker finish its jobs before a 16 ms frame runs, so the task finds
        // its loading results in that frame however slow the disk is.
        ASSERT_TRUE(TestSupport::StepUntil([&] { return IsBattleBGReady(task); },
                                           [&] { g_ThreadWorker.Wait(THREAD_JOB_ALL), w.Frame(16); }));
    }
    // Loaded, started and shown.
    void Show() {
        Load();
        // Starting is refused until the field has loaded, and the shown flag is set only by the
        // frame that follows, so these steps cannot change places.
        ASSERT_EQ(StartBattleBG(task), S_OK);
        w.Frame(16);
        ASSERT_TRUE(task->GetStateFlags() & TASK_SHOWN);
    }
    // Gives access to the task's own work data, which the scroll test reads for the scroll
    // position.
    CWork_BattleBGTask* Work() {
        CWork_BattleBGTask* work = nullptr;
        EXPECT_EQ(GetTaskWorkAs(task, &work), S_OK);
        return work;
    }

    CBattleHudWorld w;
    CBattleParam param;
    // StartBattle and CreateBattleBGTask receive the addresses of these two pointers. The field's
    // slot is set back to null when its task ends, so the pointers must outlive the tasks.
    CTaskInfo* battleSlot = nullptr;
    CTaskInfo* task = nullptr;
    int loadedNotes = 0;
};

TEST_F(BattleBGTaskTest, StartingWhileLoadingIsRefusedAndAfterLoadingTheFieldShowsOnTheNextFrame) {
    // Both rounds share one fixture, so each must undo its battle, its field and its count before
    // the next one begins.
    for (const WCHAR* second : {u"", u"battle_square.vgs"}) {
        SCOPED_TRACE(second[0] ? "two fields" : "one field");
        Begin(second);
        // No frame has run since Begin, so the field is still loading here.
        EXPECT_EQ(StartBattleBG(task), E_FAIL);
        EXPECT_TRUE(w.tasks.log.HasRecord("Invalid Function Call"));
        // The refusal above was wanted; its error report is cleared before the real loading
        // starts.
        ResetExitErrorReport();
        Load();
        EXPECT_EQ(loadedNotes, 1) << "the battle heard that the field has loaded";
        EXPECT_EQ(g_BattleBG.GetScene(1)->IsLoaded(), second[0] != 0);
        EXPECT_FALSE(task->GetStateFlags() & TASK_SHOWN);
        // A loaded field that has not been started does not count as having its camera at rest.
        EXPECT_FALSE(IsBattleBGCameraAtRest(task));
        ASSERT_EQ(StartBattleBG(task), S_OK);
        EXPECT_FALSE(task->GetStateFlags() & TASK_SHOWN) << "shown from the next frame on";
        w.Frame(16);
        EXPECT_TRUE(task->GetStateFlags() & TASK_SHOWN);
        EXPECT_TRUE(IsBattleBGReady(task));
        ExpectView(CameraView(), GetBattleCameraDefault());
        EXPECT_EQ(StartBattleBG(task), S_OK) << "a shown field is shown again";
        EndBattleBGTask(task);
        w.Frame(0);
        EXPECT_EQ(task, nullptr) << "the slot is cleared when the task ends";
        EXPECT_FALSE(g_BattleBG.GetScene(0)->IsLoaded()) << "and the field goes with it";
        // Begin had parked the battle on a function that does nothing. Giving it the ending
        // function and running one frame removes it, so that the next round can start a battle of
        // its own.
        battleSlot->SetMoveFunc(EndBattleSubTask, nullptr);
        w.Frame(0);
        loadedNotes = 0;
    }
}

TEST_F(BattleBGTaskTest, TheCameraGoesToItsViews) {
    Begin();
    Show();
    // Number 5 means two things: SetBattleCameraPreset goes to row 5 of the table, while
    // MoveBattleCamera takes 5 as the default view. The first two cases below hold this
    // difference.
    const SBattleCameraView overview = GetBattleCameraPreset(5);
    struct SCase {
        const char* what;
        std::function<HRESULT()> move;
        SBattleCameraView goal;
    };
    // The cases run in this order and each move starts from the view where the one before it
    // ended. Member numbers count from zero, so (1, 1) is the second member of row 1, and 3 lies
    // past the row's end.
    const SCase cases[] = {
        {"preset 5 is the overview", [&] { return SetBattleCameraPreset(task, 5, 300); }, overview},
        {"a move to preset 5 is the default view", [&] { return MoveBattleCamera(task, 300, 5); },
         GetBattleCameraDefault()},
        {"a move to row 2", [&] { return MoveBattleCamera(task, 300, 2); }, GetBattleCameraPreset(2)},
        {"the second member of row 1", [&] { return MoveBattleCameraToMember(task, 300, 1, 1); },
         GetBattleMemberCamera(1, 1)},
        {"a member past the table is the default view",
         [&] { return MoveBattleCameraToMember(task, 300, 1, 3); }, GetBattleCameraDefault()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.move(), S_OK);
        // Checked before any frame runs: the move itself must end the rest, or the wait below
        // would be over at once on the old view.
        EXPECT_FALSE(IsBattleBGCameraAtRest(task));
        ASSERT_TRUE(
            TestSupport::StepUntil([&] { return IsBattleBGCameraAtRest(task); }, [&] { w.Frame(16); }));
        ExpectView(CameraView(), c.goal);
    }
    // The goals above come from the table functions themselves, so a changed table would still
    // agree with them. These two lines pin a row and a member to literal numbers.
    ExpectNear(GetBattleCameraPreset(5).eye, D3DXVECTOR3(170, 240, -750));
    ExpectNear(GetBattleMemberCamera(1, 1).target, D3DXVECTOR3(380, 40, 500));
}

TEST_F(BattleBGTaskTest, NoTimePlacesTheCameraAtOnceWithoutRollAndAimsTheEsoCamera) {
    Begin();
    Show();
    // A roll is set first, so that the zero found after the placement shows that it was reset.
    ASSERT_EQ(SetBattleCameraRoll(task, 30), S_OK);
    ASSERT_EQ(SetBattleCameraPreset(task, 0, 0), S_OK);
    // No frame runs between the placement and this check: with a time of 0 the view is in force
    // when the call returns.
    ExpectView(CameraView(), GetBattleCameraPreset(0));
    EXPECT_EQ(g_BattleBG.GetCamera().m_Roll, 0);
    const SBattleCameraView row0 = GetBattleCameraPreset(0);
    ExpectNear(EsoCamera()->m_Eye, Dropped(row0.eye));
    ExpectNear(EsoCamera()->m_Target, Dropped(row0.target));

    // All six numbers differ, so swapped axes or a swapped eye and target would be noticed.
    const D3DXVECTOR3 eye(10, 20, -300), target(30, 40, 50);
    ASSERT_EQ(SetBattleCameraEyeTarget(task, &eye, &target), S_OK);
    const SBattleCameraView set = CameraView();
    ExpectNear(set.eye, eye);
    ExpectNear(set.target, target);
    // Setting an eye and a target leaves the offset of the preset that was placed before.
    ExpectNear(set.offset, row0.offset);
    EXPECT_EQ(SetBattleCameraEyeTarget(task, nullptr, &target), E_INVALIDARG);
    EXPECT_EQ(SetBattleCameraPreset(nullptr, 0, 0), E_INVALIDARG);
}

TEST_F(BattleBGTaskTest, TheScrollWrapsAroundTheFieldsBounds) {
    Begin();
    // The scroll is tried on a field that is loaded but not started.
    Load();
    float minX = 0, maxX = 0;
    g_BattleBG.GetCurrentScene()->GetBoundsX(&minX, &maxX);
    const LONG low = static_cast<LONG>(minX), high = static_cast<LONG>(maxX);
    // The plain steps of 300 either way must stay inside the bounds, and the wrapping cases need
    // low and high far apart.
    ASSERT_LT(low, -1000);
    ASSERT_GT(high, 1000);
    struct SCase {
        LONG from, dx, want;
    };
    // From high - 10, a step of 60 reaches high + 50, which is 50 past the edge and comes back in
    // at low + 50. From low + 10, a step of -60 reaches low - 50 and comes back at high - 50.
    for (const SCase& c : {SCase{0, 300, 300}, SCase{high - 10, 60, low + 50},
                           SCase{low + 10, -60, high - 50}, SCase{0, -300, -300}}) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.dx);
        // The reset puts the scroll at 0, so the first step lands exactly on `from`, which lies
        // within the bounds and does not wrap.
        ASSERT_EQ(ResetBattleBGScroll(task), S_OK);
        ASSERT_EQ(ScrollBattleBG(task, c.from), S_OK);
        ASSERT_EQ(ScrollBattleBG(task, c.dx), S_OK);
        EXPECT_EQ(Work()->m_Scroll, c.want);
    }
}

TEST_F(BattleBGTaskTest, FastForwardRunsTheCameraEightTimesAsFast) {
    Begin();
    Show();
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "normal");
        // Both rounds start from row 1, so they time the same move to row 0.
        ASSERT_EQ(MoveBattleCamera(task, 0, 1), S_OK);
        ASSERT_TRUE(
            TestSupport::StepUntil([&] { return IsBattleBGCameraAtRest(task); }, [&] { w.Frame(10); }));
        ASSERT_EQ(MoveBattleCamera(task, 1600, 0), S_OK);
        const ULONGLONG held = fast ? INPUT_FAST_FORWARD : 0;
        DWORD ms = 0;
        // The limit of 5000 ms ends the loop if the camera never comes to rest; the upper bound
        // below then fails.
        while (!IsBattleBGCameraAtRest(task) && ms < 5000) {
            w.Frame(10, held);
            ms += 10;
        }
        // At rest once the tweens have arrived: in the frame that ends them or the next.
        const DWORD want = fast ? 200 : 1600;
        // At eight times the speed, 1600 ms of movement pass in 1600 / 8 = 200 ms of frames: 20
        // frames of 10 ms, or 21 if the rest is seen one frame later.
        EXPECT_GE(ms, want);
        EXPECT_LE(ms, want + 10);
        ExpectView(CameraView(), GetBattleCameraPreset(0));
    }
}

// The field over the sample's field and fighters in a data folder of the test's, where the
// fighters' animations load: a battle that names the field, the field's task shown and the
// party's task placing the fighters.
class BattleFieldWorldTest : public ::testing::Test {
protected:
    struct SCast {
        const WCHAR* preset;
        const WCHAR* file;
        DWORD side, slot;
        LONG row;
    };
    // Three members on side 0, one in each row, and a single enemy on side 1.
    static constexpr SCast kCast[] = {{u"灯_序章", u"Akari.eso", 0, 0, 0},
                                      {u"蓮_序章", u"Ren.eso", 0, 1, 1},
                                      {u"朔_序章", u"Saku.eso", 0, 2, 2},
                                      {u"影狼_戦闘", u"Wolf.eso", 1, 0, 0}};

    BattleFieldWorldTest() {
        // The archive must be in the test's folder before Begin asks for the field.
        std::filesystem::copy_file(TestSupport::BinDir() / "data" / "btf.arc", f.cast.world.File("btf.arc"));
        for (CBloomTexture& bloom : g_BloomTexture)
            EXPECT_EQ(bloom.Create(), S_OK);
        EXPECT_EQ(g_BattleCtrl.BattleStart(), S_OK);
        battle = w.Make("battle");
    }
    ~BattleFieldWorldTest() override {
        for (CBloomTexture& bloom : g_BloomTexture)
            bloom.Release();
        // Any of the three may be null if the test stopped early. The requests are carried out
        // together by the zero-length frame below, and only then is the field released.
        if (party) RequestEndBattleSubTask(party);
        if (field) EndBattleBGTask(field);
        if (running) running->SetMoveFunc(EndBattleSubTask, nullptr);
        Frame(0);
        g_BattleBG.Release();
        ResetExitErrorReport();
    }
    void Frame(DWORD ms) { ASSERT_TRUE(w.controller->Frame(STaskFrameInput{.gameDelta = ms})); }
    // The fighter in its slot, its wait mode holding the animation, loaded.
    // The fighter's own script has filled its wait mode: the test's motion takes its place.
    CBattleChar* Put(const SCast& c, const WCHAR* component = u"wait") {
        // A null result means the fighter or its motion could not be made ready, so callers check
        // it before they go on. `component` names what to play in the file: "wait" for the cast,
        // "p" for the camera test's own file.
        CBattleChar* fighter = f.Put(c.side, c.slot, c.row, c.preset);
        EXPECT_NE(fighter, nullptr);
        if (!fighter) return nullptr;
        EXPECT_EQ(fighter->ResetMode(BATTLE_MODE_WAIT), S_OK);
        return TestSupport::QueueReadyMotion(fighter, BATTLE_MODE_WAIT, c.file, component, true) ? fighter : nullptr;
    }
    // The field loaded and shown, the party placed in its wait motions.
    void Begin() {
        param.SetField(-1, u"battle_square.vgs", u"");
        ASSERT_EQ(StartBattle(&running, battle, &param), S_OK);
        running->SetMoveFunc(TaskDoneFunc, nullptr);
        ASSERT_EQ(CreateBattleBGTask(battle, &field), S_OK);
        ASSERT_EQ(StartBattleDrawPartyESO(battle, &party), S_OK);
        // Two loadings run side by side. The party's task shows that it has finished by resting on
        // TaskDoneFunc, and the field can be started only once it is ready. The tests put their
        // fighters in place before this, so that the party's task finds them.
        ASSERT_TRUE(TestSupport::StepUntil(
            [&] { return IsBattleBGReady(field) && party->GetMoveFunc() == TaskDoneFunc; },
            [&] { g_ThreadWorker.Wait(THREAD_JOB_ALL), Frame(16); }));
        ASSERT_EQ(StartBattleBG(field), S_OK);
        Frame(16);
    }

    TestSupport::CTaskWorld w;
    TestSupport::CBattleFighters f;
    // Built from the folder that `f` owns, so it has to be declared after `f`: members are
    // initialised in the order of declaration.
    TestSupport::CEsoWorld eso{f.cast.world.Dir().Path().string() + "/"};
    CTaskInfo* battle = nullptr;
    CBattleParam param;
    CTaskInfo* running = nullptr;
    CTaskInfo* field = nullptr;
    CTaskInfo* party = nullptr;
};

// What the player sees as a battle opens: the field under its night glow with the three members in
// their areas and the enemy before them, the fighters drawn by the shared eso camera that the
// field's camera aims.
TEST_F(BattleFieldWorldTest, TheFieldShowsThePartyAndTheEnemyInTheirAreasUnderItsGlow) {
    for (const SCast& c : kCast)
        ASSERT_NE(Put(c), nullptr);
    Begin();
    ASSERT_EQ(SetBattleCameraPreset(field, 1, 0), S_OK);
    // The characters are updated after the camera is placed, so their screen points belong to
    // preset 1.
    ASSERT_EQ(f.ctrl.UpdateAllCharacters(16), S_OK);
    for (const SCast& c : kCast) {
        SCOPED_TRACE(c.slot);
        EXPECT_TRUE(f.ctrl.GetCharacter(c.side, c.slot)->IsScreenPointInFront())
            << "projected by the field's camera";
    }

    // The field alone, with its glow switched off, then with the fighters.
    const auto shoot = [&](bool fighters) {
        // Draws directly, without running a frame in between, so nothing moves from one shot to
        // the next and two pictures differ only in what was switched. Pixel (x, y) is found at y *
        // 800 + x.
        TestSupport::CTestFrame shot(eso.world.gfx, RGB(0, 0, 0), false);
        EXPECT_EQ(field->RunDraw(), TASK_DONE);
        if (fighters) {
            EXPECT_EQ(g_Graphics.BeginScene(), S_OK);
            EXPECT_EQ(f.ctrl.GetEsoPlayer()->Draw(), S_OK);
            EXPECT_EQ(g_Graphics.EndScene(), S_OK);
        }
        return shot.End();
    };
    const std::vector<DWORD> bare = shoot(false);
    g_BattleBG.GetCurrentScene()->SetBloomOn(false);
    const std::vector<DWORD> unlit = shoot(false);
    // The glow is back on for the last shot, so `pixels` and `bare` differ by the fighters alone.
    g_BattleBG.GetCurrentScene()->SetBloomOn(true);
    const std::vector<DWORD> pixels = shoot(true);
    // The rectangle is clipped to the 800 by 600 picture, so `pick` can index the pixels even when
    // a figure's box reaches over the edge.
    const auto count = [](RECT r, const std::function<bool(int, int)>& pick) {
        int n = 0;
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, 600); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, 800); ++x)
                n += pick(x, y) ? 1 : 0;
        return n;
    };
    // The sum of the three colour channels, from 0 to 765; the limit of 150 used below is an
    // average of 50 per channel.
    const auto brightness = [](DWORD p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
    // The night sky above, the paving below.
    EXPECT_EQ(count({0, 0, 800, 150}, [&](int x, int y) { return brightness(bare[y * 800 + x]) > 150; }), 0);
    // At least 80 percent of the strip must be lit: more than 96000 of its 120000 pixels.
    EXPECT_GT(count({0, 450, 800, 600}, [&](int x, int y) { return brightness(bare[y * 800 + x]) > 150; }),
              800 * 150 * 8 / 10);
    // The glow brightens the great lamp's surroundings.
    const RECT lamp{340, 140, 460, 280};
    const auto sum = [&](const std::vector<DWORD>& p) {
        long long total = 0;
        for (int y = lamp.top; y < lamp.bottom; ++y)
            for (int x = lamp.left; x < lamp.right; ++x)
                total += brightness(p[y * 800 + x]);
        return total;
    };
    // The bloom has to add more than a tenth to the summed brightness, so a few changed pixels do
    // not pass.
    EXPECT_GT(sum(bare), sum(unlit) * 11 / 10) << "the bloom adds light around the lamp";
    // Each fighter stands over its screen point: its figure changes the field there.
    for (const SCast& c : kCast) {
        SCOPED_TRACE(c.slot + 3 * c.side);
        const POINT at = f.ctrl.GetCharacter(c.side, c.slot)->GetScreenPoint();
        EXPECT_GT(at.x, 0);
        EXPECT_LT(at.x, 800);
        // A box 30 wide and 40 high that ends 10 pixels above the screen point. For a point at
        // (400, 300) it spans 385 to 415 and 250 to 290. More than a quarter of it, 300 of 1200
        // pixels, must differ from the bare field.
        const RECT figure{at.x - 15, at.y - 50, at.x + 15, at.y - 10};
        EXPECT_GT(count(figure, [&](int x, int y) { return pixels[y * 800 + x] != bare[y * 800 + x]; }),
                  30 * 40 / 4);
    }
    // The enemy stands left of the party.
    EXPECT_LT(f.ctrl.GetCharacter(1, 0)->GetScreenPoint().x + 100,
              f.ctrl.GetCharacter(0, 0)->GetScreenPoint().x);
}

// While the acting fighter's animation has cameras of its own and plays on, the field leaves the
// eso camera to it, resting or moving; once it no longer plays, the field aims the camera again.
TEST_F(BattleFieldWorldTest, AnAnimationWithItsOwnCameraKeepsTheEsoCameraWhileItPlays) {
    // A looping part of two seconds with a camera object (kind 4) for preset 0.
    const std::string source =
        TestSupport::EsoPart(2, "1 0 2 object 0 0 0 0 0 0 0 4 0 x 0 1 1 1 1 0 -1 0 0\n");
    Tools::SEsoSource parsed;
    std::string error;
    ASSERT_TRUE(Tools::ParseEsoSource(source, &parsed, &error)) << error;
    const Tools::Bytes bytes = Tools::BuildEsoFile(parsed);
    std::filesystem::create_directories(f.cast.world.File("besp"));
    // The file has to exist before Put, which loads the motion from it.
    ASSERT_TRUE(Tools::WriteFileBytes(f.cast.world.File("besp/Cam.eso").string(), bytes));
    CBattleChar* actor = Put({u"灯_序章", u"Cam.eso", 0, 0, 0}, u"p");
    ASSERT_NE(actor, nullptr);
    Begin();
    ASSERT_EQ(actor->SetPlayMode(BATTLE_MODE_WAIT, true), S_OK);
    // The test says something only if the playing animation really has cameras, so this is checked
    // first.
    ASSERT_TRUE(actor->GetMode(BATTLE_MODE_WAIT)->GetCurrentMain()->HasCameraPresets());
    f.ctrl.SetTurn(actor);
    const D3DXVECTOR3 own(11, 22, 33);
    // Marks the shared camera with an eye that the presets used here do not have. If the field
    // aims the camera, the mark is lost.
    const auto keep = [&] { EsoCamera()->SetEye(own.x, own.y, own.z); };
    struct SCase {
        const char* what;
        std::function<void()> step;
    };
    const SCase cases[] = {
        {"at rest", [&] { Frame(16); }},
        {"moving", [&] { ASSERT_EQ(MoveBattleCamera(field, 300, 0), S_OK), Frame(16); }},
        {"placed at once", [&] { ASSERT_EQ(SetBattleCameraPreset(field, 2, 0), S_OK); }},
    };
    // The mark is set anew for each case, so one failure does not spill into the next.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        keep();
        c.step();
        ExpectNear(EsoCamera()->m_Eye, own);
    }
    ASSERT_EQ(actor->SetPlayMode(BATTLE_CHAR_MODES, false), S_OK);
    // The counterpart to the last case: the same call that left the mark alone now moves the eye,
    // because the animation has stopped playing.
    ASSERT_EQ(SetBattleCameraPreset(field, 2, 0), S_OK);
    ExpectNear(EsoCamera()->m_Eye, Dropped(GetBattleCameraPreset(2).eye));
}

}  // namespace
