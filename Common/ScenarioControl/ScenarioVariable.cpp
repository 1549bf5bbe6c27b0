/*
 * Keeps sets of 32-bit values, gives access to them by index or by name, and saves and loads them
 * by name. A name list holds the same names twice: an ordered map, which fixes the order Write
 * saves them in, and a hash for lookups. Because a block stores names and no indices, Read finds
 * each value's place through the current list, so a variable may have another index than when it
 * was saved. Read gathers and checks the whole block before it touches a value.
 */
#include "Common/ScenarioControl/ScenarioVariable.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "Lib/app/BufferedFileReader.h"
#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
constexpr HRESULT kNotSet = MakeHr(0x80040203);
constexpr HRESULT kInvalidData = MakeHr(0x8007000D);
constexpr BYTE kTag[4] = {'S', 'V', 'A', 'R'};

// A null crc keeps the bytes out of the checksum, as for the tag, the count and the stored CRC
// itself. The error code comes from the thread's last error, so no other call may come between the
// write and its reading.
HRESULT InrWrite(HANDLE file, const void* data, DWORD size, WORD* crc) {
    if (WriteFileCrc(file, data, size, crc)) return S_OK;
    return LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"error");
}

}  // namespace

// An existing name keeps its first index. The index itself is not checked here; GetValuePtr, Write
// and Read compare it with the size of the set they work on.
HRESULT CScenarioVariableNameList::Add(const WCHAR* name, int index) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    try {
        const auto [it, added] = m_names.try_emplace(name, index);
        if (!added) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : \"%s\" exists", name);
        try {
            m_index.emplace(it->first, index);
        } catch (const std::bad_alloc&) {
            // Without this a failed second insert would leave a name that Write saves but Find
            // does not know.
            m_names.erase(it);
            throw;
        }
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

int CScenarioVariableNameList::Find(const WCHAR* name) const {
    // A string view must not be built from a null pointer, so the test comes before the other
    // overload is called.
    if (!name) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return -1;
    }
    return Find(std::u16string_view(name));
}

int CScenarioVariableNameList::Find(std::u16string_view name) const {
    // The transparent hash and comparison let the view be searched for without building a string.
    const auto it = m_index.find(name);
    return it == m_index.end() ? -1 : it->second;
}

