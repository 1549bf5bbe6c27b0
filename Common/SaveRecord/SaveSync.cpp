/*
 * Carries one list of fields to or from a file, onto the end of a vector, or out of a buffer.
 * Plain values, counts, byte texts, tags and CRCs pass through Bytes, which picks the medium and
 * runs m_crc over the data; table texts, the signature and chunks work on the file directly. The
 * first failure stays in m_hr and turns the field steps after it into no-ops, so a caller may
 * chain them and look at Result once. StartCrc must come before the first guarded field, and
 * BeginChunk before EndChunk.
 */
#include "Common/SaveRecord/SaveSync.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Lib/app/lsBinary2.h"
#include "Platform/win/WinFile.h"

namespace {

// Table texts of up to 64 units are read through a stack buffer; larger ones take a heap buffer.
constexpr DWORD kSmallTextUnits = 64;

// The data tables' text form, run on the walk's CRC.
class CTableText : public CLsBinary2 {
public:
    // Takes over the walk's running CRC, and the destructor hands it back on whichever path the
    // caller leaves. While the object lives, the walk's own m_crc is out of date.
    explicit CTableText(WORD* crc) : m_walkCrc(crc) { m_crc = *crc; }
    ~CTableText() override { *m_walkCrc = m_crc; }
    CTableText(const CTableText&) = delete;
    CTableText& operator=(const CTableText&) = delete;

private:
    WORD* m_walkCrc;
};

}  // namespace

// A bad handle is recorded as the walk's first failure, so the field steps that follow do nothing
// and Result reports E_INVALIDARG.
CSaveSync::CSaveSync(HANDLE file, ESaveSyncDirection direction, const WCHAR* record)
    : m_file(file), m_reading(direction == SAVE_SYNC_READ), m_record(record ? record : u"?") {
    if (!IsValidFileHandle(file)) {
        m_hr = LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save record \"%s\": no file", m_record);
        return;
    }
    InrTell(&m_start);
}

CSaveSync::CSaveSync(std::vector<BYTE>& out, const WCHAR* record)
    : m_reading(false), m_record(record ? record : u"?"), m_out(&out) {
    // Bytes already in the vector are kept and left out of GetSize: with 10 there and 20 appended,
    // the size is 30 - 10 = 20.
    m_start = out.size();
}

CSaveSync::CSaveSync(const BYTE* data, DWORD size, const WCHAR* record)
    : m_reading(true), m_record(record ? record : u"?"), m_in(data), m_inSize(data ? size : 0) {}

CSaveSync::~CSaveSync() = default;

// Also answers false when the walk had failed before, so one test covers both cases for the
// caller.
bool CSaveSync::InrNeedsFile(const WCHAR* field) {
    if (m_out || m_in) InrFail(E_INVALIDARG, field, u"a walk over memory has no file", 0);
    return SUCCEEDED(m_hr);
}

HRESULT CSaveSync::InrMemory(void* data, DWORD size) {
    if (m_in) {
        // Comparing with what is left can't overflow, as m_inPosition never passes m_inSize. With
        // 10 bytes and position 8, a request for 4 exceeds the 2 left: nothing is copied and the
        // position stays.
        if (size > m_inSize - m_inPosition) return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
        std::memcpy(data, m_in + m_inPosition, size);
        m_inPosition += size;
    } else {
        const BYTE* bytes = static_cast<const BYTE*>(data);
        try {
            m_out->insert(m_out->end(), bytes, bytes + size);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

bool CSaveSync::InrTell(ULONGLONG* position) const {
    if (m_out || m_in) {
        *position = m_out ? m_out->size() : m_inPosition;
        return true;
    }
    return SUCCEEDED(GetFilePosition(m_file, position));
}

// Overwrites m_hr without looking at it. The first failure is kept because callers test m_hr
// before they get here, and a new step must do the same.
CSaveSync& CSaveSync::InrFail(HRESULT hr, const WCHAR* field, const WCHAR* why, DWORD value) {
    m_hr = hr;
    if (m_entry == NO_ENTRY) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"save record \"%s\", field \"%s\": %s (%u, 0x%08x)", m_record, field, why,
              value, value);
    } else {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"save record \"%s\" entry %u, field \"%s\": %s (%u, 0x%08x)", m_record,
              m_entry, field, why, value, value);
    }
    return *this;
}

