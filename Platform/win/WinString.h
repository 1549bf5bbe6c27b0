// Locale string comparison in the Win32 shape.
#pragma once

#include "Platform/win/WinTypes.h"

using LCID = DWORD;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD NORM_IGNORECASE = 0x1;
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// Compares by UTF-16 code unit; with NORM_IGNORECASE, Latin letters (ASCII, Latin-1 and
// full-width) compare by their lower-case form. A length of -1 takes a terminated text.
// Answers 0 (with ERROR_INVALID_PARAMETER) for a missing text or unknown flags.
int CompareStringW(LCID locale, DWORD flags, const WCHAR* a, int lengthA, const WCHAR* b, int lengthB);

// Lower-cases `length` UTF-16 code units in place by the Unicode case tables (full-width, Greek,
// Cyrillic and the rest, not only ASCII); surrogates stay as they are. Answers the units done.
DWORD CharLowerBuffW(WCHAR* text, DWORD length);
