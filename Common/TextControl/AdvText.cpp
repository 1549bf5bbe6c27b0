/*
 * Holds a message in a text field and reveals it character by character. Setup ties the field to
 * its buffer and callbacks and has to succeed before StartText, which appends the records, applies
 * the font, ruby, link, indent and colour data and notes the length of each line. Update then
 * moves the reveal position (m_CurrentLine and m_Revealed) through that line table by elapsed
 * time, and Draw paints up to this position. StartText keeps the text already in the field and
 * types on from the current position, so a new message needs Clear first.
 */
#include "Common/TextControl/AdvText.h"

#include <cstring>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Lib/app/Log.h"
#include "Lib/user/QbtsStream.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/MessageBox.h"

namespace {

constexpr HRESULT E_ADV_TEXT_NO_WORK = MakeHr(0x80040203);
constexpr DWORD kPlainLayers = 0x70000;  // the shadow and edge layers

// The records are packed back to back, so a length can lie at any address; the copy avoids an
// unaligned read.
DWORD ReadU32(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

CAdvText::~CAdvText() {
    Release();
}

HRESULT CAdvText::Setup(DWORD maxLines, BYTE option, GsUIF::CControl* control, GsUIF::CItem* parent,
                        INT linkItemId, CTextFieldCharTextureBuffer* buffer,
                        AdvTextStyleCallback styleCallback, AdvTextCharCallback charCallback,
                        TextColourResolver resolver, void* user) {
    if (maxLines == 0 || !styleCallback || !charCallback || !buffer)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Also clears the set-up flag, which comes back on the last step, so StartText refuses to work
    // after a Setup that failed halfway.
    Release();
    m_pBuffer = buffer;
    HRESULT hr = m_Field.Init(&g_Graphics, control, parent, linkItemId);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = buffer->Register(&m_Field);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_Field.SetPosition(m_X, m_Y);
    if (m_LineTableSize != maxLines || !m_pLineTable) {
        m_pLineTable.reset(new (std::nothrow) DWORD[maxLines]());
        m_LineTableSize = m_pLineTable ? maxLines : 0;
        if (!m_pLineTable) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    // Drops every earlier state bit, the wish for the plain style included, so SetPlainStyle has
    // to be called after Setup to count.
    m_StateFlags = 0;
    m_StartDelay = 0;
    m_AddedChars = 0;
    m_Field.Clear();
    if (option) m_StateFlags |= ADV_TEXT_OPTION;
    m_StyleCallback = styleCallback;
    m_CharCallback = charCallback;
    // The same pointer goes to the style, character and colour callbacks. It is stored as it is,
    // so what it points to must live as long as they can be called.
    m_pUser = user;
    m_Field.SetColourResolver(resolver, user);
    m_StateFlags |= ADV_TEXT_SET_UP;
    return S_OK;
}

void CAdvText::Release() {
    m_Field.Release();
    m_pLineTable.reset();
    m_LineTableSize = 0;
    m_LineCount = 0;
    m_StateFlags &= ~ADV_TEXT_SET_UP;
}

// Puts the reveal position back to the first character. The line table and m_LineCount keep their
// old values, but with m_Revealed at 0 Draw paints nothing.
void CAdvText::Clear() {
    m_Field.Clear();
    m_CurrentLine = 0;
    m_Revealed = 0;
    m_TimeLeft = 0;
    m_AddedChars = 0;
}

// Records the wish only. Text already in the field changes with RefreshStyle, new text when it is
// added.
void CAdvText::SetPlainStyle(bool plain) {
    if (plain) {
        m_StateFlags |= ADV_TEXT_PLAIN_WANTED;
    } else {
        m_StateFlags &= ~ADV_TEXT_PLAIN_WANTED;
    }
}

// Mode 0 types line after line, 1 shows the whole text at the next typing step, and 2 types all
// lines side by side.
HRESULT CAdvText::SetTypingMode(BYTE mode) {
    if (mode >= 3) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : mode %u", mode);
    m_TypingMode = mode;
    return S_OK;
}

// Accepts the low six bits. They become the placement of text added later; characters already in
// the field keep theirs.
HRESULT CAdvText::SetCharStyleFlags(WORD bits) {
    if (bits & ~0x3F) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : bits 0x%x", bits);
    m_CharStyleBits = bits;
    return S_OK;
}

HRESULT CAdvText::SetCharaEffect(DWORD effect) {
    if (effect > 6) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : effect %u", effect);
    // 0 removes the current effect; 1 to 6 create one, whose ownership passes to the field.
    if (effect == 0) return m_Field.SetCharaEffect(nullptr);
    std::unique_ptr<CTextFieldCharaEffect> created = CreateTextCharaEffect(effect);
    if (!created) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    const HRESULT hr = m_Field.SetCharaEffect(std::move(created));
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CAdvText::GetBaseStyle(SAdvTextBaseStyle* base, SAdvTextCharStyle* chars) const {
    if (!m_StyleCallback) return LogHr(E_ADV_TEXT_NO_WORK, SRC_LOC, LOG_ERROR, u"error");
    return m_StyleCallback(base, chars, m_pUser);
}

HRESULT CAdvText::FillStyle(STextCharStyle* out, const SAdvTextBaseStyle* base,
                            const SAdvTextCharStyle* chars) const {
    if (!m_CharCallback) return LogHr(E_ADV_TEXT_NO_WORK, SRC_LOC, LOG_ERROR, u"error");
    return m_CharCallback(out, base, chars, m_pUser);
}

// Must run after FillStyle, which supplies the flags and quality that are overridden here. The
// applied bit tells whether the last style built was plain, which can differ from the wish until
// the next refresh.
void CAdvText::ApplyPlainRule(STextCharStyle* style) {
    if (m_StateFlags & ADV_TEXT_PLAIN_WANTED) {
        style->flags &= ~kPlainLayers;
        style->quality = 0;
        m_StateFlags |= ADV_TEXT_PLAIN_APPLIED;
    } else {
        m_StateFlags &= ~ADV_TEXT_PLAIN_APPLIED;
    }
}

HRESULT CAdvText::StartText(DWORD messageNumber, DWORD count, const BYTE* records, DWORD startRecord,
                            DWORD startOffset, DWORD speed, const CTextFontInfoBuffer* font,
                            const CTextRubyInfoBuffer* ruby, const CTextHyperlinkInfoBuffer* hyperlink,
                            const CTextIndentInfoBuffer* indent, const CTextCharDefColorInfoBuffer* colour) {
    m_TooLong = false;
    if (!records || count == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!(m_StateFlags & ADV_TEXT_SET_UP)) return LogHr(E_ADV_TEXT_NO_WORK, SRC_LOC, LOG_ERROR, u"error");
    m_Field.SetPosition(m_X, m_Y);
    m_Field.SetMessageNumber(messageNumber);
    SAdvTextBaseStyle base{};
    SAdvTextCharStyle chars{};
    HRESULT hr = GetBaseStyle(&base, &chars);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = AddRecords(&m_Field, false, &base, &chars, count, records, startRecord, startOffset, font, ruby,
                    hyperlink, indent, colour, true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // Counts the whole field, text kept from earlier calls included. The line table has room for
    // m_LineTableSize entries, so a larger count must not reach the loop below.
    const DWORD lines = m_Field.GetLineCount();
    if (lines > m_LineTableSize) {
        // Nothing of it stays half-made: the owner goes on with an empty, finished text.
        Clear();
        m_LineCount = 0;
        m_TypingState = ADV_TEXT_DONE;
        m_TooLong = true;
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR,
                     u"message window : message %u needs %u lines, the window holds %u; it is not shown",
                     messageNumber, lines, m_LineTableSize);
    }
    m_LineCount = lines;
    for (DWORD i = 0; i < lines; ++i)
        m_pLineTable[i] = static_cast<DWORD>(m_Field.GetLineCharCount(i));
    m_Speed = speed;
    // Set before FinishTyping, which changes nothing but the links in any other state.
    m_TypingState = ADV_TEXT_TYPING;
    if (speed == 0) FinishTyping();
    m_StartDelay = ADV_TEXT_START_DELAY;
    m_Field.EnableLinks(false);
    return S_OK;
}

HRESULT CAdvText::AddRecords(CTextField* field, bool vertical, const SAdvTextBaseStyle* base,
                             const SAdvTextCharStyle* chars, DWORD count, const BYTE* records,
                             DWORD startRecord, DWORD startOffset, const CTextFontInfoBuffer* font,
                             const CTextRubyInfoBuffer* ruby, const CTextHyperlinkInfoBuffer* hyperlink,
                             const CTextIndentInfoBuffer* indent, const CTextCharDefColorInfoBuffer* colour,
                             bool keep) {
    if (!field || !base || !chars || count == 0 || !records)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // A startRecord equal to count is allowed: no text is added or cleared, and just the info
    // buffers are applied.
    if (startRecord > count) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"", u"追加オフセットが範囲外です。\n:line=%u, offset=%u\n",
                  count, startRecord);
        return E_INVALIDARG;
    }
    // The first addition after a finished text starts a new count of added characters; additions
    // made while it still types go on summing.
    if (m_StateFlags & ADV_TEXT_COMPLETE) {
        m_StateFlags &= ~ADV_TEXT_COMPLETE;
        m_AddedChars = 0;
    }

    // The style every appended character takes.
    STextFieldStyle style{};
    field->SetCharSpacing(chars->charSpacing);
    field->SetLineSpacing(chars->lineSpacing);
    field->SetLayoutFlags(vertical ? TEXT_FIELD_VERTICAL : 0);
    style.placement = m_CharStyleBits;
    // The style's own alignment replaces the alignment bits set through SetCharStyleFlags and
    // leaves the other placement bits as they are.
    if (chars->alignment & TEXT_PLACE_ALIGN)
        style.placement =
            (style.placement & ~TEXT_PLACE_ALIGN_BITS) | (chars->alignment & TEXT_PLACE_ALIGN_BITS);
    HRESULT hr = FillStyle(&style.charStyle, base, chars);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (vertical) style.charStyle.flags |= TEXT_CHAR_ROTATE;
    style.fontId = chars->fontId;
    style.size = chars->size;
    style.weight = chars->weight;
    ApplyPlainRule(&style.charStyle);

    DWORD charsBefore = 0;
    if (startRecord < count) {
        if (!keep) {
            field->Clear();
            m_AddedChars = 0;
        }
        const BYTE* record = records;
        // Records have no index, so the start is found by stepping over each length and its bytes.
        // The lengths are trusted to stay within the caller's data.
        for (DWORD i = 0; i < startRecord; ++i)
            record += sizeof(DWORD) + ReadU32(record);
        for (DWORD i = startRecord; i < count; ++i) {
            DWORD length = ReadU32(record);
            const BYTE* bytes = record + sizeof(DWORD);
            record = bytes + length;
            if (i == startRecord) {
                // The offset is in bytes and applies to the first record alone. An offset equal to
                // the length is valid: with two records, startRecord 0 and startOffset 10 on a
                // 10-byte record, this adds just the line break and then the second record.
                if (length < startOffset) {
                    LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"",
                              u"追加オフセットが範囲外です。\n:char=%u, offset=%u\n", length, startOffset);
                    return E_FAIL;
                }
                // The info buffers locate text by characters, while the offset counts bytes, and a
                // character of code page 932 can take two. A negative count is treated as 0.
                const int before = CountQbtsChars(bytes, startOffset);
                charsBefore = before > 0 ? static_cast<DWORD>(before) : 0;
                bytes += startOffset;
                length -= startOffset;
            }
            // The two extra places hold the line break and the final 0 when a record fills the
            // whole limit.
            WCHAR text[ADV_TEXT_RECORD_CHARS + 2] = {};
            // MultiByteToWideChar rejects a length of 0, so an empty record skips it and adds at
            // most its line break.
            int n = length == 0 ? 0
                                : MultiByteToWideChar(932, 0, reinterpret_cast<const char*>(bytes),
                                                      static_cast<int>(length), text, ADV_TEXT_RECORD_CHARS);
            if (n < 0) n = 0;
            // Every record but the last ends its line; the last stays open so that a later call
            // can continue it.
            if (i + 1 < count) text[n++] = u'\n';
            text[n] = 0;
            style.text = text;
            hr = field->AddText(&style);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
            m_AddedChars += static_cast<DWORD>(n);
        }
    }
    hr = ApplyTextInfoBuffers(field, vertical, base, chars, font, ruby, hyperlink, indent, colour, &style,
                              startRecord, charsBefore);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT ApplyTextInfoBuffers(CTextField* field, bool vertical, const SAdvTextBaseStyle* base,
                             const SAdvTextCharStyle* chars, const CTextFontInfoBuffer* font,
                             const CTextRubyInfoBuffer* ruby, const CTextHyperlinkInfoBuffer* hyperlink,
                             const CTextIndentInfoBuffer* indent, const CTextCharDefColorInfoBuffer* colour,
                             STextFieldStyle* prepared, DWORD line, DWORD character) {
    if (!field || !base || !chars || !prepared) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // A buffer that fails keeps what it applied; the others still run.
    if (font) {
        font->Apply(field, line, character, chars->fontId, base->fontId, vertical, chars->quality,
                    chars->size, base->size, chars->colour, base->colour, chars->subColour, base->colour);
    }
    if (ruby) {
        // Changes the caller's prepared style. The main text has been added by then, so the fixed
        // height reaches the ruby alone.
        prepared->charStyle.fixedCellHeight = static_cast<SHORT>(chars->rubySize);
        ruby->Apply(field, line, character, chars->fontId, chars->rubySize, 600, &prepared->charStyle);
    }
    if (hyperlink) hyperlink->Apply(field, line, character);
    if (indent) indent->Apply(field, line, character);
    if (colour) colour->Apply(field, line, character);
    // Comes after all the buffers, so that their changes are in the field before StartText reads
    // the line counts.
    const HRESULT hr = UpdateTextField(field, false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CAdvText::Update(DWORD elapsed) {
    // Effects keep moving when the typing is held or finished.
    m_Field.UpdateCharaEffects(elapsed);
    if (m_TypingState == ADV_TEXT_TYPING) UpdateTyping(elapsed);
    return S_OK;
}

void CAdvText::UpdateTyping(DWORD elapsed) {
    const HRESULT hr = AdvanceTyping(elapsed);
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
}

HRESULT CAdvText::AdvanceTyping(DWORD elapsed) {
    // Comes first, so a held text does not even finish in mode 1 or at speed 0. The time that
    // passes while held is not saved up.
    if (m_StateFlags & ADV_TEXT_HELD) return S_OK;
    // The test for speed 0 also protects the loops below, which subtract the speed and would never
    // end.
    if (m_TypingMode == 1 || m_Speed == 0) {
        FinishTyping();
        return S_OK;
    }
    // Counts calls, not milliseconds; the elapsed time of these calls is dropped.
    if (m_StartDelay != 0) {
        --m_StartDelay;
        return S_OK;
    }
    // The speed is in milliseconds per character, and the rest is carried over. At speed 30 with
    // frames of 50 ms, the first reveals one character and leaves 20; the next has 70, reveals two
    // and leaves 10.
    DWORD t = elapsed + m_TimeLeft;
    const DWORD s = m_Speed;
    if (m_TypingMode == 2) {
        while (t >= s) {
            ++m_Revealed;
            t -= s;
            DWORD shorter = 0;
            for (DWORD i = 0; i < m_LineCount; ++i)
                shorter += m_pLineTable[i] < m_Revealed ? 1 : 0;
            // Ends one step after the longest line is full: lines of 3 and 5 characters finish
            // when m_Revealed reaches 6. Without lines it ends at the first step.
            if (shorter == m_LineCount) {
                FinishTyping();
                break;
            }
        }
    } else {
        while (t >= s) {
            ++m_Revealed;
            t -= s;
            if (m_CurrentLine < m_LineCount && m_Revealed > m_pLineTable[m_CurrentLine]) {
                ++m_CurrentLine;
                m_Revealed = 1;
            }
            if (m_CurrentLine >= m_LineCount) {
                FinishTyping();
                break;
            }
        }
    }
    m_TimeLeft = t;
    return S_OK;
}

HRESULT CAdvText::FinishTyping() {
    // Done before the state is checked, so a call while nothing is typing still enables the links
    // and then returns S_FALSE.
    const HRESULT hr = m_Field.EnableLinks(true);
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (m_TypingState != ADV_TEXT_TYPING) return S_FALSE;
    if (m_LineCount == 0) {
        m_CurrentLine = 0;
        m_Revealed = 0;
    } else {
        // Steps back to the last line, since typing ends with the position one past it. In mode 2
        // the largest count stands for every line in full.
        m_CurrentLine = m_LineCount - 1;
        m_Revealed = m_TypingMode == 2 ? 0xFFFFFFFF : m_pLineTable[m_CurrentLine];
    }
    m_StateFlags |= ADV_TEXT_COMPLETE;
    m_TypingState = ADV_TEXT_DONE;
    return S_OK;
}

HRESULT CAdvText::Draw() {
    // Equal is allowed: an empty text has both at 0, and the test of m_Revealed below returns
    // before a line that does not exist is drawn.
    if (m_CurrentLine > m_LineCount) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    const UINT opacity = m_Opacity < 255 ? m_Opacity : 255;
    if (m_TypingMode == 2) {
        if (m_Revealed == 0) return S_OK;
        for (DWORD i = 0; i < m_LineCount; ++i) {
            const HRESULT hr = DrawTextFieldRange(&m_Field, i, m_Revealed, opacity);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }
    // Lines before the current one are complete, so they are drawn with their full length from the
    // table.
    for (DWORD i = 0; i < m_CurrentLine; ++i) {
        const HRESULT hr = DrawTextFieldRange(&m_Field, i, m_pLineTable[i], opacity);
        if (FAILED(hr)) return hr;
    }
    if (m_Revealed == 0) return S_OK;
    return DrawTextFieldRange(&m_Field, m_CurrentLine, m_Revealed, opacity);
}

// Brings existing text in line with the current position, callbacks and plain setting. The typing
// position is not touched, so it can be called in the middle of a message.
HRESULT CAdvText::RefreshStyle(bool reRender) {
    m_Field.SetPosition(m_X, m_Y);
    if (m_Field.GetLineCount() == 0) return S_OK;
    SAdvTextBaseStyle base{};
    SAdvTextCharStyle chars{};
    HRESULT hr = GetBaseStyle(&base, &chars);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    STextAttrChange change{};
    change.count = 0xFFFFFFFF;
    // Limits the change to the flags and quality, the two values that ApplyPlainRule may override;
    // the other fields filled by the callback are not selected.
    change.mask = TEXT_ATTR_FLAGS | TEXT_ATTR_QUALITY;
    hr = FillStyle(&change.charStyle, &base, &chars);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    ApplyPlainRule(&change.charStyle);
    hr = m_Field.ChangeCharAttributes(&change);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (reRender) {
        hr = UpdateTextField(&m_Field, true);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT GetAdvTextBounds(CAdvText* text, RECT* rect) {
    if (!text || !rect) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CTextField& field = text->GetField();
    const HRESULT hr = GetTextFieldLastCharRect(rect, &field);
    if (FAILED(hr)) return hr;
    // Moves the rectangle from the field's own coordinates by the field's position: a left edge of
    // 20 in a field at x 100 becomes 120. When the call above fails, no shift is made.
    rect->left += field.GetX();
    rect->right += field.GetX();
    rect->top += field.GetY();
    rect->bottom += field.GetY();
    return S_OK;
}
