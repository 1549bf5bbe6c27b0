/*
 * Prepares the program's surroundings at start: one running instance, the log file, the folders
 * named in the registry, the save folder, and a desktop that can hold the window.
 * InitAppEnvironment runs its steps in a fixed order, because the save path depends on the install
 * folder and the multi-user setting read before it. The results stay in globals of this file,
 * which the getters at the end return and which are empty or zero until filled.
 * CheckSingleInstance and CheckDesktopMode are separate calls whose false answer also means not to
 * go on.
 */
#include "Common/Initial/AppEnvironment.h"

#include <cstring>
#include <string>

#include "Common/Initial/RegKey.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/SystemOption/UnsavedSettings.h"
#include "Common/Utilitys/WindowUtility.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/Log.h"
#include "Lib/app/MsgBox.h"
#include "Platform/win/Desktop.h"
#include "Platform/win/InstanceRaise.h"
#include "Platform/win/ShellFolder.h"
#include "Platform/win/SystemInfo.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinModule.h"
#include "Platform/win/WinMutex.h"
#include "Platform/win/WinSync.h"

namespace {

// The windowed style of the main window (0x02CB0000): caption, system menu, minimise and
// maximise boxes; its outer size decides whether the desktop can hold the window.
constexpr DWORD DESKTOP_CHECK_STYLE =
    WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD DESKTOP_CHECK_EX_STYLE = 0;
constexpr LONG CLIENT_WIDTH = 800;
constexpr LONG CLIENT_HEIGHT = 600;

HANDLE g_instanceMutex = nullptr;
// ReadRegistrySettings writes the first three before it checks their lengths, so after a failure
// they may hold values that were refused.
WCHAR g_installFolder[APP_FOLDER_CHARS];
WCHAR g_dataFolder[APP_FOLDER_CHARS];
WCHAR g_voiceFolder[APP_FOLDER_CHARS];
WCHAR g_saveFolder[APP_FOLDER_CHARS];
DWORD g_patchValue = 0;
DWORD g_fileVersion = 0;
// Set by CheckDesktopMode when windowed mode is ruled out, cleared only by ResetFullScreenOnly.
bool g_fullScreenOnly = false;

int InrNoLogOutput(DWORD /*level*/, const WCHAR* /*line*/) {
    return 0;
}

bool InrIsSeparator(WCHAR c) {
    return c == u'\\' || c == u'/';
}

size_t InrLength(const WCHAR* text) {
    return std::char_traits<char16_t>::length(text);
}

// The executable's full path; empty when it cannot be read whole.
std::u16string InrModulePath() {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // GetModuleFileNameW cuts a path that does not fit and returns the buffer size, so a length of
    // MAX_PATH means an incomplete path.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::u16string(path, length);
}

// The folder of a path with its trailing separator; empty without one.
std::u16string InrFolderOf(const std::u16string& path) {
    // The separator is kept so that a file name can be appended directly: "C:\Game\a.exe" gives
    // "C:\Game\".
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// Shown without owner under the title, and logged at report level.
void InrShowError(const std::u16string& text) {
    Log(SRC_LOC, LOG_REPORT, u"%s", text);
    MessageBoxW(nullptr, text.c_str(), APP_TITLE, MB_ICONERROR);
}

void InrCopyFolder(WCHAR (&folder)[APP_FOLDER_CHARS], const std::u16string& text) {
    // Longer text is cut to leave room for the terminator.
    const size_t n = text.size() < APP_FOLDER_CHARS ? text.size() : APP_FOLDER_CHARS - 1;
    text.copy(folder, n);
    folder[n] = u'\0';
}

// A folder string of the registry: at most APP_FOLDER_CHARS - 1 characters (a trailing
// terminator in the data is not counted), always terminated. Reading into a buffer of exactly
// 260 characters could leave a full, unterminated buffer; this refuses that case instead.
LONG InrQueryFolder(const SRegKey& key, const WCHAR* name, WCHAR (&folder)[APP_FOLDER_CHARS]) {
    // Reading into a local buffer leaves the caller's folder untouched unless the whole value is
    // accepted.
    WCHAR data[APP_FOLDER_CHARS] = {};
    DWORD size = sizeof(data);
    DWORD type = REG_NONE;
    const LONG result =
        RegQueryValueExW(key.m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    if (result != ERROR_SUCCESS) return result;
    size_t length = 0;
    // The size comes back in bytes and may or may not include a terminator, since registry strings
    // need not have one. The search below therefore stops at the count as well as at a null.
    const size_t count = size / sizeof(WCHAR);
    while (length < count && data[length] != u'\0')
        ++length;
    if (length >= APP_FOLDER_CHARS) return ERROR_MORE_DATA;
    std::memcpy(folder, data, length * sizeof(WCHAR));
    folder[length] = u'\0';
    return ERROR_SUCCESS;
}

// Logs a value that could not be read and records the install failure.
void InrRegValueFailed(const WCHAR* name, LONG error) {
    Log(SRC_LOC, LOG_REPORT, u"Reg \"%s\" read failed.", name);
    Log(SRC_LOC, LOG_ERROR, u"レジストリキー %s が壊れています。", name);
    // The exit error carries an HRESULT, so the Win32 code is converted: 2 (file not found)
    // becomes 0x80070002.
    ReportExitError(SRC_LOC, EXIT_ERROR_INSTALL, EXIT_ERROR_TYPE_HR,
                    static_cast<DWORD>(HRESULT_FROM_WIN32(static_cast<DWORD>(error))));
}

bool InrCheckFolderLength(const WCHAR* folder, const WCHAR* message) {
    // A length equal to the limit still passes.
    if (InrLength(folder) <= APP_MAX_FOLDER_LENGTH) return true;
    MsgBox(nullptr, MB_ICONERROR, nullptr, u"%s", message);
    Log(SRC_LOC, LOG_ERROR, u"error");
    return false;
}

}  // namespace

bool CheckSingleInstance(const WCHAR* mutexName, const WCHAR* windowClass, const WCHAR* /*windowTitle*/) {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, mutexName);
    if (!mutex) return false;
    // CreateMutexW returns a valid handle even when the name is already in use, so only the last
    // error tells the first instance from a later one. It has to be read before another call can
    // change it.
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        g_instanceMutex = mutex;  // held until the process ends
        // A failed listener costs only the ability to be brought to the front by a later start, so
        // the program carries on.
        if (windowClass && !Platform::ListenForRaise(windowClass)) {
            Log(SRC_LOC, LOG_WARNING, u"raise request listener failed.");
        }
        return true;
    }
    // Another instance runs: its window restores itself and comes to the front.
    if (windowClass) Platform::RequestRaise(windowClass);
    // Closes only this process's handle; the first instance keeps its own, and the name stays
    // taken.
    CloseHandle(mutex);
    return false;
}

