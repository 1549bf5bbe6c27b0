/*
 * Moves the settings record, the key assignment and the analog settings between memory and one
 * file, with a CSaveSync opened either for reading or for writing. LoadSystemInf and SaveSystemInf
 * build the path for the three globals and call the path functions, which pass an open handle to
 * the stream functions. Both stream functions run the same header and field lists, then let the
 * key and analog objects handle their own blocks on the same handle, so the order of the steps is
 * the file format.
 */
#include "Common/SystemOption/SystemInfFile.h"

#include <string>

#include "Common/SaveRecord/PlayerDataFile.h"
#include "Common/SaveRecord/SaveSync.h"
#include "Common/SystemOption/UnsavedSettings.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/AppTitle.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Lib/app/MsgBox.h"

namespace {

constexpr DWORD kTag = MakeSaveTag("SYSM");
// With the ending null this makes 260 characters, the classic Windows path limit.
constexpr size_t kMaxPath = 259;

// Spells the file name out a second time, so a change to SYSTEM_INF_FILE_NAME has to be repeated
// here.
constexpr const WCHAR* kRecord = u"system settings TalvonexSys.bin";

// Adds no separator, so the folder text has to end with its own. The file name has 15 characters:
// a folder of 244 gives 259 and passes, one of 245 gives 260 and fails.
HRESULT InrPath(std::u16string* path) {
    *path = std::u16string(GetSaveFolder()) + SYSTEM_INF_FILE_NAME;
    if (path->size() > kMaxPath) {
        return LogHr(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), SRC_LOC, LOG_ERROR,
                     u"error : path too long");
    }
    return S_OK;
}

}  // namespace

