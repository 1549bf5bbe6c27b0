/*
 * Connects the four sound banks to the user's settings and to the pack files that hold their
 * sounds. RegisterSoundStateInterfaces gives the manager one callback per bank for volume and
 * on/off state, and RegisterSoundBanks one loader per bank; the loaders turn a sound index into a
 * path and an entry and share InrLoadFromPack. The tables are indexed by bank number, so their
 * rows must stay in the same order. A bank is silent when the settings switch it off or when
 * g_runMuted does, which lasts only until the next registration or switching on.
 */
#include "Common/SoundControl/SoundBank.h"

#include <cmath>

#include "Common/SoundControl/SndManager.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/AppTitle.h"
#include "Common/Utilitys/MainWindowHandle.h"
#include "Lib/app/Log.h"
#include "Lib/app/MsgBox.h"
#include "Lib/user/FormatString.h"
#include "Lib/user/LumaviAudio.h"
#include "Platform/ui/DialogState.h"

namespace {

constexpr DWORD kPathChars = MAX_PATH + 1;
constexpr DWORD kBankCount = 4;

// Playback switched off for this run by a failure, per bank.
bool g_runMuted[kBankCount] = {};

struct SBankState {
    const WCHAR* name;
    DWORD playFlag;  // the settings' sound flag of the bank's playback
    LONG (*volume)(LONG category);
};

LONG InrBgmVolume(LONG) {
    return ApplyVoiceDucking(static_cast<LONG>(g_SystemInf.GetVolume(0)));
}

LONG InrSeVolume(LONG) {
    return static_cast<LONG>(g_SystemInf.GetVolume(1));
}

LONG InrVoiceVolume(LONG category) {
    const auto c = static_cast<DWORD>(category);
    if (!g_SystemInf.IsCharacterVoice(c)) return 0;
    // Multiplied before dividing to keep precision: a voice volume of 200 and a character volume
    // of 128 give 25600 / 255, cut to 100.
    return static_cast<LONG>(g_SystemInf.GetVolume(2) * g_SystemInf.GetCharacterVoiceVolume(c) / 255);
}

LONG InrCgVoiceVolume(LONG) {
    return static_cast<LONG>(g_SystemInf.GetVolume(2));
}

// Voice and CgVoice share play flag 2 and volume 2, so switching either on changes the setting for
// both. Their run mutes are separate, so a bank muted by a failure stays off until it is switched
// on itself.
constexpr SBankState kBankStates[kBankCount] = {
    {u"BGM", 0, InrBgmVolume},
    {u"SE", 1, InrSeVolume},
    {u"Voice", 2, InrVoiceVolume},
    {u"CgVoice", 2, InrCgVoiceVolume},
};

// The callback receives only an operation and an argument, so the bank is fixed as a template
// parameter and each bank gets a function of its own.
template <DWORD Bank>
LONG InrStateInterface(LONG op, LONG arg) {
    const SBankState& bank = kBankStates[Bank];
    switch (op) {
        case AdvSound::SND_STATE_OP_VOLUME:
            return bank.volume(arg);
        case AdvSound::SND_STATE_OP_IS_OFF:
            // The 1 or 0 is chosen from both tests together, since || binds tighter than the
            // conditional operator.
            return !g_SystemInf.IsSoundPlay(bank.playFlag) || g_runMuted[Bank] ? 1 : 0;
        case AdvSound::SND_STATE_OP_SET_OFF:
            // A failure mutes for this run only; switching on is the player's choice and kept.
            g_runMuted[Bank] = arg != 0;
            if (arg == 0) g_SystemInf.SetSoundPlay(bank.playFlag, true);
            return 0;
        default:
            return 0;
    }
}

constexpr AdvSound::SoundStateCallback kStateCallbacks[kBankCount] = {
    InrStateInterface<0>, InrStateInterface<1>, InrStateInterface<2>, InrStateInterface<3>};
constexpr AdvSound::SoundBankLoader kLoaders[kBankCount] = {LoadBgmFromBank, LoadSeFromBank,
                                                            LoadVoiceFromBank, LoadCgVoiceFromBank};

// Entry `entry` of the pack at the path into the buffer, streamed; the display name is the path
// and the number shown.
HRESULT InrLoadFromPack(CDsBaseBuffer* buffer, const WCHAR* path, HRESULT pathResult, DWORD entry,
                        DWORD shown, WCHAR* name) {
    if (!buffer) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Written before anything can fail, so that the caller's error text can name the file even
    // when the load does not succeed.
    if (name) FormatString(name, AdvSound::SND_SOURCE_NAME_CHARS, u"%s(%u)", path, shown);
    // Starting from the caller's path result keeps a path that could not be formatted from being
    // opened. Either failure is logged and answers S_FALSE, which FAILED does not catch; only a
    // null buffer gives an error code.
    HRESULT hr = pathResult;
    if (SUCCEEDED(hr)) hr = LoadLumaviFromPack(buffer, path, entry, 0);
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"load failed : %s(%u), entry %u", path, shown, entry);
        return S_FALSE;
    }
    return S_OK;
}

}  // namespace

