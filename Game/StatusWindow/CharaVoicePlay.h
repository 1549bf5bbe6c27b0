// A character's short status voice: one Lumavi stream of "stvc.arc", played once at the volume the
// player set for that character's voices, never two at a time. Main thread only; the stream is
// refilled by the buffer's own thread.
#pragma once

#include "Lib/user/LumaviAudio.h"

class CCharData;

namespace StatusWindow {

constexpr const WCHAR* STATUS_VOICE_ARCHIVE = u"stvc.arc";
constexpr DWORD STATUS_VOICE_COUNT = 3;
// Speaker categories below this are the generic ones; a definition's category is shifted past them.
constexpr LONG STATUS_VOICE_CATEGORY_BASE = 3;

class CCharaVoicePlay {
public:
    CCharaVoicePlay() = default;
    virtual ~CCharaVoicePlay();
    CCharaVoicePlay(const CCharaVoicePlay&) = delete;
    CCharaVoicePlay& operator=(const CCharaVoicePlay&) = delete;

    // S_OK without playing when voices are off in the settings. Otherwise the entry replaces the
    // previous stream and starts once. A missing or unreadable entry, and a category whose speaker
    // lies past the settings' speakers, are logged and answered; nothing plays then.
    HRESULT Play(const WCHAR* fileName, LONG category);
    // 0..255: 255 for category -1; 0 when the category's speaker is switched off; else its voice
    // volume; times the voice channel's volume / 255.
    static DWORD GetVolume(LONG category);
    bool IsPlaying();
    // Returns once the buffer no longer plays.
    void Stop();
    // Closes the stream and the file.
    void Close();
    DWORD GetLastVolume() const { return m_Volume; }

private:
    CLumaviAudioPlayer m_Player;
    DWORD m_Volume = 255;
};

// Voice n (0..2, the remainder of rand) of the character with its category, unless one plays:
// the portrait click of the status screens. S_FALSE when a voice still plays or without a
// character.
HRESULT PlayRandomStatusVoice(CCharaVoicePlay* player, CCharData* character);

}  // namespace StatusWindow
