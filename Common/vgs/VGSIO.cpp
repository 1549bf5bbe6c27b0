/*
 * Supplies the three pairs of field functions, for reading, writing and counting, that an
 * element's Serialize calls, and the entry points that run them. The context carries the state
 * between fields: the bytes left in the chunk, the output list or the count, and the running CRC.
 * ReadElement and WriteElement each start from a CRC of 0, let Serialize pass every field, and
 * only then handle the two check bytes, which are not part of the CRC.
 */
#include "Common/vgs/VGSIO.h"

#include <algorithm>
#include <cstring>

#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"
#include "Platform/win/WinFile.h"

namespace {

constexpr HRESULT kShortRead = MakeHr(0x80070026);  // ERROR_HANDLE_EOF

// Adds the width without looking at the field.
HRESULT CountNumber(SVGSIOContext* context, void*, DWORD width) {
    context->counted += width;
    return S_OK;
}

HRESULT CountText(SVGSIOContext* context, WCHAR* field, DWORD) {
    context->counted += GetTextStoredSize(field);
    return S_OK;
}

HRESULT PastChunk(SVGSIOContext* context, DWORD width) {
    Log(SRC_LOC, LOG_ERROR, u"scene element field of %u bytes runs past its chunk (%u bytes left)", width,
        context->remaining);
    return kShortRead;
}

}  // namespace

// The terminator is not stored: a 3-unit text takes 4 + 6 = 10 bytes, and the longest, 127 units,
// takes 258.
DWORD GetTextStoredSize(const WCHAR* text) {
    DWORD units = 0;
    while (units < VGS_TEXT_UNITS - 1 && text[units] != 0) ++units;
    return 4 + 2 * units;
}

// Gives 0 when Serialize fails. A background with an empty name measures 4 + 4 + 4 for the head, 4
// for the colour and 2 for the check, 18 in all.
DWORD CountStoredSize(CVGSIO* element) {
    SVGSIOContext context;
    if (FAILED(element->Serialize(&context, VGS_MODE_WRITE, CountNumber, CountText))) return 0;
    return context.counted + 2;
}

HRESULT VGSCountFits(const SVGSIOContext* context, DWORD count, DWORD unitBytes, const WCHAR* what) {
    // Dividing avoids overflow: 0x40000000 items of 4 bytes would multiply to 0 in 32 bits and
    // seem to fit. The zero test guards the division.
    if (unitBytes == 0 || count <= context->remaining / unitBytes) return S_OK;
    Log(SRC_LOC, LOG_ERROR, u"scene element: %u %s of %u bytes each do not fit the %u bytes left in its chunk",
        count, what, unitBytes, context->remaining);
    return kShortRead;
}

HRESULT ReadNumberField(SVGSIOContext* context, void* field, DWORD width) {
    if (width > context->remaining) return PastChunk(context, width);
    if (!ReadFileCrc(context->file, field, width, &context->crc)) {
        const HRESULT hr = HResultFromLastError();
        // The last error may not hold a failure code, so E_FAIL keeps a failed read from being
        // returned as success.
        return FAILED(hr) ? hr : E_FAIL;
    }
    context->remaining -= width;
    return S_OK;
}

HRESULT ReadTextField(SVGSIOContext* context, WCHAR* field, DWORD capacity) {
    // Clearing the whole field removes old text and provides the terminator, which the file does
    // not store.
    std::memset(field, 0, capacity);
    DWORD length = 0;
    HRESULT hr = ReadNumberField(context, &length, 4);
    if (FAILED(hr)) return hr;
    // With 256 bytes of capacity, 127 units pass and 128 are refused. This also keeps the doubling
    // below from overflowing.
    if (length >= capacity / 2) {
        Log(SRC_LOC, LOG_ERROR, u"scene element text of %u units is longer than its field of %u units", length,
            capacity / 2 - 1);
        return HR_VGS_CORRUPT;
    }
    const DWORD bytes = length * 2;
    if (bytes > context->remaining) return PastChunk(context, bytes);
    // The length check leaves room for the text and its terminating zero in the field.
    BYTE* target = reinterpret_cast<BYTE*>(field);
    // Read without a CRC because the bytes are still masked; the CRC is updated after the XOR
    // below has restored the plain text.
    if (!ReadFileCrc(context->file, target, bytes, nullptr)) {
        hr = HResultFromLastError();
        return FAILED(hr) ? hr : E_FAIL;
    }
    for (DWORD i = 0; i < bytes; ++i) target[i] ^= VGS_TEXT_MASK;
    Crc16Update(target, bytes, &context->crc);
    context->remaining -= bytes;
    return S_OK;
}

