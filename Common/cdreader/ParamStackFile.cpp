// Saving, reading back and copying parameter stacks.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Common/cdreader/ParamAccess3.h"
#include "Common/cdreader/ParamLevel.h"
#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"

namespace {

// The longest text of a saved value.
constexpr DWORD kMaxSavedText = 1024;

// The types whose saved form is one u32 after the type. Write and ReadSavedLevels both branch on
// this test, so a type added here changes the file format on both sides at once.
bool HasPayload(DWORD type) {
    return type == PARAM_TYPE_INT || type == PARAM_TYPE_VARIABLE || type == PARAM_TYPE_ARGUMENT ||
           type == PARAM_TYPE_CELL;
}

// Low byte first: 0x0102 goes out as 02 01 00 00, each byte XOR CD_BYTE_MASK. ReadDword undoes the
// mask and then reassembles the number.
void PutMasked(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)) ^ CD_BYTE_MASK);
}

// A value read back before its level is built.
struct SSavedValue {
    DWORD type;
    // Stays 0 for a string, since resize() value-initializes the entries.
    DWORD number;
    // Stays empty for the number types, so its size can be passed to the builder for either kind.
    std::string text;
};

// Reads the saved block through the running CRC, counting down the bytes the file still holds.
class CSavedStackReader {
public:
    // `left` is the distance from the current position to the end of the file; the count and
    // length checks measure against it.
    CSavedStackReader(HANDLE file, ULONGLONG left) : m_file(file), m_left(left) {}

    HRESULT ReadDword(DWORD* value) {
        BYTE bytes[4];
        const HRESULT hr = ReadBytes(bytes, sizeof bytes);
        if (SUCCEEDED(hr)) *value = CdGetU32(bytes);
        return hr;
    }
    HRESULT ReadBytes(void* out, DWORD n) {
        // The CRC runs over the bytes as stored, so it has to take them before the loop below
        // removes the mask.
        if (!ReadFileCrc(m_file, out, n, &m_crc)) return HResultFromLastError();
        auto* bytes = static_cast<BYTE*>(out);
        for (DWORD i = 0; i < n; ++i)
            bytes[i] ^= CD_BYTE_MASK;
        // Stops at 0, because an unsigned wrap would let every later count pass Holds.
        m_left = m_left > n ? m_left - n : 0;
        return S_OK;
    }
    // Whether `count` items of at least four bytes each, or `n` bytes, can still follow.
    bool Holds(DWORD count) const { return static_cast<ULONGLONG>(count) * 4 <= m_left; }
    bool HoldsBytes(DWORD n) const { return n <= m_left; }
    // Call this last. The two CRC bytes are stored unmasked and go through the same running CRC,
    // which comes to 0 when the block is intact.
    HRESULT ReadCrc() {
        BYTE stored[CD_CRC_SIZE];
        if (!ReadFileCrc(m_file, stored, CD_CRC_SIZE, &m_crc)) return HResultFromLastError();
        return m_crc == 0 ? S_OK : LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"parameter stack : crc error");
    }

private:
    HANDLE m_file;
    ULONGLONG m_left;
    WORD m_crc = Crc16Init();
};

