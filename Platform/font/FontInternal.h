// Inside the font stand-in: FreeType faces, how face names find them, and the realised fonts that
// device contexts hold. Everything here runs under Lock().
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Platform/font/WinFont.h"

namespace Platform::FontInr {

std::mutex& Lock();
// Null when FreeType cannot start.
FT_Library Library();

// One face of a font file, shared by every font realised on it.
struct SFace {
    FT_Face face = nullptr;
    bool bold = false;  // a bold style of its own: no emboldening
    SFace() = default;
    SFace(const SFace&) = delete;
    SFace& operator=(const SFace&) = delete;
    ~SFace();
};
using FacePtr = std::shared_ptr<SFace>;

// Null when the file cannot be opened as a scalable face.
FacePtr OpenFace(const std::string& nativePath, long index);

struct SFaceMatch {
    FacePtr face;
    std::u16string name;  // what GetTextFaceW answers, without the '@'
};
// The face for a name (without '@'): the fixed table of Windows faces, then the registered font
// files, then fontconfig. False when not even a substitute exists.
bool MatchFace(std::u16string_view name, bool bold, DWORD pitchAndFamily, SFaceMatch* out);

// fontconfig's file for a system family (Japanese preferred) and the face's index in it; false
// when there is none. For drawing that does not go through GDI (the dialog hosts).
bool FindSystemFontFile(std::u16string_view family, std::string* path, int* index);

// The private font files: the number of faces registered, or 0 with the last error set.
int AddFontFile(LPCWSTR path);
bool RemoveFontFile(LPCWSTR path);

// A logical font and, once used, its realisation.
struct SFontObject {
    SFontObject() = default;
    SFontObject(const SFontObject&) = delete;
    SFontObject& operator=(const SFontObject&) = delete;
    ~SFontObject();

    LONG height = 0;
    LONG weight = 0;
    DWORD charSet = 0;
    DWORD pitchAndFamily = 0;
    std::u16string face;  // as given, '@' included
    bool vertical = false;
    std::uint64_t serial = 0;  // never reused, unlike addresses

    enum class EState { New, Ready, Failed } state = EState::New;
    FacePtr realFace;
    FT_Size size = nullptr;
    bool embolden = false;
    LONG ppem = 0;
    // Where the quarter-turned em box lands: the em's ascent and descent, 26.6 pixels.
    FT_Pos emAscent = 0;
    FT_Pos emDescent = 0;
    std::u16string answerName;
    TEXTMETRICW metrics{};
};

// The realised font selected into the context, its size active; null with the last error set.
SFontObject* SelectedFont(HDC dc);

}  // namespace Platform::FontInr
