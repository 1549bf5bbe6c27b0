/*
 * Turns the script's sound commands into requests to the sound bank and the sound stack. A handler
 * first brings time and volume into range, then shortens or drops the request in fast mode, and
 * returns a failed request's HRESULT so that the scenario ends. The two wait commands play nothing
 * themselves: they install a frame handler that polls the bank once a frame until it is silent.
 * Skip mode, auto mode and the sound stack are shared globals, so the same command can act
 * differently from one run to the next.
 */
#include "Game/AdvPart/SoundCommands.h"

#include <algorithm>

#include "Common/BackLogControl/BackLog.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SoundControl/SoundStack.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Lib/dx/InputActions.h"

namespace AdvPart {

namespace {

constexpr DWORD kSeWaitButtons = 0x3;  // auto and skip stay usable while an SE is awaited
// The state given to a voice's ducking entry right after the voice has been registered.
constexpr DWORD kVoiceDuckingStarted = 2;

bool InrFastMode() {
    // Read anew at each call, so releasing the fast-forward key already counts for the next
    // command.
    return g_ScenarioSkipMode != 0 || GetFrameInput().IsDown(INPUT_FAST_FORWARD);
}

// Compared unsigned: a negative time is a large one.
LONG InrLimitTime(LONG time) {
    // The cast makes -1 into 4294967295, which is cut to 30000 like any time that is too long; 500
    // stays 500.
    return static_cast<DWORD>(time) > SOUND_COMMAND_TIME_MAX ? static_cast<LONG>(SOUND_COMMAND_TIME_MAX)
                                                             : time;
}

// The fade of a start or stop: none in fast mode.
LONG InrFade(LONG time) {
    return InrFastMode() ? 0 : InrLimitTime(time);
}

LONG InrVolume(LONG volume) {
    // Brings 300 down to 256 and -5 up to 0, so the requests below get no volume outside the
    // bank's range.
    return std::clamp<LONG>(volume, 0, AdvSound::SND_VOLUME_FULL);
}

// A failed request is logged and answered; otherwise the command steps on.
HRESULT InrRequestDone(HRESULT hr, const WCHAR* what) {
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", what);
    return S_OK;
}

// Plays on while the wait's condition holds.
HRESULT InrKeepWaiting(CScriptCall& call) {
    // Wait leaves the frame handler in place, so the same check runs again in the next frame.
    call.Then(EScriptNext::Wait);
    return S_OK;
}

template <bool Loop>
HRESULT ScriptBgmPlayProc(CScriptCall&, LONG track, LONG time, LONG volume) {
    time = InrLimitTime(time);
    volume = InrVolume(volume);
    // Called before fast mode is read, so that a change it makes to the skip mode already counts
    // for this command's fade.
    StopAutoSkipOnInput();
    const LONG fade = InrFastMode() ? 0 : time;
    const HRESULT request = ControlBgm(SOUND_OP_PLAY, track, Loop, fade, volume);
    Log(SRC_LOC, LOG_REPORT, u"script : BGM %d play%s, fade %d ms, volume %d : hr=0x%08x", track,
        Loop ? u"" : u" once", fade, volume, request);
    return InrRequestDone(request, u"BGM play");
}

// BgmVolume and SeVolume: [0] number, [1] ramp, [2] volume; no ramp in fast mode.
template <HRESULT (*Control)(LONG, LONG, bool, LONG, LONG)>
HRESULT ScriptVolumeProc(CScriptCall&, LONG number, LONG ramp, LONG volume) {
    volume = InrVolume(volume);
    StopAutoSkipOnInput();
    // One body serves BGM and SE, as the template argument is the request function itself. The
    // comparison below picks nothing but the text of the error.
    const HRESULT request = Control(SOUND_OP_VOLUME, number, true, InrFade(ramp), volume);
    return InrRequestDone(request, Control == ControlBgm ? u"BGM volume" : u"SE volume");
}

HRESULT ScriptBgmStopProc(CScriptCall&, LONG track, LONG time) {
    StopAutoSkipOnInput();
    const HRESULT request = ControlBgm(SOUND_OP_STOP, track, false, InrFade(time), AdvSound::SND_VOLUME_FULL);
    return InrRequestDone(request, u"BGM stop");
}

HRESULT ScriptBgmChangeProc(CScriptCall&, LONG oldTrack, LONG newTrack, LONG time) {
    // Compared signed here: a negative time is no fade (a fade of that many ms cast unsigned
    // would run for weeks).
    LONG fade = std::min<LONG>(time, SOUND_COMMAND_TIME_MAX);
    StopAutoSkipOnInput();
    if (InrFastMode() || fade < 0) fade = 0;
    // The new track starts before the old one is stopped, so the two fades overlap. If the start
    // fails the command returns here and the old music plays on.
    HRESULT hr = ControlBgm(SOUND_OP_PLAY, newTrack, true, fade, AdvSound::SND_VOLUME_FULL);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : BGM change to %d", newTrack);
    if (oldTrack != 0) {
        hr = ControlBgm(SOUND_OP_STOP, oldTrack, false, fade, AdvSound::SND_VOLUME_FULL);
    } else {
        // Old track 0 means that the script names none, so tracks 1 to 39 are stopped except the
        // new one. The first failed stop ends the loop and is what gets returned.
        for (LONG track = 1; track <= SOUND_COMMAND_LAST_BGM && SUCCEEDED(hr); ++track) {
            if (track != newTrack)
                hr = ControlBgm(SOUND_OP_STOP, track, false, fade, AdvSound::SND_VOLUME_FULL);
        }
    }
    return InrRequestDone(hr, u"BGM change");
}

HRESULT ScriptSeProc(CScriptCall&, LONG number, LONG time, LONG volume, bool loop) {
    time = InrLimitTime(time);
    volume = InrVolume(volume);
    // Number 0 is reported and replaced by a silent, non-looping SE 1, so the script carries on
    // without a failed request. The values are set after the clamping above, which they satisfy
    // anyway.
    if (number == 0) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"script se", u"ＳＥの番号には１以上の値を指定してください。");
        number = 1;
        loop = false;
        time = 0;
        volume = 0;
    }
    if (InrFastMode()) {
        // A one-shot SE is left out in fast mode. A looping one still starts, without a fade,
        // because it would otherwise be missing when fast mode ends.
        if (!loop) return S_OK;
        time = 0;
    }
    const HRESULT request = ControlSe(SOUND_OP_PLAY, number, loop, time, volume);
    Log(SRC_LOC, LOG_REPORT, u"script : SE %d play%s, fade %d ms, volume %d : hr=0x%08x", number,
        loop ? u" looping" : u"", time, volume, request);
    return InrRequestDone(request, u"SE play");
}

