/*
 * Compares and lower-cases UTF-16 text one code unit at a time. The comparison uses the small
 * fixed fold of FoldCase; lower-casing uses the C library's tables and turns to that fold only if
 * the locale cannot be made.
 */
#include "Platform/win/WinString.h"

#include <clocale>
#include <cwctype>

#include <locale.h>

#include "Platform/win/WinError.h"

namespace {

WCHAR FoldCase(WCHAR c) {
    if (c >= u'A' && c <= u'Z') return static_cast<WCHAR>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<WCHAR>(c + 0x20);  // Latin-1, not '×'
    // The same distance as in ASCII: U+FF21 becomes U+FF41.
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<WCHAR>(c + 0x20);           // full-width A-Z
    return c;
}

size_t Length(const WCHAR* s, int n) {
    // A negative length, which CompareStringW limits to -1, needs a terminated text.
    if (n >= 0) return static_cast<size_t>(n);
    size_t len = 0;
    while (s[len])
        ++len;
    return len;
}

}  // namespace

int CompareStringW(LCID, DWORD flags, const WCHAR* a, int lengthA, const WCHAR* b, int lengthB) {
    if (!a || !b || lengthA < -1 || lengthB < -1 || (flags & ~NORM_IGNORECASE) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t na = Length(a, lengthA), nb = Length(b, lengthB);
    const bool fold = (flags & NORM_IGNORECASE) != 0;
    for (size_t i = 0; i < na && i < nb; ++i) {
        const WCHAR ca = fold ? FoldCase(a[i]) : a[i];
        const WCHAR cb = fold ? FoldCase(b[i]) : b[i];
        if (ca != cb) return ca < cb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    // The shared part is equal here, so the shorter text sorts first: "ab" before "abc".
    return na == nb ? CSTR_EQUAL : (na < nb ? CSTR_LESS_THAN : CSTR_GREATER_THAN);
}

DWORD CharLowerBuffW(WCHAR* text, DWORD length) {
    if (!text) return 0;
    // The case tables of the C library's UTF-8 locale, whatever locale the process runs in.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    for (DWORD i = 0; i < length; ++i) {
        const WCHAR c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (unicode) {
            const wint_t lower = towlower_l(static_cast<wint_t>(c), unicode);
            // A lower-case form that does not fit in one unit leaves the character as it is, so
            // the length never changes.
            if (lower <= 0xFFFF && (lower < 0xD800 || lower > 0xDFFF)) text[i] = static_cast<WCHAR>(lower);
        } else {
            text[i] = FoldCase(c);
        }
    }
    return length;
}
