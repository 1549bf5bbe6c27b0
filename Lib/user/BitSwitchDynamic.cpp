/*
 * Keeps bit arrays under UTF-16 names in a sorted map and moves the whole map to and from a file.
 * SetBit creates and grows entries through AddEntry and GrowBits, and Load builds its entries with
 * the same two, so one set of name and size limits covers both sources. GetBit looks up without
 * changing the map. Save and Load mirror each other step by step, restarting the CRC for the
 * header, for an entry's head and for its words, so a change to one side needs the same change to
 * the other.
 */
#include "Lib/user/BitSwitchDynamic.h"

#include <cstring>
#include <new>

#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
constexpr BYTE kTag[4] = {'S', 'W', 'T', 'C'};
constexpr DWORD kNameBytes = BIT_SWITCH_MAX_NAME * sizeof(WCHAR);

// High byte first, whatever the machine's byte order: Load runs these two bytes through the same
// CRC and expects it to end at 0, which depends on this order.
HRESULT InrWriteCrc(CRWFile& file, WORD crc) {
    const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    return file.Write(stored, sizeof stored);
}

// Feeds the stored CRC into the running one instead of comparing the two. The caller must still
// test *crc for 0, as success here means just that the bytes were read.
HRESULT InrReadCrc(CRWFile& file, WORD* crc) {
    BYTE stored[2];
    return file.ReadCrc(stored, sizeof stored, crc);
}

}  // namespace

void CBitSwitchDynamic::Clear() {
    m_entries.clear();
}

HRESULT CBitSwitchDynamic::AddEntry(const WCHAR* name, SEntry** entry) {
    // Save copies the name into a fixed array of 64 units, so this limit is what keeps that copy
    // inside its bounds.
    if (!name || std::char_traits<WCHAR>::length(name) > BIT_SWITCH_MAX_NAME) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    }
    try {
        const auto [it, inserted] = m_entries.try_emplace(std::u16string(name));
        if (!inserted) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : \"%s\" exists", name);
        // Map nodes don't move, so the pointer stays good while other entries are added, until
        // Clear or the map's end.
        if (entry) *entry = &it->second;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
}

