// The game in progress as the other subsystems reach it: the installed local save data and the
// pointers into its current block, which the save data sets when it is made ready. Main thread
// only.
#pragma once

#include "Common/SaveControl/LocalSceneParam.h"
#include "Common/SaveControl/SaveDataInterface.h"
#include "Common/ScenarioControl/ScenarioVariable.h"

// No save data installed.
constexpr HRESULT E_LOCAL_SAVE_NOT_SET = MakeHr(0x80040203);

// The current game's local scenario variables (500 values with the local name list), null
// while no game runs. The local save data installs and clears it; it owns nothing.
extern CScenarioVariable* g_CurrentLocalVariables;
// The current scene parameters, null while no game runs; owned by the save data.
extern CLocalSceneParam* g_CurrentSceneParam;
// The current game's message text packs (only entry 0 is used), null while no game runs; owned
// by the save data.
class CAdvTextInfoPack;
extern CAdvTextInfoPack* g_CurrentTextInfoPacks;

// Installs the game's save data after its Init; E_INVALIDARG for null, Init's failure returned.
HRESULT SetLocalSaveData(ILocalSaveData* data);
ILocalSaveData* GetLocalSaveData();
// The installed data's Release; then nothing is installed.
void ReleaseLocalSaveData();
// Restores a slot into the game in progress and its header (LocalSaveSlot.h): E_INVALIDARG for
// slot 0, E_LOCAL_SAVE_NOT_SET without save data, else the verified slot reader's result (a
// digest that differs is 0x8007049C, logged, before anything is read).
HRESULT LoadLocalSave(DWORD slot);
// A new game: the installed scene parameters and message text pack reset (style "Normal"), the
// local variables 0, the slot header zero.
void ResetLocalGameState();
