/*
 * Draws an explanation box: a stretched frame with a glow, a text and a heading strip cut from the
 * same texture. Setup builds two frames that differ only in their place on the texture, and
 * SetText picks the frame and the text together. Draw reads that choice, passes over the chosen
 * frame four times, then draws the text and last the heading. Setup has to succeed before the
 * other calls, and SetText has to follow it for an explanation to appear.
 */
#include "Game/StatusWindow/InfoWindow.h"

#include <algorithm>
#include <iterator>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Lib/app/Log.h"

namespace {

constexpr INT kTextX = 30, kTextY = 26;
constexpr INT kInset = 8;
constexpr WORD kTextSize = 18;
constexpr INT kHeadingX = -16, kHeadingY = -12;
// The headings are 31 pixels high and 32 apart, in the order of kTexts: text 1 has its heading at
// y = 632 to 663.
constexpr RECT InrHeading(DWORD text) {
    return {735, static_cast<LONG>(600 + 32 * text), 735 + 258, static_cast<LONG>(600 + 32 * text + 31)};
}
// The explanations of the skill grid's columns.
constexpr const WCHAR* kTexts[INFO_WINDOW_TEXTS] = {
    u"セットしたアプリの攻撃力を１．２倍にする。\nアプリ使用時の隙が少し大きくなってしまう。",
    u"セットしたアプリの防御率を１．２倍にする。\nアプリ使用時の隙が少し小さくなる。",
    u"ここにセットしたアプリを使用することで\n対応するエリアへ移動する。"};
// The descriptor keeps a pointer to this array after InrFrameDesc has returned, so it cannot be a
// local variable there.
constexpr POINT kNoOffsets[1] = {};

// A nine-slice of the skill page: 48 x 48 pixels from (x, 700), 16-pixel borders, the edges and
// the centre stretched.
SPolyWindowDesc InrFrameDesc(CVTexture* texture, LONG x) {
    constexpr LONG y = 700, m = 16;
    SPolyWindowDesc desc{};
    const LONG margins[POLY_MARGIN_COUNT] = {m, m, m, m, m, m};
    std::copy(std::begin(margins), std::end(margins), desc.margins);
    // Corners get no flag and keep their 16 pixels, top and bottom stretch across, the sides
    // stretch down, and the centre does both.
    constexpr DWORD h = POLY_SIZE_H_STRETCH, v = POLY_SIZE_V_STRETCH;
    desc.parts[POLY_PART_TOP_LEFT] = {x, y, 0};
    desc.parts[POLY_PART_TOP_RIGHT] = {x + 2 * m, y, 0};
    desc.parts[POLY_PART_BOTTOM_LEFT] = {x, y + 2 * m, 0};
    desc.parts[POLY_PART_BOTTOM_RIGHT] = {x + 2 * m, y + 2 * m, 0};
    desc.parts[POLY_PART_TOP] = {x + m, y, h};
    desc.parts[POLY_PART_BOTTOM] = {x + m, y + 2 * m, h};
    desc.parts[POLY_PART_LEFT] = {x, y + m, v};
    desc.parts[POLY_PART_RIGHT] = {x + 2 * m, y + m, v};
    desc.parts[POLY_PART_CENTER] = {x + m, y + m, h | v};
    desc.statusOffsets = kNoOffsets;
    desc.statusCount = 1;
    desc.minWidth = desc.minHeight = desc.maxWidth = desc.maxHeight = -1;
    desc.texture = texture;
    return desc;
}

}  // namespace

HRESULT CInfoWindow::Setup(CVTexture* texture, CTextFieldCharTextureBuffer* buffer) {
    if (!texture || !buffer) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : explanation window");
    // Draw uses this pointer again for the heading, so the texture must stay valid as long as the
    // window is drawn.
    m_pTexture = texture;
    for (DWORD i = 0; i < 2; ++i) {
        // Frame 0 is cut from x = 0 and frame 1 from x = 48, right beside it.
        const SPolyWindowDesc desc = InrFrameDesc(texture, static_cast<LONG>(48 * i));
        CPolyWindow& frame = m_Frames[i];
        HRESULT hr = frame.Setup(&desc);
        if (SUCCEEDED(hr)) hr = frame.SetColorComponents(255, 255, 255);
        if (SUCCEEDED(hr)) hr = frame.SetSize(INFO_WINDOW_WIDTH, INFO_WINDOW_HEIGHT);
        if (SUCCEEDED(hr)) hr = frame.SetOpacity(255);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : explanation frame %u : hr=0x%08x", i, hr);
    }
    HRESULT hr = m_Explanation.Init(buffer);
    if (SUCCEEDED(hr)) hr = m_Explanation.SetOffset(kTextX, kTextY);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : explanation text : hr=0x%08x", hr);
    m_Frame = 0;
    return SetPosition(INFO_WINDOW_X, INFO_WINDOW_Y);
}

