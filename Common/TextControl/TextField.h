// The text field: the one object through which every screen shows text. A rectangle of laid-out
// characters, each rasterised once when it is added, with per-character fonts, sizes, weights and
// styles, ruby and an optional character effect. Changes only set dirty bits; the passes (layout,
// colours, links, bounds, glyph packing) run in a fixed chain at the next update or draw, and the
// characters are drawn as textured quads from the shared glyph textures of the buffer the field is
// registered with.
//
// Positions given to a field are (paragraph, character) pairs: paragraph k is the text between the
// k-th and the (k+1)-th newline, and characters count within it without the newline.
//
// The layout breaks the characters into lines (or, in vertical writing, columns leftwards) at the
// field's width (height), with hanging indents, aligns them, places the block in the field and sets
// ruby over its base characters. Colour ids resolve through the owner's resolver; hyperlink ranges
// become button items of the field's "Item" item. Main thread only; a text's characters can be made
// beforehand on another thread (CTextFieldPreparedText).
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "Common/TextControl/TextFieldCharRender.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Common/TextControl/TextFieldCharaEffect.h"
#include "Common/TextControl/TextStyle.h"

class CGraphics;
namespace GsUIF {
class CControl;
class CItem;
}  // namespace GsUIF

// Dirty flags.
constexpr DWORD TEXT_FIELD_DIRTY_LAYOUT = 0x1;
constexpr DWORD TEXT_FIELD_DIRTY_LINKS = 0x2;
constexpr DWORD TEXT_FIELD_DIRTY_COLOURS = 0x4;
constexpr DWORD TEXT_FIELD_DIRTY_IMAGES = 0x8;    // character images must be packed
constexpr DWORD TEXT_FIELD_DIRTY_CHANGED = 0x10;  // something changed since the last Update
constexpr DWORD TEXT_FIELD_DIRTY_BOUNDS = 0x20;
constexpr DWORD TEXT_FIELD_DIRTY_ALL = 0x3F;

// Layout flags.
constexpr DWORD TEXT_FIELD_BLOCK_MASK = 0x3;      // 0 top, 1 centre, 2 bottom, 3 distributed
constexpr DWORD TEXT_FIELD_VERTICAL = 0x80;       // fonts of the '@' face
constexpr DWORD TEXT_FIELD_EDGE_ADVANCE = 0x200;  // the edge counts in advance and line height

// Placement flags of a character: the line's alignment with 0x10 (start, centre, end, distribute
// in the low two bits), the place inside the line with 0x20 (top, centre, bottom, centre in bits
// 2 and 3).
constexpr DWORD TEXT_PLACE_ALIGN = 0x10;
constexpr DWORD TEXT_PLACE_ALIGN_BITS = 0x13;
constexpr DWORD TEXT_PLACE_IN_LINE = 0x20;
constexpr DWORD TEXT_PLACE_IN_LINE_BITS = 0x2C;
constexpr DWORD TEXT_FIELD_DEFAULT_PLACEMENT = 0x38;  // start, at the bottom of the line

constexpr UINT TEXT_FIELD_RENDER_CHARS = 1024;
constexpr UINT TEXT_FIELD_RENDER_BATCHES = 30;
constexpr DWORD TEXT_COLOUR_UNRESOLVED = 0xFFFFFFFF;
constexpr size_t TEXT_NO_CHAR = static_cast<size_t>(-1);

// (colour id, user value) -> a colour (0xBBGGRR) or TEXT_COLOUR_UNRESOLVED.
using TextColourResolver = DWORD (*)(DWORD colourId, void* user);
// Always TEXT_COLOUR_UNRESOLVED.
DWORD DefaultColourResolver(DWORD colourId, void* user);

// Within the paragraph, continuation lines start where its first `count` characters end.
struct STextIndentEntry {
    WORD paragraph;
    WORD count;
};

// The colour id applies from its position up to the next entry.
struct STextColourEntry {
    WORD paragraph;
    WORD index;
    DWORD colourId;
};