CSaveSync& CSaveSync::InrFailIo(HRESULT hr, const WCHAR* field) {
    return InrFail(hr, field, m_reading ? u"the file ends or can't be read" : u"the file can't be written",
                   static_cast<DWORD>(hr));
}

CSaveSync& CSaveSync::StartCrc() {
    m_crc = Crc16Init();
    return *this;
}

CSaveSync& CSaveSync::Crc(const WCHAR* field) {
    if (FAILED(m_hr)) return *this;
    // Taken before Bytes, which runs m_crc over the two stored bytes as well. A CRC of 0x1234 is
    // stored as 0x12, 0x34 and put together again as 0x12 << 8 | 0x34.
    const WORD computed = m_crc;
    BYTE stored[2] = {static_cast<BYTE>(computed >> 8), static_cast<BYTE>(computed)};
    // The stored CRC is outside what it guards.
    Bytes(stored, sizeof stored, field);
    // Puts back the value from before the stored bytes, so that fields added without a new
    // StartCrc continue from the guarded data alone.
    m_crc = computed;
    if (FAILED(m_hr) || !m_reading) return *this;
    const DWORD value = static_cast<DWORD>(stored[0] << 8 | stored[1]);
    if (value != computed) return InrFail(E_SAVE_CORRUPT, field, u"stored CRC differs from the data's", value);
    return *this;
}

CSaveSync& CSaveSync::Bytes(void* data, DWORD size, const WCHAR* field) {
    if (FAILED(m_hr) || size == 0) return *this;
    HRESULT hr;
    if (m_out || m_in) {
        hr = InrMemory(data, size);
        // The CRC moves only over bytes that were really copied; in the file branch the read and
        // write helpers run it themselves.
        if (SUCCEEDED(hr)) Crc16Update(data, size, &m_crc);
    } else {
        hr = m_reading ? ReadSaveBytes(m_file, data, size, &m_crc) : WriteSaveBytes(m_file, data, size, &m_crc);
    }
    return FAILED(hr) ? InrFailIo(hr, field) : *this;
}

CSaveSync& CSaveSync::Count(DWORD& count, DWORD max, const WCHAR* field) {
    if (FAILED(m_hr)) return *this;
    // Checked before writing, so a count the reader would refuse never reaches the file.
    if (!m_reading && count > max) return InrFail(E_INVALIDARG, field, u"too large to store", count);
    // Reading goes through a local, so a refused count leaves the caller's variable alone: with
    // max 100 and 5000 stored, count keeps its old value.
    DWORD value = count;
    if (FAILED(Bytes(&value, sizeof value, field).m_hr)) return *this;
    if (value > max) return InrFail(E_SAVE_CORRUPT, field, u"stored count or length too large", value);
    count = value;
    return *this;
}

CSaveSync& CSaveSync::Text(std::string& text, DWORD length, const WCHAR* field) {
    if (FAILED(m_hr)) return *this;
    if (m_reading) {
        // The length came through Count, so its bound holds.
        text.assign(length, '\0');
    } else if (text.size() != length) {
        // Bytes below takes `length` bytes from the text's storage, so a three-byte text with
        // length 5 would be read past its end.
        return InrFail(E_INVALIDARG, field, u"text differs from its stored length", length);
    }
    return Bytes(text.data(), length, field);
}

