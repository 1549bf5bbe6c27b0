#include "Game/AdvPart/EffectCommands.h"

#include <algorithm>
#include <new>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/EffectControl/EsoAnimation.h"
#include "Common/EffectControl/Flash.h"
#include "Common/EffectControl/FocusLine.h"
#include "Common/EffectControl/Shake.h"
#include "Common/EffectControl/Smooth.h"
#include "Common/EffectControl/Surprise.h"
#include "Common/EffectControl/Vibrate.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/StringUtility.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Lib/dx/InputActions.h"

namespace AdvPart {

namespace {

constexpr DWORD kFlashMovePriority = 10;  // vibrate and flash; the other effects move at 0
constexpr DWORD kVibrateMovePriority = 10;
constexpr DWORD kDefaultLayer = 3;
constexpr DWORD kLayerCount = 5;
constexpr DWORD kPriorityMax = 0xFFFFFF;
constexpr DWORD kVibrateSegments = 4;
constexpr DWORD kVibrateDecayMin = 50;
constexpr DWORD kShakeSine = 1;
constexpr DWORD kSmoothSteps = 5;
constexpr DWORD kSmoothOffset = 1;
constexpr DWORD kSmoothOpacity = 255;

// Every command's start: the interrupt check, the adventure work and `count` parameters.
HRESULT InrBegin(CTaskInfo* task, CTWork_Scenario* work, CParamCtrl3* params, DWORD count,
                 CTWork_Adventure** adventure) {
    CheckScenarioInterrupt();
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    *adventure = context.adventure;
    if (count == 0) return S_OK;
    return ReadScriptParams(work, params, count);
}

// Steps without the continue flag: the next command runs in the next frame.
HRESULT InrStep(CTaskInfo* task) {
    const HRESULT hr = StepScenario(task, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT InrWait(CTWork_Scenario* work, ScriptCommandHandler wait, bool* more, bool now) {
    work->SetFrameHandler(wait, nullptr);
    if (now) *more = true;
    return S_OK;
}

HRESULT InrStartFailed(HRESULT hr, const WCHAR* effect) {
    return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s start", effect);
}

bool InrEffectsOff() {
    return (g_SystemInf.GetScreenEffect(false) & 1) == 0;
}

DWORD InrUnsigned(const CParamCtrl3& params, DWORD i) {
    return static_cast<DWORD>(params.GetInt(i));
}

// Layer base OR priority of the long forms; a bad layer or priority is logged and used as it is.
DWORD InrDrawPriority(const CParamCtrl3& params, const WCHAR* command) {
    const DWORD layer = InrUnsigned(params, 0);
    const DWORD priority = InrUnsigned(params, 1);
    if (layer >= kLayerCount) Log(SRC_LOC, LOG_ERROR, u"error : %s layer %u", command, layer);
    if (priority > kPriorityMax) Log(SRC_LOC, LOG_ERROR, u"error : %s priority 0x%x", command, priority);
    return AdvObject::GetLayerDrawPriority(layer, kDefaultLayer) | priority;
}

DWORD InrShortDrawPriority() {
    return AdvObject::GetLayerDrawPriority(0, kDefaultLayer);
}

CTaskInfo*& InrSlot(CTWork_Adventure* adventure, DWORD handler) {
    return adventure->handlerTasks[handler];
}

// The wait of the effect in `slot`: ended early (by `end`) when `early` holds; while the task
// lives the script waits, then it steps (continuing with `thenContinue`).
HRESULT InrEffectWait(CTaskInfo* task, bool* more, CTaskInfo* CTWork_Adventure::*slot, DWORD handler,
                      bool early, void (*end)(CTaskInfo*), bool thenContinue) {
    CheckScenarioInterrupt();
    SAdvHandlerContext context{};
    const HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    CTaskInfo* effect = slot ? context.adventure->*slot : InrSlot(context.adventure, handler);
    if (early && effect) end(effect);
    if (IsTaskAlive(effect)) return S_OK;
    if (thenContinue) return StepScriptAndContinue(task, more);
    return InrStep(task);
}

bool InrCutShort() {
    return IsInterruptInput() || IsScenarioSkipping();
}

void InrDisable(CTaskInfo* task) {
    SetTaskEnable(task, false);
}

// The vibrate record of a start: ranges and speed in 16.16, every decay from the speed.
SVibrateParam InrVibrateParam(DWORD time, DWORD speed, DWORD rangeX, DWORD rangeY) {
    SVibrateParam param{};
    param.rangeX = rangeX * 65536;
    param.rangeY = rangeY * 65536;
    param.speed = speed * 65536;
    param.time = time;
    param.segments = kVibrateSegments;
    const DWORD decay = std::max<DWORD>(speed / 4, kVibrateDecayMin) * 65536;
    param.rangeXDecay = param.rangeYDecay = param.scaleXDecay = param.scaleYDecay = param.angleDecay = decay;
    return param;
}

HRESULT InrVibrate(CTaskInfo* task, CTWork_Scenario* work, bool* more, CTWork_Adventure* adventure,
                   const SVibrateParam& param, DWORD drawPriority) {
    if (param.time != 0 && (InrEffectsOff() || IsScenarioSkipping())) return InrStep(task);
    const HRESULT hr =
        StartVibrate(&adventure->vibrate, adventure->task, &param, kVibrateMovePriority, drawPriority, true);
    if (FAILED(hr)) return InrStartFailed(hr, u"vibrate");
    if (param.time != 0) return InrWait(work, VibrateWaitProc, more, false);
    CAdvSaveData& save = adventure->save;
    save.vibrateRunning = 1;
    save.vibrateDrawPriority = drawPriority;
    save.vibrate = param;
    return StepScriptAndContinue(task, more);
}

HRESULT InrFlash(CTaskInfo* task, CTWork_Scenario* work, bool* more, CTWork_Adventure* adventure, DWORD color,
                 DWORD opacity, DWORD blend, DWORD fadeIn, DWORD hold, DWORD fadeOut, DWORD repeat,
                 DWORD drawPriority) {
    if (GetFrameInput().IsDown(INPUT_FAST_FORWARD) || IsScenarioSkipping() || InrEffectsOff())
        return InrStep(task);
    const HRESULT hr = StartFlash(&InrSlot(adventure, ADV_SLOT_FLASH), adventure->task, color, opacity,
                                  blend, fadeIn, hold, fadeOut, repeat, kFlashMovePriority, drawPriority);
    if (FAILED(hr)) return InrStartFailed(hr, u"flash");
    return InrWait(work, FlashWaitProc, more, false);
}

// Swings -1 counts as 0; no swings and no extra half swing is endless.
SShakeParam InrShakeParam(const CParamCtrl3& params, DWORD first) {
    const LONG swings = params.GetInt(first + 3);
    const DWORD counted = swings == -1 ? 0 : static_cast<DWORD>(swings);
    SShakeParam param{};
    param.rangeX = params.GetInt(first);
    param.rangeY = params.GetInt(first + 1);
    param.period = InrUnsigned(params, first + 2);
    param.cycles = 2 * counted + (params.GetInt(first + 4) != 0 ? 1 : 0);
    param.wave = kShakeSine;
    param.damping = params.GetInt(first + 5) != 0 ? 1 : 0;
    return param;
}

HRESULT InrShake(CTaskInfo* task, CTWork_Scenario* work, bool* more, CTWork_Adventure* adventure,
                 const SShakeParam& param, DWORD drawPriority) {
    const bool endless = param.cycles == 0;
    if (!endless && (InrEffectsOff() || IsScenarioSkipping())) return InrStep(task);
    const HRESULT hr = StartShake(&adventure->shake, adventure->task, &param, 0, drawPriority, true);
    if (FAILED(hr)) return InrStartFailed(hr, u"shake");
    if (!endless) return InrWait(work, ShakeWaitProc, more, false);
    CAdvSaveData& save = adventure->save;
    save.shakeRunning = 1;
    save.shakeDrawPriority = drawPriority;
    save.shake = param;
    return StepScriptAndContinue(task, more);
}

HRESULT InrFocusLine(CTaskInfo* task, CTWork_Scenario* work, bool* more, CTWork_Adventure* adventure,
                     DWORD time, const SFocusLineParam& param, DWORD drawPriority) {
    if (time != 0 && (InrEffectsOff() || IsScenarioSkipping())) return InrStep(task);
    const HRESULT hr =
        StartFocusLine(&adventure->focusLine, adventure->task, time, &param, 0, drawPriority, true);
    if (FAILED(hr)) return InrStartFailed(hr, u"focus lines");
    if (time != 0) return InrWait(work, FocusLineWaitProc, more, false);
    CAdvSaveData& save = adventure->save;
    save.focusLineRunning = 1;
    save.focusLineDrawPriority = drawPriority;
    save.focusLine = param;
    return StepScriptAndContinue(task, more);
}

struct SEffectAnimeArgs {
    bool loop;
    bool wait;
    bool skippable;
    bool skip;  // the skip rule holds
    bool hasViewRect;
    INT view[4];
};

HRESULT InrEffectAnime(CTaskInfo* task, CTWork_Scenario* work, bool* more, CTWork_Adventure* adventure,
                       const char* name, const SEffectAnimeArgs& args) {
    const size_t bytes = name ? std::char_traits<char>::length(name) : 0;
    if (bytes > EFFECT_NAME_BYTES_MAX) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"エフェクト名が長すぎます。");
        return InrStep(task);
    }
    WCHAR wide[CP932_TO_WIDE_CHARS];
    Cp932ToWide(wide, name ? name : "");
    WCHAR file[ESO_EFFECT_NAME_CHARS] = {};
    WCHAR component[ESO_EFFECT_NAME_CHARS] = {};
    SplitEffectName(wide, file, component, ESO_EFFECT_NAME_CHARS);
    CTaskInfo*& slot = InrSlot(adventure, ADV_SLOT_ESO_EFFECT);
    if (slot) KillTask(slot);
    if (args.skip) return InrStep(task);
    SEsoEffectParam param{};
    param.loop = args.loop ? 1 : 0;
    param.endWhenDone = args.loop ? 0 : 1;
    param.fileName = file;
    param.componentName = component;
    param.hasViewRect = args.hasViewRect ? 1 : 0;
    param.viewX = args.view[0];
    param.viewY = args.view[1];
    param.viewWidth = args.view[2];
    param.viewHeight = args.view[3];
    const DWORD drawPriority = InrShortDrawPriority();
    HRESULT hr = StartEsoEffect(&slot, adventure->task, 0, drawPriority, &param);
    if (FAILED(hr)) return InrStartFailed(hr, u"effect animation");
    if (args.loop) {
        // The record keeps the loop part only: the names are copied beside it.
        SEsoEffectParam record{};
        record.loop = param.loop;
        record.endWhenDone = param.endWhenDone;
        hr = adventure->save.SetEsoEffect(drawPriority, file, component, &record);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : effect record \"%s\"", file);
        return StepScriptAndContinue(task, more);
    }
    if (!args.wait) return InrStep(task);
    auto* wait = new (std::nothrow) CQavWork_EffectWait;
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    wait->skippable = args.skippable ? 1 : 0;
    work->SetWork(wait);
    return InrWait(work, EffectAnimeWaitProc, more, false);
}

// A time the smooth commands check but do not use: reported, and the command goes on.
void InrCheckSmoothTime(DWORD time) {
    if (time > SMOOTH_COMMAND_TIME_MAX)
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"",
                        u"時間指定が不正です。時間は 30000 msec 以内で指定してください。");
}

