#include "Game/GameMain/GameObjects.h"

// Definition order is construction order.
CGlobalSaveData g_GlobalSaveData;
CLocalSaveData g_LocalSaveData;
CBloomTexture g_BloomTexture[2];
// The game's two bloom textures follow here, with their class.
std::u16string g_StartScenarioName;
std::u16string g_StartRecoveryName;
CStdPartyInfo g_StdPartyInfo;