// What ChangeCharAttributes takes: the run from (paragraph, index), `count` characters without the
// newlines, and the fields that the mask names.
struct STextAttrChange {
    WORD paragraph;
    WORD index;
    DWORD count;
    DWORD fontId;
    WORD size;  // with TEXT_ATTR_SIZE also the style's fixed cell height
    WORD weight;
    STextCharStyle charStyle;
    DWORD mask;
};
// Font changes rasterise the glyph again; style changes only re-apply the style.
constexpr DWORD TEXT_ATTR_FONT = 0x1;
constexpr DWORD TEXT_ATTR_SIZE = 0x2;
constexpr DWORD TEXT_ATTR_WEIGHT = 0x4;
constexpr DWORD TEXT_ATTR_COLOUR = 0x8;
constexpr DWORD TEXT_ATTR_SHADOW_COLOUR = 0x10;
constexpr DWORD TEXT_ATTR_EDGE_COLOUR = 0x20;
constexpr DWORD TEXT_ATTR_FLAGS = 0x40;
constexpr DWORD TEXT_ATTR_SHADOW_OFFSET = 0x80;
constexpr DWORD TEXT_ATTR_EDGE_SIZE = 0x100;
constexpr DWORD TEXT_ATTR_SHADOW_ALPHA = 0x200;
constexpr DWORD TEXT_ATTR_EDGE_ALPHA = 0x400;
constexpr DWORD TEXT_ATTR_QUALITY = 0x800;

struct STextLinkInfo;
// (event, link info, context) -> whether the event was taken; the info's result is then kept.
using TextLinkCallback = bool (*)(DWORD event, STextLinkInfo* info, void* context);

// `length` characters from (paragraph, index), counted over paragraphs without the newlines.
struct STextLinkRange {
    WORD paragraph;
    WORD index;
    DWORD length;
    TextLinkCallback callback;
    void* context;
};

// Link events.
constexpr DWORD TEXT_LINK_EVENT_NONE = 0;
constexpr DWORD TEXT_LINK_EVENT_HOVER = 2;
constexpr DWORD TEXT_LINK_EVENT_PRESSED = 3;
constexpr DWORD TEXT_LINK_EVENT_LEFT_PRESSED = 4;
constexpr DWORD TEXT_LINK_EVENT_LEAVE = 5;
constexpr DWORD TEXT_LINK_EVENT_RESET = 6;  // the items were rebuilt, or the focus came back
constexpr DWORD TEXT_LINK_EVENT_CLICKED = 7;
constexpr DWORD TEXT_LINK_EVENT_DECIDE = 8;
constexpr DWORD TEXT_LINK_EVENT_CANCEL = 9;
// Ranges without an "Item" item to hold their buttons.
constexpr HRESULT E_TEXT_NO_LINK_ITEM = MakeHr(0x80040202);

// Characters are numbered by their place in the field's list.
struct STextLine {
    size_t first;
    DWORD count;  // without the newline that ends the line
    INT width;
    INT height;
};

struct STextParagraph {
    size_t first;  // where its first character is or will be
    DWORD count;   // characters before the newline
};

struct STextRubyRequest {
    WORD paragraph;  // of the first base character
    WORD index;
    WORD baseCount;
    DWORD flags;  // distribution in the low two bits (start, centre, end, distribute); TEXT_RUBY_BASE_STYLE
    const WCHAR* text;
    DWORD fontId;
    WORD size;
    WORD weight;
    STextCharStyle charStyle;
};
// Each ruby character takes its base character's style and colour.
constexpr DWORD TEXT_RUBY_BASE_STYLE = 0x10;

class CTextFieldPreparedText;

class CTextField {
public:
    class CChar;

    // One ruby character, set over a base character by the layout.
    class CRubyChar : public CTextCharaImage {
    public:
        SHORT GetX() const { return m_X; }
        SHORT GetY() const { return m_Y; }
        const CChar* GetBase() const { return m_pBase; }

    private:
        friend class CTextField;
        SHORT m_X = 0;
        SHORT m_Y = 0;
        const CChar* m_pBase = nullptr;
        size_t m_Group = 0;
        STextCharPlacement m_Placement{};
    };

    // One appended character with the state the layout and drawing give it.
    class CChar : public CTextCharaImage {
    public:
        explicit CChar(const CTextField* owner) : m_pOwner(owner) {}