// False (reported) when the command only steps on.

bool InrSmoothRadiusOk(DWORD radius) {
    if (radius <= SMOOTH_COMMAND_RADIUS_MAX) return true;
    LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"半径が不正です。");
    return false;
}

HRESULT InrSmooth(CTaskInfo* task, bool* more, CTWork_Adventure* adventure, const CParamCtrl3& params,
                  const SSmoothParam& param, bool checkSteps) {
    const DWORD layer = InrUnsigned(params, 0);
    const DWORD priority = InrUnsigned(params, 1);
    InrCheckSmoothTime(InrUnsigned(params, 2));
    if (layer >= kLayerCount) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"レイヤー指定が不正です。");
        return StepScriptAndContinue(task, more);
    }
    if (priority > kPriorityMax) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"優先度指定が不正です。");
        return StepScriptAndContinue(task, more);
    }
    if (checkSteps && (param.steps == 0 || param.steps > SMOOTH_STEPS_MAX)) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"ステップ数が不正です。");
        return StepScriptAndContinue(task, more);
    }
    if (checkSteps && !InrSmoothRadiusOk(param.offset)) return StepScriptAndContinue(task, more);
    const DWORD drawPriority = AdvObject::GetLayerDrawPriority(layer, kDefaultLayer) | priority;
    const HRESULT hr = StartSmooth(&adventure->smooth, adventure->task, 0, drawPriority, &param);
    if (FAILED(hr)) return InrStartFailed(hr, u"smooth");
    CAdvSaveData& save = adventure->save;
    save.smoothRunning = 1;
    save.smoothDrawPriority = drawPriority;
    save.smooth = param;
    return StepScriptAndContinue(task, more);
}

}  // namespace

