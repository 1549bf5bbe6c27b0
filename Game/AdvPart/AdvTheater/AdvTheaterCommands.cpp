// The theater script's 40 commands. Each reads its parameters, does its effect and either steps
// on at once or leaves a wait (AdvTheaterWaits.h). A missing actor is reported and the command
// goes on without its effect; only engine failures end the theater.
#include <new>

#include "Common/Utilitys/StringUtility.h"
#include "Common/cdreader/TheaterCommandTable.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterEsoMotions.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterPlayer.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterWaits.h"
#include "Lib/app/Log.h"

namespace AdvPart {

namespace {

// The table at the end is sized by THEATER_COMMAND_COUNT, so the build stops here if the number of
// slots and the number of commands drift apart.
static_assert(THEATER_COMMAND_SLOTS == THEATER_COMMAND_COUNT);

// The message box's answer for abort, the same value as the Win32 IDABORT. The handlers turn it
// into E_ABORT; other answers let the script go on.
constexpr int kScriptAbort = 3;

// The current command's parameters: as many as its row allows, which the script checked when it
// fetched the command.
HRESULT InrRead(CAdvTheaterScript* script, CParamCtrl3* params) {
    // Setup takes the parameter records from the script's cursor, so a handler calls this once,
    // before it looks at a parameter, and passes the same object on to its helpers.
    const HRESULT hr = params->Setup(script->GetParamAccess().GetCursor().GetParamCount());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : parameters : hr=0x%08x", hr);
    return S_OK;
}

DWORD InrU32(const CParamCtrl3& params, DWORD i) {
    // The bits are kept, so a negative script number becomes a large unsigned one: -1 gives
    // 4294967295.
    return static_cast<DWORD>(params.GetInt(i));
}

float InrFloat(const CParamCtrl3& params, DWORD i, float scale = 1.0f) {
    // Scripts hold whole numbers, and a scale of 100 lets them express hundredths: 150 becomes
    // 1.5. The default scale leaves the value as it is.
    return static_cast<float>(params.GetInt(i)) / scale;
}

// Parameter i as UTF-16 (at most 1024 characters), or null when it is not a string.
const WCHAR* InrText(const CParamCtrl3& params, DWORD i, WCHAR out[CP932_TO_WIDE_CHARS]) {
    // The text is converted into the caller's buffer, so a command with several strings needs one
    // buffer for each, alive as long as the result is used.
    if (params.GetType(i) != PARAM_TYPE_STRING) return nullptr;
    const char* text = params.GetString(i);
    return text ? Cp932ToWide(out, text) : nullptr;
}

// The actor of the id, or null after the missing-actor report (E_ABORT in `hr` on the abort answer).
CAdvTheaterEso* InrActor(CAdvTheaterPlayer* player, DWORD id, HRESULT* hr) {
    *hr = S_OK;
    CAdvTheaterEso* actor = player->FindEso(id);
    // A null actor therefore has two meanings. With a success code the command goes on without its
    // effect; with a failure it has to end. Callers test `hr` first and the pointer second.
    if (!actor) *hr = TheaterReportMissingEso(id);
    return actor;
}

HRESULT InrStep(CAdvTheaterPlayer* player, bool* more) {
    return TheaterStepAndContinue(player, more);
}

// Commands 0 to 9 hold the script where it stands.
HRESULT TheaterHoldProc(CAdvTheaterPlayer*, CAdvTheaterScript*, bool*) {
    // Neither a step nor a write to `more` happens here, so the script stays on this command and
    // the caller's value of `more` stands.
    return S_OK;
}

// Parameter 0 is the actor's id, 1 to 3 are the file, component and image texts, and 4 to 6 are
// switches where anything but 0 means on. A parameter that is not a string reaches CreateEso as
// null.
HRESULT EsoCreateProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    const DWORD id = InrU32(params, 0);
    WCHAR file[CP932_TO_WIDE_CHARS], component[CP932_TO_WIDE_CHARS], image[CP932_TO_WIDE_CHARS];
    const WCHAR* fileText = InrText(params, 1, file);
    const WCHAR* componentText = InrText(params, 2, component);
    const WCHAR* imageText = InrText(params, 3, image);
    // An id in use gets the new actor.
    if (player->FindEso(id)) player->DeleteEso(id);
    hr = player->CreateEso(id, fileText, componentText, imageText, params.GetInt(4) != 0, params.GetInt(5) != 0,
                           params.GetInt(6) != 0);
    // A failed creation is returned without a step, unlike a failed scene load, which
    // SceneLoadProc only logs.
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : eso %u not created : hr=0x%08x", id, hr);
    Log(SRC_LOC, LOG_REPORT, u"theater : eso %u created from \"%s\"", id, fileText);
    return InrStep(player, more);
}

HRESULT NopProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    const HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    // The value has no effect; reading the parameters is still needed to take the command's
    // records from the script.
    params.GetInt(0);
    return InrStep(player, more);
}