HRESULT ScriptSeStopProc(CScriptCall&, LONG number, LONG time) {
    const HRESULT request =
        ControlSe(SOUND_OP_STOP, number, false, InrLimitTime(time), AdvSound::SND_VOLUME_FULL);
    return InrRequestDone(request, u"SE stop");
}

// The voice is the record's word.
HRESULT ScriptVoiceProc(CScriptCall& call) {
    const DWORD voice = call.Word();
    // Word 0 means no voice. In fast mode nothing is played or registered, so a later VoiceWait
    // finds nothing from this command to wait for.
    if (voice != 0 && !InrFastMode()) {
        // A voice whose character is switched off is not played (1); it is still awaited as none.
        const HRESULT hr = PlayCharacterVoice(voice);
        // FAILED lets the success code 1 through, so a voice that is switched off is registered
        // for ducking like one that plays.
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : voice 0x%08x", voice);
        RegisterDuckingVoice(voice);
        SetDuckingVoiceState(voice, kVoiceDuckingStarted);
    }
    return S_OK;
}

HRESULT ScriptVoiceStopProc(CScriptCall&) {
    return InrRequestDone(ControlVoice(SOUND_OP_STOP, 0, 0, false, 0), u"voice stop");
}

HRESULT ScriptSoundPushProc(CScriptCall&) {
    // Tested here because a failed Push would end the scenario, while a full stack should cost a
    // report alone. Nothing is saved then, so the next pop brings back the sound of an earlier
    // push.
    if (g_SoundStack.GetCount() >= AdvSound::SOUND_STACK_DEPTH) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"script SoundPush",
                        u"サウンドスタックが満杯です。これ以上サウンドを退避することはできません。");
        return S_OK;
    }
    return InrRequestDone(g_SoundStack.Push(), u"sound push");
}

HRESULT ScriptSoundPopProc(CScriptCall&, DWORD fade, DWORD flags) {
    if (g_SoundStack.GetCount() == 0) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"script SoundPop",
                        u"サウンドスタックが空です。これ以上サウンドを戻すことはできません。");
        return S_OK;
    }
    // The script gives the fade first and the flags second; Pop takes them the other way round.
    return InrRequestDone(g_SoundStack.Pop(flags, fade), u"sound pop");
}

HRESULT ScriptSoundStackClearProc(CScriptCall&) {
    g_SoundStack.Clear();
    return S_OK;
}

