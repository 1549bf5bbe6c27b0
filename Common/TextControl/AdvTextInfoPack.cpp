/*
 * Holds one message with its attribute buffers and moves it between memory and a save file. Write
 * packs the plain fields into a byte block, covers it and the voice ids with a CRC, then lets the
 * stream and the attribute buffers write themselves in a fixed order. Read follows the same order
 * and must change together with it. The last-record fields are derived from the stream rather than
 * stored, so SyncTextEnd has to run after a Read or after records change. A failure part way
 * through CopyFrom or Read leaves a mix of old and new content.
 */
#include "Common/TextControl/AdvTextInfoPack.h"

#include <algorithm>
#include <cstring>

#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"

namespace {

constexpr char kMagic[4] = {'A', 'T', 'x', 'I'};
// Fields 2 to 14 of the block.
constexpr DWORD kFieldBytes = 4 + 4 + 4 + (TEXT_PACK_SCRIPT_CHARS + 1) * 2 + 4 + 1 + 4 + 4 + 8 + 8 +
                              (TEXT_PACK_STYLE_CHARS + 1) * 2 + 4 + 4;

// Called after a file call has failed. A last error of 0 would turn into S_OK and report the
// failure as success, so E_FAIL takes its place.
HRESULT LastErrorHr() {
    const HRESULT hr = HResultFromLastError();
    return hr == S_OK ? E_FAIL : hr;
}

// A cursor that copies values to or from a byte block with no padding between them. It has no end
// check: the sizes passed through one cursor must add up to the block's size, which for the field
// block is 437 bytes.
class CBytes {
public:
    explicit CBytes(BYTE* p) : m_p(p) {}
    template <typename T>
    void Put(const T& v) {
        std::memcpy(m_p, &v, sizeof v);
        m_p += sizeof v;
    }
    template <typename T>
    void Get(T* v) {
        std::memcpy(v, m_p, sizeof *v);
        m_p += sizeof *v;
    }

private:
    BYTE* m_p;
};

// Copies at most `units` units and the terminator; false when the name was cut.
bool CopyName(WCHAR* out, size_t units, const WCHAR* name) {
    // With 128 units and a 130-unit name the loop stops at n = 128, where name[128] is not the
    // terminator, so the name counts as cut. A name of exactly 128 units is whole.
    size_t n = 0;
    while (n < units && name[n]) {
        out[n] = name[n];
        ++n;
    }
    const bool whole = name[n] == 0;
    // Clears the rest of the array as well as the terminator, so nothing of a longer earlier name
    // reaches the file, which stores the arrays in full. The output needs units + 1 places.
    std::fill(out + n, out + units + 1, u'\0');
    return whole;
}

}  // namespace

CAdvTextInfoPack::CAdvTextInfoPack() : m_Stream(TEXT_PACK_RECORD_LIMIT) {}

// Setting the text flags to 0 drops both the name bit and the message-open bit. Voice ids stay in
// the array, but the count of 0 hides them from GetVoice and AddVoice.
void CAdvTextInfoPack::Reset() {
    m_Stream.Clear();
    m_Ruby1.Clear();
    m_Ruby2.Clear();
    m_Hyperlink1.Clear();
    m_Hyperlink2.Clear();
    m_Font1.Clear();
    m_Font2.Clear();
    m_Indent.Clear();
    m_Colour.Clear();
    m_LastRecordIndex = 0;
    m_LastRecordChars = 0;
    m_LastRecordLength = 0;
    // Runs after the stream is cleared, since it works out the last-record fields from the
    // stream's present content.
    SyncTextEnd();
    m_TextFlags = 0;
    m_VoiceCount = 0;
    m_MessageNumber = 0;
    m_Face = 0;
    m_CharaEffect = 0;
    m_SpeakerCategory = -1;
    m_FontOverride = -1;
}