HRESULT EsoDeleteProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    const HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    const DWORD id = InrU32(params, 0);
    // The lookup goes straight to the player instead of through InrActor, so deleting an id that
    // is not in use is not reported and the script simply steps on.
    if (player->FindEso(id)) player->DeleteEso(id);
    return InrStep(player, more);
}

// Commands on one actor that act at once: the effect gets the actor and the parameters.
template <class F>
HRESULT InrActorCommand(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more, F effect) {
    CParamCtrl3 params(&script->GetParamAccess());
    HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    // Parameter 0 is the actor's id in all commands that come through here. When the actor is
    // missing and the report was not answered with abort, the effect is skipped and the script
    // still steps on.
    CAdvTheaterEso* actor = InrActor(player, InrU32(params, 0), &hr);
    if (FAILED(hr)) return hr;
    if (actor) {
        hr = effect(actor, params);
        // A failing effect returns before the step, so its code reaches the caller and the script
        // is not moved on.
        if (FAILED(hr)) return hr;
    }
    return InrStep(player, more);
}

HRESULT EsoShowProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    return InrActorCommand(player, script, more, [](CAdvTheaterEso* actor, const CParamCtrl3& params) {
        actor->SetVisible(params.GetInt(1) != 0);
        return S_OK;
    });
}

HRESULT EsoPlayProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    return InrActorCommand(player, script, more, [](CAdvTheaterEso* actor, const CParamCtrl3&) {
        // The script does not wait for the animation here; a script that needs its end uses the
        // separate wait command, EsoWaitProc.
        actor->Start();
        return S_OK;
    });
}

HRESULT EsoStopProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    return InrActorCommand(player, script, more, [](CAdvTheaterEso* actor, const CParamCtrl3&) {
        actor->Stop();
        return S_OK;
    });
}

HRESULT EsoWaitProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    const HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    // The id is passed on without a lookup, so a missing actor is a matter for the wait and not
    // for this handler. The step is left to the wait too.
    return TheaterBeginEsoWait(player, script, InrU32(params, 0), more);
}

HRESULT EsoTextureReleaseProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    const HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    // Nothing is released by tag: the pool's textures are counted by the players that took them
    // and go back once the last one lets go (an actor's when it is deleted), while a tag would
    // also free what a live actor still draws or its animation will show later.
    params.GetInt(0);
    return InrStep(player, more);
}

HRESULT EsoMessageWaitProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    const HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    // As with EsoWaitProc, the wait gets the bare id and decides itself when the script moves on.
    return TheaterBeginEsoMessageWait(player, script, InrU32(params, 0), more);
}

// The motion set up from the parameters replaces the actor's, and the script waits for it (at
// once without an actor).
template <class M, class F>
HRESULT InrStartMotion(CAdvTheaterScript* script, bool* more, DWORD id, CAdvTheaterEso* actor,
                       const CParamCtrl3& params, F setup) {
    if (actor) {
        auto* motion = new (std::nothrow) M;
        if (!motion) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"theater : eso %u : no memory", id);
        // Setup runs before the motion is attached, so a motion that cannot be set up leaves the
        // actor's present one in place.
        const HRESULT hr = setup(motion, actor, params);
        if (FAILED(hr)) {
            // Until SetMotion takes it, the new motion belongs to this function and has to be
            // deleted on each way out.
            delete motion;
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : eso %u : motion not set up : hr=0x%08x", id, hr);
        }
        // From here on the motion belongs to the actor and must not be deleted here.
        actor->SetMotion(motion);
    }
    return TheaterBeginMotionWait(script, id, actor, more);
}

