/*
 * Turns script commands into effect tasks and decides how the script goes on after each. A handler
 * reads its parameters by position, fills a record and gives it to a shared Inr starter. The
 * starter steps past a suppressed effect, installs a wait callback for one that ends by itself, or
 * enters an endless one in the save block and returns. Stop commands act on the task, clear saved
 * state and may wait for the task to go. The scene's task slots link starts, stops and waits, so
 * all of them must name the same slot for an effect.
 */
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
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdvWedObject.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Lib/dx/InputActions.h"

namespace AdvPart {

namespace {

constexpr DWORD kFlashMovePriority = 10;  // vibrate and flash; the other effects move at 0
constexpr DWORD kVibrateMovePriority = 10;
// Second argument of the GetLayerDrawPriority calls below. The short commands pass layer 0 beside
// it, and ShakeEx falls back to that same 0, which its log calls the default.
constexpr DWORD kDefaultLayer = 3;
// Valid layers are 0 to 4. The parameters are compared unsigned, so a negative layer counts as too
// large as well.
constexpr DWORD kLayerCount = 5;
// Keeps a priority within the low 24 bits, the part that is ORed onto the layer's base.
constexpr DWORD kPriorityMax = 0xFFFFFF;
constexpr DWORD kVibrateSegments = 4;
// Lower bound of the vibrate decay in whole units, applied before the shift to 16.16.
constexpr DWORD kVibrateDecayMin = 50;
constexpr DWORD kShakeSine = 1;
constexpr DWORD kSmoothSteps = 5;
constexpr DWORD kSmoothOffset = 1;
constexpr DWORD kSmoothOpacity = 255;

// Steps without the continue flag: the next command runs in the next frame.
HRESULT InrStep(CScriptCall& call) {
    call.Then(EScriptNext::NextFrame);
    return S_OK;
}

// The wait callback takes over (`now`: in this frame already).
HRESULT InrWait(CScriptCall& call, ScriptCommandHandler wait, bool now) {
    // The callback becomes the scenario's frame handler, so from here on it decides when the
    // script steps past the command.
    call.Work()->SetFrameHandler(wait, nullptr);
    call.Then(now ? EScriptNext::Jumped : EScriptNext::Wait);
    return S_OK;
}

// An effect without an end is kept in the save block, so that a loaded game starts it again.
template <class R, class P>
void InrKeepRunning(R* running, DWORD* drawPriority, P* record, DWORD priority, const P& param) {
    *running = 1;
    *drawPriority = priority;
    *record = param;
}

// The caller returns this result from its handler, so a failed start neither installs a wait nor
// writes a save record.
HRESULT InrStartFailed(HRESULT hr, const WCHAR* effect) {
    return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s start", effect);
}

// Only bit 0 of the option is looked at: a value of 2 counts as off, 3 as on.
bool InrEffectsOff() {
    return (g_SystemInf.GetScreenEffect(false) & 1) == 0;
}

// A negative script value wraps round, -1 to 0xFFFFFFFF, so a single upper-bound check catches it
// too, and a clamp such as the one in FlashEx turns it into the maximum.
DWORD InrUnsigned(const CParamCtrl3& params, DWORD i) {
    return static_cast<DWORD>(params.GetInt(i));
}

// Layer base OR priority of the long forms; a bad layer or priority is logged and used as it is.
DWORD InrDrawPriority(const CParamCtrl3& params, const WCHAR* command) {
    // The long forms carry the layer in parameter 0 and the priority in parameter 1. InrSmooth
    // refuses bad values and ShakeEx replaces a bad layer, so neither can simply be switched over
    // to this helper.
    const DWORD layer = InrUnsigned(params, 0);
    const DWORD priority = InrUnsigned(params, 1);
    if (layer >= kLayerCount) Log(SRC_LOC, LOG_ERROR, u"error : %s layer %u", command, layer);
    if (priority > kPriorityMax) Log(SRC_LOC, LOG_ERROR, u"error : %s priority 0x%x", command, priority);
    return AdvObject::GetLayerDrawPriority(layer, kDefaultLayer) | priority;
}

// The short forms have no layer or priority parameter. The result is the one a long form gets for
// layer 0 and priority 0.
DWORD InrShortDrawPriority() {
    return AdvObject::GetLayerDrawPriority(0, kDefaultLayer);
}

// Returns the slot itself by reference, so that a start can be given its address and the later
// stop or wait finds the task there. The handler must be one of the ADV_SLOT_ constants.
CTaskInfo*& InrSlot(CTWork_Adventure* adventure, DWORD handler) {
    return adventure->Scene().handlerTasks[handler];
}

// The stop of an effect without an end: it stops, its record goes, and its wait runs at once.
template <class R, class P>
HRESULT InrStopRunning(CScriptCall& call, CTaskInfo* effect, HRESULT (*stop)(CTaskInfo*), const WCHAR* what,
                       R* running, DWORD* drawPriority, P* record, ScriptCommandHandler wait) {
    // A task that has already gone needs no stop, but its record is still cleared below, as a
    // loaded game would otherwise start the effect again. A stop that fails returns first and
    // leaves the record in place.
    if (IsTaskAlive(effect)) {
        const HRESULT hr = stop(effect);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s stop", what);
    }
    *running = 0;
    *drawPriority = 0;
    *record = {};
    // If the task has gone, the script steps in this frame; if the stop lets it run out, the wait
    // holds the script until then.
    return InrWait(call, wait, true);
}

// The wait of the effect in `slot`: ended early (by `end`) when `early` holds; while the task
// lives the script waits, then it steps (continuing with `thenContinue`).
HRESULT InrEffectWait(CTaskInfo* task, bool* more, CTaskInfo* SAdvScene::*slot, DWORD handler, bool early,
                      void (*end)(CTaskInfo*), bool thenContinue) {
    CheckScenarioInterrupt();
    SAdvHandlerContext context{};
    // The adventure is looked up and the slot read afresh on each call, since the wait keeps no
    // pointer of its own to the effect.
    const HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // A member pointer picks one of the scene's named slots, and `handler` is then ignored (those
    // callers pass 0). With a null `slot` the handler table is indexed instead.
    CTaskInfo* effect = slot ? context.adventure->Scene().*slot : InrSlot(context.adventure, handler);
    // The end comes before the alive test, so an effect that goes at once lets the script step in
    // this same call. One that takes longer is asked again on the next call if the condition still
    // holds.
    if (early && effect) end(effect);
    // S_OK without a step leaves the callback installed, so it runs again.
    if (IsTaskAlive(effect)) return S_OK;
    if (thenContinue) return StepScriptAndContinue(task, more);
    const HRESULT step = StepScenario(task, nullptr, 0);
    if (FAILED(step)) return LogHr(step, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

bool InrCutShort() {
    return IsInterruptInput() || IsScenarioSkipping();
}

// Gives the two-argument SetTaskEnable the one-argument form that InrEffectWait expects of its end
// function; the flash wait uses it.
void InrDisable(CTaskInfo* task) {
    SetTaskEnable(task, false);
}

// The vibrate record of a start: ranges and speed in 16.16, every decay from the speed.
SVibrateParam InrVibrateParam(DWORD time, DWORD speed, DWORD rangeX, DWORD rangeY) {
    // Zeroed first: the short command leaves scale and angle at 0, while VibrateEx fills them in
    // after this returns.
    SVibrateParam param{};
    // The product is taken in 32 bits, so ranges and speed have to stay below 65536. A range of 3
    // becomes 0x30000.
    param.rangeX = rangeX * 65536;
    param.rangeY = rangeY * 65536;
    param.speed = speed * 65536;
    param.time = time;
    param.segments = kVibrateSegments;
    // A quarter of the speed, but at least 50: speed 400 gives 100 * 65536 = 6553600, while speed
    // 100 gives 25, raised to 50, and so 3276800.
    const DWORD decay = std::max<DWORD>(speed / 4, kVibrateDecayMin) * 65536;
    param.rangeXDecay = param.rangeYDecay = param.scaleXDecay = param.scaleYDecay = param.angleDecay = decay;
    return param;
}

// Time 0 means endless. A timed vibration is skipped or waited for; an endless one starts even in
// skip mode or with the effects off, and is entered in the save block instead of being waited for.
HRESULT InrVibrate(CScriptCall& call, CTWork_Adventure* adventure,
                   const SVibrateParam& param, DWORD drawPriority) {
    if (param.time != 0 && (InrEffectsOff() || IsScenarioSkipping())) return InrStep(call);
    const HRESULT hr = StartVibrate(&adventure->Scene().vibrate, adventure->Task(), &param,
                                    kVibrateMovePriority, drawPriority, true);
    if (FAILED(hr)) return InrStartFailed(hr, u"vibrate");
    if (param.time != 0) return InrWait(call, VibrateWaitProc, false);
    // Reached only after a successful start. No call.Then follows, so the command passes with the
    // call's default and not with the next-frame step of InrStep.
    CAdvSaveData& save = adventure->Save();
    InrKeepRunning(&save.vibrateRunning, &save.vibrateDrawPriority, &save.vibrate, drawPriority, param);
    return S_OK;
}

// A flash has no endless form here, so nothing is recorded: it is either left out or waited for.
HRESULT InrFlash(CScriptCall& call, CTWork_Adventure* adventure, DWORD color,
                 DWORD opacity, DWORD blend, DWORD fadeIn, DWORD hold, DWORD fadeOut, DWORD repeat,
                 DWORD drawPriority) {
    // The flash also asks for the held fast-forward key, which the other starters do not test
    // themselves.
    if (GetFrameInput().IsDown(INPUT_FAST_FORWARD) || IsScenarioSkipping() || InrEffectsOff())
        return InrStep(call);
    const HRESULT hr = StartFlash(&InrSlot(adventure, ADV_SLOT_FLASH), adventure->Task(), color, opacity,
                                  blend, fadeIn, hold, fadeOut, repeat, kFlashMovePriority, drawPriority);
    if (FAILED(hr)) return InrStartFailed(hr, u"flash");
    return InrWait(call, FlashWaitProc, false);
}

// Swings -1 counts as 0; no swings and no extra half swing is endless.
SShakeParam InrShakeParam(const CParamCtrl3& params, DWORD first) {
    // Parameters counted from `first`: range x, range y, period, swings, extra half swing,
    // damping. Shake starts at 0, ShakeEx at 2 because its layer and priority come before them.
    const LONG swings = params.GetInt(first + 3);
    const DWORD counted = swings == -1 ? 0 : static_cast<DWORD>(swings);
    SShakeParam param{};
    param.rangeX = params.GetInt(first);
    param.rangeY = params.GetInt(first + 1);
    param.period = InrUnsigned(params, first + 2);
    // Counted in half swings: 3 swings with the extra half give 2 * 3 + 1 = 7, without it 6.
    // Swings of 0 or -1 without the half give 0, which InrShake takes as endless; -1 with the half
    // gives 1 and so ends.
    param.cycles = 2 * counted + (params.GetInt(first + 4) != 0 ? 1 : 0);
    param.wave = kShakeSine;
    param.damping = params.GetInt(first + 5) != 0 ? 1 : 0;
    return param;
}

HRESULT InrShake(CScriptCall& call, CTWork_Adventure* adventure,
                 const SShakeParam& param, DWORD drawPriority) {
    // An endless shake starts whatever the skip mode and the option say, and the script runs on
    // beside it; ShakeStop later gives it a cycle count.
    const bool endless = param.cycles == 0;
    if (!endless && (InrEffectsOff() || IsScenarioSkipping())) return InrStep(call);
    const HRESULT hr =
        StartShake(&adventure->Scene().shake, adventure->Task(), &param, 0, drawPriority, true);
    if (FAILED(hr)) return InrStartFailed(hr, u"shake");
    if (!endless) return InrWait(call, ShakeWaitProc, false);
    CAdvSaveData& save = adventure->Save();
    InrKeepRunning(&save.shakeRunning, &save.shakeDrawPriority, &save.shake, drawPriority, param);
    return S_OK;
}

// The time travels beside the record, not inside it. Only time 0, the endless case, is recorded,
// so the save block needs no time for the lines.
HRESULT InrFocusLine(CScriptCall& call, CTWork_Adventure* adventure,
                     DWORD time, const SFocusLineParam& param, DWORD drawPriority) {
    if (time != 0 && (InrEffectsOff() || IsScenarioSkipping())) return InrStep(call);
    const HRESULT hr =
        StartFocusLine(&adventure->Scene().focusLine, adventure->Task(), time, &param, 0, drawPriority, true);
    if (FAILED(hr)) return InrStartFailed(hr, u"focus lines");
    if (time != 0) return InrWait(call, FocusLineWaitProc, false);
    CAdvSaveData& save = adventure->Save();
    InrKeepRunning(&save.focusLineRunning, &save.focusLineDrawPriority, &save.focusLine, drawPriority, param);
    return S_OK;
}

// What the two effect-animation commands settle before they share InrEffectAnime. Their skip rules
// differ, so each works out its own and passes the result in `skip`.
struct SEffectAnimeArgs {
    bool loop;
    bool wait;
    bool skippable;
    bool skip;  // the skip rule holds
    bool hasViewRect;
    // x, y, width and height, in the order InrEffectAnime copies them. The short command leaves
    // them 0 and hasViewRect false.
    INT view[4];
};

// Both commands use one slot, so a new animation replaces the old one. The order counts: check and
// split the name, kill the old animation, apply the skip rule, and only then start.
HRESULT InrEffectAnime(CScriptCall& call, CTWork_Adventure* adventure,
                       const char* name, const SEffectAnimeArgs& args) {
    // A missing name counts as empty. The length is in cp932 bytes, not characters, so at most 130
    // double-byte characters fit into the 260.
    const size_t bytes = name ? std::char_traits<char>::length(name) : 0;
    // Tested before the conversion because `wide` has a fixed size. A refused name leaves the
    // running animation alone, as the kill comes later.
    if (bytes > EFFECT_NAME_BYTES_MAX) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"エフェクト名が長すぎます。");
        return InrStep(call);
    }
    WCHAR wide[CP932_TO_WIDE_CHARS];
    Cp932ToWide(wide, name ? name : "");
    WCHAR file[ESO_EFFECT_NAME_CHARS] = {};
    WCHAR component[ESO_EFFECT_NAME_CHARS] = {};
    SplitEffectName(wide, file, component, ESO_EFFECT_NAME_CHARS);
    CTaskInfo*& slot = InrSlot(adventure, ADV_SLOT_ESO_EFFECT);
    if (slot) KillTask(slot);
    // Comes after the kill, so a skipped command still takes the earlier animation off the screen.
    if (args.skip) return InrStep(call);
    SEsoEffectParam param{};
    param.loop = args.loop ? 1 : 0;
    // The opposite of loop: a one-shot goes away when done, which is what the wait watches for,
    // while a loop stays until something ends or replaces it.
    param.endWhenDone = args.loop ? 0 : 1;
    // Both names point into local arrays that are gone when this function returns, so `param`
    // itself must not be kept; the save block gets the names separately.
    param.fileName = file;
    param.componentName = component;
    param.hasViewRect = args.hasViewRect ? 1 : 0;
    param.viewX = args.view[0];
    param.viewY = args.view[1];
    param.viewWidth = args.view[2];
    param.viewHeight = args.view[3];
    const DWORD drawPriority = InrShortDrawPriority();
    HRESULT hr = StartEsoEffect(&slot, adventure->Task(), 0, drawPriority, &param);
    if (FAILED(hr)) return InrStartFailed(hr, u"effect animation");
    // The anchor needs the task that the start has just put into the slot, so it cannot come
    // earlier.
    hr = AnchorEffectToScene(slot, &adventure->Scene().object3D);
    if (FAILED(hr)) return InrStartFailed(hr, u"effect animation");
    // Tested before `wait`, so a looping animation is not waited for here, even from the short
    // command, which sets wait to true.
    if (args.loop) {
        // The record keeps the loop part only: the names are copied beside it.
        SEsoEffectParam record{};
        record.loop = param.loop;
        record.endWhenDone = param.endWhenDone;
        hr = adventure->Save().SetEsoEffect(drawPriority, file, component, &record);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : effect record \"%s\"", file);
        return S_OK;
    }
    // The animation plays on while the script steps; an EffectWait command can pick it up later
    // from the slot.
    if (!args.wait) return InrStep(call);
    auto* wait = new (std::nothrow) CQavWork_EffectWait;
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    wait->skippable = args.skippable ? 1 : 0;
    // Attached before the callback can run, because EffectAnimeWaitProc reads skippable from this
    // work and fails without it.
    call.Work()->SetWork(wait);
    return InrWait(call, EffectAnimeWaitProc, false);
}

// A time the smooth commands check but do not use: reported, and the command goes on.
void InrCheckSmoothTime(DWORD time) {
    // Exactly 30000 still passes. Nothing is returned, so the callers carry on whatever the time
    // is.
    if (time > SMOOTH_COMMAND_TIME_MAX)
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"",
                        u"時間指定が不正です。時間は 30000 msec 以内で指定してください。");
}