CSaveSync& CSaveSync::Text(std::u16string& text, DWORD maxUnits, const WCHAR* field) {
    if (FAILED(m_hr)) return *this;
    // With 0, the maxUnits - 1 further down would wrap round to a huge number. Written, this is
    // the only use of maxUnits: it doesn't shorten the text.
    if (maxUnits == 0) return InrFail(E_INVALIDARG, field, u"no room for a text", 0);
    if (!InrNeedsFile(field)) return *this;
    CTableText io(&m_crc);
    if (!m_reading) {
        const HRESULT hr = io.WriteString(m_file, text.c_str());
        return FAILED(hr) ? InrFail(hr, field, u"text can't be written", static_cast<DWORD>(text.size())) : *this;
    }
    // The field starts as the text held (a stored count of 0 leaves it), padded with zeros;
    // a field of a record's size needs no allocation, and a large one is zeroed once.
    WCHAR small[kSmallTextUnits];
    std::unique_ptr<WCHAR[]> large;
    WCHAR* buffer = small;
    if (maxUnits > kSmallTextUnits) {
        large = std::make_unique_for_overwrite<WCHAR[]>(maxUnits);
        buffer = large.get();
    }
    // Leaves room for at least one zero: with maxUnits 4 and "abcdef" held, three units are kept
    // and the fourth is cleared.
    const size_t kept = std::min<size_t>(text.size(), maxUnits - 1);
    std::copy_n(text.data(), kept, buffer);
    std::memset(buffer + kept, 0, (maxUnits - kept) * sizeof(WCHAR));
    const HRESULT hr = io.ReadString(m_file, buffer, static_cast<INT>(maxUnits * sizeof(WCHAR)));
    if (FAILED(hr)) return InrFail(hr, field, u"text can't be read", static_cast<DWORD>(hr));
    // The view is bounded by maxUnits, so the search for the terminator stays inside the buffer;
    // if there is none, find gives npos and substr takes the whole view.
    const std::u16string_view read(buffer, maxUnits);
    text.assign(read.substr(0, read.find(u'\0')));
    return *this;
}

CSaveSync& CSaveSync::Tag(DWORD tag, const WCHAR* field) {
    // A copy, so that reading can overwrite it and still compare with the expected tag. Written,
    // the two stay equal and the comparison passes.
    DWORD value = tag;
    if (FAILED(Value(value, field).m_hr)) return *this;
    if (value != tag) return InrFail(E_SAVE_CORRUPT, field, u"another record's tag", value);
    return *this;
}

CSaveSync& CSaveSync::Signature() {
    if (FAILED(m_hr) || !InrNeedsFile(u"signature")) return *this;
    const HRESULT hr = m_reading ? ReadSaveSignature(m_file, &m_crc) : WriteSaveSignature(m_file, &m_crc);
    if (SUCCEEDED(hr)) return *this;
    // Only other bytes make another game's file; a short file or a failed write is the file's.
    if (m_reading && hr == E_SAVE_CORRUPT)
        return InrFail(hr, u"signature", u"not a save file of this game", static_cast<DWORD>(hr));
    return InrFailIo(hr, u"signature");
}

CSaveSync& CSaveSync::Check(bool ok, const WCHAR* field, DWORD value) {
    // An earlier failure wins over `ok`, which the caller may have worked out from a field that
    // was never read.
    if (FAILED(m_hr) || ok) return *this;
    return InrFail(m_reading ? E_SAVE_CORRUPT : E_INVALIDARG, field, u"value not allowed here", value);
}