// The motion commands: [0] the actor, then the motion's parameters.
template <class M, class F>
HRESULT InrMotionCommand(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more, F setup) {
    CParamCtrl3 params(&script->GetParamAccess());
    HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    const DWORD id = InrU32(params, 0);
    CAdvTheaterEso* actor = InrActor(player, id, &hr);
    if (FAILED(hr)) return hr;
    // The motion's class cannot be deduced from the arguments, so each command names it. The id
    // goes along with the actor because the log lines and the wait need it even when the actor is
    // null.
    return InrStartMotion<M>(script, more, id, actor, params, setup);
}

HRESULT EsoMoveProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    return InrMotionCommand<CAdvTheaterEsoMotion_Transration>(
        player, script, more, [](auto* motion, CAdvTheaterEso* actor, const CParamCtrl3& p) {
            // Parameters 1 to 3 are taken as whole numbers, without the hundredths used for
            // scaling and rotation: 150 stays 150.0.
            return motion->Setup(actor, InrFloat(p, 1), InrFloat(p, 2), InrFloat(p, 3), InrU32(p, 4));
        });
}

HRESULT EsoScaleProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    return InrMotionCommand<CAdvTheaterEsoMotion_Scaling>(
        player, script, more, [](auto* motion, CAdvTheaterEso* actor, const CParamCtrl3& p) {
            // The two factors are given in hundredths, so 100 is 1.0 and 50 is 0.5.
            return motion->Setup(actor, InrFloat(p, 1, 100), InrFloat(p, 2, 100), InrU32(p, 3));
        });
}

HRESULT EsoRotateProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    return InrMotionCommand<CAdvTheaterEsoMotion_Rotation>(
        player, script, more, [](auto* motion, CAdvTheaterEso* actor, const CParamCtrl3& p) {
            // The three angles are in hundredths as well: 9000 reaches the motion as 90.0.
            return motion->Setup(actor, InrFloat(p, 1, 100), InrFloat(p, 2, 100), InrFloat(p, 3, 100),
                                 InrU32(p, 4));
        });
}

HRESULT EsoOpacityProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    return InrMotionCommand<CAdvTheaterEsoMotion_Opacity>(
        player, script, more, [](auto* motion, CAdvTheaterEso* actor, const CParamCtrl3& p) {
            // The first value stays signed, while the second is passed as unsigned.
            return motion->Setup(actor, static_cast<INT>(p.GetInt(1)), InrU32(p, 2));
        });
}

HRESULT EsoWalkProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    return InrMotionCommand<CAdvTheaterEsoMotion_Walking>(
        player, script, more, [](auto* motion, CAdvTheaterEso* actor, const CParamCtrl3& p) {
            // The types alternate: parameters 1, 3, 4 and 5 become floats without scaling, 2 and 6
            // stay whole unsigned numbers. The order has to match the motion's Setup.
            return motion->Setup(actor, InrFloat(p, 1), InrU32(p, 2), InrFloat(p, 3), InrFloat(p, 4),
                                 InrFloat(p, 5), InrU32(p, 6));
        });
}

// Does the steps of InrMotionCommand itself, because the preset has to be checked against the
// actor's list between finding the actor and starting the motion.
HRESULT EsoCamPresetMoveProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    const DWORD id = InrU32(params, 0), preset = InrU32(params, 1);
    CAdvTheaterEso* actor = InrActor(player, id, &hr);
    if (FAILED(hr)) return hr;
    // InrActor has already reported the missing actor. A wait without an actor ends at once, so
    // the script is not held up.
    if (!actor) return TheaterBeginMotionWait(script, id, nullptr, more);
    const INT count = actor->GetCameraPresetCount();
    // The count is tested for 0 or less before the cast, since a count of -1 would turn into
    // 4294967295 and let nearly any index through. With 3 presets the indexes 0 to 2 pass; a
    // script value of -1 is a huge unsigned number and is refused.
    if (count <= 0 || preset >= static_cast<DWORD>(count)) {
        if (LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"第２引数：eso %u にインデックス %u のカメラは存在していません。",
                            id, preset) == kScriptAbort)
            return E_ABORT;
        // Any answer but abort lets the script go on with no camera motion, and the actor keeps
        // the motion it had.
        return TheaterBeginMotionWait(script, id, nullptr, more);
    }
    // The parameters read above: a second read would take the next command's records for them.
    return InrStartMotion<CAdvTheaterEsoMotion_CamPresetMove>(
        script, more, id, actor, params, [](auto* motion, CAdvTheaterEso* target, const CParamCtrl3& p) {
            // The index is read again in signed form; the check above has already limited it to 0
            // up to the count less one.
            return motion->Setup(target, static_cast<INT>(p.GetInt(1)), p.GetInt(2) != 0, p.GetInt(3) != 0,
                                 InrU32(p, 4));
        });
}

