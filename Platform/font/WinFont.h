// Fonts in the GDI shape, on FreeType and fontconfig: device contexts that need no window, logical
// fonts, text metrics, ABC widths, glyph outlines as bitmaps and font files registered for the
// process. Only what the text renderer calls exists; nothing is drawn into a device context.
//
// Faces: the Japanese Windows faces the program names ("ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝",
// "ＭＳ Ｐ明朝") map to the IPA faces through one fixed table and keep their own name; a registered
// font file answers to its family names; any other name is matched by fontconfig, and when that
// gives another family the font is a substitute that names itself. A face name that starts with
// '@' is the vertical form: full-width glyphs come back turned a quarter counter-clockwise.
//
// Sizes: a positive height is the cell height (ascent + descent), a negative one the em height,
// 0 a cell of 16. The internal leading is the cell height less the em. Weights of 600 and more on
// a face without a bold style are emboldened (FreeType's emboldening, as a simulated bold).
//
// Every call may come from any thread; one lock serialises them.
#pragma once

#include "Platform/win/Desktop.h"
#include "Platform/win/WinError.h"
#include "Platform/win/WinGdi.h"

struct HFONT__;
using HFONT = HFONT__*;

constexpr int LF_FACESIZE = 32;

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;

constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD SHIFTJIS_CHARSET = 128;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FIXED_PITCH = 1;
constexpr DWORD VARIABLE_PITCH = 2;

// tmPitchAndFamily bits; TMPF_FIXED_PITCH set means a variable pitch, as in GDI.
constexpr BYTE TMPF_FIXED_PITCH = 0x1;
constexpr BYTE TMPF_VECTOR = 0x2;
constexpr BYTE TMPF_TRUETYPE = 0x4;

// Glyph outline formats.
constexpr UINT GGO_BITMAP = 1;
constexpr UINT GGO_GRAY2_BITMAP = 4;
constexpr UINT GGO_GRAY4_BITMAP = 5;
constexpr UINT GGO_GRAY8_BITMAP = 6;
constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

constexpr DWORD FR_PRIVATE = 0x10;
constexpr DWORD FR_NOT_ENUM = 0x20;

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

struct ABC {
    int abcA;
    UINT abcB;
    int abcC;
};

// The black box and origin are in pixels with y up from the baseline; the cell increments are
// the advance after the transformation with y down, as GDI gives them.
struct GLYPHMETRICS {
    UINT gmBlackBoxX;
    UINT gmBlackBoxY;
    POINT gmptGlyphOrigin;
    SHORT gmCellIncX;
    SHORT gmCellIncY;
};

// 16.16 fixed point: value + fract / 65536.
struct FIXED {
    WORD fract;
    SHORT value;
};

// x' = eM11 x + eM21 y, y' = eM12 x + eM22 y (y up).
struct MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};

// A device context for fonts; the window is not used (null is fine). A new context has a default
// font selected (a cell of 16 in the fixed-pitch Gothic face).
HDC GetDC(HWND window);
// 1 for a context made by GetDC, 0 otherwise.
int ReleaseDC(HWND window, HDC dc);

// Null (ERROR_INVALID_PARAMETER) for a null face name. Longer face names are cut to 31 characters.
// The width, escapement, orientation, italic, underline, strike-out, precisions and quality are
// kept but not applied. Delete with DeleteObject; a font still selected somewhere lives on until
// it is replaced there, but its handle is gone at once.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
// Only fonts are selected here; answers the previous font, or null (nothing changed) for an unknown
// context or object.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// Metrics and glyphs of the selected font. Failures set the last error: ERROR_INVALID_HANDLE for an
// unknown context, ERROR_INVALID_PARAMETER for bad arguments, ERROR_CAN_NOT_COMPLETE when the font
// cannot be realised (no face, or a cell above 1024 pixels).
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
// Copies at most count - 1 characters and a terminator; answers the characters copied with the
// terminator, or with a null buffer the size needed. 0 on failure.
int GetTextFaceW(HDC dc, int count, LPWSTR face);
// For each code from first to last: A + B + C is the advance, B the width of the black box.
BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths);
// One glyph as a bitmap of the format: GGO_BITMAP is one bit a pixel, most significant first;
// the gray formats are a byte a pixel with levels 0..4, 0..16 or 0..64. Rows run top down and are
// padded to 4 bytes. Without a buffer (or a size of 0) answers the bytes needed; otherwise fills
// the buffer and answers the same. An empty glyph (a space) answers 0 with a 0 x 0 black box and
// its advance. GDI_ERROR for an unknown context or format, a null metrics or matrix output, or a
// buffer too small. A code the face lacks gives the face's missing glyph.
DWORD GetGlyphOutlineW(HDC dc, UINT code, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize, void* buffer,
                       const MAT2* matrix);

// Registers the faces of a font file for this process (flags FR_PRIVATE and/or FR_NOT_ENUM, no
// reserved pointer) and answers how many; 0 with the last error set when the file is missing or
// holds no scalable face. A file registered twice needs two removals.
int AddFontResourceExW(LPCWSTR path, DWORD flags, void* reserved);
int AddFontResourceW(LPCWSTR path);
// FALSE (ERROR_FILE_NOT_FOUND) for a file not registered. Fonts made from it keep working.
BOOL RemoveFontResourceW(LPCWSTR path);

namespace Platform {
// DeleteObject's part for fonts: TRUE when the object was a font (now deleted), FALSE otherwise.
// The stock default font is never deleted.
BOOL DeleteFontObject(HGDIOBJ object);
}  // namespace Platform
