/*
 * Keeps fonts and device contexts in two tables and hands out their integer keys as GDI handles.
 * Creating a font only records the request; the first metrics or face-name query on a context that
 * has it selected finds a real face, sizes it and fills in the metrics, and that outcome is kept
 * for later queries. Contexts hold shared references to fonts, so a deleted font lasts while it is
 * selected. The public functions take the one lock before they touch the tables, and the internal
 * helpers rely on it being held.
 */
#include "Platform/font/WinFont.h"

#include <ft2build.h>
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Platform/font/FontInternal.h"

namespace Platform::FontInr {

namespace {

// Handle values of their own, apart from brushes, cursors and the desktop's contexts.
constexpr std::uintptr_t STOCK_FONT_KEY = 0x49000000;
constexpr std::uintptr_t FIRST_FONT_KEY = 0x4A000000;
constexpr std::uintptr_t FIRST_DC_KEY = 0x4D000000;
constexpr LONG DEFAULT_CELL = 16;
constexpr LONG MAX_CELL = 1024;  // beyond this one glyph would take megabytes

using FontRef = std::shared_ptr<SFontObject>;

struct SDc {
    FontRef font;
    // The handle SelectObject gives back as the previous font; it can outlive that font's entry in
    // the table.
    std::uintptr_t fontKey = 0;
};

struct SObjects {
    std::unordered_map<std::uintptr_t, FontRef> fonts;
    std::unordered_map<std::uintptr_t, SDc> dcs;
    // Goes up by 4 for each font and is not wound back on deletion, so a stale handle finds
    // nothing instead of a newer font.
    std::uintptr_t nextFont = FIRST_FONT_KEY;
    std::uintptr_t nextDc = FIRST_DC_KEY;
    std::uint64_t nextSerial = 1;
};

// Allocated once and not deleted, so the tables stay usable during static destruction and the
// fonts in them are not torn down at exit.
SObjects& Objects() {
    static auto* objects = new SObjects;
    return *objects;
}

FontRef MakeFont(LONG height, LONG weight, DWORD charSet, DWORD pitchAndFamily, std::u16string face) {
    auto font = std::make_shared<SFontObject>();
    font->height = height;
    font->weight = weight;
    font->charSet = charSet;
    font->pitchAndFamily = pitchAndFamily;
    font->vertical = !face.empty() && face[0] == u'@';
    font->face = std::move(face);
    font->serial = Objects().nextSerial++;
    return font;
}

FontRef StockFont() {
    SObjects& o = Objects();
    auto it = o.fonts.find(STOCK_FONT_KEY);
    if (it == o.fonts.end())
        it = o.fonts
                 .emplace(STOCK_FONT_KEY,
                          MakeFont(DEFAULT_CELL, FW_NORMAL, SHIFTJIS_CHARSET, FIXED_PITCH, u""))
                 .first;
    return it->second;
}

// Rounds to the nearest whole number, halves up, for a >= 0 and b > 0: 7 / 2 gives (14 + 2) / 4 =
// 4.
LONG RoundDiv(std::int64_t a, std::int64_t b) {
    return static_cast<LONG>((2 * a + b) / (2 * b));
}

bool Realise(SFontObject& font) {
    if (font.state == SFontObject::EState::Ready) return true;
    if (font.state == SFontObject::EState::Failed) return false;
    // Set before the work starts, so every early return below leaves the font failed and later
    // calls do not try again.
    font.state = SFontObject::EState::Failed;
    const LONG asked = font.height == 0 ? DEFAULT_CELL : font.height;
    // Bounding the height here also keeps the negation of a negative height below from
    // overflowing.
    if (asked > MAX_CELL || asked < -MAX_CELL) return false;
    const bool bold = font.weight >= FW_SEMIBOLD;
    SFaceMatch match;
    std::u16string_view name = font.face;
    if (font.vertical) name.remove_prefix(1);
    if (!MatchFace(name, bold, font.pitchAndFamily, &match)) return false;
    FT_Face face = match.face->face;

    // The cell is the Windows ascent and descent; fonts without them fall back on hhea, then the em.
    const std::int64_t units = face->units_per_EM;
    std::int64_t winAscent = 0, winDescent = 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF.
    if (os2 && os2->version != 0xFFFF) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    if (winAscent + winDescent <= 0) {
        winAscent = std::max<std::int64_t>(face->ascender, 0);
        winDescent = std::max<std::int64_t>(-static_cast<std::int64_t>(face->descender), 0);
    }
    if (winAscent + winDescent <= 0) {
        winAscent = units;
        winDescent = 0;
    }
    const std::int64_t cellUnits = winAscent + winDescent;
    LONG height, ascent, ppem;
    // With 2048 units per em, ascent 1900 and descent 500, the cell is 2400 units. Height 24 gives
    // an em of 24 * 2048 / 2400 = 20 pixels and an ascent of 19; height -20 fixes the em at 20 and
    // gives a cell of 23.
    if (asked > 0) {
        height = asked;
        ppem = RoundDiv(asked * units, cellUnits);
        ascent = RoundDiv(asked * winAscent, cellUnits);
    } else {
        ppem = -asked;
        height = RoundDiv(ppem * cellUnits, units);
        ascent = RoundDiv(ppem * winAscent, units);
    }
    // A tiny cell can round to an em of 0, and a face whose cell is smaller than its em can pass
    // the limit; the cell height stays as computed.
    ppem = std::clamp<LONG>(ppem, 1, MAX_CELL);
    if (height <= 0 || height > 4 * MAX_CELL) return false;

    // Each font has its own FT_Size, so fonts sharing a face keep separate pixel sizes. It must be
    // activated first, because FT_Set_Pixel_Sizes changes the face's active size.
    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0) return false;
    if (FT_Activate_Size(size) != 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
        // The font does not own the size yet, so its destructor would not release it.
        FT_Done_Size(size);
        return false;
    }
    font.realFace = match.face;
    font.size = size;
    font.ppem = ppem;
    font.embolden = bold && !match.face->bold;
    font.answerName = match.name;

