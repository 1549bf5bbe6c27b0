// Definition files: small texts of statements and nested blocks (font table, window skins,
// sub-animations), read against static keyword tables, in the cp932 text form (".dtax") or the
// compiled, CRC-guarded "DTFA" form (".bin"). Every problem is reported once, with its line,
// through the caller's error callback (or, without one, LogDefFileError) and ends the reading.
#pragma once

#include <string_view>
#include <vector>

#include "Lib/app/Log.h"
#include "Platform/win/WinError.h"

// Argument types.
constexpr DWORD DEF_ARG_IDENTIFIER = 0;
constexpr DWORD DEF_ARG_STRING = 1;
constexpr DWORD DEF_ARG_NUMBER = 2;
constexpr DWORD DEF_ARG_NONE = 0xFFFFFFFF;  // what TypeAt answers outside the arguments

// Statement kinds: ended by ';', opening a block with '{', closing it with '}'; the compiled
// form marks its end with a record of kind 3.
constexpr DWORD DEF_STATEMENT = 0;
constexpr DWORD DEF_BLOCK_BEGIN = 1;
constexpr DWORD DEF_BLOCK_END = 2;
constexpr DWORD DEF_END_OF_DATA = 3;

constexpr DWORD DEF_SLOT_CHARS = 260;  // characters of a slot, terminator included
// One limit for a token in both forms: 260 cp932 bytes (a compiled argument text's length), and
// no more characters than a slot holds (130 double-byte characters fit, 260 single-byte don't).
constexpr DWORD DEF_MAX_TOKEN_BYTES = 260;
constexpr DWORD DEF_MAX_TOKEN_CHARS = DEF_SLOT_CHARS - 1;
constexpr DWORD DEF_MAX_ARGS = 256;  // slots of one statement, the keyword included

// The compiled form.
constexpr BYTE DTFA_MAGIC[4] = {'D', 'T', 'F', 'A'};
constexpr DWORD DTFA_VERSION = 0x00020000;
constexpr DWORD DTFA_HEADER_SIZE = 10;
constexpr DWORD DTFA_RECORD_HEAD_SIZE = 12;  // tag, kind, count, CRC
constexpr DWORD DTFA_ARG_HEAD_SIZE = 10;     // spare u16, length, type, CRC
constexpr BYTE DTFA_TEXT_XOR = 0x5D;         // every stored text byte is XORed with it

// The arguments of one statement; slot 0 is the keyword.
class SDefArgs {
public:
    DWORD Count() const { return static_cast<DWORD>(m_slots.size()); }
    // Outside the arguments: logged, and an empty text / DEF_ARG_NONE.
    const WCHAR* At(DWORD index) const;
    DWORD TypeAt(DWORD index) const;

    // For the readers: keeps the slots' memory for the next statement.
    void Clear() { m_slots.clear(); }
    // Appends a slot with at most DEF_SLOT_CHARS - 1 characters of the text; throws
    // std::bad_alloc as vectors do.
    void Add(std::u16string_view text, DWORD type);

private:
    struct SSlot {
        WCHAR text[DEF_SLOT_CHARS];
        DWORD type;
    };
    std::vector<SSlot> m_slots;
};

// Answers a negative HRESULT to stop the reading with it.
using DefHandler = HRESULT (*)(const SDefArgs& args, DWORD kind, void* user);

// Signature characters: 'n' number, 's' string, 'i' identifier, '?' any one argument, '*' all
// remaining arguments. A table ends with its "$EndBlock" row (run with kind 2 when a block of the
// table closes), then a row whose name is null.
struct SDefKeyword {
    const WCHAR* name;
    const WCHAR* signature;
    DefHandler handler;
    const SDefKeyword* child;  // the table inside the block; null for a plain statement
};

constexpr const WCHAR* DEF_END_BLOCK = u"$EndBlock";

// `location` is where in the reader the problem was found; the answer is not used.
using DefErrorProc = int (*)(const SSrcLoc* location, const WCHAR* message, void* user);

// Reads `size` bytes of definitions from the file's current position, never more. An invalid
// handle, a size of 0 or a null table: E_INVALIDARG. Syntax, type, count and structure errors
// answer 0x8007049C or E_FAIL; a read failure its HRESULT (0x80070026 past the size). Statements
// handled before a failure stay handled. 0 when every statement was handled and every block
// closed.
HRESULT ReadDefinitionFile(HANDLE file, DWORD size, bool compiled, const SDefKeyword* table,
                           DefErrorProc onError, void* user);

// Decimal with an optional sign (and any text of fewer than three characters), or after a leading
// '0': "0b" binary, "0o" octal, "0x" hexadecimal, "0r" up to eight hexadecimal digits padded on
// the right to eight and byte-reversed. An invalid digit or prefix gives 0. Values past 32 bits
// keep their low 32 bits.
DWORD ParseDefNumber(const WCHAR* text);
// Whether the text form takes the token as a number: ParseDefNumber's forms but "0r", and a lone
// sign.
bool IsValidDefNumber(std::u16string_view text);
