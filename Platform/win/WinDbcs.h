// Double-byte character sets: the program's only one is code page 932.
#pragma once

#include "Platform/win/WinTypes.h"

// Whether the byte starts a two-byte cp932 character.
inline BOOL IsDBCSLeadByte(BYTE b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