// False (reported) when the command only steps on.

bool InrSmoothRadiusOk(DWORD radius) {
    // Accepts 0 to 100; a negative radius arrives as a huge unsigned value and is refused.
    if (radius <= SMOOTH_COMMAND_RADIUS_MAX) return true;
    LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"半径が不正です。");
    return false;
}

// Both smooth commands share parameters 0 to 2: layer, priority, time. Unlike in InrDrawPriority,
// a bad layer or priority ends the command with S_OK before anything starts, so a running smooth
// and its record stay as they are.
HRESULT InrSmooth(CTWork_Adventure* adventure, const CParamCtrl3& params,
                  const SSmoothParam& param, bool checkSteps) {
    const DWORD layer = InrUnsigned(params, 0);
    const DWORD priority = InrUnsigned(params, 1);
    InrCheckSmoothTime(InrUnsigned(params, 2));
    if (layer >= kLayerCount) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"レイヤー指定が不正です。");
        return S_OK;
    }
    if (priority > kPriorityMax) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"優先度指定が不正です。");
        return S_OK;
    }
    // The short form passes checkSteps false, as its steps and offset are the constants above. For
    // SmoothEx 0 steps are refused as well as too many.
    if (checkSteps && (param.steps == 0 || param.steps > SMOOTH_STEPS_MAX)) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"ステップ数が不正です。");
        return S_OK;
    }
    // The offset is what the message calls the radius, so it has the same limit as in SmoothCheck.
    if (checkSteps && !InrSmoothRadiusOk(param.offset)) return S_OK;
    const DWORD drawPriority = AdvObject::GetLayerDrawPriority(layer, kDefaultLayer) | priority;
    const HRESULT hr = StartSmooth(&adventure->Scene().smooth, adventure->Task(), 0, drawPriority, &param);
    if (FAILED(hr)) return InrStartFailed(hr, u"smooth");
    // A smooth has no timed form: each successful start is recorded, with no wait and without
    // asking for skip mode or the effects option.
    CAdvSaveData& save = adventure->Save();
    InrKeepRunning(&save.smoothRunning, &save.smoothDrawPriority, &save.smooth, drawPriority, param);
    return S_OK;
}

}  // namespace

