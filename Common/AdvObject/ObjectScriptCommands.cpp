/*
 * Turns script calls on screen objects into calls on the objects held by g_AdvObjectManager. A
 * handler reads its integer parameters by position: [0] the type, [1] the local id, then its own
 * values. The plain setters go through InrApply, which finds the targets and marks each as moved
 * after the change. Moves and fades work on a single object and put a key-frame motion module on
 * it. The two waits store a work record and a frame function on the scenario task; that function
 * runs again frame by frame until it steps the script. SetObjectScriptCommands must fill the
 * command table before a script can reach these handlers.
 */
#include "Common/AdvObject/ObjectScriptCommands.h"

#include <new>
#include <vector>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/AdvObject/KeyFrameMotionModule.h"
#include "Common/AdvObject/ObjectCommandHelpers.h"
#include "Common/ScenarioControl/ScriptCommand.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Platform/win/MessageBox.h"

using namespace AdvObject;

namespace {

// Goes to the log and is not returned: InrCheckMotionIds logs with it, and the command that asked
// still returns S_OK.
constexpr HRESULT E_BAD_SCRIPT_DATA = MakeHr(0x8007000D);

// The type and local id every object command starts with.
struct STarget {
    DWORD type;
    DWORD localId;
};

// The type is cut to its low byte, so a script value of 0x102 selects type 2. The local id is
// taken whole, so a negative one becomes a very large unsigned number.
STarget InrTarget(const CParamCtrl3& params) {
    return {static_cast<DWORD>(params.GetInt(0)) & 0xFF, static_cast<DWORD>(params.GetInt(1))};
}

// Applies `apply` to the one object of the local id (a missing one is reported and passed over)
// or, for local id 0, to every object of the type's range in id order.
template <class F>
HRESULT InrForEachTarget(const WCHAR* caption, STarget target, F apply) {
    CManager& manager = g_AdvObjectManager;
    if (target.localId != 0) {
        const DWORD id = MakeObjectId(target.type, target.localId);
        // A type and local id that have no object id give OBJECT_ID_NONE, which is treated as a
        // missing object without asking the manager.
        CObject* object = id == OBJECT_ID_NONE ? nullptr : manager.FindObject(id);
        if (!object) {
            ReportObjectMissing(caption, id, target.type, target.localId);
            return S_OK;
        }
        return apply(object);
    }
    // The range is half open: `first` belongs to the type, `end` does not.
    DWORD first = 0, end = 0;
    if (!GetObjectIdRange(target.type, &first, &end))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %s of type %u", caption, target.type);
    // Taken first: an effect may end objects.
    std::vector<CObject*> objects;
    const std::vector<CObject*>& all = manager.GetObjects();
    // The walk stops at the first id at or past `end`, so it relies on the manager's list being
    // sorted by id.
    for (size_t i = manager.FindFirstObjectInRange(first, end); i < all.size() && all[i]->GetId() < end; ++i)
        objects.push_back(all[i]);
    for (CObject* object : objects) {
        const HRESULT hr = apply(object);
        // The first failure ends the walk. Objects handled before it keep their change, and those
        // after it are not touched.
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// The setters' end: `effect` changes each target of the read command (marked as moved).
template <class F>
HRESULT InrApply(const WCHAR* caption, const CParamCtrl3& params, F effect) {
    return InrForEachTarget(caption, InrTarget(params), [&](CObject* object) {
        // The mark is set even when the effect fails, because an effect can change the object
        // first: ObjectImage has already set the image and the pattern when its load returns an
        // error.
        const HRESULT result = effect(object, params);
        object->MarkPlacementChanged();
        return result;
    });
}

// For setters whose values need no check beforehand. Those that must refuse a bad value before the
// first object is touched, such as ObjectAlign, read it themselves and call InrApply.
template <class F>
HRESULT InrSetter(CScriptCall& call, const WCHAR* caption, F effect) {
    return InrApply(caption, call.Params(), effect);
}

// A setter of two values, [3] and [4], which [2] adds to the current ones.
HRESULT InrPairSetter(CScriptCall& call, const WCHAR* caption, POINT (CObject::*get)() const,
                      void (CObject::*set)(INT, INT)) {
    return InrSetter(call, caption, [get, set](CObject* object, const CParamCtrl3& params) {
        // The base is read per object, so a relative command on a whole type shifts each one from
        // its own place. With [3]=5 and [4]=-5, objects at (10, 20) and (50, 60) go to (15, 15)
        // and (55, 55); with [2]=0 both land on (5, -5).
        const POINT base = params.GetInt(2) != 0 ? (object->*get)() : POINT{0, 0};
        (object->*set)(base.x + params.GetInt(3), base.y + params.GetInt(4));
        return S_OK;
    });
}

// The key and type checks of the motion commands: false (logged) when the command only steps.
bool InrCheckMotionIds(const WCHAR* caption, STarget target, DWORD motionId) {
    // The first failed check picks the message, and a null text at the end means that all passed.
    // Unlike the setters, the motion commands refuse local id 0, since a motion belongs to one
    // object.
    const WCHAR* text = nullptr;
    DWORD first = 0, end = 0;
    if (target.localId == 0)
        text = u"ID の指定が不正です。";
    else if (target.type > OBJECT_TYPE_ENVIRONMENT)
        text = u"Type の指定が不正です。";
    else if (motionId == 0 || motionId > OBJECT_MOTION_ID_MAX)
        text = u"MotionID の指定が不正です。";
    else if (GetObjectIdRange(target.type, &first, &end)) {
        // A local id too large for its type gives an object id outside the type's range. A type
        // without a range passes here and is left to the caller's object look-up.
        const DWORD id = MakeObjectId(target.type, target.localId);
        if (id < first || id >= end) text = u"Type と ID の組み合わせが不正です。";
    }
    if (!text) return true;
    LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, caption, text);
    // The message box carries the reason, this line the three numbers needed to find the faulty
    // script call.
    LogHr(E_BAD_SCRIPT_DATA, SRC_LOC, LOG_ERROR, u"error : type %u, id %u, motion %u", target.type, target.localId,
          motionId);
    return false;
}

// A two-key-frame motion of one channel under motion id + 10; a running one there ends first.
HRESULT InrStartMotion(CObject* object, DWORD key, const SMotionKeyFrame& end, DWORD options) {
    // A finished module is removed at its owner's next update, new key frames and all: the motion
    // that ran there (ended first) goes, and the new one starts on a module of its own.
    if (CModule* previous = object->FindModule(key); previous && previous->GetKind() == MODULE_KIND_KEYFRAME_MOTION) {
        if (previous->IsRunning()) previous->Finish();
        object->RemoveAndReleaseModule(key);
    }
    // A module of another kind under this key was not removed above, so ReplaceObjectModule is
    // what deals with it.
    CModule* motion = ReplaceObjectModule(&g_AdvObjectManager, object, key, MODULE_KIND_KEYFRAME_MOTION, 0);
    if (!motion) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"", u"モジュールの作成に失敗しました。\n");
        return E_FAIL;
    }
    // The first frame keeps its default values and the second carries time, target and
    // interpolation. The array lives in this stack frame and params.keys points at it, so the
    // module can read the frames through that pointer only until this function returns.
    SMotionKeyFrame keys[2] = {{}, end};
    SKeyFrameMotionParams params{};
    params.count = 2;
    params.options = options;
    params.keys = keys;
    // The motion starts only once its parameters are accepted; a refusal, which is a plain false,
    // becomes E_FAIL so that both failures share one path.
    HRESULT hr = motion->SetParams(&params, sizeof params) ? motion->Start() : E_FAIL;
    if (FAILED(hr)) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"", u"モジュール初期化に失敗しました。\n");
        return hr;
    }
    return S_OK;
}

