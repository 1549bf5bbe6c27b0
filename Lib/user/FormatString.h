// Bounded formatting into a caller's buffer of wide characters.
#pragma once

#include "Platform/win/Format.h"
#include "Platform/win/WinError.h"

// Writes at most count - 1 characters and a terminator. A count of 0 or above 0x7FFFFFFF (or
// no buffer) gives E_INVALIDARG and leaves the buffer alone; a result that does not fit is cut
// and answers 0x8007007A; a conversion that does not fit its argument answers E_INVALIDARG.
HRESULT FormatStringV(WCHAR* buffer, DWORD count, const WCHAR* format, Platform::FormatArgs args);

template <class... A>
HRESULT FormatString(WCHAR* buffer, DWORD count, const WCHAR* format, const A&... args) {
    const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
    return FormatStringV(buffer, count, format, Platform::FormatArgs(packed, sizeof...(A)));
}