// Each part is cut to capacity - 1 characters and terminated: "fire:spark" with capacity 4 gives
// "fir" and "spa". A null name gives two empty strings; with capacity 0 nothing is written.
void SplitEffectName(const WCHAR* name, WCHAR* file, WCHAR* component, DWORD capacity) {
    if (!file || !component || capacity == 0) return;
    file[0] = component[0] = 0;
    if (!name) return;
    DWORD i = 0;
    for (; name[i] && name[i] != u':' && i + 1 < capacity; ++i)
        file[i] = name[i];
    file[i] = 0;
    // Runs on over the part of the file name that did not fit, so that the ':' is found even after
    // a cut.
    while (name[i] && name[i] != u':')
        ++i;
    if (name[i] != u':') return;
    // Only the first ':' splits; later ones belong to the component, so "a:b:c" gives "a" and
    // "b:c".
    const WCHAR* rest = name + i + 1;
    DWORD j = 0;
    for (; rest[j] && j + 1 < capacity; ++j)
        component[j] = rest[j];
    component[j] = 0;
}

// Parameters: time (0 is endless), speed, range x, range y.
HRESULT ScriptVibrateProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    const SVibrateParam param = InrVibrateParam(InrUnsigned(params, 0), InrUnsigned(params, 1),
                                                InrUnsigned(params, 2), InrUnsigned(params, 3));
    return InrVibrate(call, adventure, param, InrShortDrawPriority());
}

