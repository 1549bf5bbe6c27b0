/*
 * Decodes one picture from the archive, makes a video texture of it and draws it over the 800 x
 * 600 screen. Load begins by releasing the previous picture. The shown flag is separate from
 * loading, so the owner hides the view when it releases the picture, or Draw fails.
 */
#include "Game/StatusWindow/InfoView.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/Utilitys/DataEntry.h"
#include "Lib/app/Log.h"

namespace {

constexpr const WCHAR* kArchive = u"gd.arc";
constexpr const WCHAR* kFile = u"StatusInfo.vyk";
constexpr RECT kScreen{0, 0, 800, 600};

}  // namespace

HRESULT CInfoView::Load(DWORD picture) {
    Release();
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, kArchive, kFile);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s in %s : hr=0x%08x", kFile, kArchive, hr);
    DWORD size[2] = {};
    hr = LoadVykImageToTexture(&m_Picture, size, file.GetHandle(), picture, true, 0, 0, 0, kFile, nullptr, 0);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s picture %u : hr=0x%08x", kFile, picture, hr);
    hr = g_Graphics.CreateTextureFrom(&m_pVideo, &m_Picture, 1, false, u"StatusInfo", true);
    // The decoded picture goes too, so a failure here leaves nothing loaded.
    if (FAILED(hr)) {
        Release();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s picture %u texture : hr=0x%08x", kFile, picture,
                     hr);
    }
    return S_OK;
}

HRESULT CInfoView::Draw(CGsSprite* sprite) {
    if (!m_Shown) return S_OK;
    if (!m_pVideo || !sprite)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : information picture not loaded");
    sprite->SetTexture(m_pVideo);
    HRESULT hr = sprite->SetBlendMode(0);
    if (SUCCEEDED(hr)) hr = sprite->AddRect(0, 0, 800, 600, &kScreen, 0xFFFFFF, 255);
    if (SUCCEEDED(hr)) hr = sprite->Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : information picture draw : hr=0x%08x", hr);
    return S_OK;
}

// Clearing the pointer lets Load, the destructor and the owner each call this, even twice in a
// row. The texture goes back through g_Graphics, which must still exist then.
void CInfoView::Release() {
    if (m_pVideo) g_Graphics.ReleaseTexture(m_pVideo);
    m_pVideo = nullptr;
    m_Picture.Release();
}
