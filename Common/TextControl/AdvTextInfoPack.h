// Everything needed to show the current message again: its records, its attribute buffers, its
// voices, the script file and message number that name it for the already-read flags, the window's
// place and size, face and character effect, and the overrides of text commands. The game's save
// data stores it as an "ATxI" block inside a chunk:
//
//   chunk header; "ATxI", u32 text flags, u32 voice count n (0 to 16), u32 message number,
//   script file (129 UTF-16 units), u32 text mode, u8 mode option, i32 speaker colour category,
//   i32 font override, i32 x 2 window position, i32 x 2 window size, style name (65 units),
//   u32 face, u32 character effect, n x u32 voice ids, CRC-16 of all that (high byte first); then
//   the stream, ruby 1 and 2, hyperlink 1 and 2, font 1 and 2, indent and colour blocks.
//
// Main thread only.
#pragma once

#include "Common/TextControl/TextInfoBuffer.h"
#include "Lib/user/QbtsStream.h"

constexpr DWORD TEXT_PACK_VOICES = 16;
constexpr DWORD TEXT_PACK_SCRIPT_CHARS = 128;
constexpr DWORD TEXT_PACK_STYLE_CHARS = 64;
constexpr DWORD TEXT_PACK_RECORD_LIMIT = 1024;
constexpr INT TEXT_PACK_DEFAULT_X = 0;
constexpr INT TEXT_PACK_DEFAULT_Y = 463;
constexpr HRESULT E_TEXT_PACK_CORRUPT = MakeHr(0x8007049C);
constexpr HRESULT E_TEXT_PACK_NAME_CUT = MakeHr(0x8007007A);

class CAdvTextInfoPack {
public:
    CAdvTextInfoPack();
    virtual ~CAdvTextInfoPack() = default;
    CAdvTextInfoPack(const CAdvTextInfoPack&) = delete;
    CAdvTextInfoPack& operator=(const CAdvTextInfoPack&) = delete;

    // Empties the message: stream, buffers, voices, number, face and effect; the speaker and font
    // overrides back to -1. The display flags, text mode and option, script file, style name and
    // window place and size stay.
    void Reset();
    HRESULT CopyFrom(const CAdvTextInfoPack* other);
    // A failed write answers the Win32 error as an HRESULT.
    HRESULT Write(HANDLE file) const;
    // A wrong tag, a voice count above 16 or a CRC mismatch is E_TEXT_PACK_CORRUPT; the pack then
    // holds what was read so far. The last record fields read back as 0 until SyncTextEnd.
    HRESULT Read(HANDLE file);

    // Keeps the number; a longer name is cut to 128 units and E_TEXT_PACK_NAME_CUT answered.
    HRESULT SetScriptPosition(DWORD messageNumber, const WCHAR* scriptFile);
    // E_INVALIDARG for null or 65 units or more.
    HRESULT SetStyleName(const WCHAR* name);
    // Id 0 is ignored and one held is not added again; E_FAIL with 16 held.
    HRESULT AddVoice(DWORD id);
    DWORD GetVoice(DWORD n) const { return n < m_VoiceCount ? m_Voices[n] : 0; }
    DWORD GetVoiceCount() const { return m_VoiceCount; }
    const DWORD* GetVoices() const { return m_Voices; }
    void ClearVoices() { m_VoiceCount = 0; }
    bool IsAutoNewline() const;
    bool IsNameAllowed() const;
    BYTE GetModeOption() const { return m_ModeOption; }
    void SetHasName(bool hasName);
    bool HasName() const { return (m_TextFlags & 1) != 0; }
    // Set while a message is on display and its page not closed yet.
    void SetMessageOpen(bool open) { m_TextFlags = open ? (m_TextFlags | 2u) : (m_TextFlags & ~2u); }
    bool IsMessageOpen() const { return (m_TextFlags & 2) != 0; }
    // The last record's index, display characters and byte length.
    void SyncTextEnd();
    // Commits the stream and the entries of ruby 2, the indent and the colour buffers.
    HRESULT Mark();

