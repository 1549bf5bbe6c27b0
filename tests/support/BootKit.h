// The engine as the start-up chain and the shutdown find it: the program's own device object
// made on a hidden window, a task controller published in g_pTaskController the way the device
// start makes it, the job worker started, a recording game hook published, and a clock that
// moves 16 ms per frame; no fatal error is recorded; the registry names a data folder holding the
// least window skins. The calling thread is the main thread. At the end everything the chain or
// the shutdown left behind is released, the fatal error too.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/main/Game.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TaskKit.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

// A game hook that records its calls by name, in order, from any thread.
class CRecordingGame : public CGame {
public:
    // Runs on the job worker thread in place of loading; answers loadResult without one.
    std::function<HRESULT(IThreadJobHandlerInterface*)> onLoad;
    HRESULT loadResult = S_OK;
    HRESULT applyResult = S_OK;

    std::vector<std::string> Calls() const;
    bool LoadRanOnMainThread() const { return m_loadOnMain; }

    HRESULT OnAppInit() override { return Record("OnAppInit"); }
    HRESULT CreateGameResources() override { return Record("CreateGameResources"); }
    HRESULT LoadOnStartupJob(IThreadJobHandlerInterface* handler) override;
    void ReleaseGameData() override { Record("ReleaseGameData"); }
    HRESULT SetupLocalSaveData() override { return Record("SetupLocalSaveData"); }
    void ReleaseLocalSaveData() override { Record("ReleaseLocalSaveData"); }
    HRESULT ResetLocalSaveData() override { return Record("ResetLocalSaveData"); }
    HRESULT OnGameClear(CTaskInfo*) override { return Record("OnGameClear"); }
    HRESULT ApplyStartScenario(DWORD slot) override;
    HRESULT ClearStartScenario() override { return Record("ClearStartScenario"); }
    HRESULT OnLeaveAdventure() override { return Record("OnLeaveAdventure"); }
    HRESULT OnReserved() override { return Record("OnReserved"); }

private:
    HRESULT Record(const std::string& call);

    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
    std::atomic<bool> m_loadOnMain{false};
};

class CBootWorld {
public:
    CBootWorld();
    ~CBootWorld();
    CBootWorld(const CBootWorld&) = delete;
    CBootWorld& operator=(const CBootWorld&) = delete;

    // One frame as the main loop runs it: the timer's tick, the controller's frame, 16 ms, the
    // frame's end stamp. False when the controller ends the program (or is gone).
    bool Frame();
    CTaskInfo* Root() const;
    // Waits until the job that the start-up chain waits for has finished; none: at once.
    void WaitForChainJob();

    LogCapture log;
    std::atomic<DWORD> now{5000};  // jobs read it through the clock while frames advance it
    CRecordingGame game;
    CRecordingGraphics drawing;  // the controller's view of the device
    CGfxTestGraphics graphics{SGfxGraphicsOptions{.target = &g_Graphics}};
    // The data folder of the registry: the window skins the start-up loads.
    CTempDir data;

private:
    CScopedEnv m_registry{"TALVONEX_REGISTRY", data.File("registry.reg").string()};
};

}  // namespace TestSupport
