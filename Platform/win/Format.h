// The one printf-style formatter of UTF-16 text, with the Windows wide conventions:
// "%s" takes a UTF-16 string, "%hs" and "%S" a narrow (cp932) one, "%c" a UTF-16 unit.
// Arguments carry their types, so a conversion that does not fit its argument (or a missing
// argument) writes nothing and marks the result, instead of reading the wrong thing.
#pragma once

#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "Platform/win/WinTypes.h"

namespace Platform {

class FormatArg {
public:
    enum class Kind : std::uint8_t { Int, UInt, Float, WideText, NarrowText, Pointer };

    template <std::integral T>
    FormatArg(T v) {
        if constexpr (std::is_same_v<T, bool>) {
            m_kind = Kind::Int;
            m_int = v ? 1 : 0;
        } else if constexpr (std::is_signed_v<T>) {
            m_kind = Kind::Int;
            m_int = v;
        } else {
            m_kind = Kind::UInt;
            m_uint = v;
        }
    }
    template <class E>
    requires std::is_enum_v<E> FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {}
    FormatArg(double v) : m_kind(Kind::Float), m_float(v) {}
    FormatArg(const WCHAR* s)
        : m_kind(Kind::WideText), m_wide(s ? std::u16string_view(s) : std::u16string_view()), m_null(!s) {}
    FormatArg(std::u16string_view s) : m_kind(Kind::WideText), m_wide(s) {}
    FormatArg(const std::u16string& s) : m_kind(Kind::WideText), m_wide(s) {}
    FormatArg(const char* s)
        : m_kind(Kind::NarrowText), m_narrow(s ? std::string_view(s) : std::string_view()), m_null(!s) {}
    FormatArg(std::string_view s) : m_kind(Kind::NarrowText), m_narrow(s) {}
    FormatArg(const std::string& s) : m_kind(Kind::NarrowText), m_narrow(s) {}
    FormatArg(const void* p) : m_kind(Kind::Pointer), m_uint(reinterpret_cast<std::uintptr_t>(p)) {}
    FormatArg(std::nullptr_t) : m_kind(Kind::Pointer), m_uint(0) {}

    Kind kind() const { return m_kind; }
    std::int64_t AsInt() const { return m_kind == Kind::Int ? m_int : static_cast<std::int64_t>(m_uint); }
    std::uint64_t AsUInt() const { return m_kind == Kind::Int ? static_cast<std::uint64_t>(m_int) : m_uint; }
    double AsFloat() const { return m_float; }
    std::u16string_view Wide() const { return m_wide; }
    std::string_view Narrow() const { return m_narrow; }
    bool IsNullText() const { return m_null; }

private:
    Kind m_kind;
    union {
        std::int64_t m_int;
        std::uint64_t m_uint;
        double m_float;
    };
    std::u16string_view m_wide;
    std::string_view m_narrow;
    bool m_null = false;
};

using FormatArgs = std::span<const FormatArg>;

enum class FormatStatus { Ok, Truncated, BadFormat };

struct FormatResult {
    size_t length;  // characters written, without the terminator
    FormatStatus status;
};

// Writes at most count - 1 characters and a terminator; count 0 writes nothing. A result that
// does not fit is cut and answers Truncated; a conversion that does not fit its argument
// answers BadFormat (which wins over Truncated).
FormatResult FormatToBuffer(WCHAR* buffer, size_t count, const WCHAR* format, FormatArgs args);
std::u16string FormatToString(const WCHAR* format, FormatArgs args, FormatStatus* status = nullptr);

template <class... A>
FormatResult FormatTo(WCHAR* buffer, size_t count, const WCHAR* format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return FormatToBuffer(buffer, count, format, {});
    } else {
        const FormatArg packed[] = {FormatArg(args)...};
        return FormatToBuffer(buffer, count, format, packed);
    }
}

template <class... A>
std::u16string Format(const WCHAR* format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return FormatToString(format, {});
    } else {
        const FormatArg packed[] = {FormatArg(args)...};
        return FormatToString(format, packed);
    }
}

}  // namespace Platform
