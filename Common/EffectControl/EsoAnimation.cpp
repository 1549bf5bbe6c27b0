/*
 * Plays an eso animation as a child task. StartEsoEffect creates the task, loads the player and
 * lays out the first frame; after that the move procedure applies the anchor, steps the animation,
 * handles its end and updates the camera, while the draw procedure only draws what the move left
 * in the player. The camera comes from EsoCamera() and is not part of the task's work.
 */
#include "Common/EffectControl/EsoAnimation.h"

#include "Common/EffectControl/EffectTask.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"

CTWork_EsoAnimation::~CTWork_EsoAnimation() {
    player.ReleaseTextureList();
    player.Stop();
    player.Clear();
}

HRESULT StartEsoEffect(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                       const SEsoEffectParam* param) {
    if (!param || !param->fileName)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"effect animation : no %s", param ? u"file name" : u"parameters");
    const SChildTaskDesc desc{.what = u"effect animation",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = EsoEffectMoveProc,
                              .draw = EsoEffectDrawProc,
                              .shown = true};
    SChildTask<CTWork_EsoAnimation> child;
    return CreateChildTask(SRC_LOC, slot, desc, &child, [&](CTaskInfo* task, CTWork_EsoAnimation* work) {
        work->task = task;
        work->loop = param->loop != 0;
        work->endWhenDone = param->endWhenDone != 0;
        const WCHAR* component =
            param->componentName && param->componentName[0] ? param->componentName : u"出力";
        // The buffer takes a name of up to 256 characters, followed by \".eso\" and the
        // terminator: 256 + 4 + 1 = 261.
        WCHAR file[ESO_EFFECT_NAME_CHARS];
        if (FAILED(FormatString(file, ESO_EFFECT_NAME_CHARS, u"%s.eso", param->fileName)))
            Log(SRC_LOC, LOG_ERROR, u"effect animation : the name \"%s\" is too long", param->fileName);
        CTestESOPlay& player = work->player;
        // Failures of the player are its own log lines: the task runs with what it holds.
        player.Init(false);
        EsoCamera()->Reset();
        player.Restart();
        SetEsoArchive(u"ef.arc", u"ef");
        player.Load(file, component);
        player.SetScale(1, 1, 1);
        player.SetOptionWords(1, 1);
        if (CTest3DObject* root = player.GetRootObject()) root->SetAlpha(1.0f);
        player.Start();
        if (param->hasViewRect) {
            // A zero size must not reach the scale below, which divides by it.
            if (param->viewWidth == 0 || param->viewHeight == 0) {
                Log(SRC_LOC, LOG_WARNING, u"effect animation : a view rectangle of %d x %d is ignored",
                    param->viewWidth, param->viewHeight);
            } else {
                player.SetViewRect(param->viewX, param->viewY, param->viewWidth, param->viewHeight, 0.0f, 1.0f);
                // Replaces the scale of 1 set above so that the view fills 800 x 600: a 400 x 300
                // view gives 400 / 200 = 2 and 300 / 150 = 2, an 800 x 600 view gives 1 and 1.
                player.SetScale(400.0f / (param->viewWidth * 0.5f), 300.0f / (param->viewHeight * 0.5f), 1.0f);
            }
        }
        // The first frame is laid out before the first draw.
        player.Update(0);
        return S_OK;
    });
}

HRESULT SetEsoEffectAnchor(CTaskInfo* task, EsoEffectAnchor anchor) {
    CTWork_EsoAnimation* work = GetEffectWork<CTWork_EsoAnimation>(SRC_LOC, task);
    if (!work) return E_INVALIDARG;
    // Replaces the earlier anchor. An empty function switches following off, and the effect then
    // stays at its last position, because the move sets a position only when an anchor answers
    // true.
    work->anchor = std::move(anchor);
    return S_OK;
}

STaskResult EsoEffectMoveProc(CTaskInfo* task) {
    CTWork_EsoAnimation* work = GetEffectWork<CTWork_EsoAnimation>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // The effect's camera shows a pixel a unit on its origin's plane, y up.
    if (POINT shift{}; work->anchor && work->anchor(&shift))
        work->player.SetPosition(static_cast<float>(shift.x), static_cast<float>(-shift.y), 0.0f);
    // A true result means the animation has reached its end. Loop is tested first, so endWhenDone
    // has no effect on a looping animation.
    if (work->player.Update(static_cast<INT>(GetFrameInput().gameDelta))) {
        if (work->loop) {
            // The end hid the part's objects: the restart's first frame is laid out now, or this
            // frame would draw nothing and the loop would blink once a round.
            work->player.Restart();
            work->player.Update(-1);
        }
        else if (work->endWhenDone)
            task->End();
    }
    // Also runs in the frame in which End was called, and from here on work is no longer touched.
    CEsoCamera* camera = EsoCamera();
    camera->Update();
    camera->UpdateMove();
    camera->UpdateShake();
    return TASK_DONE;
}

STaskResult EsoEffectDrawProc(CTaskInfo* task) {
    CTWork_EsoAnimation* work = GetEffectWork<CTWork_EsoAnimation>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    const HRESULT hr = DrawEffectScene([work] { return work->player.Draw(); });
    // A failed draw is logged but still answers TASK_DONE, so the animation goes on; only missing
    // work is a task error.
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"effect animation : not drawn");
    return TASK_DONE;
}
