// The game's own global objects, constructed after the engine's in the order of their
// definitions in GameObjects.cpp and destroyed in reverse. The game hook works on them.
#pragma once

#include <string>

#include "Game/GameMain/BloomTexture.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "Game/datachar/StdPartyInfo.h"

// The game's part of the global save, and the running game's local save data.
extern CGlobalSaveData g_GlobalSaveData;
extern CLocalSaveData g_LocalSaveData;
// The game set aside while the adventure runs another scenario (a tutorial, a nested scenario)
// on a reset current block: made ready with Init, filled from the current block with CopyFrom,
// and copied back when that scenario ends. No file holds it.
extern CLocalSavePrivateData g_SparePrivateData;
// The two bloom textures of the 3D scene player, made by the game hook.
extern CBloomTexture g_BloomTexture[2];
// The start scenario that the next new game begins with: a scenario file name and a
// recovery-point name; empty when none is pending.
extern std::u16string g_StartScenarioName;
extern std::u16string g_StartRecoveryName;
// The standard party of the running game.
extern CStdPartyInfo g_StdPartyInfo;