// Goes through InrActorCommand and not InrMotionCommand, so the script steps on at once while the
// swing runs on the actor.
HRESULT EsoSwingProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    return InrActorCommand(player, script, more, [](CAdvTheaterEso* actor, const CParamCtrl3& p) {
        // Amplitude and period alternate in the script: 1, 3 and 5 are amplitudes in hundredths,
        // 2, 4 and 6 the periods belonging to them. Parameters 250 and 800 in the first pair give
        // an amplitude of 2.5 with a period of 800.
        const float amplitudes[3] = {InrFloat(p, 1, 100), InrFloat(p, 3, 100), InrFloat(p, 5, 100)};
        const DWORD periods[3] = {InrU32(p, 2), InrU32(p, 4), InrU32(p, 6)};
        auto* motion = new (std::nothrow) CAdvTheaterEsoMotion_Swing;
        if (!motion) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"theater : no memory for a swing");
        const HRESULT hr = motion->Setup(actor, amplitudes, periods);
        if (FAILED(hr)) {
            delete motion;
            return hr;
        }
        // The actor takes over the motion, and whatever motion it had before is replaced, a move
        // or a scaling included.
        actor->SetMotion(motion);
        return S_OK;
    });
}

HRESULT EsoMotionStopProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    return InrActorCommand(player, script, more, [](CAdvTheaterEso* actor, const CParamCtrl3&) {
        // Clears whichever motion the actor has, not just a swing. That is why one handler can
        // serve both swing stop commands in the table.
        actor->SetMotion(nullptr);
        return S_OK;
    });
}

HRESULT EsoRandomSwingProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    const LONG a = params.GetInt(1), b = params.GetInt(2), c = params.GetInt(3), d = params.GetInt(4);
    // Looked up without InrActor: a missing actor brings up no report here and only means that no
    // swing starts.
    CAdvTheaterEso* actor = player->FindEso(InrU32(params, 0));
    // Both pairs must be in ascending order and within range, otherwise the command steps on and
    // the actor keeps its motion. The first pair is in hundredths, so 1 to 36000 means 0.01 to
    // 360.0. With 100 and 500 the swing gets 1.0 and 5.0; with 500 and 100 it does not start.
    if (actor && 1 <= a && a <= b && b <= 36000 && 1 <= c && c <= d && d <= 30000) {
        auto* motion = new (std::nothrow) CAdvTheaterEsoMotion_RandomSwing;
        if (!motion) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"theater : no memory for a swing");
        hr = motion->Setup(actor, static_cast<float>(a) / 100, static_cast<float>(b) / 100, static_cast<DWORD>(c),
                           static_cast<DWORD>(d));
        if (FAILED(hr)) {
            delete motion;
            return hr;
        }
        actor->SetMotion(motion);
    }
    return InrStep(player, more);
}

HRESULT EsoRollingSwapProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    const HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    // Both actor ids are passed on unresolved, followed by two switches and a number. The swap
    // leads to a wait of its own, so there is no step here.
    return TheaterBeginRollingSwap(player, script, InrU32(params, 0), InrU32(params, 1), params.GetInt(2) != 0,
                                   params.GetInt(3) != 0, InrU32(params, 4), more);
}

// 29 to 32: their numbers are read and nothing acts on them.
HRESULT NotImplementedProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    const HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    if (LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"このコマンドは実装されていません。") == kScriptAbort)
        return E_ABORT;
    return InrStep(player, more);
}

HRESULT SceneLoadProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    WCHAR name[CP932_TO_WIDE_CHARS];
    const WCHAR* text = InrText(params, 0, name);
    // A first parameter that is not a string arrives as null. The result only decides about the
    // log line below, and the script steps on either way.
    hr = player->LoadScene(text, params.GetInt(1) != 0);
    // A stage that does not load costs the stage only: the actors play on without it.
    if (FAILED(hr))
        Log(SRC_LOC, LOG_ERROR, u"theater : scene \"%s\" not loaded, the stage goes on without it : hr=0x%08x",
            text ? text : u"", hr);
    return InrStep(player, more);
}

HRESULT SceneLoadWaitProc(CAdvTheaterPlayer*, CAdvTheaterScript* script, bool* more) {
    // This command takes no parameters, so nothing is read from the script before the wait begins.
    return TheaterBeginSceneLoadWait(script, more);
}

