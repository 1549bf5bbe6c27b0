#include "Game/GameMain/GameObjects.h"

#include "Game/battlepart/battlecommon/BattleBG.h"
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Game/datachar/CharDataManager.h"

// Definition order is construction order.
CGlobalSaveData g_GlobalSaveData;
CLocalSaveData g_LocalSaveData;
CLocalSavePrivateData g_SparePrivateData;
CBloomTexture g_BloomTexture[2];
// The game's two bloom textures follow here, with their class.
std::u16string g_StartScenarioName;
std::u16string g_StartRecoveryName;
CStdPartyInfo g_StdPartyInfo;
// The game data's tables; the running game's characters and saved party live in the local save
// data's current block.
CCharSettingLoader g_CharSettingTable;
CChraProfileLoader g_CharProfileTable;
CCharDefineDataLoader g_CharDefineTable;
CUniqueSkillDataList g_UniqueSkillDataList;
CSkillDeckDataList g_SkillDeckDataList;
CCharGrowthDataList g_CharGrowthDataList;
CExplanationList g_SkillExplanationList;
CExplanationList g_ItemExplanationList;
// The battle's quad renderer and its common pictures.
CBattleQuadDraw g_BattleQuadDraw;
CBattleTextureSet g_BattleTextures;
// The battle field.
CBattleBG g_BattleBG;
