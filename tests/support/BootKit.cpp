/*
 * Brings the engine's globals up for a test and takes them down again. The constructor resets the
 * engine state, installs a settable clock, publishes the task controller and the game hook, and
 * reads the settings from a registry file it has just written. Frame then drives the controller
 * and moves the clock by hand, while the recording game logs hook calls under a lock because
 * loading may run on the job worker.
 */
#include "tests/support/BootKit.h"

#include <gtest/gtest.h>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/EffectControl/TransManager.h"
#include "Common/Initial/AppEnvironment.h"
#include "Common/Initial/StartupChain.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/MainThread.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Common/main/EngineState.h"
#include "Common/main/Frame.h"
#include "Common/main/FrameTimer.h"
#include "Common/main/GameMain.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"
#include "tests/support/RegistryText.h"
#include "tests/support/SkinKit.h"

namespace TestSupport {

HRESULT CRecordingGame::Record(const std::string& call) {
    std::lock_guard lock(m_lock);
    m_calls.push_back(call);
    return S_OK;
}

std::vector<std::string> CRecordingGame::Calls() const {
    std::lock_guard lock(m_lock);
    return m_calls;
}

HRESULT CRecordingGame::LoadOnStartupJob(IThreadJobHandlerInterface* handler) {
    Record("LoadOnStartupJob");
    // The calling thread can only be told from inside the call, so the answer is kept in an atomic
    // that the test reads later from its own thread.
    m_loadOnMain = GetCurrentThreadId() == g_MainThreadId;
    // A set onLoad decides the result alone; loadResult is then ignored.
    return onLoad ? onLoad(handler) : loadResult;
}

HRESULT CRecordingGame::ApplyStartScenario(DWORD slot) {
    Record("ApplyStartScenario:" + std::to_string(slot));
    return applyResult;
}

CBootWorld::CBootWorld() {
    ResetEngineState();
    // Time stands still between frames: it moves only when Frame or a test changes the atomic.
    Platform::SetTimeSource([this] { return now.load(); });
    EXPECT_TRUE(g_UIControl.Init());
    g_pTaskController = new CTaskController;
    EXPECT_TRUE(g_pTaskController->Init(&g_UIControl, &drawing));
    g_pTaskController->SetSceneSwitchHandler(RequestFrameClockReset);
    EXPECT_EQ(g_ThreadWorker.Start(nullptr, 0), TJ_OK);
    g_pGame = &game;
    // m_registry already names this path, so the file must be written before ReadRegistrySettings
    // runs.
    const std::string folder = data.Path().string() + "/";
    data.Write("registry.reg", ProgramRegistryText(folder));
    EXPECT_TRUE(ReadRegistrySettings());
    EXPECT_TRUE(WriteMinimalSkinData(data.Path()));
}

CBootWorld::~CBootWorld() {
    // The controller was given the addresses of g_UIControl and drawing, so it goes before either
    // does. Its pointer is cleared at once because Frame and Root test it.
    delete g_pTaskController;
    g_pTaskController = nullptr;
    g_ThreadWorker.Stop();
    ReleaseTransManager();
    ReleaseSharedScreenTexture(&g_Graphics);
    g_pGame = nullptr;
    SetGamePartEntries(nullptr, nullptr);
    g_RestoreSlot = 0;
    g_AdvObjectManager.Release();
    g_SndManager.Clear();
    AdvWindow::ReleaseSkins();
    ReleaseDialogTextures();
    g_UserControlGuide.Release();
    g_UIControl.Release();
    ResetEngineState();
}

bool CBootWorld::Frame() {
    g_FrameTimer.Tick();
    const bool running = g_pTaskController && g_pTaskController->Frame(ReadFrameInput());
    // From 5000, the tick and the controller's frame run at 5000 and the end stamp at 5016, where
    // the next frame begins. The clock moves even when the controller is gone.
    now += 16;
    g_FrameTimer.MarkFrameEnd();
    return running;
}

CTaskInfo* CBootWorld::Root() const {
    return g_pTaskController ? g_pTaskController->GetDefaultRoot() : nullptr;
}

void CBootWorld::WaitForChainJob() {
    CTaskInfo* root = Root();
    // The cast gives null once the root runs some other work, and the wait is then skipped.
    auto* work = root ? dynamic_cast<CTWork_Initial*>(root->GetWork()) : nullptr;
    if (work && work->m_JobId != 0) {
        EXPECT_EQ(g_ThreadWorker.Wait(work->m_JobId), TJ_OK);
    }
}

}  // namespace TestSupport
