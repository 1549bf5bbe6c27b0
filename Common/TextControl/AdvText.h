// The typed text of a message window: a text field filled from the records of a binary text
// stream, with the message's attribute buffers applied, revealed over time line by line (mode 0),
// all at once (mode 1) or on all lines together (mode 2). The owner's callbacks turn its skin and
// settings into styles. Typing only moves counters: the field is laid out once per StartText and
// drawn in ranges. Main thread only.
#pragma once

#include <memory>

#include "Common/TextControl/TextInfoBuffer.h"

class CQbtsStream;

// The field style.
struct SAdvTextBaseStyle {
    DWORD fontId;
    WORD size;
    SHORT charSpacing;
    SHORT lineSpacing;
    DWORD colour;     // 0xBBGGRR
    DWORD subColour;  // the colour of the decoration layers
};

// The character style.
struct SAdvTextCharStyle {
    DWORD fontId;
    WORD size;
    WORD rubySize;
    WORD weight;
    WORD rubyWeight;
    SHORT charSpacing;  // given to the text field
    SHORT lineSpacing;  // given to the text field
    SHORT lineHeight;
    DWORD alignment;  // with 0x10, its bits 0x13 replace the placement's alignment
    DWORD colour;
    DWORD subColour;
    BYTE quality;
    BYTE decoration;  // non-zero: the decoration layers are drawn
};

using AdvTextStyleCallback = HRESULT (*)(SAdvTextBaseStyle* base, SAdvTextCharStyle* chars, void* user);
using AdvTextCharCallback = HRESULT (*)(STextCharStyle* out, const SAdvTextBaseStyle* base,
                                        const SAdvTextCharStyle* chars, void* user);

// State flags.
constexpr DWORD ADV_TEXT_SET_UP = 0x1;
constexpr DWORD ADV_TEXT_COMPLETE = 0x2;
constexpr DWORD ADV_TEXT_OPTION = 0x10;
constexpr DWORD ADV_TEXT_HELD = 0x20;  // typing does not advance
constexpr DWORD ADV_TEXT_PLAIN_WANTED = 0x100;
constexpr DWORD ADV_TEXT_PLAIN_APPLIED = 0x200;

// Typing states.
constexpr DWORD ADV_TEXT_IDLE = 0;
constexpr DWORD ADV_TEXT_TYPING = 1;
constexpr DWORD ADV_TEXT_DONE = 2;

constexpr DWORD ADV_TEXT_START_DELAY = 2;  // frames before the first character
constexpr DWORD ADV_TEXT_RECORD_CHARS = 1024;

class CAdvText {
public:
    CAdvText() = default;
    virtual ~CAdvText();
    CAdvText(const CAdvText&) = delete;
    CAdvText& operator=(const CAdvText&) = delete;

    // Releases what the text held, then makes the field on the program's graphics with the
    // control's link item, registers it with the buffer (kept, not owned) and keeps the callbacks.
    // E_INVALIDARG for 0 lines or a missing callback or buffer; E_OUTOFMEMORY.
    HRESULT Setup(DWORD maxLines, BYTE option, GsUIF::CControl* control, GsUIF::CItem* parent, INT linkItemId,
                  CTextFieldCharTextureBuffer* buffer, AdvTextStyleCallback styleCallback,
                  AdvTextCharCallback charCallback, TextColourResolver resolver, void* user);
    void Release();
    // The field emptied; the typing counters back to 0.
    void Clear();
    // Reaches the field at the next StartText, RefreshStyle or Setup.
    void SetPosition(INT x, INT y) {
        m_X = x;
        m_Y = y;
    }
    void SetOpacity(UINT opacity) { m_Opacity = opacity < 256 ? opacity : 256; }
    void SetPlainStyle(bool plain);
    bool IsPlainStyleApplied() const { return (m_StateFlags & ADV_TEXT_PLAIN_APPLIED) != 0; }
    // E_INVALIDARG for 3 or more.
    HRESULT SetTypingMode(BYTE mode);
    // Bits ORed into the placement flags of every new character; E_INVALIDARG outside 0x3F.
    HRESULT SetCharStyleFlags(WORD bits);
    // 0 none, 1-3 vibration, 4-6 pump; E_INVALIDARG above.
    HRESULT SetCharaEffect(DWORD effect);
    HRESULT SetItemEnabled(bool enabled) { return m_Field.EnableLinks(enabled); }
    bool IsTyping() const { return m_TypingState == ADV_TEXT_TYPING; }

    // The style callback's answer; 0x80040203 without a callback.
    HRESULT GetBaseStyle(SAdvTextBaseStyle* base, SAdvTextCharStyle* chars) const;
    // The character callback's answer; 0x80040203 without a callback.
    HRESULT FillStyle(STextCharStyle* out, const SAdvTextBaseStyle* base,
                      const SAdvTextCharStyle* chars) const;