        bool SetChar(UINT code, HFONT font, const TEXTMETRICW* metrics, const STextCharStyle* style);
        // The box of a newline, which is never rasterised.
        void SetWidth(SHORT width) { SetBoxWidth(width); }
        void SetHeight(SHORT height) { SetBoxHeight(height); }
        // The current style with the base colour as its colour; false (logged) for null.
        bool GetStyle(STextCharStyle* style) const;
        // Takes the style (its colour becoming the base colour), or without one the current style,
        // coloured by the resolved colour of the colour id, else the style's colour, else the base
        // colour. changed says whether the effect planes were built again.
        bool Restyle(const STextCharStyle* style, bool* changed);
        // Rasterises again with the font and style, coloured as Restyle colours; the base colour is
        // kept. False (logged) for a null style or a failure.
        bool Rerasterise(HFONT font, const TEXTMETRICW* metrics, const STextCharStyle* style);
        // The image rectangle relative to the character position; a character of a link reaches the
        // sides of its cell and the row below it (below the shadow too).
        bool GetImageRectWithLink(RECT* rect) const;
        // Deletes the current unit and keeps the new one.
        void SetEffectUnit(std::unique_ptr<CTextFieldCharaEffectUnit> unit) {
            m_pEffectUnit = std::move(unit);
        }
        HRESULT UpdateEffect(DWORD elapsed);

        SHORT GetX() const { return m_X; }
        SHORT GetY() const { return m_Y; }
        DWORD GetFontId() const { return m_FontId; }
        WORD GetSize() const { return m_Size; }
        WORD GetWeight() const { return m_Weight; }
        DWORD GetPlacementFlags() const { return m_PlacementFlags; }
        SHORT GetAdvanceX() const { return m_AdvanceX; }
        SHORT GetAdvanceY() const { return m_AdvanceY; }
        INT GetColourId() const { return m_ColourId; }
        const STextLinkRange* GetLink() const { return m_pLink; }
        DWORD GetLinkRun() const { return m_LinkRun; }
        DWORD GetBaseColour() const { return m_BaseColour; }
        INT GetRubyMark() const { return m_RubyMark; }
        CTextFieldCharaEffectUnit* GetEffectUnit() const { return m_pEffectUnit.get(); }

    private:
        friend class CTextField;

        DWORD InrColour(DWORD styleColour) const;

        const CTextField* m_pOwner;
        SHORT m_X = 0;
        SHORT m_Y = 0;
        DWORD m_FontId = 0;
        WORD m_Size = 0;
        WORD m_Weight = 0;
        DWORD m_PlacementFlags = 0;
        SHORT m_AdvanceX = 0;
        SHORT m_AdvanceY = 0;
        const STextLinkRange* m_pLink = nullptr;
        DWORD m_LinkRun = 0;
        INT m_ColourId = -1;
        DWORD m_BaseColour = 0;
        STextCharPlacement m_Placement{};
        // The centre in 1/256 pixel while ruby is laid out; 1 once drawn by a partial draw.
        INT m_RubyMark = 0;
        std::unique_ptr<CTextFieldCharaEffectUnit> m_pEffectUnit;
    };

    // One run of characters of one range on one line: the user data of its button item.
    struct SLinkRecord {
        const STextLinkRange* range;
        size_t firstChar;
        const CTextField* field;
    };

    struct SRubyGroup {
        STextRubyRequest request;  // without its text
        size_t firstRuby;
        DWORD count;
        INT width;
        INT height;
        size_t firstBase;  // TEXT_NO_CHAR when the position names no character
    };

    CTextField();
    // Release, then the containers are freed.
    virtual ~CTextField();
    CTextField(const CTextField&) = delete;
    CTextField& operator=(const CTextField&) = delete;

    // Releases what the field held; with a control, creates the field's "Item" item under the
    // parent with the id, the field's rectangle and automatic previous and next links; prepares the
    // renderer. E_INVALIDARG for null graphics; the item's creation failure.
    HRESULT Init(CGraphics* graphics, GsUIF::CControl* control, GsUIF::CItem* parent, INT linkItemId);
    // Removes the effect, leaves the texture buffer, clears the text, frees the renderer and deletes
    // the "Item" item.
    void Release();

    // E_INVALIDARG (logged, nothing changed) for a side of 0 or less.
    HRESULT SetSize(INT width, INT height);
    // E_FAIL (logged) when the "Item" item refuses the move.
    HRESULT SetPosition(INT x, INT y);
    // These set no dirty bit: callers set them before adding text.
    HRESULT SetLayoutFlags(DWORD flags);
    HRESULT SetLineSpacing(INT spacing);
    HRESULT SetCharSpacing(INT spacing);
    // The number of the message the text belongs to, kept with it.
    void SetMessageNumber(DWORD number) { m_MessageNumber = number; }
    DWORD GetMessageNumber() const { return m_MessageNumber; }
    // Null restores DefaultColourResolver.
    void SetColourResolver(TextColourResolver resolver, void* user);
    HRESULT EnableLinks(bool enable);