void SplitEffectName(const WCHAR* name, WCHAR* file, WCHAR* component, DWORD capacity) {
    if (!file || !component || capacity == 0) return;
    file[0] = component[0] = 0;
    if (!name) return;
    DWORD i = 0;
    for (; name[i] && name[i] != u':' && i + 1 < capacity; ++i)
        file[i] = name[i];
    file[i] = 0;
    while (name[i] && name[i] != u':')
        ++i;
    if (name[i] != u':') return;
    const WCHAR* rest = name + i + 1;
    DWORD j = 0;
    for (; rest[j] && j + 1 < capacity; ++j)
        component[j] = rest[j];
    component[j] = 0;
}

HRESULT ScriptVibrateProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 4, &adventure);
    if (FAILED(hr)) return hr;
    const SVibrateParam param = InrVibrateParam(InrUnsigned(params, 0), InrUnsigned(params, 1),
                                                InrUnsigned(params, 2), InrUnsigned(params, 3));
    return InrVibrate(task, work, more, adventure, param, InrShortDrawPriority());
}

HRESULT ScriptVibrateExProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 9, &adventure);
    if (FAILED(hr)) return hr;
    const DWORD drawPriority = InrDrawPriority(params, u"VibrateEx");
    SVibrateParam param = InrVibrateParam(InrUnsigned(params, 2), InrUnsigned(params, 3),
                                          InrUnsigned(params, 4), InrUnsigned(params, 5));
    // Products modulo 2^32, divided unsigned.
    param.scaleX = InrUnsigned(params, 6) * 65536 / 100;
    param.scaleY = InrUnsigned(params, 7) * 65536 / 100;
    param.angle = InrUnsigned(params, 8) * 65536 / 3600;
    return InrVibrate(task, work, more, adventure, param, drawPriority);
}

