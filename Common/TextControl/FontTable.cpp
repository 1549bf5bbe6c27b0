/*
 * Keeps the table of fonts the program can create by id. BuildFontTable goes through a fixed list
 * and hands each row to AddFont, which checks an external font's file against the digest in the
 * external-character database, registers it with Windows and confirms that the system really
 * selects the requested face. CreateFontById then makes GDI fonts from the stored entries. The
 * external-character database must be loaded before the table is built, or the external rows have
 * no digest to check against.
 */
#include "Common/TextControl/FontTable.h"

#include <cstring>
#include <new>
#include <string_view>

#include "Common/Utilitys/StringUtility.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"
#include "Lib/user/compiler/EudcDatabase.h"

CFontTable g_FontTable;

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);

struct SFontListRow {
    DWORD id;
    const WCHAR* face;
    const WCHAR* file;  // null for a system face
    DWORD charset;
    DWORD pitchAndFamily;
};

// The program's fonts. The external fonts come last: a game whose external-character definition
// lacks one ends the list there.
constexpr SFontListRow kFontList[] = {
    {0, u"ＭＳ ゴシック", nullptr, SHIFTJIS_CHARSET, FIXED_PITCH},
    {1, u"ＭＳ Ｐゴシック", nullptr, SHIFTJIS_CHARSET, VARIABLE_PITCH},
    {2, u"ＭＳ 明朝", nullptr, SHIFTJIS_CHARSET, FIXED_PITCH},
    {3, u"ＭＳ Ｐ明朝", nullptr, SHIFTJIS_CHARSET, VARIABLE_PITCH},
    {EUDC_SINGLE_BYTE_FONT_ID, u"TalvonexGaijiS0", u"gaiji_s0.ttf", ANSI_CHARSET, FIXED_PITCH},
    {EUDC_DOUBLE_BYTE_FONT_ID, u"TalvonexGaijiD0", u"gaiji_d0.ttf", SHIFTJIS_CHARSET, FIXED_PITCH},
    {FONT_ID_LIST_END, nullptr, nullptr, 0, 0},
};

// Answers E_FONT_TABLE_PARTIAL whatever the system error was, which lets BuildFontTable go on to
// the next font.
HRESULT LogLastError(const SSrcLoc* location) {
    Log(location, LOG_ERROR, u"error : code=%u", GetLastError());
    return E_FONT_TABLE_PARTIAL;
}

// The face the system selects for the entry, as a font of cell height 10 on the screen.
HRESULT InrSelectedFace(const SFontEntry& entry, WCHAR face[LF_FACESIZE]) {
    HDC dc = GetDC(nullptr);
    if (!dc) return LogLastError(SRC_LOC);
    HRESULT hr = S_OK;
    HFONT font = CreateFontW(10, 0, 0, 0, FW_DONTCARE, 0, 0, 0, entry.charset, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, entry.pitchAndFamily, entry.face);
    if (!font) {
        hr = LogLastError(SRC_LOC);
    } else {
        // GDI reports the face only for a font selected into a device context. The previous font
        // goes back before the deletion, because a selected font must not be deleted.
        HGDIOBJ previous = SelectObject(dc, font);
        if (GetTextFaceW(dc, LF_FACESIZE, face) == 0) hr = LogLastError(SRC_LOC);
        SelectObject(dc, previous);
        DeleteObject(font);
    }
    ReleaseDC(nullptr, dc);
    return hr;
}

}  // namespace

CFontTable::~CFontTable() {
    RemovePrivateFonts();
}

// An id can be added once; a second entry is refused, not replaced. The digest is used only for
// external fonts and may be null for system ones.
HRESULT CFontTable::AddFont(const SFontEntry* entry, const BYTE* digest) {
    if (!entry || entry->id >= FONT_ID_LIMIT) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (m_Entries.count(entry->id))
        return LogHr(E_FONT_ID_TAKEN, SRC_LOC, LOG_ERROR, u"error : id=0x%08x", entry->id);
    const bool external = FontKindOf(entry->id) != FONT_KIND_SYSTEM;
    if (external) {
        // Checked before Windows is given the file, so a file that does not match is never
        // registered.
        const HRESULT checked = CheckFontFileDigest(entry->file, digest);
        if (FAILED(checked)) return LogHr(checked, SRC_LOC, LOG_ERROR, u"error : \"%s\"", entry->file);
        // Registration has to come before the face check below, since GDI can only select a face
        // it knows. FR_PRIVATE keeps the font to this process.
        if (AddFontResourceExW(entry->file, FR_PRIVATE, nullptr) < 1) return LogLastError(SRC_LOC);
    }
    WCHAR face[LF_FACESIZE] = {};
    HRESULT hr = InrSelectedFace(*entry, face);
    // CreateFontW does not fail for an unknown face but picks a near match, so only comparing
    // names shows a substitution. A system font is accepted with its substitute, while an external
    // one fails because its own glyphs are needed.
    if (SUCCEEDED(hr) && std::u16string_view(face) != std::u16string_view(entry->face)) {
        Log(SRC_LOC, LOG_REPORT, u"異なるフォントが選択されました\nid=0x%08x\nrequest=\"%s\"\nresult =\"%s\"",
            entry->id, entry->face, face);
        if (external) {
            hr = E_FONT_TABLE_PARTIAL;
        } else {
            Log(SRC_LOC, LOG_WARNING, u"標準フォントは代替フォントを使用します。");
        }
    }
    if (SUCCEEDED(hr)) {
        try {
            m_Entries.emplace(entry->id, *entry);
        } catch (const std::bad_alloc&) {
            // E_FAIL, unlike E_FONT_TABLE_PARTIAL, makes BuildFontTable stop.
            hr = LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
        }
    }
    if (FAILED(hr) && external) RemoveFontResourceW(entry->file);
    return hr;
}