// The record's fields in file order, each logged under its member's name.
class CSystemInfFields {
public:
// The label is the argument's own text, so renaming a member changes the label but not the bytes
// in the file.
#define SYNC_FIELD(member) Value(member, u"" #member)
    // One list serves both directions, which keeps reader and writer in step. Adding, moving or
    // resizing an entry shifts all that follows it, so existing files would no longer match.
    static HRESULT Sync(CSaveSync& s, CSystemInf& r) {
        SSystemBootSetting& b = r.m_boot;
        s.StartCrc();
        s.SYNC_FIELD(b.adapter);
        s.SYNC_FIELD(b.deviceType);
        s.SYNC_FIELD(b.screenMode);
        s.SYNC_FIELD(b.textureFormat);
        s.SYNC_FIELD(b.imageFilter);
        s.SYNC_FIELD(b.antialias);
        s.SYNC_FIELD(b.hardwareTnL);
        s.SYNC_FIELD(b.vsync);
        s.SYNC_FIELD(b.pixelShader);
        s.SYNC_FIELD(b.vertexShader);
        // The block's three padding bytes are left out: 29 of its 32 bytes reach the file.
        s.SYNC_FIELD(b.mipmap);
        s.SYNC_FIELD(r.m_windowX);
        s.SYNC_FIELD(r.m_windowY);
        s.SYNC_FIELD(r.m_cursorShape);
        s.SYNC_FIELD(r.m_windowed);
        s.SYNC_FIELD(r.m_frameRate);
        s.SYNC_FIELD(r.m_windowOpacity);
        s.SYNC_FIELD(r.m_screenEffect);
        s.SYNC_FIELD(r.m_blurEffect);
        s.SYNC_FIELD(r.m_animationFlags);
        s.SYNC_FIELD(r.m_confirmFlags);
        s.SYNC_FIELD(r.m_reserved2);
        s.SYNC_FIELD(r.m_reserved3);
        s.SYNC_FIELD(r.m_soundPlayFlags);
        // An array goes through as one entry with all its elements, here 6 x 4 = 24 bytes.
        s.SYNC_FIELD(r.m_volumes);
        s.SYNC_FIELD(r.m_characterVoiceFlags);
        s.SYNC_FIELD(r.m_characterVoiceVolumes);
        s.SYNC_FIELD(r.m_voiceFadeTime);
        s.SYNC_FIELD(r.m_voiceWaitForFade);
        s.SYNC_FIELD(r.m_reserved1);
        // Carried although GetTextQuality answers a constant, so the stored choice survives a load
        // and save.
        s.SYNC_FIELD(r.m_textQuality);
        s.SYNC_FIELD(r.m_textDecoration);
        s.SYNC_FIELD(r.m_characterTextColorMode);
        s.SYNC_FIELD(r.m_fastForwardSimpleText);
        s.SYNC_FIELD(r.m_textSpeed);
        s.SYNC_FIELD(r.m_autoWaitBase);
        s.SYNC_FIELD(r.m_autoWaitPerChar);
        s.SYNC_FIELD(r.m_choiceStopsSkip);
        s.SYNC_FIELD(r.m_choiceStopsAuto);
        s.SYNC_FIELD(r.m_clickStopsSkip);
        s.SYNC_FIELD(r.m_clickStopsAuto);
        s.SYNC_FIELD(r.m_skipUnread);
        s.SYNC_FIELD(r.m_characterTextColors);
        s.SYNC_FIELD(r.m_settingPage);
        s.SYNC_FIELD(r.m_saveWindowPage);
        s.SYNC_FIELD(r.m_lastUsedSlot);
        s.SYNC_FIELD(r.m_lastSavedSlot);
        s.SYNC_FIELD(r.m_saveCommentInput);
        s.SYNC_FIELD(r.m_reserved4);
        s.SYNC_FIELD(r.m_reserved5);
        s.SYNC_FIELD(r.m_reserved6);
        s.SYNC_FIELD(r.m_reserved7);
        s.SYNC_FIELD(r.m_reserved8);
        s.SYNC_FIELD(r.m_wheelOpensBackLog);
        s.SYNC_FIELD(r.m_wheelClosesBackLog);
        s.SYNC_FIELD(r.m_wheelAdvancesText);
        s.SYNC_FIELD(r.m_cursorAutoMove);
        s.SYNC_FIELD(r.m_cursorAutoMoveCancel);
        s.SYNC_FIELD(r.m_cursorMoveTime);
        // Delay and auto-hide switch share this word: 5000 ms with auto-hide on is 0x1001388.
        s.SYNC_FIELD(r.m_cursorHide);
        s.SYNC_FIELD(r.m_stopWhenInactive);
        s.SYNC_FIELD(r.m_autoFocusDefault);
        s.SYNC_FIELD(r.m_reserved9);
        s.SYNC_FIELD(r.m_keepDisplayOn);
        s.SYNC_FIELD(r.m_denySuspend);
        s.SYNC_FIELD(r.m_reserved10);
        s.SYNC_FIELD(r.m_padType);
        s.SYNC_FIELD(r.m_padFocusVibration);
        s.SYNC_FIELD(r.m_padSliderInput);
        s.SYNC_FIELD(r.m_forceFeedbackDevice);
        s.SYNC_FIELD(r.m_highFreqEffect);
        s.SYNC_FIELD(r.m_highFreqStrength);
        s.SYNC_FIELD(r.m_lowFreqEffect);
        s.SYNC_FIELD(r.m_lowFreqStrength);
        s.SYNC_FIELD(r.m_xinputVibration);
        s.SYNC_FIELD(r.m_xinputVibrationStrength);
        s.SYNC_FIELD(r.m_showBootDialog);
        s.SYNC_FIELD(r.m_reserved11);
        s.SYNC_FIELD(r.m_reserved12);
        s.SYNC_FIELD(r.m_voiceKeepMode);
        s.SYNC_FIELD(r.m_reserved13);
        s.SYNC_FIELD(r.m_reserved14);
        s.SYNC_FIELD(r.m_reserved15);
        s.SYNC_FIELD(r.m_systemTrayAutoHide);
        s.SYNC_FIELD(r.m_reserved16);
        // Twelve one-byte fields in one entry: the 85 entries before it and these 12 make the 97
        // fields. They end the 288 bytes, at file offsets 298 to 309.
        s.SYNC_FIELD(r.m_reserved17to28);
#undef SYNC_FIELD
        // Takes offsets 310 and 311, so the key block starts at 312. The entries above are not
        // tested one by one; the outcome of the whole run is read from Result.
        s.Crc(u"fields CRC");
        return s.Result();
    }
};

namespace {

// Signature, tag, version and the CRC of the three.
HRESULT InrSyncHeader(CSaveSync& s, DWORD& version) {
    // Signature (12 bytes), tag (4) and version (4) are the 20 bytes under the CRC. The version is
    // only carried here; the reader compares it afterwards.
    s.StartCrc().Signature().Tag(kTag, u"tag").Value(version, u"version").Crc(u"header CRC");
    return s.Result();
}

}  // namespace

