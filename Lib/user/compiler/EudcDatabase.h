// The external characters: private fonts that carry characters no system font has, as the data
// folder's external-character definition file describes them. Each font has a kind (single- or
// double-byte), a number and the MD5 digest its file must have; inside a font's block, script
// placeholders name the characters it draws. One global database. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Lib/app/MD5.h"
#include "Platform/win/WinError.h"

constexpr BYTE EUDC_SINGLE_BYTE = 0;
constexpr BYTE EUDC_DOUBLE_BYTE = 1;
constexpr DWORD EUDC_FONT_NUMBERS = 256;
// Font ids of the external fonts: the kind in the top byte (1 single-byte, 2 double-byte) and the
// font number below it.
constexpr DWORD EUDC_SINGLE_BYTE_FONT_ID = 0x1000000;
constexpr DWORD EUDC_DOUBLE_BYTE_FONT_ID = 0x2000000;

struct SEudcFont {
    BYTE kind;
    BYTE number;
    BYTE digest[MD5_DIGEST_SIZE];
};

struct SEudcPlaceholder {
    std::u16string scriptPlaceholder;
    WORD textPlaceholder;  // single-byte fonts only, else 0
    BYTE kind;             // of the enclosing block
    BYTE number;
    WORD code;  // at most 0xFF in a single-byte font
};

class CEudcDatabase {
public:
    CEudcDatabase() = default;
    virtual ~CEudcDatabase() = default;
    CEudcDatabase(const CEudcDatabase&) = delete;
    CEudcDatabase& operator=(const CEudcDatabase&) = delete;

    // Empties the database, then reads the definition file of either form into it. The file's
    // open or size failure is its Win32 error as an HRESULT; a refused statement (its message
    // logged) 0x8007049C, or the reader's code. Statements before a failure stay defined.
    HRESULT LoadFile(const WCHAR* path, bool compiled);
    // The statements of `size` bytes from the file's current position.
    HRESULT Parse(HANDLE file, DWORD size, bool compiled);
    void Clear();

    const SEudcFont* FindFont(BYTE kind, BYTE number) const;
    // Null for an unknown placeholder, and (logged) for a null one.
    const SEudcPlaceholder* FindPlaceholder(const WCHAR* scriptPlaceholder) const;

    const std::vector<SEudcFont>& GetFonts() const { return m_Fonts; }
    size_t GetPlaceholderCount() const { return m_Placeholders.size(); }

private:
    friend struct SEudcStatements;

    std::map<std::u16string, SEudcPlaceholder> m_Placeholders;
    std::vector<SEudcFont> m_Fonts;
    SEudcPlaceholder m_Current{};  // the block being read: its kind and number
};

extern CEudcDatabase g_EudcDatabase;

// Looks the character up as a one-character script placeholder of the global database: when one
// names it, the character becomes the placeholder's code, the font id that of its font, and the
// answer is true. False, both unchanged, for any other character (and, logged, a null argument).
bool LookupExternalChar(WCHAR* character, DWORD* fontId);