CSaveSync& CSaveSync::BeginChunk(DWORD tag, DWORD version, DWORD* stored) {
    if (FAILED(m_hr)) return *this;
    if (!InrNeedsFile(u"chunk")) return *this;
    if (m_inChunk) return InrFail(E_SAVE_BAD_STATE, u"chunk", u"a chunk is already open", tag);
    // Held in a member because the chunk needs its file until EndChunk, where the header is
    // patched.
    m_chunkFile = std::make_unique<CRWFile>(m_file);
    if (!m_reading) {
        const HRESULT hr = m_chunk.Begin(m_chunkFile.get(), tag, version);
        if (FAILED(hr)) return InrFailIo(hr, u"chunk header");
        m_inChunk = true;
        return *this;
    }
    DWORD readTag = 0, readVersion = 0, size = 0;
    HRESULT hr = ReadSaveDataChunkHeader(m_chunkFile.get(), &readTag, &readVersion, &size);
    if (FAILED(hr)) return InrFail(hr, u"chunk header", u"header can't be read or its CRC is wrong", 0);
    if (readTag != tag) return InrFail(E_SAVE_CORRUPT, u"chunk tag", u"another chunk's tag", readTag);
    // Older versions are let through; the walk has to ask for `stored` and adapt its fields to it.
    if (readVersion > version) return InrFail(E_SAVE_VERSION, u"chunk version", u"newer than this build reads", readVersion);
    ULONGLONG position = 0, fileSize = 0;
    hr = m_chunkFile->GetSizeU64(&fileSize);
    if (SUCCEEDED(hr) && !InrTell(&position)) hr = E_FAIL;
    if (FAILED(hr)) return InrFailIo(hr, u"chunk size");
    // The position is now just after the 14-byte header. In a file of 100 bytes with the header at
    // 0, 86 bytes are left, so a size of 90 is refused.
    if (size > SAVE_CHUNK_MAX_PAYLOAD || size > fileSize - position)
        return InrFail(E_SAVE_CORRUPT, u"chunk size", u"payload larger than the file", size);
    if (stored) *stored = readVersion;
    m_chunkEnd = position + size;
    m_inChunk = true;
    return *this;
}

CSaveSync& CSaveSync::EndChunk() {
    const bool open = m_inChunk;
    // Cleared before the result is tested, so a failed walk also leaves the chunk state closed.
    m_inChunk = false;
    if (FAILED(m_hr)) return *this;
    if (!open) return InrFail(E_SAVE_BAD_STATE, u"chunk", u"no chunk is open", 0);
    if (!m_reading) {
        const HRESULT hr = m_chunk.End();
        m_chunkFile.reset();
        return FAILED(hr) ? InrFail(hr, u"chunk size", u"chunk can't be closed", static_cast<DWORD>(hr)) : *this;
    }
    m_chunkFile.reset();
    ULONGLONG position = 0;
    if (!InrTell(&position)) return InrFailIo(E_FAIL, u"chunk size");
    // Both directions are refused. An end of 100 with the position at 96 logs 4 unread bytes; a
    // position of 104 logs 0xFFFFFFFC, the difference wrapped to 32 bits.
    if (position != m_chunkEnd)
        return InrFail(E_SAVE_CORRUPT, u"chunk size", u"payload size differs from its fields",
                       static_cast<DWORD>(m_chunkEnd - position));
    return *this;
}

DWORD CSaveSync::GetSize() const {
    ULONGLONG position = m_start;
    InrTell(&position);
    return static_cast<DWORD>(position - m_start);
}

// Uses Value instead of Tag so that another tag can answer `wrongTag`; the walk itself then holds
// Check's code, so use the returned one. The count has no maximum here and is filled in before its
// CRC is checked: a caller must test the result and bound the count before sizing memory by it.
HRESULT SyncSaveListHeader(CSaveSync& s, DWORD tag, DWORD& count, HRESULT wrongTag) {
    DWORD stored = tag;
    s.StartCrc().Value(stored, u"list tag");
    if (SUCCEEDED(s.Result()) && stored != tag) {
        s.Check(false, u"list tag", stored);
        return wrongTag;
    }
    return s.Value(count, u"list count").Crc(u"list CRC").Result();
}

HRESULT MakeEmptyObjectState(std::vector<BYTE>* out) {
    // Every manager resets to these same bytes, dozens of them for each local save data set up:
    // they are made once.
    static std::vector<BYTE> empty;
    // Must stay below `empty`, which its initializer fills with two 10-byte headers, each a tag, a
    // zero count and a CRC. The result is kept too, so a failure would be answered again on later
    // calls, with `out` untouched.
    static const HRESULT made = [] {
        CSaveSync s(empty, u"empty object state");
        DWORD none = 0;
        HRESULT hr = SyncSaveListHeader(s, MakeSaveTag("AdPr"), none, E_INVALIDARG);
        if (SUCCEEDED(hr)) hr = SyncSaveListHeader(s, MakeSaveTag("AdvO"), none, E_INVALIDARG);
        return hr;
    }();
    if (SUCCEEDED(made)) *out = empty;
    return made;
}