// The text gets the same corner as the frames, because its inner margin was set once as an offset
// in Setup.
HRESULT CInfoWindow::SetPosition(INT x, INT y) {
    m_X = x;
    m_Y = y;
    for (CPolyWindow& frame : m_Frames)
        frame.SetPosition(x, y);
    return m_Explanation.SetPosition(x, y);
}

HRESULT CInfoWindow::SetText(DWORD frame, DWORD text) {
    // Draw uses both numbers as they are, to choose the frame and the heading, so they are checked
    // here before they are stored.
    if (frame > 1 || text >= INFO_WINDOW_TEXTS)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : explanation %u in frame %u", text, frame);
    m_Frame = frame;
    m_Text = text;
    return m_Explanation.SetText(kTexts[text], kTextSize, 2, 0, StatusWindow::STATUS_TEXT_ALIGNMENT);
}

HRESULT CInfoWindow::SetColour(DWORD colour) {
    m_Colour = colour & 0xFFFFFF;
    for (CPolyWindow& frame : m_Frames) {
        // The colour is 0xRRGGBB and each cast keeps the lowest byte: 0x3366CC gives 0x33, 0x66
        // and 0xCC. Both frames get it, so a later change of frame keeps the colour.
        const HRESULT hr = frame.SetColorComponents(
            static_cast<BYTE>(m_Colour >> 16), static_cast<BYTE>(m_Colour >> 8), static_cast<BYTE>(m_Colour));
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : explanation colour : hr=0x%08x", hr);
    }
    return S_OK;
}

HRESULT CInfoWindow::Draw(CGsSprite* sprite, WORD alpha) {
    if (!sprite || !m_pTexture)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : explanation window not set up");
    CPolyWindow& frame = m_Frames[m_Frame];
    // The limit comes before the cast, because a BYTE would turn 300 into 44.
    const BYTE opacity = static_cast<BYTE>(std::min<WORD>(alpha, 255));
    // The glow first, added, then the plate inside it.
    const struct {
        INT inset;
        DWORD blend;
    } passes[] = {{0, 1}, {0, 1}, {kInset, 0}, {kInset, 0}};
    HRESULT hr = S_OK;
    for (const auto& pass : passes) {
        // Every pass sets place, size and blend anew, since the frame still holds those of the
        // pass before. The inset is taken off both sides, so an inset of 8 makes the plate 16
        // pixels smaller each way and keeps it centred in the glow.
        frame.SetPosition(m_X + pass.inset, m_Y + pass.inset);
        frame.SetSize(INFO_WINDOW_WIDTH - 2 * pass.inset, INFO_WINDOW_HEIGHT - 2 * pass.inset);
        frame.SetBlend(pass.blend);
        frame.SetOpacity(opacity);
        hr = frame.Draw(&g_Graphics, nullptr);
        if (FAILED(hr)) break;
    }
    // The text follows the frame passes, or the plate would cover it.
    if (SUCCEEDED(hr)) hr = m_Explanation.Draw(alpha);
    if (SUCCEEDED(hr)) {
        // The heading starts 16 pixels left of and 12 above the window's corner, so it overlaps
        // the frame and has to be drawn after it.
        const RECT heading = InrHeading(m_Text);
        sprite->SetTexture(m_pTexture);
        hr = sprite->SetBlendMode(0);
        if (SUCCEEDED(hr))
            hr = sprite->AddRect(m_X + kHeadingX, m_Y + kHeadingY, heading.right - heading.left,
                                 heading.bottom - heading.top, &heading, 0xFFFFFF, alpha);
        if (SUCCEEDED(hr)) hr = sprite->Draw(&g_Graphics, nullptr);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : explanation window draw : hr=0x%08x", hr);
    return S_OK;
}
