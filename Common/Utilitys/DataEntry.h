// Opening data entries: game code asks for an entry of a named archive ("gd.arc", ...) and gets
// a read-only window onto its bytes, taken from a loose file in the archive's loose folder (the
// data folder, the archive name without extension, a separator, the entry name) when one exists,
// else from the archive in the data folder (GetDataFolder, read from the registry at start-up).
// Entry names can't leave the data folder.
#pragma once

#include "Lib/app/File.h"
#include "Platform/win/WinError.h"

constexpr DWORD LOOSE_PATH_CAPACITY = 520;
constexpr DWORD LOOSE_FILE_LIMIT = 0x10000000;  // loose files of 256 MiB or more are refused
constexpr HRESULT HR_ENTRY_NOT_FOUND = MakeHr(0x80070490);

HRESULT OpenDataEntry(CPartialFile* window, const WCHAR* archiveName, const WCHAR* entryName,
                      bool* fromArchive = nullptr);
HRESULT OpenDataEntryByNumber(CPartialFile* window, const WCHAR* archiveName, DWORD entryNumber,
                              bool* fromArchive = nullptr);
// S_OK when the entry exists, HR_ENTRY_NOT_FOUND when not, another HRESULT on failure.
HRESULT DataEntryExists(const WCHAR* archiveName, const WCHAR* entryName, bool* fromArchive = nullptr);

HRESULT MakeLooseDataPath(WCHAR* out, const WCHAR* folder, const WCHAR* archiveName, DWORD capacity,
                          const WCHAR* entryName);
HRESULT MakeLooseDataPathByNumber(WCHAR* out, const WCHAR* folder, const WCHAR* archiveName, DWORD capacity,
                                  DWORD entryNumber);
HRESULT OpenArchiveEntryWindow(const WCHAR* folder, const WCHAR* entryName, const WCHAR* archiveName,
                               CPartialFile* window);
HRESULT OpenArchiveEntryWindowByNumber(const WCHAR* folder, const WCHAR* archiveName, CPartialFile* window,
                                       DWORD entryNumber);
HRESULT ArchiveEntryExists(const WCHAR* folder, const WCHAR* archiveName, const WCHAR* entryName);
HRESULT OpenLooseFileWindow(const WCHAR* path, CPartialFile* window);

// True when the path names an existing file (not a folder).
bool FileExists(const WCHAR* path);
constexpr DWORD DEFINITION_PATH_CAPACITY = MAX_PATH + 6;  // a base path, ".dtax" and the terminator
// Chooses the text form (base + ".dtax") over the compiled form (base + ".bin") of a definition
// file into `out` (DEFINITION_PATH_CAPACITY characters); 0x80070002 when neither exists.
HRESULT ResolveDefinitionFile(WCHAR* out, const WCHAR* basePath, bool* compiled);