HRESULT ScriptVibrateStopProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, nullptr, 0, &adventure);
    if (FAILED(hr)) return hr;
    if (IsTaskAlive(adventure->vibrate)) {
        const HRESULT stop = StopVibrate(adventure->vibrate);
        if (FAILED(stop)) return LogHr(stop, SRC_LOC, LOG_ERROR, u"error : vibrate stop");
    }
    CAdvSaveData& save = adventure->save;
    save.vibrateRunning = 0;
    save.vibrateDrawPriority = 0;
    save.vibrate = {};
    return InrWait(work, VibrateWaitProc, more, true);
}

HRESULT ScriptFlashProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 1, &adventure);
    if (FAILED(hr)) return hr;
    return InrFlash(task, work, more, adventure, InrUnsigned(params, 0), 128, 1, 0, 100, 0, 1,
                    InrShortDrawPriority());
}

HRESULT ScriptFlashExProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 9, &adventure);
    if (FAILED(hr)) return hr;
    const DWORD drawPriority = InrDrawPriority(params, u"FlashEx");
    const DWORD repeat = std::min<DWORD>(InrUnsigned(params, 5), 255);
    const DWORD opacity = std::min<DWORD>(InrUnsigned(params, 7), 255);
    return InrFlash(task, work, more, adventure, InrUnsigned(params, 8), opacity, InrUnsigned(params, 6),
                    InrUnsigned(params, 2), InrUnsigned(params, 3), InrUnsigned(params, 4), repeat,
                    drawPriority);
}

