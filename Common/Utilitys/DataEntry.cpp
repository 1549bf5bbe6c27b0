/*
 * Finds a data entry as a loose file or inside an archive and opens a read-only window over its
 * bytes. The by-name and by-number opens each pass their own path builder, archive opener and log
 * line to one shared routine, which picks the source from the access mode. Building the loose path
 * comes first, and a failure there ends the open without trying the archive. The existence check
 * follows the same order without opening a window. File handles are local to the helpers that open
 * them, and failures come back as HRESULTs.
 */
#include "Common/Utilitys/DataEntry.h"

#include <string>

#include "Common/Utilitys/DataAccessMode.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/StringUtility.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Lib/app/PavoArc.h"
#include "Lib/user/FormatString.h"
#include "Platform/win/PathRules.h"
#include "Platform/win/WinFile.h"

namespace {

// "%s%s": the data folder and the archive name.
HRESULT InrArchivePath(WCHAR (&out)[LOOSE_PATH_CAPACITY], const WCHAR* folder, const WCHAR* archiveName) {
    // The limit is MAX_PATH + 1, well below the 520 characters of the buffer, so InrJoinLoose
    // still has room to write two characters at the extension.
    return FormatString(out, MAX_PATH + 1, u"%s%s", folder, archiveName);
}

// The caller passes its own location, so the log names the place where the archive call failed and
// not this helper.
HRESULT InrPavoFailure(const SSrcLoc* location, DWORD error) {
    const HRESULT hr = PavoErrorToHr(error);
    return LogDxAndPass(location, hr);
}

// The loose folder and the stored or asked entry name joined.
HRESULT InrJoinLoose(WCHAR* out, const WCHAR* folder, const WCHAR* archiveName, DWORD capacity,
                     const WCHAR* entryName) {
    WCHAR archivePath[LOOSE_PATH_CAPACITY];
    if (FAILED(InrArchivePath(archivePath, folder, archiveName)))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    // The archive name becomes the folder name by cutting at its extension: "D:\data\gd.arc" turns
    // into "D:\data\gd\", and the entry name is then joined to that.
    WCHAR* extension = GetExtensionPart(archivePath);
    if (!extension) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    extension[0] = u'\\';
    extension[1] = 0;
    if (CombinePath(out, capacity, archivePath, entryName) != COMBINE_PATH_OK) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// Opens an archive entry of the folder with `open`; sets the window over its data when one is
// given, and closes the archive's handle either way.
template <class Open>
HRESULT InrOpenEntry(const WCHAR* folder, const WCHAR* archiveName, SPavoEntryInfo* info, Open open,
                     CPartialFile* window) {
    WCHAR archivePath[LOOSE_PATH_CAPACITY];
    if (FAILED(InrArchivePath(archivePath, folder, archiveName)))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    HANDLE handle = INVALID_HANDLE_VALUE;
    // A nonzero result is an archive error code. This path returns before CloseHandle, so nothing
    // is closed here when the open fails.
    if (DWORD e = open(&handle, archivePath, info)) return InrPavoFailure(SRC_LOC, e);
    // The data size is valid only now, after the open has filled the info. A null window means the
    // caller wants just the info, as MakeLooseDataPathByNumber does for the stored name.
    const HRESULT hr = window ? window->OpenWindow(handle, info->dataSize) : S_OK;
    CloseHandle(handle);
    return hr;
}

// For a path that isn't null this is the opposite of FileExists: it holds for a folder, a missing
// file and any other failed attribute query.
bool IsFolderOrMissing(const WCHAR* path) {
    return (GetFileAttributesW(path) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The access-mode steps both opens share. The failed-attributes value has the folder bit set,
// so a missing loose file also falls to the archive.
template <class MakeLoose, class OpenArchive, class LogEntry>
HRESULT InrOpenByMode(CPartialFile* window, const WCHAR* archiveName, bool* fromArchive, MakeLoose makeLoose,
                      OpenArchive openArchive, LogEntry logEntry) {
    const int mode = GetDataAccessMode();
    if (mode != DATA_ACCESS_ARCHIVE && mode != DATA_ACCESS_LOOSE && mode != DATA_ACCESS_LOOSE_FIRST) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    // Stays unset in archive mode; the condition below tests the mode first, so it is never read
    // then.
    WCHAR loose[LOOSE_PATH_CAPACITY];
    if (mode != DATA_ACCESS_ARCHIVE) {
        const HRESULT hr = makeLoose(loose);
        // No fallback here: even in loose-first mode a path that can't be built fails the whole
        // open, and fromArchive keeps its old value.
        if (FAILED(hr)) {
            logEntry();
            return hr;
        }
    }
    if (mode == DATA_ACCESS_ARCHIVE || (mode == DATA_ACCESS_LOOSE_FIRST && IsFolderOrMissing(loose))) {
        // Set before the open, so it tells which source was tried even when the open fails.
        if (fromArchive) *fromArchive = true;
        const HRESULT hr = openArchive();
        if (FAILED(hr)) logEntry();
        return hr;
    }
    if (fromArchive) *fromArchive = false;
    // Once a loose file has been found, the archive is out of the picture: a loose file that can't
    // be opened or is too large is an error, not a reason to fall back.
    const HRESULT hr = OpenLooseFileWindow(loose, window);
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"file=\"%s\"", mode == DATA_ACCESS_LOOSE ? archiveName : loose);
    return hr;
}

}  // namespace


// Doesn't check that the entry name stays inside the loose folder; OpenDataEntry and
// DataEntryExists do that with IsContainedName before they get here.
HRESULT MakeLooseDataPath(WCHAR* out, const WCHAR* folder, const WCHAR* archiveName, DWORD capacity,
                          const WCHAR* entryName) {
    if (!out || !folder || !archiveName || !entryName)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return InrJoinLoose(out, folder, archiveName, capacity, entryName);
}

// A number says nothing about a file name, so the archive is opened to read the name stored for
// that entry. The archive must therefore be readable even when the data then comes from a loose
// file.
HRESULT MakeLooseDataPathByNumber(WCHAR* out, const WCHAR* folder, const WCHAR* archiveName, DWORD capacity,
                                  DWORD entryNumber) {
    if (!out || !folder || !archiveName) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    SPavoEntryInfo info{};
    const HRESULT hr = InrOpenEntry(
        folder, archiveName, &info,
        [entryNumber](HANDLE* h, const WCHAR* path, SPavoEntryInfo* i) {
            return PavoOpenEntryByNumber(h, path, entryNumber, nullptr, i);
        },
        nullptr);
    if (FAILED(hr)) return hr;
    // The stored name comes from the data and must name a file inside the loose folder (an
    // empty one would name the folder itself).
    if (info.name[0] == 0 || !Platform::IsContainedName(info.name))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return InrJoinLoose(out, folder, archiveName, capacity, info.name);
}

// Reads from the archive alone, whatever the access mode, and leaves closing an earlier window to
// the caller.
HRESULT OpenArchiveEntryWindow(const WCHAR* folder, const WCHAR* entryName, const WCHAR* archiveName,
                               CPartialFile* window) {
    if (!folder || !entryName || !archiveName || !window)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    SPavoEntryInfo info{};
    return InrOpenEntry(
        folder, archiveName, &info,
        [entryName](HANDLE* h, const WCHAR* path, SPavoEntryInfo* i) {
            return PavoOpenEntry(h, path, entryName, nullptr, i, false);
        },
        window);
}

HRESULT OpenArchiveEntryWindowByNumber(const WCHAR* folder, const WCHAR* archiveName, CPartialFile* window,
                                       DWORD entryNumber) {
    if (!folder || !archiveName || !window) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    SPavoEntryInfo info{};
    return InrOpenEntry(
        folder, archiveName, &info,
        [entryNumber](HANDLE* h, const WCHAR* path, SPavoEntryInfo* i) {
            return PavoOpenEntryByNumber(h, path, entryNumber, nullptr, i);
        },
        window);
}

// A missing archive file counts as a missing entry, not as a failure; only other archive errors
// are logged and converted.
HRESULT ArchiveEntryExists(const WCHAR* folder, const WCHAR* archiveName, const WCHAR* entryName) {
    if (!folder || !archiveName || !entryName) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    WCHAR archivePath[LOOSE_PATH_CAPACITY];
    if (FAILED(InrArchivePath(archivePath, folder, archiveName)))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (!FileExists(archivePath)) return HR_ENTRY_NOT_FOUND;
    const DWORD e = PavoEntryExists(archivePath, entryName);
    if (e == PAVO_OK) return S_OK;
    if (e == PAVO_ERR_NOT_FOUND) return HR_ENTRY_NOT_FOUND;
    return InrPavoFailure(SRC_LOC, e);
}

HRESULT OpenLooseFileWindow(const WCHAR* path, CPartialFile* window) {
    if (!path || !window) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Sharing is read-only: others may read the file while this handle is open, but an attempt to
    // open it for writing fails.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The last error is taken before logging or closing, since either could overwrite it.
        const HRESULT hr = HResultFromLastError();
        return LogDxAndPass(SRC_LOC, hr);
    }
    LARGE_INTEGER size{};
    HRESULT hr = S_OK;
    if (!GetFileSizeEx(file, &size)) {
        hr = HResultFromLastError();
        LogDxError(SRC_LOC, hr);
    } else if (size.QuadPart >= LOOSE_FILE_LIMIT) {
        hr = LogHr(MakeHr(0x8007049C), SRC_LOC, LOG_ERROR, u"error");
    } else {
        // The limit check above keeps the size below 0x10000000, so the cast to DWORD loses
        // nothing. An empty file passes with size 0.
        hr = window->OpenWindow(file, static_cast<DWORD>(size.QuadPart));
    }
    // All three branches meet here, so the handle is closed on success and failure alike.
    CloseHandle(file);
    return hr;
}

HRESULT OpenDataEntry(CPartialFile* window, const WCHAR* archiveName, const WCHAR* entryName,
                      bool* fromArchive) {
    if (!window || !archiveName || !entryName) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Closed before the name check, so a refused name leaves the window closed and not on its
    // previous entry. Null arguments return earlier and leave it untouched.
    window->Close();
    if (!Platform::IsContainedName(entryName)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return InrOpenByMode(
        window, archiveName, fromArchive,
        [&](WCHAR* loose) {
            return MakeLooseDataPath(loose, GetDataFolder(), archiveName, LOOSE_PATH_CAPACITY, entryName);
        },
        [&] { return OpenArchiveEntryWindow(GetDataFolder(), entryName, archiveName, window); },
        [&] { Log(SRC_LOC, LOG_ERROR, u"file=\"%s\", content=\"%s\"", archiveName, entryName); });
}

// Has no name to check up front; MakeLooseDataPathByNumber checks the stored one. When no loose
// file exists, the archive is opened twice, once for the name and once for the data.
HRESULT OpenDataEntryByNumber(CPartialFile* window, const WCHAR* archiveName, DWORD entryNumber,
                              bool* fromArchive) {
    if (!window || !archiveName) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    window->Close();
    return InrOpenByMode(
        window, archiveName, fromArchive,
        [&](WCHAR* loose) {
            return MakeLooseDataPathByNumber(loose, GetDataFolder(), archiveName, LOOSE_PATH_CAPACITY,
                                             entryNumber);
        },
        [&] { return OpenArchiveEntryWindowByNumber(GetDataFolder(), archiveName, window, entryNumber); },
        [&] { Log(SRC_LOC, LOG_ERROR, u"file=\"%s\", content=%u", archiveName, entryNumber); });
}

HRESULT DataEntryExists(const WCHAR* archiveName, const WCHAR* entryName, bool* fromArchive) {
    if (!archiveName || !entryName) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!Platform::IsContainedName(entryName)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const int mode = GetDataAccessMode();
    if (mode != DATA_ACCESS_ARCHIVE) {
        WCHAR loose[LOOSE_PATH_CAPACITY];
        const HRESULT hr =
            MakeLooseDataPath(loose, GetDataFolder(), archiveName, LOOSE_PATH_CAPACITY, entryName);
        if (FAILED(hr)) return hr;
        // A folder with the entry's name doesn't count, which matches the choice OpenDataEntry
        // makes.
        const bool exists = FileExists(loose);
        // In loose-only mode the answer is final either way; in loose-first mode only a hit is,
        // and a miss goes on to the archive.
        if (mode == DATA_ACCESS_LOOSE || exists) {
            if (fromArchive) *fromArchive = false;
            return exists ? S_OK : HR_ENTRY_NOT_FOUND;
        }
    }
    if (fromArchive) *fromArchive = true;
    const HRESULT hr = ArchiveEntryExists(GetDataFolder(), archiveName, entryName);
    // HR_ENTRY_NOT_FOUND is itself a failing HRESULT, so it is excluded here to keep an ordinary
    // "no" out of the log.
    if (FAILED(hr) && hr != HR_ENTRY_NOT_FOUND) {
        Log(SRC_LOC, LOG_ERROR, u"file=\"%s\", content=\"%s\"", archiveName, entryName);
    }
    return hr;
}

bool FileExists(const WCHAR* path) {
    if (!path) return false;
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The outputs are written only on a hit; when neither form exists both keep their old values and
// nothing is logged.
HRESULT ResolveDefinitionFile(WCHAR* out, const WCHAR* basePath, bool* compiled) {
    // The length limit makes the longest result fit: 260 characters of base path, 5 of ".dtax" and
    // the terminator are 266, exactly DEFINITION_PATH_CAPACITY.
    if (!out || !basePath || !compiled || std::char_traits<WCHAR>::length(basePath) > MAX_PATH) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    }
    struct SForm {
        const WCHAR* extension;
        bool compiled;
    };
    // The order is the preference: with both files present the text form is found first and the
    // compiled one isn't looked at.
    for (const SForm form : {SForm{u".dtax", false}, SForm{u".bin", true}}) {
        WCHAR path[DEFINITION_PATH_CAPACITY];
        FormatString(path, DEFINITION_PATH_CAPACITY, u"%s%s", basePath, form.extension);
        if (FileExists(path)) {
            FormatString(out, DEFINITION_PATH_CAPACITY, u"%s", path);
            *compiled = form.compiled;
            return S_OK;
        }
    }
    return MakeHr(0x80070002);
}