    // The ideographic em box for the quarter turn: the typographic ascent when the typographic
    // box is the em, else the Windows proportion.
    std::int64_t emAscentUnits = winAscent * units / cellUnits;
    // The typographic descender is normally negative, so 880 - (-120) = 1000 fills an em of 1000
    // units.
    if (os2 && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender == units &&
        os2->sTypoAscender > 0)
        emAscentUnits = os2->sTypoAscender;
    // In 64ths of a pixel: an em of 20 pixels with 880 of 1000 units above the baseline gives 1280
    // * 880 / 1000 = 1126, leaving 154 below. Taking the descent as the remainder makes the two
    // add up to the em exactly.
    font.emAscent =
        static_cast<FT_Pos>(RoundDiv(static_cast<std::int64_t>(ppem) * 64 * emAscentUnits, units));
    font.emDescent = static_cast<FT_Pos>(ppem) * 64 - font.emAscent;

    TEXTMETRICW& tm = font.metrics;
    tm = TEXTMETRICW{};
    tm.tmHeight = height;
    tm.tmAscent = ascent;
    tm.tmDescent = height - ascent;
    tm.tmInternalLeading = height - ppem;
    if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        // Only the part of the line gap that the Windows cell does not already cover counts. A gap
        // of 300, a cell of 2400 and an hhea height of 2200 leave 100 units.
        const std::int64_t gap =
            hhea->Line_Gap - (cellUnits - (static_cast<std::int64_t>(hhea->Ascender) - hhea->Descender));
        tm.tmExternalLeading = gap > 0 ? RoundDiv(gap * ppem, units) : 0;
    }
    tm.tmAveCharWidth = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0
                            ? RoundDiv(static_cast<std::int64_t>(os2->xAvgCharWidth) * ppem, units)
                            : ppem / 2;
    tm.tmMaxCharWidth = RoundDiv(static_cast<std::int64_t>(face->max_advance_width) * ppem, units);
    tm.tmWeight = font.embolden ? FW_BOLD : (font.weight == 0 ? FW_NORMAL : font.weight);
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    // The pitch bit comes from the matched face and the family nibble from the request: 0x31 asked
    // on a proportional face reports 0x37.
    tm.tmPitchAndFamily = static_cast<BYTE>((FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR |
                                            TMPF_TRUETYPE | (font.pitchAndFamily & 0xF0));
    tm.tmCharSet = static_cast<BYTE>(font.charSet == DEFAULT_CHARSET ? SHIFTJIS_CHARSET : font.charSet);
    font.state = SFontObject::EState::Ready;
    return true;
}

// The pointer stays good until the context is released; adding other contexts does not move map
// entries.
SDc* FindDc(HDC dc) {
    auto& dcs = Objects().dcs;
    auto it = dcs.find(reinterpret_cast<std::uintptr_t>(dc));
    return it == dcs.end() ? nullptr : &it->second;
}

}  // namespace

// The body runs before the members are destroyed, so the size is released while realFace still
// exists.
SFontObject::~SFontObject() {
    if (size) FT_Done_Size(size);
}

