// The stored form of scene elements: every element describes its fields once, in Serialize, and
// the same description reads it from a chunk, writes it and measures it. Number fields are raw
// little-endian bytes; a text field is a u32 count of UTF-16 units and the units, every byte
// masked with VGS_TEXT_MASK. Each element ends with a big-endian CRC-16 of its bytes in which
// the text characters count unmasked.
//
// Reading is bounded by the chunk: no field, text or array is read past the byte count the chunk
// gives, and a text longer than its 128-unit field (127 units and the terminator) is refused with
// HR_VGS_CORRUPT before any of it is read.
#pragma once

#include <vector>

#include "Platform/win/WinError.h"
#include "Platform/win/WinTypes.h"

constexpr BYTE VGS_TEXT_MASK = 0x6B;   // shared by the reader and tools/vgswrite
constexpr DWORD VGS_TEXT_UNITS = 128;  // every text field in memory, terminator included
constexpr DWORD VGS_MODE_WRITE = 0;
constexpr DWORD VGS_MODE_READ = 1;
constexpr HRESULT HR_VGS_CORRUPT = MakeHr(0x8007049C);

// What the field functions work on: a file and the bytes of its chunk left (read), or a byte
// list (write; none: the bytes are only counted), and the running CRC.
struct SVGSIOContext {
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD remaining = 0;
    std::vector<BYTE>* out = nullptr;
    DWORD counted = 0;
    WORD crc = 0;
};

using VGSNumberFieldFunc = HRESULT (*)(SVGSIOContext* context, void* field, DWORD width);
// capacity in bytes (VGS_TEXT_UNITS * 2 for every text of a scene).
using VGSTextFieldFunc = HRESULT (*)(SVGSIOContext* context, WCHAR* field, DWORD capacity);

class CVGSIO {
public:
    CVGSIO() = default;
    virtual ~CVGSIO() = default;

    // Visits every field in stored order. Reading (VGS_MODE_READ) allocates arrays before they
    // are filled and computes derived values afterwards.
    virtual HRESULT Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number,
                              VGSTextFieldFunc text) {
        (void)context, (void)mode, (void)number, (void)text;
        return 0;
    }
    // Stored bytes including the check value.
    virtual DWORD GetStoredSize() { return 0; }
};

// 4 + 2 x the units before the terminator.
DWORD GetTextStoredSize(const WCHAR* text);
// Serialize in write mode with counting functions, plus the two check bytes.
DWORD CountStoredSize(CVGSIO* element);

HRESULT ReadNumberField(SVGSIOContext* context, void* field, DWORD width);
HRESULT ReadTextField(SVGSIOContext* context, WCHAR* field, DWORD capacity);
HRESULT ReadElementCheck(SVGSIOContext* context);
// Reads one element from where the file stands, at most `limit` bytes. E_INVALIDARG for an
// invalid handle; E_FAIL (logged) when the check value does not match.
HRESULT ReadElement(CVGSIO* element, HANDLE file, DWORD limit);

HRESULT WriteNumberField(SVGSIOContext* context, void* field, DWORD width);
HRESULT WriteTextField(SVGSIOContext* context, WCHAR* field, DWORD capacity);
// Appends the element and its check value.
HRESULT WriteElement(CVGSIO* element, std::vector<BYTE>* out);

// While reading: S_OK when count items of unitBytes each fit in what is left of the chunk, else
// the short-read result (0x80070026, logged), as for a field that runs past the chunk: a count
// beyond the data is data that ends early.
HRESULT VGSCountFits(const SVGSIOContext* context, DWORD count, DWORD unitBytes, const WCHAR* what);
