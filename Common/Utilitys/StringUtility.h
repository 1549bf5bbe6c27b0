// Path, number and text helpers. Text is UTF-16; '\' and '/' both separate path components.
#pragma once

#include "Platform/win/WinTypes.h"

// The part after the last separator; the first character is not examined, so a path with no
// separator after it gives its start. Null (logged) for a null path.
WCHAR* GetFileNamePart(WCHAR* path);
const WCHAR* GetFileNamePartConst(const WCHAR* path);

// The last '.', '\' or '/' of the path; the end of the path when there is none or when it is
// the first character. A separator after the last point is what is found. Null (logged) for null.
WCHAR* GetExtensionPart(WCHAR* path);
const WCHAR* GetExtensionPart(const WCHAR* path);

constexpr int COMBINE_PATH_OK = 0;
constexpr int COMBINE_PATH_MALFORMED = 1;
constexpr int COMBINE_PATH_TOO_LONG = 2;

// Joins a relative name onto a base folder, writing '\' between components, and keeps a final
// separator only when the name ends with one. The base may carry a root (a drive "C:\", a
// network "\\server" or a leading separator), "." and ".." components; "." is dropped, ".."
// removes the last folder but never climbs above the root. The name must stay inside the base:
// a name with a leading separator, a drive or network prefix, a ':' or a ".." component is
// malformed, as are empty components and components of three or more points.
// The output (capacity in characters, terminator included) is cleared first; a result that
// does not fit answers COMBINE_PATH_TOO_LONG.
int CombinePath(WCHAR* out, DWORD capacity, const WCHAR* base, const WCHAR* relative);

// Appends [first, end) to the terminated text; non-zero (text unchanged) when the result and
// its terminator would not fit the capacity.
int AppendRange(WCHAR* text, const WCHAR* first, const WCHAR* end, DWORD capacity);

// True when every character is a decimal digit (also for an empty text); false for null.
bool IsAllDigits(const WCHAR* text);
bool IsEmptyText(const WCHAR* text);

constexpr DWORD CP932_TO_WIDE_CHARS = 1025;
// Clears the whole buffer and converts the cp932 text into at most 1024 characters; the last
// character stays 0 whatever the conversion wrote. Answers the buffer.
WCHAR* Cp932ToWide(WCHAR out[CP932_TO_WIDE_CHARS], const char* text);
// The same for `count` bytes of cp932 that need no terminator (a record of message text);
// characters beyond the 1024th are dropped.
WCHAR* CpToWide1024(WCHAR out[CP932_TO_WIDE_CHARS], const char* bytes, DWORD count);

// Reads `expected` comma-separated decimal numbers (white space anywhere is skipped) into
// `values`. False for any other character, a number of more than 10 digits or above
// 0xFFFFFFFF, a text ending with ',', or a count other than `expected`; nothing is written past
// `expected` values. An empty number ends the list.
bool ParseNumberList(const WCHAR* text, DWORD expected, DWORD* values);

constexpr DWORD BYTE_UNITS_TEXT_CHARS = 16;
// The count with two decimals and a binary unit letter ("", K, M, G, T, P, E): 1536 is "1.50K".
bool FormatByteUnits(WCHAR out[BYTE_UNITS_TEXT_CHARS], ULONGLONG bytes);

// Texts for log lines.
const WCHAR* YesNoText(bool flag);
