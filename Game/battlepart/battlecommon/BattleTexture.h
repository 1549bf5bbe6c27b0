// The battle's common pictures: ten images of one pack, loaded in the background during the
// battle's set-up, then given video textures and reached by their slot. Main thread only.
#pragma once

#include <string>

#include "Common/vgs/VGSTextureSet.h"

constexpr DWORD BATTLE_TEXTURE_COUNT = 10;
enum EBattleTexture : DWORD {
    BATTLE_TEXTURE_BASE = 0,     // "Btl_Base.png"
    BATTLE_TEXTURE_BASE2,        // "Btl_Base2.png"
    BATTLE_TEXTURE_DIGIT,        // "Btl_Digit.png"
    BATTLE_TEXTURE_SKILL_TYPE,   // "BTL_SkillType.png"
    BATTLE_TEXTURE_SKILL_INFO,   // "BTL_SkillInfo.png"
    BATTLE_TEXTURE_BALLOON,      // "BTL_VBaloon.png"
    BATTLE_TEXTURE_SKILL_EFFECT, // "BTL_SkillEffect.png"
    BATTLE_TEXTURE_COMMAND,      // "BTL_ComandFrame001.png"
    BATTLE_TEXTURE_BLACK_OUT,    // "black_out.png"
    BATTLE_TEXTURE_BLACK_OUT_R,  // "black_outR.png"
};
extern const WCHAR* const BATTLE_TEXTURE_NAMES[BATTLE_TEXTURE_COUNT];

// The loaded set, the names it was made for and the table of its textures, by slot.
class CBattleTextureSet {
public:
    CVGSTextureSet m_Set;
    std::u16string m_Names[BATTLE_TEXTURE_COUNT];
    DWORD m_NameCount = 0;
    CTexture* m_Table[BATTLE_TEXTURE_COUNT] = {};
    bool m_FailureLogged = false;
};
extern CBattleTextureSet g_BattleTextures;

// Starts loading the named images (at most ten) of the pack in the archive by jobs; null names
// stand for "btg.arc", "btg.vyk" and the ten names above. What was loaded before goes first. A
// failure to start is logged and answered.
HRESULT LoadBattleTextures(const WCHAR* archive = nullptr, const WCHAR* pack = nullptr,
                           const WCHAR* const* names = nullptr, DWORD count = 0);
// The background load has finished. One that failed has finished too (logged once): its battle
// goes on without pictures rather than waiting for ever.
bool IsBattleTextureSetLoaded();
// The video textures, and the table filled by name (a slot whose name is missing stays empty).
// When the textures can't be made the table stays as it was; S_OK either way.
HRESULT CreateBattleTextures();
// The texture of slot 0..9; null for an empty slot or another index.
CTexture* GetBattleTexture(DWORD index);
// Releases the set and empties the table.
void ClearBattleTextures();
