#include "Common/SystemOption/SystemInfFile.h"

#include <array>
#include <cstring>
#include <string>

#include "Common/SaveControl/PlayerDataFile.h"
#include "Common/SaveControl/SaveDataChunk.h"
#include "Common/SystemOption/UnsavedSettings.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/AppTitle.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Lib/app/MsgBox.h"

namespace {

constexpr DWORD kTag = MakeSaveTag("SYSM");
constexpr size_t kMaxPath = 259;

struct SField {
    BYTE* data;
    DWORD size;
};

HRESULT InrPath(std::u16string* path) {
    *path = std::u16string(GetSaveFolder()) + SYSTEM_INF_FILE_NAME;
    if (path->size() > kMaxPath) {
        return LogHr(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), SRC_LOC, LOG_ERROR,
                     u"error : path too long");
    }
    return S_OK;
}

HRESULT InrTell(HANDLE file, ULONGLONG* position) {
    const HRESULT hr = GetFilePosition(file, position);
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return hr;
}

}  // namespace

// The fields in file order: the writer and the reader walk the same table.
class CSystemInfFields {
public:
    using Table = std::array<SField, SYSTEM_INF_FIELD_COUNT>;

    static Table Build(CSystemInf& r) {
        const auto f = [](auto& field) {
            return SField{reinterpret_cast<BYTE*>(&field), static_cast<DWORD>(sizeof field)};
        };
        SSystemBootSetting& b = r.m_boot;
        auto& x = r.m_reserved17to28;
        Table table = {
            f(b.adapter),
            f(b.deviceType),
            f(b.screenMode),
            f(b.textureFormat),
            f(b.imageFilter),
            f(b.antialias),
            f(b.hardwareTnL),
            f(b.vsync),
            f(b.pixelShader),
            f(b.vertexShader),
            f(b.mipmap),
            f(r.m_windowX),
            f(r.m_windowY),
            f(r.m_cursorShape),
            f(r.m_windowed),
            f(r.m_frameRate),
            f(r.m_windowOpacity),
            f(r.m_screenEffect),
            f(r.m_blurEffect),
            f(r.m_animationFlags),
            f(r.m_confirmFlags),
            f(r.m_reserved2),
            f(r.m_reserved3),
            f(r.m_soundPlayFlags),
            f(r.m_volumes),
            f(r.m_characterVoiceFlags),
            f(r.m_characterVoiceVolumes),
            f(r.m_voiceFadeTime),
            f(r.m_voiceWaitForFade),
            f(r.m_reserved1),
            f(r.m_textQuality),
            f(r.m_textDecoration),
            f(r.m_characterTextColorMode),
            f(r.m_fastForwardSimpleText),
            f(r.m_textSpeed),
            f(r.m_autoWaitBase),
            f(r.m_autoWaitPerChar),
            f(r.m_choiceStopsSkip),
            f(r.m_choiceStopsAuto),
            f(r.m_clickStopsSkip),
            f(r.m_clickStopsAuto),
            f(r.m_skipUnread),
            f(r.m_characterTextColors),
            f(r.m_settingPage),
            f(r.m_saveWindowPage),
            f(r.m_lastUsedSlot),
            f(r.m_lastSavedSlot),
            f(r.m_saveCommentInput),
            f(r.m_reserved4),
            f(r.m_reserved5),
            f(r.m_reserved6),
            f(r.m_reserved7),
            f(r.m_reserved8),
            f(r.m_wheelOpensBackLog),
            f(r.m_wheelClosesBackLog),
            f(r.m_wheelAdvancesText),
            f(r.m_cursorAutoMove),
            f(r.m_cursorAutoMoveCancel),
            f(r.m_cursorMoveTime),
            f(r.m_cursorHide),
            f(r.m_stopWhenInactive),
            f(r.m_autoFocusDefault),
            f(r.m_reserved9),
            f(r.m_keepDisplayOn),
            f(r.m_denySuspend),
            f(r.m_reserved10),
            f(r.m_padType),
            f(r.m_padFocusVibration),
            f(r.m_padSliderInput),
            f(r.m_forceFeedbackDevice),
            f(r.m_highFreqEffect),
            f(r.m_highFreqStrength),
            f(r.m_lowFreqEffect),
            f(r.m_lowFreqStrength),
            f(r.m_xinputVibration),
            f(r.m_xinputVibrationStrength),
            f(r.m_showBootDialog),
            f(r.m_reserved11),
            f(r.m_reserved12),
            f(r.m_voiceKeepMode),
            f(r.m_reserved13),
            f(r.m_reserved14),
            f(r.m_reserved15),
            f(r.m_systemTrayAutoHide),
            f(r.m_reserved16),
            f(x[0]),
            f(x[1]),
            f(x[2]),
            f(x[3]),
            f(x[4]),
            f(x[5]),
            f(x[6]),
            f(x[7]),
            f(x[8]),
            f(x[9]),
            f(x[10]),
            f(x[11]),
        };
        return table;
    }
};

