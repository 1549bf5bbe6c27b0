// The battle field's task over the sample's field ("battle_square.vgs" of btf.arc) and fighters:
// its loading and start, the battle camera's views and moves, the scroll and fast-forward.
#include "Game/battlepart/battleSubTask/BattleBGTask.h"

#include <gtest/gtest.h>

#include "Common/Utilitys/ThreadJob.h"
#include "Common/eso/EsoCamera.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/battlepart/battlecommon/BattleBG.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleHudKit.h"
#include "tests/support/EventWait.h"

namespace {

using TestSupport::CBattleHudWorld;

void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want) {
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
    EXPECT_NEAR(got.z, want.z, 0.01f);
}

// Where the eso camera stands for a battle camera point.
D3DXVECTOR3 Dropped(const D3DXVECTOR3& v) {
    return D3DXVECTOR3(v.x, v.y - BATTLE_ESO_CAMERA_DROP, v.z);
}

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

class BattleBGTaskTest : public ::testing::Test {
protected:
    BattleBGTaskTest() {
        // The bloom's work textures, as the game makes them at start-up.
        for (CBloomTexture& bloom : g_BloomTexture) EXPECT_EQ(bloom.Create(), S_OK);
        TestSupport::ScriptOf(w.battle)->onMessage = [this](CTaskInfo*, DWORD msg, DWORD_PTR arg) {
            const auto* note = reinterpret_cast<const SBattleNotify*>(arg);
            if (msg == 16 && note && note->task == task && note->type == 0) ++loadedNotes;
            return 0;
        };
    }
    ~BattleBGTaskTest() override {
        if (HasFailure())
            for (const auto& line : w.tasks.log.Lines()) ADD_FAILURE() << line.text;
        if (task) EndBattleBGTask(task);
        w.Frame(0);
        g_BattleBG.Release();
        for (CBloomTexture& bloom : g_BloomTexture) bloom.Release();
        ResetExitErrorReport();
    }
    // A running battle that names the fields; it stands still while the test runs its field.
    void Begin(const WCHAR* second = u"") {
        param.SetField(-1, u"battle_square.vgs", second);
        ASSERT_EQ(StartBattle(&battleSlot, w.battle, &param), S_OK);
        battleSlot->SetMoveFunc(TaskDoneFunc, nullptr);
        ASSERT_EQ(CreateBattleBGTask(w.battle, &task), S_OK);
        ASSERT_NE(task, nullptr);
    }
    void Load() {
        ASSERT_TRUE(TestSupport::StepUntil([&] { return IsBattleBGReady(task); },
                                           [&] { g_ThreadWorker.Wait(THREAD_JOB_ALL), w.Frame(16); }));
    }
    // Loaded, started and shown.
    void Show() {
        Load();
        ASSERT_EQ(StartBattleBG(task), S_OK);
        w.Frame(16);
        ASSERT_TRUE(task->GetStateFlags() & TASK_SHOWN);
    }
    CWork_BattleBGTask* Work() {
        CWork_BattleBGTask* work = nullptr;
        EXPECT_EQ(GetTaskWorkAs(task, &work), S_OK);
        return work;
    }

    CBattleHudWorld w;
    CBattleParam param;
    CTaskInfo* battleSlot = nullptr;
    CTaskInfo* task = nullptr;
    int loadedNotes = 0;
};

TEST_F(BattleBGTaskTest, StartingWhileLoadingIsRefusedAndAfterLoadingTheFieldShowsOnTheNextFrame) {
    for (const WCHAR* second : {u"", u"battle_square.vgs"}) {
        SCOPED_TRACE(second[0] ? "two fields" : "one field");
        Begin(second);
        EXPECT_EQ(StartBattleBG(task), E_FAIL);
        EXPECT_TRUE(w.tasks.log.HasRecord("Invalid Function Call"));
        ResetExitErrorReport();
        Load();
        EXPECT_EQ(loadedNotes, 1) << "the battle heard that the field has loaded";
        EXPECT_EQ(g_BattleBG.GetScene(1)->IsLoaded(), second[0] != 0);
        EXPECT_FALSE(task->GetStateFlags() & TASK_SHOWN);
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
        battleSlot->SetMoveFunc(EndBattleSubTask, nullptr);
        w.Frame(0);
        loadedNotes = 0;
    }
}

