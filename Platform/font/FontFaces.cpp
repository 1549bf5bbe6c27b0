/*
 * Turns a face name into an open FreeType face and keeps the font files a program registers for
 * itself. MatchFace tries the fixed table, then the registered files, then fontconfig, and also
 * settles which name is reported for the face. State() holds what these steps share: the FreeType
 * library, the registered files and two caches, so a repeated request for a system font is neither
 * looked up nor opened again. Callers hold Lock() around these functions, but FindSystemFontFile
 * takes it itself.
 */
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <map>
#include <vector>

#include "Platform/font/FontInternal.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinString.h"

namespace Platform::FontInr {

namespace {

// The Windows faces the program names, and the IPA family each stands for.
struct SMappedFace {
    const char16_t* windowsName;
    const char* family;
};
// The order counts: MatchFace takes entry 0 for an empty name with fixed pitch and entry 1 for
// other empty names.
constexpr SMappedFace kMappedFaces[] = {
    {u"ＭＳ ゴシック", "IPAGothic"},
    {u"ＭＳ Ｐゴシック", "IPAPGothic"},
    {u"ＭＳ 明朝", "IPAMincho"},
    {u"ＭＳ Ｐ明朝", "IPAPMincho"},
};

struct SPrivateFace {
    FacePtr face;
    std::vector<std::u16string> families;
};

struct SPrivateFile {
    std::string nativePath;
    int references = 0;
    std::vector<SPrivateFace> faces;
};

// What fontconfig found for a request; kept, since system fonts do not change while we run.
struct SSystemMatch {
    std::string file;
    int index = 0;
    std::vector<std::u16string> families;
};

struct SState {
    std::mutex mutex;
    FT_Library library = nullptr;
    // Set on the first attempt, so a library that failed to start is not tried again.
    bool libraryTried = false;
    bool fontconfigReady = false;
    std::map<std::pair<std::string, long>, FacePtr> systemFaces;
    std::map<std::pair<std::u16string, bool>, SSystemMatch> systemMatches;
    std::vector<SPrivateFile> privateFiles;
};

// Never destroyed: fonts may outlive every other static.
SState& State() {
    static auto* state = new SState;
    return *state;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                          b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

// The entry of the list that is the name in some letter case, or null.
const std::u16string* FindName(const std::vector<std::u16string>& names, std::u16string_view name) {
    for (const auto& n : names)
        if (SameName(n, name)) return &n;
    return nullptr;
}

bool HasName(const std::vector<std::u16string>& names, std::u16string_view name) {
    return FindName(names, name) != nullptr;
}

bool IsBoldFace(FT_Face face) {
    if (face->style_flags & FT_STYLE_FLAG_BOLD) return true;
    // A face can be heavy without the style flag, so the OS/2 weight decides too: 600 and up
    // counts as bold. FreeType marks an absent table with version 0xFFFF, and its weight then
    // means nothing.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    return os2 && os2->version != 0xFFFF && os2->usWeightClass >= FW_SEMIBOLD;
}

// The family names GDI matches a face by: every Windows-platform family name of the name table, in
// any language, and FreeType's own family name.
std::vector<std::u16string> FamilyNames(FT_Face face) {
    std::vector<std::u16string> names;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName entry;
        if (FT_Get_Sfnt_Name(face, i, &entry) != 0) continue;
        if (entry.platform_id != TT_PLATFORM_MICROSOFT || entry.name_id != TT_NAME_ID_FONT_FAMILY) continue;
        if (entry.encoding_id != TT_MS_ID_UNICODE_CS && entry.encoding_id != TT_MS_ID_UCS_4) continue;
        std::u16string name;
        // Both accepted encodings hold big-endian UTF-16: bytes FF 2D give U+FF2D. Testing b + 1
        // drops an odd last byte instead of reading past the string.
        for (FT_UInt b = 0; b + 1 < entry.string_len; b += 2)
            name.push_back(static_cast<char16_t>((entry.string[b] << 8) | entry.string[b + 1]));
        while (!name.empty() && name.back() == 0)
            name.pop_back();
        if (!name.empty() && !HasName(names, name)) names.push_back(std::move(name));
    }
    if (face->family_name && *face->family_name) {
        std::u16string name = Utf8ToUtf16(face->family_name);
        if (!HasName(names, name)) names.push_back(std::move(name));
    }
    return names;
}

bool FontconfigReady() {
    SState& s = State();
    // Only success sticks; a failed start is tried again on the next request, unlike FreeType's in
    // Library().
    if (!s.fontconfigReady) s.fontconfigReady = FcInit() == FcTrue;
    return s.fontconfigReady;
}

// fontconfig's best match for a family, Japanese preferred.
bool QuerySystem(const std::u16string& family, bool bold, SSystemMatch* out) {
    SState& s = State();
    const auto key = std::make_pair(family, bold);
    // Only successful lookups are cached. The key is the name as asked, so two letter cases of one
    // family make two entries.
    if (auto it = s.systemMatches.find(key); it != s.systemMatches.end()) {
        *out = it->second;
        return true;
    }
    if (!FontconfigReady()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    const std::string utf8 = Utf16ToUtf8(family);
    if (!utf8.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have run: the configuration's rules first, then
    // defaults for what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    SSystemMatch found;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        found.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
        FcChar8* name = nullptr;
        for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; ++n)
            found.families.push_back(Utf8ToUtf16(reinterpret_cast<const char*>(name)));
    }
    FcPatternDestroy(match);
    if (found.file.empty()) return false;
    // Copied into the cache before the move below empties found.
    s.systemMatches.emplace(key, found);
    *out = std::move(found);
    return true;
}

// One face per file and index, so family names that fontconfig resolves to the same file share it.
// A failed open is not remembered and is tried again next time.
FacePtr OpenSystemFace(const SSystemMatch& match) {
    SState& s = State();
    const auto key = std::make_pair(match.file, static_cast<long>(match.index));
    if (auto it = s.systemFaces.find(key); it != s.systemFaces.end()) return it->second;
    FacePtr face = OpenFace(match.file, match.index);
    if (face) s.systemFaces.emplace(key, face);
    return face;
}

const SMappedFace* FindMapped(std::u16string_view name) {
    for (const auto& mapped : kMappedFaces)
        if (SameName(mapped.windowsName, name)) return &mapped;
    return nullptr;
}

// Walks the faces in order of registration and replaces the candidate when the new face has the
// asked style or the candidate lacks it. Asked for bold with regular, bold, regular registered, it
// takes the first, swaps it for the second and keeps that, since the third meets neither test.
// With no bold face the last regular one is returned.
bool MatchPrivate(std::u16string_view name, bool bold, SFaceMatch* out) {
    const SPrivateFace* best = nullptr;
    std::u16string bestName;
    for (const auto& file : State().privateFiles) {
        for (const auto& face : file.faces) {
            for (const auto& family : face.families) {
                if (!SameName(family, name)) continue;
                // The latest registration wins; among the faces of a family the one of the asked style.
                if (!best || face.face->bold == bold || best->face->bold != bold) {
                    best = &face;
                    bestName = family;
                }
            }
        }
    }
    if (!best) return false;
    out->face = best->face;
    out->name = bestName;
    return true;
}

}  // namespace

std::mutex& Lock() {
    return State().mutex;
}

// Takes Lock() itself, and the mutex is not recursive, so a caller that already holds it must not
// come here. The lookup is for regular weight; index may be null.
bool FindSystemFontFile(std::u16string_view family, std::string* path, int* index) {
    if (!path) return false;
    std::lock_guard lock(Lock());
    SSystemMatch match;
    if (!QuerySystem(std::u16string(family), false, &match)) return false;
    *path = match.file;
    if (index) *index = match.index;
    return true;
}

FT_Library Library() {
    SState& s = State();
    if (!s.libraryTried) {
        s.libraryTried = true;
        if (FT_Init_FreeType(&s.library) != 0) s.library = nullptr;
    }
    return s.library;
}

// Runs when the last holder lets go. FreeType needs the opening and closing of faces on one
// library serialised, so that release has to happen under Lock().
SFace::~SFace() {
    if (face) FT_Done_Face(face);
}

FacePtr OpenFace(const std::string& nativePath, long index) {
    FT_Library library = Library();
    if (!library || index < 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, nativePath.c_str(), index, &face) != 0) return nullptr;
    // Transforms, emboldening and quarter turns need outlines; a unit count of 0 would divide by 0.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || !face->charmap) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto result = std::make_shared<SFace>();
    result->face = face;
    result->bold = IsBoldFace(face);
    return result;
}

