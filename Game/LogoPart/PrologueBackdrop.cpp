#include "Game/LogoPart/PrologueBackdrop.h"

#include <iterator>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/EffectControl/Fade.h"
#include "Common/EffectControl/TransFlat.h"
#include "Common/EffectControl/TransGeometric.h"
#include "Common/TaskSystem/TaskFrameInput.h"

namespace {

constexpr DWORD kSkyLocalId = 1;
constexpr INT kFirstPictureId = 10000000;  // bank 1, file 0: "bg0000.vyk"
constexpr DWORD kWipeSoftWidth = 160;
constexpr const WCHAR* kStepNames[] = {u"fade in", u"cross-fade", u"wipe", u"mosaic", u"roll-flip"};
// Turning in about the vertical axis.
constexpr DWORD kRollFlipMode = 0;

INT InrImageId(DWORD picture) {
    return kFirstPictureId + static_cast<INT>(picture);
}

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

// The held picture of the step under way becomes the background's.
void InrShowPending(CTWork_PrologueBackdrop* work, AdvObject::CObject* sky) {
    const HRESULT hr = sky->ApplyLoadedImage();
    if (FAILED(hr))
        Log(SRC_LOC, LOG_WARNING, u"prologue : picture %u not shown : hr=0x%08x", work->pending, hr);
}

// Starts the next step's effect over its loaded picture; a step that can't start shows its
// picture at once.
void InrStartEffect(CTWork_PrologueBackdrop* work, AdvObject::CObject* sky) {
    const SPrologueStep& step = PROLOGUE_STEPS[work->nextStep++];
    work->loading = false;
    const HRESULT hr = InrStartStep(work, step);
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_WARNING, u"prologue : %s not started : hr=0x%08x", kStepNames[step.kind], hr);
        InrShowPending(work, sky);
        return;
    }
    Log(SRC_LOC, LOG_REPORT, u"prologue : %s to picture %u", kStepNames[step.kind], step.picture);
    // A fade covers the screen at once; a transition first captures the old picture in this
    // frame's draw.
    if (step.kind == 0) {
        InrShowPending(work, sky);
    } else {
        work->switchPending = true;
    }
}

// The next step's picture is loaded held, unless the background shows it already.
void InrNextStep(CTWork_PrologueBackdrop* work, AdvObject::CObject* sky) {
    const DWORD picture = PROLOGUE_STEPS[work->nextStep].picture;
    work->pending = picture;
    if (sky->GetImageId() == InrImageId(picture) && !sky->IsLoading()) {
        InrStartEffect(work, sky);
        return;
    }
    sky->SetImage(InrImageId(picture), true);
    work->loading = true;
}

STaskResult InrBackdropMove(CTaskInfo* task) {
    CTWork_PrologueBackdrop* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    AdvObject::CObject* sky = g_AdvObjectManager.FindObject(GetPrologueBackdropObjectId());
    if (!sky) return TASK_DONE;
    // A transition captured the old picture in last frame's draw: the new one shows from now on.
    if (work->switchPending) {
        work->switchPending = false;
        InrShowPending(work, sky);
    }
    // The fade in has done its work once it is clear.
    if (work->fade && !IsFadeRunning(work->fade)) EndTask(work->fade);
    // The clock waits for a step's picture, so that a slow load moves the later steps with it.
    if (work->loading) {
        if (sky->IsLoaded()) InrStartEffect(work, sky);
        return TASK_DONE;
    }
    work->elapsed += GetFrameInput().gameDelta;
    if (work->nextStep < std::size(PROLOGUE_STEPS) && work->elapsed >= PROLOGUE_STEPS[work->nextStep].at) {
        InrNextStep(work, sky);
    }
    return TASK_DONE;
}

}  // namespace

DWORD GetPrologueBackdropObjectId() {
    return AdvObject::MakeObjectId(AdvObject::OBJECT_TYPE_BG, kSkyLocalId);
}

CTWork_PrologueBackdrop::~CTWork_PrologueBackdrop() {
    // The slots go with this work: the tasks forget them now.
    EndTask(fade);
    EndTask(transition);
    g_AdvObjectManager.DeleteObjectById(GetPrologueBackdropObjectId());
}

HRESULT StartPrologueBackdrop(CTaskInfo** slot, CTaskInfo* parent) {
    const SChildTaskDesc desc{
        .what = u"prologue backdrop", .parent = parent, .move = InrBackdropMove, .shown = true};
    return CreateChildTask<CTWork_PrologueBackdrop>(
        SRC_LOC, slot, desc, nullptr, [](CTaskInfo*, CTWork_PrologueBackdrop* work) {
            if (!g_AdvObjectManager.GetImageBuffer())
                return LogHr(AdvObject::E_OBJECT_NO_BUFFER, SRC_LOC, LOG_WARNING,
                             u"prologue : no image buffer for the background");
            AdvObject::CObject* sky =
                g_AdvObjectManager.CreateObject(GetPrologueBackdropObjectId(), 0, AdvObject::OBJECT_FLAG_REUSE, u"夜空");
            if (!sky) return LogHr(E_FAIL, SRC_LOC, LOG_WARNING, u"prologue : no background object");
            // A sky the script made is taken over. The first picture is there before the fade in
            // covers the first frame.
            const INT first = InrImageId(PROLOGUE_STEPS[0].picture);
            sky->SetImage(first, false);
            HRESULT hr = sky->LoadImage();
            if (SUCCEEDED(hr)) hr = sky->CheckImageLoad(true);
            if (FAILED(hr))
                return LogHr(hr, SRC_LOC, LOG_WARNING, u"prologue : picture %d not loaded", first);
            InrNextStep(work, sky);
            return S_OK;
        });
}