bool InitAppEnvironment() {
    const std::u16string module = InrModulePath();
    if (module.empty()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // The log is opened beside the executable before the other checks, so that their errors can
    // reach it.
    const std::u16string logPath = InrFolderOf(module) + APP_LOG_FILE_NAME;
    LogOpenFile(logPath.c_str());

    if (!CheckExePathLength()) return false;

    // Has to come before LogEnvironment, which prints this version.
    g_fileVersion = GetExeFileVersion(module.c_str());
    if (g_fileVersion == EXE_FILE_VERSION_ERROR) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }

    LogEnvironment();

    LogSetOutputHook(InrNoLogOutput);
    LogSetOutputHook2(InrNoLogOutput);
    // The common controls need no initialisation here: the dialogs are drawn by the UI layer.

    if (!ReadRegistrySettings()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        Log(SRC_LOC, LOG_REPORT, u"read registry failed.");
        return false;
    }
    // The path must exist before the folder can be prepared; if it cannot be made, the second call
    // is skipped.
    if (!MakeSaveFolderPath() || !PrepareSaveFolder()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    LogFolders();
    return true;
}

bool CheckExePathLength() {
    const std::u16string module = InrModulePath();
    if (module.empty()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // The trailing separator counts towards the length, the file name does not.
    if (InrFolderOf(module).size() > APP_MAX_FOLDER_LENGTH) {
        MsgBox(nullptr, MB_ICONERROR, nullptr, u"実行ファイルのパスが長すぎます。");
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    return true;
}

void LogEnvironment() {
    const std::u16string module = InrModulePath();
    Log(SRC_LOC, LOG_REPORT, u"exe : \"%s\"", module);
    Log(SRC_LOC, LOG_REPORT, u"\"%s\" boot.", u"Talvonex");
    Log(SRC_LOC, LOG_REPORT, u"%s : release build", u"Talvonex");
    // The version holds four numbers of one byte each, the highest first: 0x01020304 prints as
    // 1.2.3.4.
    Log(SRC_LOC, LOG_REPORT, u"exe ver. %u.%u.%u.%u", g_fileVersion >> 24, (g_fileVersion >> 16) & 0xFF,
        (g_fileVersion >> 8) & 0xFF, g_fileVersion & 0xFF);
    Log(SRC_LOC, LOG_REPORT, u"Main Thread ID : 0x%x", GetCurrentThreadId());
    std::u16string video;
    GetVideoSpecText(video);
    Log(SRC_LOC, LOG_REPORT, u"video spec.\n%s", video);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    Log(SRC_LOC, LOG_REPORT,
        u"pc spec.\n  active processor mask = 0x%08x \n  number of processer = %u \n  processer architecture "
        u"= "
        u"%u \n  processer type = %u \n  processer level = 0x%08x \n  processer revision = 0x%08x \n",
        static_cast<DWORD>(info.dwActiveProcessorMask), info.dwNumberOfProcessors,
        static_cast<DWORD>(info.wProcessorArchitecture), info.dwProcessorType,
        static_cast<DWORD>(info.wProcessorLevel), static_cast<DWORD>(info.wProcessorRevision));
}

// The three folders and Patch are required, and the first one that cannot be read ends the call
// with an exit error recorded. MultiUser is optional and falls back to 1.
bool ReadRegistrySettings() {
    SRegKey key;
    const LONG opened =
        RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vell\\Talvonex", 0, KEY_READ, &key.m_key);
    // Logged before the result is tested, so the reports also appear when the key could not be
    // opened.
    for (const std::u16string& report : Platform::TakeRegistryReports())
        Log(SRC_LOC, LOG_WARNING, u"%s", report);
    if (opened != ERROR_SUCCESS) {
        key.m_key = nullptr;
        Log(SRC_LOC, LOG_REPORT, u"Reg key read failed.");
        Log(SRC_LOC, LOG_ERROR, u"レジストリをオープン出来ません。");
        ReportExitError(SRC_LOC, EXIT_ERROR_INSTALL, EXIT_ERROR_TYPE_HR,
                        static_cast<DWORD>(HRESULT_FROM_WIN32(static_cast<DWORD>(opened))));
        return false;
    }

    struct SFolderValue {
        const WCHAR* name;
        // A reference to the global buffer, so the loop below fills the globals directly.
        WCHAR (&folder)[APP_FOLDER_CHARS];
    };
    const SFolderValue folders[] = {
        {u"Install", g_installFolder}, {u"Data", g_dataFolder}, {u"Voice", g_voiceFolder}};
    for (const auto& value : folders) {
        const LONG result = InrQueryFolder(key, value.name, value.folder);
        if (result != ERROR_SUCCESS) {
            InrRegValueFailed(value.name, result);
            key.Close();
            return false;
        }
    }

    const LONG patch = key.QueryDword(u"Patch", &g_patchValue);
    if (patch != ERROR_SUCCESS) {
        InrRegValueFailed(u"Patch", patch);
        key.Close();
        return false;
    }

    DWORD multiUser = 1;
    const LONG multi = key.QueryDword(u"MultiUser", &multiUser);
    if (multi != ERROR_SUCCESS) {
        Log(SRC_LOC, LOG_WARNING, u"キー %s 取得失敗 : hr=0x%08x", u"MultiUser",
            static_cast<DWORD>(HRESULT_FROM_WIN32(static_cast<DWORD>(multi))));
        Log(SRC_LOC, LOG_REPORT, u"デフォルト値としてマルチユーザーモードに設定します。");
        // Set again so that the default holds whatever the failed query left in the variable.
        multiUser = 1;
    }

    // The checks stop at the first folder that is too long, so the user sees one message at most.
    if (!InrCheckFolderLength(g_installFolder, u"インストール先のパスが長すぎます。(Install)") ||
        !InrCheckFolderLength(g_voiceFolder, u"インストール先のパスが長すぎます。(Voice)") ||
        !InrCheckFolderLength(g_dataFolder, u"インストール先のパスが長すぎます。(Data)")) {
        key.Close();
        return false;
    }

    // Reached only when everything above was accepted. MakeSaveFolderPath reads this setting to
    // choose between the two save locations.
    SetMultiUser(multiUser != 0);
    key.Close();
    return true;
}

bool MakeSaveFolderPath() {
    std::u16string folder;
    if (IsMultiUser()) {
        WCHAR documents[MAX_PATH] = {};
        // FALSE asks for the documents path without creating that folder.
        if (!SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, FALSE)) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            return false;
        }
        folder = std::u16string(documents) + u"\\Vell\\Orvia\\";
    } else {
        // The name is appended as it stands, so the install folder needs its trailing separator:
        // "C:\Game\" gives "C:\Game\SaveData\".
        folder = std::u16string(g_installFolder) + u"SaveData\\";
    }
    // Tested before the copy, so a refused path leaves g_saveFolder as it was.
    if (folder.size() > APP_MAX_FOLDER_LENGTH) {
        MsgBox(nullptr, MB_ICONERROR, nullptr, u"セーブフォルダのパスが長すぎます。");
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    InrCopyFolder(g_saveFolder, folder);
    return true;
}

// The install folder must already be there, as its absence means a broken installation, while a
// missing save folder is simply created.
bool PrepareSaveFolder() {
    const DWORD install = GetFileAttributesW(g_installFolder);
    // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would make a missing
    // folder look present.
    if (install == INVALID_FILE_ATTRIBUTES || !(install & FILE_ATTRIBUTE_DIRECTORY)) {
        InrShowError(Platform::Format(
            u"インストール先のフォルダ \"%s\" が存在していません。\n正しくインストールされていないか、"
            u"構成が破壊されている可能性があります。\n",
            g_installFolder));
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }

    std::u16string save(g_saveFolder);
    // Only this local copy loses its trailing separators; GetSaveFolder still returns the path
    // with one.
    while (!save.empty() && InrIsSeparator(save.back()))
        save.pop_back();

    const DWORD attributes = GetFileAttributesW(save.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        Log(SRC_LOC, LOG_REPORT, u"セーブフォルダを作成。\n");
        if (CreateFolderPath(save.c_str())) {
            Log(SRC_LOC, LOG_REPORT, u"セーブフォルダ作成完了。\n");
            return true;
        }
        // Relies on CreateFolderPath setting the last error again after its own message box.
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        InrShowError(Platform::Format(u"セーブフォルダの作成に失敗しました。\n\npath=\"%s\"\ncode=0x%08x",
                                      save, static_cast<DWORD>(hr)));
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", static_cast<DWORD>(hr));
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        Log(SRC_LOC, LOG_REPORT, u"セーブフォルダは存在。\n");
        return true;
    }
    InrShowError(
        Platform::Format(u"セーブフォルダの作成に失敗しました。\nセーブフォルダと同名のファイルが既に存在して"
                         u"います。\nファイルの名前を変更"
                         u"するか、他のフォルダへ移動、または削除してください。\n\npath=\"%s\"",
                         save));
    Log(SRC_LOC, LOG_ERROR, u"error");
    return false;
}

// Creates each missing level from the top down, as CreateDirectoryW makes only the last part of a
// path. For "C:\A\B" the prefixes tried are "C:", "C:\A" and "C:\A\B". Levels made before a
// failure are left in place.
bool CreateFolderPath(const WCHAR* path) {
    if (!path) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    const size_t length = InrLength(path);
    // Runs to the length itself, so the end of the text closes the last part just as a separator
    // would.
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && !InrIsSeparator(path[i])) continue;
        if (i == 0 || InrIsSeparator(path[i - 1])) continue;  // a root or a doubled separator
        if (i >= MAX_PATH) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        const std::u16string prefix(path, i);
        const DWORD attributes = GetFileAttributesW(prefix.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (!CreateDirectoryW(prefix.c_str(), nullptr)) {
                // Saved because showing the message can change the last error, then restored for
                // the caller.
                const DWORD error = GetLastError();
                InrShowError(Platform::Format(u"フォルダの作成に失敗しました。\n\ncode=%u\npath=\"%s\"",
                                              error, prefix));
                SetLastError(error);
                return false;
            }
        } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            InrShowError(
                Platform::Format(u"フォルダの作成に失敗しました。\nフォルダと同名のファイルが既に存在していま"
                                 u"す。\nファイルの名前を変更する"
                                 u"か、他のフォルダへ移動、または削除してください。\n\npath=\"%s\"",
                                 prefix));
            // Set after the message for the same reason.
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
    }
    return true;
}

