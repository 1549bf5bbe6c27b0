/*
 * Runs the scripts that move, turn and scale a placed object and builds its matrix from the
 * result. The command table pairs a script word with a start function, which as a rule fills the
 * runner's ramps, sets a step function for later updates and runs it once itself. Commands leave
 * the stored transform alone and work on the added vectors, which the three runners share. A read
 * resets this state and starts the runners, UpdateMotion advances them, and GetMatrix sums current
 * and added values.
 */
#include "Common/vgs/VGSObject.h"

#include <algorithm>

#include "Common/vgs/VGSMesh.h"

namespace {

// Pi / 180: 180 degrees times this is about 3.14159 radians.
constexpr float kDegree = 0.017453292f;

CVGSObject* ObjectOf(void* owner) {
    return static_cast<CVGSObject*>(owner);
}

// The command's timer: a finished one answers 3 and hands on what it overran by.
DWORD StepTimer(SMotionRunner* runner, INT ms) {
    // The timer runs beside the value ramps and alone decides when a timed command ends. With a
    // duration of 100 ms and 116 ms elapsed, carry becomes 16.
    SFloatRamp& timer = runner->work.timer;
    if (timer.Step(ms)) return MOTION_RUNNING;
    runner->carry = std::max(0, timer.elapsed - timer.duration);
    return MOTION_FINISHED;
}

void SetupTimer(SMotionRunner* runner) {
    runner->work.timer.Setup(MotionDurationMs(MotionRecordOf(runner)), 0, 1, 0);
}

D3DXVECTOR3* AddedPart(CVGSObject* object, DWORD which) {
    return which == 0 ? &object->m_AddPosition : which == 1 ? &object->m_AddRotation : &object->m_AddScale;
}

DWORD WaitStep(void*, INT ms, SMotionRunner* runner) {
    return StepTimer(runner, ms);
}

DWORD WaitStart(void* owner, INT ms, SMotionRunner* runner) {
    SetupTimer(runner);
    // The start call also runs the first step with the same ms, so the frame that starts a command
    // already counts towards its duration.
    runner->step = WaitStep;
    return WaitStep(owner, ms, runner);
}

// "move" and "scale": each ramp's change since the last frame is added.
template <DWORD Which>
DWORD ChangeStep(void* owner, INT ms, SMotionRunner* runner) {
    SMotionWork& work = runner->work;
    work.a.Step(ms);
    work.b.Step(ms);
    work.c.Step(ms);
    D3DXVECTOR3* added = AddedPart(ObjectOf(owner), Which);
    // Adding differences instead of the ramp's value lets several runners move the same vector at
    // once. A ramp going 0, 4, 10 adds 4, then 6, and so 10 in total.
    added->x += work.a.current - work.a.previous;
    added->y += work.b.current - work.b.previous;
    added->z += work.c.current - work.c.previous;
    // The timer comes last, so the ramps' change in the final frame is added before the command
    // ends.
    return StepTimer(runner, ms);
}

template <DWORD Which>
DWORD ChangeStart(void* owner, INT ms, SMotionRunner* runner) {
    const SMotionRecord& record = MotionRecordOf(runner);
    const INT duration = MotionDurationMs(record);
    const INT mode = MotionAccelMode(record.param0);
    SetupTimer(runner);
    runner->work.a.Setup(duration, 0, record.param2, mode);
    runner->work.b.Setup(duration, 0, record.param3, mode);
    runner->work.c.Setup(duration, 0, record.param4, mode);
    runner->step = ChangeStep<Which>;
    return ChangeStep<Which>(owner, ms, runner);
}

// "rotate": the ramps run from the added rotation at the start and set it each frame.
DWORD RotateStep(void* owner, INT ms, SMotionRunner* runner) {
    SMotionWork& work = runner->work;
    work.a.Step(ms);
    work.b.Step(ms);
    work.c.Step(ms);
    // The vector is overwritten, not added to: while this command runs it decides the whole added
    // rotation, replacing what another runner put there since the last frame.
    ObjectOf(owner)->m_AddRotation = D3DXVECTOR3(work.a.current, work.b.current, work.c.current);
    return StepTimer(runner, ms);
}

DWORD RotateStart(void* owner, INT ms, SMotionRunner* runner) {
    const SMotionRecord& record = MotionRecordOf(runner);
    const INT duration = MotionDurationMs(record);
    const INT mode = MotionAccelMode(record.param0);
    // Taken once at the start: with 30 already added and param2 = 90, x runs from 30 to 120.
    const D3DXVECTOR3 from = ObjectOf(owner)->m_AddRotation;
    SetupTimer(runner);
    runner->work.a.Setup(duration, from.x, from.x + record.param2, mode);
    runner->work.b.Setup(duration, from.y, from.y + record.param3, mode);
    runner->work.c.Setup(duration, from.z, from.z + record.param4, mode);
    runner->step = RotateStep;
    return RotateStep(owner, ms, runner);
}

// "moveStep", "rotateStep", "scaleStep": at most one step an update.
template <DWORD Which>
DWORD StepStep(void* owner, INT ms, SMotionRunner* runner) {
    const SMotionRecord& record = MotionRecordOf(runner);
    // work.a is the step clock here, not a value ramp, and param2 to param4 are amounts per step,
    // not totals.
    if (MotionStepDue(&runner->work.a, MotionStepMs(record), ms)) {
        D3DXVECTOR3* added = AddedPart(ObjectOf(owner), Which);
        added->x += record.param2;
        added->y += record.param3;
        added->z += record.param4;
    }
    return StepTimer(runner, ms);
}

template <DWORD Which>
DWORD StepStart(void* owner, INT ms, SMotionRunner* runner) {
    SetupTimer(runner);
    runner->work.a.Setup(MotionStepMs(MotionRecordOf(runner)), 0, 1, 0);
    runner->step = StepStep<Which>;
    return StepStep<Which>(owner, ms, runner);
}

// "recoverPos", "recoverRot", "recoverScale": at once, handing on all the time.
template <DWORD Which>
DWORD RecoverStart(void* owner, INT ms, SMotionRunner* runner) {
    CVGSObject* object = ObjectOf(owner);
    *AddedPart(object, Which) = D3DXVECTOR3(0, 0, 0);
    // The current value goes back to the stored one as well, so the effective part equals the
    // stored one until a script adds again. The other two parts keep their values.
    if (Which == 0) object->m_CurPosition = object->m_Position;
    if (Which == 1) object->m_CurRotation = object->m_Rotation;
    if (Which == 2) object->m_CurScale = object->m_Scale;
    runner->carry = ms;
    return MOTION_FINISHED;
}


// In the help strings, slots 2 to 4 describe param2 to param4 and the ninth describes the command
// itself. The template argument must fit the word, as AddedPart reads it: 0 position, 1 rotation,
// 2 scale.
const SMotionCommand kObjectCommands[] = {
    {u"wait", WaitStart, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          u"指定した時間だけ、スクリプトの実行を停止します。"}},
    {u"move", ChangeStart<0>,
     {MOTION_ACCEL_HELP, nullptr, u"指定した時間での移動量 x。", u"指定した時間での移動量 y。", u"指定した時間での移動量 z。",
      nullptr, nullptr, nullptr, u"指定した時間で指定した移動量を、オブジェクト位置へ加算します。\r\n"}},
    {u"moveStep", StepStart<0>,
     {MOTION_STEP_TIMING_HELP, nullptr, u"１ステップの移動量 X。", u"１ステップの移動量 Y。", u"１ステップの移動量 Z。",
      nullptr, nullptr, nullptr,
      u"指定した時間をステップタイミングで区切りオブジェクトの位置に加算します。\r\nステップタイミングで指定した時間"
      u"が経過して、位置に変化が起きます。\r\n"}},
    {u"rotate", RotateStart,
     {MOTION_ACCEL_HELP, nullptr, u"指定した時間での回転量 x（ 360 度で一周）。", u"指定した時間での回転量 y（ 360 度で一周）。",
      u"指定した時間での回転量 z（ 360 度で一周）。", nullptr, nullptr, nullptr,
      u"指定した時間で指定した角度を、オブジェクトの角度に加算します。"}},
    {u"rotateStep", StepStart<1>,
     {MOTION_STEP_TIMING_HELP, nullptr, u"１ステップの回転量 X。", u"１ステップの回転量 Y。", u"１ステップの回転量 Z。",
      nullptr, nullptr, nullptr,
      u"指定した時間をステップタイミングで区切りオブジェクトの角度に加算します。\r\nステップタイミングで指定した時間"
      u"が経過して、角度に変化が起きます。\r\n"}},
    {u"scale", ChangeStart<2>,
     {MOTION_ACCEL_HELP, nullptr, u"指定した時間での拡大量 x。", u"指定した時間での拡大量 y。", u"指定した時間での拡大量 z。",
      nullptr, nullptr, nullptr, u"指定した時間で指定した拡大率を、オブジェクトの拡大率に加算します。"}},
    {u"scaleStep", StepStart<2>,
     {MOTION_STEP_TIMING_HELP, nullptr, u"１ステップの拡大量 X。", u"１ステップの拡大量 Y。", u"１ステップの拡大量 Z。",
      nullptr, nullptr, nullptr,
      u"指定した時間をステップタイミングで区切りオブジェクトの拡大率に加算します。\r\nステップタイミングで指定した時"
      u"間が経過して、拡大率に変化が起きます。\r\n"}},
    {u"recoverPos", RecoverStart<0>,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      u"オブジェクトの位置を初期位置へ戻します。\r\n処理時間は無視され必ず 0 で処理が行われます。"}},
    {u"recoverRot", RecoverStart<1>,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      u"オブジェクトの角度を初期角度へ戻します。\r\n処理時間は無視され必ず 0 で処理が行われます。"}},
    {u"recoverScale", RecoverStart<2>,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      u"オブジェクトの拡大率を初期拡大率へ戻します。\r\n処理時間は無視され必ず 0 で処理が行われます。"}},
};

