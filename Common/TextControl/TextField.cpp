/*
 * Keeps text as separately rasterised characters and draws them as textured quads. InrRasterise
 * makes characters and a paragraph table apart from the field, and InrAppend moves them in; later
 * changes to the text mostly raise bits in m_DirtyFlags. Update then runs UpdateColours and
 * UpdateImages, which calls UpdateBounds, which calls UpdateLinks. The free functions refresh the
 * shared texture buffer before they read bounds or draw, since lines, positions and glyph
 * placements hold only after an update. Drawing queues quads in m_Render, reset at the start of a
 * draw and flushed at its end.
 */
#include "Common/TextControl/TextField.h"

#include <algorithm>
#include <new>

#include "Common/DirectGraphics/GsHelpers.h"
#include "Common/TextControl/FontTable.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"

namespace {

// Control characters (below 0x20, and 0x7F), the newline among them, never widen the bounds.
bool CountsInBounds(UINT code) {
    // A space (0x20) passes, so blanks at the end of a line still count towards the cell bounds.
    return !(code < 0x20 || code == 0x7F);
}

// Widens the bounds by the rectangle at (x, y); the first rectangle is taken as it is.
void Unite(RECT* bounds, bool* any, const RECT& rect, INT x, INT y) {
    // Rectangles come relative to their character: {1, 2, 9, 14} for a character at (100, 50)
    // becomes {101, 52, 109, 64} in field coordinates.
    const RECT moved{rect.left + x, rect.top + y, rect.right + x, rect.bottom + y};
    if (*any) {
        UnionRect(*bounds, *bounds, moved);
    } else {
        *bounds = moved;
        *any = true;
    }
}

}  // namespace

// The answer for a field without a resolver of its own: no colour id resolves, so characters fall
// back to their style's or base colour.
DWORD DefaultColourResolver(DWORD, void*) {
    return TEXT_COLOUR_UNRESOLVED;
}

CTextField::CTextField() = default;

CTextField::~CTextField() {
    Release();
}

