#include "Game/LogoPart/PrologueBackdrop.h"

#include <iterator>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/EffectControl/Fade.h"
#include "Common/EffectControl/TransFlat.h"
#include "Common/EffectControl/TransGeometric.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/VykUtility.h"

namespace {

constexpr DWORD kWipeSoftWidth = 160;
constexpr const WCHAR* kStepNames[] = {u"fade in", u"cross-fade", u"wipe", u"mosaic", u"roll-flip"};
// Turning in about the vertical axis.
constexpr DWORD kRollFlipMode = 0;

HRESULT InrStartStep(CTWork_PrologueBackdrop* work, const SPrologueStep& step) {
    switch (step.kind) {
    case 0:
        return StartFade(&work->fade, nullptr, step.duration, 0, true, 0, 0, PROLOGUE_TRANS_DRAW_PRIORITY);
    case 1:
        return StartTransCrossFade(&work->transition, nullptr, step.duration, PROLOGUE_TRANS_DRAW_PRIORITY);
    case 2:
        return StartTransWipe(&work->transition, nullptr, step.duration, 0.0f, kWipeSoftWidth,
                              PROLOGUE_TRANS_DRAW_PRIORITY);
    case 3:
        return StartTransMosaic(&work->transition, nullptr, step.duration, PROLOGUE_TRANS_DRAW_PRIORITY);
    default:
        return StartTransRollFlip(&work->transition, nullptr, step.duration, kRollFlipMode,
                                  PROLOGUE_TRANS_DRAW_PRIORITY);
    }
}

// Starts the next step; a step that can't start shows its picture at once.
void InrNextStep(CTWork_PrologueBackdrop* work) {
    const SPrologueStep& step = PROLOGUE_STEPS[work->nextStep++];
    const HRESULT hr = InrStartStep(work, step);
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_WARNING, u"prologue : %s not started : hr=0x%08x", kStepNames[step.kind], hr);
        work->shown = step.picture;
        return;
    }
    Log(SRC_LOC, LOG_REPORT, u"prologue : %s to picture %u", kStepNames[step.kind], step.picture);
    // A fade covers the picture at once; a transition first captures the old one.
    work->pending = step.picture;
    work->switchPending = step.kind != 0;
    if (step.kind == 0) work->shown = step.picture;
}

STaskResult InrBackdropMove(CTaskInfo* task) {
    CTWork_PrologueBackdrop* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    // A transition captured the old picture in last frame's draw: the new one shows from now on.
    if (work->switchPending) {
        work->shown = work->pending;
        work->switchPending = false;
    }
    // The fade in has done its work once it is clear.
    if (work->fade && !IsFadeRunning(work->fade)) EndTask(work->fade);
    work->elapsed += GetFrameInput().gameDelta;
    if (work->nextStep < std::size(PROLOGUE_STEPS) && work->elapsed >= PROLOGUE_STEPS[work->nextStep].at)
        InrNextStep(work);
    return TASK_DONE;
}

STaskResult InrBackdropDraw(CTaskInfo* task) {
    CTWork_PrologueBackdrop* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    g_Graphics.ResetViewport();
    g_Graphics.ApplyDefaultStates();
    const RECT screen{0, 0, 800, 600};
    DrawTexture(&g_Graphics, nullptr, 0, 0, work->videos[work->shown], &screen, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                0xFFFFFF, 255, 0);
    g_Graphics.EndScene();
    return TASK_DONE;
}

}  // namespace

CTWork_PrologueBackdrop::~CTWork_PrologueBackdrop() {
    EndTask(fade);
    EndTransitionTask(transition);
    for (CVTexture*& video : videos) {
        if (video) g_Graphics.ReleaseTexture(video);
        video = nullptr;
    }
}

HRESULT StartPrologueBackdrop(CTaskInfo** slot, CTaskInfo* parent) {
    const SChildTaskDesc desc{.what = u"prologue backdrop",
                              .parent = parent,
                              .drawPriority = PROLOGUE_DRAW_PRIORITY,
                              .move = InrBackdropMove,
                              .draw = InrBackdropDraw,
                              .shown = true};
    return CreateChildTask<CTWork_PrologueBackdrop>(
        SRC_LOC, slot, desc, nullptr, [](CTaskInfo*, CTWork_PrologueBackdrop* work) {
            for (DWORD i = 0; i < PROLOGUE_PICTURES; ++i) {
                DWORD size[2] = {};
                HRESULT hr = LoadBgImage(&work->pictures[i], i, true, size);
                if (SUCCEEDED(hr))
                    hr = g_Graphics.CreateTextureFrom(&work->videos[i], &work->pictures[i], 1, false, u"prologue", true);
                if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_WARNING, u"prologue : picture %u of bg0000.vyk not loaded", i);
            }
            // The fade in covers the first frame already.
            InrNextStep(work);
            return S_OK;
        });
}
