/*
 * Turns a UTF-16 format text and typed arguments into UTF-16 output in one pass. FormatAll copies
 * plain text, reads each conversion into an SConversionSpec and takes its arguments in order.
 * Numbers go through PutNumber, characters and strings through PutPadded, and both write to a
 * Sink. The Sink fills the caller's buffer or grows a string, so both public functions share one
 * parser. A refused conversion does not stop the pass, so the status is known only at the end.
 */
#include "Platform/win/Format.h"

#include <cstdio>
#include <string>

#include "Platform/win/CodePage.h"

namespace Platform {
namespace {

// Output that either fills a bounded buffer or grows a string.
class Sink {
public:
    Sink(WCHAR* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}
    explicit Sink(std::u16string* out) : m_string(out) {}

    void Put(WCHAR c) {
        if (m_string) {
            m_string->push_back(c);
        } else if (m_length + 1 < m_capacity) {
            // One unit stays reserved for the terminator: with a capacity of 4, three units are
            // stored and a fourth only sets the flag. m_length then no longer moves, so later
            // units are dropped too.
            m_buffer[m_length++] = c;
        } else {
            m_truncated = true;
        }
    }
    void Put(std::u16string_view text) {
        for (WCHAR c : text)
            Put(c);
    }
    // The cast through unsigned char keeps a byte of 0x80 or above from being sign-extended into a
    // different UTF-16 unit.
    void PutAscii(std::string_view text) {
        for (char c : text)
            Put(static_cast<WCHAR>(static_cast<unsigned char>(c)));
    }
    void Pad(size_t n, WCHAR c) {
        for (size_t i = 0; i < n; ++i)
            Put(c);
    }
    // Call it after the last Put. Put keeps m_length below the capacity, so the terminator has its
    // place even after a cut.
    void Finish() {
        if (!m_string && m_capacity > 0) m_buffer[m_length] = 0;
    }
    size_t Length() const { return m_string ? m_string->size() : m_length; }
    bool Truncated() const { return m_truncated; }

private:
    WCHAR* m_buffer = nullptr;
    size_t m_capacity = 0;
    size_t m_length = 0;
    bool m_truncated = false;
    std::u16string* m_string = nullptr;
};

// One conversion of the format text: its flags, width, precision and argument size.
struct SConversionSpec {
    // Kept as written for snprintf in PutNumber; PutPadded looks only at leftAlign.
    std::string flags;
    // -1 means not given, for the precision as well.
    int width = -1;
    int precision = -1;
    enum class Size { Default, Char, Short, Long, LongLong } size = Size::Default;
    bool leftAlign = false;
};

constexpr int kMaxWidth = 4096;  // keeps a hostile '*' width from allocating without bound

bool IsInteger(const FormatArg& a) {
    return a.kind() == FormatArg::Kind::Int || a.kind() == FormatArg::Kind::UInt;
}
bool IsText(const FormatArg& a) {
    return a.kind() == FormatArg::Kind::WideText || a.kind() == FormatArg::Kind::NarrowText;
}

// Precision cuts first, then width pads what is left: "%6.3s" with "abcdef" gives three spaces and
// "abc". Padding is with spaces even under the '0' flag.
void PutPadded(Sink& out, const SConversionSpec& spec, std::u16string_view text) {
    if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision)) {
        text = text.substr(0, static_cast<size_t>(spec.precision));
    }
    size_t pad =
        spec.width > 0 && static_cast<size_t>(spec.width) > text.size() ? spec.width - text.size() : 0;
    if (!spec.leftAlign) out.Pad(pad, u' ');
    out.Put(text);
    if (spec.leftAlign) out.Pad(pad, u' ');
}

