// The global font table: text styles name fonts by a 32-bit id, and every font a text field draws
// with is made from this table. An id's top byte is its kind: 0 a system face, 1 a single-byte
// and 2 a double-byte external-character font, whose file in the data folder is registered for
// this process only after its MD5 digest, computed from the file, matches the one the
// external-character definition gives. The table is built and changed on the main thread;
// CreateFontById only reads it and may run on any thread while it is not being changed.
#pragma once

#include <map>

#include "Lib/app/MD5.h"
#include "Platform/font/WinFont.h"

// Some fonts are missing: start-up warns and goes on.
constexpr HRESULT E_FONT_TABLE_PARTIAL = MakeHr(0x80040202);
constexpr HRESULT E_FONT_ID_TAKEN = MakeHr(0x80071392);

constexpr DWORD FONT_ID_LIMIT = 0x3000000;  // ids from here on are invalid
constexpr DWORD FONT_ID_LIST_END = 0xFFFFFFFF;
constexpr DWORD FONT_KIND_SYSTEM = 0;
constexpr DWORD FONT_PATH_CHARS = 260;

constexpr DWORD FontKindOf(DWORD id) {
    return id >> 24;
}

struct SFontEntry {
    DWORD id;
    WCHAR face[LF_FACESIZE];
    WCHAR file[FONT_PATH_CHARS];  // the font file of an external font, else empty
    DWORD charset;
    DWORD pitchAndFamily;
};

class CFontTable {
public:
    CFontTable() = default;
    // Removes the private fonts.
    virtual ~CFontTable();
    CFontTable(const CFontTable&) = delete;
    CFontTable& operator=(const CFontTable&) = delete;

    // Adds the entry; an external font's file must have the digest and is registered for this
    // process. E_INVALIDARG for a null entry or an id from FONT_ID_LIMIT on, E_FONT_ID_TAKEN
    // (logged) for an id already in the table, CheckFontFileDigest's answer for the file, and
    // E_FONT_TABLE_PARTIAL when the file can't be registered or a face other than the entry's is
    // selected for it. A system face that is replaced by a substitute is added with a warning.
    HRESULT AddFont(const SFontEntry* entry, const BYTE* digest);
    const SFontEntry* Find(DWORD id) const;
    // Unregisters the file of every external font and empties the table.
    void RemovePrivateFonts();

    size_t GetCount() const { return m_Entries.size(); }

private:
    std::map<DWORD, SFontEntry> m_Entries;
};

extern CFontTable g_FontTable;

// Rebuilds the global table from the program's font list, the external fonts' files taken from
// the folder. A list row of an external font that the external-character definition does not
// define ends the list there. E_FONT_TABLE_PARTIAL when some font could not be registered (the
// others are), another failure (a file altered or missing) at once.
HRESULT BuildFontTable(const WCHAR* dataFolder);
// Removes the registered private fonts and empties the table.
void ReleaseFontTable();

// A font of the table's entry with the cell height and weight; vertical takes the '@' form of the
// face, which must then leave room for the '@' in LF_FACESIZE. Null (logged) for an unknown id or
// a font that can't be made. The caller deletes it.
HFONT CreateFontById(DWORD id, int height, bool vertical, int weight);

// 0 when the MD5 of the whole file is the expected digest, 0x8007049C when it is not;
// E_INVALIDARG for a null argument, the file's open or read failure, E_FAIL when no digest can be
// made.
HRESULT CheckFontFileDigest(const WCHAR* path, const BYTE* digest);

// Owns one font and deletes it when it goes.
class CPrivateFont {
public:
    explicit CPrivateFont(HFONT font = nullptr) : m_Font(font) {}
    virtual ~CPrivateFont();
    CPrivateFont(const CPrivateFont&) = delete;
    CPrivateFont& operator=(const CPrivateFont&) = delete;

    HFONT Get() const { return m_Font; }

private:
    HFONT m_Font;
};