bool RegisterSoundStateInterfaces(AdvSound::CSndManager* manager) {
    if (!manager) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // Registering again lifts the mutes that earlier failures had set. A refused bank ends the
    // loop below, and the banks before it stay registered.
    for (bool& muted : g_runMuted)
        muted = false;
    for (DWORD bank = 0; bank < kBankCount; ++bank) {
        if (!manager->RegisterStateInterface(bank, kBankStates[bank].name, kStateCallbacks[bank])) {
            Log(SRC_LOC, LOG_ERROR, u"error : bank=%u", bank);
            return false;
        }
    }
    return true;
}

bool RegisterSoundBanks(AdvSound::CSndManager* manager) {
    if (!manager) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    for (DWORD bank = 0; bank < kBankCount; ++bank) {
        if (!manager->RegisterBank(bank, kBankStates[bank].name, kLoaders[bank])) {
            Log(SRC_LOC, LOG_ERROR, u"error : bank=%u", bank);
            return false;
        }
    }
    return true;
}

HRESULT LoadBgmFromBank(DWORD index, CDsBaseBuffer* buffer, WCHAR* name) {
    WCHAR path[kPathChars] = {};
    const HRESULT hr = FormatString(path, kPathChars, u"%sbgm0000.bin", GetDataFolder());
    // This bank is a single file, so the index is the entry itself and also the number shown.
    return InrLoadFromPack(buffer, path, hr, index, index, name);
}

// Each file holds up to 256 entries: the low byte of the index picks the entry and the rest the
// file. Index 0x0503 is entry 3 of se0005.bin, shown with the number 5.
HRESULT LoadSeFromBank(DWORD index, CDsBaseBuffer* buffer, WCHAR* name) {
    WCHAR path[kPathChars] = {};
    const HRESULT hr = FormatString(path, kPathChars, u"%sse%04d.bin", GetDataFolder(), index >> 8);
    return InrLoadFromPack(buffer, path, hr, index & 0xFF, index >> 8, name);
}

HRESULT LoadVoiceFromBank(DWORD index, CDsBaseBuffer* buffer, WCHAR* name) {
    WCHAR path[kPathChars] = {};
    // Split like the effects, but from the voice folder and without an extension: index 0x0C22 is
    // entry 34 of v0012.
    const HRESULT hr = FormatString(path, kPathChars, u"%sv%04d", GetVoiceFolder(), index >> 8);
    return InrLoadFromPack(buffer, path, hr, index & 0xFF, index >> 8, name);
}

HRESULT LoadCgVoiceFromBank(DWORD index, CDsBaseBuffer* buffer, WCHAR* name) {
    WCHAR path[kPathChars] = {};
    const HRESULT hr = FormatString(path, kPathChars, u"%s%s", GetDataFolder(), u"cgv.bin");
    return InrLoadFromPack(buffer, path, hr, index, index, name);
}

// Kind 1 says that the sound cannot be opened, 2 that it cannot be played. With muting the text
// adds that the category is being muted; the muting itself is left to the caller.
void ShowSoundError(DWORD kind, const WCHAR* name, LONG number, const WCHAR* category, bool muting) {
    constexpr const WCHAR* kVerbs[] = {u"--", u"開く事が", u"再生することが"};
    const WCHAR* verb = kind < 3 ? kVerbs[kind] : u"unknown";
    if (muting) {
        MsgBox(GetMainWindowHandle(), MB_ICONINFORMATION, APP_TITLE,
               u"\"%s\" (%d) を%sできません。\n「%s」をミュートにします。", name, number, verb, category);
    } else {
        MsgBox(GetMainWindowHandle(), MB_ICONINFORMATION, APP_TITLE, u"\"%s\" (%d) を%sできません。", name,
               number, verb);
    }
}

LONG VolumeToDecibels(LONG volume) {
    // The ends are caught first because the logarithm of 0 has no finite value.
    if (volume <= 0) return DSBVOLUME_MIN;
    if (volume >= 255) return DSBVOLUME_MAX;
    // In hundredths of a decibel, so halving the volume lowers the result by about 1204, or 12 dB.
    // Volume 1 gives -9626, still above DSBVOLUME_MIN.
    return static_cast<LONG>(4000.0 * std::log10(volume / 255.0));
}

bool InitVolumeTrackbar(Platform::Ui::CDialogState& dialog, WORD id) {
    // The first call that fails skips the rest, so a false result can leave the trackbar partly
    // set up.
    return dialog.SetTrackbarRange(id, 0, VOLUME_TRACKBAR_MAX) && dialog.SetTrackbarPageSize(id, VOLUME_TRACKBAR_PAGE) &&
           dialog.SetTrackbarTickFrequency(id, VOLUME_TRACKBAR_TICKS);
}
