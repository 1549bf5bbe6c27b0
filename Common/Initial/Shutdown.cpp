/*
 * Takes the program down in one pass whose order follows who uses what. The timer and tasks are
 * told to stop first, then the worker's job is ended because it uses the managers, and only then
 * do the managers and the task controller go. The settings are written while the window and the
 * present parameters can still be read; the game data, textures, device and input objects follow.
 * g_running is set for the whole pass, so code called from it can tell that the worker must stay
 * paused.
 */
#include "Common/Initial/Shutdown.h"

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/EffectControl/TransManager.h"
#include "Common/Initial/AppEnvironment.h"
#include "Common/Initial/StartupChain.h"
#include "Common/Menu/GsMenu.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/ScenarioControl/ReadTextFlags.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/ScenarioControl/ScriptUtility.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SystemOption/SystemInfFile.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/TextControl/EudcLoader.h"
#include "Common/TextControl/FontTable.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/main/Game.h"
#include "Common/main/GameMain.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/MsgBox.h"
#include "Platform/win/ThreadMessage.h"
#include "Platform/win/WinPower.h"
#include "Platform/win/WindowPos.h"

namespace {

// If the start-up work is destroyed while this is set, ~CTWork_Initial leaves the worker paused.
bool g_running = false;

// Writes until it succeeds or the player answers no.
void InrSaveWithRetry(HWND window, HRESULT (*save)(), const WCHAR* question) {
    for (;;) {
        const HRESULT hr = save();
        if (SUCCEEDED(hr)) return;
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
        // Answering no leaves the file unwritten and the shutdown goes on; the caller is not told.
        if (MsgBox(window, MB_ICONQUESTION | MB_YESNO, APP_TITLE, question) == IDNO) return;
    }
}

// The mode the player left, so that the next start opens in it; then both files.
void InrSaveSettings(HWND window) {
    // A copy, so that the boot fields other than screenMode go back unchanged.
    SSystemBootSetting boot = *g_SystemInf.GetBootSetting();
    if (g_SystemInf.IsWindowed()) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (GetWindowPlacement(window, &placement)) {
            // The restored rectangle, so a window closed while minimised still keeps its normal
            // place. If the query fails, the earlier position stays.
            g_SystemInf.SetWindowPos(placement.rcNormalPosition.left, placement.rcNormalPosition.top);
        } else {
            Log(SRC_LOC, LOG_ERROR, u"error");
        }
        // 0 means windowed. Full screen is kept as the back buffer format, so D3DFMT_X8R8G8B8 is
        // stored as 22.
        boot.screenMode = 0;
    } else {
        boot.screenMode = static_cast<DWORD>(g_Graphics.m_PresentParams.BackBufferFormat);
    }
    g_SystemInf.SetBootSetting(&boot);
    InrSaveWithRetry(
        window, SaveSystemInf,
        u"システム設定ファイルに書き込めませんでした。\n［はい］で再度、書き込み。［いいえ］で終了。");
    InrSaveWithRetry(
        window, SaveGlobalSave,
        u"グローバルセーブファイルに書き込めませんでした。\n［はい］で再度、書き込み。［いいえ］で終了。");
}

}  // namespace

bool IsShutdownRunning() {
    return g_running;
}

void ShutdownApplication(HWND mainWindow) {
    g_running = true;
    Log(SRC_LOC, LOG_REPORT, u"shutdown application");
    KillTimer(mainWindow, MAIN_WINDOW_TIMER_ID);
    if (g_pTaskController) g_pTaskController->BroadcastMessage(TASKMSG_CLOSE, 0);
    g_AppStateFlags = 0;

    g_ThreadWorker.Pause();
    // The running job (the start-up job while the window closes early) uses the managers
    // released next: it is cancelled and waited for first, and nothing queued will start.
    if (g_ThreadWorker.IsStarted()) g_ThreadWorker.RemoveAll();
    g_AdvObjectManager.Release();
    g_SndManager.Clear();
    // The start-up job hands this pointer to both managers above, so they are released before the
    // controller is deleted.
    delete g_pTaskController;
    g_pTaskController = nullptr;
    // Stopped after the controller is gone: if the start-up work dies with it, its destructor
    // still asks the worker about its job.
    g_ThreadWorker.Stop();
    g_360Controller.StopThread();

    // A broken state is not saved: the fatal error stays recorded after its report was shown.
    if (!HasExitError()) InrSaveSettings(mainWindow);

    if (g_pGame) {
        // Only the data is released here; the game object itself is not deleted.
        g_pGame->ReleaseLocalSaveData();
        g_pGame->ReleaseGameData();
    }

    DeleteAllSoundObjects();
    g_UIControl.Release();
    ReleaseScenarioVariableDefs();
    g_AutoSaveDeque.Clear();
    g_QuickSaveDeque.Clear();
    ReleaseLocalSaveData();
    g_ReadTextFlags.Clear();
    g_ReadTextFlags2.Clear();
    ReleaseStaticSe();
    ReleaseDialogTextures();
    ReleaseSystemTrayResources();
    AdvWindow::ReleaseSkins();
    GsMenu::ReleaseMenuTexture();
    g_UserControlGuide.Release();
    ReleaseTransManager();
    for (CSSurface& surface : g_SaveThumbnailSurfaces)
        surface.Release();
    // Created through g_Graphics, so it goes before the device, and the Direct3D object goes after
    // both.
    ReleaseSharedScreenTexture(&g_Graphics);
    g_Graphics.Release();
    if (g_pDirect3D9) {
        g_pDirect3D9->Release();
        g_pDirect3D9 = nullptr;
    }
    ReleaseFontTable();
    ReleaseEudcDatabase();
    // The same order as in ReleaseInputDevices: bindings, pads, then DirectInput.
    g_InputPlus.ClearBindings();
    for (CJoyStick& pad : g_JoyStick)
        pad.Release();
    g_DI.Release();
    ShutdownSoundDevice();

    // ES_CONTINUOUS alone withdraws earlier requests to keep the system or display awake.
    SetThreadExecutionState(ES_CONTINUOUS);
    PostQuitMessage(0);
    g_running = false;
}