const SFontEntry* CFontTable::Find(DWORD id) const {
    const auto it = m_Entries.find(id);
    return it == m_Entries.end() ? nullptr : &it->second;
}

void CFontTable::RemovePrivateFonts() {
    for (const auto& [id, entry] : m_Entries) {
        if (FontKindOf(id) != FONT_KIND_SYSTEM) RemoveFontResourceW(entry.file);
    }
    m_Entries.clear();
}

HRESULT BuildFontTable(const WCHAR* dataFolder) {
    if (!dataFolder) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Starting from an empty table lets the function run again without E_FONT_ID_TAKEN for each
    // font.
    g_FontTable.RemovePrivateFonts();
    HRESULT result = S_OK;
    for (const SFontListRow* row = kFontList; row->id != FONT_ID_LIST_END; ++row) {
        const DWORD kind = FontKindOf(row->id);
        const BYTE* digest = nullptr;
        if (kind > 2) {
            Log(SRC_LOC, LOG_ERROR, u"error : id=0x%08x", row->id);
            break;
        }
        if (kind != FONT_KIND_SYSTEM) {
            // External kinds 1 and 2 become database indexes 0 and 1, and the low byte of the id
            // selects the font within that group.
            const SEudcFont* font =
                g_EudcDatabase.FindFont(static_cast<BYTE>(kind - 1), static_cast<BYTE>(row->id & 0xFF));
            if (!font) {
                Log(SRC_LOC, LOG_WARNING, u"external font not defined : id=0x%08x", row->id);
                break;
            }
            // Points into the database, which must therefore stay unchanged until AddFont returns.
            digest = font->digest;
        }
        SFontEntry entry{row->id, {}, {}, row->charset, row->pitchAndFamily};
        FormatString(entry.face, LF_FACESIZE, u"%s", row->face);
        // As with the definition file, the folder must already end with a separator. System fonts
        // keep an empty file name.
        HRESULT hr =
            row->file ? FormatString(entry.file, FONT_PATH_CHARS, u"%s%s", dataFolder, row->file) : S_OK;
        if (SUCCEEDED(hr)) hr = g_FontTable.AddFont(&entry, digest);
        if (FAILED(hr)) {
            Log(SRC_LOC, LOG_ERROR, u"フォントの登録に失敗 : id=0x%08x, face=\"%s\", code=0x%08x", entry.id,
                entry.face, hr);
            // A partial failure is remembered and the next row is tried. Other errors, such as a
            // digest mismatch, end the build at once, with the fonts added so far left in the
            // table.
            if (hr != E_FONT_TABLE_PARTIAL) return hr;
            result = hr;
        }
    }
    // A list cut short still reports the fonts that failed before the cut.
    return result;
}

void ReleaseFontTable() {
    g_FontTable.RemovePrivateFonts();
}

// The caller owns the returned font and must delete it; null means failure, already logged.
HFONT CreateFontById(DWORD id, int height, bool vertical, int weight) {
    const SFontEntry* entry = g_FontTable.Find(id);
    if (!entry) {
        Log(SRC_LOC, LOG_ERROR, u"not found : face=0x%08x", id);
        return nullptr;
    }
    WCHAR face[LF_FACESIZE];
    HFONT font = nullptr;
    // Windows names the variant of a face for vertical writing with a leading "@". That takes one
    // of the 31 usable characters, so a 31-character face fits horizontally but is refused
    // vertically and ends in the null result below.
    if (FormatString(face, LF_FACESIZE, vertical ? u"@%s" : u"%s", entry->face) == S_OK) {
        font = CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, entry->charset, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, entry->pitchAndFamily, face);
    }
    if (!font) Log(SRC_LOC, LOG_ERROR, u"font create failed : face=0x%08x, v=%s", id, YesNoText(vertical));
    return font;
}

HRESULT CheckFontFileDigest(const WCHAR* path, const BYTE* digest) {
    if (!path || !digest) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CRWFile file;
    HRESULT hr = file.Open(path, true, false, false);
    // Open and read errors go back unlogged, since AddFont logs them with the file name.
    if (FAILED(hr)) return hr;
    // The whole file counts, its last piece short of 1024 bytes included.
    BYTE actual[MD5_DIGEST_SIZE];
    hr = file.CalcMD5(actual);
    if (FAILED(hr)) return hr;
    if (std::memcmp(actual, digest, MD5_DIGEST_SIZE) != 0)
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : digest of \"%s\"", path);
    return S_OK;
}

CPrivateFont::~CPrivateFont() {
    // The object owns its font, which must no longer be selected into a device context at this
    // point.
    if (m_Font) DeleteObject(m_Font);
}