HRESULT CBitSwitchDynamic::GrowBits(SEntry* entry, DWORD words) {
    if (!entry) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (entry->words.size() >= BIT_SWITCH_MAX_WORDS)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : full");
    // Rounds up in 64 bits, so a count near the top of 32 bits can't wrap to a small one. 1 word
    // gives 64, 65 give 128. The cap of 640000 is itself a multiple of 64.
    ULONGLONG wanted = (static_cast<ULONGLONG>(words) + 63) / 64 * 64;
    if (wanted > BIT_SWITCH_MAX_WORDS) wanted = BIT_SWITCH_MAX_WORDS;
    if (entry->words.size() >= wanted) return S_OK;
    try {
        // New words start at 0, so bits that have not been set read as false after growing.
        entry->words.resize(static_cast<size_t>(wanted), 0);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

bool CBitSwitchDynamic::GetBit(const WCHAR* name, DWORD n) const {
    if (!name) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    const auto it = m_entries.find(name);
    if (it == m_entries.end() || n / 32 >= it->second.words.size()) return false;
    return (it->second.words[n / 32] >> (n % 32) & 1) != 0;
}

HRESULT CBitSwitchDynamic::SetBit(const WCHAR* name, DWORD n) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Refused before the lookup, so a bit out of range doesn't leave a new empty entry behind. Bit
    // 20479999 falls in word 639999, the last one.
    if (n / 32 >= BIT_SWITCH_MAX_WORDS) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : bit %u", n);
    SEntry* entry = nullptr;
    const auto it = m_entries.find(name);
    if (it != m_entries.end()) {
        entry = &it->second;
    } else {
        const HRESULT hr = AddEntry(name, &entry);
        if (FAILED(hr)) return hr;
    }
    if (n / 32 >= entry->words.size()) {
        // Asks for just enough words to reach the bit. For n = 70 in a new entry that is word 2,
        // so 3 words are asked for and GrowBits makes them 64; the bit set is then bit 6 of word
        // 2.
        const HRESULT hr = GrowBits(entry, n / 32 + 1);
        if (FAILED(hr)) return hr;
    }
    entry->words[n / 32] |= 1u << (n % 32);
    return S_OK;
}

HRESULT CBitSwitchDynamic::Save(HANDLE handle) const {
    CRWFile file;
    HRESULT hr = file.DuplicateFrom(handle);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    const DWORD count = static_cast<DWORD>(m_entries.size());
    WORD crc = Crc16Init();
    hr = file.WriteCrc(kTag, sizeof kTag, &crc);
    if (SUCCEEDED(hr)) hr = file.WriteCrc(&count, sizeof count, &crc);
    if (SUCCEEDED(hr)) hr = InrWriteCrc(file, crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    for (const auto& [name, entry] : m_entries) {
        WCHAR stored[BIT_SWITCH_MAX_NAME] = {};
        // The array starts zeroed, so a shorter name is padded with zeros. A name of 64 units
        // fills it and has no terminator in the file.
        std::memcpy(stored, name.data(), name.size() * sizeof(WCHAR));
        const DWORD bytes = static_cast<DWORD>(entry.words.size() * sizeof(DWORD));
        crc = Crc16Init();
        hr = file.WriteCrc(stored, kNameBytes, &crc);
        if (SUCCEEDED(hr)) hr = file.WriteCrc(&bytes, sizeof bytes, &crc);
        if (SUCCEEDED(hr)) hr = InrWriteCrc(file, crc);
        // An entry without words ends after its head, with no second CRC; Load skips the same part
        // when the size is 0.
        if (SUCCEEDED(hr) && bytes != 0) {
            crc = Crc16Init();
            hr = file.WriteCrc(entry.words.data(), bytes, &crc);
            if (SUCCEEDED(hr)) hr = InrWriteCrc(file, crc);
        }
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT CBitSwitchDynamic::Load(HANDLE handle) {
    CRWFile file;
    HRESULT hr = file.DuplicateFrom(handle);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // Comes after the handle is duplicated, so a bad handle leaves the present entries alone.
    Clear();
    BYTE tag[4];
    DWORD count = 0;
    WORD crc = Crc16Init();
    hr = file.ReadCrc(tag, sizeof tag, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (std::memcmp(tag, kTag, sizeof tag) != 0)
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"SWTC tag error");
    hr = file.ReadCrc(&count, sizeof count, &crc);
    if (SUCCEEDED(hr)) hr = InrReadCrc(file, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (crc != 0) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"SWTC header crc error");

    // The count is not trusted: every entry is checked, and the file's end stops the loop.
    for (DWORD i = 0; i < count; ++i) {
        // One unit more than the file stores, so a name of full length is still terminated for
        // AddEntry.
        WCHAR name[BIT_SWITCH_MAX_NAME + 1] = {};
        DWORD bytes = 0;
        crc = Crc16Init();
        hr = file.ReadCrc(name, kNameBytes, &crc);
        if (SUCCEEDED(hr)) hr = file.ReadCrc(&bytes, sizeof bytes, &crc);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        // Tested before the entry is made or memory is taken. 64 bytes pass, 100 don't.
        if (bytes > BIT_SWITCH_MAX_BYTES || bytes % 64 != 0) {
            return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"SWTC size error : %u", bytes);
        }
        hr = InrReadCrc(file, &crc);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        if (crc != 0) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"SWTC entry crc error");
        SEntry* entry = nullptr;
        // A name that occurs twice in the block fails here with E_FAIL, already logged by
        // AddEntry.
        hr = AddEntry(name, &entry);
        if (FAILED(hr)) return hr;
        if (bytes == 0) continue;
        // GrowBits may give more than the block holds: 64 bytes are 16 words, the entry gets 64,
        // and the read below fills the first 16 while the rest stay 0.
        hr = GrowBits(entry, bytes / 4);
        if (FAILED(hr)) return hr;
        crc = Crc16Init();
        hr = file.ReadCrc(entry->words.data(), bytes, &crc);
        if (SUCCEEDED(hr)) hr = InrReadCrc(file, &crc);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        if (crc != 0) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"SWTC words crc error");
    }
    return S_OK;
}