HRESULT CAdvTextInfoPack::CopyFrom(const CAdvTextInfoPack* other) {
    // Copying a pack onto itself is refused as an error, not treated as a successful no-op.
    if (!other || other == this) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // The display flags are carried over here although Write does not store them, so a copy in
    // memory holds more than a saved pack.
    m_DisplayFlags = other->m_DisplayFlags;
    m_TextFlags = other->m_TextFlags;
    m_VoiceCount = other->m_VoiceCount;
    std::copy(std::begin(other->m_Voices), std::end(other->m_Voices), m_Voices);
    m_MessageNumber = other->m_MessageNumber;
    std::copy(std::begin(other->m_ScriptFile), std::end(other->m_ScriptFile), m_ScriptFile);
    m_SpeakerCategory = other->m_SpeakerCategory;
    m_FontOverride = other->m_FontOverride;
    m_TextMode = other->m_TextMode;
    m_ModeOption = other->m_ModeOption;
    m_WindowX = other->m_WindowX;
    m_WindowY = other->m_WindowY;
    m_WindowWidth = other->m_WindowWidth;
    m_WindowHeight = other->m_WindowHeight;
    std::copy(std::begin(other->m_StyleName), std::end(other->m_StyleName), m_StyleName);
    m_LastRecordIndex = other->m_LastRecordIndex;
    m_LastRecordChars = other->m_LastRecordChars;
    m_LastRecordLength = other->m_LastRecordLength;
    m_Face = other->m_Face;
    m_CharaEffect = other->m_CharaEffect;
    // The plain fields are already replaced at this point. The first failing copy skips the ones
    // after it, and nothing is rolled back.
    HRESULT hr = m_Stream.CopyFrom(&other->m_Stream);
    if (SUCCEEDED(hr)) hr = m_Ruby1.CopyFrom(&other->m_Ruby1);
    if (SUCCEEDED(hr)) hr = m_Ruby2.CopyFrom(&other->m_Ruby2);
    if (SUCCEEDED(hr)) hr = m_Hyperlink1.CopyFrom(&other->m_Hyperlink1);
    if (SUCCEEDED(hr)) hr = m_Hyperlink2.CopyFrom(&other->m_Hyperlink2);
    if (SUCCEEDED(hr)) hr = m_Font1.CopyFrom(&other->m_Font1);
    if (SUCCEEDED(hr)) hr = m_Font2.CopyFrom(&other->m_Font2);
    if (SUCCEEDED(hr)) hr = m_Indent.CopyFrom(&other->m_Indent);
    if (SUCCEEDED(hr)) hr = m_Colour.CopyFrom(&other->m_Colour);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CAdvTextInfoPack::Write(HANDLE file) const {
    CDataChunk chunk;
    HRESULT hr = chunk.Begin(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : chunk");
    // The order of the Put calls is the file layout. A new field needs its Put here, its Get at
    // the same place in Read, and its size in kFieldBytes.
    BYTE fields[kFieldBytes];
    CBytes out(fields);
    out.Put(m_TextFlags);
    out.Put(m_VoiceCount);
    out.Put(m_MessageNumber);
    out.Put(m_ScriptFile);
    out.Put(m_TextMode);
    out.Put(m_ModeOption);
    out.Put(m_SpeakerCategory);
    out.Put(m_FontOverride);
    out.Put(m_WindowX);
    out.Put(m_WindowY);
    out.Put(m_WindowWidth);
    out.Put(m_WindowHeight);
    out.Put(m_StyleName);
    out.Put(m_Face);
    out.Put(m_CharaEffect);
    WORD crc = Crc16Init();
    // One running CRC goes through tag, fields and voices. Only the ids in use are written: 3
    // voices add 12 bytes, and Read takes that length from the stored count.
    if (!WriteFileCrc(file, kMagic, sizeof kMagic, &crc) || !WriteFileCrc(file, fields, kFieldBytes, &crc) ||
        !WriteFileCrc(file, m_Voices, m_VoiceCount * sizeof(DWORD), &crc)) {
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error : fields");
    }
    // High byte first, so that Read can run these two bytes through the same CRC and end at 0.
    // They are written with no CRC pointer because they are not part of the sum.
    const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    if (!WriteFileCrc(file, stored, sizeof stored, nullptr))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
    hr = m_Stream.Write(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : stream");
    // Braced initialisers are evaluated from left to right, so this list is also the order of the
    // blocks in the file. All eight writes have run by the time the loop below looks at their
    // results, and it reports the first that failed.
    const struct {
        HRESULT hr;
        const WCHAR* step;
    } blocks[] = {
        {m_Ruby1.Write(file, nullptr), u"ruby 1"},      {m_Ruby2.Write(file, nullptr), u"ruby 2"},
        {m_Hyperlink1.Write(file, nullptr), u"link 1"}, {m_Hyperlink2.Write(file, nullptr), u"link 2"},
        {m_Font1.Write(file, nullptr), u"font 1"},      {m_Font2.Write(file, nullptr), u"font 2"},
        {m_Indent.Write(file, nullptr), u"indent"},     {m_Colour.Write(file, nullptr), u"colour"},
    };
    for (const auto& block : blocks) {
        if (FAILED(block.hr)) return LogHr(block.hr, SRC_LOC, LOG_ERROR, u"error : %s", block.step);
    }
    hr = chunk.End();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : chunk end");
    return S_OK;
}

// The members are filled before the CRC is known to match, so a caller must not use the pack after
// a failure without resetting or refilling it. The display flags are not in the file and keep
// their value.
HRESULT CAdvTextInfoPack::Read(HANDLE file) {
    DWORD length = 0;
    HRESULT hr = ReadChunkHeader(file, &length);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : chunk");
    WORD crc = Crc16Init();
    char magic[4] = {};
    if (!ReadFileCrc(file, magic, sizeof magic, &crc))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        return LogHr(E_TEXT_PACK_CORRUPT, SRC_LOC, LOG_ERROR, u"error : not a message pack");
    BYTE fields[kFieldBytes];
    if (!ReadFileCrc(file, fields, kFieldBytes, &crc))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
    CBytes in(fields);
    in.Get(&m_TextFlags);
    // Read into a local first: the count sizes the read into m_Voices, which has 16 places. A
    // stored 17 is refused before it reaches m_VoiceCount or the array.
    DWORD voices = 0;
    in.Get(&voices);
    if (voices > TEXT_PACK_VOICES)
        return LogHr(E_TEXT_PACK_CORRUPT, SRC_LOC, LOG_ERROR, u"error : %u voices", voices);
    m_VoiceCount = voices;
    in.Get(&m_MessageNumber);
    in.Get(&m_ScriptFile);
    in.Get(&m_TextMode);
    in.Get(&m_ModeOption);
    in.Get(&m_SpeakerCategory);
    in.Get(&m_FontOverride);
    in.Get(&m_WindowX);
    in.Get(&m_WindowY);
    in.Get(&m_WindowWidth);
    in.Get(&m_WindowHeight);
    in.Get(&m_StyleName);
    in.Get(&m_Face);
    in.Get(&m_CharaEffect);
    // A stored name is used only up to its field's end.
    m_ScriptFile[TEXT_PACK_SCRIPT_CHARS] = 0;
    m_StyleName[TEXT_PACK_STYLE_CHARS] = 0;
    BYTE stored[2] = {};
    if (!ReadFileCrc(file, m_Voices, voices * sizeof(DWORD), &crc) ||
        !ReadFileCrc(file, stored, sizeof stored, &crc))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
    // The stored CRC bytes went through the sum too, so a matching block leaves exactly 0 and no
    // separate comparison is needed.
    if (crc != 0) return LogHr(E_TEXT_PACK_CORRUPT, SRC_LOC, LOG_ERROR, u"error : CRC");
    m_Stream.Clear();
    hr = m_Stream.Read(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : stream");
    // From here the order must match the list in Write: both rubies, both links, both fonts,
    // indent, colour.
    CTextRubyInfoBuffer* rubies[] = {&m_Ruby1, &m_Ruby2};
    for (CTextRubyInfoBuffer* ruby : rubies) {
        hr = ruby->Read(file, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : ruby");
    }
    CTextHyperlinkInfoBuffer* links[] = {&m_Hyperlink1, &m_Hyperlink2};
    for (CTextHyperlinkInfoBuffer* link : links) {
        hr = link->Read(file, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : link");
    }
    CTextFontInfoBuffer* fonts[] = {&m_Font1, &m_Font2};
    for (CTextFontInfoBuffer* font : fonts) {
        hr = font->Read(file, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : font");
    }
    hr = m_Indent.Read(file, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : indent");
    hr = m_Colour.Read(file, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : colour");
    // These are not in the file, and the old values would describe the previous message's stream.
    m_LastRecordIndex = 0;
    m_LastRecordChars = 0;
    m_LastRecordLength = 0;
    return S_OK;
}

// The number is set before the name is copied, so both are updated even when the answer is
// E_TEXT_PACK_NAME_CUT; the caller then holds a shortened name.
HRESULT CAdvTextInfoPack::SetScriptPosition(DWORD messageNumber, const WCHAR* scriptFile) {
    if (!scriptFile) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    m_MessageNumber = messageNumber;
    if (!CopyName(m_ScriptFile, TEXT_PACK_SCRIPT_CHARS, scriptFile))
        return LogHr(E_TEXT_PACK_NAME_CUT, SRC_LOC, LOG_ERROR, u"error : script name cut");
    return S_OK;
}

HRESULT CAdvTextInfoPack::SetStyleName(const WCHAR* name) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Measured before anything is copied, so a refused name leaves the old style in place. The
    // count stops at 65: a 64-unit name ends at n = 64 and is accepted, a longer one reaches 65
    // and is refused.
    size_t n = 0;
    while (n <= TEXT_PACK_STYLE_CHARS && name[n])
        ++n;
    if (n > TEXT_PACK_STYLE_CHARS)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : style name too long");
    CopyName(m_StyleName, TEXT_PACK_STYLE_CHARS, name);
    return S_OK;
}

HRESULT CAdvTextInfoPack::AddVoice(DWORD id) {
    if (id == 0) return S_OK;
    // Tested before the search for duplicates, so with 16 ids held even a repeated id answers
    // E_FAIL.
    if (m_VoiceCount >= TEXT_PACK_VOICES)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : voice %u past %u", id, TEXT_PACK_VOICES);
    if (std::find(m_Voices, m_Voices + m_VoiceCount, id) != m_Voices + m_VoiceCount) return S_OK;
    m_Voices[m_VoiceCount++] = id;
    return S_OK;
}

// The low four bits of the text mode select the mode, and bit 0x20 counts only in mode 2. So 0x00
// and 0x22 give true, while 0x02 and 0x21 give false.
bool CAdvTextInfoPack::IsAutoNewline() const {
    const DWORD mode = m_TextMode & 0xF;
    return mode == 0 || (mode == 2 && (m_TextMode & 0x20));
}

// Same scheme as IsAutoNewline with bit 0x40: 0x42 allows a name, 0x22 does not.
bool CAdvTextInfoPack::IsNameAllowed() const {
    const DWORD mode = m_TextMode & 0xF;
    return mode == 0 || (mode == 2 && (m_TextMode & 0x40));
}

// Touches bit 0 only, so the message-open state in bit 1 survives.
void CAdvTextInfoPack::SetHasName(bool hasName) {
    if (hasName) {
        m_TextFlags |= 1;
    } else {
        m_TextFlags &= ~1u;
    }
}

// Records have no index, so the last one is found by walking over the lengths of those before it.
// An empty stream leaves all three fields at 0, which makes index 0 ambiguous unless the record
// count is checked too.
void CAdvTextInfoPack::SyncTextEnd() {
    const DWORD count = m_Stream.GetRecordCount();
    const BYTE* buffer = m_Stream.GetBuffer();
    m_LastRecordIndex = static_cast<WORD>(count ? count - 1 : 0);
    m_LastRecordChars = 0;
    m_LastRecordLength = 0;
    if (!buffer || count == 0) return;
    // The first record starts 4 bytes into the buffer. With record lengths 6 and 10, the first is
    // at offset 4 and the second at 4 + 4 + 6 = 14, where the length 10 is read.
    const BYTE* record = buffer + sizeof(DWORD);
    for (DWORD i = 0; i + 1 < count; ++i) {
        DWORD length;
        std::memcpy(&length, record, sizeof length);
        record += sizeof(DWORD) + length;
    }
    std::memcpy(&m_LastRecordLength, record, sizeof m_LastRecordLength);
    // The counter is given the record from its length prefix on, not from its first data byte.
    m_LastRecordChars = static_cast<WORD>(CountQbtsRecordChars(record));
}

// Stops at the first failure, and the parts committed before it stay committed.
HRESULT CAdvTextInfoPack::Mark() {
    HRESULT hr = m_Stream.Mark();
    if (SUCCEEDED(hr)) hr = m_Ruby2.CommitAll();
    if (SUCCEEDED(hr)) hr = m_Indent.CommitAll();
    if (SUCCEEDED(hr)) hr = m_Colour.CommitAll();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}
