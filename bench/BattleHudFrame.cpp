// A frame of the battle's head-up displays for six fighters (the status panel's rows with their
// names, the time line and its panel, the area map; each task's move steps its tweens, then each
// lays its frame out and draws it) against the same quads sent at once through the battle's quad
// list, side by side in one run. The fighters are the sample's, over its built pictures. The time
// is the calling thread's CPU between BeginScene and EndScene; OpenGL is waited for outside it.
// The counters give both times and their ratio (displays / quads).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Game/battlepart/battleSubTask/BattleDrawRader.h"
#include "Game/battlepart/battleSubTask/BattleDrawStatus.h"
#include "Game/battlepart/battleSubTask/BattleDrawTimeLine.h"
#include "Game/datachar/CharDataManager.h"
#include "bench/BenchDevice.h"
#include "tests/support/BattleHudKit.h"

namespace {

void BM_BattleHudFrame(benchmark::State& state) {
    setenv("TALVONEX_BIN_DIR", TALVONEX_BIN_DIR_PATH, 0);
    TestSupport::CBattleHudWorld w;
    CCharData* sixth = nullptr;
    if (FAILED(ApplyCharacterPreset(u"霧の番人_挑戦", &sixth)) ||
        FAILED(TestSupport::CBattleHudWorld::Fighter(1, 2)->CopyFrom(sixth))) {
        state.SkipWithError("the sample's fighters are not there");
        return;
    }
    TestSupport::CBattleHudWorld::Fighter(1, 2)->SetSide(1);
    TestSupport::CBattleHudWorld::Fighter(1, 2)->SetArea(2);
    for (DWORD i = 0; i < 6; ++i) {
        CBattleChar* c = TestSupport::CBattleHudWorld::Fighter(i / 3, i % 3);
        c->SetGaugeRemaining(100);
        c->AddGaugeRemaining(-15 * static_cast<LONG>(i + 1));
    }
    g_BattleCtrl.SetTurnOrNone(TestSupport::CBattleHudWorld::Fighter(0, 0));
    TestSupport::CBattleHudWorld::Fighter(0, 0)->AddBattleFlags(HUD_CHAR_READY);

    CTaskInfo* status = nullptr;
    CTaskInfo* timeLine = nullptr;
    CTaskInfo* rader = nullptr;
    CWork_BattleDrawStatus* statusWork = nullptr;
    CWork_BattleDrawTimeLine* lineWork = nullptr;
    CWork_BattleDrawRader* raderWork = nullptr;
    if (FAILED(StartBattleStatus(w.battle, &status)) || FAILED(CreateBattleTimeLine(w.battle, &timeLine)) ||
        FAILED(StartBattleDrawRader(w.battle, &rader)) || FAILED(GetTaskWorkAs(status, &statusWork)) ||
        FAILED(GetTaskWorkAs(timeLine, &lineWork)) || FAILED(GetTaskWorkAs(rader, &raderWork))) {
        state.SkipWithError("the displays are not made");
        return;
    }
    for (CTaskInfo* task : {status, timeLine, rader})
        SetBattleSubTaskShown(task, true);
    // The panel binds its fighters at its first move; later frames step by 16 ms.
    for (int i = 0; i < 100 && !statusWork->m_Entries[0].character; ++i)
        w.Frame(16);
    RefreshBattleStatus(status, false);
    ArrangeBattleTimeLine(timeLine);
    SetBattleTimeLineChar(timeLine, TestSupport::CBattleHudWorld::Fighter(0, 0));
    UpdateBattleTimeLineStatus(timeLine, false);
    BattleRaderRefresh(rader, false);

    bool failed = false;
    CBattleHudList lists[3];
    const auto displays = [&] {
        for (CTaskInfo* task : {status, timeLine, rader})
            failed |= task->RunMove() != TASK_DONE;
        failed |= FAILED(g_BattleQuadDraw.Init(g_Graphics.m_pDevice));
        for (CBattleHudList& list : lists)
            list.Clear();
        failed |= FAILED(raderWork->Layout(&lists[0])) || FAILED(lists[0].Draw());
        failed |= FAILED(lineWork->Layout(&lists[1])) || FAILED(lists[1].Draw());
        failed |= FAILED(statusWork->LayoutNormal(&lists[2])) || FAILED(lists[2].Draw());
    };
    Bench::CpuFrame(displays, true);
    std::vector<SBattleQuadItem> quads;
    for (const CBattleHudList& list : lists)
        for (const SHudItem& item : list.items)
            if (!item.label) quads.push_back(item.quad);
    const auto direct = [&] {
        failed |= FAILED(g_BattleQuadDraw.Init(g_Graphics.m_pDevice));
        failed |= FAILED(DrawBattleQuadList(static_cast<DWORD>(quads.size()), quads.data()));
    };
    Bench::CompareFrames(state, "displays", [] {}, displays, direct);
    state.counters["quads"] = static_cast<double>(quads.size());
    if (failed) state.SkipWithError("a frame failed to draw");
}
BENCHMARK(BM_BattleHudFrame)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