// Parameters: layer, priority, the four of Vibrate, then scale x and scale y in percent and the
// angle.
HRESULT ScriptVibrateExProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    const DWORD drawPriority = InrDrawPriority(params, u"VibrateEx");
    SVibrateParam param = InrVibrateParam(InrUnsigned(params, 2), InrUnsigned(params, 3),
                                          InrUnsigned(params, 4), InrUnsigned(params, 5));
    // Products modulo 2^32, divided unsigned.
    param.scaleX = InrUnsigned(params, 6) * 65536 / 100;
    // Percent to 16.16: 150 gives 150 * 65536 / 100 = 98304, which is 1.5. Dividing first would
    // lose the fraction.
    param.scaleY = InrUnsigned(params, 7) * 65536 / 100;
    // 3600 units make 1.0 in 16.16, so 900 gives 16384, a quarter.
    param.angle = InrUnsigned(params, 8) * 65536 / 3600;
    return InrVibrate(call, adventure, param, drawPriority);
}

HRESULT ScriptVibrateStopProc(CScriptCall& call, SAdvHandlerContext& context) {
    CTWork_Adventure* adventure = context.adventure;
    CAdvSaveData& save = adventure->Save();
    return InrStopRunning(call, adventure->Scene().vibrate, StopVibrate, u"vibrate", &save.vibrateRunning,
                          &save.vibrateDrawPriority, &save.vibrate, VibrateWaitProc);
}

