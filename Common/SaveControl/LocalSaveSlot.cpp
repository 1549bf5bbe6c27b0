/*
 * Holds the header of the game in progress and ties slot numbers to files in the save folder. Play
 * time, scene kind and title are kept up to date in g_LocalSaveHeader between saves. A save stamps
 * the time, notifies the tasks, stores the header in the save data and then writes the slot file;
 * a history entry takes the same route without a file. Functions that touch a slot's file get its
 * path from MakeLocalSavePath. The last ones turn a failed write into a message for the player.
 */
#include "Common/SaveControl/LocalSaveSlot.h"

#include <cstring>

#include "Common/DirectGraphics/Surface.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/SaveDataInterface.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/Utilitys/AppFolders.h"
#include "Lib/app/ErrorMsgBox.h"
#include "Common/Utilitys/MainWindowHandle.h"
#include "Lib/app/Log.h"
#include "Lib/app/MsgBox.h"
#include "Platform/win/Format.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinTime.h"

SLocalSaveHeader g_LocalSaveHeader{};

namespace {

// Local wall-clock time as a FILETIME value (100 ns units since 1601-01-01), with no conversion
// to UTC.
ULONGLONG InrLocalFileTime() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    // Days since 1970-01-01 of the proleptic Gregorian date.
    const LONGLONG y = static_cast<LONGLONG>(t.wYear) - (t.wMonth <= 2 ? 1 : 0);
    // Years are counted from March, so a leap day falls at the end of its year. An era is 400
    // years; the -399 makes the division round down for negative years.
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const LONGLONG yoe = y - era * 400;
    // Days since 1 March: that day gives 0, and 1 January gives (153 * 10 + 2) / 5 = 306.
    const LONGLONG doy = (153 * (t.wMonth + (t.wMonth > 2 ? -3 : 9)) + 2) / 5 + t.wDay - 1;
    const LONGLONG doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970, y is 1969, era 4, yoe 369 and doe 135080; 4 * 146097 + 135080 - 719468
    // is 0, as it should be.
    const LONGLONG days = era * 146097 + doe - 719468;
    constexpr LONGLONG kDays1601To1970 = 134774;
    const LONGLONG ms = (((days + kDays1601To1970) * 24 + t.wHour) * 60 + t.wMinute) * 60000LL +
                        t.wSecond * 1000LL + t.wMilliseconds;
    // A millisecond is 10,000 units of 100 ns. Midnight of 1 January 1970 becomes
    // 116,444,736,000,000,000.
    return static_cast<ULONGLONG>(ms) * 10000;
}

}  // namespace

// Compares the addition with the room left instead of adding first, so a huge value cannot wrap
// around. With 500 ms of room, 300 is added in full and 700 gives PLAY_TIME_MAX.
void AddPlayTime(ULONGLONG ms) {
    const ULONGLONG time = g_LocalSaveHeader.playTime;
    g_LocalSaveHeader.playTime = ms > PLAY_TIME_MAX - (time < PLAY_TIME_MAX ? time : PLAY_TIME_MAX)
                                     ? PLAY_TIME_MAX
                                     : time + ms;
}

void SetSaveSceneKind(DWORD kind) {
    // Limited before the cast, as a kind of 256 would otherwise become 0 in a BYTE.
    g_LocalSaveHeader.sceneKind = static_cast<BYTE>(kind > SAVE_SCENE_KIND_MAX ? SAVE_SCENE_KIND_MAX : kind);
}

DWORD GetSaveSceneKind() {
    return g_LocalSaveHeader.sceneKind;
}

void UpdateSaveSceneTitle() {
    if (!g_CurrentSceneParam) {
        Log(SRC_LOC, LOG_ERROR, u"error : no scene parameters for the save title");
        return;
    }
    // Clearing first leaves no units of a longer, earlier title behind the new one. Without scene
    // parameters the earlier title stays.
    std::memset(g_LocalSaveHeader.title, 0, sizeof g_LocalSaveHeader.title);
    g_CurrentSceneParam->GetSceneTitle(g_LocalSaveHeader.title);
    g_LocalSaveHeader.title[SLOT_TITLE_UNITS - 1] = 0;
}

// %03u sets a minimum width: slot 7 gives Talvonex007.bin, slot 1234 gives Talvonex1234.bin. The
// buffer is written only on success.
bool MakeLocalSavePath(WCHAR (&buffer)[MAX_PATH], DWORD slot) {
    const std::u16string path = std::u16string(GetSaveFolder()) + Platform::Format(u"Talvonex%03u.bin", slot);
    // A path of exactly MAX_PATH characters is refused too, since the terminating null needs the
    // last place.
    if (path.size() >= MAX_PATH) {
        Log(SRC_LOC, LOG_ERROR, u"error : slot %u path of %zu characters", slot, path.size());
        return false;
    }
    std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return true;
}

DWORD GetLocalSaveFileAttributes(DWORD slot) {
    WCHAR path[MAX_PATH];
    // A path that is too long looks the same to the caller as a missing file.
    if (!MakeLocalSavePath(path, slot)) return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(path);
}

