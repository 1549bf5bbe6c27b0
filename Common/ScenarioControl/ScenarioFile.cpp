/*
 * Turns a script name from a save or a script into a loaded reader, reusing the loaded file when
 * the name matches. Open looks the name up with InrFind and on a miss runs LoadFile, which builds
 * the entry name and leaves the reading to LoadCommandDataEntry. The entry's name doubles as its
 * loaded mark, so it is written last. An entry pointer from Open or Find stays good until Clear or
 * a miss in Open destroys the entry.
 */
#include "Common/ScenarioControl/ScenarioFile.h"

#include <cstring>
#include <new>

#include "Common/Utilitys/DataEntry.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"
#include "Platform/win/WinString.h"

namespace {

constexpr DWORD kEntryNameChars = SCENARIO_NAME_MAX + 5;  // ".bin" and the terminator

bool InrSameName(const WCHAR* a, const WCHAR* b) {
    // The call answers 0 when it fails, which counts as a different name.
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

}  // namespace

bool IsValidScenarioName(const WCHAR* name) {
    if (!name) return false;
    const std::u16string_view text(name);
    if (text.empty() || text.size() > SCENARIO_NAME_MAX) return false;
    if (text.find(u"..") != std::u16string_view::npos) return false;
    for (const WCHAR c : text)
        if (c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':') return false;
    return true;
}

HRESULT CScenarioFile::Open(const WCHAR* name, SScenarioFileEntry** entry, BYTE* digest) {
    if (entry) *entry = nullptr;
    if (!entry || !IsValidScenarioName(name))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : scenario name \"%s\"", name ? name : u"");

    SScenarioFileEntry* found = nullptr;
    if (const auto it = InrFind(name); it != m_entries.end()) {
        // Moving the node to the back keeps the entry and its address, and lets back() below name
        // it.
        m_entries.splice(m_entries.end(), m_entries, it);
        found = m_entries.back().get();
    }
    if (!found) {
        // Dropping the old file also destroys the reader a cursor may still walk, so
        // CTWork_Scenario::OpenFile sets or detaches its readers after calling Open.
        m_entries.clear();
        try {
            m_entries.push_back(std::make_unique<SScenarioFileEntry>());
        } catch (const std::bad_alloc&) {
            return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        }
        found = m_entries.back().get();
        const HRESULT hr = LoadFile(name, found);
        if (FAILED(hr)) return hr;
    }
    *entry = found;
    if (digest) std::memcpy(digest, found->digest, MD5_DIGEST_SIZE);
    return S_OK;
}

SScenarioFileEntry* CScenarioFile::Find(const WCHAR* name) {
    const auto it = InrFind(name);
    return it == m_entries.end() ? nullptr : it->get();
}

CScenarioFile::CEntryList::iterator CScenarioFile::InrFind(const WCHAR* name) {
    if (!name) return m_entries.end();
    // An entry without a name is one whose load failed, and is passed over.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if ((*it)->name[0] != 0 && InrSameName((*it)->name, name)) return it;
    return m_entries.end();
}

HRESULT LoadCommandDataEntry(const WCHAR* archiveName, const WCHAR* entryName, CCdReader3Factor* reader,
                             BYTE* digest, bool quiet) {
    if (!archiveName || !entryName || !reader) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CArchiveReader file;
    HRESULT hr = OpenDataEntry(&file, archiveName, entryName);
    if (FAILED(hr)) return quiet ? S_FALSE : LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", entryName);
    DWORD size = 0;
    HANDLE duplicate = INVALID_HANDLE_VALUE;
    hr = file.GetSize32(&size);
    // The reader gets a handle of its own to close, so the archive reader can still compute the
    // digest afterwards.
    if (SUCCEEDED(hr)) hr = file.DuplicateHandle(&duplicate);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", entryName);
    hr = reader->Read(duplicate, size);  // closes the duplicate
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", entryName);
    if (digest) {
        hr = file.CalcMD5(digest);
        if (FAILED(hr)) {
            // A reader filled without its digest is emptied again, so a failure leaves no
            // half-loaded result.
            reader->Release();
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", entryName);
        }
    }
    file.Close();
    return S_OK;
}

HRESULT CScenarioFile::LoadFile(const WCHAR* name, SScenarioFileEntry* entry) {
    if (!entry || !IsValidScenarioName(name))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : scenario name \"%s\"", name ? name : u"");
    entry->reader.Release();
    entry->name[0] = 0;
    std::memset(entry->digest, 0, sizeof entry->digest);

    WCHAR entryName[kEntryNameChars];
    HRESULT hr = FormatString(entryName, kEntryNameChars, u"%s.bin", name);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = LoadCommandDataEntry(SCENARIO_ARCHIVE_NAME, entryName, &entry->reader, entry->digest, false);
    if (FAILED(hr)) return hr;
    // Only now does InrFind see the entry. The name check capped the length at 128, so at most 129
    // units with the terminator are copied, the size of the field.
    std::memcpy(entry->name, name, (std::char_traits<WCHAR>::length(name) + 1) * sizeof(WCHAR));
    return S_OK;
}
