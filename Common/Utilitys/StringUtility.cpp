/*
 * Helpers over UTF-16 buffers that the caller owns: splitting and joining paths, bounded
 * appending, cp932 conversion, number parsing and byte counts as text. The file name and extension
 * finders answer pointers into the caller's own path and copy nothing. CombinePath sends the base
 * and then the relative name through one CPathBuilder, which writes straight into the output and
 * terminates it only in Finish, so CombinePath clears the output after a failure on the way.
 */
#include "Common/Utilitys/StringUtility.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string_view>

#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/Format.h"
#include "Platform/win/PathRules.h"

namespace {

bool IsSeparator(WCHAR c) {
    return c == u'\\' || c == u'/';
}
bool IsAsciiLetter(WCHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
// ASCII digits only, because ParseNumberList subtracts u'0' from whatever passes.
bool IsDecimalDigit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}
size_t TextLength(const WCHAR* text) {
    return std::char_traits<WCHAR>::length(text);
}

// Moves the start of the name behind each separator it meets, so the last one wins: "dir\a.txt"
// gives "a.txt", "dir\" gives the empty text at its end, and "\a" comes back whole.
const WCHAR* InrFileNamePart(const WCHAR* path) {
    if (!path) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    const WCHAR* name = path;
    if (path[0] == 0) return name;
    for (const WCHAR* p = path + 1; *p; ++p) {
        if (IsSeparator(*p)) name = p + 1;
    }
    return name;
}

// Searches backwards and stops short of the first character. "a.b\c" gives "\c", so a caller must
// look at the character found before taking it for an extension.
const WCHAR* InrExtensionPart(const WCHAR* path) {
    if (!path) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    const WCHAR* end = path + TextLength(path);
    for (const WCHAR* p = end; p > path + 1;) {
        --p;
        if (*p == u'.' || IsSeparator(*p)) return p;
    }
    return end;
}

// Builds the combined path in place, one component at a time.
class CPathBuilder {
public:
    CPathBuilder(WCHAR* out, DWORD capacity) : m_out(out), m_capacity(capacity) {}

    // Splits one path into the output; `name` marks the relative name, which must stay below
    // the base. Answers a CombinePath result.
    int Split(const WCHAR* path, bool name) {
        const size_t length = TextLength(path);
        size_t i = 0;
        if (name) {
            // The whole name is judged before any of it is appended to the base already in the
            // buffer.
            if (!Platform::IsContainedName(std::u16string_view(path, length))) return COMBINE_PATH_MALFORMED;
        } else if (length >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2])) {
            // Only the server belongs to the root; a share after it is an ordinary component.
            // "\\srv\a\.." keeps the root "\\srv\", appends "a\" and takes it away again.
            size_t end = 2;
            while (end < length && !IsSeparator(path[end]))
                ++end;
            if (int r = SetRoot(path, end, false); r != COMBINE_PATH_OK) return r;
            i = end < length ? end + 1 : end;
        } else if (length >= 3 && IsAsciiLetter(path[0]) && path[1] == u':' && IsSeparator(path[2])) {
            if (int r = SetRoot(path, 2, false); r != COMBINE_PATH_OK) return r;
            i = 3;
        } else if (length > 0 && IsSeparator(path[0])) {
            // A folder here starts with '/': keep it rooted rather than make it relative.
            if (int r = SetRoot(path, 0, true); r != COMBINE_PATH_OK) return r;
            i = 1;
        }
        // A final separator ends the loop before another component begins, so "a\" passes, while
        // the empty part inside "a\\b" reaches Component and is malformed.
        while (i < length) {
            size_t end = i;
            while (end < length && !IsSeparator(path[end]))
                ++end;
            const bool last = end >= length;
            if (int r = Component(path + i, end - i, last); r != COMBINE_PATH_OK) return r;
            i = last ? end : end + 1;
        }
        return COMBINE_PATH_OK;
    }

    // The result fits when its characters and its terminator do.
    int Finish(bool keepSeparator) {
        // Component writes a '\' after each name, so the text has one too many unless the relative
        // name ended with a separator.
        if (!keepSeparator && m_length > 0 && m_out[m_length - 1] == u'\\') --m_length;
        // With a capacity of 5, "C:\a" just fits: "C:\a\" fills all five characters, then the last
        // '\' gives way to the terminator. Keeping that '\' would need 6.
        if (m_length + 1 > m_capacity) return COMBINE_PATH_TOO_LONG;
        m_out[m_length] = 0;
        return COMBINE_PATH_OK;
    }