// Parses the block into plain vectors, with the CRC checked at the very end. On failure *levels
// may be partly filled, so the caller must use it only after success.
HRESULT ReadSavedLevels(HANDLE file, std::vector<std::vector<SSavedValue>>* levels) {
    ULONGLONG size = 0, position = 0;
    HRESULT hr = GetFileSize64(file, &size);
    if (SUCCEEDED(hr)) hr = GetFilePosition(file, &position);
    if (FAILED(hr)) return hr;
    // A position at or past the end gives 0 bytes left rather than a wrapped difference.
    CSavedStackReader in(file, size > position ? size - position : 0);

    DWORD levelCount = 0;
    if (FAILED(hr = in.ReadDword(&levelCount))) return hr;
    // Checked before the resize, so that a corrupt count cannot ask for a huge allocation. Each
    // level takes at least its own u32 count: with 40 bytes left, 10 levels pass and 11 are
    // refused.
    if (!in.Holds(levelCount))
        return LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"parameter stack : %u levels", levelCount);
    levels->resize(levelCount);
    for (DWORD l = 0; l < levelCount; ++l) {
        DWORD count = 0;
        if (FAILED(hr = in.ReadDword(&count))) return hr;
        // A lower bound again: a value takes at least its u32 type.
        if (!in.Holds(count))
            return LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"parameter stack : %u values", count);
        std::vector<SSavedValue>& values = (*levels)[l];
        values.resize(count);
        for (SSavedValue& value : values) {
            if (FAILED(hr = in.ReadDword(&value.type))) return hr;
            if (HasPayload(value.type)) {
                hr = in.ReadDword(&value.number);
            } else if (value.type == PARAM_TYPE_STRING) {
                DWORD length = 0;
                if (FAILED(hr = in.ReadDword(&length))) return hr;
                // The same limit that Write enforces, tested before any memory is taken for the
                // text.
                if (length > kMaxSavedText)
                    return LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"parameter stack : text of %u bytes",
                                 length);
                if (!in.HoldsBytes(length))
                    return LogHr(HRESULT_FROM_WIN32(ERROR_HANDLE_EOF), SRC_LOC, LOG_ERROR,
                                 u"parameter stack : text of %u bytes past the end of the file", length);
                value.text.resize(length);
                hr = in.ReadBytes(value.text.data(), length);
            } else {
                // Record and data values point into a loaded script; a save never holds them.
                hr = LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"parameter stack : value of type %u",
                           value.type);
            }
            // Shared exit for the three branches above, whose last result is still in hr.
            if (FAILED(hr)) return hr;
        }
    }
    return in.ReadCrc();
}

// Takes two passes because a level is a single allocation: the first adds up the text space, the
// second fills the values in the same order. Null when Begin finds no memory.
SParamStackFactor* BuildLevel(const std::vector<SSavedValue>& values) {
    size_t textBytes = 0;
    // ParamTextBytes rounds up with the NUL included: a text of 5 bytes takes 8, one of 8 bytes
    // takes 16.
    for (const SSavedValue& value : values)
        if (value.type == PARAM_TYPE_STRING)
            textBytes += ParamTextBytes(static_cast<DWORD>(value.text.size()));
    CParamLevelBuilder builder;
    if (!builder.Begin(static_cast<DWORD>(values.size()), textBytes)) return nullptr;
    for (const SSavedValue& value : values) {
        SParamValue* built = builder.Add(value.type, static_cast<DWORD>(value.text.size()));
        if (value.type == PARAM_TYPE_STRING)
            std::memcpy(built->Text(), value.text.data(), value.text.size());
        else
            built->number = value.number;
    }
    return builder.Finish();
}

}  // namespace

