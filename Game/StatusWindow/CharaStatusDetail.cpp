/*
 * Draws a memory detail window as two independent parts, effects and explanation, and holds the
 * movement rules for window 0 and for the row taken from the list. SetMemory stores the memory and
 * refreshes its text, SetPartPosition places a part, and the two draw methods read both. Each of
 * these queues its pictures in the caller's sprite, draws them and clears the sprite before
 * returning, so the caller must already have window image 1 set as its texture.
 */
#include "Game/StatusWindow/CharaStatusDetail.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/StatusWindow/SkillCardStyle.h"
#include "Game/datachar/ItemData.h"

namespace StatusWindow {

namespace {

constexpr RECT R(INT x, INT y, INT w, INT h) {
    return {x, y, x + w, y + h};
}
constexpr RECT kPartBack = R(0, 565, 304, 86);
constexpr RECT kEffectsTab = R(32, 173, 59, 18);
constexpr RECT kExplanationTab = R(91, 173, 59, 18);
constexpr RECT kDash = R(585, 759, 18, 7);
constexpr INT kLabelWidths[8] = {66, 66, 51, 51, 52, 52, 66, 66};
constexpr POINT kWindow0Main = {112, 266};
constexpr POINT kWindow0Open[2] = {{106, 400}, {106, 490}};
constexpr LONG kWindow0Reach = 140;
constexpr WORD kExplanationSize = 14;

constexpr SSpritePart Digit(INT d) {
    return {0, 0, 376 + 19 * d, 754, 18, 17, 15};
}

DWORD Grey(DWORD g) {
    return 0x010101 * (g & 0xFF);
}

}  // namespace

// Entry 11 is the minus: its cell starts at x 376 + 19 x 11 = 585 like the others, but only the 7
// rows with the dash are taken, so it is dropped by 5 px. Entry 12 is empty.
const SSpritePart CHARA_DETAIL_DIGITS[SPRITE_NUMBER_PARTS] = {
    Digit(0), Digit(1), Digit(2), Digit(3), Digit(4), Digit(5), Digit(6), Digit(7),
    Digit(8), Digit(9), Digit(10), {0, 5, 585, 759, 18, 7, 15}, {0, 0, 0, 0, 0, 0, 0}};
const SSpritePart CHARA_DETAIL_POINT = {0, 0, 667, 764, 8, 7, 10};
const SSpritePart CHARA_DETAIL_SIGN = {0, 0, 647, 754, 19, 17, 17};

// Kind 4 with a stored 20 at grey 255 gives the label at (470, 833), 51 wide, the colour 0x8080FF,
// a multiplier and the value -20.
SCharaDetailEffect CharaDetailEffect(const SDataEffect& effect, DWORD grey) {
    SCharaDetailEffect out{};
    const DWORD kind = effect.kind;
    // Kind 0 must leave here, since kind - 1 would wrap and index outside the label widths.
    if (kind == 0 || kind > 8) {
        out.dashes = true;
        return out;
    }
    out.label = R(470, 773 + 20 * static_cast<INT>(kind - 1), kLabelWidths[kind - 1], 20);
    const DWORD g = grey & 0xFF;
    // Grey 255 gives a half of 128 and grey 50 gives 25, so the tint darkens along with the part.
    const DWORD half = g * 128 / 255;
    const bool raising = (kind & 1) != 0;
    out.colour = raising ? (half << 16) | (g << 8) | half : (half << 16) | (half << 8) | g;
    out.multiplier = kind >= 3 && kind <= 6;
    const LONG stored = static_cast<SHORT>(effect.value);
    out.value = raising ? stored : -stored;
    return out;
}

POINT CharaDetailPartPosition(DWORD part, LONG slide) {
    const POINT end = kWindow0Open[part == CHARA_DETAIL_EXPLANATION ? 1 : 0];
    // Slide values past 140 hold the end position; at 70 the effects part is at (109, 333).
    const LONG s = std::clamp<LONG>(slide, 0, kWindow0Reach);
    return {kWindow0Main.x + (end.x - kWindow0Main.x) * s / kWindow0Reach,
            kWindow0Main.y + (end.y - kWindow0Main.y) * s / kWindow0Reach};
}

POINT CharaFlyingRowPoint(DWORD id, DWORD elapsed, DWORD i) {
    // The row's table place (15, 118 + 36 (id - 1)) on the open list, and the slot's (138, 229).
    const LONG startX = 15 + 503;
    const LONG startY = 118 + 36 * (static_cast<LONG>(id) - 1) + 40;
    // Signed arithmetic lets a trail point whose delay has not passed clamp to 0 and wait at the
    // start. Row 1 at 70 ms has h = 60 for point 1, which puts it at (328, 193).
    const LONG h = std::clamp<LONG>(static_cast<LONG>(elapsed) - 10 * static_cast<LONG>(i), 0, 120);
    return {startX + (138 - startX) * h / 120, startY + (229 - startY) * h / 120};
}

HRESULT CharaStatusDetailWindow::Init(CTextFieldCharTextureBuffer* glyphs) {
    const HRESULT hr = m_Text.Init(glyphs);
    m_TextReady = SUCCEEDED(hr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : memory detail text : hr=0x%08x", hr);
    return S_OK;
}

void CharaStatusDetailWindow::SetMemory(const CItemData* memory) {
    // Only the pointer is compared, so a changed text under the same pointer is not picked up.
    // Init has to come first: a memory set earlier is stored without its text, and setting it
    // again ends here.
    if (memory == m_pMemory) return;
    m_pMemory = memory;
    if (!m_TextReady) return;
    const WCHAR* text = memory ? memory->GetExplanationText(0) : nullptr;
    const HRESULT hr = m_Text.SetText(text ? text : u"", kExplanationSize, 0, 0, STATUS_TEXT_ALIGNMENT);
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : memory detail text : hr=0x%08x", hr);
}

void CharaStatusDetailWindow::SetPartPosition(DWORD part, POINT at) {
    m_Parts[part < 2 ? part : 0] = at;
}

HRESULT CharaStatusDetailWindow::DrawEffects(CGsSprite* sprite, CDigitBairitu* multiplier, DWORD grey, WORD alpha,
                                             bool contents) {
    const POINT at = m_Parts[CHARA_DETAIL_EFFECTS];
    const DWORD colour = Grey(grey);
    sprite->AddRect(at.x, at.y, 304, 86, &kPartBack, colour, alpha);
    sprite->AddRect(at.x - 11, at.y - 2, 59, 18, &kEffectsTab, colour, alpha);
    for (INT k = 0; k < 3; ++k) {
        const RECT plate = R(376, 773 + 21 * k, 93, 20);
        sprite->AddRect(at.x + 19, at.y + 19 + 20 * k, 93, 20, &plate, colour, alpha);
    }
    HRESULT hr = S_OK;
    if (contents && m_pMemory) {
        const SItemData& record = m_pMemory->GetRecord();
        for (INT k = 0; k < static_cast<INT>(ITEM_EFFECTS) && k < 3 && SUCCEEDED(hr); ++k) {
            const INT x = at.x + 119;
            const INT y = at.y + 20 + 20 * k;
            const SCharaDetailEffect e = CharaDetailEffect(record.effects[k], grey);
            if (e.dashes) {
                hr = AddSkillCardDashes(sprite, x, y + 4, 16, kDash, colour, alpha);
                continue;
            }
            const INT width = e.label.right - e.label.left;
            sprite->AddRect(x, y, width, 20, &e.label, e.colour, alpha);
            const INT vx = x + width + 16;
            hr = e.multiplier ? multiplier->Draw(sprite, vx, y + 1, colour, alpha, e.value)
                              : SpriteAddNumber(sprite, vx, y + 1, colour, alpha, CHARA_DETAIL_DIGITS, SPRITE_NUMBER_PLUS,
                                                e.value, 1);
        }
    }
    // Draw and clear run even after a failed row, so nothing stays queued for the caller's next
    // group; the row's error is returned ahead of the draw's.
    const HRESULT drawn = sprite->Draw(&g_Graphics, nullptr);
    sprite->Clear();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : memory detail effects : hr=0x%08x", hr);
    return drawn;
}

HRESULT CharaStatusDetailWindow::DrawExplanation(CGsSprite* sprite, DWORD grey, WORD alpha, bool contents) {
    const POINT at = m_Parts[CHARA_DETAIL_EXPLANATION];
    const DWORD colour = Grey(grey);
    sprite->AddRect(at.x, at.y, 304, 86, &kPartBack, colour, alpha);
    sprite->AddRect(at.x - 11, at.y - 2, 59, 18, &kExplanationTab, colour, alpha);
    HRESULT hr = sprite->Draw(&g_Graphics, nullptr);
    sprite->Clear();
    if (FAILED(hr) || !contents || !m_pMemory || !m_TextReady) return hr;
    m_Text.SetPosition(at.x + 13, at.y + 23);
    hr = m_Text.SetColour(colour);
    if (SUCCEEDED(hr)) hr = m_Text.Draw(alpha);
    return hr;
}

}  // namespace StatusWindow