// ObjectMove (`Move`) or ObjectFade.
template <bool Move>
HRESULT ScriptObjectMotionProc(CScriptCall& call) {
    const WCHAR* caption = Move ? u"script ObjectMove" : u"script ObjectFade";
    // [2] is the motion id, [3] the time and [4] the relative flag. A move then reads the target
    // position from [5] and [6], a fade the opacity from [5].
    const CParamCtrl3& params = call.Params();
    const STarget target = InrTarget(params);
    // A negative motion id becomes a huge unsigned number here and is refused by the upper bound
    // in InrCheckMotionIds.
    const DWORD motionId = static_cast<DWORD>(params.GetInt(2));
    if (!InrCheckMotionIds(caption, target, motionId)) return S_OK;
    const DWORD id = MakeObjectId(target.type, target.localId);
    CObject* object = g_AdvObjectManager.FindObject(id);
    if (!object) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, caption,
                        u"id=%u (type=%u, local-id=%u) の AdvObject は存在していません。\nスクリプトを無視します。\n", id,
                        target.type, target.localId);
        return S_OK;
    }
    const DWORD time = static_cast<DWORD>(params.GetInt(3));
    SMotionKeyFrame end{};
    // Time 0 becomes 1, so that the end frame does not share its time with the start frame and the
    // motion keeps a span to run over.
    end.time = time == 0 ? 1 : time;
    DWORD options = params.GetInt(4) != 0 ? MOTION_RELATIVE : 0;
    if (Move) {
        end.x = params.GetInt(5);
        end.y = params.GetInt(6);
        end.positionInterp = MOTION_LINEAR;
        options |= MOTION_POSITION;
    } else {
        // A negative amount keeps its 16-bit pattern in the unsigned field: -64 is stored as
        // 0xFFC0.
        end.opacity = static_cast<WORD>(static_cast<SHORT>(params.GetInt(5)));
        end.opacityInterp = MOTION_LINEAR;
        options |= MOTION_OPACITY;
    }
    // The motion id picks the module key, so different ids run side by side: a move with id 1 sits
    // under key 11 and a fade with id 2 under key 12. A second command with the same id replaces
    // the first, even if one moves and the other fades.
    const HRESULT hr = InrStartMotion(object, motionId + OBJECT_MOTION_KEY_BASE, end, options);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"モーション追加/停止失敗。: id=%u (type=%u, local-id=%u)\n", id, target.type,
                     target.localId);
    return S_OK;
}