HRESULT ReadElementCheck(SVGSIOContext* context) {
    BYTE stored[2] = {};
    if (context->remaining < 2) return PastChunk(context, 2);
    // The check bytes stay out of the CRC, which would otherwise change before it is compared.
    if (!ReadFileCrc(context->file, stored, 2, nullptr)) {
        const HRESULT hr = HResultFromLastError();
        return FAILED(hr) ? hr : E_FAIL;
    }
    context->remaining -= 2;
    // The high byte comes first: 0x12, 0x34 gives 0x1234.
    const WORD value = static_cast<WORD>(stored[0] << 8 | stored[1]);
    if (value != context->crc) {
        Log(SRC_LOC, LOG_ERROR, u"scene element check value 0x%04x does not match its bytes (0x%04x)", value,
            context->crc);
        return E_FAIL;
    }
    return S_OK;
}

// Fields are read straight into the element, so after a failure, a wrong check value included, it
// may already hold new data.
HRESULT ReadElement(CVGSIO* element, HANDLE file, DWORD limit) {
    if (!IsValidFileHandle(file)) return E_INVALIDARG;
    SVGSIOContext context;
    context.file = file;
    context.remaining = limit;
    // The chunk's size is the file's own word: counts are checked against the bytes really left,
    // so that a short file claiming a large chunk makes nothing larger than itself.
    LARGE_INTEGER size{}, at{}, zero{};
    // The smaller of limit and the file's rest is taken in 64 bits, so a rest above 4 GB is not
    // cut before the comparison. If the size or position can't be had, limit stands.
    if (GetFileSizeEx(file, &size) && SetFilePointerEx(file, zero, &at, FILE_CURRENT) && at.QuadPart <= size.QuadPart)
        context.remaining = static_cast<DWORD>(std::min<LONGLONG>(limit, size.QuadPart - at.QuadPart));
    context.crc = 0;
    const HRESULT hr = element->Serialize(&context, VGS_MODE_READ, ReadNumberField, ReadTextField);
    if (FAILED(hr)) return hr;
    return ReadElementCheck(&context);
}

HRESULT WriteNumberField(SVGSIOContext* context, void* field, DWORD width) {
    const BYTE* bytes = static_cast<const BYTE*>(field);
    context->out->insert(context->out->end(), bytes, bytes + width);
    Crc16Update(bytes, width, &context->crc);
    return S_OK;
}

// Stops at 127 units for a 256-byte field, the longest text ReadTextField accepts. The CRC takes
// the plain bytes and the output the masked ones; the field itself is not changed.
HRESULT WriteTextField(SVGSIOContext* context, WCHAR* field, DWORD capacity) {
    DWORD length = 0;
    while (length < capacity / 2 - 1 && field[length] != 0) ++length;
    WriteNumberField(context, &length, 4);
    const BYTE* plain = reinterpret_cast<const BYTE*>(field);
    Crc16Update(plain, length * 2, &context->crc);
    for (DWORD i = 0; i < length * 2; ++i) context->out->push_back(static_cast<BYTE>(plain[i] ^ VGS_TEXT_MASK));
    return S_OK;
}

// Appends to what the list already holds. If Serialize fails, fields written before the failure
// stay in the list without a check value.
HRESULT WriteElement(CVGSIO* element, std::vector<BYTE>* out) {
    SVGSIOContext context;
    context.out = out;
    const HRESULT hr = element->Serialize(&context, VGS_MODE_WRITE, WriteNumberField, WriteTextField);
    if (FAILED(hr)) return hr;
    out->push_back(static_cast<BYTE>(context.crc >> 8));
    out->push_back(static_cast<BYTE>(context.crc));
    return S_OK;
}