private:
    // Starts the output afresh with a root and one '\' after it, turning '/' within the root into
    // '\'. separatorOnly marks a root that is nothing but the leading separator, which has length
    // 0.
    int SetRoot(const WCHAR* root, size_t length, bool separatorOnly) {
        m_length = 0;
        if (length > 0 || separatorOnly) {
            if (length + 1 > m_capacity) return COMBINE_PATH_TOO_LONG;
            for (size_t k = 0; k < length; ++k)
                m_out[m_length++] = IsSeparator(root[k]) ? u'\\' : root[k];
            m_out[m_length++] = u'\\';
        }
        m_rootLength = m_length;
        return COMBINE_PATH_OK;
    }

    int Component(const WCHAR* part, size_t length, bool last) {
        if (length == 0) return last ? COMBINE_PATH_OK : COMBINE_PATH_MALFORMED;
        size_t points = 0;
        while (points < length && part[points] == u'.')
            ++points;
        // Only a component made of points alone is special; a name such as ".cfg" or "a..b" is
        // copied like any other.
        if (points == length) {
            if (length == 1) return COMBINE_PATH_OK;
            if (length >= 3) return COMBINE_PATH_MALFORMED;
            return Pop();
        }
        // The separator may still be dropped at the end: Finish checks the terminator.
        if (m_length + length + 1 > m_capacity) return COMBINE_PATH_TOO_LONG;
        std::memcpy(m_out + m_length, part, length * sizeof(WCHAR));
        m_length += length;
        m_out[m_length++] = u'\\';
        return COMBINE_PATH_OK;
    }

    // Takes the last component and its separator off. With the root "C:\" (length 3), "C:\a\b\"
    // goes from length 7 to 5, leaving "C:\a\". At the root there is nothing to take off, and the
    // path is malformed.
    int Pop() {
        if (m_length == m_rootLength) return COMBINE_PATH_MALFORMED;
        size_t k = m_length - 1;  // the component's own separator
        while (k > m_rootLength && m_out[k - 1] != u'\\')
            --k;
        m_length = k;
        return COMBINE_PATH_OK;
    }

    WCHAR* m_out;
    DWORD m_capacity;
    // Characters written so far, not yet terminated before Finish.
    size_t m_length = 0;
    // Length of the root with its separator, 3 for "C:\" and 0 for a base without a root; Pop does
    // not go below it.
    size_t m_rootLength = 0;
};

}  // namespace

WCHAR* GetFileNamePart(WCHAR* path) {
    return const_cast<WCHAR*>(InrFileNamePart(path));
}
const WCHAR* GetFileNamePartConst(const WCHAR* path) {
    return InrFileNamePart(path);
}
WCHAR* GetExtensionPart(WCHAR* path) {
    return const_cast<WCHAR*>(InrExtensionPart(path));
}
const WCHAR* GetExtensionPart(const WCHAR* path) {
    return InrExtensionPart(path);
}

int CombinePath(WCHAR* out, DWORD capacity, const WCHAR* base, const WCHAR* relative) {
    if (!out || !base || !relative) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return COMBINE_PATH_MALFORMED;
    }
    if (capacity == 0) return COMBINE_PATH_TOO_LONG;
    // The output is cleared before the inputs are read, so neither base nor relative may start at
    // the output buffer: it would read as empty.
    out[0] = 0;
    const size_t relativeLength = TextLength(relative);
    const bool keepSeparator = relativeLength > 0 && IsSeparator(relative[relativeLength - 1]);
    CPathBuilder builder(out, capacity);
    int result = builder.Split(base, false);
    if (result == COMBINE_PATH_OK) result = builder.Split(relative, true);
    if (result == COMBINE_PATH_OK) result = builder.Finish(keepSeparator);
    if (result != COMBINE_PATH_OK) out[0] = 0;
    return result;
}

int AppendRange(WCHAR* text, const WCHAR* first, const WCHAR* end, DWORD capacity) {
    if (!text || !first || !end || end < first) return 1;
    const size_t length = TextLength(text);
    const size_t add = static_cast<size_t>(end - first);
    // The 1 is the terminator: 3 characters added to 4 need a capacity of 8.
    if (length + add + 1 > capacity) return 1;
    // memmove, because the range may lie within the same buffer.
    std::memmove(text + length, first, add * sizeof(WCHAR));
    text[length + add] = 0;
    return 0;
}

