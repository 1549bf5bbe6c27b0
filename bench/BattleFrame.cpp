// A whole battle frame with the command menu open (the task system moving and drawing the battle's
// tree: the field, the fighters' animations, the HUD, the filters and the menu) against its parts
// drawn directly (the field scene, the fighters' eso players, the status panel, time line and
// area map), side by side in one run, over the sample's first battle. The time is the calling
// thread's CPU; OpenGL is waited for outside it. The counters give both times and their ratio
// (frame / direct).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Lib/dx/InputActions.h"
#include "bench/BenchDevice.h"
#include "tests/support/BattleRunKit.h"

namespace {

void BM_BattleFrameWithMenu(benchmark::State& state) {
    setenv("TALVONEX_BIN_DIR", TALVONEX_BIN_DIR_PATH, 0);
    TestSupport::CBattleRunWorld w;
    if (FAILED(w.Start(TestSupport::SBattleRunSpec{}))) {
        state.SkipWithError("the battle did not start");
        return;
    }
    // The party starts ready: the first fighter's menu opens once the battle has set up (decide goes
    // through the opening's texts). Each frame's
    // drawing is waited for, which also lets the device drop the frame's record, as a shown frame
    // would.
    CTaskInfo* menu = nullptr;
    const auto opened = [&] {
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
        return (menu = GetBattleSubTask(BATTLE_SUBTASK_COMMAND_MENU)) != nullptr || !w.Running();
    };
    if (!w.RunPressing(opened, {INPUT_DECIDE}) || !menu) {
        state.SkipWithError("the command menu did not open");
        return;
    }
    // Its opening motion plays out; the battle waits on the player from then on.
    for (int i = 0; i < 120; ++i) {
        w.ui.Frame(16);
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    }

    bool failed = false;
    const auto frame = [&] {
        // The controller's frame brackets its own scene.
        g_Graphics.EndScene();
        w.ui.Frame(16);
        g_Graphics.BeginScene();
    };
    CTaskInfo* parts[] = {GetBattleSubTask(BATTLE_SUBTASK_CHARA_DRAW), GetBattleSubTask(BATTLE_SUBTASK_STATUS_PANEL),
                          GetBattleSubTask(BATTLE_SUBTASK_TIME_LINE), GetBattleSubTask(BATTLE_SUBTASK_RADAR)};
    CTaskInfo* field = GetBattleSubTask(BATTLE_SUBTASK_BACKGROUND);
    for (CTaskInfo* part : parts) failed |= part == nullptr;
    if (failed || !field) {
        state.SkipWithError("a part of the battle is missing");
        return;
    }
    const auto direct = [&] {
        // Each part runs its own scene bracket, as its task's draw does.
        g_Graphics.EndScene();
        failed |= field->RunDraw() != TASK_DONE;
        for (CTaskInfo* part : parts) failed |= part->RunDraw() != TASK_DONE;
        g_Graphics.BeginScene();
    };
    Bench::CompareFrames(state, "frame", [] {}, frame, direct);
    if (failed) state.SkipWithError("a part failed to draw");
    if (!w.Running() || GetBattleSubTask(BATTLE_SUBTASK_COMMAND_MENU) != menu) state.SkipWithError("the menu closed");
}
BENCHMARK(BM_BattleFrameWithMenu)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
