/*
 * Connects the engine to this game's data through the CThisGame hook, which keeps no state of its
 * own and works on the global objects. wWinMain registers the game object, the global save and the
 * entry functions of the game's parts before the engine runs; the hook's methods then make, load,
 * reset and release the data. A pending start scenario is two global names: ApplyStartScenario
 * writes them into the local save, and they stay pending until they are cleared.
 */
#include "Game/GameMain/ThisGame.h"

#include "Common/EffectControl/Surprise.h"
#include "Common/Initial/StartupChain.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/Utilitys/ProcessMemory.h"
#include "Common/eso/EsoPlayer.h"
#include "Common/main/GameMain.h"
#include "Game/AdvPart/AdvPart.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/GameMenu/MenuImages.h"
#include "Game/LogoPart/LogoPart.h"
#include "Game/battlepart/battlecommon/BattleTaskFunc.h"
#include "Game/datachar/CharDataManager.h"
#include "Lib/app/Log.h"
#include "Lib/app/ThreadWorker.h"

HRESULT CThisGame::OnAppInit() {
    return S_OK;
}

HRESULT CThisGame::CreateGameResources() {
    // A missing bloom pass only dims 3D scenes: logged, not fatal.
    if (FAILED(g_BloomTexture[0].Create())) Log(SRC_LOC, LOG_ERROR, u"error");
    if (FAILED(g_BloomTexture[1].Create())) Log(SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CThisGame::LoadOnStartupJob(IThreadJobHandlerInterface* handler) {
    // The handler may be null. A cancel is looked at once here, before the load begins, and not
    // between its steps.
    if (handler && handler->IsCancelRequested()) {
        Log(SRC_LOC, LOG_CANCEL, u"cancel");
        return MakeHr(0x800704C7);
    }
    LogProcessMemory(SRC_LOC);
    HRESULT hr = LoadGameData();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    LogProcessMemory(SRC_LOC);
    hr = InitGameMenuResources();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    LogProcessMemory(SRC_LOC);
    return S_OK;
}

void CThisGame::ReleaseGameData() {
    // Release returns at once when there is no texture, so this also works after a failed Create.
    g_BloomTexture[0].Release();
    g_BloomTexture[1].Release();
    ShutdownEso();
    ResetGameData();
}

HRESULT CThisGame::SetupLocalSaveData() {
    const HRESULT hr = SetLocalSaveData(&g_LocalSaveData);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

void CThisGame::ReleaseLocalSaveData() {
    g_LocalSaveData.Release();
}

HRESULT CThisGame::ResetLocalSaveData() {
    // The party is emptied before Init remakes the save data, whose current block holds the
    // running game's characters.
    g_StdPartyInfo.Clear();
    const HRESULT hr = g_LocalSaveData.Init();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CThisGame::OnGameClear(CTaskInfo* scenarioTask) {
    AdvPart::SAdvHandlerContext context{};
    const HRESULT hr = AdvPart::GetAdventureWork(scenarioTask, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The clear data starts the next game at the scenario's start, with the variables and the
    // party it was saved with.
    context.adventure->Save().startMode = 1;
    return S_OK;
}

HRESULT CThisGame::ApplyStartScenario(DWORD) {
    // One name is enough to go on; with both empty the save keeps its own start mode.
    if (g_StartScenarioName.empty() && g_StartRecoveryName.empty()) return S_OK;
    // Start mode 3: the adventure opens the pending file at the pending label.
    CLocalSceneParam* scene = g_CurrentSceneParam;
    // Checked before startMode is touched, so without local save data nothing has been changed.
    if (!scene) {
        return LogHr(E_LOCAL_SAVE_NOT_SET, SRC_LOC, LOG_ERROR, u"error : start scenario \"%s\" : no local save data",
                     g_StartScenarioName.c_str());
    }
    g_LocalSaveData.GetCurrent().GetAdvSaveData().startMode = 3;
    HRESULT hr = scene->SetScenarioName(g_StartScenarioName.c_str());
    if (SUCCEEDED(hr)) hr = scene->SetRecoveryName(g_StartRecoveryName.c_str());
    if (FAILED(hr)) {
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : start scenario \"%s\" at \"%s\" : hr=0x%08x",
                     g_StartScenarioName.c_str(), g_StartRecoveryName.c_str(), hr);
    }
    return S_OK;
}

HRESULT CThisGame::ClearStartScenario() {
    g_StartScenarioName.clear();
    g_StartRecoveryName.clear();
    return S_OK;
}

HRESULT CThisGame::OnLeaveAdventure() {
    g_StdPartyInfo.Clear();
    return S_OK;
}

HRESULT CThisGame::OnReserved() {
    return S_OK;
}

int wWinMain(HINSTANCE instance, HINSTANCE previous, const WCHAR* commandLine, int showCommand) {
    // The object lives on this stack frame, so g_pGame is valid until GameMain returns and no
    // longer.
    CThisGame game;
    g_pGame = &game;
    SetGlobalSaveData(&g_GlobalSaveData);
    SetGamePartEntries(StartLogoPart, AdvPartEnter);
    SetSurpriseFirstMoveFunc(SkipFirstMoveFrame);
    return GameMain(instance, previous, commandLine, showCommand);
}
