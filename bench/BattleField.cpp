// A frame of the battle's field task (its camera tweening between two row views, the field's
// motion scripts stepped, the eso camera aimed, the field drawn scrolled) against the same scene
// stepped and drawn directly through its own calls under a fixed camera, side by side in one run,
// over the sample's built field. The time is the calling thread's CPU; OpenGL is waited for outside
// it. The counters give both times and their ratio (field / direct).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Common/Utilitys/ThreadJob.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/battlepart/battleSubTask/BattleBGTask.h"
#include "Game/battlepart/battlecommon/BattleBG.h"
#include "bench/BenchDevice.h"
#include "tests/support/BattleHudKit.h"

namespace {

void BM_BattleFieldFrame(benchmark::State& state) {
    setenv("TALVONEX_BIN_DIR", TALVONEX_BIN_DIR_PATH, 0);
    TestSupport::CBattleHudWorld w;
    for (CBloomTexture& bloom : g_BloomTexture)
        bloom.Create();
    CBattleParam param;
    param.SetField(-1, u"battle_square.vgs", u"");
    CTaskInfo* running = nullptr;
    CTaskInfo* field = nullptr;
    if (FAILED(StartBattle(&running, w.battle, &param)) || FAILED(CreateBattleBGTask(w.battle, &field))) {
        state.SkipWithError("the field's task is not made");
        return;
    }
    running->SetMoveFunc(TaskDoneFunc, nullptr);
    for (int i = 0; i < 1000 && !IsBattleBGReady(field); ++i) {
        g_ThreadWorker.Wait(THREAD_JOB_ALL);
        w.Frame(16);
    }
    if (!IsBattleBGReady(field) || FAILED(StartBattleBG(field))) {
        state.SkipWithError("the sample's field did not load");
        return;
    }
    w.Frame(16);
    w.Frame(16);  // the frame input stays at 16 ms for the moves below

    bool failed = false;
    LONG row = 0;
    const auto refill = [&] {
        if (IsBattleBGCameraAtRest(field)) failed |= FAILED(MoveBattleCamera(field, 1000, row = 2 - row));
    };
    // Both run their own scene bracket inside the frame's, as the task's draw does.
    const auto fieldFrame = [&] {
        g_Graphics.EndScene();
        failed |= field->RunMove() != TASK_DONE;
        failed |= field->RunDraw() != TASK_DONE;
        g_Graphics.BeginScene();
    };
    CVGSQWScene* scene = g_BattleBG.GetCurrentScene();
    const CVGSCamera camera = g_BattleBG.GetCamera();
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0, 0, 0);
    const auto direct = [&] {
        g_Graphics.EndScene();
        failed |= FAILED(scene->UpdateMotion(16));
        failed |= FAILED(g_Graphics.BeginScene());
        CVGSCamera fixed = camera;
        failed |= FAILED(fixed.Apply(g_Graphics.m_pDevice));
        failed |= FAILED(scene->Draw(true, &world));
        g_Graphics.EndScene();
        g_Graphics.BeginScene();
    };
    Bench::CompareFrames(state, "field", refill, fieldFrame, direct);
    if (failed) state.SkipWithError("a frame failed");
    EndBattleBGTask(field);
    running->SetMoveFunc(EndBattleSubTask, nullptr);
    w.Frame(0);
    for (CBloomTexture& bloom : g_BloomTexture)
        bloom.Release();
}
BENCHMARK(BM_BattleFieldFrame)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