// Bit 0 of the option tells whether screen effects are on. It is asked for at each call and not
// kept, so a waiting command follows the option from frame to frame.
bool InrScreenEffectsOff() {
    return (g_SystemInf.GetScreenEffect(false) & 1) == 0;
}

HRESULT ScriptObjectCreateProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    const STarget target = InrTarget(params);
    // Local id 0 means the whole type in the setters, so it cannot name a single new object. This
    // fails the command, where a missing target would let the script go on.
    if (target.localId == 0) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"script ObjectCreate",
                  u"id=0 を指定してオブジェクトを作成することはできません。\n");
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    // An unknown type has no id: an object made under the no-id value could never be found again.
    const DWORD id = MakeObjectId(target.type, target.localId);
    if (id == OBJECT_ID_NONE) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : object type %u", target.type);
    const std::u16string name = ScriptObjectName(target.type, target.localId);
    const DWORD layer = ScriptLayerBits(static_cast<DWORD>(params.GetInt(2)), 2);
    CObject* object = g_AdvObjectManager.CreateObject(id, static_cast<DWORD>(params.GetInt(3)),
                                                      layer | OBJECT_FLAG_REUSE, name.c_str());
    if (!object) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : object %u", id);
    // An object that already existed under this id may still carry modules and a picture from
    // earlier commands. Both are cleared before the new values go in, so an old motion cannot go
    // on changing them.
    object->RemoveAllModules();
    object->SetImage(IMAGE_ID_NONE, false);
    // Sizes are cut to unsigned and positions to signed 16 bits, so a position of 40000 wraps to
    // -25536.
    object->SetSize(static_cast<WORD>(params.GetInt(6)), static_cast<WORD>(params.GetInt(7)));
    object->SetPosition(static_cast<SHORT>(params.GetInt(4)), static_cast<SHORT>(params.GetInt(5)));
    object->SetBlendMode(static_cast<BYTE>(params.GetInt(8)));
    object->SetOpacity(static_cast<WORD>(params.GetInt(9)));
    object->SetColor(static_cast<COLORREF>(params.GetInt(10)));
    object->SetShow(params.GetInt(11) != 0);
    const HRESULT hr = object->LoadImage();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u", id);
    return S_OK;
}

HRESULT ScriptObjectDeleteProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    const STarget target = InrTarget(params);
    // A missing object has nothing to delete, so it is passed over silently here; InrForEachTarget
    // would report it.
    if (target.localId != 0 && !g_AdvObjectManager.FindObject(MakeObjectId(target.type, target.localId)))
        return S_OK;
    // Uses InrForEachTarget and not InrApply, because InrApply marks the object as moved after the
    // effect, and by then the object is deleted.
    return InrForEachTarget(u"script ObjectDelete", target, [&](CObject* object) {
        const DWORD id = object->GetId();
        if (g_AdvObjectManager.DeleteObjectById(id)) return S_OK;
        DWORD first = 0, end = 0;
        // With local id 0 the message still names the single object: its local id is worked out as
        // the distance from the range start, so id 1007 in a range from 1000 is shown as 7.
        GetObjectIdRange(target.type, &first, &end);
        Log(SRC_LOC, LOG_ERROR, u"error");
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"script ObjectDelete", u"オブジェクト %u( %u, %u ) の削除に失敗しました。",
                  id, target.type, target.localId != 0 ? target.localId : id - first);
        // A failed delete is reported but does not fail the command, so the other objects of the
        // type still get their turn.
        return S_OK;
    });
}