const SMotionTable kObjectTable{kObjectCommands, sizeof(kObjectCommands) / sizeof(kObjectCommands[0])};

D3DXVECTOR3 Sum(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

}  // namespace

const SMotionTable& ObjectMotionTable() {
    return kObjectTable;
}

CVGSObject::CVGSObject() {
    m_Flags = VGS_ACTIVE;
}

HRESULT CVGSObject::Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number,
                              VGSTextFieldFunc text) {
    // The order of the calls is the layout of the record in every mode, so moving one changes the
    // format. After a failure the remaining fields are skipped and that first error is returned.
    HRESULT hr = SerializeHead(context, mode, number, text);
    if (SUCCEEDED(hr)) hr = text(context, m_MeshName, sizeof(m_MeshName));
    if (SUCCEEDED(hr)) hr = number(context, &m_DrawOrder, 4);
    D3DXVECTOR3* parts[] = {&m_Position, &m_Rotation, &m_Scale};
    for (D3DXVECTOR3* part : parts) {
        if (SUCCEEDED(hr)) hr = number(context, &part->x, 4);
        if (SUCCEEDED(hr)) hr = number(context, &part->y, 4);
        if (SUCCEEDED(hr)) hr = number(context, &part->z, 4);
    }
    for (DWORD i = 0; i < 3 && SUCCEEDED(hr); ++i)
        hr = SerializeMotionList(context, mode, number, &m_Motion[i], ObjectMotionTable());
    // Other modes leave a running object undisturbed: its scripts and current transform are reset
    // on a read alone.
    if (FAILED(hr) || mode != VGS_MODE_READ) return hr;
    m_CurPosition = m_Position;
    m_CurRotation = m_Rotation;
    m_CurScale = m_Scale;
    m_AddPosition = m_AddRotation = m_AddScale = D3DXVECTOR3(0, 0, 0);
    SetupRunners();
    return S_OK;
}