// Only the colour comes from the script. Fixed are opacity 128, blend 1, a hold of 100 without
// fades, and a repeat of 1.
HRESULT ScriptFlashProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    return InrFlash(call, adventure, InrUnsigned(params, 0), 128, 1, 0, 100, 0, 1,
                    InrShortDrawPriority());
}

HRESULT ScriptFlashExProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    // Parameters after layer and priority: fade-in, hold, fade-out, repeat, blend, opacity,
    // colour. InrFlash takes them in another order, so check both lists when changing one.
    const DWORD drawPriority = InrDrawPriority(params, u"FlashEx");
    // Clamped, not refused: 300 becomes 255, and so does -1, which arrives as 0xFFFFFFFF.
    const DWORD repeat = std::min<DWORD>(InrUnsigned(params, 5), 255);
    const DWORD opacity = std::min<DWORD>(InrUnsigned(params, 7), 255);
    return InrFlash(call, adventure, InrUnsigned(params, 8), opacity, InrUnsigned(params, 6),
                    InrUnsigned(params, 2), InrUnsigned(params, 3), InrUnsigned(params, 4), repeat,
                    drawPriority);
}

// A surprise has no endless form and no record. The skip test comes before the preset test, so a
// skipped command gives no warning about its preset.
HRESULT ScriptSurpriseProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    HRESULT hr = S_OK;
    if (InrEffectsOff() || IsScenarioSkipping()) return InrStep(call);
    DWORD preset = InrUnsigned(params, 1);
    // Presets 0 to 8 are valid; the check guards the index into SurprisePresets below.
    if (preset >= SURPRISE_COMMAND_PRESETS) {
        Log(SRC_LOC, LOG_WARNING, u"warning : surprise preset %u, preset 0 taken", preset);
        preset = 0;
    }
    const SSurprisePreset& row = SurprisePresets[preset];
    // The preset's single zoom value fills two neighbouring arguments.
    hr = StartSurprise(&InrSlot(adventure, ADV_SLOT_SURPRISE), adventure->Task(), 0, InrShortDrawPriority(),
                       InrUnsigned(params, 0), row.zoom, row.zoom, row.opacity, row.blend, row.steps,
                       row.overlayColour, row.overlayOpacity, row.overlayBlend);
    if (FAILED(hr)) return InrStartFailed(hr, u"surprise");
    return InrWait(call, SurpriseWaitProc, false);
}

