/*
 * Changes the picture between scenes, either by a transition that runs beside the following
 * commands or by a fade that holds the scenario until the screen is covered. Both run as tasks in
 * slots of the adventure work, where the wait handlers find them again in later frames. A fade
 * also keeps its colour in the command's own work, and its wait reads it back to build the fill
 * once the scene is cleared. When skip mode or the effects setting leaves the fade out, the window
 * is still hidden and the scene still cleared.
 */
#include "Game/AdvPart/TransitionCommands.h"

#include <new>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/AdvObject/ObjectCommandHelpers.h"
#include "Common/EffectControl/Fade.h"
#include "Common/EffectControl/TransFlat.h"
#include "Common/EffectControl/TransGeometric.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdventureWork.h"

using namespace AdvObject;

namespace {

// Layers 0 to 4 are accepted.
constexpr DWORD kLayerMax = 4;
// The layer the fades are drawn on, and the second argument of each GetLayerDrawPriority call
// here.
constexpr DWORD kDefaultLayer = 3;
constexpr float kZoomAmount = 50.0f;
constexpr float kZoomInAmount = 2.2f;
constexpr DWORD kScrollWhole = 0xFFFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
// Fade blend modes.
constexpr DWORD kBlendNormal = 0;
constexpr DWORD kBlendAdd = 1;
constexpr DWORD kBlendSubtract = 2;

// Just the lowest bit of the setting counts: 1 and 3 mean on, 0 and 2 mean off.
bool InrScreenEffectsOn() {
    return (g_SystemInf.GetScreenEffect(false) & 1) != 0;
}

// The fades' wait: once the screen is covered the scene goes (its tasks, the fade's own among
// them, its objects and its text) and a plain colour carries the screen.
HRESULT InrFadeWaitProc(CScriptCall& call, AdvPart::SAdvHandlerContext& context) {
    CQavWork_Fade* fade = nullptr;
    HRESULT hr = GetScriptCommandWork(call.Work()->GetWork(), &fade);
    if (FAILED(hr)) return hr;
    AdvPart::CTWork_Adventure* adventure = context.adventure;
    // Skipping leaves the wait even in the middle of a fade. The clearing below still runs, so the
    // scene ends in the same state either way.
    if (IsFadeRunning(adventure->FadeSlot()) && !IsScenarioSkipping()) {
        call.Then(EScriptNext::Wait);
        return S_OK;
    }
    adventure->ReleaseSceneTasks();
    g_AdvObjectManager.DeleteAllPresetSets();
    g_SndManager.DeleteAllObjects();
    g_SndManager.DeleteAllPresets();
    hr = SetupBgObject(&g_AdvObjectManager, 1, 1, 0, BG_OBJECT_COLOR_FILL, fade->color);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : colour background : hr=0x%08x", hr);
    return S_OK;
}

// 127, 129 and 131: the colour kept, the fade started unless it would not show, the window hidden
// (moving only under a fade), both motors stopped when asked; then the wait.
template <DWORD Command>
HRESULT InrFadeProc(CScriptCall& call, AdvPart::SAdvHandlerContext& context, DWORD duration, DWORD second) {
    auto* fade = new (std::nothrow) CQavWork_Fade();
    if (!fade) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : no memory for the fade wait");
    // Attached even when no fade will start, because InrFadeWaitProc takes the fill colour from
    // this work in both cases.
    call.Work()->SetWork(fade);
    DWORD blend = kBlendNormal;
    // The second parameter is read differently by each command. For fade out, non-zero chooses
    // white with subtraction instead of plain black; for fade white, it chooses adding; otherwise
    // it is the colour itself, so 0xFF0000 is red.
    if (Command == SCMD_FADE_OUT) {
        fade->color = second != 0 ? kWhite : kBlack;
        blend = second != 0 ? kBlendSubtract : kBlendNormal;
    } else if (Command == SCMD_FADE_WHITE) {
        fade->color = kWhite;
        blend = second != 0 ? kBlendAdd : kBlendNormal;
    } else {
        fade->color = second;
    }
    AdvPart::CTWork_Adventure* adventure = context.adventure;
    // Without a fade the wait handler is installed all the same, since it is the one that clears
    // the scene.
    const bool started = !IsScenarioSkipping() && duration != 0 && InrScreenEffectsOn();
    HRESULT hr = S_OK;
    if (started) {
        hr = StartFade(&adventure->FadeSlot(), adventure->Task(), duration, fade->color, false, blend, 0,
                       GetLayerDrawPriority(kDefaultLayer, kDefaultLayer));
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : fade : hr=0x%08x", hr);
    }
    hr = adventure->HideWindow(started);
    if (FAILED(hr)) return hr;
    // The fade to a free colour leaves the motors as they are.
    if (Command != SCMD_FADE_COLOR) {
        for (DWORD motor = 0; motor < PAD_MOTORS; ++motor)
            adventure->SetPadVibration(motor, 0, 0);
    }
    call.Work()->SetFrameHandler(ScriptCommand<InrFadeWaitProc, SCRIPT_NO_INTERRUPT_CHECK | SCRIPT_OWN_READ>,
                                 nullptr);
    call.Then(EScriptNext::Wait);
    return S_OK;
}

// The next command runs in the next frame.
HRESULT InrTransitionProc(CScriptCall& call, AdvPart::SAdvHandlerContext& context, DWORD layer,
                          DWORD priorityBits, DWORD effect, DWORD option, DWORD duration) {
    // A bad layer or effect is reported and replaced by 0, so the command still runs; effect 0 is
    // the cross fade. The answer of the message box is not used here.
    if (layer > kLayerMax) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"レイヤー番号が不正です。");
        layer = 0;
    }
    if (effect > TRANSITION_EFFECT_MAX) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"効果番号が不正です。");
        effect = 0;
    }
    // Longer times are cut without a message: 45000 becomes 30000 ms.
    if (duration > TRANSITION_DURATION_MAX) duration = TRANSITION_DURATION_MAX;
    AdvPart::CTWork_Adventure* adventure = context.adventure;
    // The old transition ends even when skipping or the setting keeps a new one from starting, so
    // none is left over for the wait command.
    EndTask(adventure->TransitionSlot());
    const DWORD drawPriority = priorityBits | GetLayerDrawPriority(layer, kDefaultLayer);
    if (!IsScenarioSkipping() && InrScreenEffectsOn()) {
        const HRESULT hr = StartScriptTransition(&adventure->TransitionSlot(), adventure->Task(), effect,
                                                 option, duration, drawPriority);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : transition %u : hr=0x%08x", effect, hr);
        Log(SRC_LOC, LOG_REPORT, u"script : transition %u over %u ms", effect, duration);
    }
    call.Then(EScriptNext::NextFrame);
    return S_OK;
}