    // Appends the text's characters, each rasterised with the style's font; a newline starts a new
    // paragraph. E_INVALIDARG for a null style or text, E_FAIL when the font can't be made or a
    // character can't be rasterised (the characters before it stay), E_OUTOFMEMORY.
    HRESULT AddText(const STextFieldStyle* style);
    // Clear, then AddText.
    HRESULT SetText(const STextFieldStyle* style);
    // Appends characters rasterised beforehand, as AddText would have appended them, taking them
    // (the text is left empty). E_INVALIDARG (logged, nothing changed) for null or a text made for
    // another writing direction or newline height.
    HRESULT AddPreparedText(CTextFieldPreparedText* text);
    // Clear, then AddPreparedText.
    HRESULT SetPreparedText(CTextFieldPreparedText* text);
    // Deletes every character, ruby character, paragraph, ruby group and link.
    void Clear();
    // The metrics of the font on the main window's device context; the last error as an HRESULT.
    HRESULT GetFontMetrics(HFONT font, TEXTMETRICW* metrics) const;

    // Runs the passes whose dirty bits are set (the packing with all): 0 when something changed since
    // the last Update, 1 when nothing did; a pass's failure is logged and returned. Without a buffer
    // the packing fails with E_TEXT_NO_BUFFER.
    HRESULT Update(bool all);
    // The layout pass when its bit is set: 0 done, 1 nothing to do.
    HRESULT Layout();
    HRESULT UpdateColours();
    HRESULT UpdateLinks();
    HRESULT UpdateBounds();
    HRESULT UpdateImages();
    // Packs the character's layers into the buffer: E_TEXT_NO_BUFFER without one, E_FAIL when the
    // layers cannot be had, the buffer's code (logged) when it is full.
    HRESULT PlaceCharImage(const CTextCharaImage* character, STextCharPlacement* placement);

    // Ruby over (paragraph, index) and the following base characters, in its own font and style.
    // E_INVALIDARG for a null request or text, E_FAIL when the font can't be made.
    HRESULT AddRuby(const STextRubyRequest* request);
    void ClearRuby();
    // Inserts or replaces the paragraph's entry. E_INVALIDARG for null.
    HRESULT SetIndent(const STextIndentEntry* entry);
    const STextIndentEntry* FindIndent(DWORD paragraph) const;

    // Changes the font, size, weight and style fields the mask names over a run of characters;
    // a font change rasterises again, a style change alone only re-applies the style. A start past
    // the text changes nothing. E_INVALIDARG for null; E_FAIL when a character can't be redone.
    HRESULT ChangeCharAttributes(const STextAttrChange* change);
    // Inserts or replaces the colour id at the position. E_INVALIDARG for null.
    HRESULT SetCharColour(const STextColourEntry* entry);

    // Keeps a copy of the range; the newest range wins where ranges overlap. E_INVALIDARG for null.
    HRESULT AddLinkRange(const STextLinkRange* range);
    // Deletes the link items, the ranges and the link records.
    void ClearLinks();
    // The range that holds the position, the newest first; null when none does.
    const STextLinkRange* FindLinkRange(DWORD paragraph, DWORD index) const;
    const std::deque<SLinkRecord>& GetLinkRecords() const { return m_LinkRecords; }
    // The record behind a link button; null for another item.
    const SLinkRecord* FindLinkRecord(const GsUIF::CItem* button) const;
    INT GetHoveredLinkId() const { return m_HoveredLinkId; }
    INT GetLinkResult() const { return m_LinkResult; }

    // Deletes every character's unit and the old effect; a new effect gives each character present a
    // unit. Characters added later have none until it is set again.
    HRESULT SetCharaEffect(std::unique_ptr<CTextFieldCharaEffect> effect);
    HRESULT UpdateCharaEffects(DWORD elapsed);

    // The character at (paragraph, index): a paragraph past the table gives the end of the list,
    // an index past the paragraph its end.
    size_t FindChar(DWORD paragraph, DWORD index) const;
    DWORD GetLineCount() const { return static_cast<DWORD>(m_Lines.size()); }
    // -1 (logged) for a line out of range.
    INT GetLineCharCount(DWORD line) const;

