/*
 * Reads external-character definitions into one database and answers lookups from it. LoadFile
 * opens the file and Parse hands it to ReadDefinitionFile with the kStatements table, whose
 * callbacks pass each statement to SEudcStatements. A font statement records the font and leaves
 * its kind and number in m_Current, so it has to come before the char statements that copy them
 * from there. LookupExternalChar later turns a character into a code and font id through
 * g_EudcDatabase.
 */
#include "Lib/user/compiler/EudcDatabase.h"

#include <new>

#include "Lib/app/File.h"
#include "Lib/app/Log.h"
#include "Lib/user/DefFileFormA.h"

CEudcDatabase g_EudcDatabase;

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);

HRESULT Refuse(const SSrcLoc* location, const WCHAR* message) {
    Log(location, LOG_ERROR, u"%s", message);
    return kCorrupt;
}

// The messages of one kind of block.
struct SBlockTexts {
    const WCHAR* badNumber;
    const WCHAR* badDigest;
    const WCHAR* duplicateFont;
    const WCHAR* emptyPlaceholder;
    const WCHAR* codeTooLarge;
    const WCHAR* duplicatePlaceholder;
};

// Indexed by font kind, as is kCodeLimit, so the order must follow EUDC_SINGLE_BYTE (0) and
// EUDC_DOUBLE_BYTE (1).
constexpr SBlockTexts kTexts[2] = {
    {u"ExternalSingleByteFont : フォントＩＤは 0 ～ 255 の範囲で指定してください。",
     u"ExternalSingleByteFont : MD5 の指定が不正です。",
     u"ExternalSingleByteFont : 既に同じフォントが定義されています。",
     u"char : スクリプトプレースホルダに空の文字列は指定できません。",
     u"char : 文字コードが１バイトの範囲を超えています。",
     u"char : スクリプトプレースホルダが重複しています。"},
    {u"ExternalDoubleByteFont : フォントＩＤは 0 ～ 255 の範囲で指定してください。",
     u"ExternalDoubleByteFont : MD5 の指定が不正です。",
     u"ExternalDoubleByteFont : 既に同じフォントが定義されています。",
     u"char : プレースホルダに空の文字列は指定できません。",
     u"char : 文字コードが２バイトの範囲を超えています。", u"char : プレースホルダが重複しています。"},
};
constexpr const WCHAR* kMsgTextPlaceholder = u"char : テキストプレースホルダが２バイトの範囲を超えています。";
// Exclusive limits by kind: code 0x100 is refused in a single-byte font and accepted in a
// double-byte one.
constexpr DWORD kCodeLimit[2] = {0x100, 0x10000};

}  // namespace

// The statement handlers; every number is checked against its field before it is narrowed.
struct SEudcStatements {
    static HRESULT Font(const SDefArgs& args, BYTE kind, CEudcDatabase* db) {
        const SBlockTexts& texts = kTexts[kind];
        const DWORD number = ParseDefNumber(args.At(1));
        // Tested while still a DWORD: narrowed first, 256 would become font 0.
        if (number >= EUDC_FONT_NUMBERS) return Refuse(SRC_LOC, texts.badNumber);
        SEudcFont font{kind, static_cast<BYTE>(number), {}};
        const std::u16string_view digest = args.At(2);
        // The length is tested first because MD5FromHex gets only a pointer, not the length of the
        // view.
        if (digest.size() != MD5_TEXT_CHARS || FAILED(MD5FromHex(font.digest, digest.data())))
            return Refuse(SRC_LOC, texts.badDigest);
        // Opens the block: Char takes the kind and number of each placeholder from here.
        db->m_Current = SEudcPlaceholder{u"", 0, kind, font.number, 0};
        // Kind and number together identify a font, so single-byte font 5 and double-byte font 5
        // can both exist.
        if (db->FindFont(kind, font.number)) return Refuse(SRC_LOC, texts.duplicateFont);
        try {
            db->m_Fonts.push_back(font);
        } catch (const std::bad_alloc&) {
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
        }
        return S_OK;
    }

    // Single-byte: placeholder, text placeholder, code. Double-byte: placeholder, code, unused.
    static HRESULT Char(const SDefArgs& args, CEudcDatabase* db) {
        // Works in place on m_Current: the kind and number stay from the enclosing font, while the
        // placeholder and both codes are overwritten by each char statement.
        SEudcPlaceholder& entry = db->m_Current;
        const BYTE kind = entry.kind;
        const SBlockTexts& texts = kTexts[kind];
        const bool single = kind == EUDC_SINGLE_BYTE;
        const DWORD textPlaceholder = single ? ParseDefNumber(args.At(2)) : 0;
        const DWORD code = ParseDefNumber(args.At(single ? 3 : 2));
        try {
            entry.scriptPlaceholder = args.At(1);
        } catch (const std::bad_alloc&) {
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
        }
        if (entry.scriptPlaceholder.empty()) return Refuse(SRC_LOC, texts.emptyPlaceholder);
        if (textPlaceholder >= 0x10000) return Refuse(SRC_LOC, kMsgTextPlaceholder);
        if (code >= kCodeLimit[kind]) return Refuse(SRC_LOC, texts.codeTooLarge);
        // The key is the placeholder alone, so one name cannot be used twice even in different
        // fonts or kinds.
        if (db->m_Placeholders.count(entry.scriptPlaceholder))
            return Refuse(SRC_LOC, texts.duplicatePlaceholder);
        entry.textPlaceholder = static_cast<WORD>(textPlaceholder);
        entry.code = static_cast<WORD>(code);
        try {
            // Stores a copy, which leaves m_Current free for the next char statement of the block.
            db->m_Placeholders.emplace(entry.scriptPlaceholder, entry);
        } catch (const std::bad_alloc&) {
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
        }
        return S_OK;
    }
};