    // A new message of `count` records (laid end to end, each a u32 length and its bytes) from
    // (start record, start offset), typed at `speed` ms a character (0: all at once). The field
    // keeps its text: the owner clears it for a new page. E_INVALIDARG for no records; 0x80040203
    // before Setup; E_FAIL when the text takes more lines than Setup allowed, which leaves the text
    // empty and finished (`IsTooLong()` then says so). Every failure is logged here.
    HRESULT StartText(DWORD messageNumber, DWORD count, const BYTE* records, DWORD startRecord,
                      DWORD startOffset, DWORD speed, const CTextFontInfoBuffer* font,
                      const CTextRubyInfoBuffer* ruby, const CTextHyperlinkInfoBuffer* hyperlink,
                      const CTextIndentInfoBuffer* indent, const CTextCharDefColorInfoBuffer* colour);
    // The step of StartText that fills the field. A start record past the count, or a start offset
    // past the start record, is refused with a message (E_INVALIDARG, E_FAIL).
    HRESULT AddRecords(CTextField* field, bool vertical, const SAdvTextBaseStyle* base,
                       const SAdvTextCharStyle* chars, DWORD count, const BYTE* records, DWORD startRecord,
                       DWORD startOffset, const CTextFontInfoBuffer* font, const CTextRubyInfoBuffer* ruby,
                       const CTextHyperlinkInfoBuffer* hyperlink, const CTextIndentInfoBuffer* indent,
                       const CTextCharDefColorInfoBuffer* colour, bool keep);

    // Character effects, then typing.
    HRESULT Update(DWORD elapsed);
    // 0, or 1 when it was not typing.
    HRESULT FinishTyping();
    HRESULT Draw();
    // Styles every character again from the callbacks; with reRender the field is updated whole.
    HRESULT RefreshStyle(bool reRender);

    CTextField& GetField() { return m_Field; }
    DWORD GetStateFlags() const { return m_StateFlags; }
    DWORD GetTypingState() const { return m_TypingState; }
    // The last StartText was refused for more lines than the text holds.
    bool IsTooLong() const { return m_TooLong; }
    DWORD GetLineCount() const { return m_LineCount; }
    DWORD GetLineChars(DWORD line) const { return line < m_LineCount ? m_pLineTable[line] : 0; }
    DWORD GetCurrentLine() const { return m_CurrentLine; }
    DWORD GetRevealed() const { return m_Revealed; }
    DWORD GetTimeLeft() const { return m_TimeLeft; }
    DWORD GetStartDelay() const { return m_StartDelay; }
    DWORD GetAddedChars() const { return m_AddedChars; }
    UINT GetOpacity() const { return m_Opacity; }
    INT GetX() const { return m_X; }
    INT GetY() const { return m_Y; }

private:
    HRESULT AdvanceTyping(DWORD elapsed);
    void UpdateTyping(DWORD elapsed);
    // The plain-style rule: without shadow and edge layers, quality 0.
    void ApplyPlainRule(STextCharStyle* style);

    DWORD m_StateFlags = 0;
    INT m_X = 0;
    INT m_Y = 0;
    std::unique_ptr<DWORD[]> m_pLineTable;
    DWORD m_LineTableSize = 0;
    DWORD m_LineCount = 0;
    DWORD m_CurrentLine = 0;
    DWORD m_Revealed = 0;
    DWORD m_TimeLeft = 0;
    DWORD m_Speed = 0;
    DWORD m_StartDelay = 0;
    BYTE m_TypingMode = 0;
    WORD m_CharStyleBits = TEXT_FIELD_DEFAULT_PLACEMENT;
    UINT m_Opacity = 256;
    DWORD m_AddedChars = 0;
    CTextField m_Field;
    CTextFieldCharTextureBuffer* m_pBuffer = nullptr;
    AdvTextStyleCallback m_StyleCallback = nullptr;
    AdvTextCharCallback m_CharCallback = nullptr;
    void* m_pUser = nullptr;
    DWORD m_TypingState = ADV_TEXT_IDLE;
    bool m_TooLong = false;
};

// Applies the five buffers (each only when given) from (line, character), then updates the field.
// The buffers' own failures leave what they applied and do not stop the others; the update's
// failure is returned.
HRESULT ApplyTextInfoBuffers(CTextField* field, bool vertical, const SAdvTextBaseStyle* base,
                             const SAdvTextCharStyle* chars, const CTextFontInfoBuffer* font,
                             const CTextRubyInfoBuffer* ruby, const CTextHyperlinkInfoBuffer* hyperlink,
                             const CTextIndentInfoBuffer* indent, const CTextCharDefColorInfoBuffer* colour,
                             STextFieldStyle* prepared, DWORD line, DWORD character);

// The cell of the text's last laid-out character on the screen. E_INVALIDARG for null.
HRESULT GetAdvTextBounds(CAdvText* text, RECT* rect);