HRESULT ScriptObjectShowProc(CScriptCall& call) {
    return InrSetter(call, u"script ObjectShow", [](CObject* object, const CParamCtrl3& params) {
        // Passes the flag that ObjectImageLoadWait sets for a blocking wait, so the picture load
        // is settled before the visibility changes. If the load failed, SetShow is not reached and
        // the object stays as it was, for hiding as well as showing.
        const HRESULT hr = object->CheckImageLoad(true);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u", object->GetId());
        object->SetShow(params.GetInt(2) != 0);
        return S_OK;
    });
}

HRESULT ScriptObjectAlignProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    // As unsigned numbers, negative alignments also fail the check against 2. The check comes
    // before the targets are looked up, so a bad value changes no object.
    const DWORD horizontal = static_cast<DWORD>(params.GetInt(2));
    const DWORD vertical = static_cast<DWORD>(params.GetInt(3));
    if (horizontal > 2 || vertical > 2)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : alignment %u, %u", horizontal, vertical);
    const DWORD bits = VAlignToDrawTextFlags(vertical) | HAlignToDrawTextFlags(horizontal);
    return InrApply(u"script ObjectAlign", params, [bits](CObject* object, const CParamCtrl3&) {
        object->SetAlign(bits);
        return S_OK;
    });
}

HRESULT ScriptObjectOffsetProc(CScriptCall& call) {
    return InrPairSetter(call, u"script ObjectOffset", &CObject::GetAnchorOffset, &CObject::SetAnchorOffset);
}

HRESULT ScriptObjectPositionProc(CScriptCall& call) {
    return InrPairSetter(call, u"script ObjectPosition", &CObject::GetPosition, &CObject::SetPosition);
}

HRESULT ScriptObjectScaleProc(CScriptCall& call) {
    return InrPairSetter(call, u"script ObjectScale", &CObject::GetScale, &CObject::SetScale);
}

HRESULT ScriptObjectRotationProc(CScriptCall& call) {
    return InrSetter(call, u"script ObjectRotation", [](CObject* object, const CParamCtrl3& params) {
        const LONG base = params.GetInt(2) != 0 ? object->GetRotation() : 0;
        // The remainder keeps the sign of the sum and lies between -3599 and 3599, which fits a
        // SHORT. A base of 3500 plus 200 gives 100, while 0 plus -100 stays -100.
        object->SetRotation(static_cast<SHORT>((base + params.GetInt(3)) % 3600));
        return S_OK;
    });
}

HRESULT ScriptObjectOpacityProc(CScriptCall& call) {
    constexpr const WCHAR* kCaption = u"script ObjectOpacity";
    const CParamCtrl3& params = call.Params();
    // Mode 0 sets the opacity, mode 1 adds to the current one. Another mode is reported and no
    // object changes.
    const LONG mode = params.GetInt(2);
    if (mode != 0 && mode != 1) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, kCaption, u"値の指定方法が不正です。");
        return S_OK;
    }
    LONG value = static_cast<SHORT>(params.GetInt(3));
    // A value out of range is reported, then limited and still applied: in mode 0, -5 becomes 0
    // and 300 becomes 256. A negative value is valid in mode 1, where it lowers the opacity.
    if ((mode == 0 && value < 0) || value > 256) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, kCaption, u"不透明度の指定が不正です。");
        value = value < 0 ? 0 : 256;
    }
    return InrApply(kCaption, params, [mode, value](CObject* object, const CParamCtrl3&) {
        const LONG sum = mode == 1 ? object->GetOpacity() + value : value;
        // The stored opacity stays within 0 to 255. The accepted 256 therefore ends as 255; in
        // mode 1, 200 plus 100 gives 255 and 50 minus 80 gives 0.
        object->SetOpacity(sum < 0 ? 0 : sum > 255 ? 255 : sum);
        return S_OK;
    });
}

HRESULT ScriptObjectColorProc(CScriptCall& call) {
    return InrSetter(call, u"script ObjectColor", [](CObject* object, const CParamCtrl3& params) {
        object->SetColor(static_cast<COLORREF>(params.GetInt(2)));
        return S_OK;
    });
}

