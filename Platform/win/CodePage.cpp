/*
 * Converts text between UTF-16 and cp932 or UTF-8 with iconv. Since iconv works on bytes, UTF-16
 * goes in and comes out as little-endian byte strings that are packed and unpacked here. Each
 * direction has a converter per thread, so no lock is needed, and input that iconv refuses is
 * replaced by a question mark. The Win32-shaped functions check their arguments, convert the whole
 * text, and only then compare its length with the destination.
 */
#include "Platform/win/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "Platform/win/WinError.h"
#include "Platform/win/WinFile.h"

namespace Platform {
namespace {

// One converter per direction and thread: iconv descriptors carry state and are costly to open.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of the input; a sequence that cannot be converted costs `skip(in)` input
    // bytes and becomes the replacement bytes.
    template <class Skip>
    std::string Run(const char* in, size_t inLeft, std::string_view replacement, Skip skip) {
        std::string out;
        // iconv_open reports failure as -1; every conversion with such a converter gives an empty
        // string.
        if (m_cd == reinterpret_cast<iconv_t>(-1)) return out;
        // The descriptor outlives the call, so it is put back to its initial state before new
        // text.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char chunk[1024];
        while (inLeft > 0) {
            char* outPtr = chunk;
            size_t outLeft = sizeof chunk;
            char* inPtr = const_cast<char*>(in);
            // iconv moves the pointers and counts even when it fails. What was converted before
            // the trouble is therefore kept, and `in` then stands at the sequence that stopped it.
            size_t r = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            const int err = r == static_cast<size_t>(-1) ? errno : 0;
            out.append(chunk, static_cast<size_t>(outPtr - chunk));
            in = inPtr;
            // The chunk is full, which is no error in the text: the loop goes on from `in` with an
            // empty chunk and without a reset, as the conversion is still under way.
            if (err == E2BIG) continue;
            // EILSEQ is an invalid or unconvertible sequence, EINVAL one cut off by the end of the
            // input. Both are replaced and skipped, so the loop always moves forward.
            if (err == EILSEQ || err == EINVAL) {
                out.append(replacement);
                // The limit keeps `inLeft`, which is unsigned, from wrapping below zero.
                size_t n = std::min(skip(in, inLeft), inLeft);
                in += n;
                inLeft -= n;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            } else if (err != 0) {
                break;
            }
        }
        return out;
    }

private:
    iconv_t m_cd;
};

Converter& FromCp932() {
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}
Converter& ToCp932() {
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}
Converter& FromUtf8() {
    thread_local Converter c("UTF-16LE", "UTF-8");
    return c;
}
Converter& ToUtf8() {
    thread_local Converter c("UTF-8", "UTF-16LE");
    return c;
}

// Joins byte pairs, low byte first: 0x42 0x30 becomes 0x3042. The casts to unsigned char stop
// bytes from 0x80 up from being sign-extended into the other half. An odd last byte would be
// dropped.
std::u16string BytesToUtf16(const std::string& bytes) {
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return out;
}

std::string Utf16ToBytes(std::u16string_view text) {
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return bytes;
}

// A question mark as UTF-16LE bytes. The explicit length keeps the zero byte; without it the
// replacement would be one byte long and shift every later unit by half.
const std::string kWideQuestion("?\0", 2);

// A bad byte costs one byte; an unmappable UTF-16 character costs its code units (two for a
// surrogate pair, so an emoji becomes a single '?').
size_t SkipOneByte(const char*, size_t) {
    return 1;
}
// The bytes 3D D8 00 DE read as 0xD83D and 0xDE00, a high and a low surrogate, and cost 4. A lone
// surrogate or another unit costs 2, which keeps the input aligned to whole units.
size_t SkipOneCharacter(const char* in, size_t left) {
    if (left >= 4) {
        const unsigned hi = static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8);
        const unsigned lo = static_cast<unsigned char>(in[2]) | (static_cast<unsigned char>(in[3]) << 8);
        if (hi >= 0xD800 && hi < 0xDC00 && lo >= 0xDC00 && lo < 0xE000) return 4;
    }
    return 2;
}

}  // namespace

std::u16string Cp932ToUtf16(std::string_view cp932) {
    return BytesToUtf16(FromCp932().Run(cp932.data(), cp932.size(), kWideQuestion, SkipOneByte));
}

std::string Utf16ToCp932(std::u16string_view text) {
    std::string bytes = Utf16ToBytes(text);
    return ToCp932().Run(bytes.data(), bytes.size(), "?", SkipOneCharacter);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    return BytesToUtf16(FromUtf8().Run(utf8.data(), utf8.size(), kWideQuestion, SkipOneByte));
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string bytes = Utf16ToBytes(text);
    return ToUtf8().Run(bytes.data(), bytes.size(), "?", SkipOneCharacter);
}

}  // namespace Platform

namespace {
bool KnownCodePage(UINT codePage) {
    return codePage == CP_ACP || codePage == 932 || codePage == CP_UTF8;
}
}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, const char* src, int srcLen, WCHAR* dst, int dstLen) {
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst) ||
        !KnownCodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted too, so "abc" gives 4. With an explicit
    // length no terminator is added.
    const size_t n = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
    std::u16string w = codePage == CP_UTF8 ? Platform::Utf8ToUtf16(std::string_view(src, n))
                                           : Platform::Cp932ToUtf16(std::string_view(src, n));
    if (dstLen == 0) return static_cast<int>(w.size());
    // A destination that is too small is left untouched; no partial text is written.
    if (w.size() > static_cast<size_t>(dstLen)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, w.data(), w.size() * sizeof(WCHAR));
    return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char*, BOOL* usedDefault) {
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst) ||
        !KnownCodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = 0;
    if (srcLen == -1) {
        while (src[n])
            ++n;
        ++n;
    } else {
        n = static_cast<size_t>(srcLen);
    }
    // Source lengths count UTF-16 units, but the result counts bytes: U+3042 alone takes 2 in
    // cp932 and 3 in UTF-8.
    std::u16string_view in(src, n);
    std::string s = codePage == CP_UTF8 ? Platform::Utf16ToUtf8(in) : Platform::Utf16ToCp932(in);
    if (usedDefault) *usedDefault = FALSE;
    if (dstLen == 0) return static_cast<int>(s.size());
    if (s.size() > static_cast<size_t>(dstLen)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, s.data(), s.size());
    return static_cast<int>(s.size());
}
