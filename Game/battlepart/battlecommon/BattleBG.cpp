/*
 * Holds two field scenes so that one can load while the other is shown. LoadScene fills a slot and
 * records the light and bloom its file selected; SelectScene moves m_Current and m_pCurrent
 * together; the light methods act on m_pCurrent and read the records at m_Current. Textures may
 * arrive after LoadScene returns, so a caller polls IsFieldSceneTextureLoaded before it counts on
 * SelectScene or UpdateTextures to make them.
 */
#include "Game/battlepart/battlecommon/BattleBG.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"

namespace {

constexpr const WCHAR* kFieldArchive = u"btf.arc";

// Copies the name, so the record doesn't depend on the element staying alive. A null element
// leaves it disabled with an empty name.
void InrRecord(SBattleBGElement* record, const CVGSElement* element) {
    *record = SBattleBGElement{};
    if (!element) return;
    record->enabled = element->m_Flags & VGS_ACTIVE;
    CopyWideByBytes(record->name, sizeof(record->name), element->GetName());
}

HRESULT InrInvalid(const SSrcLoc* location) {
    return BattleReportError(location, 0, E_INVALIDARG, u"", u"Invalid Argument.");
}

}  // namespace

// InrIndex turns any negative index into the current one, so null comes back only for 2 and above.
CVGSQWScene* CBattleBG::GetScene(LONG index) {
    const LONG i = InrIndex(index);
    return i >= 0 && i < static_cast<LONG>(BATTLE_BG_SCENES) ? &m_Scenes[i] : nullptr;
}

HRESULT CBattleBG::LoadScene(const WCHAR* name, LONG index) {
    if (!name || !*name || index < BATTLE_BG_CURRENT || index >= static_cast<LONG>(BATTLE_BG_SCENES))
        return InrInvalid(SRC_LOC);
    const LONG i = InrIndex(index);
    CVGSQWScene& scene = m_Scenes[i];
    // The slot is emptied before loading, so a failed load leaves it empty with cleared records.
    scene.Unload();
    m_Lights[i] = SBattleBGElement{};
    m_Blooms[i] = SBattleBGElement{};
    D3DVIEWPORT9 screen{0, 0, 800, 600, 0.0f, 1.0f};
    if (g_Graphics.m_pDevice) g_Graphics.m_pDevice->GetViewport(&screen);
    HRESULT hr = scene.Load(kFieldArchive, name, g_Graphics.IsHardwareVertexProcessing(), false);
    if (FAILED(hr)) {
        scene.Unload();
        return BattleReportError(SRC_LOC, 0, hr, u"", u"Failed of Load Scene. [%s]", name);
    }
    // Loading clears the scene, so its screen and bloom targets are given to what was loaded.
    scene.SetScreenSize(screen.Width, screen.Height);
    scene.SetBloomTargets(&g_BloomTexture[0], &g_BloomTexture[1]);
    scene.Prepare();
    InrRecord(&m_Lights[i], scene.GetLight(-1));
    InrRecord(&m_Blooms[i], scene.GetBloom(-1));
    scene.SetRepeatCount(2, 1, 1);
    return S_OK;
}

HRESULT CBattleBG::SelectScene(LONG index, bool restore) {
    if (index < 0 || index >= static_cast<LONG>(BATTLE_BG_SCENES)) return InrInvalid(SRC_LOC);
    // Acts on the outgoing scene, so it must run before m_pCurrent moves.
    if (restore)
        m_pCurrent->CreateTextures();
    else
        m_pCurrent->ReleaseTextures();
    m_Current = index;
    m_pCurrent = &m_Scenes[index];
    HRESULT loaded = S_OK;
    // While textures still load this succeeds without making them; UpdateTextures has to follow
    // once they are in.
    if (!m_pCurrent->IsTextureLoadDone(&loaded)) {
        if (FAILED(loaded)) return BattleReportError(SRC_LOC, 0, loaded, u"", u"Error.");
        return S_OK;
    }
    const HRESULT hr = m_pCurrent->CreateTextures();
    return FAILED(hr) ? BattleReportError(SRC_LOC, 0, hr, u"", u"Error.") : S_OK;
}

HRESULT CBattleBG::SetLightAndBloom(const WCHAR* light, const WCHAR* bloom) {
    HRESULT hr = m_pCurrent->SelectLightByName(light);
    if (SUCCEEDED(hr)) hr = m_pCurrent->SelectBloomByName(false, bloom);
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
    m_pCurrent->SetBloomOn(true);
    return S_OK;
}

HRESULT CBattleBG::RestoreLightAndBloom() {
    const SBattleBGElement& light = m_Lights[m_Current];
    const SBattleBGElement& bloom = m_Blooms[m_Current];
    HRESULT hr = m_pCurrent->SelectLightByName(light.name);
    if (SUCCEEDED(hr)) {
        if (!bloom.enabled)
            m_pCurrent->SetBloomOn(false);
        else
            hr = m_pCurrent->SelectBloomByName(false, bloom.name);
    }
    return FAILED(hr) ? BattleReportError(SRC_LOC, 0, hr, u"", u"Error.") : S_OK;
}

HRESULT CBattleBG::UpdateTextures(LONG index) {
    if (index >= static_cast<LONG>(BATTLE_BG_SCENES)) return InrInvalid(SRC_LOC);
    CVGSQWScene* scene = GetScene(index);
    const HRESULT hr = scene ? scene->CreateTextures() : E_INVALIDARG;
    return FAILED(hr) ? BattleReportError(SRC_LOC, 0, hr, u"", u"Failed of Update Texture. [%d]", index)
                      : S_OK;
}

// The current index and pointer stay, now naming an empty slot.
void CBattleBG::Release() {
    for (DWORD i = 0; i < BATTLE_BG_SCENES; ++i) {
        m_Lights[i] = SBattleBGElement{};
        m_Blooms[i] = SBattleBGElement{};
        m_Scenes[i].Unload();
    }
}

bool IsFieldSceneTextureLoaded(LONG index, HRESULT* error) {
    HRESULT hr = S_OK;
    CVGSQWScene* scene = index >= BATTLE_BG_CURRENT ? g_BattleBG.GetScene(index) : nullptr;
    const bool done = scene && scene->IsTextureLoadDone(&hr);
    // For an index out of range *error is S_OK, so false with S_OK means either still loading or
    // no such scene.
    if (error) *error = hr;
    return done;
}