// Numbers go through the C library's narrow printf, which gives every flag its usual meaning.
void PutNumber(Sink& out, const SConversionSpec& spec, char conversion, const FormatArg& arg) {
    // Rebuilds a narrow format from the parsed parts. "%-6hd" becomes "%-6lld": the size prefix is
    // not copied, because it is applied to the value itself below.
    std::string f = "%" + spec.flags;
    if (spec.width >= 0) f += std::to_string(spec.width);
    if (spec.precision >= 0) {
        f += '.';
        f += std::to_string(spec.precision);
    }
    // Large enough for the capped counts: the longest "%f" has a sign, 309 integer digits, a point
    // and 4096 decimals, 4407 characters in a buffer of 4608.
    char text[kMaxWidth + 512];
    int n = 0;
    if (conversion == 'f' || conversion == 'F' || conversion == 'e' || conversion == 'E' ||
        conversion == 'g' || conversion == 'G' || conversion == 'a' || conversion == 'A') {
        f += conversion;
        n = std::snprintf(text, sizeof text, f.c_str(), arg.AsFloat());
    } else if (conversion == 'd' || conversion == 'i') {
        long long v = arg.AsInt();
        switch (spec.size) {
            case SConversionSpec::Size::Char:
                v = static_cast<signed char>(v);
                break;
            case SConversionSpec::Size::Short:
                v = static_cast<short>(v);
                break;
            case SConversionSpec::Size::LongLong:
                break;
            // Default and Long both keep 32 bits, as long has on Windows: 0x1FFFFFFFF under "%ld"
            // prints -1.
            default:
                v = static_cast<std::int32_t>(v);
                break;
        }
        f += "lld";
        n = std::snprintf(text, sizeof text, f.c_str(), v);
    } else {
        unsigned long long v = arg.AsUInt();
        switch (spec.size) {
            case SConversionSpec::Size::Char:
                v = static_cast<unsigned char>(v);
                break;
            case SConversionSpec::Size::Short:
                v = static_cast<unsigned short>(v);
                break;
            case SConversionSpec::Size::LongLong:
                break;
            default:
                // Drops the sign extension of a negative argument, so -1 under "%x" prints
                // ffffffff and not sixteen digits.
                v = static_cast<std::uint32_t>(v);
                break;
        }
        f += "ll";
        f += conversion;
        n = std::snprintf(text, sizeof text, f.c_str(), v);
    }
    // snprintf answers the length it wanted, or a negative value on failure, which writes nothing
    // here. The minimum keeps the view inside the buffer and off the terminator.
    if (n > 0)
        out.PutAscii(std::string_view(text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1)));
}