HRESULT ScriptSurpriseProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    HRESULT hr = InrBegin(task, work, &params, 2, &adventure);
    if (FAILED(hr)) return hr;
    if (InrEffectsOff() || IsScenarioSkipping()) return InrStep(task);
    DWORD preset = InrUnsigned(params, 1);
    if (preset >= SURPRISE_COMMAND_PRESETS) {
        Log(SRC_LOC, LOG_WARNING, u"warning : surprise preset %u, preset 0 taken", preset);
        preset = 0;
    }
    const SSurprisePreset& row = SurprisePresets[preset];
    hr = StartSurprise(&InrSlot(adventure, ADV_SLOT_SURPRISE), adventure->task, 0, InrShortDrawPriority(),
                       InrUnsigned(params, 0), row.zoom, row.zoom, row.opacity, row.blend, row.steps,
                       row.overlayColour, row.overlayOpacity, row.overlayBlend);
    if (FAILED(hr)) return InrStartFailed(hr, u"surprise");
    return InrWait(work, SurpriseWaitProc, more, false);
}

HRESULT ScriptShakeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 6, &adventure);
    if (FAILED(hr)) return hr;
    return InrShake(task, work, more, adventure, InrShakeParam(params, 0), InrShortDrawPriority());
}

HRESULT ScriptShakeExProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 8, &adventure);
    if (FAILED(hr)) return hr;
    DWORD layer = InrUnsigned(params, 0);
    if (layer >= kLayerCount) {
        Log(SRC_LOC, LOG_WARNING, u"warning : ShakeEx layer %u, the default taken", layer);
        layer = 0;
    }
    const DWORD drawPriority = AdvObject::GetLayerDrawPriority(layer, kDefaultLayer) | InrUnsigned(params, 1);
    return InrShake(task, work, more, adventure, InrShakeParam(params, 2), drawPriority);
}

HRESULT ScriptShakeStopProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    HRESULT hr = InrBegin(task, work, &params, 1, &adventure);
    if (FAILED(hr)) return hr;
    if (IsTaskAlive(adventure->shake)) {
        hr = SetShakeCycles(adventure->shake, InrUnsigned(params, 0));
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : shake stop");
    }
    // The parameters stay: only the running flag and the priority go.
    adventure->save.shakeRunning = 0;
    adventure->save.shakeDrawPriority = 0;
    return InrWait(work, ShakeWaitProc, more, false);
}

HRESULT ScriptFocusLineProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    HRESULT hr = InrBegin(task, work, &params, 7, &adventure);
    if (FAILED(hr)) return hr;
    DWORD preset = InrUnsigned(params, 1);
    if (preset >= FOCUS_LINE_PRESETS) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"プリセット番号が不正です。");
        preset = 0;
    }
    const POINT centre{params.GetInt(2), params.GetInt(3)};
    SFocusLineParam param{};
    hr = MakeFocusLineParam(&param, preset, &centre, InrUnsigned(params, 4), params.GetInt(5) != 0,
                            params.GetInt(6) != 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : focus-line preset %u", preset);
    return InrFocusLine(task, work, more, adventure, InrUnsigned(params, 0), param, InrShortDrawPriority());
}

