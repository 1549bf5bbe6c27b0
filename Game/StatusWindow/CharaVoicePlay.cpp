/*
 * Plays one short voice clip of a character from the voice archive, at a volume worked out from
 * the player's settings. PlayRandomStatusVoice picks a clip unless one is still sounding and hands
 * its name and category to Play. Play checks the settings and the speaker, stores the volume,
 * opens the archive entry and starts the one stream player that the object owns. Stopping and
 * closing act on that same player.
 */
#include "Game/StatusWindow/CharaVoicePlay.h"

#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/DataEntry.h"
#include "Game/datachar/CharData.h"
#include "Lib/app/Log.h"
#include "Platform/win/Random.h"

namespace StatusWindow {

namespace {

constexpr DWORD kVoiceChannel = 2;

// The settings' speaker of a definition's category; false for one outside the speakers.
bool InrSpeakerOf(LONG category, DWORD* speaker) {
    if (category < 0) return false;
    // Category 0 becomes speaker 3 and category 4 speaker 7. The output is written only on
    // success.
    const LONG s = category + STATUS_VOICE_CATEGORY_BASE;
    if (s >= static_cast<LONG>(SYSTEM_SPEAKER_COUNT)) return false;
    *speaker = static_cast<DWORD>(s);
    return true;
}

}  // namespace

CCharaVoicePlay::~CCharaVoicePlay() {
    Close();
}

// Multiplies before dividing because these are integers: a speaker volume of 128 and a channel
// volume of 200 give 25600 / 255 = 100, while dividing first would give 0.
DWORD CCharaVoicePlay::GetVolume(LONG category) {
    DWORD volume = 255;
    if (category != -1) {
        DWORD speaker = 0;
        if (!InrSpeakerOf(category, &speaker)) return 0;
        volume = g_SystemInf.IsCharacterVoice(speaker) ? g_SystemInf.GetCharacterVoiceVolume(speaker) : 0;
    }
    return volume * g_SystemInf.GetVolume(kVoiceChannel) / 255;
}

HRESULT CCharaVoicePlay::Play(const WCHAR* fileName, LONG category) {
    // Tested before the arguments, so with voices off even a missing name is no error.
    if (!g_SystemInf.IsVoicePlay()) return S_OK;
    if (!fileName || !fileName[0])
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"status voice : no voice name (category %d)", category);
    DWORD speaker = 0;
    // GetVolume answers 0 both for an unknown speaker and for one switched off; this check
    // separates them. A switched-off speaker passes, and its stream is started at volume 0.
    if (category != -1 && !InrSpeakerOf(category, &speaker))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR,
                     u"status voice : %s : category %d lies outside the %u speakers, not played", fileName,
                     category, SYSTEM_SPEAKER_COUNT - STATUS_VOICE_CATEGORY_BASE);
    // Stored before the entry is opened, so GetLastVolume changes even if opening then fails.
    m_Volume = GetVolume(category);

    CPartialFile window;
    HRESULT hr = OpenDataEntry(&window, STATUS_VOICE_ARCHIVE, fileName);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"status voice : %s not found in %s : hr=0x%08x", fileName,
                     STATUS_VOICE_ARCHIVE, hr);
    DWORD size = 0;
    hr = window.GetSize32(&size);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"status voice : %s in %s : no size : hr=0x%08x", fileName,
                     STATUS_VOICE_ARCHIVE, hr);
    hr = m_Player.OpenWindow(&window, 0);
    // The volume is set before playback starts, so the first samples already sound at the right
    // level.
    if (SUCCEEDED(hr)) hr = m_Player.SetVolume(VolumeToDecibels(static_cast<LONG>(m_Volume)));
    if (SUCCEEDED(hr)) hr = m_Player.Play(false);
    if (FAILED(hr)) {
        m_Player.Close();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"status voice : %s (%u bytes) can't play : hr=0x%08x", fileName,
                     size, hr);
    }
    Log(SRC_LOC, LOG_REPORT, u"status voice : %s, volume %u", fileName, m_Volume);
    return S_OK;
}

bool CCharaVoicePlay::IsPlaying() {
    return m_Player.IsPlaying();
}

void CCharaVoicePlay::Stop() {
    m_Player.Stop(true);
}

// The buffer's own thread refills from the stream, so playback has to end before the stream is
// closed.
void CCharaVoicePlay::Close() {
    m_Player.Stop(true);
    m_Player.Close();
}

HRESULT PlayRandomStatusVoice(CCharaVoicePlay* player, CCharData* character) {
    if (!player || !character) return S_FALSE;
    if (player->IsPlaying()) return S_FALSE;
    // The cast to unsigned comes before the remainder, which keeps n within 0..2; a rand of 7
    // picks voice 1.
    const DWORD n = static_cast<DWORD>(Platform::rand()) % STATUS_VOICE_COUNT;
    return player->Play(character->GetStatusVoiceName(n), character->GetVoiceCategory());
}

}  // namespace StatusWindow