HRESULT SceneShowProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    const HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    player->ShowScene(params.GetInt(0) != 0);
    return InrStep(player, more);
}

HRESULT SceneUnloadProc(CAdvTheaterPlayer* player, CAdvTheaterScript*, bool* more) {
    // There are no parameters here either; the script steps on directly after the call.
    player->UnloadScene();
    return InrStep(player, more);
}

HRESULT AnchorProc(CAdvTheaterPlayer*, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    const HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    const DWORD id = InrU32(params, 0);
    // The number 0 is reserved because IsAnchorReached takes it as a question for any anchor. The
    // box appears only for 0, and an answer other than abort continues with the number as given.
    if (id == 0 &&
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"第１引数：アンカー番号に 0 を指定できません。") == kScriptAbort)
        return E_ABORT;
    return TheaterBeginAnchor(script, id, more);
}

HRESULT WaitProc(CAdvTheaterPlayer*, CAdvTheaterScript* script, bool* more) {
    CParamCtrl3 params(&script->GetParamAccess());
    const HRESULT hr = InrRead(script, &params);
    if (FAILED(hr)) return hr;
    // The number goes to the wait as it stands, and the wait moves the script on when it is over.
    return TheaterBeginWait(script, InrU32(params, 0), more);
}

// One handler for each command number, indexed directly by the number. Entries start as null, so a
// command added to the enumeration also needs its line here before a script may use it.
struct STheaterCommands {
    TheaterCommandHandler table[THEATER_COMMAND_COUNT] = {};
    STheaterCommands() {
        // The first ten numbers share the holding handler, so a script that comes to one of them
        // stays there.
        for (DWORD id = 0; id < 10; ++id) table[id] = TheaterHoldProc;
        table[TCMD_ESO_CREATE] = EsoCreateProc;
        table[TCMD_NOP] = NopProc;
        table[TCMD_ESO_DELETE] = EsoDeleteProc;
        table[TCMD_ESO_SHOW] = EsoShowProc;
        table[TCMD_ESO_PLAY] = EsoPlayProc;
        table[TCMD_ESO_STOP] = EsoStopProc;
        table[TCMD_ESO_WAIT] = EsoWaitProc;
        table[TCMD_ESO_TEXTURE_RELEASE] = EsoTextureReleaseProc;
        table[TCMD_ESO_MESSAGE_WAIT] = EsoMessageWaitProc;
        table[TCMD_ESO_MOVE] = EsoMoveProc;
        table[TCMD_ESO_SCALE] = EsoScaleProc;
        table[TCMD_ESO_ROTATE] = EsoRotateProc;
        table[TCMD_ESO_OPACITY] = EsoOpacityProc;
        table[TCMD_ESO_WALK] = EsoWalkProc;
        table[TCMD_ESO_SWING] = EsoSwingProc;
        table[TCMD_ESO_SWING_STOP] = EsoMotionStopProc;
        table[TCMD_ESO_RANDOM_SWING] = EsoRandomSwingProc;
        table[TCMD_ESO_RANDOM_SWING_STOP] = EsoMotionStopProc;
        table[TCMD_ESO_ROLLING_SWAP] = EsoRollingSwapProc;
        table[TCMD_UNIMPLEMENTED29] = NotImplementedProc;
        table[TCMD_UNIMPLEMENTED30] = NotImplementedProc;
        table[TCMD_UNIMPLEMENTED31] = NotImplementedProc;
        table[TCMD_UNIMPLEMENTED32] = NotImplementedProc;
        table[TCMD_ESO_CAM_PRESET_MOVE] = EsoCamPresetMoveProc;
        table[TCMD_SCENE_LOAD] = SceneLoadProc;
        table[TCMD_SCENE_LOAD_WAIT] = SceneLoadWaitProc;
        table[TCMD_SCENE_SHOW] = SceneShowProc;
        table[TCMD_SCENE_UNLOAD] = SceneUnloadProc;
        table[TCMD_ANCHOR] = AnchorProc;
        table[TCMD_WAIT] = WaitProc;
    }
};

}  // namespace

const TheaterCommandHandler* GetTheaterCommandTable() {
    // Built on the first call and kept until the program ends, so the pointer stays valid and
    // callers may hold on to it. The language guarantees that the construction runs once.
    static const STheaterCommands commands;
    return commands.table;
}

}  // namespace AdvPart