HRESULT ScriptObjectBlendProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    // The value is cut to a byte before the check, so 257 is read as blend mode 1.
    // OBJECT_MAX_BLEND itself is already out of range.
    const BYTE blend = static_cast<BYTE>(params.GetInt(2));
    if (blend >= OBJECT_MAX_BLEND) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : blend mode %u", blend);
    return InrApply(u"script ObjectBlend", params, [blend](CObject* object, const CParamCtrl3&) {
        object->SetBlendMode(blend);
        return S_OK;
    });
}

HRESULT ScriptObjectImageProc(CScriptCall& call) {
    constexpr const WCHAR* kCaption = u"script ObjectImage";
    const CParamCtrl3& params = call.Params();
    const INT bank = static_cast<BYTE>(params.GetInt(2));
    INT index = params.GetInt(3);
    // Scripts count the pictures of banks 1 and 2 from 1, the image ids from 0. Index 0 has to be
    // refused, since taking one off would give the last id of the bank before.
    if (bank == 1 || bank == 2) {
        if (index == 0) {
            LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, kCaption,
                      u"画像バンク「bg」と「bustup」は画像インデックスに 0 を指定することはできません。");
            return S_OK;
        }
        --index;
    }
    // Each bank covers IMAGE_ID_BANK_SIZE ids in a row. Bank 0 with index 5 is image 5; bank 2
    // with index 5 is 2 * IMAGE_ID_BANK_SIZE + 4.
    const INT imageId = bank * IMAGE_ID_BANK_SIZE + index;
    return InrApply(kCaption, params, [imageId](CObject* object, const CParamCtrl3& params) {
        // Image and pattern are both set before the load is started, so LoadImage works with the
        // new pair.
        object->SetImage(imageId, false);
        object->SetPattern(static_cast<BYTE>(params.GetInt(4)));
        const HRESULT result = object->LoadImage();
        if (FAILED(result)) return LogHr(result, SRC_LOC, LOG_ERROR, u"error : object %u", object->GetId());
        return S_OK;
    });
}

HRESULT ScriptObjectPatternProc(CScriptCall& call) {
    return InrSetter(call, u"script ObjectPattern", [](CObject* object, const CParamCtrl3& params) {
        // Only the low byte is kept, so pattern 300 becomes 44.
        object->SetPattern(static_cast<BYTE>(params.GetInt(2)));
        return S_OK;
    });
}

HRESULT ScriptObjectImageLoadWaitProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    const STarget target = InrTarget(params);
    // A missing object is reported once here and the wait is set up all the same. The frame
    // function takes a missing object as loaded and steps the script without a second report.
    if (target.localId != 0 && !g_AdvObjectManager.FindObject(MakeObjectId(target.type, target.localId)))
        ReportObjectMissing(u"script ObjectImageLoadWait", MakeObjectId(target.type, target.localId), target.type,
                            target.localId);
    auto* wait = new (std::nothrow) CQavWork_ObjectImageLoadWait();
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    // InrTarget has already cut the type to its low byte, so the narrower field loses nothing.
    wait->type = static_cast<BYTE>(target.type);
    wait->localId = target.localId;
    wait->blocking = params.GetInt(2) != 0;
    call.Work()->SetWork(wait);
    call.Work()->SetFrameHandler(ScriptObjectImageLoadWaitFrameProc, nullptr);
    // The first check runs in this same frame, so a script whose pictures are already loaded is
    // not held up for a frame.
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

HRESULT ScriptObjectMoveWaitProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    CTWork_Scenario* work = call.Work();
    const STarget target = InrTarget(params);
    const DWORD motionId = static_cast<DWORD>(params.GetInt(2));
    // The result is kept and not acted on at once: the work record is stored in either case, and
    // the test further down decides whether there is anything to wait for.
    const bool valid = InrCheckMotionIds(u"script ObjectMoveWait", target, motionId);
    const DWORD id = MakeObjectId(target.type, target.localId);
    const DWORD key = motionId + OBJECT_MOTION_KEY_BASE;
    CObject* object = g_AdvObjectManager.FindObject(id);
    CModule* motion = object ? object->FindModule(key) : nullptr;
    auto* wait = new (std::nothrow) CQavWork_ObjectMoveWait();
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    wait->objectId = id;
    wait->moduleKey = key;
    wait->finishOnInput = params.GetInt(3) != 0;
    work->SetWork(wait);
    // After bad ids, or without the object or its motion, no frame function is set and the script
    // goes on. Unlike in ObjectMove, a missing object is not reported, as its motion simply counts
    // as over.
    if (!valid || !motion) return S_OK;
    work->SetFrameHandler(ScriptObjectMoveWaitFrameProc, nullptr);
    // Skipping or without screen effects the wait finishes the motion in this frame.
    call.Then(IsScenarioSkipping() || InrScreenEffectsOff() ? EScriptNext::Jumped : EScriptNext::Wait);
    return S_OK;
}

}  // namespace

