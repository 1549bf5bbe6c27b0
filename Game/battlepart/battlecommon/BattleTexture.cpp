/*
 * Keeps the battle's pictures in one global set and hands out their textures by slot.
 * LoadBattleTextures drops the old set, stores the names and starts the background load; the
 * caller polls IsBattleTextureSetLoaded and, once it answers true, calls CreateBattleTextures,
 * which fills the table that GetBattleTexture reads. Until then the slots answer null, because
 * clearing empties the table.
 */
#include "Game/battlepart/battlecommon/BattleTexture.h"

#include <algorithm>
#include <iterator>

#include "Lib/app/Log.h"

const WCHAR* const BATTLE_TEXTURE_NAMES[BATTLE_TEXTURE_COUNT] = {
    u"Btl_Base.png",      u"Btl_Base2.png",       u"Btl_Digit.png",          u"BTL_SkillType.png",
    u"BTL_SkillInfo.png", u"BTL_VBaloon.png",     u"BTL_SkillEffect.png",    u"BTL_ComandFrame001.png",
    u"black_out.png",     u"black_outR.png"};

HRESULT LoadBattleTextures(const WCHAR* archive, const WCHAR* pack, const WCHAR* const* names, DWORD count) {
    // Clearing also resets m_FailureLogged, so a failure of the new load is logged once again.
    ClearBattleTextures();
    if (!names) {
        names = BATTLE_TEXTURE_NAMES;
        count = BATTLE_TEXTURE_COUNT;
    }
    CBattleTextureSet& t = g_BattleTextures;
    t.m_NameCount = std::min(count, BATTLE_TEXTURE_COUNT);
    const WCHAR* wanted[BATTLE_TEXTURE_COUNT] = {};
    for (DWORD i = 0; i < t.m_NameCount; ++i) {
        t.m_Names[i] = names[i] ? names[i] : u"";
        // The pointers lead into the stored copies, so the background load doesn't depend on the
        // caller's strings lasting.
        wanted[i] = t.m_Names[i].c_str();
    }
    DWORD flags[BATTLE_TEXTURE_COUNT];
    std::fill(std::begin(flags), std::end(flags), 1);
    t.m_Set.SetNames(archive ? archive : u"btg.arc", pack ? pack : u"btg.vyk");
    HRESULT hr = t.m_Set.Create(t.m_NameCount, wanted, flags);
    if (SUCCEEDED(hr)) hr = t.m_Set.LoadAsync();
    if (FAILED(hr)) {
        // Nothing is left to wait for.
        ClearBattleTextures();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle pictures of \"%s\" not loaded",
                     pack ? pack : u"btg.vyk");
    }
    return S_OK;
}

bool IsBattleTextureSetLoaded() {
    HRESULT hr = S_OK;
    if (g_BattleTextures.m_Set.IsLoadDone(&hr)) return true;
    // Not done with a success code means the jobs still run; not done with a failure code goes on
    // below and counts as finished.
    if (SUCCEEDED(hr)) return false;
    if (!g_BattleTextures.m_FailureLogged) {
        g_BattleTextures.m_FailureLogged = true;
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle pictures of \"%s\" failed to load",
              g_BattleTextures.m_Set.GetPackName());
    }
    return true;
}

HRESULT CreateBattleTextures() {
    CVGSTextureSet& set = g_BattleTextures.m_Set;
    const HRESULT hr = set.CreateVideoTextures();
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle textures of \"%s\" not made", set.GetPackName());
        return S_OK;
    }
    // Emptied only after the textures were made; slots from m_NameCount up then stay null.
    std::fill(std::begin(g_BattleTextures.m_Table), std::end(g_BattleTextures.m_Table), nullptr);
    for (DWORD i = 0; i < g_BattleTextures.m_NameCount; ++i) {
        CVGSQWTexture* texture = set.Find(g_BattleTextures.m_Names[i].c_str());
        g_BattleTextures.m_Table[i] = texture ? texture->GetVideoTexture() : nullptr;
    }
    return S_OK;
}

CTexture* GetBattleTexture(DWORD index) {
    return index < BATTLE_TEXTURE_COUNT ? g_BattleTextures.m_Table[index] : nullptr;
}

void ClearBattleTextures() {
    g_BattleTextures.m_Set.Clear();
    std::fill(std::begin(g_BattleTextures.m_Table), std::end(g_BattleTextures.m_Table), nullptr);
    for (std::u16string& name : g_BattleTextures.m_Names)
        name.clear();
    g_BattleTextures.m_NameCount = 0;
    g_BattleTextures.m_FailureLogged = false;
}