HRESULT WriteSystemInfStream(HANDLE file, const CSystemInf* record, const CKeyAssignInfo* keys,
                             const CAnalogKeySettingPack* analog, DWORD* size) {
    if (!record || !keys || !analog) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync s(file, SAVE_SYNC_WRITE, kRecord);
    DWORD version = SYSTEM_INF_VERSION;
    // Sync takes a changeable record because it also reads, so the caller's const record is copied
    // first.
    CSystemInf fields = *record;
    HRESULT hr = InrSyncHeader(s, version);
    if (SUCCEEDED(hr)) hr = CSystemInfFields::Sync(s, fields);
    if (FAILED(hr)) return hr;

    // These blocks follow the field CRC directly and must keep the order in which
    // ReadSystemInfStream takes them.
    hr = keys->Save(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"system settings: the key assignment can't be written");
    hr = analog->WriteToHandle(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"system settings: the analog settings can't be written");
    if (size) *size = s.GetSize();
    return S_OK;
}

HRESULT ReadSystemInfStream(HANDLE file, CSystemInf* record, CKeyAssignInfo* keys,
                            CAnalogKeySettingPack* analog, DWORD* size) {
    if (!record || !keys || !analog) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync s(file, SAVE_SYNC_READ, kRecord);
    DWORD version = 0;
    HRESULT hr = InrSyncHeader(s, version);
    if (FAILED(hr)) return hr;

    // Comes after the header test, so a file with a bad signature, tag or header CRC leaves the
    // caller's objects untouched. A later failure leaves defaults mixed with values already read.
    SetSystemInfDefault(record);
    SetDefaultKeyAssign(keys);
    analog->Reset();
    // Straight into the record, checked after the last field.
    s.Check(version == SYSTEM_INF_VERSION, u"version", version);
    // A version mismatch is not tested at the check itself; it comes back as this call's failure.
    hr = CSystemInfFields::Sync(s, *record);
    if (FAILED(hr)) return hr;

    hr = keys->Load(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"system settings: the key assignment can't be read");
    hr = analog->ReadFromHandle(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"system settings: the analog settings can't be read");
    // Set on success only; after a failure the caller's variable keeps its old value.
    if (size) *size = s.GetSize();
    return S_OK;
}

HRESULT ReadSystemInfFile(const WCHAR* path, CSystemInf* record, CKeyAssignInfo* keys,
                          CAnalogKeySettingPack* analog, DWORD* size) {
    if (!path) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HANDLE file = INVALID_HANDLE_VALUE;
    HRESULT hr = OpenFileHandle(&file, path, true, false, false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = ReadSystemInfStream(file, record, keys, analog, size);
    // Reached whether the read worked or not, so the handle is closed on both paths.
    CloseHandle(file);
    return hr;
}

// Null objects are caught inside the callback by WriteSystemInfStream, whose failure keeps the old
// file in place.
HRESULT WriteSystemInfFile(const WCHAR* path, const CSystemInf* record, const CKeyAssignInfo* keys,
                           const CAnalogKeySettingPack* analog, DWORD* size) {
    if (!path) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return WritePlayerDataFile(
        path, [&](HANDLE file) { return WriteSystemInfStream(file, record, keys, analog, size); });
}

HRESULT LoadSystemInf() {
    std::u16string path;
    HRESULT hr = InrPath(&path);
    // A path that is too long skips the file access and is logged again below.
    if (SUCCEEDED(hr))
        hr =
            ReadSystemInfFile(path.c_str(), &g_SystemInf, &g_KeyAssignInfo, &g_AnalogKeySettingPack, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"LoadSystemInf : hr=0x%08x", hr);
    return hr;
}

HRESULT SaveSystemInf() {
    // Tested before anything is opened, so a refused save leaves the file as it was. The message
    // asks the player to leave configuration mode properly before ending the game.
    if (IsConfigMode()) {
        // The sheet's working copy is open: its apply writes the file when it ends.
        MsgBox(nullptr, MB_ICONWARNING, APP_TITLE,
               u"現在、構成モードのためセーブできません。\n正しく構成モードを終了させてからゲームを終了してく"
               u"ださい。");
        return LogHr(E_SAVE_BAD_STATE, SRC_LOC, LOG_ERROR, u"error");
    }
    std::u16string path;
    HRESULT hr = InrPath(&path);
    if (SUCCEEDED(hr))
        hr = WriteSystemInfFile(path.c_str(), &g_SystemInf, &g_KeyAssignInfo, &g_AnalogKeySettingPack,
                                nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"SaveSystemInf : hr=0x%08x", hr);
    return hr;
}

// Changes memory only; the file keeps its old contents until the next successful SaveSystemInf.
void ResetSystemInf() {
    SetSystemInfDefault(&g_SystemInf);
    SetDefaultKeyAssign(&g_KeyAssignInfo);
    ResetAnalogKeySettings(&g_AnalogKeySettingPack);
}