HRESULT CScenarioVariable::Init(DWORD count, const CScenarioVariableNameList* names) {
    // Tested before anything is cleared: a refused count leaves the set as it was, while a failed
    // allocation leaves it empty with the new name list.
    if (count < 1 || count > SVAR_MAX_COUNT)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : %u", count);
    m_values.clear();
    m_names = names;
    try {
        m_values.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

void CScenarioVariable::Release() {
    m_values.clear();
    // clear alone would keep the memory reserved.
    m_values.shrink_to_fit();
    m_names = nullptr;
}

void CScenarioVariable::Clear() {
    std::fill(m_values.begin(), m_values.end(), 0);
}

DWORD* CScenarioVariable::GetValuePtr(DWORD index) {
    // The index is unsigned, so a -1 passed on by mistake arrives as 0xFFFFFFFF and is refused as
    // well.
    if (index >= m_values.size()) {
        Log(SRC_LOC, LOG_ERROR, u"シナリオ変数 ix=%u は存在していません。（インデックスが範囲外です）",
            index);
        return nullptr;
    }
    return &m_values[index];
}

int CScenarioVariable::FindIndex(const WCHAR* name) const {
    return m_names && name ? m_names->Find(name) : -1;
}

DWORD* CScenarioVariable::FindValuePtr(const WCHAR* name) {
    const int index = FindIndex(name);
    // An unknown name gives null silently; a known name whose index lies beyond this set gives
    // null with GetValuePtr's message.
    return index < 0 ? nullptr : GetValuePtr(static_cast<DWORD>(index));
}

HRESULT CScenarioVariable::CopyFrom(const CScenarioVariable* other) {
    if (!other || other == this) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Values are copied by position and the name lists are not compared, so both sets should use
    // the same list. The storage stays in place, and pointers into this set remain valid.
    if (m_values.empty() || m_values.size() != other->m_values.size()) {
        return LogHr(kInvalidData, SRC_LOC, LOG_ERROR, u"error : count %u, other %u", GetCount(),
                     other->GetCount());
    }
    std::copy(other->m_values.begin(), other->m_values.end(), m_values.begin());
    return S_OK;
}

// Saves the named values only; a value without a name in the list is left out. A failure on the
// way leaves the part already written in the file.
HRESULT CScenarioVariable::Write(HANDLE file, DWORD* size) const {
    if (!m_names) return LogHr(kNotSet, SRC_LOC, LOG_ERROR, u"error");
    if (m_names->Names().empty()) return LogHr(kInvalidData, SRC_LOC, LOG_ERROR, u"error");
    ULONGLONG start = 0;
    HRESULT hr = GetFilePosition(file, &start);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    const DWORD count = static_cast<DWORD>(m_names->Names().size());
    hr = InrWrite(file, kTag, sizeof kTag, nullptr);
    if (SUCCEEDED(hr)) hr = InrWrite(file, &count, sizeof count, nullptr);
    if (FAILED(hr)) return hr;
    WORD crc = Crc16Init();
    for (const auto& [name, index] : m_names->Names()) {
        if (index < 0 || static_cast<size_t>(index) >= m_values.size()) {
            return LogHr(kInvalidData, SRC_LOC, LOG_ERROR,
                         u"シナリオ変数 ix=%d は存在していません。（インデックスが範囲外です）", index);
        }
        // A copy is masked, since the name in the list is the map's key.
        std::u16string masked = name;
        // Both bytes of a unit are masked at once with 0x6B6B: 'A' (0x0041) becomes 0x6B2A.
        for (WCHAR& unit : masked)
            unit = static_cast<WCHAR>(unit ^ (SVAR_NAME_MASK << 8 | SVAR_NAME_MASK));
        // Length in bytes without a terminator: a name of three units gives 6.
        const DWORD bytes = static_cast<DWORD>(masked.size() * sizeof(WCHAR));
        hr = InrWrite(file, &bytes, sizeof bytes, &crc);
        if (SUCCEEDED(hr)) hr = InrWrite(file, masked.data(), bytes, &crc);
        if (SUCCEEDED(hr)) hr = InrWrite(file, &m_values[static_cast<size_t>(index)], sizeof(DWORD), &crc);
        if (FAILED(hr)) return hr;
    }
    // High byte first, so that a CRC run over the fields and these two bytes ends at 0, which is
    // what Read tests.
    const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    hr = InrWrite(file, stored, sizeof stored, nullptr);
    if (FAILED(hr)) return hr;

    // The length covers the whole block: one name of two units gives 4 + 4 + 4 + 4 + 4 + 2 = 22
    // bytes.
    if (size) {
        ULONGLONG end = 0;
        hr = GetFilePosition(file, &end);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        *size = static_cast<DWORD>(end - start);
    }
    return S_OK;
}

HRESULT CScenarioVariable::Read(HANDLE file, DWORD* size) {
    if (!m_names) return LogHr(kNotSet, SRC_LOC, LOG_ERROR, u"error");
    ULONGLONG start = 0;
    HRESULT hr = GetFilePosition(file, &start);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    // The block's many small fields come through a buffer; the file's position is put back
    // right after the block's last byte read. The CRC state outlives its reader, whose
    // destructor ends the run on every early return.
    WORD crc = Crc16Init();
    CBufferedFileReader in(file);
    BYTE tag[4];
    DWORD count = 0;
    hr = in.Read(tag, sizeof tag);
    if (FAILED(hr)) return hr;
    if (std::memcmp(tag, kTag, sizeof tag) != 0)
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"SVAR tag error");
    hr = in.Read(&count, sizeof count);
    if (FAILED(hr)) return hr;
    // The count need not match the list: a block may name fewer variables. If a name occurs twice,
    // the later value wins, because the values are stored in block order.
    if (count >= SVAR_MAX_COUNT) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"SVAR count error : %u", count);

    // Values wait until the block's CRC has checked out: a damaged block changes nothing.
    std::vector<std::pair<size_t, DWORD>> staged;
    // A block written with this list holds its names in the list's order: each is first compared
    // with the name after the last one found, and looked up only when it is another.
    const auto& ordered = m_names->Names();
    auto expected = ordered.begin();
    // Begun after the tag and the count, which Write leaves out of the CRC too.
    in.BeginCrc(&crc);
    for (DWORD i = 0; i < count; ++i) {
        DWORD bytes = 0;
        hr = in.Read(&bytes, sizeof bytes);
        if (FAILED(hr)) return hr;
        // Must come before the read below, as the buffer holds no more than this.
        if (bytes > SVAR_MAX_NAME_BYTES)
            return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"SVAR name length : %u", bytes);
        BYTE raw[SVAR_MAX_NAME_BYTES];
        DWORD value = 0;
        hr = in.Read(raw, bytes);
        if (SUCCEEDED(hr)) hr = in.Read(&value, sizeof value);
        if (FAILED(hr)) return hr;
        WCHAR units[SVAR_MAX_NAME_BYTES / 2];
        size_t length = 0;
        // Units are put together low byte first: the bytes 2A 6B give 0x0041. The last byte of an
        // odd length counts for the CRC but not for the name.
        while (length < bytes / 2) {
            const auto unit = static_cast<WCHAR>((raw[length * 2] ^ SVAR_NAME_MASK) |
                                                 (raw[length * 2 + 1] ^ SVAR_NAME_MASK) << 8);
            if (unit == u'\0') break;  // the name ends at its first zero unit
            units[length++] = unit;
        }
        const std::u16string_view name(units, length);
        int index = -1;
        if (expected != ordered.end() && expected->first == name) {
            index = expected->second;
            ++expected;
        } else {
            // The first name that differs ends the ordered comparison for the rest of the block.
            // With A, B, C in the list and A, C in the block, A matches directly and C is looked
            // up.
            index = m_names->Find(name);
            expected = ordered.end();
        }
        // Catches the -1 of an unknown name and also a known name whose index this set is too
        // small for.
        if (index < 0 || static_cast<size_t>(index) >= m_values.size()) {
            return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"シナリオ変数 \"%s\" は無効な変数名です。",
                         std::u16string(name));
        }
        try {
            staged.emplace_back(static_cast<size_t>(index), value);
        } catch (const std::bad_alloc&) {
            return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        }
    }
    BYTE stored[2];
    // Read while the CRC still runs, so an intact block brings it to 0.
    hr = in.Read(stored, sizeof stored);
    // Finish has to precede the position query below, because the buffer may have read beyond the
    // block.
    if (SUCCEEDED(hr)) hr = in.Finish();
    if (FAILED(hr)) return hr;
    if (crc != 0) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"SVAR crc error");
    for (const auto& [index, value] : staged)
        m_values[index] = value;

    if (size) {
        ULONGLONG end = 0;
        hr = GetFilePosition(file, &end);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        *size = static_cast<DWORD>(end - start);
    }
    return S_OK;
}