bool LocalSaveFileExists(DWORD slot) {
    // A missing file has every bit set, the directory bit included.
    return (GetLocalSaveFileAttributes(slot) & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

HRESULT VerifyLocalSaveFile(DWORD slot) {
    WCHAR path[MAX_PATH];
    if (!MakeLocalSavePath(path, slot)) return E_FAIL;
    return VerifyLocalSaveDigest(path);
}

// Opens the disk file directly, without the memory copy OpenLocalSaveForReading makes.
HRESULT OpenLocalSaveFile(CRWFile* file, DWORD slot) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    WCHAR path[MAX_PATH];
    if (!MakeLocalSavePath(path, slot)) return E_FAIL;
    const HRESULT hr = file->Open(path, true, false, false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u not opened : hr=0x%08x", slot, hr);
    return S_OK;
}

HRESULT SaveLocalSave(DWORD slot, CSSurface* thumbnail) {
    // Slot 0 stands for "no slot", as in FormatSaveWriteError, so it can never be a target.
    if (slot == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"ローカルセーブはインデックスゼロに出力できません。");
    ILocalSaveData* data = GetLocalSaveData();
    if (!data) return LogHr(E_LOCAL_SAVE_NOT_SET, SRC_LOC, LOG_ERROR, u"error : no local save data");
    WCHAR path[MAX_PATH];
    if (!MakeLocalSavePath(path, slot)) return E_FAIL;
    // Set before the header is stored, so the save data and the slot file's header carry the same
    // time.
    g_LocalSaveHeader.saveTime = InrLocalFileTime();
    if (!g_pTaskController) return LogHr(E_LOCAL_SAVE_NOT_SET, SRC_LOC, LOG_ERROR, u"error : no task controller");
    // Has to come before the header is stored and the file written, so that what the tasks change
    // in response is still part of this save.
    HRESULT hr = g_pTaskController->NotifySave();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u : tasks not told", slot);
    hr = data->StoreHeader(&g_LocalSaveHeader);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u : header not stored", slot);
    // The player-data writer keeps the slot's previous save when writing fails.
    hr = WriteLocalSaveFile(path, &g_LocalSaveHeader, thumbnail, data);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u not saved : hr=0x%08x", slot, hr);
    return S_OK;
}

// Unlike SaveLocalSave it does not renew the save time, so the stored header keeps the one it had.
HRESULT AddLocalSaveHistory(CSSurface* thumbnail) {
    ILocalSaveData* data = GetLocalSaveData();
    if (!data || !g_pTaskController)
        return LogHr(E_LOCAL_SAVE_NOT_SET, SRC_LOC, LOG_ERROR, u"error : no save data or task controller");
    HRESULT hr = g_pTaskController->NotifySave();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : tasks not told");
    hr = data->StoreHeader(&g_LocalSaveHeader);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : header not stored");
    if (thumbnail) {
        hr = data->GetPrivateDataSet()->SetThumbnail(thumbnail);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : thumbnail not stored");
    }
    hr = data->AddHistory();
    // The player is told of this failure here and the caller still gets S_OK; only the earlier
    // steps answer with an error.
    if (FAILED(hr))
        MsgBox(GetMainWindowHandle(), MB_OK | MB_ICONERROR, nullptr, u"ヒストリーに追加できませんでした。[0x%08x]", hr);
    return S_OK;
}

bool DeleteLocalSave(DWORD slot) {
    if (slot == 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : slot 0 is no save");
        return false;
    }
    // -1 marks that there is no last saved slot, so the setting does not keep naming a slot whose
    // file is being removed.
    if (g_SystemInf.GetLastSavedSlot() == static_cast<LONG>(slot)) g_SystemInf.SetLastSavedSlot(-1);
    WCHAR path[MAX_PATH];
    if (!MakeLocalSavePath(path, slot)) return false;
    return DeleteFileW(path) != FALSE;
}

// The cases are Win32 errors wrapped as HRESULTs: 5 access denied, 32 sharing violation, 112 disk
// full, 6009 read-only file. Other codes give an empty string, not null, so callers can test its
// first character and print it.
const WCHAR* SaveWriteReason(HRESULT hr) {
    switch (static_cast<DWORD>(hr)) {
    case 0x80070005: return u"保存先ファイルのアクセス権がありません。";
    case 0x80070020: return u"ファイルが他のアプリケーションによって使用されている為に書き込めません。";
    case 0x80070070: return u"保存先ディスクの容量が足りません。";
    case 0x80071779: return u"保存先ファイルは読み取り専用です。";
    default: return u"";
    }
}

std::u16string FormatSaveWriteError(HRESULT hr, DWORD slot) {
    const WCHAR* reason = SaveWriteReason(hr);
    // The line break belongs to the reason. Without one, slot 7 puts "file=7" directly under the
    // first line.
    const WCHAR* end = *reason ? u"\n" : u"";
    if (slot == 0) return Platform::Format(u"セーブファイルの書き込みに失敗しました。\n%s%s", reason, end);
    return Platform::Format(u"セーブファイルの書き込みに失敗しました。\n%s%sfile=%u\n", reason, end, slot);
}

void ShowSaveWriteError(HRESULT hr, DWORD slot) {
    const std::u16string text = FormatSaveWriteError(hr, slot);
    // The finished text goes in as an argument, so nothing in it is taken for a format code.
    SendErrorMsgBox(SRC_LOC, nullptr, MB_ICONERROR, nullptr, u"%s", text.c_str());
}