HRESULT WriteSystemInfStream(HANDLE file, const CSystemInf* record, const CKeyAssignInfo* keys,
                             const CAnalogKeySettingPack* analog, DWORD* size) {
    if (!record || !keys || !analog) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    ULONGLONG start = 0;
    HRESULT hr = InrTell(file, &start);
    if (FAILED(hr)) return hr;

    WORD crc = Crc16Init();
    const DWORD header[2] = {kTag, SYSTEM_INF_VERSION};
    hr = WriteSaveSignature(file, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(file, header, sizeof header, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveCrc(file, crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    crc = Crc16Init();
    for (const SField& field : CSystemInfFields::Build(const_cast<CSystemInf&>(*record))) {
        hr = WriteSaveBytes(file, field.data, field.size, &crc);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    hr = WriteSaveCrc(file, crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    hr = keys->Save(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = analog->WriteToHandle(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    if (size) {
        ULONGLONG end = 0;
        hr = InrTell(file, &end);
        if (FAILED(hr)) return hr;
        *size = static_cast<DWORD>(end - start);
    }
    return S_OK;
}

HRESULT ReadSystemInfStream(HANDLE file, CSystemInf* record, CKeyAssignInfo* keys,
                            CAnalogKeySettingPack* analog, DWORD* size) {
    if (!record || !keys || !analog) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    ULONGLONG start = 0;
    HRESULT hr = InrTell(file, &start);
    if (FAILED(hr)) return hr;

    WORD crc = Crc16Init();
    hr = ReadSaveSignature(file, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    DWORD tag = 0;
    hr = ReadSaveBytes(file, &tag, sizeof tag, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (tag != kTag) return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"SYSM tag error");
    DWORD version = 0;
    hr = ReadSaveBytes(file, &version, sizeof version, &crc);
    if (SUCCEEDED(hr)) hr = ReadSaveCrc(file, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (crc != 0) return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"SYSM header crc error");

    SetSystemInfDefault(record);
    SetDefaultKeyAssign(keys);
    analog->Reset();
    if (version != SYSTEM_INF_VERSION)
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"SYSM version %u", version);

    // ReadSystemInfFields: straight into the record, checked after the last field.
    crc = Crc16Init();
    for (const SField& field : CSystemInfFields::Build(*record)) {
        hr = ReadSaveBytes(file, field.data, field.size, &crc);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    hr = ReadSaveCrc(file, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (crc != 0) return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"SYSM fields crc error");

    hr = keys->Load(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = analog->ReadFromHandle(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    if (size) {
        ULONGLONG end = 0;
        hr = InrTell(file, &end);
        if (FAILED(hr)) return hr;
        *size = static_cast<DWORD>(end - start);
    }
    return S_OK;
}

HRESULT ReadSystemInfFile(const WCHAR* path, CSystemInf* record, CKeyAssignInfo* keys,
                          CAnalogKeySettingPack* analog, DWORD* size) {
    if (!path) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HANDLE file = INVALID_HANDLE_VALUE;
    HRESULT hr = OpenFileHandle(&file, path, true, false, false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = ReadSystemInfStream(file, record, keys, analog, size);
    CloseHandle(file);
    return hr;
}

HRESULT WriteSystemInfFile(const WCHAR* path, const CSystemInf* record, const CKeyAssignInfo* keys,
                           const CAnalogKeySettingPack* analog, DWORD* size) {
    if (!path) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return WritePlayerDataFile(
        path, [&](HANDLE file) { return WriteSystemInfStream(file, record, keys, analog, size); });
}

HRESULT LoadSystemInf() {
    std::u16string path;
    HRESULT hr = InrPath(&path);
    if (SUCCEEDED(hr))
        hr =
            ReadSystemInfFile(path.c_str(), &g_SystemInf, &g_KeyAssignInfo, &g_AnalogKeySettingPack, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"LoadSystemInf : hr=0x%08x", hr);
    return hr;
}

HRESULT SaveSystemInf() {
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

void ResetSystemInf() {
    SetSystemInfDefault(&g_SystemInf);
    SetDefaultKeyAssign(&g_KeyAssignInfo);
    ResetAnalogKeySettings(&g_AnalogKeySettingPack);
}