    void SetDisplayFlags(DWORD flags) { m_DisplayFlags = flags; }
    DWORD GetDisplayFlags() const { return m_DisplayFlags; }
    DWORD GetTextFlags() const { return m_TextFlags; }
    DWORD GetMessageNumber() const { return m_MessageNumber; }
    const WCHAR* GetScriptFile() const { return m_ScriptFile; }
    DWORD GetTextMode() const { return m_TextMode; }
    void SetSpeakerCategory(INT category) { m_SpeakerCategory = category; }
    INT GetSpeakerCategory() const { return m_SpeakerCategory; }
    void SetFontOverride(INT font) { m_FontOverride = font; }
    INT GetFontOverride() const { return m_FontOverride; }
    const WCHAR* GetStyleName() const { return m_StyleName; }
    void SetWindowPosition(INT x, INT y) {
        m_WindowX = x;
        m_WindowY = y;
    }
    void SetWindowSize(INT width, INT height) {
        m_WindowWidth = width;
        m_WindowHeight = height;
    }
    POINT GetWindowPosition() const { return POINT{m_WindowX, m_WindowY}; }
    SIZE GetWindowSize() const { return SIZE{m_WindowWidth, m_WindowHeight}; }
    void SetFace(DWORD face) { m_Face = face; }
    DWORD GetFace() const { return m_Face; }
    void SetCharaEffect(DWORD effect) { m_CharaEffect = effect; }
    DWORD GetCharaEffect() const { return m_CharaEffect; }
    WORD GetLastRecordIndex() const { return m_LastRecordIndex; }
    WORD GetLastRecordChars() const { return m_LastRecordChars; }
    DWORD GetLastRecordLength() const { return m_LastRecordLength; }

    CQbtsStream& GetStream() { return m_Stream; }
    const CQbtsStream& GetStream() const { return m_Stream; }
    // The first of each pair goes to the message window with the text; ruby 2 gathers the ruby
    // carried inside the records.
    CTextRubyInfoBuffer& GetRuby1() { return m_Ruby1; }
    CTextRubyInfoBuffer& GetRuby2() { return m_Ruby2; }
    CTextHyperlinkInfoBuffer& GetHyperlink1() { return m_Hyperlink1; }
    CTextHyperlinkInfoBuffer& GetHyperlink2() { return m_Hyperlink2; }
    CTextFontInfoBuffer& GetFont1() { return m_Font1; }
    CTextFontInfoBuffer& GetFont2() { return m_Font2; }
    CTextIndentInfoBuffer& GetIndent() { return m_Indent; }
    CTextCharDefColorInfoBuffer& GetColour() { return m_Colour; }

private:
    DWORD m_DisplayFlags = 0;
    DWORD m_TextFlags = 0;
    DWORD m_Voices[TEXT_PACK_VOICES] = {};
    DWORD m_VoiceCount = 0;
    DWORD m_MessageNumber = 0;
    WCHAR m_ScriptFile[TEXT_PACK_SCRIPT_CHARS + 1] = {};
    DWORD m_TextMode = 0;
    BYTE m_ModeOption = 0;
    INT m_SpeakerCategory = -1;
    INT m_FontOverride = -1;
    WCHAR m_StyleName[TEXT_PACK_STYLE_CHARS + 1] = {};
    INT m_WindowX = TEXT_PACK_DEFAULT_X;
    INT m_WindowY = TEXT_PACK_DEFAULT_Y;
    INT m_WindowWidth = -1;
    INT m_WindowHeight = -1;
    WORD m_LastRecordIndex = 0;
    WORD m_LastRecordChars = 0;
    DWORD m_LastRecordLength = 0;
    CQbtsStream m_Stream;
    CTextRubyInfoBuffer m_Ruby1;
    CTextRubyInfoBuffer m_Ruby2;
    CTextHyperlinkInfoBuffer m_Hyperlink1;
    CTextHyperlinkInfoBuffer m_Hyperlink2;
    CTextFontInfoBuffer m_Font1;
    CTextFontInfoBuffer m_Font2;
    CTextIndentInfoBuffer m_Indent;
    CTextCharDefColorInfoBuffer m_Colour;
    DWORD m_Face = 0;
    DWORD m_CharaEffect = 0;
};
