// The start-up environment: the single instance, the log beside the executable, the folders
// from the registry, the save folder, and the desktop check. Main thread, before the window
// exists (the desktop check runs during application initialisation).
#pragma once

#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/AppTitle.h"
#include "Platform/win/WinTypes.h"

// The single-instance mutex name and the main window's class name.
constexpr const WCHAR* APP_CLASS_STRING = u"Vell|Talvonex|{7C3A1E52-94B0-4D6F-A2C8-5E19F0B3D6A4}";
constexpr const WCHAR* APP_LOG_FILE_NAME = u"Talvonex.log";

constexpr DWORD APP_FOLDER_CHARS = 260;       // folder buffers, terminator included
constexpr DWORD APP_MAX_FOLDER_LENGTH = 210;  // executable, install, data, voice and save folders

// True for the first instance: it keeps the mutex for the life of the process and answers raise
// requests through Platform::SetRaiseHook's hook (the main window installs it). Otherwise asks the
// running instance to restore and raise its window and answers false, as it does when the mutex
// cannot be made; the caller then ends quietly. The title is not used by the raise request.
bool CheckSingleInstance(const WCHAR* mutexName, const WCHAR* windowClass, const WCHAR* windowTitle);

// Every step below in order; false after the first failure (each shows or records its own
// message). The log is recreated beside the executable first.
bool InitAppEnvironment();
bool CheckExePathLength();
void LogEnvironment();
// Fails with exit-report kind 2 when the key or one of "Install", "Data", "Voice" and "Patch"
// cannot be read; a missing "MultiUser" means multi-user mode.
bool ReadRegistrySettings();
bool MakeSaveFolderPath();
bool PrepareSaveFolder();
// Creates every missing folder of the path in order; shows why when one cannot be made.
bool CreateFolderPath(const WCHAR* path);
void LogFolders();

// False when the player declines full-screen-only play on a desktop that cannot hold the
// window; full-screen-only is then set, and the settings' window flag cleared, when it cannot.
bool CheckDesktopMode();

// The folders of Common/Utilitys/AppFolders.h are filled by ReadRegistrySettings and
// MakeSaveFolderPath.

// a.b.c.d from the most significant byte down.
DWORD GetAppFileVersion();
bool IsFullScreenOnly();
// Forgets the desktop check's full-screen-only verdict. The program checks once; a test that
// checks starts and ends without the verdict.
void ResetFullScreenOnly();
