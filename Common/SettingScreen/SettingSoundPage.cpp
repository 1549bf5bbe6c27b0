// The sound page: the volumes and switches, heard at once while the sheet is open.
#include "Common/SettingScreen/SettingListPropProc.h"

#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SettingScreen/SettingPageProc.h"
#include "Common/SystemOption/SystemInf.h"
#include "Platform/win/Format.h"

using Platform::Ui::CDialogState;

// Shows the volumes, sound switches and voice fade settings and stores changes in the working
// copy. Volumes and the BGM and sound effect switches also go to g_SystemInf and then the sound
// manager, so they are heard while the sheet is open. Fill loads all controls from the working
// copy and greys most of them when there is no sound. Scroll and Command handle the sliders and
// check boxes, and the fade controls follow their own switch.
const SSettingDescRow kSoundDescriptions[] = {
    {{IDC_SOUND_BGM, IDC_SOUND_BGM_LABEL}, u"ＢＧＭの音量を設定します。"},
    {{IDC_SOUND_FADED, IDC_SOUND_FADED_LABEL}, u"音声再生時のＢＧＭフェード機能が有効な場合のＢＧＭフェード後の音量を、フェード前の音量に対する割合で設定します。"},
    {{IDC_SOUND_SE, IDC_SOUND_SE_LABEL}, u"効果音の音量を設定します。"},
    {{IDC_SOUND_VOICE, IDC_SOUND_VOICE_LABEL}, u"音声の音量を設定します。"},
    {{IDC_SOUND_MOVIE, IDC_SOUND_MOVIE_LABEL}, u"ムービーの音量を設定します。"},
    {{IDC_SOUND_SYSTEM, IDC_SOUND_SYSTEM_LABEL}, u"選択や決定操作の効果音の音量を設定します。"},
    {{IDC_SOUND_BGM_PLAY}, u"ＢＧＭを再生します。"},
    {{IDC_SOUND_SE_PLAY}, u"効果音を再生します。"},
    {{IDC_SOUND_VOICE_PLAY}, u"音声を再生します。"},
    {{IDC_SOUND_MOVIE_PLAY}, u"ムービーの音を再生します。"},
    {{IDC_SOUND_SYSTEM_PLAY}, u"システム関係の効果音を再生します。"},
    {{IDC_SOUND_FADE_ON_VOICE}, u"音声再生時にＢＧＭの音量を下げるようにします。"},
    {{IDC_SOUND_FADE_TIME_LABEL, IDC_SOUND_FADE_TIME}, u"フェードにかける時間を設定します。"},
    {{IDC_SOUND_VOICE_WAITS_FOR_FADE}, u"フェードが終了するまで音声を再生しないようにします。"},
    {{IDC_SOUND_STOP_VOICE_ON_PAGE}, u"ページ送りと同時に再生中の音声を停止するようにします。"},
    {{}, nullptr},
};

