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
#include "Game/AdvPart/AdventureStates.h"
#include "Lib/dx/InputActions.h"

namespace AdvPart {

namespace {

constexpr DWORD kSeWaitButtons = 0x3;  // auto and skip stay usable while an SE is awaited
constexpr DWORD kVoiceDuckingStarted = 2;

bool InrFastMode() {
    return g_ScenarioSkipMode != 0 || GetFrameInput().IsDown(INPUT_FAST_FORWARD);
}

// Compared unsigned: a negative time is a large one.
LONG InrLimitTime(LONG time) {
    return static_cast<DWORD>(time) > SOUND_COMMAND_TIME_MAX ? static_cast<LONG>(SOUND_COMMAND_TIME_MAX)
                                                             : time;
}

// The fade of a start or stop: none in fast mode.
LONG InrFade(LONG time) {
    return InrFastMode() ? 0 : InrLimitTime(time);
}

LONG InrVolume(LONG volume) {
    return std::clamp<LONG>(volume, 0, AdvSound::SND_VOLUME_FULL);
}

HRESULT InrRequestDone(HRESULT hr, CTaskInfo* task, bool* more, const WCHAR* what) {
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", what);
    return StepScriptAndContinue(task, more);
}

HRESULT InrBgmPlay(CTaskInfo* task, CTWork_Scenario* work, bool* more, bool loop) {
    CheckScenarioInterrupt();
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = ReadScriptParams(work, &params);
    if (FAILED(hr)) return hr;
    const LONG track = params.GetInt(0);
    const LONG time = InrLimitTime(params.GetInt(1));
    const LONG volume = InrVolume(params.GetInt(2));
    StopAutoSkipOnInput();
    const LONG fade = InrFastMode() ? 0 : time;
    const HRESULT request = ControlBgm(SOUND_OP_PLAY, track, loop, fade, volume);
    Log(SRC_LOC, LOG_REPORT, u"script : BGM %d play%s, fade %d ms, volume %d : hr=0x%08x", track,
        loop ? u"" : u" once", fade, volume, request);
    return InrRequestDone(request, task, more, u"BGM play");
}

// BgmVolume and SeVolume: [0] number, [1] ramp, [2] volume; no ramp in fast mode.
HRESULT InrVolumeCommand(CTaskInfo* task, CTWork_Scenario* work, bool* more,
                         HRESULT (*control)(LONG, LONG, bool, LONG, LONG), const WCHAR* what) {
    CheckScenarioInterrupt();
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = ReadScriptParams(work, &params);
    if (FAILED(hr)) return hr;
    const LONG volume = InrVolume(params.GetInt(2));
    StopAutoSkipOnInput();
    const HRESULT request =
        control(SOUND_OP_VOLUME, params.GetInt(0), true, InrFade(params.GetInt(1)), volume);
    return InrRequestDone(request, task, more, what);
}

}  // namespace

HRESULT ScriptBgmPlayProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrBgmPlay(task, work, more, true);
}

HRESULT ScriptBgmPlayOnceProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrBgmPlay(task, work, more, false);
}

HRESULT ScriptBgmStopProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = ReadScriptParams(work, &params);
    if (FAILED(hr)) return hr;
    StopAutoSkipOnInput();
    const HRESULT request = ControlBgm(SOUND_OP_STOP, params.GetInt(0), false, InrFade(params.GetInt(1)),
                                       AdvSound::SND_VOLUME_FULL);
    return InrRequestDone(request, task, more, u"BGM stop");
}

HRESULT ScriptBgmChangeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = ReadScriptParams(work, &params);
    if (FAILED(hr)) return hr;
    const LONG oldTrack = params.GetInt(0);
    const LONG newTrack = params.GetInt(1);
    // Compared signed here: a negative time is no fade (a fade of that many ms cast unsigned
    // would run for weeks).
    LONG fade = std::min<LONG>(params.GetInt(2), SOUND_COMMAND_TIME_MAX);
    StopAutoSkipOnInput();
    if (InrFastMode() || fade < 0) fade = 0;
    hr = ControlBgm(SOUND_OP_PLAY, newTrack, true, fade, AdvSound::SND_VOLUME_FULL);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : BGM change to %d", newTrack);
    if (oldTrack != 0) {
        hr = ControlBgm(SOUND_OP_STOP, oldTrack, false, fade, AdvSound::SND_VOLUME_FULL);
    } else {
        for (LONG track = 1; track <= SOUND_COMMAND_LAST_BGM && SUCCEEDED(hr); ++track) {
            if (track != newTrack)
                hr = ControlBgm(SOUND_OP_STOP, track, false, fade, AdvSound::SND_VOLUME_FULL);
        }
    }
    return InrRequestDone(hr, task, more, u"BGM change");
}

HRESULT ScriptBgmVolumeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrVolumeCommand(task, work, more, ControlBgm, u"BGM volume");
}

HRESULT ScriptSeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = ReadScriptParams(work, &params);
    if (FAILED(hr)) return hr;
    LONG number = params.GetInt(0);
    LONG time = InrLimitTime(params.GetInt(1));
    LONG volume = InrVolume(params.GetInt(2));
    bool loop = params.GetInt(3) != 0;
    if (number == 0) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"script se", u"ＳＥの番号には１以上の値を指定してください。");
        number = 1;
        loop = false;
        time = 0;
        volume = 0;
    }
    if (InrFastMode()) {
        if (!loop) return StepScriptAndContinue(task, more);
        time = 0;
    }
    const HRESULT request = ControlSe(SOUND_OP_PLAY, number, loop, time, volume);
    Log(SRC_LOC, LOG_REPORT, u"script : SE %d play%s, fade %d ms, volume %d : hr=0x%08x", number,
        loop ? u" looping" : u"", time, volume, request);
    return InrRequestDone(request, task, more, u"SE play");
}

