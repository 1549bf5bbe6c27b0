// The one printf-style formatter of UTF-16 text. The input gives a buffer size, up to 8 typed
// arguments (a kind byte each, then its value) and, after them, the format as UTF-16 units.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/win/Format.h"
#include "fuzz/support/FuzzInput.h"

// The bytes are consumed in a fixed order: capacity, argument count, arguments, format. The same
// format and arguments then go through the allocating and the bounded formatter, and the two
// results are compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    FuzzSupport::CInputReader input(data, size);
    const size_t capacity = input.Byte();
    // The remainder keeps the count within 0 to 8; a byte of 200 gives 2.
    const size_t count = input.Byte() % 9;

    std::vector<std::u16string> wide;
    std::vector<std::string> narrow;
    // The arguments hold views into these strings. Growth would move the strings and leave earlier
    // views dangling, so room for the largest possible number is taken first.
    wide.reserve(count);
    narrow.reserve(count);
    std::vector<Platform::FormatArg> args;
    for (size_t i = 0; i < count; ++i) {
        const BYTE kind = input.Byte();
        switch (kind % 7) {
            case 0:
                args.emplace_back(static_cast<std::int64_t>(input.U64()));
                break;
            case 1:
                args.emplace_back(input.U64());
                break;
            case 2: {
                const ULONGLONG bits = input.U64();
                double value = 0;
                // Copying raw bits lets NaNs, infinities and denormals through as well.
                std::memcpy(&value, &bits, sizeof value);
                args.emplace_back(value);
                break;
            }
            case 3: {
                const std::string_view bytes = input.Bytes(2 * size_t{input.Byte()});
                // The text is sized by the bytes actually returned, not by the length asked for.
                std::u16string& text = wide.emplace_back(bytes.size() / 2, u'\0');
                if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
                args.emplace_back(std::u16string_view(text));
                break;
            }
            case 4:
                args.emplace_back(std::string_view(narrow.emplace_back(input.Bytes(input.Byte()))));
                break;
            case 5:
                args.emplace_back(static_cast<const WCHAR*>(nullptr));
                break;
            default:
                // The pointer is just input bits, so it may be printed as a value but never
                // followed.
                args.emplace_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(input.U64())));
                break;
        }
    }
    const std::string_view rest = input.Rest();
    // An odd last byte is dropped: seven bytes make three units. A zero unit inside ends the
    // format early, as it is passed by c_str().
    std::u16string format(rest.size() / 2, u'\0');
    if (!format.empty()) std::memcpy(format.data(), rest.data(), format.size() * 2);

    Platform::FormatStatus status;
    const std::u16string whole = Platform::FormatToString(format.c_str(), args, &status);
    std::vector<WCHAR> buffer(capacity);
    const Platform::FormatResult cut =
        Platform::FormatToBuffer(buffer.data(), capacity, format.c_str(), args);
    // The bounded form keeps to its buffer and holds the start of the whole text.
    if (capacity > 0) {
        // The length leaves out the terminator, so a capacity of 4 allows at most three units and
        // a zero.
        if (cut.length >= capacity || buffer[cut.length] != 0) __builtin_trap();
        if (whole.compare(0, cut.length, buffer.data(), cut.length) != 0) __builtin_trap();
    }
    return 0;
}
