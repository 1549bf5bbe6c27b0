// The work behind a message-window task (the operations are in AdvWindow.h). Main thread only.
#pragma once

#include <memory>

#include "Common/DirectGraphics/Texture.h"
#include "Common/TextControl/AdvText.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/AdvWindowMotion.h"
#include "Common/WindowControl/SkinImage.h"
#include "Common/WindowControl/WindowRender.h"

namespace AdvWindow {

// Flags of the work.
constexpr DWORD ADV_WINDOW_IN_USE = 0x1;
constexpr DWORD ADV_WINDOW_NAME = 0x2;
constexpr DWORD ADV_WINDOW_FACE = 0x4;
constexpr DWORD ADV_WINDOW_SHOWN = 0x10;
constexpr DWORD ADV_WINDOW_NEW_PAGE = 0x100;

// Motion kinds and phases.
constexpr DWORD ADV_MOTION_FADE_IN = 0;
constexpr DWORD ADV_MOTION_SLIDE_IN = 1;
constexpr DWORD ADV_MOTION_FADE_OUT = 2;
constexpr DWORD ADV_MOTION_SLIDE_OUT = 3;
constexpr DWORD ADV_PHASE_IDLE = 1;
constexpr DWORD ADV_PHASE_SHOWING = 3;
constexpr DWORD ADV_PHASE_HIDING = 4;
constexpr DWORD ADV_PHASE_MOTION = 5;

constexpr UINT ADV_WINDOW_GLYPH_TEXTURE = 512;
constexpr INT ADV_MESSAGE_LINK_ID = 100;
constexpr INT ADV_NAME_LINK_ID = 200;

class CTWork_AdvWindow : public ITaskWork {
public:
    CTWork_AdvWindow() = default;
    ~CTWork_AdvWindow() override { ReleaseAll(); }

    HRESULT Setup(CTaskInfo* task, const SAdvWindowCreateParams& params);
    void ReleaseAll();
    HRESULT SetSkin(INT number, const SAdvWindowSkinSet& set);
    HRESULT Relayout();
    HRESULT SetPosition(const POINT& position);
    // Null or a negative value: the skin's DefaultSize.
    HRESULT SetSize(const SIZE* size);
    HRESULT SetText(INT messageNumber, WORD startRecord, DWORD startOffset, bool hasName, DWORD count,
                    const BYTE* records, const CTextFontInfoBuffer* font, const CTextRubyInfoBuffer* ruby,
                    const CTextHyperlinkInfoBuffer* hyperlink, const CTextIndentInfoBuffer* indent,
                    const CTextCharDefColorInfoBuffer* colour, BYTE typingMode);
    HRESULT SetPlainTextStyle(bool plain);
    HRESULT ShowNow();
    void HideNow();
    HRESULT StartMotion(DWORD kind, DWORD duration);
    // Ends a running motion at its end and deletes it.
    void StopMotion();
    // One frame: the running motion, then the message and name texts.
    HRESULT Move(DWORD elapsed);
    HRESULT LoadFaceTexture();
    HRESULT Draw();
    // The opacity the renderers have now (0..255).
    DWORD GetOpacity() const;

    DWORD m_Flags = 0;
    CTaskInfo* m_pTask = nullptr;
    CAdvText m_Name;
    CAdvText m_Message;
    CTextFieldCharTextureBuffer m_Glyphs;
    CAdvTextInfoPack* m_pPack = nullptr;
    CSkinVTextureList m_SkinTextures;
    CSTexture m_FaceSource;
    CVTexture* m_pFace = nullptr;
    LONG m_FaceWidth = 0;
    LONG m_FaceHeight = 0;
    INT m_SkinNumber = -1;
    SAdvWindowSkinSet m_Skin{};
    CWindowRender m_MessageRender;
    CWindowRender m_NameRender;
    CWindowRender m_FaceRender;
    INT m_X = 0, m_Y = 0;
    INT m_Width = 0, m_Height = 0;
    DWORD m_MotionPhase = 0;
    std::unique_ptr<IAdvWindowMotionBase> m_pMotion;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pItem = nullptr;
    DWORD m_FaceId = 0;
};

}  // namespace AdvWindow