HRESULT ScriptShakeProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    return InrShake(call, adventure, InrShakeParam(params, 0), InrShortDrawPriority());
}

HRESULT ScriptShakeExProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    // Works out the draw priority without InrDrawPriority, because a layer outside 0 to 4 is
    // replaced by 0 here and not used as it is.
    DWORD layer = InrUnsigned(params, 0);
    if (layer >= kLayerCount) {
        Log(SRC_LOC, LOG_WARNING, u"warning : ShakeEx layer %u, the default taken", layer);
        layer = 0;
    }
    const DWORD drawPriority = AdvObject::GetLayerDrawPriority(layer, kDefaultLayer) | InrUnsigned(params, 1);
    return InrShake(call, adventure, InrShakeParam(params, 2), drawPriority);
}

// Sets a new cycle count on the running shake instead of going through InrStopRunning, and clears
// less of the save block than that does.
HRESULT ScriptShakeStopProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    HRESULT hr = S_OK;
    if (IsTaskAlive(adventure->Scene().shake)) {
        // Passed on as it is, without the doubling that InrShakeParam applies to swings.
        hr = SetShakeCycles(adventure->Scene().shake, InrUnsigned(params, 0));
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : shake stop");
    }
    // The parameters stay: only the running flag and the priority go.
    adventure->Save().shakeRunning = 0;
    adventure->Save().shakeDrawPriority = 0;
    // First runs as an ordinary wait, where the vibrate and focus-line stops run theirs at once.
    // With no shake alive it steps on that first run.
    return InrWait(call, ShakeWaitProc, false);
}

HRESULT ScriptFocusLineProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    HRESULT hr = S_OK;
    DWORD preset = InrUnsigned(params, 1);
    if (preset >= FOCUS_LINE_PRESETS) {
        // Reported even in skip mode, since InrFocusLine applies the skip rule only later; preset
        // 0 is used instead.
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"プリセット番号が不正です。");
        preset = 0;
    }
    const POINT centre{params.GetInt(2), params.GetInt(3)};
    SFocusLineParam param{};
    hr = MakeFocusLineParam(&param, preset, &centre, InrUnsigned(params, 4), params.GetInt(5) != 0,
                            params.GetInt(6) != 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : focus-line preset %u", preset);
    return InrFocusLine(call, adventure, InrUnsigned(params, 0), param, InrShortDrawPriority());
}