// The waits: a click (or skip mode, for SE) stops every sound of the bank; once none plays the
// script steps and the next command runs in the next frame.
HRESULT SeWaitFrameProc(CScriptCall& call, SAdvHandlerContext& context);
// Built from the declaration above, because the frame procedure has to pass its own handler to
// HandleSystemInput.
constexpr ScriptCommandHandler kSeWaitFrame = ScriptCommand<SeWaitFrameProc, SCRIPT_OWN_READ>;

HRESULT SeWaitFrameProc(CScriptCall& call, SAdvHandlerContext& context) {
    CTWork_Adventure* adventure = context.adventure;
    // Set again in each frame of the wait, and undone below when the wait ends.
    adventure->SetWaitIconPushOverride(true);
    adventure->SetWaitIconMode(0);
    SystemTraySetWindowButtons(adventure->Windows().systemTray, adventure->Task(), kSeWaitButtons);
    HRESULT hr = S_OK;
    // True means that the system input has taken this frame, so the SE are not looked at and the
    // result in hr is passed on.
    if (HandleSystemInput(&hr, &context, false, kSeWaitFrame, 0)) {
        call.Then(EScriptNext::Wait);
        return hr;
    }
    if (IsSePlaying(0)) {
        if (IsInterruptInput() || g_ScenarioSkipMode != 0) {
            // The stop does not end the wait by itself: the handler keeps waiting, and a later
            // frame that finds no SE playing moves the script on.
            hr = ControlSe(SOUND_OP_STOP, 0, false, 0, AdvSound::SND_VOLUME_FULL);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : SE stop");
        }
        return InrKeepWaiting(call);
    }
    adventure->SetWaitIconPushOverride(false);
    call.Then(EScriptNext::NextFrame);
    return S_OK;
}

HRESULT VoiceWaitFrameProc(CScriptCall& call) {
    // Tested first, so a wait after a voice that never started ends at its first run.
    if (!IsVoicePlaying(0)) {
        call.Then(EScriptNext::NextFrame);
        return S_OK;
    }
    if (IsInterruptInput()) {
        const HRESULT hr = ControlVoice(SOUND_OP_STOP, 0, 0, false, 0);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : voice stop");
    }
    return InrKeepWaiting(call);
}

HRESULT ScriptSeWaitProc(CScriptCall& call, SAdvHandlerContext& context) {
    CTWork_Adventure* adventure = context.adventure;
    SetTaskShow(adventure->Windows().waitIcon, true);
    if (g_ScenarioAutoMode != 0) adventure->RestartAutoWait();
    call.Work()->SetFrameHandler(kSeWaitFrame, nullptr);
    // Jumped lets the new frame handler run in this same frame, so the wait does not lose a frame
    // when nothing plays.
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

HRESULT ScriptVoiceWaitProc(CScriptCall& call) {
    call.Work()->SetFrameHandler(ScriptCommand<VoiceWaitFrameProc, SCRIPT_OWN_READ>, nullptr);
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

}  // namespace

}  // namespace AdvPart

void SetSoundScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    // The two frame procedures are missing on purpose: they are reached through SetFrameHandler,
    // not by a command number.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_BGM_PLAY, ScriptCommand<ScriptBgmPlayProc<true>>},
        {SCMD_BGM_PLAY_ONCE, ScriptCommand<ScriptBgmPlayProc<false>>},
        {SCMD_BGM_STOP, ScriptCommand<ScriptBgmStopProc>},
        {SCMD_BGM_CHANGE, ScriptCommand<ScriptBgmChangeProc>},
        {SCMD_BGM_VOLUME, ScriptCommand<ScriptVolumeProc<ControlBgm>>},
        {SCMD_SE, ScriptCommand<ScriptSeProc>},
        {SCMD_SE_STOP, ScriptCommand<ScriptSeStopProc>},
        {SCMD_SE_VOLUME, ScriptCommand<ScriptVolumeProc<ControlSe>>},
        {SCMD_VOICE, ScriptCommand<ScriptVoiceProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_VOICE_STOP, ScriptCommand<ScriptVoiceStopProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_SOUND_PUSH, ScriptCommand<ScriptSoundPushProc>},
        {SCMD_SOUND_POP, ScriptCommand<ScriptSoundPopProc>},
        {SCMD_SOUND_STACK_CLEAR, ScriptCommand<ScriptSoundStackClearProc>},
        {SCMD_SE_WAIT, ScriptCommand<ScriptSeWaitProc>},
        {SCMD_VOICE_WAIT, ScriptCommand<ScriptVoiceWaitProc>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