HRESULT ScriptObjectImageLoadWaitFrameProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CQavWork_ObjectImageLoadWait* wait = nullptr;
    HRESULT hr = GetScriptCommandWork(work->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    bool loading = false;
    const STarget target{wait->type, wait->localId};
    // Runs for each target in each frame, also after one was found loading, so that a failed load
    // of a later object still comes out.
    const auto check = [&](CObject* object) {
        const HRESULT result = object->CheckImageLoad(wait->blocking);
        if (FAILED(result)) return LogHr(result, SRC_LOC, LOG_ERROR, u"error : object %u", object->GetId());
        loading = loading || object->IsLoading();
        return S_OK;
    };
    // A single object is looked up directly, because InrForEachTarget would report a missing one.
    // An object deleted during the wait counts as loaded.
    if (target.localId != 0) {
        CObject* object = g_AdvObjectManager.FindObject(MakeObjectId(target.type, target.localId));
        hr = object ? check(object) : S_OK;
    } else {
        hr = InrForEachTarget(u"script ObjectImageLoadWait", target, check);
    }
    if (FAILED(hr)) return hr;
    // Returning without a step leaves the frame function in place, and the check runs again in the
    // next frame.
    if (loading) return S_OK;
    return StepScriptAndContinue(task, more);
}

HRESULT ScriptObjectMoveWaitFrameProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CQavWork_ObjectMoveWait* wait = nullptr;
    const HRESULT hr = GetScriptCommandWork(work->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    bool finishNow = InrScreenEffectsOff();
    // Input and skipping cut the motion short only if the command asked for it with [3].
    // Switched-off screen effects do so in either case.
    if (wait->finishOnInput) finishNow = finishNow || IsInterruptInput() || IsScenarioSkipping();
    CObject* object = g_AdvObjectManager.FindObject(wait->objectId);
    // Object and module are looked up again by id and key in each frame and no pointer is kept,
    // since other code may remove either between frames. If one is gone, the wait is over.
    if (CModule* motion = object ? object->FindModule(wait->moduleKey) : nullptr) {
        if (motion->IsRunning() && !finishNow) return S_OK;
        // Reached by a motion that has stopped by itself as well as by one being cut short, so
        // both leave through Finish before the script steps on.
        motion->Finish();
    }
    return StepScriptAndContinue(task, more);
}

void SetObjectScriptCommands(ScriptCommandHandler* table, DWORD count) {
    // A new handler needs an entry here to be reachable from a script. The motion commands and the
    // motion wait leave out SCRIPT_NO_INTERRUPT_CHECK, unlike the rest.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_OBJECT_CREATE, ScriptCommand<ScriptObjectCreateProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_DELETE, ScriptCommand<ScriptObjectDeleteProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_SHOW, ScriptCommand<ScriptObjectShowProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_ALIGN, ScriptCommand<ScriptObjectAlignProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_OFFSET, ScriptCommand<ScriptObjectOffsetProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_POSITION, ScriptCommand<ScriptObjectPositionProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_SCALE, ScriptCommand<ScriptObjectScaleProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_ROTATION, ScriptCommand<ScriptObjectRotationProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_OPACITY, ScriptCommand<ScriptObjectOpacityProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_COLOR, ScriptCommand<ScriptObjectColorProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_BLEND, ScriptCommand<ScriptObjectBlendProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_IMAGE, ScriptCommand<ScriptObjectImageProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_PATTERN, ScriptCommand<ScriptObjectPatternProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_IMAGE_LOAD_WAIT,
         ScriptCommand<ScriptObjectImageLoadWaitProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_OBJECT_MOVE, ScriptCommand<ScriptObjectMotionProc<true>>},
        {SCMD_OBJECT_FADE, ScriptCommand<ScriptObjectMotionProc<false>>},
        {SCMD_OBJECT_MOVE_WAIT, ScriptCommand<ScriptObjectMoveWaitProc>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