bool MatchFace(std::u16string_view name, bool bold, DWORD pitchAndFamily, SFaceMatch* out) {
    std::u16string_view asked = name;
    if (asked.empty())
        asked =
            (pitchAndFamily & 0x3) == FIXED_PITCH ? kMappedFaces[0].windowsName : kMappedFaces[1].windowsName;
    // A mapped name is settled here: if the lookup or the open fails, so does the match, and a
    // registered file that carries one of these names is not consulted.
    if (const SMappedFace* mapped = FindMapped(asked)) {
        SSystemMatch match;
        const std::u16string family = Utf8ToUtf16(mapped->family);
        if (!QuerySystem(family, bold, &match)) return false;
        out->face = OpenSystemFace(match);
        if (!out->face) return false;
        // The Windows name is answered only when the IPA family was really found. If fontconfig
        // gave a substitute for IPAMincho, that font's own first name is answered instead of ＭＳ
        // 明朝.
        out->name = HasName(match.families, family) ? std::u16string(mapped->windowsName)
                                                    : (match.families.empty() ? family : match.families[0]);
        return true;
    }
    if (MatchPrivate(asked, bold, out)) return true;
    SSystemMatch match;
    if (!QuerySystem(std::u16string(asked), bold, &match)) return false;
    out->face = OpenSystemFace(match);
    if (!out->face) return false;
    if (const std::u16string* same = FindName(match.families, asked)) {
        out->name = *same;
    } else {
        out->name = match.families.empty() ? std::u16string(asked) : match.families[0];
    }
    return true;
}