// Runs again every frame while the transition lives (ended at once when skipping).
HRESULT InrTransitionWaitProc(CScriptCall& call, AdvPart::SAdvHandlerContext& context) {
    // A reference to the slot, so that EndTask is given the adventure's own pointer and not a
    // copy.
    CTaskInfo*& slot = context.adventure->TransitionSlot();
    if (IsTaskAlive(slot)) {
        if (!IsScenarioSkipping()) {
            call.Then(EScriptNext::Wait);
            return S_OK;
        }
        EndTask(slot);
    }
    // Reached also when no transition was running; the next command still comes a frame later.
    call.Then(EScriptNext::NextFrame);
    return S_OK;
}

// 128, 130 and 132 have no row, so nothing of their records is read.
HRESULT InrFadeNotImplementedProc(CScriptCall& call) {
    // One handler serves three slots, so the number for the log is taken from the record's cursor.
    return LogHr(E_NOTIMPL, SRC_LOC, LOG_ERROR, u"error : fade command %u is not provided",
                 static_cast<DWORD>(call.Work()->GetParamAccess().GetCursor().GetCommandId()));
}

}  // namespace

// Each range subtracts its first number to get the variant: 4 is roll flip 2, 20 is slide in 2, 36
// is scroll 2. The tests depend on their ascending order. Whatever is above 37 ends as mosaic, so
// the upper limit is the caller's task. The option matters to the wipes alone.
HRESULT StartScriptTransition(CTaskInfo** slot, CTaskInfo* parent, DWORD effect, DWORD option, DWORD duration,
                              DWORD drawPriority) {
    if (effect == 0) return StartTransCrossFade(slot, parent, duration, drawPriority);
    if (effect == 1) return StartTransDissolve(slot, parent, duration, drawPriority);
    if (effect <= 5) return StartTransRollFlip(slot, parent, duration, effect - 2, drawPriority);
    if (effect <= 8)
        return StartTransZoom(slot, parent, duration, (effect - 6) | ZOOM_EASE_IN, kZoomAmount, drawPriority);
    // The fourth zoom variant has its own amount, so it can't share the line above.
    if (effect == 9) return StartTransZoom(slot, parent, duration, 3 | ZOOM_EASE_IN, kZoomInAmount, drawPriority);
    if (effect <= 17) {
        // The eight wipes lie 45 degrees apart: 10 gives -90, 12 gives 0 and 17 gives 225. The
        // signed cast is needed, since 10 - 12 as DWORD would wrap to 4294967294.
        const float degrees = static_cast<float>((static_cast<INT>(effect) - 12) * 45);
        const float radians = degrees * 3.14159265358979f / 180.0f;
        return StartTransWipe(slot, parent, duration, radians, option, drawPriority);
    }
    if (effect <= 25) return StartTransSlideIn(slot, parent, duration, effect - 18, drawPriority);
    if (effect <= 33) return StartTransSlideOut(slot, parent, duration, effect - 26, drawPriority);
    if (effect <= 37) return StartTransScroll(slot, parent, duration, effect - 34, kScrollWhole, drawPriority);
    return StartTransMosaic(slot, parent, duration, drawPriority);
}

void SetTransitionScriptCommands(ScriptCommandHandler* table, DWORD count) {
    constexpr ScriptCommandHandler kFadeNotImplemented =
        ScriptCommand<InrFadeNotImplementedProc, SCRIPT_NO_INTERRUPT_CHECK | SCRIPT_OWN_READ>;
    // The command number is a template argument of InrFadeProc, so each fade slot gets an instance
    // with its own reading of the second parameter.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_TRANSITION, ScriptCommand<InrTransitionProc>},
        {SCMD_TRANSITION_WAIT, ScriptCommand<InrTransitionWaitProc>},
        {SCMD_FADE_OUT, ScriptCommand<InrFadeProc<SCMD_FADE_OUT>>},
        {128, kFadeNotImplemented},
        {SCMD_FADE_WHITE, ScriptCommand<InrFadeProc<SCMD_FADE_WHITE>>},
        {130, kFadeNotImplemented},
        {SCMD_FADE_COLOR, ScriptCommand<InrFadeProc<SCMD_FADE_COLOR>>},
        {132, kFadeNotImplemented},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