// Call with the lock held, and use the result only while holding it. The size is activated on
// every call because another font on the same face may have been active since.
SFontObject* SelectedFont(HDC dc) {
    SDc* entry = FindDc(dc);
    if (!entry) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    SFontObject& font = *entry->font;
    if (!Realise(font) || FT_Activate_Size(font.size) != 0) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return nullptr;
    }
    return &font;
}

}  // namespace Platform::FontInr

using namespace Platform::FontInr;

// The stock font is not realised here, so a missing face shows up only at the first query.
HDC GetDC(HWND) {
    std::lock_guard lock(Lock());
    SObjects& o = Objects();
    const std::uintptr_t key = o.nextDc;
    o.nextDc += 4;
    o.dcs[key] = SDc{StockFont(), STOCK_FONT_KEY};
    return reinterpret_cast<HDC>(key);
}

int ReleaseDC(HWND, HDC dc) {
    std::lock_guard lock(Lock());
    return Objects().dcs.erase(reinterpret_cast<std::uintptr_t>(dc)) ? 1 : 0;
}

// No face is looked up here: a name that matches nothing still gets a handle, and the failure
// comes when the font is first used.
HFONT CreateFontW(int height, int, int, int, int weight, DWORD, DWORD, DWORD, DWORD charSet, DWORD, DWORD,
                  DWORD, DWORD pitchAndFamily, LPCWSTR face) {
    if (!face) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string name(face);
    // The limit of 31 UTF-16 units includes a leading '@'.
    if (name.size() > LF_FACESIZE - 1) name.resize(LF_FACESIZE - 1);
    std::lock_guard lock(Lock());
    SObjects& o = Objects();
    const std::uintptr_t key = o.nextFont;
    o.nextFont += 4;
    o.fonts.emplace(key, MakeFont(height, weight, charSet, pitchAndFamily, std::move(name)));
    return reinterpret_cast<HFONT>(key);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard lock(Lock());
    SDc* entry = FindDc(dc);
    if (!entry) return nullptr;
    const auto key = reinterpret_cast<std::uintptr_t>(object);
    auto& fonts = Objects().fonts;
    FontRef font;
    if (key == STOCK_FONT_KEY) {
        font = StockFont();
    } else if (auto it = fonts.find(key); it != fonts.end()) {
        font = it->second;
    } else {
        return nullptr;
    }
    const std::uintptr_t previous = entry->fontKey;
    // This may drop the last reference to a deleted font and destroy it, which happens under the
    // lock.
    entry->font = std::move(font);
    entry->fontKey = key;
    return reinterpret_cast<HGDIOBJ>(previous);
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    if (!metrics) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(Lock());
    SFontObject* font = SelectedFont(dc);
    if (!font) return FALSE;
    *metrics = font->metrics;
    return TRUE;
}

// Answers the name of the face actually matched, so the font is realised first. A 7-character name
// with a count of 5 copies 4 characters and returns 5.
int GetTextFaceW(HDC dc, int count, LPWSTR face) {
    std::lock_guard lock(Lock());
    SFontObject* font = SelectedFont(dc);
    if (!font) return 0;
    const std::u16string name = (font->vertical ? u"@" : u"") + font->answerName;
    const int needed = static_cast<int>(name.size()) + 1;
    // Tested before the count, which is ignored when only the size is asked for.
    if (!face) return needed;
    if (count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int copied = std::min(needed - 1, count - 1);
    std::memcpy(face, name.data(), static_cast<size_t>(copied) * sizeof(WCHAR));
    face[copied] = 0;
    return copied + 1;
}

int AddFontResourceExW(LPCWSTR path, DWORD flags, void* reserved) {
    // Accepts 0x10, 0x20 or both. The flags are only checked; registration gets the path alone, as
    // in AddFontResourceW.
    if (reserved || flags == 0 || (flags & ~(FR_PRIVATE | FR_NOT_ENUM)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(Lock());
    return AddFontFile(path);
}

int AddFontResourceW(LPCWSTR path) {
    std::lock_guard lock(Lock());
    return AddFontFile(path);
}

BOOL RemoveFontResourceW(LPCWSTR path) {
    std::lock_guard lock(Lock());
    return RemoveFontFile(path) ? TRUE : FALSE;
}

namespace Platform {

BOOL DeleteFontObject(HGDIOBJ object) {
    const auto key = reinterpret_cast<std::uintptr_t>(object);
    // Contexts start with this font and share it, so its entry must stay; the comparison needs no
    // lock because it reads no table.
    if (key == FontInr::STOCK_FONT_KEY) return FALSE;
    std::lock_guard lock(FontInr::Lock());
    // A context that still holds the font keeps it alive until it selects another.
    return FontInr::Objects().fonts.erase(key) ? TRUE : FALSE;
}

}  // namespace Platform