bool FormatAll(Sink& out, const WCHAR* format, FormatArgs args) {
    if (!format) return false;
    bool ok = true;
    size_t next = 0;
    // Uses up an argument even if its kind turns out wrong, so the conversions after it still meet
    // their own. Null once the arguments run out.
    auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };

    for (const WCHAR* p = format; *p;) {
        if (*p != u'%') {
            out.Put(*p++);
            continue;
        }
        ++p;
        if (*p == u'%') {
            out.Put(u'%');
            ++p;
            continue;
        }
        SConversionSpec spec;
        // A leading '0' is taken here as a flag, so "%08d" gives the flag "0" and the width 8.
        for (; *p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0'; ++p) {
            if (*p == u'-') spec.leftAlign = true;
            spec.flags += static_cast<char>(*p);
        }
        // Reads a width or precision from digits or from a '*' argument. The '*' takes its
        // argument before the converted value does, so "%*d" expects the width first. A '*'
        // without an integer marks the result bad, but the conversion itself is still tried.
        auto readCount = [&](int& target) {
            if (*p == u'*') {
                ++p;
                const FormatArg* a = take();
                if (!a || !IsInteger(*a)) {
                    ok = false;
                    target = -1;
                    return;
                }
                const long long v = a->AsInt();
                if (v >= 0) {
                    target = static_cast<int>(std::min<long long>(v, kMaxWidth));
                } else if (&target == &spec.width) {
                    // A negative width aligns left; its size is taken in unsigned arithmetic,
                    // since the most negative value has no positive counterpart.
                    spec.leftAlign = true;
                    // Both records are needed: PutPadded reads leftAlign, while PutNumber hands
                    // the flags to snprintf. A width of -5 thus acts as "%-5".
                    spec.flags += '-';
                    const unsigned long long size = 0ull - static_cast<unsigned long long>(v);
                    target = static_cast<int>(std::min<unsigned long long>(size, kMaxWidth));
                } else {
                    target = -1;
                }
                return;
            }
            // Stays -1 without digits, which tells "no count" from 0. The cap applies at each
            // digit, so a long run cannot overflow: 99999 goes 9, 99, 999, 4096, 4096.
            long long v = -1;
            for (; *p >= u'0' && *p <= u'9'; ++p)
                v = std::min<long long>((v < 0 ? 0 : v) * 10 + (*p - u'0'), kMaxWidth);
            target = static_cast<int>(v);
        };
        readCount(spec.width);
        if (*p == u'.') {
            ++p;
            readCount(spec.precision);
            // A '.' without digits means zero: "%.f" prints no decimals and "%.s" no text.
            if (spec.precision < 0) spec.precision = 0;
        }
        // Size prefixes: h, hh, l, ll, w, I32, I64, z.
        bool narrowText = false, wideText = false;
        // The two text flags matter only to "%c" and "%C"; for strings the argument's own kind
        // decides.
        if (*p == u'h') {
            ++p;
            narrowText = true;
            spec.size = SConversionSpec::Size::Short;
            if (*p == u'h') {
                ++p;
                spec.size = SConversionSpec::Size::Char;
            }
        } else if (*p == u'l') {
            ++p;
            wideText = true;
            spec.size = SConversionSpec::Size::Long;
            if (*p == u'l') {
                ++p;
                spec.size = SConversionSpec::Size::LongLong;
            }
        } else if (*p == u'w') {
            ++p;
            wideText = true;
        } else if (*p == u'z') {
            ++p;
            spec.size = SConversionSpec::Size::LongLong;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            p += 3;
            spec.size = SConversionSpec::Size::LongLong;
        } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
            // The size stays Default, which PutNumber already cuts to 32 bits. An 'I' followed by
            // anything but 64 or 32 is not skipped and is refused below as an unknown conversion.
            p += 3;
        }
        WCHAR conv = *p;
        // The text ended inside a conversion, as in "50%". Leaving here keeps p from stepping past
        // the terminator.
        if (!conv) {
            ok = false;
            break;
        }
        ++p;
        const FormatArg* a = nullptr;
        switch (conv) {
            case u'd':
            case u'i':
            case u'u':
            case u'x':
            case u'X':
            case u'o':
                a = take();
                if (a && IsInteger(*a)) {
                    PutNumber(out, spec, static_cast<char>(conv), *a);
                } else {
                    ok = false;
                }
                break;
            case u'f':
            case u'F':
            case u'e':
            case u'E':
            case u'g':
            case u'G':
            case u'a':
            case u'A':
                a = take();
                if (a && a->kind() == FormatArg::Kind::Float) {
                    PutNumber(out, spec, static_cast<char>(conv), *a);
                } else {
                    ok = false;
                }
                break;
            case u'c':
            case u'C':
                a = take();
                if (a && IsInteger(*a)) {
                    // "%C" is narrow unless 'l' or 'w' precedes it, "%c" is wide unless 'h' does.
                    const bool narrow = (conv == u'C' && !wideText) || narrowText;
                    WCHAR c = static_cast<WCHAR>(a->AsUInt());
                    if (narrow) {
                        char b = static_cast<char>(a->AsUInt());
                        std::u16string w = Cp932ToUtf16(std::string_view(&b, 1));
                        c = w.empty() ? u'?' : w[0];
                    }
                    PutPadded(out, spec, std::u16string_view(&c, 1));
                } else {
                    ok = false;
                }
                break;
            case u's':
            case u'S':
            case u'Z':
                a = take();
                // The argument's own type decides how its bytes are read, so a narrow text
                // under "%s" still prints right rather than being misread.
                if (a && IsText(*a)) {
                    if (a->IsNullText()) {
                        PutPadded(out, spec, u"(null)");
                    } else if (a->kind() == FormatArg::Kind::WideText) {
                        PutPadded(out, spec, a->Wide());
                    } else {
                        PutPadded(out, spec, Cp932ToUtf16(a->Narrow()));
                    }
                } else if (a && a->kind() == FormatArg::Kind::Pointer && a->AsUInt() == 0) {
                    // A plain nullptr is packed as a Pointer, not as text, so it gets the null
                    // text here. Other pointers are never read as strings.
                    PutPadded(out, spec, u"(null)");
                } else {
                    ok = false;
                }
                break;
            case u'p':
                a = take();
                if (a && (a->kind() == FormatArg::Kind::Pointer || IsInteger(*a))) {
                    // The written flags, width and precision are ignored. With 8-byte pointers,
                    // 0x1A2B prints as 0000000000001A2B.
                    SConversionSpec ptr;
                    ptr.flags = "0";
                    ptr.width = sizeof(void*) * 2;
                    ptr.size = SConversionSpec::Size::LongLong;
                    PutNumber(out, ptr, 'X', *a);
                } else {
                    ok = false;
                }
                break;
            default:
                // Unknown conversions (and "%n", which would write through an argument) are refused.
                ok = false;
                break;
        }
    }
    return ok;
}

}  // namespace

FormatResult FormatToBuffer(WCHAR* buffer, size_t count, const WCHAR* format, FormatArgs args) {
    // Without room for a terminator the format is not even parsed, so a bad one also answers
    // Truncated.
    if (!buffer || count == 0) return {0, FormatStatus::Truncated};
    Sink sink(buffer, count);
    const bool ok = FormatAll(sink, format, args);
    // Runs on failure too, so the buffer ends up terminated; a null format leaves an empty string.
    sink.Finish();
    FormatStatus status =
        !ok ? FormatStatus::BadFormat : (sink.Truncated() ? FormatStatus::Truncated : FormatStatus::Ok);
    return {sink.Length(), status};
}

// A growing string is never cut, so the status is Ok or BadFormat. The text made so far is
// returned in both cases.
std::u16string FormatToString(const WCHAR* format, FormatArgs args, FormatStatus* status) {
    std::u16string text;
    Sink sink(&text);
    const bool ok = FormatAll(sink, format, args);
    if (status) *status = ok ? FormatStatus::Ok : FormatStatus::BadFormat;
    return text;
}

}  // namespace Platform
