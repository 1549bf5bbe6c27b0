// The game hook: the engine never names the game's data or screens; it reaches everything
// game-specific through these operations of the one game object, which the game publishes in
// g_pGame before the main routine runs and keeps alive until it returns. Main thread, except
// LoadOnStartupJob.
#pragma once

#include "Platform/win/WinError.h"

class CTaskInfo;
class IThreadJobHandlerInterface;

class CGame {
public:
    virtual ~CGame() = default;

    // Once, before the settings and the saves are loaded.
    virtual HRESULT OnAppInit() = 0;
    // The game's own shared resources, made after the engine's shared textures exist.
    virtual HRESULT CreateGameResources() = 0;
    // The game's part of the start-up job, on the job worker thread. 0x800704C7 when the job was
    // asked to cancel before it began; any other failure is the job's failure.
    virtual HRESULT LoadOnStartupJob(IThreadJobHandlerInterface* handler) = 0;
    // At shutdown, after ReleaseLocalSaveData.
    virtual void ReleaseGameData() = 0;
    // Installs the game's local save data in the save control before a game starts.
    virtual HRESULT SetupLocalSaveData() = 0;
    // At shutdown, before ReleaseGameData.
    virtual void ReleaseLocalSaveData() = 0;
    // Empties the running game's state.
    virtual HRESULT ResetLocalSaveData() = 0;
    // The scenario of the task reached its ending.
    virtual HRESULT OnGameClear(CTaskInfo* scenarioTask) = 0;
    // Applies a pending start scenario to the new game; the slot of the chosen save (0 for a new
    // game) is not used.
    virtual HRESULT ApplyStartScenario(DWORD restoreSlot) = 0;
    virtual HRESULT ClearStartScenario() = 0;
    // The adventure part hands over to another part.
    virtual HRESULT OnLeaveAdventure() = 0;
    virtual HRESULT OnReserved() = 0;
};

// The published game object; null until the game publishes it.
extern CGame* g_pGame;