// Takes the line settings from the script instead of a preset: parameters 0 to 2 are layer,
// priority and time, 3 to 15 fill the record.
HRESULT ScriptFocusLineExProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    const DWORD drawPriority = InrDrawPriority(params, u"FocusLineEx");
    SFocusLineParam param{};
    // Blur is set in any case; parameter 15 only adds the flicker.
    param.options = FOCUS_LINE_OPTION_BLUR | (params.GetInt(15) != 0 ? FOCUS_LINE_OPTION_FLICKER : 0);
    param.centreX = params.GetInt(3);
    param.centreY = params.GetInt(4);
    param.emitInterval = InrUnsigned(params, 5);
    param.linesPerBurst = InrUnsigned(params, 6);
    param.lifetime = InrUnsigned(params, 7);
    // Hundredths to a float: 150 gives 1.5.
    param.lengthMin = static_cast<float>(InrUnsigned(params, 8)) * 0.01f;
    param.lengthMax = static_cast<float>(InrUnsigned(params, 9)) * 0.01f;
    param.widthMin = params.GetInt(10);
    param.widthMax = params.GetInt(11);
    // Keeps the low eight bits, as blurStrength does below, so a script has to stay within 0 to
    // 255: 256 would arrive as 0.
    param.lineAlpha = static_cast<BYTE>(params.GetInt(12));
    param.colour = InrUnsigned(params, 13);
    param.blurStrength = static_cast<BYTE>(params.GetInt(14));
    return InrFocusLine(call, adventure, InrUnsigned(params, 2), param, drawPriority);
}

HRESULT ScriptFocusLineStopProc(CScriptCall& call, SAdvHandlerContext& context) {
    CTWork_Adventure* adventure = context.adventure;
    CAdvSaveData& save = adventure->Save();
    return InrStopRunning(call, adventure->Scene().focusLine, StopFocusLine, u"focus-line",
                          &save.focusLineRunning, &save.focusLineDrawPriority, &save.focusLine,
                          FocusLineWaitProc);
}

HRESULT ScriptEffectAnimeProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    SEffectAnimeArgs args{};
    args.loop = params.GetInt(1) != 0;
    args.wait = true;
    args.skippable = params.GetInt(2) != 0;
    // A loop is not skipped. A one-shot is skipped with the effects off, but in skip mode only if
    // the script marked it skippable.
    args.skip = !args.loop && (InrEffectsOff() || (IsScenarioSkipping() && args.skippable));
    return InrEffectAnime(call, adventure, params.GetString(0), args);
}

HRESULT ScriptEffectAnimeExProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    SEffectAnimeArgs args{};
    args.loop = params.GetInt(1) != 0;
    args.wait = params.GetInt(2) != 0;
    args.skippable = params.GetInt(3) != 0;
    // Here skip mode alone is enough to leave a one-shot out; `skippable` matters only for the
    // wait.
    args.skip = !args.loop && (InrEffectsOff() || IsScenarioSkipping());
    args.hasViewRect = true;
    for (DWORD i = 0; i < 4; ++i)
        args.view[i] = params.GetInt(6 + i);
    return InrEffectAnime(call, adventure, params.GetString(0), args);
}

HRESULT ScriptEffectAnimeEndProc(CScriptCall&, SAdvHandlerContext& context) {
    CTWork_Adventure* adventure = context.adventure;
    // Does not wait for the task to go. The record is dropped with it, so a loaded game does not
    // bring the loop back.
    EndTask(InrSlot(adventure, ADV_SLOT_ESO_EFFECT));
    adventure->Save().ClearEsoEffect();
    return S_OK;
}

// Waits for whatever animation is in the shared slot, for instance one that EffectAnimeEx started
// without a wait. A loop does not end by itself, so there parameter 0 must allow the cut or
// something else must end it.
HRESULT ScriptEffectWaitProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    auto* wait = new (std::nothrow) CQavWork_EffectWait;
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    wait->skippable = params.GetInt(0) != 0 ? 1 : 0;
    call.Work()->SetWork(wait);
    return InrWait(call, EffectAnimeWaitProc, false);
}

HRESULT ScriptSmoothProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    return InrSmooth(adventure, params, {kSmoothSteps, kSmoothOffset, kSmoothOpacity}, false);
}

HRESULT ScriptSmoothExProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    const SSmoothParam param{InrUnsigned(params, 3), InrUnsigned(params, 4), InrUnsigned(params, 5)};
    return InrSmooth(adventure, params, param, true);
}