namespace {

// These mean something only while the BGM is lowered for voices. The switch for that,
// IDC_SOUND_FADE_ON_VOICE, is not among them, or turning it off would lock it.
constexpr WORD kFadeControls[] = {IDC_SOUND_FADED_LABEL, IDC_SOUND_FADED, IDC_SOUND_FADED_VALUE, IDC_SOUND_FADE_TIME_LABEL, IDC_SOUND_FADE_TIME, IDC_SOUND_FADE_TIME_VALUE, IDC_SOUND_VOICE_WAITS_FOR_FADE};
// Greyed along with kFadeControls when there is no sound. IDC_SOUND_STOP_VOICE_ON_PAGE is in
// neither list, so it stays usable.
constexpr WORD kNoDeviceDisabled[] = {IDC_SOUND_BGM_LABEL, IDC_SOUND_BGM, IDC_SOUND_SE_LABEL, IDC_SOUND_SE, IDC_SOUND_VOICE_LABEL, IDC_SOUND_VOICE, IDC_SOUND_BGM_VALUE, IDC_SOUND_BGM_PLAY, IDC_SOUND_SE_VALUE, IDC_SOUND_SE_PLAY, IDC_SOUND_VOICE_VALUE, IDC_SOUND_VOICE_PLAY,
                                      IDC_SOUND_MOVIE_LABEL, IDC_SOUND_MOVIE, IDC_SOUND_MOVIE_VALUE, IDC_SOUND_MOVIE_PLAY, IDC_SOUND_SYSTEM_LABEL, IDC_SOUND_SYSTEM, IDC_SOUND_SYSTEM_VALUE, IDC_SOUND_SYSTEM_PLAY, IDC_SOUND_FADE_ON_VOICE};

// The switches the page keeps to the working copy (IDC_SOUND_BGM_PLAY and IDC_SOUND_SE_PLAY are heard at once besides).
constexpr SCheck kSoundChecks[] = {
    {IDC_SOUND_BGM_PLAY, &SSettingWorkData::bgmPlay},        {IDC_SOUND_SE_PLAY, &SSettingWorkData::sePlay},
    {IDC_SOUND_VOICE_PLAY, &SSettingWorkData::voicePlay},      {IDC_SOUND_MOVIE_PLAY, &SSettingWorkData::moviePlay},
    {IDC_SOUND_SYSTEM_PLAY, &SSettingWorkData::systemSePlay},   {IDC_SOUND_FADE_ON_VOICE, &SSettingWorkData::bgmFadeOnVoice},
    {IDC_SOUND_VOICE_WAITS_FOR_FADE, &SSettingWorkData::voiceWaitForFade}, {IDC_SOUND_STOP_VOICE_ON_PAGE, &SSettingWorkData::stopVoiceOnPage},
};

// Adds nothing to the base, which holds the hovered control for the descriptions.
class SPage01Work final : public CSettingPageWork {};

class CSoundPage final : public CPageProc<SPage01Work> {
    // Volumes run from 0 to 255 and are shown as percentages. 128 reads 50.2% on channel 5,
    // rounded to one decimal, and 50 on the others, where integer division drops the rest.
    static void Label(CDialogState& page, const SVolumeControl& v, DWORD volume) {
        page.SetItemText(v.value, v.channel == 5 ? Platform::Format(u"%.1f%%", volume * 100.0 / 255.0)
                                                 : Platform::Format(u"%d", static_cast<int>(volume * 100 / 255)));
    }
    static void EnableFade(CDialogState& page, bool on) {
        for (WORD id : kFadeControls)
            page.EnableItem(id, on);
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        const SSettingWorkData& d = work.m_data;
        // No sound counts only inside the game; outside it the page stays fully usable.
        const bool silent = !IsSoundOn() && !work.m_outsideGame;
        for (const auto& v : kSoundVolumeControls) {
            if (!silent) InitVolumeTrackbar(page, v.trackbar);
            // The trackbar is inverted, with full volume at position 0: a volume of 200 sits at
            // 55. Scroll has to undo the same subtraction.
            page.SetTrackbarPos(v.trackbar, 255 - static_cast<int>(d.volumes[v.channel]));
            Label(page, v, d.volumes[v.channel]);
        }
        InrFillChecks(page, d, kSoundChecks);
        // 45 steps over 500 to 5000 ms make 100 ms each. Scroll must pass the same limits and step
        // count, or the position would be read back as another time.
        SetSlider(page, IDC_SOUND_FADE_TIME, 500, 5000, static_cast<LONG>(d.voiceFadeTime), 45);
        page.SetItemText(IDC_SOUND_FADE_TIME_VALUE, InrSeconds(d.voiceFadeTime));
        EnableFade(page, d.bgmFadeOnVoice);
        // Comes last, because EnableFade above may just have enabled the fade controls.
        if (silent) {
            for (WORD id : kNoDeviceDisabled)
                page.EnableItem(id, false);
            EnableFade(page, false);
        }
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        // Stores the box and marks the change first, so d below already holds the new state; false
        // means the id is no switch of this page.
        if (!InrCommandCheck(page, work, id, kSoundChecks)) return;
        const SSettingWorkData& d = work.m_data;
        if (id == IDC_SOUND_BGM_PLAY || id == IDC_SOUND_SE_PLAY) {
            if (id == IDC_SOUND_BGM_PLAY) g_SystemInf.SetBgmPlay(d.bgmPlay);
            if (id == IDC_SOUND_SE_PLAY) g_SystemInf.SetSePlay(d.sePlay);
            // Called after the setters, so that the new switch is already recorded when the sounds
            // are replayed.
            g_SndManager.ReplayAll();
        } else if (id == IDC_SOUND_FADE_ON_VOICE) {
            EnableFade(page, d.bgmFadeOnVoice);
        }
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        SSettingWorkData& d = work.m_data;
        if (id == IDC_SOUND_FADE_TIME) {
            // Reads the time back in steps of 100 ms, with the limits Fill used.
            d.voiceFadeTime = static_cast<DWORD>(SliderToValue(page, IDC_SOUND_FADE_TIME, 500, 5000, 45));
            page.SetItemText(IDC_SOUND_FADE_TIME_VALUE, InrSeconds(d.voiceFadeTime));
            work.SetModified();
            return;
        }
        for (const auto& v : kSoundVolumeControls) {
            if (v.trackbar != id) continue;
            // Reverses the inverted position: 55 gives 200 again.
            const DWORD volume = 255 - static_cast<DWORD>(page.GetTrackbarPos(id));
            d.volumes[v.channel] = volume;
            // Heard at once: the program's record and every playing sound.
            g_SystemInf.SetVolume(v.channel, static_cast<LONG>(volume));
            // Follows SetVolume, so that the new value is on record before the volumes are
            // applied.
            g_SndManager.ApplyAllVolumes();
            Label(page, v, volume);
            work.SetModified();
        }
    }
};

}  // namespace

// The returned handler is shared and has no fields here; what the page edits is in the work passed
// to each call.
IListPropPageProc* SettingSoundPageProc() { return InrPageProc<CSoundPage>(); }