// The whole block is built in memory first, so a text that is too long or a lack of memory is
// reported before anything reaches the file.
HRESULT CParamAccess3::Write(HANDLE file, const CParamStackList* list) {
    if (!list) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    std::vector<BYTE> out;
    try {
        PutMasked(out, static_cast<DWORD>(list->size()));
        for (const SParamStackFactor* level : *list) {
            PutMasked(out, level->count);
            for (DWORD i = 0; i < level->count; ++i) {
                const SParamValue* value = level->At(i);
                PutMasked(out, value->type);
                if (HasPayload(value->type)) {
                    PutMasked(out, value->number);
                } else if (value->type == PARAM_TYPE_STRING) {
                    // A longer text would make a save that cannot be read back.
                    if (value->length > kMaxSavedText)
                        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"parameter text of %u bytes",
                                     value->length);
                    PutMasked(out, value->length);
                    for (DWORD b = 0; b < value->length; ++b)
                        out.push_back(static_cast<BYTE>(value->Text()[b]) ^ CD_BYTE_MASK);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    const WORD crc = static_cast<WORD>(Crc16Update(out.data(), static_cast<DWORD>(out.size()), nullptr));
    // High byte first, so that the reader's running CRC ends at 0: a CRC of 0x1234 is stored as 12
    // 34.
    const BYTE stored[CD_CRC_SIZE] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    if (!WriteFileCrc(file, out.data(), static_cast<DWORD>(out.size()), nullptr) ||
        !WriteFileCrc(file, stored, CD_CRC_SIZE, nullptr))
        return HResultFromLastError();
    return S_OK;
}

HRESULT CParamAccess3::Read(HANDLE file, CParamStackList* list) {
    if (!list) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Collects the finished levels apart from the caller's list. It holds raw pointers, which its
    // destructor does not free.
    CParamStackList read;
    try {
        std::vector<std::vector<SSavedValue>> levels;
        const HRESULT hr = ReadSavedLevels(file, &levels);
        // No level has been built yet, so there is nothing to free.
        if (FAILED(hr)) return hr;
        for (size_t l = 0; l < levels.size(); ++l) {
            SParamStackFactor* level = BuildLevel(levels[l]);
            // Sends a failed build down the same path as a vector or list that runs out of memory.
            if (!level) throw std::bad_alloc();
            read.push_back(level);
        }
    } catch (const std::bad_alloc&) {
        ClearParamStackList(&read);
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR,
                     u"第 %d 引数 : long __cdecl CParamAccess3::Read(void *,class std::list<struct "
                     u"SParamStackFactor *,"
                     u"class std::allocator<struct SParamStackFactor *> > *)",
                     1);
    }
    // Splicing relinks the nodes without allocating, so this step cannot fail halfway; the
    // caller's list now owns the levels.
    list->splice(list->end(), read);
    return S_OK;
}

void CParamAccess3::CopyParamStack(CParamStackList& destination, const CParamStackList& source) {
    for (const SParamStackFactor* level : source) {
        // The nothrow form gives null, so this failure and that of push_back share the log and the
        // throw at the end of the loop.
        auto* copy = static_cast<SParamStackFactor*>(::operator new(level->blockSize, std::nothrow));
        if (copy) {
            std::memcpy(copy, level, level->blockSize);
            // The values live in the same block: move their pointers along with it.
            const auto* from = reinterpret_cast<const BYTE*>(level);
            auto* to = reinterpret_cast<BYTE*>(copy);
            // The copied pointers still lead into the source block. Each keeps its offset: a value
            // 40 bytes into the source is found 40 bytes into the copy. The `data` pointers of
            // record and data values stay as they are and lead to the same script bytes.
            for (DWORD i = 0; i < copy->count; ++i)
                copy->Values()[i] = reinterpret_cast<SParamValue*>(
                    to + (reinterpret_cast<const BYTE*>(level->Values()[i]) - from));
            try {
                destination.push_back(copy);
                continue;
            } catch (const std::bad_alloc&) {
                // The list did not take the copy, so it is still owned here.
                FreeParamStackFactor(copy);
            }
        }
        Log(SRC_LOC, LOG_ERROR,
            u"第 %d 引数 : void __cdecl CParamAccess3::CopyParamStack(class std::list<struct "
            u"SParamStackFactor *,class "
            u"std::allocator<struct SParamStackFactor *> > &,const class std::list<struct SParamStackFactor "
            u"*,class "
            u"std::allocator<struct SParamStackFactor *> > &)",
            1);
        throw std::bad_alloc();
    }
}

HRESULT CopyParamStackList(CParamStackList* destination, const CParamStackList* source) {
    if (!destination || !source) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    try {
        CParamAccess3::CopyParamStack(*destination, *source);
    } catch (const std::bad_alloc&) {
        // Empties the whole destination, including levels it held before the call. CopyParamStack
        // has already logged the failure.
        ClearParamStackList(destination);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