TEST_F(BattleBGTaskTest, TheCameraGoesToItsViews) {
    Begin();
    Show();
    const SBattleCameraView overview = GetBattleCameraPreset(5);
    struct SCase {
        const char* what;
        std::function<HRESULT()> move;
        SBattleCameraView goal;
    };
    const SCase cases[] = {
        {"preset 5 is the overview", [&] { return SetBattleCameraPreset(task, 5, 300); }, overview},
        {"a move to preset 5 is the default view", [&] { return MoveBattleCamera(task, 300, 5); },
         GetBattleCameraDefault()},
        {"a move to row 2", [&] { return MoveBattleCamera(task, 300, 2); }, GetBattleCameraPreset(2)},
        {"the second member of row 1", [&] { return MoveBattleCameraToMember(task, 300, 1, 1); },
         GetBattleMemberCamera(1, 1)},
        {"a member past the table is the default view", [&] { return MoveBattleCameraToMember(task, 300, 1, 3); },
         GetBattleCameraDefault()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.move(), S_OK);
        EXPECT_FALSE(IsBattleBGCameraAtRest(task));
        ASSERT_TRUE(TestSupport::StepUntil([&] { return IsBattleBGCameraAtRest(task); }, [&] { w.Frame(16); }));
        ExpectView(CameraView(), c.goal);
    }
    ExpectNear(GetBattleCameraPreset(5).eye, D3DXVECTOR3(170, 240, -750));
    ExpectNear(GetBattleMemberCamera(1, 1).target, D3DXVECTOR3(380, 40, 500));
}

TEST_F(BattleBGTaskTest, NoTimePlacesTheCameraAtOnceWithoutRollAndAimsTheEsoCamera) {
    Begin();
    Show();
    ASSERT_EQ(SetBattleCameraRoll(task, 30), S_OK);
    ASSERT_EQ(SetBattleCameraPreset(task, 0, 0), S_OK);
    ExpectView(CameraView(), GetBattleCameraPreset(0));
    EXPECT_EQ(g_BattleBG.GetCamera().m_Roll, 0);
    const SBattleCameraView row0 = GetBattleCameraPreset(0);
    ExpectNear(EsoCamera()->m_Eye, Dropped(row0.eye));
    ExpectNear(EsoCamera()->m_Target, Dropped(row0.target));

    const D3DXVECTOR3 eye(10, 20, -300), target(30, 40, 50);
    ASSERT_EQ(SetBattleCameraEyeTarget(task, &eye, &target), S_OK);
    const SBattleCameraView set = CameraView();
    ExpectNear(set.eye, eye);
    ExpectNear(set.target, target);
    ExpectNear(set.offset, row0.offset);
    EXPECT_EQ(SetBattleCameraEyeTarget(task, nullptr, &target), E_INVALIDARG);
    EXPECT_EQ(SetBattleCameraPreset(nullptr, 0, 0), E_INVALIDARG);
}

TEST_F(BattleBGTaskTest, TheScrollWrapsAroundTheFieldsBounds) {
    Begin();
    Load();
    float minX = 0, maxX = 0;
    g_BattleBG.GetCurrentScene()->GetBoundsX(&minX, &maxX);
    const LONG low = static_cast<LONG>(minX), high = static_cast<LONG>(maxX);
    ASSERT_LT(low, -1000);
    ASSERT_GT(high, 1000);
    struct SCase {
        LONG from, dx, want;
    };
    for (const SCase& c : {SCase{0, 300, 300}, SCase{high - 10, 60, low + 50}, SCase{low + 10, -60, high - 50},
                           SCase{0, -300, -300}}) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.dx);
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
        ASSERT_EQ(MoveBattleCamera(task, 0, 1), S_OK);
        ASSERT_TRUE(TestSupport::StepUntil([&] { return IsBattleBGCameraAtRest(task); }, [&] { w.Frame(10); }));
        ASSERT_EQ(MoveBattleCamera(task, 1600, 0), S_OK);
        const ULONGLONG held = fast ? INPUT_FAST_FORWARD : 0;
        DWORD ms = 0;
        while (!IsBattleBGCameraAtRest(task) && ms < 5000) {
            w.Frame(10, held);
            ms += 10;
        }
        // At rest once the tweens have arrived: in the frame that ends them or the next.
        const DWORD want = fast ? 200 : 1600;
        EXPECT_GE(ms, want);
        EXPECT_LE(ms, want + 10);
        ExpectView(CameraView(), GetBattleCameraPreset(0));
    }
}

}  // namespace