int AddFontFile(LPCWSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string native = NativePath(path);
    SState& s = State();
    for (auto& file : s.privateFiles) {
        // A repeat just adds a reference and answers the same face count, without opening the file
        // again.
        if (file.nativePath == native) {
            ++file.references;
            return static_cast<int>(file.faces.size());
        }
    }
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    FT_Library library = Library();
    FT_Face probe = nullptr;
    // Index -1 gives no usable face but checks the file and fills in num_faces, which is read
    // before the probe is closed.
    if (!library || FT_New_Face(library, native.c_str(), -1, &probe) != 0) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    const long count = probe->num_faces;
    FT_Done_Face(probe);
    SPrivateFile file;
    file.nativePath = native;
    file.references = 1;
    // A collection of absurd size is still read face by face; each one is checked on its own.
    for (long i = 0; i < count && i < 256; ++i) {
        FacePtr face = OpenFace(native, i);
        // Faces that cannot be used, or have no name to be found by, are skipped, so the answer
        // can be lower than the file's own face count.
        if (!face) continue;
        std::vector<std::u16string> families = FamilyNames(face->face);
        if (families.empty()) continue;
        file.faces.push_back(SPrivateFace{std::move(face), std::move(families)});
    }
    if (file.faces.empty()) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    // Counted before the move below empties file.
    const int added = static_cast<int>(file.faces.size());
    s.privateFiles.push_back(std::move(file));
    return added;
}

// Undoes one AddFontFile: after two registrations of a path the first removal leaves its faces
// findable and the second drops the entry. A font that holds a FacePtr keeps its face open.
bool RemoveFontFile(LPCWSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string native = NativePath(path);
    auto& files = State().privateFiles;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->nativePath != native) continue;
        if (--it->references == 0) files.erase(it);
        // After an erase the iterator is no longer valid, so the loop must end here.
        return true;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
}

}  // namespace Platform::FontInr