HRESULT ScriptSeStopProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = ReadScriptParams(work, &params);
    if (FAILED(hr)) return hr;
    const HRESULT request = ControlSe(SOUND_OP_STOP, params.GetInt(0), false, InrLimitTime(params.GetInt(1)),
                                      AdvSound::SND_VOLUME_FULL);
    return InrRequestDone(request, task, more, u"SE stop");
}

HRESULT ScriptSeVolumeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrVolumeCommand(task, work, more, ControlSe, u"SE volume");
}

HRESULT ScriptVoiceProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    const DWORD voice = work->GetParamAccess().GetCursor().GetCommandWord();
    if (voice != 0 && !InrFastMode()) {
        // A voice whose character is switched off is not played (1); it is still awaited as none.
        const HRESULT hr = PlayCharacterVoice(voice);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : voice 0x%08x", voice);
        RegisterDuckingVoice(voice);
        SetDuckingVoiceState(voice, kVoiceDuckingStarted);
    }
    return StepScriptAndContinue(task, more);
}

HRESULT ScriptVoiceStopProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    return InrRequestDone(ControlVoice(SOUND_OP_STOP, 0, 0, false, 0), task, more, u"voice stop");
}

HRESULT ScriptSoundPushProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    CheckScenarioInterrupt();
    if (g_SoundStack.GetCount() >= AdvSound::SOUND_STACK_DEPTH) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"script SoundPush",
                        u"サウンドスタックが満杯です。これ以上サウンドを退避することはできません。");
        return StepScriptAndContinue(task, more);
    }
    return InrRequestDone(g_SoundStack.Push(), task, more, u"sound push");
}

HRESULT ScriptSoundPopProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = ReadScriptParams(work, &params);
    if (FAILED(hr)) return hr;
    if (g_SoundStack.GetCount() == 0) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"script SoundPop",
                        u"サウンドスタックが空です。これ以上サウンドを戻すことはできません。");
        return StepScriptAndContinue(task, more);
    }
    const DWORD fade = static_cast<DWORD>(params.GetInt(0));
    const DWORD flags = static_cast<DWORD>(params.GetInt(1));
    return InrRequestDone(g_SoundStack.Pop(flags, fade), task, more, u"sound pop");
}

HRESULT ScriptSoundStackClearProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    CheckScenarioInterrupt();
    g_SoundStack.Clear();
    return StepScriptAndContinue(task, more);
}

HRESULT ScriptSeWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    SAdvHandlerContext context{};
    const HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    CTWork_Adventure* adventure = context.adventure;
    SetTaskShow(adventure->Windows().waitIcon, true);
    if (g_ScenarioAutoMode != 0) adventure->RestartAutoWait();
    work->SetFrameHandler(SeWaitFrameProc, nullptr);
    *more = true;
    return S_OK;
}

HRESULT SeWaitFrameProc(CTaskInfo* task, CTWork_Scenario*, bool*) {
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    CheckScenarioInterrupt();
    CTWork_Adventure* adventure = context.adventure;
    adventure->SetWaitIconPushOverride(true);
    adventure->SetWaitIconMode(0);
    SystemTraySetWindowButtons(adventure->Windows().systemTray, adventure->Task(), kSeWaitButtons);
    if (HandleSystemInput(&hr, &context, false, SeWaitFrameProc, 0)) return hr;
    if (IsSePlaying(0)) {
        if (IsInterruptInput() || g_ScenarioSkipMode != 0) {
            hr = ControlSe(SOUND_OP_STOP, 0, false, 0, AdvSound::SND_VOLUME_FULL);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : SE stop");
        }
        return S_OK;
    }
    adventure->SetWaitIconPushOverride(false);
    hr = StepScenario(task, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT ScriptVoiceWaitProc(CTaskInfo*, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    work->SetFrameHandler(VoiceWaitFrameProc, nullptr);
    *more = true;
    return S_OK;
}

HRESULT VoiceWaitFrameProc(CTaskInfo* task, CTWork_Scenario*, bool*) {
    CheckScenarioInterrupt();
    if (IsVoicePlaying(0)) {
        if (IsInterruptInput()) {
            const HRESULT hr = ControlVoice(SOUND_OP_STOP, 0, 0, false, 0);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : voice stop");
        }
        return S_OK;
    }
    const HRESULT hr = StepScenario(task, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

}  // namespace AdvPart

void SetSoundScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_BGM_PLAY, ScriptBgmPlayProc},
        {SCMD_BGM_PLAY_ONCE, ScriptBgmPlayOnceProc},
        {SCMD_BGM_STOP, ScriptBgmStopProc},
        {SCMD_BGM_CHANGE, ScriptBgmChangeProc},
        {SCMD_BGM_VOLUME, ScriptBgmVolumeProc},
        {SCMD_SE, ScriptSeProc},
        {SCMD_SE_STOP, ScriptSeStopProc},
        {SCMD_SE_VOLUME, ScriptSeVolumeProc},
        {SCMD_VOICE, ScriptVoiceProc},
        {SCMD_VOICE_STOP, ScriptVoiceStopProc},
        {SCMD_SOUND_PUSH, ScriptSoundPushProc},
        {SCMD_SOUND_POP, ScriptSoundPopProc},
        {SCMD_SOUND_STACK_CLEAR, ScriptSoundStackClearProc},
        {SCMD_SE_WAIT, ScriptSeWaitProc},
        {SCMD_VOICE_WAIT, ScriptVoiceWaitProc},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