    const std::vector<std::unique_ptr<CChar>>& GetChars() const { return m_Chars; }
    const std::vector<std::unique_ptr<CRubyChar>>& GetRubyChars() const { return m_RubyChars; }
    const std::vector<STextLine>& GetLines() const { return m_Lines; }
    const std::vector<STextParagraph>& GetParagraphs() const { return m_Paragraphs; }
    CTextFieldCharTextureBuffer* GetTextureBuffer() const { return m_pTextureBuffer; }
    DWORD GetDirtyFlags() const { return m_DirtyFlags; }
    DWORD GetLayoutFlags() const { return m_LayoutFlags; }
    INT GetWidth() const { return m_Width; }
    INT GetHeight() const { return m_Height; }
    INT GetX() const { return m_X; }
    INT GetY() const { return m_Y; }
    GsUIF::CItem* GetLinkItem() const { return m_pItem; }
    const CTextFieldCharaEffect* GetCharaEffect() const { return m_pEffect.get(); }
    const RECT& GetImageBounds() const { return m_ImageBounds; }
    const RECT& GetCellBounds() const { return m_CellBounds; }
    DWORD ResolveColour(DWORD colourId) const { return m_Resolver(colourId, m_pResolverUser); }
    // Sets the dirty bits and marks the buffer dirty, so that its next refresh runs the passes.
    void MarkDirty(DWORD flags);

private:
    friend class CTextFieldCharTextureBuffer;
    friend class CTextFieldPreparedText;
    friend HRESULT DrawTextField(CTextField* field, UINT opacity);
    friend HRESULT DrawTextFieldRange(CTextField* field, DWORD line, DWORD count, UINT opacity);
    friend int TextFieldLinkItemProc(GsUIF::CItem* item, DWORD message, void* parameter, void* user);

    // The drawing of an updated field.
    HRESULT InrDraw(UINT opacity);
    HRESULT InrDrawRange(DWORD line, DWORD count, UINT opacity);
    // One character moved and scaled by its effect unit.
    HRESULT InrDrawTextChar(const CChar& character, UINT opacity);
    // The ruby characters with a base (drawn by this call when asked), then everything queued.
    HRESULT InrDrawRubyAndFlush(bool drawnBasesOnly, UINT opacity);

    struct SWorkLine;

    static HRESULT InrFontMetrics(HFONT font, TEXTMETRICW* metrics);
    // The characters of the style's text into the empty text, as the field would make them.
    static HRESULT InrRasterise(const STextFieldStyle* style, CTextFieldPreparedText* text);
    // Moves the text's characters to the end, its first paragraph continuing the open one.
    HRESULT InrAppend(CTextFieldPreparedText* text);
    void MarkBufferDirty();
    void BreakLines(bool vertical, std::vector<SWorkLine>* lines, INT* total);
    void AlignLines(bool vertical, const std::vector<SWorkLine>& lines);
    void PlaceLineBlockHorizontal(const std::vector<SWorkLine>& lines, INT total);
    void PlaceLineBlockVertical(const std::vector<SWorkLine>& lines, INT total);
    void LayoutRubyGroups();
    // Calls fn(character, paragraph, index) for each character but the newlines, in order.
    template <typename F>
    void InrForEachChar(F fn);
    void ApplyCharColours();
    // Gives every character its range; the number of runs.
    DWORD AssignLinks();
    HRESULT BuildLinkItems(DWORD runs);
    HRESULT AddLinkRecord(const STextLinkRange* range, size_t firstChar);
    // The seam between the text and the control library: one button over one piece of a run.
    HRESULT CreateLinkItem(DWORD id, const RECT& rect, SLinkRecord* record);
    void NotifyLinks();
    // Queues one character image, flushing first when the renderer is full.
    HRESULT InrDrawChar(const CTextCharaImage& image, const STextCharPlacement& placement, float x, float y,
                        const STextCharTransform& transform, UINT opacity);