// Can be called again on a field in use, because it releases the old state first. Null graphics is
// refused before that, so such a call leaves the field as it was.
HRESULT CTextField::Init(CGraphics* graphics, GsUIF::CControl* control, GsUIF::CItem* parent,
                         INT linkItemId) {
    if (!graphics) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    Release();
    m_pControl = control;
    m_pParentItem = parent;
    m_LinkItemId = linkItemId;
    if (control) {
        GsUIF::SUIFItemDesc desc{};
        // Item ids are 16 bits wide, so only the low word of the id is used: 0x10005 would become
        // 5.
        desc.id = static_cast<WORD>(linkItemId);
        desc.x = m_X;
        desc.y = m_Y;
        desc.width = m_Width;
        desc.height = m_Height;
        desc.linkUp = GsUIF::UIF_LINK_PREVIOUS;
        desc.linkDown = GsUIF::UIF_LINK_NEXT;
        desc.linkLeft = GsUIF::UIF_LINK_PREVIOUS;
        desc.linkRight = GsUIF::UIF_LINK_NEXT;
        GsUIF::CItem* item = nullptr;
        const HRESULT hr = control->CreateItem(&item, parent, u"Item", &desc, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        // The item carries the field as its user data, so a procedure that is handed only the item
        // can get back to the field.
        item->SetUserData(this);
        item->SetProcedure(TextFieldLinkItemProc);
        item->SetInputLevel(0);
        m_pItem = item;
    }
    const HRESULT hr = m_Render.Prepare(TEXT_FIELD_RENDER_CHARS, TEXT_FIELD_RENDER_BATCHES);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_pGraphics = graphics;
    return S_OK;
}

// The order matters. Effect units go while their characters still exist, the field leaves the
// buffer before its text is dropped, and Clear deletes the link buttons before their parent item
// goes. Size, position, layout flags and resolver are kept for a following Init.
void CTextField::Release() {
    SetCharaEffect(nullptr);
    if (m_pTextureBuffer) m_pTextureBuffer->Unregister(this);
    Clear();
    m_Render.Free();
    if (m_pItem && m_pControl) m_pControl->DeleteItem(m_pItem);
    m_pItem = nullptr;
    m_pControl = nullptr;
    m_pParentItem = nullptr;
}

// A field that isn't registered with a buffer only keeps its dirty bits; they wait until an update
// runs.
void CTextField::MarkBufferDirty() {
    if (m_pTextureBuffer) m_pTextureBuffer->SetDirty();
}

void CTextField::MarkDirty(DWORD flags) {
    m_DirtyFlags |= flags;
    MarkBufferDirty();
}

HRESULT CTextField::SetSize(INT width, INT height) {
    if (width <= 0 || height <= 0)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : size %d x %d", width, height);
    m_Width = width;
    m_Height = height;
    if (m_pItem) m_pItem->SetSize(width, height);
    // The layout runs when the buffer is refreshed, so a new size alone must make it refresh.
    MarkDirty(TEXT_FIELD_DIRTY_LAYOUT);
    return S_OK;
}

// Needs no dirty bit: the layout works in field coordinates, and the field's position is added
// only when characters are drawn or screen bounds are asked for. The new position is kept even
// when the item refuses the move.
HRESULT CTextField::SetPosition(INT x, INT y) {
    m_X = x;
    m_Y = y;
    if (m_pItem && !m_pItem->SetPosition(x, y)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// Characters already in the field keep the font form they were rasterised with, and
// AddPreparedText compares a text's direction with the flags as they stand at that moment.
HRESULT CTextField::SetLayoutFlags(DWORD flags) {
    m_LayoutFlags = flags;
    return S_OK;
}

HRESULT CTextField::SetLineSpacing(INT spacing) {
    m_LineSpacing = spacing;
    return S_OK;
}

HRESULT CTextField::SetCharSpacing(INT spacing) {
    m_CharSpacing = spacing;
    return S_OK;
}

void CTextField::SetColourResolver(TextColourResolver resolver, void* user) {
    // Never null, so that ResolveColour can call it without a check.
    m_Resolver = resolver ? resolver : DefaultColourResolver;
    m_pResolverUser = user;
}

HRESULT CTextField::EnableLinks(bool enable) {
    if (m_pItem) m_pItem->Enable(enable);
    return S_OK;
}

HRESULT CTextField::GetFontMetrics(HFONT font, TEXTMETRICW* metrics) const {
    return InrFontMetrics(font, metrics);
}

// Static and free of field state, so that InrRasterise can use it for a text that has no field
// yet.
HRESULT CTextField::InrFontMetrics(HFONT font, TEXTMETRICW* metrics) {
    // The screen's context: font metrics need no window.
    HDC dc = GetDC(nullptr);
    if (!dc) return LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"error");
    HGDIOBJ previous = SelectObject(dc, font);
    HRESULT hr = S_OK;
    if (!previous || !GetTextMetricsW(dc, metrics)) {
        // The error is read at once, before the clean-up calls below can overwrite it. A last
        // error of 0 would turn into a success code, hence the change to E_FAIL.
        hr = HResultFromLastError();
        if (SUCCEEDED(hr)) hr = E_FAIL;
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    // A font can't be deleted while it is selected into a device context, so the old one goes back
    // before the caller disposes of this one.
    if (previous) SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return hr;
}

// InrRasterise expects an empty text and reads the direction and newline height from it, so all
// three are set up first. The two values stay with the text for AddPreparedText to compare.
HRESULT CTextFieldPreparedText::Rasterise(const STextFieldStyle* style, DWORD layoutFlags, INT newlineHeight) {
    Clear();
    m_Vertical = (layoutFlags & TEXT_FIELD_VERTICAL) != 0;
    m_NewlineHeight = newlineHeight;
    return CTextField::InrRasterise(style, this);
}

void CTextFieldPreparedText::Clear() {
    m_Chars.clear();
    m_Paragraphs.clear();
}

// Turns "ab\ncd" into five characters and the paragraphs {0, 2} and {3, 2}: the newline is
// character 2 but belongs to no paragraph's count. A newline at the end leaves an empty paragraph
// open. When the style or font is refused, the paragraph table stays empty, which InrAppend takes
// as nothing to add.
HRESULT CTextField::InrRasterise(const STextFieldStyle* style, CTextFieldPreparedText* text) {
    if (!style || !style->text) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const CPrivateFont font(CreateFontById(style->fontId, style->size, text->m_Vertical, style->weight));
    if (!font.Get()) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    TEXTMETRICW metrics{};
    HRESULT hr = InrFontMetrics(font.Get(), &metrics);
    if (FAILED(hr)) return hr;
    std::vector<std::unique_ptr<CChar>>& chars = text->m_Chars;
    std::vector<STextParagraph>& paragraphs = text->m_Paragraphs;
    try {
        paragraphs.push_back(STextParagraph{0, 0});
        for (const WCHAR* p = style->text; *p; ++p) {
            // No owner yet, since the text may be made away from any field; InrAppend fills it in.
            auto character = std::make_unique<CChar>(nullptr);
            if (*p == u'\n') {
                // A newline has no glyph, but its box gives an empty line a height. A negative
                // setting means the style's size: with size 24 and -1 the box is 24 by 24.
                const SHORT side =
                    static_cast<SHORT>(text->m_NewlineHeight < 0 ? style->size : text->m_NewlineHeight);
                character->SetCode(u'\n');
                character->SetWidth(side);
                character->SetHeight(side);
            } else if (!character->SetChar(*p, font.Get(), &metrics, &style->charStyle)) {
                return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : code 0x%04x", *p);
            }
            character->m_PlacementFlags = style->placement;
            character->m_FontId = style->fontId;
            character->m_Size = style->size;
            character->m_Weight = style->weight;
            character->m_BaseColour = style->charStyle.colour;
            // The open paragraph's record is kept up to date as characters arrive, so one that
            // stops halfway leaves the table whole.
            chars.push_back(std::move(character));
            if (*p == u'\n') {
                // The newline has just been stored, so the list's size is the place of the next
                // paragraph's first character, whether or not one follows.
                paragraphs.push_back(STextParagraph{chars.size(), 0});
            } else {
                ++paragraphs.back().count;
            }
        }
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// The first paragraph of the text continues the field's open one; the others are shifted by the
// number of characters already there. Appending "c\nd" to "ab" has base 2: the open paragraph
// grows from 2 to 3 characters, and the text's {2, 1} becomes {4, 1}.
HRESULT CTextField::InrAppend(CTextFieldPreparedText* text) {
    if (text->m_Paragraphs.empty()) return S_OK;
    try {
        // All memory is taken before anything moves, so running out leaves both the field and the
        // text unchanged and the loops below never reallocate. The extra paragraph is the one
        // opened for an empty field.
        m_Chars.reserve(m_Chars.size() + text->m_Chars.size());
        m_Paragraphs.reserve(m_Paragraphs.size() + text->m_Paragraphs.size() + 1);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    const size_t base = m_Chars.size();
    if (m_Paragraphs.empty()) m_Paragraphs.push_back(STextParagraph{base, 0});
    m_Paragraphs.back().count += text->m_Paragraphs.front().count;
    for (size_t i = 1; i < text->m_Paragraphs.size(); ++i)
        m_Paragraphs.push_back(STextParagraph{base + text->m_Paragraphs[i].first, text->m_Paragraphs[i].count});
    for (auto& character : text->m_Chars) {
        // The characters were made without an owner; from here on they belong to this field.
        character->m_pOwner = this;
        m_Chars.push_back(std::move(character));
    }
    text->Clear();
    return S_OK;
}

// Goes through a temporary prepared text with the field's own direction and newline height, so
// both ways of adding text give the same characters. A rasterising error is reported ahead of an
// appending one.
HRESULT CTextField::AddText(const STextFieldStyle* style) {
    CTextFieldPreparedText text;
    text.m_Vertical = (m_LayoutFlags & TEXT_FIELD_VERTICAL) != 0;
    text.m_NewlineHeight = m_NewlineHeight;
    const HRESULT hr = InrRasterise(style, &text);
    // Characters made before a failure stay, as they would have had they been added one by one.
    const HRESULT appended = InrAppend(&text);
    if (FAILED(hr)) return hr;
    if (FAILED(appended)) return appended;
    MarkDirty(TEXT_FIELD_DIRTY_LAYOUT);
    return S_OK;
}

// The old text goes before the style is checked, so a refused style leaves the field empty.
HRESULT CTextField::SetText(const STextFieldStyle* style) {
    Clear();
    const HRESULT hr = AddText(style);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CTextField::AddPreparedText(CTextFieldPreparedText* text) {
    // The direction chose the font's form and the newline height the newline boxes when the text
    // was made; neither can be changed now without rasterising again.
    if (!text || text->m_Vertical != ((m_LayoutFlags & TEXT_FIELD_VERTICAL) != 0) ||
        text->m_NewlineHeight != m_NewlineHeight)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : text prepared for another field");
    const HRESULT hr = InrAppend(text);
    if (FAILED(hr)) return hr;
    MarkDirty(TEXT_FIELD_DIRTY_LAYOUT);
    return S_OK;
}

// As with SetText, the field is already empty when a text is refused.
HRESULT CTextField::SetPreparedText(CTextFieldPreparedText* text) {
    Clear();
    const HRESULT hr = AddPreparedText(text);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// Ruby characters point at their base characters and characters at their link ranges, so these
// lists must go together. Clear itself leaves m_Lines alone: line counts are current again only
// after the next update.
void CTextField::Clear() {
    m_Chars.clear();
    m_RubyChars.clear();
    m_Paragraphs.clear();
    m_RubyGroups.clear();
    ClearLinks();
    m_Indents.clear();
    m_ColourMap.clear();
    MarkDirty(TEXT_FIELD_DIRTY_LAYOUT);
}

HRESULT CTextField::Update(bool all) {
    // Adding the changed bit as well makes a forced update answer S_OK even if no pass finds work.
    if (all) m_DirtyFlags |= TEXT_FIELD_DIRTY_IMAGES | TEXT_FIELD_DIRTY_CHANGED;
    HRESULT hr = UpdateColours();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = UpdateImages();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // Taken down only once every pass has succeeded, so a change survives a failed update and is
    // reported by the next good one.
    if (m_DirtyFlags & TEXT_FIELD_DIRTY_CHANGED) {
        m_DirtyFlags &= ~TEXT_FIELD_DIRTY_CHANGED;
        return S_OK;
    }
    return S_FALSE;
}

HRESULT CTextField::UpdateBounds() {
    // Links come first because a character's image rectangle is larger when it belongs to a link.
    const HRESULT hr = UpdateLinks();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (!(m_DirtyFlags & TEXT_FIELD_DIRTY_BOUNDS)) return S_FALSE;
    RECT image{}, cell{};
    bool anyImage = false, anyCell = false;
    for (const auto& character : m_Chars) {
        if (!CountsInBounds(character->GetCode())) continue;
        RECT rect{};
        if (!character->GetImageRectWithLink(&rect)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
        Unite(&image, &anyImage, rect, character->m_X, character->m_Y);
        Unite(&cell, &anyCell, GetTextCellBox(*character), character->m_X, character->m_Y);
    }
    for (const auto& ruby : m_RubyChars) {
        // A ruby character without a base was given no place by the layout, so its position means
        // nothing.
        if (!ruby->m_pBase) continue;
        RECT rect{};
        if (!ruby->GetImageRect(&rect)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
        Unite(&image, &anyImage, rect, ruby->m_X, ruby->m_Y);
        Unite(&cell, &anyCell, GetTextCellBox(*ruby), ruby->m_X, ruby->m_Y);
    }
    // Stored only after the whole walk, so a failure keeps the old bounds and the dirty bit. With
    // no counted character both become {0, 0, 0, 0}.
    m_ImageBounds = image;
    m_CellBounds = cell;
    m_DirtyFlags &= ~TEXT_FIELD_DIRTY_BOUNDS;
    return S_OK;
}

HRESULT CTextField::UpdateImages() {
    HRESULT hr = UpdateBounds();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (!(m_DirtyFlags & TEXT_FIELD_DIRTY_IMAGES)) return S_FALSE;
    // Checked before the loop, so even an empty field fails without a buffer, and the bit stays
    // set until there is one.
    if (!m_pTextureBuffer) return LogHr(E_TEXT_NO_BUFFER, SRC_LOC, LOG_ERROR, u"error");
    for (const auto& character : m_Chars) {
        hr = PlaceCharImage(character.get(), &character->m_Placement);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    for (const auto& ruby : m_RubyChars) {
        if (!ruby->m_pBase) continue;
        hr = PlaceCharImage(ruby.get(), &ruby->m_Placement);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    // New placements count as a change for Update's answer. A failure above skips this line, and
    // the next update places every image again.
    m_DirtyFlags = (m_DirtyFlags & ~TEXT_FIELD_DIRTY_IMAGES) | TEXT_FIELD_DIRTY_CHANGED;
    return S_OK;
}

// Writes the placement only on success. The first three failures aren't logged here because
// UpdateImages logs what it gets back.
HRESULT CTextField::PlaceCharImage(const CTextCharaImage* character, STextCharPlacement* placement) {
    if (!m_pTextureBuffer) return E_TEXT_NO_BUFFER;
    if (!character || !placement) return E_INVALIDARG;
    STextCharLayers layers;
    if (!character->GetLayers(&layers)) return E_FAIL;
    UINT index = 0;
    POINT place{};
    const HRESULT hr = m_pTextureBuffer->Allocate(layers, &index, &place);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    *placement = STextCharPlacement{layers, index, place.x, place.y};
    return S_OK;
}

HRESULT CTextField::SetCharaEffect(std::unique_ptr<CTextFieldCharaEffect> effect) {
    // The old units are deleted before the effect that created them is replaced.
    for (const auto& character : m_Chars)
        character->SetEffectUnit(nullptr);
    m_pEffect = std::move(effect);
    if (m_pEffect) {
        for (const auto& character : m_Chars)
            character->SetEffectUnit(m_pEffect->CreateUnit());
    }
    return S_OK;
}

// Raises no dirty bit: a unit's movement is applied while drawing, so neither layout nor packing
// has to run for each step.
HRESULT CTextField::UpdateCharaEffects(DWORD elapsed) {
    if (!m_pEffect) return S_OK;
    for (const auto& character : m_Chars)
        character->UpdateEffect(elapsed);
    return S_OK;
}

// The result may be the list's size, so check it before indexing. In "ab\ncd", (1, 1) gives 3 + 1
// = 4, the "d"; (0, 9) is cut to 2, the newline; (5, 0) gives 5, the end.
size_t CTextField::FindChar(DWORD paragraph, DWORD index) const {
    if (paragraph >= m_Paragraphs.size()) return m_Chars.size();
    const STextParagraph& p = m_Paragraphs[paragraph];
    return std::min(p.first + std::min(index, p.count), m_Chars.size());
}

INT CTextField::GetLineCharCount(DWORD line) const {
    if (line >= m_Lines.size()) {
        Log(SRC_LOC, LOG_ERROR, u"error : line %u of %u", line, GetLineCount());
        return -1;
    }
    return static_cast<INT>(m_Lines[line].count);
}

HRESULT CTextField::InrDrawChar(const CTextCharaImage& image, const STextCharPlacement& placement, float x,
                                float y, const STextCharTransform& transform, UINT opacity) {
    // Nothing to draw: a newline or a space.
    if (placement.layers.planeCount == 0) return S_OK;
    // A long text is drawn in several calls rather than cut at the renderer's capacity.
    if (m_Render.GetCharCount() >= TEXT_FIELD_RENDER_CHARS ||
        m_Render.GetBatchCount() >= TEXT_FIELD_RENDER_BATCHES) {
        // InrDraw resets the renderer just once, so after an early flush it must be emptied here,
        // or the sent characters would stay queued. With only the 1024 character limit reached,
        // 2500 glyphs go out as 1024, 1024 and 452.
        const HRESULT hr = m_Render.Flush(m_pGraphics, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        m_Render.Reset();
    }
    CVTexture* texture = m_pTextureBuffer->GetTexture(placement.textureIndex);
    if (!texture) return LogHr(E_TEXT_NO_BUFFER, SRC_LOC, LOG_ERROR, u"error");
    // The middle of the box, not of the glyph's image, is the centre for scale and angle: (10, 12)
    // for a box of 20 by 24.
    const float centreX = static_cast<float>(image.GetBoxWidth()) / 2;
    const float centreY = static_cast<float>(image.GetBoxHeight()) / 2;
    const HRESULT hr =
        m_Render.DrawChar(x + static_cast<float>(transform.dx), y + static_cast<float>(transform.dy), centreX,
                          centreY, transform.scaleX, transform.scaleY, transform.angle, &image, &placement,
                          texture, placement.x, placement.y, opacity);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// Goes through the buffer rather than calling Update on the field, because the glyph textures are
// shared with the other fields registered there.
HRESULT UpdateTextField(CTextField* field, bool all) {
    if (!field) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CTextFieldCharTextureBuffer* buffer = field->GetTextureBuffer();
    if (!buffer) return LogHr(E_TEXT_NO_BUFFER, SRC_LOC, LOG_ERROR, u"error");
    if (all) field->MarkDirty(TEXT_FIELD_DIRTY_ALL);
    const HRESULT hr = RefreshCharTextureBuffer(buffer);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

namespace {

// One body for both kinds of bounds, chosen by the member function passed in. The update must come
// before the read, and on failure the caller's rectangle isn't touched. At (300, 40), {0, 0, 80,
// 24} becomes {300, 40, 380, 64} on the screen.
HRESULT InrBounds(CTextField* field, RECT* rect, bool screen, const RECT& (CTextField::*bounds)() const) {
    if (!rect) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HRESULT hr = UpdateTextField(field, false);
    if (FAILED(hr)) return hr;
    *rect = (field->*bounds)();
    if (screen) {
        rect->left += field->GetX();
        rect->right += field->GetX();
        rect->top += field->GetY();
        rect->bottom += field->GetY();
    }
    return S_OK;
}

}  // namespace

HRESULT GetTextFieldImageBounds(CTextField* field, RECT* rect, bool screen) {
    return InrBounds(field, rect, screen, &CTextField::GetImageBounds);
}

HRESULT GetTextFieldCellBounds(CTextField* field, RECT* rect, bool screen) {
    return InrBounds(field, rect, screen, &CTextField::GetCellBounds);
}

HRESULT GetTextFieldLastCharRect(RECT* rect, CTextField* field) {
    if (!rect) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HRESULT hr = UpdateTextField(field, false);
    if (FAILED(hr)) return hr;
    *rect = RECT{};
    const std::vector<STextLine>& lines = field->GetLines();
    // An empty last line must stop here, since the index below subtracts 1 from its count.
    if (lines.empty() || lines.back().count == 0) return S_OK;
    const STextLine& last = lines.back();
    // The count leaves out the newline, so this is the last real character: a line starting at 3
    // with 2 characters gives 3 + 2 - 1 = 4.
    const CTextField::CChar& character = *field->GetChars()[last.first + last.count - 1];
    POINT offset{};
    character.GetCellOffset(&offset);
    rect->left = character.GetX() + offset.x;
    rect->top = character.GetY() + offset.y;
    // The width is the character's advance, so the right edge is where a following character would
    // start, before any extra spacing.
    rect->right = rect->left + character.GetAdvance();
    rect->bottom = rect->top + character.GetCellHeight();
    return S_OK;
}

HRESULT DrawTextField(CTextField* field, UINT opacity) {
    const HRESULT hr = UpdateTextField(field, false);
    if (FAILED(hr)) return hr;
    return field->InrDraw(opacity);
}

HRESULT DrawTextFieldRange(CTextField* field, DWORD line, DWORD count, UINT opacity) {
    const HRESULT hr = UpdateTextField(field, false);
    if (FAILED(hr)) return hr;
    return field->InrDrawRange(line, count, opacity);
}

// Expects an updated field. The reset drops what an earlier draw may have left queued when it
// failed halfway; ruby is queued after all the text.
HRESULT CTextField::InrDraw(UINT opacity) {
    m_Render.Reset();
    for (const auto& character : m_Chars) {
        const HRESULT hr = InrDrawTextChar(*character, opacity);
        if (FAILED(hr)) return hr;
    }
    return InrDrawRubyAndFlush(false, opacity);
}

HRESULT CTextField::InrDrawRange(DWORD line, DWORD count, UINT opacity) {
    if (line >= m_Lines.size()) return S_OK;
    m_Render.Reset();
    // Cleared on every character, not just this line's, because the ruby layout keeps centres in
    // the same member and an earlier partial draw leaves 1 there; either could pass for a base
    // drawn now.
    for (const auto& character : m_Chars)
        character->m_RubyMark = 0;
    const STextLine& drawn = m_Lines[line];
    // For a line starting at 10 with 8 characters, a count of 3 draws 10 to 12 and a count of 50
    // stops after 17.
    const size_t end = drawn.first + std::min(count, drawn.count);
    for (size_t i = drawn.first; i < end; ++i) {
        const HRESULT hr = InrDrawTextChar(*m_Chars[i], opacity);
        if (FAILED(hr)) return hr;
        m_Chars[i]->m_RubyMark = 1;
    }
    return InrDrawRubyAndFlush(true, opacity);
}

HRESULT CTextField::InrDrawTextChar(const CChar& character, UINT opacity) {
    // Starts as no movement and full size, which is what a character without an effect unit is
    // drawn with.
    STextCharTransform transform{0, 0, 1.0f, 1.0f, 0.0f};
    if (character.m_pEffectUnit) character.m_pEffectUnit->Apply(&transform);
    return InrDrawChar(character, character.m_Placement, static_cast<float>(character.m_X + m_X),
                       static_cast<float>(character.m_Y + m_Y), transform, opacity);
}

HRESULT CTextField::InrDrawRubyAndFlush(bool drawnBasesOnly, UINT opacity) {
    for (const auto& ruby : m_RubyChars) {
        // After a partial draw, ruby appears only once its own base character has been drawn, so
        // it follows text being typed.
        if (!ruby->m_pBase || (drawnBasesOnly && ruby->m_pBase->m_RubyMark != 1)) continue;
        const HRESULT hr = InrDrawChar(*ruby, ruby->m_Placement, static_cast<float>(ruby->m_X + m_X),
                                       static_cast<float>(ruby->m_Y + m_Y),
                                       STextCharTransform{0, 0, 1.0f, 1.0f, 0.0f}, opacity);
        if (FAILED(hr)) return hr;
    }
    // Sends whatever InrDrawChar left queued; a text below the renderer's limits is drawn only by
    // this call.
    const HRESULT hr = m_Render.Flush(m_pGraphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}
