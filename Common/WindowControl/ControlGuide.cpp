/*
 * Draws a row of keyboard key icons with labels beside them, showing which keys are bound to which
 * actions. One texture holds the icon picture and an area for labels; LoadControlGuideResources
 * has to fill it before entries can be added. Entries and setters only record their values and
 * raise m_Changed, and the next Draw lets Rebuild look up the bindings and lay out the sprite. The
 * icon table is fixed, and a map from key code to table row, built at the first load, finds the
 * icon for a key.
 */
#include "Common/WindowControl/ControlGuide.h"

#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsCopy.h"
#include "Common/SystemOption/KeyAssign.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/DirectGraphics/PngUtility.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputPlus.h"

namespace {

constexpr const WCHAR* kArchive = u"gd.arc";
constexpr const WCHAR* kImageName = u"ControlGuide.png";

// One drawn part: placed at y offset -12 with height 12 unless the row says otherwise.
SControlGuideIcon Row(LONG key, const WCHAR* name, INT x, INT y, INT width, INT height = 12,
                      INT offsetY = -12) {
    // The advance equals the width, so the next icon follows without a gap. The second part stays
    // at zero size, and IsDrawn leaves it out.
    return {key, name, {{0, offsetY, x, y, width, height, width}, {}}};
}

// Keys are Windows virtual key codes, and most icons sit 16 pixels apart in columns of the
// picture. A key may occur once only: a second row for it makes BuildControlGuideIconMap fail, and
// the whole load with it.
std::vector<SControlGuideIcon> MakeIconTable() {
    static const WCHAR* const kDigits[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
    static const WCHAR* const kLetters[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I",
                                            u"J", u"K", u"L", u"M", u"N", u"O", u"P", u"Q", u"R",
                                            u"S", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z"};
    static const WCHAR* const kPad[] = {u"Num0", u"Num1", u"Num2", u"Num3", u"Num4",
                                        u"Num5", u"Num6", u"Num7", u"Num8", u"Num9"};
    static const WCHAR* const kFunction[] = {u"F1",  u"F2",  u"F3",  u"F4",  u"F5",  u"F6",  u"F7",  u"F8",
                                             u"F9",  u"F10", u"F11", u"F12", u"F13", u"F14", u"F15", u"F16",
                                             u"F17", u"F18", u"F19", u"F20", u"F21", u"F22", u"F23", u"F24"};
    static const INT kDigitWidths[] = {17, 14, 17, 16, 17, 16, 17, 17, 17, 17};
    static const INT kLetterWidths[] = {16, 17, 16, 17, 15, 15, 17, 17, 10, 15, 17, 15, 19,
                                        17, 17, 16, 17, 17, 16, 16, 17, 17, 19, 18, 17, 16};
    std::vector<SControlGuideIcon> rows;
    // The exact number of rows: 10 digits, 26 letters, 22 named keys, 10 pad digits, 5 pad signs,
    // 24 function keys and 13 others.
    rows.reserve(110);
    for (INT d = 0; d < 10; ++d) {
        // Digits share a right edge at 29 in the picture, so a narrower one starts further right:
        // the 1 is 14 wide from 15, the 3 is 16 wide from 13, the others 17 from 12.
        const INT x = d == 1 ? 15 : (d == 3 || d == 5) ? 13 : 12;
        rows.push_back(Row(0x30 + d, kDigits[d], x, 10 + 16 * d, kDigitWidths[d]));
    }
    for (INT l = 0; l < 26; ++l)
        rows.push_back(
            Row(0x41 + l, kLetters[l], 41, 10 + 16 * l, kLetterWidths[l], l == 'Q' - 'A' ? 14 : 12));
    const SControlGuideIcon named[] = {
        Row(0x08, u"Back", 112, 202, 51),      Row(0x09, u"Tab", 112, 26, 39),
        Row(0x0D, u"Enter", 112, 266, 61),     Row(0x10, u"Shift", 112, 58, 55),
        Row(0x11, u"Ctrl", 112, 74, 49),       Row(0x13, u"Pause", 257, 250, 50),
        Row(0x1B, u"Esc", 112, 10, 38),        Row(0x1C, u"Conv", 112, 122, 52),
        Row(0x1D, u"NoConv", 112, 106, 64),    Row(0x20, u"Space", 112, 138, 61),
        Row(0x21, u"PageUp", 112, 282, 52),    Row(0x22, u"PageDown", 112, 298, 53),
        Row(0x23, u"End", 112, 218, 40),       Row(0x24, u"Home", 112, 234, 54),
        Row(0x27, u"→", 12, 171, 20, 10, -11), Row(0x25, u"←", 12, 187, 20, 10, -11),
        Row(0x26, u"↑", 12, 200, 20, 16, -14), Row(0x28, u"↓", 12, 216, 20, 16, -14),
        Row(0x2D, u"Ins", 112, 170, 33),       Row(0x2E, u"Del", 112, 186, 38),
        Row(0x2F, u"Help", 112, 250, 49),      Row(0x5D, u"Apps", 112, 154, 51),
    };
    rows.insert(rows.end(), std::begin(named), std::end(named));
    for (INT n = 0; n < 10; ++n)
        rows.push_back(Row(0x60 + n, kPad[n], 180, 26 + 16 * n, 45));
    const SControlGuideIcon padSigns[] = {
        Row(0x6A, u"Num*", 180, 218, 44),     Row(0x6B, u"Num+", 180, 186, 45),
        Row(0x6D, u"Num-", 180, 202, 40),     Row(0x6E, u"Num.", 180, 250, 39, 13),
        Row(0x6F, u"Num/", 180, 234, 41, 14),
    };
    rows.insert(rows.end(), std::begin(padSigns), std::end(padSigns));
    // F1 is 0x70, so counting from 1 starts at 0x6F. F10 becomes 0x79 at y 154 and, like all names
    // with two digits, is 39 wide instead of 27.
    for (INT n = 1; n <= 24; ++n)
        rows.push_back(Row(0x6F + n, kFunction[n - 1], 66, 10 + 16 * (n - 1), n < 10 ? 27 : 39));
    // The signs are those of a Japanese keyboard layout; other layouts put different characters on
    // these codes.
    const SControlGuideIcon rest[] = {
        Row(0x91, u"ScrlLock", 257, 234, 68),        Row(0xBA, u":", 257, 58, 9, 11, -11),
        Row(0xBB, u";", 257, 43, 9, 11, -11),        Row(0xBC, u",", 257, 107, 9, 13, -11),
        Row(0xBD, u"-", 257, 27, 11, 10, -11),       Row(0xBE, u".", 257, 123, 9, 12, -11),
        Row(0xBF, u"/", 257, 152, 11, 16, -14),      Row(0xC0, u"@", 257, 185, 20, 14, -13),
        Row(0xDB, u"[", 257, 72, 11, 16, -14),       Row(0xDC, u"\uFFE5", 257, 138, 18, 12, -12),
        Row(0xDD, u"]", 257, 88, 11, 16, -14),       Row(0xDE, u"^", 257, 199, 12, 14, -15),
        Row(0xE2, u"\uFF3C", 257, 169, 11, 14, -13),
    };
    rows.insert(rows.end(), std::begin(rest), std::end(rest));
    return rows;
}

// Built at the first use and not changed afterwards, so pointers to its rows, as Rebuild collects
// them, stay valid.
const std::vector<SControlGuideIcon>& IconTable() {
    static const std::vector<SControlGuideIcon> table = MakeIconTable();
    return table;
}

// Built once at the first load; empty until then, and when the build failed.
std::map<LONG, size_t> g_IconMap;
bool g_IconMapBuilt = false;

// Rows with one part and the default icon leave parts at zero size; these take no quad and no
// width.
bool IsDrawn(const SSpritePart& part) {
    return part.width > 0 && part.height > 0;
}

}  // namespace

const SControlGuideIcon* GetControlGuideIcons(size_t* count) {
    if (count) *count = IconTable().size();
    return IconTable().data();
}

// Stands for a key without a picture. Its parts are empty, so it draws nothing and moves nothing
// along, and callers need no null test.
const SControlGuideIcon& GetControlGuideDefaultIcon() {
    static const SControlGuideIcon none{-1, u"", {}};
    return none;
}

// Maps each key to its index in rows. On failure the map is left empty, so no half-built map is
// used. Null rows are accepted with a count of 0 and give an empty map.
HRESULT BuildControlGuideIconMap(const SControlGuideIcon* rows, size_t count, std::map<LONG, size_t>* map) {
    if (!map || (!rows && count)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    map->clear();
    for (size_t i = 0; i < count; ++i) {
        // emplace does not replace an existing key but reports it, which is how a duplicate is
        // noticed.
        if (!map->emplace(rows[i].key, i).second) {
            map->clear();
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : key 0x%02x twice", rows[i].key);
        }
    }
    return S_OK;
}

// The low byte is the key; the device sits in the byte above and is masked off, so 0x0141 finds
// the row of 0x41, the letter A. The stored index counts in IconTable, so the map must be built
// from that same table.
const SControlGuideIcon& FindControlGuideIcon(LONG key) {
    const auto found = g_IconMap.find(key & 0xFF);
    return found == g_IconMap.end() ? GetControlGuideDefaultIcon() : IconTable()[found->second];
}

// The sprite is released before the texture it draws with, and the texture before the image that
// is its source.
void CUserControlGuide::Release() {
    Clear();
    m_Sprite.Release();
    if (m_pVTexture) g_Graphics.ReleaseTexture(m_pVTexture);
    m_pVTexture = nullptr;
    m_Image.Release();
}

// The list ends with a null pointer. It replaces the old entries; if one fails, those added before
// it stay.
HRESULT CUserControlGuide::SetEntries(const SControlGuideEntry* const* entries, CSTexture* labelImage) {
    if (!entries) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    Clear();
    for (; *entries; ++entries) {
        const HRESULT hr = AddEntry(*entries, labelImage);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// The entry is copied, so the caller's record may go away afterwards. A label image given as an
// argument wins over the one in the entry.
HRESULT CUserControlGuide::AddEntry(const SControlGuideEntry* entry, CSTexture* labelImage) {
    if (!entry) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (m_EntryCount >= CONTROL_GUIDE_MAX_ENTRIES)
        return LogHr(E_CONTROL_GUIDE_FULL, SRC_LOC, LOG_ERROR, u"error");
    if (!IsLoaded()) return LogHr(E_CONTROL_GUIDE_NOT_LOADED, SRC_LOC, LOG_ERROR, u"error");
    SControlGuideEntry copy = *entry;
    CSTexture* image = labelImage ? labelImage : copy.labelImage;
    if (image) {
        const RECT source{copy.labelSrcX, copy.labelSrcY, copy.labelSrcX + copy.labelWidth,
                          copy.labelSrcY + copy.labelHeight};
        // Labels are stacked downwards in the label area: after a first label 20 high, the second
        // starts 20 below CONTROL_GUIDE_LABEL_Y.
        const INT y = CONTROL_GUIDE_LABEL_Y + m_UsedLabelHeight;
        // From here on the copy holds what its file lacks: it is kept.
        HRESULT hr = m_Image.ReadPictureAgain();
        if (SUCCEEDED(hr))
            hr = CopyTextureRect(m_Image.GetTexture(), CONTROL_GUIDE_LABEL_X, y, image->GetTexture(), &source);
        if (SUCCEEDED(hr)) hr = m_pVTexture->Upload(true);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        // The copy now points at the label's place in the guide's own texture and forgets the
        // image it came from. The used height grows only here, so a label that failed leaves its
        // place to the next one.
        copy.labelSrcX = CONTROL_GUIDE_LABEL_X;
        copy.labelSrcY = y;
        copy.labelImage = nullptr;
        m_UsedLabelHeight += copy.labelHeight;
    } else {
        // Without an image the label is already in the picture, and the entry counts from the
        // corner of the label area, so only the origin is added.
        copy.labelSrcX += CONTROL_GUIDE_LABEL_X;
        copy.labelSrcY += CONTROL_GUIDE_LABEL_Y;
    }
    m_Entries[m_EntryCount++] = copy;
    m_Changed = true;
    return S_OK;
}

// Label pixels stay in the texture; the next labels are written over them from the top of the
// area.
void CUserControlGuide::Clear() {
    m_EntryCount = 0;
    m_UsedLabelHeight = 0;
    m_Changed = true;
}

// S_FALSE means nothing changed, and it is no failure. It spares the next Draw a rebuild when the
// same values are set every frame.
HRESULT CUserControlGuide::SetPosition(INT x, INT y) {
    if (x == m_X && y == m_Y) return S_FALSE;
    m_X = x;
    m_Y = y;
    m_Changed = true;
    return S_OK;
}

HRESULT CUserControlGuide::SetOpacity(DWORD opacity) {
    const WORD value = static_cast<WORD>(opacity > 255 ? 255 : opacity);
    if (value == m_Opacity) return S_FALSE;
    m_Opacity = value;
    m_Changed = true;
    return S_OK;
}

HRESULT CUserControlGuide::SetAlignment(DWORD alignment) {
    if (alignment > CONTROL_GUIDE_ALIGN_CENTER) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (alignment == m_Alignment) return S_FALSE;
    m_Alignment = alignment;
    m_Changed = true;
    return S_OK;
}

// Works in two passes, because right and centre alignment need the full width before the first
// quad is placed. Both passes must add the same gaps and advances, or the row drifts from its
// anchor. Key bindings are read here and not at each Draw.
void CUserControlGuide::Rebuild() {
    // The icons of each entry: the first keyboard key bound to each of its first four actions.
    const SControlGuideIcon* icons[CONTROL_GUIDE_MAX_ENTRIES][CONTROL_GUIDE_ACTIONS_PER_ENTRY] = {};
    UINT iconCounts[CONTROL_GUIDE_MAX_ENTRIES] = {};
    INT width = 0;
    for (UINT e = 0; e < m_EntryCount; ++e) {
        // Gaps lie between entries, so three entries have two.
        if (e > 0) width += CONTROL_GUIDE_ENTRY_GAP;
        UINT seen = 0;
        // Actions are taken from the lowest bit up: with bits 0, 1 and 3 set, the icons come in
        // that order. An action without a keyboard key still uses up one of the places.
        for (UINT bit = 0; bit < 64 && seen < CONTROL_GUIDE_ACTIONS_PER_ENTRY; ++bit) {
            const ULONGLONG action = 1ull << bit;
            if (!(m_Entries[e].actions & action)) continue;
            ++seen;
            const SControlGuideIcon* icon = &GetControlGuideDefaultIcon();
            // FindNext goes on from the last FindFirst, with the place kept in g_KeyAssignInfo, so
            // no other search may start inside this loop.
            for (const SKeyAssignEntry* a = g_KeyAssignInfo.FindFirst(action); a;
                 a = g_KeyAssignInfo.FindNext()) {
                if ((a->key.code >> 8 & 0xFF) != INPUT_DEVICE_KEYBOARD) continue;
                icon = &FindControlGuideIcon(a->key.code);
                break;
            }
            icons[e][iconCounts[e]++] = icon;
            for (const SSpritePart& part : icon->parts)
                if (IsDrawn(part)) width += part.advance;
        }
        width += m_Entries[e].labelAdvance;
    }
    m_Sprite.Clear();
    m_Sprite.SetTexture(m_pVTexture);
    m_Sprite.SetBlendMode(0);
    INT x = m_X;
    // The position is the row's left end, right end or middle. With x 400 and a width of 200 the
    // row starts at 400, 200 or 300.
    if (m_Alignment == CONTROL_GUIDE_ALIGN_RIGHT) x -= width;
    if (m_Alignment == CONTROL_GUIDE_ALIGN_CENTER) x -= width / 2;
    const INT y = m_Y;
    // A full sprite is logged and the part left out; the loop goes on, so positions are still
    // counted as if it had been drawn.
    const auto add = [&](INT at, INT top, const RECT& source) {
        if (m_Sprite.Add(at, top, &source, m_Opacity) == E_SPRITE_FULL)
            Log(SRC_LOC, LOG_ERROR, u"error : control guide full");
    };
    for (UINT e = 0; e < m_EntryCount; ++e) {
        if (e > 0) x += CONTROL_GUIDE_ENTRY_GAP;
        for (UINT i = 0; i < iconCounts[e]; ++i) {
            for (const SSpritePart& part : icons[e][i]->parts) {
                if (!IsDrawn(part)) continue;
                add(x + part.offsetX, y + part.offsetY, SpritePartToRect(part));
                x += part.advance;
            }
        }
        const SControlGuideEntry& entry = m_Entries[e];
        // The label's own offset moves only its picture. What follows is placed by the advance,
        // whatever the offset or the drawn width.
        add(x + entry.labelX, y + entry.labelY,
            RECT{entry.labelSrcX, entry.labelSrcY, entry.labelSrcX + entry.labelWidth,
                 entry.labelSrcY + entry.labelHeight});
        x += entry.labelAdvance;
    }
    m_Changed = false;
}

// Before the resources are loaded this draws nothing and returns S_FALSE, so callers can draw the
// guide without asking first.
HRESULT CUserControlGuide::Draw(const RECT* clip) {
    if (!IsLoaded()) return S_FALSE;
    if (m_Changed) Rebuild();
    return m_Sprite.Draw(&g_Graphics, clip);
}

// Gives the image its picture back after the load has dropped it. It reads the same archive entry
// as the load, so labels copied in later are not part of what comes back.
HRESULT CUserControlGuide::ReadPictureAgain(CSTexture* texture) {
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, kArchive, kImageName);
    if (SUCCEEDED(hr)) {
        DWORD size[2] = {};
        hr = LoadPngToTextureChecked(texture, size, file.GetHandle(), kImageName, 0, false, nullptr, nullptr);
        file.Close();
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s of %s not read again", kImageName, kArchive);
    return S_OK;
}

// Starts from a released guide, so it can be called again. The icon map survives a release and is
// built once; a failed build leaves the flag unset, and the next load tries again. Any later
// failure releases the guide.
HRESULT LoadControlGuideResources() {
    CUserControlGuide& guide = g_UserControlGuide;
    guide.Release();
    if (!g_IconMapBuilt) {
        size_t count = 0;
        const SControlGuideIcon* rows = GetControlGuideIcons(&count);
        const HRESULT hr = BuildControlGuideIconMap(rows, count, &g_IconMap);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        g_IconMapBuilt = true;
    }
    HRESULT hr = guide.m_Sprite.Create(CONTROL_GUIDE_QUADS);
    // Draw reuses the quads for as long as nothing changes, so they must survive being drawn;
    // Rebuild clears them itself.
    guide.m_Sprite.SetAutoClear(false);
    CPartialFile file;
    if (SUCCEEDED(hr)) hr = OpenDataEntry(&file, kArchive, kImageName);
    if (SUCCEEDED(hr)) {
        DWORD size[2] = {};
        hr = LoadPngToTextureChecked(&guide.m_Image, size, file.GetHandle(), kImageName, 0, true, nullptr,
                                     nullptr);
        file.Close();
    }
    if (SUCCEEDED(hr))
        hr = g_Graphics.CreateTexture(&guide.m_pVTexture, guide.m_Image.GetSize(), 1, 0, false, nullptr);
    if (SUCCEEDED(hr)) hr = guide.m_pVTexture->SetSource(&guide.m_Image);
    if (SUCCEEDED(hr)) hr = guide.m_pVTexture->Upload(true);
    if (FAILED(hr)) {
        guide.Release();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    // The picture can be dropped only after the upload has used it, and the reader is set before
    // that, so there is a way to get it back when AddEntry has to write a label.
    guide.m_Image.SetReader(&guide);
    guide.m_Image.DropPicture();
    guide.m_X = 0;
    guide.m_Y = 0;
    guide.m_Opacity = 255;
    guide.m_Alignment = CONTROL_GUIDE_ALIGN_LEFT;
    // Also raises m_Changed, so the values set directly above reach the sprite at the first Draw.
    guide.Clear();
    return S_OK;
}