// InitAppEnvironment calls this last, when all four folders have been filled.
void LogFolders() {
    Log(SRC_LOC, LOG_REPORT,
        u"マルチユーザー環境 : %s\r\nインストール先 : %s\r\nData データフォルダ : %s\r\nVoice "
        u"データフォルダ: "
        u"%s\r\nセーブデータフォルダ: %s\r\n",
        IsMultiUser() ? u"有効" : u"無効", g_installFolder, g_dataFolder, g_voiceFolder, g_saveFolder);
}

bool CheckDesktopMode() {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        MessageBoxW(nullptr, u"モニタの情報を取得できませんでした。\n終了します", APP_TITLE, MB_ICONERROR);
        Log(SRC_LOC, LOG_ERROR, u"CreateCompatibleDC failed.");
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    const DWORD bits = static_cast<DWORD>(GetDeviceCaps(dc, BITSPIXEL));
    // The virtual screen spans all monitors, so the size test below is against their combined
    // area.
    const DWORD width = static_cast<DWORD>(GetSystemMetrics(SM_CXVIRTUALSCREEN));
    const DWORD height = static_cast<DWORD>(GetSystemMetrics(SM_CYVIRTUALSCREEN));
    DeleteDC(dc);
    Log(SRC_LOC, LOG_REPORT, u"desktop resolution : %ux%u pixel %u bit colors", width, height, bits);

    bool ask = false;
    const WCHAR* question = nullptr;
    if (bits < 16) {
        question =
            u"現在のカラーモードがハイカラー（16 "
            u"bit）以上ではない為、ウィンドウモードが使用できません。\nフルスク"
            u"リーンのみでゲームを実行しますか？";
        Log(SRC_LOC, LOG_REPORT, u"%s", question);
        // Set before the question is asked, so with too few colours both settings stay changed
        // even if the user answers no.
        g_fullScreenOnly = true;
        g_SystemInf.SetWindowed(false);
        ask = true;
    } else {
        RECT outer{0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
        AdjustWindowRectEx(&outer, DESKTOP_CHECK_STYLE, FALSE, DESKTOP_CHECK_EX_STYLE);
        // AdjustWindowRectEx moves the left and top edges below 0, so the outer size is a
        // difference: edges of -8 and 808 make a width of 816.
        if (static_cast<LONG>(width) >= outer.right - outer.left &&
            static_cast<LONG>(height) >= outer.bottom - outer.top) {
            return true;
        }
        question =
            u"現在の画面解像度がウインドウモードで起動できるサイズを満たしていないため、\nウィンドウモードが"
            u"使用できませ"
            u"ん。\nフルスクリーンのみでゲームを実行しますか？";
        Log(SRC_LOC, LOG_REPORT, u"%s", question);
        // With full screen already chosen in the settings there is nothing to ask, and the start
        // goes on in full-screen-only mode.
        ask = g_SystemInf.IsWindowed();
    }

    // Only an explicit no cancels; a message box that could not be shown returns 0 and counts as
    // yes.
    if (!ask || MessageBoxW(nullptr, question, APP_TITLE, MB_ICONQUESTION | MB_YESNO) != IDNO) {
        g_fullScreenOnly = true;
        g_SystemInf.SetWindowed(false);
        return true;
    }
    Log(SRC_LOC, LOG_REPORT, u"ユーザーはフルスクリーン起動をキャンセルしました。");
    return false;
}

// This and the next three return the global buffer itself, so the pointer stays valid and shows
// later changes.
const WCHAR* GetInstallFolder() {
    return g_installFolder;
}
const WCHAR* GetDataFolder() {
    return g_dataFolder;
}
const WCHAR* GetVoiceFolder() {
    return g_voiceFolder;
}
const WCHAR* GetSaveFolder() {
    return g_saveFolder;
}
DWORD GetAppFileVersion() {
    return g_fileVersion;
}
bool IsFullScreenOnly() {
    return g_fullScreenOnly;
}
// Clears the flag alone; the windowed setting that CheckDesktopMode turned off is not restored.
void ResetFullScreenOnly() {
    g_fullScreenOnly = false;
}