HRESULT ScriptFocusLineExProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 16, &adventure);
    if (FAILED(hr)) return hr;
    const DWORD drawPriority = InrDrawPriority(params, u"FocusLineEx");
    SFocusLineParam param{};
    param.options = FOCUS_LINE_OPTION_BLUR | (params.GetInt(15) != 0 ? FOCUS_LINE_OPTION_FLICKER : 0);
    param.centreX = params.GetInt(3);
    param.centreY = params.GetInt(4);
    param.emitInterval = InrUnsigned(params, 5);
    param.linesPerBurst = InrUnsigned(params, 6);
    param.lifetime = InrUnsigned(params, 7);
    param.lengthMin = static_cast<float>(InrUnsigned(params, 8)) * 0.01f;
    param.lengthMax = static_cast<float>(InrUnsigned(params, 9)) * 0.01f;
    param.widthMin = params.GetInt(10);
    param.widthMax = params.GetInt(11);
    param.lineAlpha = static_cast<BYTE>(params.GetInt(12));
    param.colour = InrUnsigned(params, 13);
    param.blurStrength = static_cast<BYTE>(params.GetInt(14));
    return InrFocusLine(task, work, more, adventure, InrUnsigned(params, 2), param, drawPriority);
}

HRESULT ScriptFocusLineStopProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CTWork_Adventure* adventure = nullptr;
    HRESULT hr = InrBegin(task, work, nullptr, 0, &adventure);
    if (FAILED(hr)) return hr;
    if (IsTaskAlive(adventure->focusLine)) {
        hr = StopFocusLine(adventure->focusLine);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : focus-line stop");
    }
    CAdvSaveData& save = adventure->save;
    save.focusLineRunning = 0;
    save.focusLineDrawPriority = 0;
    save.focusLine = {};
    return InrWait(work, FocusLineWaitProc, more, true);
}

HRESULT ScriptEffectAnimeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 3, &adventure);
    if (FAILED(hr)) return hr;
    SEffectAnimeArgs args{};
    args.loop = params.GetInt(1) != 0;
    args.wait = true;
    args.skippable = params.GetInt(2) != 0;
    args.skip = !args.loop && (InrEffectsOff() || (IsScenarioSkipping() && args.skippable));
    return InrEffectAnime(task, work, more, adventure, params.GetString(0), args);
}

HRESULT ScriptEffectAnimeExProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 10, &adventure);
    if (FAILED(hr)) return hr;
    SEffectAnimeArgs args{};
    args.loop = params.GetInt(1) != 0;
    args.wait = params.GetInt(2) != 0;
    args.skippable = params.GetInt(3) != 0;
    args.skip = !args.loop && (InrEffectsOff() || IsScenarioSkipping());
    args.hasViewRect = true;
    for (DWORD i = 0; i < 4; ++i)
        args.view[i] = params.GetInt(6 + i);
    return InrEffectAnime(task, work, more, adventure, params.GetString(0), args);
}

HRESULT ScriptEffectAnimeEndProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, nullptr, 0, &adventure);
    if (FAILED(hr)) return hr;
    EndTask(InrSlot(adventure, ADV_SLOT_ESO_EFFECT));
    adventure->save.ClearEsoEffect();
    return StepScriptAndContinue(task, more);
}

HRESULT ScriptEffectWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 1, &adventure);
    if (FAILED(hr)) return hr;
    auto* wait = new (std::nothrow) CQavWork_EffectWait;
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    wait->skippable = params.GetInt(0) != 0 ? 1 : 0;
    work->SetWork(wait);
    return InrWait(work, EffectAnimeWaitProc, more, false);
}