// Starts and ends no smooth. A time of 0 or a bad radius passes with the call's default; any other
// time costs one step to the next frame, however long it is.
HRESULT ScriptSmoothCheckProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    const DWORD time = InrUnsigned(params, 0);
    InrCheckSmoothTime(time);
    if (!InrSmoothRadiusOk(InrUnsigned(params, 1))) return S_OK;
    if (time == 0) return S_OK;
    return InrStep(call);
}

HRESULT ScriptSmoothEndProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    InrCheckSmoothTime(InrUnsigned(params, 0));
    // The time above is only checked, not used for the end. Just the running flag is cleared; the
    // priority and the record stay in the save block.
    EndTask(adventure->Scene().smooth);
    adventure->Save().smoothRunning = 0;
    return S_OK;
}

// The only wait that passes thenContinue true: once the vibration has gone, the script goes on
// through StepScriptAndContinue instead of a plain step.
HRESULT VibrateWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    return InrEffectWait(task, more, &SAdvScene::vibrate, 0, InrCutShort(), EndTaskKeepSlot, true);
}

// Cut short by disabling the task, where the other waits use EndTaskKeepSlot.
HRESULT FlashWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    return InrEffectWait(task, more, nullptr, ADV_SLOT_FLASH, InrCutShort(), InrDisable, false);
}

HRESULT SurpriseWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    return InrEffectWait(task, more, nullptr, ADV_SLOT_SURPRISE, InrCutShort(), EndTaskKeepSlot, false);
}

HRESULT ShakeWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    return InrEffectWait(task, more, &SAdvScene::shake, 0, InrCutShort(), EndTaskKeepSlot, false);
}

HRESULT FocusLineWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    return InrEffectWait(task, more, &SAdvScene::focusLine, 0, InrCutShort(), EndTaskKeepSlot, false);
}

HRESULT EffectAnimeWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CQavWork_EffectWait* wait = nullptr;
    // The work was attached by one of the effect-animation commands or by EffectWait. Without it
    // the wait fails before the slot is touched.
    const HRESULT hr = GetScriptCommandWork(work->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    // With skippable 0 neither a click nor skip mode is asked for, so the animation plays to its
    // end.
    const bool early = wait->skippable != 0 && InrCutShort();
    return InrEffectWait(task, more, nullptr, ADV_SLOT_ESO_EFFECT, early, EndTaskKeepSlot, false);
}

}  // namespace AdvPart

void SetEffectScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    // ScriptCommand turns a handler into the table's callback type, whether or not the handler
    // takes the adventure context. A new command needs its own row here.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_VIBRATE, ScriptCommand<ScriptVibrateProc>},
        {SCMD_VIBRATE_EX, ScriptCommand<ScriptVibrateExProc>},
        {SCMD_VIBRATE_STOP, ScriptCommand<ScriptVibrateStopProc>},
        {SCMD_FLASH, ScriptCommand<ScriptFlashProc>},
        {SCMD_FLASH_EX, ScriptCommand<ScriptFlashExProc>},
        {SCMD_SURPRISE, ScriptCommand<ScriptSurpriseProc>},
        {SCMD_SHAKE, ScriptCommand<ScriptShakeProc>},
        {SCMD_SHAKE_EX, ScriptCommand<ScriptShakeExProc>},
        {SCMD_SHAKE_STOP, ScriptCommand<ScriptShakeStopProc>},
        {SCMD_FOCUS_LINE, ScriptCommand<ScriptFocusLineProc>},
        {SCMD_FOCUS_LINE_EX, ScriptCommand<ScriptFocusLineExProc>},
        {SCMD_FOCUS_LINE_STOP, ScriptCommand<ScriptFocusLineStopProc>},
        {SCMD_EFFECT_ANIME, ScriptCommand<ScriptEffectAnimeProc>},
        {SCMD_EFFECT_ANIME_EX, ScriptCommand<ScriptEffectAnimeExProc>},
        {SCMD_EFFECT_ANIME_END, ScriptCommand<ScriptEffectAnimeEndProc>},
        {SCMD_EFFECT_WAIT, ScriptCommand<ScriptEffectWaitProc>},
        {SCMD_SMOOTH, ScriptCommand<ScriptSmoothProc>},
        {SCMD_SMOOTH_EX, ScriptCommand<ScriptSmoothExProc>},
        {SCMD_SMOOTH_CHECK, ScriptCommand<ScriptSmoothCheckProc>},
        {SCMD_SMOOTH_END, ScriptCommand<ScriptSmoothEndProc>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
