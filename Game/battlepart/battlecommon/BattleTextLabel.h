// One line of text that balloons and head-up displays draw: a text field over a glyph texture
// buffer of its own or one it borrows. The text it keeps is limited to the cells of its first
// glyph-texture size at the font size. Main thread only.
#pragma once

#include <memory>

#include "Common/TextControl/TextField.h"
#include "Common/TextControl/TextFieldCharTexture.h"

constexpr DWORD BATTLE_LABEL_TEXT_CHARS = 512;
constexpr WORD BATTLE_LABEL_FONT_SIZE = 18;
constexpr DWORD BATTLE_LABEL_EDGE_COLOUR = 0;
constexpr WORD BATTLE_LABEL_EDGE_LEVEL = 256;
// The black, slightly see-through edge of the head-up displays' names.
constexpr DWORD BATTLE_LABEL_BLACK_EDGE = 0xFF000000;
constexpr WORD BATTLE_LABEL_BLACK_EDGE_LEVEL = 224;

class CBattleTextLabel {
public:
    CBattleTextLabel();
    ~CBattleTextLabel() { Release(); }
    CBattleTextLabel(const CBattleTextLabel&) = delete;
    CBattleTextLabel& operator=(const CBattleTextLabel&) = delete;

    // Releases first. With a count and sizes, a buffer of its own with one square texture a size
    // (the larger side), the first size limiting the text (E_OUTOFMEMORY when it can't be made);
    // else the given buffer is borrowed (E_FAIL without one). The field spans the screen.
    HRESULT Create(CGraphics* graphics, CTextFieldCharTextureBuffer* borrowed, DWORD count = 0,
                   const SIZE* sizes = nullptr);
    // A given text replaces the current one, cut to 512 characters or to the cells of the size
    // limit; a given colour (0xRRGGBB) replaces the colour. E_FAIL before Create.
    HRESULT SetText(const WCHAR* text, const DWORD* colour = nullptr);
    // Sets the text and colour anew when either differs, then draws at (x, y) with the alpha
    // limited to 0..255. E_FAIL before Create.
    HRESULT Draw(INT x, INT y, const WCHAR* text, INT alpha, DWORD colour);
    // The union of the laid-out characters' image rectangles, in the field's coordinates (empty
    // without text). E_FAIL before Create.
    HRESULT GetImageBounds(RECT* rect);
    // An own buffer is freed, the field released.
    void Release();
    // The font size in pixels of the text set next (default 18); the cells of the size limit are
    // counted at it.
    void SetFontSize(WORD size) { m_Style.size = size ? size : BATTLE_LABEL_FONT_SIZE; }
    // The edge drawn one pixel below and right of each glyph, in its colour (the low 24 bits
    // count) and at its level, the edge's alpha (0 none, 255 or more opaque); defaults 0 and 256.
    // A change takes effect at the next SetText.
    void SetEdgeColour(DWORD colour) { m_Style.charStyle.shadowColour = colour; }
    void SetEdgeLevel(WORD level) { m_Style.charStyle.shadowAlpha = level; }
    DWORD GetEdgeColour() const { return m_Style.charStyle.shadowColour; }
    WORD GetEdgeLevel() const { return m_Style.charStyle.shadowAlpha; }

    // The style handed to the field; a change takes effect at the next SetText.
    STextFieldStyle& GetStyle() { return m_Style; }
    bool IsCreated() const { return m_pGraphics != nullptr; }
    const WCHAR* GetText() const { return m_Text; }
    DWORD GetColour() const { return m_Style.charStyle.colour; }

private:
    // The text as it would be kept: at most the limit's characters.
    size_t InrKeptLength(const WCHAR* text) const;

    CGraphics* m_pGraphics = nullptr;
    CTextFieldCharTextureBuffer* m_pBuffer = nullptr;
    std::unique_ptr<CTextFieldCharTextureBuffer> m_pOwnBuffer;
    CTextField m_Field;
    SIZE m_Limit{};
    WCHAR m_Text[BATTLE_LABEL_TEXT_CHARS + 1] = {};
    STextFieldStyle m_Style{};
};
