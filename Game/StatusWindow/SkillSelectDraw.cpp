#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/StatusWindow/SkillSelect.h"
#include "Game/StatusWindow/StatusWindowResource.h"

namespace StatusWindow {

// The skill page over the whole screen at the fade's alpha.
HRESULT CTWork_SkillSelect::Draw() {
    if (!m_pResource) return S_OK;
    CVTexture* page = m_pResource->GetPageTexture(0);
    if (!page) return S_OK;
    m_Sprite.SetTexture(page);
    HRESULT hr = m_Sprite.SetBlendMode(0);
    const RECT source = {0, 0, 800, 600};
    if (SUCCEEDED(hr)) hr = m_Sprite.AddRect(0, 0, 800, 600, &source, 0xFFFFFF, m_FadeAlphaInt);
    if (SUCCEEDED(hr)) hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill screen draw : hr=0x%08x", hr);
    return m_DeckMenu.Draw();
}

}  // namespace StatusWindow