void CVGSObject::SetupRunners() {
    for (DWORD i = 0; i < 3; ++i) {
        // A fresh runner drops the ramps, carry and step of an earlier run, so calling this again
        // restarts the scripts.
        m_Runners[i] = SMotionRunner{};
        m_Runners[i].SetScript(static_cast<DWORD>(m_Motion[i].size()), m_Motion[i].data());
        m_Runners[i].Start(this, ObjectMotionTable());
    }
}

void CVGSObject::UpdateMotion(INT ms) {
    for (SMotionRunner& runner : m_Runners) runner.Update(ms, this, ObjectMotionTable());
}

void CVGSObject::GetMatrix(D3DXMATRIX* out) const {
    // A current rotation of 90 about y plus an added 45 gives 135 degrees, about 2.356 radians
    // below.
    const D3DXVECTOR3 position = Sum(m_CurPosition, m_AddPosition);
    const D3DXVECTOR3 rotation = Sum(m_CurRotation, m_AddRotation);
    const D3DXVECTOR3 scale = Sum(m_CurScale, m_AddScale);
    D3DXMATRIX t, r, s;
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    if ((m_Flags & VGS_OBJECT_ROTATE_Y_FIRST) == 0) {
        D3DXMatrixRotationYawPitchRoll(&r, rotation.y * kDegree, rotation.x * kDegree, rotation.z * kDegree);
    } else {
        D3DXMATRIX x, y, z;
        D3DXMatrixRotationY(&y, rotation.y * kDegree);
        D3DXMatrixRotationX(&x, rotation.x * kDegree);
        D3DXMatrixRotationZ(&z, rotation.z * kDegree);
        // With row vectors the left factor acts first, so this turns about y, then x, then z.
        D3DXMatrixMultiply(&r, &y, &x);
        D3DXMatrixMultiply(&r, &r, &z);
    }
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    // Scale comes first and translation last, so scaling and turning happen about the mesh's own
    // origin and leave the position as it is.
    D3DXMatrixMultiply(out, &s, &r);
    D3DXMatrixMultiply(out, out, &t);
}