HRESULT ScriptSmoothProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 3, &adventure);
    if (FAILED(hr)) return hr;
    return InrSmooth(task, more, adventure, params, {kSmoothSteps, kSmoothOffset, kSmoothOpacity}, false);
}

HRESULT ScriptSmoothExProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 6, &adventure);
    if (FAILED(hr)) return hr;
    const SSmoothParam param{InrUnsigned(params, 3), InrUnsigned(params, 4), InrUnsigned(params, 5)};
    return InrSmooth(task, more, adventure, params, param, true);
}

HRESULT ScriptSmoothCheckProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 3, &adventure);
    if (FAILED(hr)) return hr;
    const DWORD time = InrUnsigned(params, 0);
    InrCheckSmoothTime(time);
    if (!InrSmoothRadiusOk(InrUnsigned(params, 1))) return StepScriptAndContinue(task, more);
    if (time == 0) return StepScriptAndContinue(task, more);
    return InrStep(task);
}

HRESULT ScriptSmoothEndProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, 1, &adventure);
    if (FAILED(hr)) return hr;
    InrCheckSmoothTime(InrUnsigned(params, 0));
    EndTask(adventure->smooth);
    adventure->save.smoothRunning = 0;
    return StepScriptAndContinue(task, more);
}

HRESULT VibrateWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    return InrEffectWait(task, more, &CTWork_Adventure::vibrate, 0, InrCutShort(), EndTaskKeepSlot, true);
}

HRESULT FlashWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    return InrEffectWait(task, more, nullptr, ADV_SLOT_FLASH, InrCutShort(), InrDisable, false);
}

HRESULT SurpriseWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    return InrEffectWait(task, more, nullptr, ADV_SLOT_SURPRISE, InrCutShort(), EndTaskKeepSlot, false);
}

HRESULT ShakeWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    return InrEffectWait(task, more, &CTWork_Adventure::shake, 0, InrCutShort(), EndTaskKeepSlot, false);
}

HRESULT FocusLineWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    return InrEffectWait(task, more, &CTWork_Adventure::focusLine, 0, InrCutShort(), EndTaskKeepSlot, false);
}

HRESULT EffectAnimeWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CQavWork_EffectWait* wait = nullptr;
    const HRESULT hr = GetScriptCommandWork(work->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    const bool early = wait->skippable != 0 && InrCutShort();
    return InrEffectWait(task, more, nullptr, ADV_SLOT_ESO_EFFECT, early, EndTaskKeepSlot, false);
}

}  // namespace AdvPart

void SetEffectScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_VIBRATE, ScriptVibrateProc},
        {SCMD_VIBRATE_EX, ScriptVibrateExProc},
        {SCMD_VIBRATE_STOP, ScriptVibrateStopProc},
        {SCMD_FLASH, ScriptFlashProc},
        {SCMD_FLASH_EX, ScriptFlashExProc},
        {SCMD_SURPRISE, ScriptSurpriseProc},
        {SCMD_SHAKE, ScriptShakeProc},
        {SCMD_SHAKE_EX, ScriptShakeExProc},
        {SCMD_SHAKE_STOP, ScriptShakeStopProc},
        {SCMD_FOCUS_LINE, ScriptFocusLineProc},
        {SCMD_FOCUS_LINE_EX, ScriptFocusLineExProc},
        {SCMD_FOCUS_LINE_STOP, ScriptFocusLineStopProc},
        {SCMD_EFFECT_ANIME, ScriptEffectAnimeProc},
        {SCMD_EFFECT_ANIME_EX, ScriptEffectAnimeExProc},
        {SCMD_EFFECT_ANIME_END, ScriptEffectAnimeEndProc},
        {SCMD_EFFECT_WAIT, ScriptEffectWaitProc},
        {SCMD_SMOOTH, ScriptSmoothProc},
        {SCMD_SMOOTH_EX, ScriptSmoothExProc},
        {SCMD_SMOOTH_CHECK, ScriptSmoothCheckProc},
        {SCMD_SMOOTH_END, ScriptSmoothEndProc},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
