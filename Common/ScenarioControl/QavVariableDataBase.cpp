/*
 * Loads the table of script variables from a VAR file and looks them up by name. ParseVarFile
 * empties the database, checks the header, then reads each entry, converts its name from cp932 and
 * hands it to Add, which refuses a name already present. One running CRC covers the whole file in
 * reading order, so no read may be skipped or moved. GetFirst and GetNext walk the records through
 * a single shared cursor.
 */
#include "Common/ScenarioControl/QavVariableDataBase.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/MessageBox.h"

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
constexpr HRESULT kIdTaken = MakeHr(0x80071392);

// Stops at the first NUL or at the name limit, so a name that fills the limit needs no terminator.
// Add and Find both use it and therefore agree on the key.
std::u16string InrCutName(const WCHAR* name) {
    size_t length = 0;
    while (length < VAR_MAX_NAME_BYTES && name[length] != u'\0')
        ++length;
    return std::u16string(name, length);
}

// Reads `count` scrambled bytes; the CRC runs over the plain ones.
HRESULT InrReadScrambled(IRFile* file, BYTE* out, DWORD count, WORD* crc) {
    const HRESULT hr = file->Read(out, count);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    for (DWORD i = 0; i < count; ++i)
        out[i] = UnscrambleVarByte(out[i]);
    Crc16Update(out, count, crc);
    return S_OK;
}

HRESULT InrReadDword(IRFile* file, DWORD* value, WORD* crc) {
    // The four bytes are stored lowest first: 34 12 00 00 in hex gives 0x1234.
    BYTE bytes[4];
    const HRESULT hr = InrReadScrambled(file, bytes, sizeof bytes, crc);
    if (SUCCEEDED(hr))
        *value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
    return hr;
}

}  // namespace

// A duplicate or a lack of memory leaves the records and the cursor as they were.
HRESULT CQavVariableDataBase::Add(const SQavVariable* record) {
    if (!record) return E_INVALIDARG;
    try {
        std::u16string name = InrCutName(record->name);
        if (m_records.count(name)) return kIdTaken;
        SQavVariable copy{record->id, {}};
        std::copy(name.begin(), name.end(), copy.name);
        m_records.emplace(std::move(name), copy);
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    }
    // A successful add restarts the walk, so records must not be added between GetNext calls.
    m_cursor = m_records.begin();
    return S_OK;
}

const SQavVariable* CQavVariableDataBase::Find(const WCHAR* name) const {
    if (!name) return nullptr;
    const auto it = m_records.find(InrCutName(name));
    return it == m_records.end() ? nullptr : &it->second;
}

bool CQavVariableDataBase::GetFirst(SQavVariable* out) {
    m_cursor = m_records.begin();
    return GetNext(out);
}

bool CQavVariableDataBase::GetNext(SQavVariable* out) {
    // A null target does not advance the cursor.
    if (!out || m_cursor == m_records.end()) return false;
    *out = m_cursor->second;
    ++m_cursor;
    return true;
}

void CQavVariableDataBase::Clear() {
    m_records.clear();
    m_cursor = m_records.end();
}

// A failure part-way leaves the entries added so far in the database, so callers must go by the
// result.
HRESULT ParseVarFile(IRFile* file, CQavVariableDataBase* database) {
    if (!file || !database) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    database->Clear();

    WORD crc = Crc16Init();
    BYTE header[VAR_FILE_HEADER_SIZE];
    // The header is read in two halves, so the magic and version are checked before the count is
    // read. It is not scrambled, unlike the entries.
    HRESULT hr = file->ReadCrc(header, 16, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    DWORD version = 0;
    std::memcpy(&version, header + 4, sizeof version);
    if (std::memcmp(header, VAR_FILE_MAGIC, sizeof VAR_FILE_MAGIC) != 0 || version != VAR_FILE_VERSION)
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : VAR file header (version 0x%08x)", version);
    hr = file->ReadCrc(header + 16, 16, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    DWORD count = 0;
    std::memcpy(&count, header + 16, sizeof count);
    if (count > VAR_FILE_MAX_ENTRIES)
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"シナリオ変数の個数が多すぎます。");

    for (DWORD i = 0; i < count; ++i) {
        DWORD id = 0, length = 0;
        hr = InrReadDword(file, &id, &crc);
        if (FAILED(hr)) return hr;
        hr = InrReadDword(file, &length, &crc);
        if (FAILED(hr)) return hr;
        if (id > VAR_FILE_MAX_ID)
            return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : variable id 0x%08x", id);
        // Checked before the read, because the name buffer below holds exactly this many bytes.
        if (length > VAR_MAX_NAME_BYTES) {
            LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, nullptr,
                      u"シナリオ変数 0x%08x の名前が長すぎます。%u バイト以内にしてください。", id,
                      VAR_MAX_NAME_BYTES);
            return kCorrupt;
        }
        BYTE name[VAR_MAX_NAME_BYTES];
        hr = InrReadScrambled(file, name, length, &crc);
        if (FAILED(hr)) return hr;
        // Names are looked up up to their first NUL: a stored one would make two names one.
        if (std::memchr(name, 0, length))
            return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : variable 0x%08x name holds a NUL", id);

        SQavVariable record{static_cast<WORD>(id), {}};
        try {
            const std::u16string text =
                Platform::Cp932ToUtf16(std::string_view(reinterpret_cast<const char*>(name), length));
            // cp932 never gives more code units than bytes
            std::copy_n(text.begin(), std::min<size_t>(text.size(), VAR_MAX_NAME_BYTES), record.name);
        } catch (const std::bad_alloc&) {
            return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        }
        hr = database->Add(&record);
        if (hr == kIdTaken)
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : variable \"%s\" defined twice", record.name);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }

    // The stored CRC is run through the same CRC as the data, which brings an intact file to 0;
    // there is no separate comparison.
    BYTE stored[2];
    hr = file->ReadCrc(stored, sizeof stored, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (crc != 0) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : VAR file crc");
    return S_OK;
}