namespace {

// The handler signature carries no font kind, so the kind is fixed at compile time, one instance
// for each block keyword.
template <BYTE Kind>
HRESULT OnFont(const SDefArgs& args, DWORD, void* user) {
    return SEudcStatements::Font(args, Kind, static_cast<CEudcDatabase*>(user));
}

HRESULT OnChar(const SDefArgs& args, DWORD, void* user) {
    return SEudcStatements::Char(args, static_cast<CEudcDatabase*>(user));
}

// Constant data, complete before any static object is constructed.
constexpr SDefKeyword kSingleByteBlock[] = {
    {u"char", u"snn", OnChar, nullptr},
    {DEF_END_BLOCK, u"", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
constexpr SDefKeyword kDoubleByteBlock[] = {
    {u"char", u"snn", OnChar, nullptr},
    {DEF_END_BLOCK, u"", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
constexpr SDefKeyword kStatements[] = {
    {u"ExternalSingleByteFont", u"ns", OnFont<EUDC_SINGLE_BYTE>, kSingleByteBlock},
    {u"ExternalDoubleByteFont", u"ns", OnFont<EUDC_DOUBLE_BYTE>, kDoubleByteBlock},
    {DEF_END_BLOCK, u"", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// Clearing comes before opening, so a file that cannot be opened leaves the database empty rather
// than with its former contents.
HRESULT CEudcDatabase::LoadFile(const WCHAR* path, bool compiled) {
    Clear();
    HANDLE file = INVALID_HANDLE_VALUE;
    HRESULT hr = OpenFileHandle(&file, path, true, false, false);
    if (FAILED(hr)) return hr;
    ULONGLONG size = 0;
    hr = GetFileSize64(file, &size);
    // Parse takes a DWORD size: 0xFFFFFFFF bytes still pass, while 0x100000000 would be cut to 0.
    if (SUCCEEDED(hr) && size > 0xFFFFFFFFu) hr = LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    if (SUCCEEDED(hr)) hr = Parse(file, static_cast<DWORD>(size), compiled);
    CloseHandle(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : \"%s\"", path);
    return S_OK;
}

// Resets only the current block; fonts and placeholders already held stay, and new statements are
// checked against them for duplicates.
HRESULT CEudcDatabase::Parse(HANDLE file, DWORD size, bool compiled) {
    m_Current = SEudcPlaceholder{};
    return ReadDefinitionFile(file, size, compiled, kStatements, nullptr, this);
}

void CEudcDatabase::Clear() {
    m_Placeholders.clear();
    m_Fonts.clear();
    m_Current = SEudcPlaceholder{};
}

// The pointer leads into the m_Fonts vector, so adding a font or clearing the database can
// invalidate it.
const SEudcFont* CEudcDatabase::FindFont(BYTE kind, BYTE number) const {
    for (const SEudcFont& font : m_Fonts) {
        if (font.kind == kind && font.number == number) return &font;
    }
    return nullptr;
}

const SEudcPlaceholder* CEudcDatabase::FindPlaceholder(const WCHAR* scriptPlaceholder) const {
    if (!scriptPlaceholder) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    // Map entries do not move when others are added, so the returned pointer holds until Clear.
    const auto it = m_Placeholders.find(scriptPlaceholder);
    return it == m_Placeholders.end() ? nullptr : &it->second;
}

bool LookupExternalChar(WCHAR* character, DWORD* fontId) {
    if (!character || !fontId) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // The lookup needs a terminated string. A zero character gives an empty name, which Char never
    // stores, so the answer is false.
    const WCHAR name[2] = {*character, 0};
    const SEudcPlaceholder* entry = g_EudcDatabase.FindPlaceholder(name);
    if (!entry) return false;
    // For example, a placeholder with code 0x41 in single-byte font 5 gives font id 0x1000005 and
    // character 0x41; in double-byte font 5 the id would be 0x2000005.
    switch (entry->kind) {
        case EUDC_SINGLE_BYTE:
            *fontId = EUDC_SINGLE_BYTE_FONT_ID + entry->number;
            break;
        case EUDC_DOUBLE_BYTE:
            *fontId = EUDC_DOUBLE_BYTE_FONT_ID + entry->number;
            break;
        // Returns before the character is written, so both arguments keep their values.
        default:
            Log(SRC_LOC, LOG_ERROR, u"error : kind %u", entry->kind);
            return false;
    }
    *character = entry->code;
    return true;
}
