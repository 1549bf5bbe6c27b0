// The game hook of this game: what the engine reaches of the game's data and screens.
#pragma once

#include "Common/main/Game.h"

class CThisGame : public CGame {
public:
    HRESULT OnAppInit() override;
    HRESULT CreateGameResources() override;
    HRESULT LoadOnStartupJob(IThreadJobHandlerInterface* handler) override;
    void ReleaseGameData() override;
    HRESULT SetupLocalSaveData() override;
    void ReleaseLocalSaveData() override;
    HRESULT ResetLocalSaveData() override;
    HRESULT OnGameClear(CTaskInfo* scenarioTask) override;
    HRESULT ApplyStartScenario(DWORD restoreSlot) override;
    HRESULT ClearStartScenario() override;
    HRESULT OnLeaveAdventure() override;
    HRESULT OnReserved() override;
};

// Process entry of the game: publishes the game object and the global save, runs the engine.
int wWinMain(HINSTANCE instance, HINSTANCE previous, const WCHAR* commandLine, int showCommand);
