// The cache of loaded scenario script files: the entry "<name>.bin" of the script archive,
// loaded whole into a command-data reader, with the MD5 digest of the entry as stored. It keeps
// one file: opening another name drops the cached one. Main thread only.
#pragma once

#include <list>
#include <memory>

#include "Common/cdreader/CdReader3.h"
#include "Lib/app/MD5.h"

constexpr DWORD SCENARIO_NAME_MAX = 128;  // characters of a script name, without extension
constexpr const WCHAR* SCENARIO_ARCHIVE_NAME = u"qav.arc";

// Whether a script name may be used to build an entry name: given, 1 to 128 characters, and
// free of '\', '/', ':', ".." and control characters (names come from saves and scripts).
bool IsValidScenarioName(const WCHAR* name);

// Loads an entry of an archive (a loose file of the data folder first) whole into the reader and,
// when asked, its MD5 digest. An entry that cannot be opened answers S_FALSE, unlogged, when
// quiet and its error, logged, otherwise; every other failure is logged and returned.
HRESULT LoadCommandDataEntry(const WCHAR* archiveName, const WCHAR* entryName, CCdReader3Factor* reader,
                             BYTE* digest, bool quiet);

struct SScenarioFileEntry {
    CCdReader3Factor reader;
    WCHAR name[SCENARIO_NAME_MAX + 1] = {};  // empty while the file is not loaded
    BYTE digest[MD5_DIGEST_SIZE] = {};
};

class CScenarioFile {
public:
    CScenarioFile() = default;
    virtual ~CScenarioFile() = default;
    CScenarioFile(const CScenarioFile&) = delete;
    CScenarioFile& operator=(const CScenarioFile&) = delete;

    // The entry of the name (cached, else loaded after dropping the cached file) and, when asked,
    // a copy of its digest. E_INVALIDARG (logged) for a name IsValidScenarioName refuses; a
    // failed load answers its error and leaves a nameless entry that the next open drops;
    // E_OUTOFMEMORY.
    HRESULT Open(const WCHAR* name, SScenarioFileEntry** entry, BYTE* digest = nullptr);
    // The loaded entry of the name, compared without case; null when none.
    SScenarioFileEntry* Find(const WCHAR* name);
    // Loads "<name>.bin" of the script archive into the entry (its old content released first)
    // and names it. Every failure is logged and returned; the entry then stays nameless.
    HRESULT LoadFile(const WCHAR* name, SScenarioFileEntry* entry);
    void Clear() { m_entries.clear(); }

private:
    using CEntryList = std::list<std::unique_ptr<SScenarioFileEntry>>;
    CEntryList::iterator InrFind(const WCHAR* name);

    CEntryList m_entries;
};
