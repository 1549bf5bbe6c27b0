// The full-screen information picture that the help button opens: one picture of
// "StatusInfo.vyk" in "gd.arc", loaded when opened and released when closed. Main thread only.
#pragma once

#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Texture.h"

class CInfoView {
public:
    CInfoView() = default;
    ~CInfoView() { Release(); }
    CInfoView(const CInfoView&) = delete;
    CInfoView& operator=(const CInfoView&) = delete;

    // Picture n decoded and made a video texture; each failing step logged and answered.
    HRESULT Load(DWORD picture);
    void SetShown(bool shown) { m_Shown = shown ? 1 : 0; }
    BYTE IsShown() const { return m_Shown; }
    // While shown, the whole picture over the screen; E_FAIL (logged) when shown without one.
    HRESULT Draw(CGsSprite* sprite);
    void Release();

    CVTexture* GetTexture() const { return m_pVideo; }

private:
    CSTexture m_Picture;
    CVTexture* m_pVideo = nullptr;
    BYTE m_Shown = 0;
};
