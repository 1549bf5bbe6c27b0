// Text conversion. The program is UTF-16 inside; files hold cp932 (through iconv "CP932"),
// the native file system UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "Platform/win/WinTypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// Windows semantics: a source length of -1 takes the terminated text including its
// terminator; a destination size of 0 asks for the length needed. Unmappable characters
// become '?', malformed input bytes become '?': neither fails. Only code pages 932 (and
// CP_ACP, taken as 932) and CP_UTF8 exist.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, WCHAR* dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault);

namespace Platform {
std::u16string Cp932ToUtf16(std::string_view cp932);
std::string Utf16ToCp932(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);
}  // namespace Platform