    CGraphics* m_pGraphics = nullptr;
    std::vector<std::unique_ptr<CChar>> m_Chars;
    std::vector<std::unique_ptr<CRubyChar>> m_RubyChars;
    std::vector<SRubyGroup> m_RubyGroups;
    DWORD m_DirtyFlags = 0;
    DWORD m_LayoutFlags = 0;
    INT m_LineSpacing = 0;
    INT m_NewlineHeight = -1;
    INT m_CharSpacing = 0;
    INT m_Width = 0;
    INT m_Height = 0;
    INT m_X = 0;
    INT m_Y = 0;
    DWORD m_DefaultPlacement = TEXT_FIELD_DEFAULT_PLACEMENT;
    std::vector<STextLine> m_Lines;
    std::vector<STextParagraph> m_Paragraphs;
    GsUIF::CControl* m_pControl = nullptr;
    INT m_LinkItemId = 0;
    GsUIF::CItem* m_pParentItem = nullptr;
    GsUIF::CItem* m_pItem = nullptr;
    std::map<WORD, STextIndentEntry> m_Indents;
    std::map<DWORD, DWORD> m_ColourMap;  // (paragraph << 16 | index) -> colour id
    std::deque<STextLinkRange> m_LinkRanges;
    std::deque<SLinkRecord> m_LinkRecords;
    // The button of each piece and its record (a button keeps its form as its user data).
    std::vector<std::pair<const GsUIF::CItem*, const SLinkRecord*>> m_LinkButtons;
    DWORD m_MessageNumber = 0;
    INT m_HoveredLinkId = -1;
    INT m_LinkResult = -1;
    RECT m_ImageBounds{};
    RECT m_CellBounds{};
    TextColourResolver m_Resolver = DefaultColourResolver;
    void* m_pResolverUser = nullptr;
    CTextFieldCharTextureBuffer* m_pTextureBuffer = nullptr;
    CTextFieldCharRender m_Render;
    std::unique_ptr<CTextFieldCharaEffect> m_pEffect;
};

// Characters rasterised apart from any field, as AddText would append them to a field of the
// layout flags: made on any thread (the font layer serialises its own calls), then taken by a field
// on the main thread, so that a text can be made ready off the frame.
class CTextFieldPreparedText {
public:
    CTextFieldPreparedText() = default;
    CTextFieldPreparedText(const CTextFieldPreparedText&) = delete;
    CTextFieldPreparedText& operator=(const CTextFieldPreparedText&) = delete;

    // Clears, then rasterises the style's text for a field of the layout flags (the vertical bit
    // picks the font's '@' form) and the newline height (-1: the style's size). AddText's answers;
    // the characters made before a failure stay.
    HRESULT Rasterise(const STextFieldStyle* style, DWORD layoutFlags, INT newlineHeight = -1);
    void Clear();
    bool IsEmpty() const { return m_Chars.empty(); }
    const std::vector<std::unique_ptr<CTextField::CChar>>& GetChars() const { return m_Chars; }

private:
    friend class CTextField;

    std::vector<std::unique_ptr<CTextField::CChar>> m_Chars;
    std::vector<STextParagraph> m_Paragraphs;  // from the first character on; none before the font is had
    bool m_Vertical = false;
    INT m_NewlineHeight = -1;
};

// What a link callback gets: the run's record, the field's characters and ruby, and a result that
// starts at -1 and is kept by the field when the callback takes the event.
struct STextLinkInfo {
    const CTextField::SLinkRecord* record;
    const std::vector<std::unique_ptr<CTextField::CChar>>* chars;
    const std::vector<std::unique_ptr<CTextField::CRubyChar>>* rubies;
    INT result;
};

// Whether a position (characters over paragraphs, without the newlines) lies in the range.
bool IsInLinkRange(DWORD position, DWORD start, DWORD length);

// A character's cell relative to its position: the cell offset and the box.
RECT GetTextCellBox(const CTextCharaImage& image);

// The procedure of a field's "Item" item: the parent of its link buttons.
int TextFieldLinkItemProc(GsUIF::CItem* item, DWORD message, void* parameter, void* user);

// Refreshes the field's buffer, which updates every field registered with it (with all, everything
// of this field is done again). 0x80040203 without a buffer; a failure is logged and returned.
HRESULT UpdateTextField(CTextField* field, bool all);
// The image or cell bounds after an update, in field coordinates or, with screen, on the screen.
// E_INVALIDARG for a null rectangle.
HRESULT GetTextFieldImageBounds(CTextField* field, RECT* rect, bool screen);
HRESULT GetTextFieldCellBounds(CTextField* field, RECT* rect, bool screen);
// The cell of the last character of the last line in field coordinates; empty (0, 0, 0, 0) with no
// line or an empty last line.
HRESULT GetTextFieldLastCharRect(RECT* rect, CTextField* field);
// Draws every character (moved and scaled by its effect unit) and every ruby character with a base
// at the field's position, faded by the opacity (0 to 255). 0x80040203 without a buffer.
HRESULT DrawTextField(CTextField* field, UINT opacity);
// Draws the first count characters of one line and the ruby over them, as text being typed. A line
// past the last one draws nothing and succeeds.
HRESULT DrawTextFieldRange(CTextField* field, DWORD line, DWORD count, UINT opacity);