bool IsAllDigits(const WCHAR* text) {
    if (!text) return false;
    for (; *text; ++text) {
        if (!std::iswdigit(static_cast<wint_t>(*text))) return false;
    }
    return true;
}

bool IsEmptyText(const WCHAR* text) {
    return !text || text[0] == 0;
}

WCHAR* Cp932ToWide(WCHAR out[CP932_TO_WIDE_CHARS], const char* text) {
    if (!out) return nullptr;
    std::memset(out, 0, CP932_TO_WIDE_CHARS * sizeof(WCHAR));
    // A length of -1 converts the terminator as well, so that too counts against the 1024
    // characters offered.
    if (text) MultiByteToWideChar(932, 0, text, -1, out, CP932_TO_WIDE_CHARS - 1);
    out[CP932_TO_WIDE_CHARS - 1] = 0;
    return out;
}

WCHAR* CpToWide1024(WCHAR out[CP932_TO_WIDE_CHARS], const char* bytes, DWORD count) {
    if (!out) return nullptr;
    std::memset(out, 0, CP932_TO_WIDE_CHARS * sizeof(WCHAR));
    if (!bytes || count == 0) return out;
    const std::u16string wide = Platform::Cp932ToUtf16(std::string_view(bytes, count));
    // copy writes no terminator; the cleared buffer supplies it, as the last character is left out
    // of the copy.
    wide.copy(out, std::min<size_t>(wide.size(), CP932_TO_WIDE_CHARS - 1));
    return out;
}

bool ParseNumberList(const WCHAR* text, DWORD expected, DWORD* values) {
    if (!text || (expected > 0 && !values)) return false;
    const WCHAR* p = text;
    DWORD count = 0;
    for (;;) {
        ULONGLONG value = 0;
        int digits = 0;
        for (; *p; ++p) {
            // White space is skipped even between digits, so "1 2" reads as 12.
            if (std::iswspace(static_cast<wint_t>(*p))) continue;
            if (!IsDecimalDigit(*p)) break;
            // Leading zeros count as digits too. Ten digits at most keep the 64-bit value from
            // overflowing before the range test below.
            if (++digits > 10) return false;
            value = value * 10 + static_cast<ULONGLONG>(*p - u'0');
            if (value > 0xFFFFFFFFull) return false;
        }
        if (*p && *p != u',') return false;
        if (digits == 0) break;  // an empty number ends the list
        if (count >= expected) return false;
        // Numbers stored here stay in the caller's array even if a later part of the text makes
        // the answer false.
        values[count++] = static_cast<DWORD>(value);
        if (!*p) break;
        ++p;  // the ','
    }
    const WCHAR* last = text + TextLength(text);
    // The loop takes "1,2," for "1,2", since nothing follows the last comma, so the end of the
    // text is examined separately, without its trailing white space.
    while (last > text && std::iswspace(static_cast<wint_t>(last[-1])))
        --last;
    if (last > text && last[-1] == u',') return false;
    return count == expected;
}

bool FormatByteUnits(WCHAR out[BYTE_UNITS_TEXT_CHARS], ULONGLONG bytes) {
    static constexpr const WCHAR* kUnits[] = {u"", u"K", u"M", u"G", u"T", u"P", u"E"};
    if (!out) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    int unit = 0;
    ULONGLONG remainder = 0;
    // Six divisions lead to the last unit, E; a 64-bit count is below 16E, so the index stays
    // within kUnits.
    while (bytes >= 1024 && unit < 6) {
        remainder = bytes % 1024;
        bytes /= 1024;
        ++unit;
    }
    // Only the last division's remainder counts: 1536 is 1.50K.
    const float value =
        static_cast<float>(static_cast<double>(bytes) + static_cast<double>(remainder) * 0.0009765625);
    // The number before the unit can round up to 1024: 1048575 bytes give "1024.00K". That is 8
    // characters and a terminator, well within the 16.
    Platform::FormatTo(out, BYTE_UNITS_TEXT_CHARS, u"%.2f%s", static_cast<double>(value), kUnits[unit]);
    return true;
}

const WCHAR* YesNoText(bool flag) {
    return flag ? u"yes" : u"no";
}
