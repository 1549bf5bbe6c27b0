/*
 * Brings sound output up in stages: wave devices, codecs, DirectSound, the primary buffer, then a
 * looped silence. The first stage that fails leaves through InrStartFailed, which clears the flag
 * and tells the player, yet still hands success back to the caller. Shutdown takes the stages down
 * in reverse, the player first and DirectSound last.
 */
#include "Common/SoundControl/SoundDevice.h"

#include <iterator>

#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/AppTitle.h"
#include "Lib/app/Log.h"
#include "Lib/app/MsgBox.h"
#include "Lib/user/FormatString.h"

namespace {

// Indexed by ESoundStartFailure, so the order follows the enum and not the order of the checks:
// the wave device is tested first but has the last text, at 3.
constexpr const WCHAR* kFailureTexts[] = {
    u"オーディオ圧縮（ADPCM コーデック）がインストールされていない",
    u"DirectSound の初期化に失敗しました",
    u"ＤＳプライマリーの作成に失敗しました",
    u"ＷＡＶＥデバイスがありません",
};

bool g_soundOn = false;
IDirectSoundBuffer* g_pPrimaryBuffer = nullptr;

bool InrStartFailed(HWND window, DWORD reason) {
    g_soundOn = false;
    const WCHAR* text = GetSoundStartFailureText(reason);
    Log(SRC_LOC, LOG_ERROR, u"下記の理由により音の再生を行いません。\n%s", text);
    MsgBox(window, MB_ICONINFORMATION, APP_TITLE, u"下記の理由により音の再生を行いません。\n%s。", text);
    return true;
}

}  // namespace

const WCHAR* GetSoundStartFailureText(DWORD reason) {
    // A reason of 4 or more would read past the table; DWORD is unsigned, so no lower bound is
    // needed.
    return reason < std::size(kFailureTexts) ? kFailureTexts[reason] : u"";
}

bool StartSoundDevice(HWND mainWindow) {
    const UINT devices = waveOutGetNumDevs();
    Log(SRC_LOC, LOG_REPORT, u"Wave out devices : num=%u", devices);
    if (devices < 1) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return InrStartFailed(mainWindow, SOUND_FAIL_NO_WAVE_DEVICE);
    }
    const DWORD codecs = CDS2::GetAcmDriverCount();
    Log(SRC_LOC, LOG_REPORT, u"ACM driver : num=%u", codecs);
    if (codecs == 0) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return InrStartFailed(mainWindow, SOUND_FAIL_NO_CODEC);
    }
    if (!CDS2::CreateDirectSound(mainWindow)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return InrStartFailed(mainWindow, SOUND_FAIL_DIRECTSOUND);
    }
    // A buffer left from an earlier start is kept, so a second start does not overwrite the
    // pointer and lose its reference.
    if (!g_pPrimaryBuffer && !CDS2::CreateDsBuffer(&g_pPrimaryBuffer, 0, nullptr, DSBCAPS_PRIMARYBUFFER)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return InrStartFailed(mainWindow, SOUND_FAIL_PRIMARY);
    }
    CDS2::SetPrimaryFormat(g_pPrimaryBuffer);
    // Set before the silence is tried, so a failure there leaves sound on.
    g_soundOn = true;

    WCHAR path[MAX_PATH];
    HRESULT hr = FormatString(path, MAX_PATH, u"%ssilent.bin", GetDataFolder());
    // Skipped when the path could not be built; either failure then ends in the same log branch.
    if (SUCCEEDED(hr)) hr = g_LumaviAudioPlayer.LoadFile(path, 1);
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        Log(SRC_LOC, LOG_REPORT, u"無音を開くことが出来ません。\n");
    } else {
        hr = g_LumaviAudioPlayer.Play(true);
        if (FAILED(hr)) {
            LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
            Log(SRC_LOC, LOG_REPORT, u"無音を再生できません。\n");
        }
    }
    Log(SRC_LOC, LOG_REPORT, u"サウンドの再生が可能です。");
    return true;
}

void ShutdownSoundDevice() {
    if (g_LumaviAudioPlayer.IsPlaying()) g_LumaviAudioPlayer.Stop(true);
    g_LumaviAudioPlayer.Close();
    if (g_pPrimaryBuffer) {
        g_pPrimaryBuffer->Release();
        g_pPrimaryBuffer = nullptr;
    }
    CDS2::ReleaseDirectSound();
    g_soundOn = false;
}

bool IsSoundOn() {
    return g_soundOn;
}
