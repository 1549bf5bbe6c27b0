/*
 * Plays looping scripts of timed commands and supplies the material commands that shift texture
 * coordinates and vertex alpha. SMotionRunner::Update calls the current record's start function;
 * for a timed command this fills the ramps in runner->work, puts the step function into
 * runner->step and runs it at once with the same time. Steps change the mesh's current arrays and
 * set its change flags. A finished command leaves its unspent time in carry, which Update passes
 * to the next record.
 */
#include "Common/vgs/VGSMotion.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "Common/vgs/VGSMesh.h"

namespace {

// Durations and steps are kept far from the integer limits, so that elapsed times and the time
// handed on can't overflow whatever a file holds.
constexpr INT kLongestMs = 0x3FFFFFFF;

INT ClampMs(double ms) {
    // The negated test also turns NaN into 0. The limit is applied before the cast, since
    // converting a double outside the INT range is undefined.
    if (!(ms > 0)) return 0;
    return ms >= kLongestMs ? kLongestMs : static_cast<INT>(ms);
}

// A finished fixed-ramp timer answers 3 and hands on what it overran by.
DWORD StepFixedTimer(SMotionRunner* runner, INT ms) {
    // Read before Step, which sets remaining to 0 at the end. With 30 ms remaining, a step of 50
    // carries 20 on; a timer set to 0 ms carries all 50.
    const INT before = runner->work.fixedTimer.remaining;
    if (runner->work.fixedTimer.Step(ms)) return MOTION_RUNNING;
    runner->carry = std::max(0, ms - std::max(0, before));
    return MOTION_FINISHED;
}

CVGSMesh* MeshOf(void* owner) {
    return static_cast<CVGSMesh*>(owner);
}

SVGSSubset* SubsetOf(CVGSMesh* mesh, const SMotionRunner* runner) {
    return runner->work.subset < mesh->m_Subsets.size() ? &mesh->m_Subsets[runner->work.subset] : nullptr;
}

void AddUv(CVGSMesh* mesh, const SMotionRunner* runner, float du, float dv) {
    SVGSSubset* subset = SubsetOf(mesh, runner);
    if (subset == nullptr) return;
    const DWORD stage = runner->work.stage & 1;
    std::vector<D3DXVECTOR2>& uv = mesh->m_Uv[stage];
    for (WORD index : subset->vertexList) {
        if (index >= uv.size()) continue;
        uv[index].x += du;
        uv[index].y += dv;
    }
    mesh->m_Flags |= stage == 0 ? VGS_MESH_UV0_CHANGED : VGS_MESH_UV1_CHANGED;
}

// "wait"
DWORD WaitStep(void*, INT ms, SMotionRunner* runner) {
    return StepFixedTimer(runner, ms);
}

DWORD WaitStart(void* owner, INT ms, SMotionRunner* runner) {
    // The timer's values from 0 to 255 are not used; the ends only have to differ, because Set
    // finishes a ramp with equal ends at once.
    runner->work.fixedTimer.Set(MotionDurationMs(MotionRecordOf(runner)), 0, 255);
    runner->step = WaitStep;
    return WaitStep(owner, ms, runner);
}

// "texMove"
DWORD TexMoveStep(void* owner, INT ms, SMotionRunner* runner) {
    SMotionWork& work = runner->work;
    work.a.Step(ms);
    work.b.Step(ms);
    // Adding the change since the last step makes the total independent of the update lengths: a
    // linear move of 0.5 over 1000 ms gives 0.15 after 300 ms and 0.35 for the other 700.
    AddUv(MeshOf(owner), runner, work.a.current - work.a.previous, work.b.current - work.b.previous);
    return StepFixedTimer(runner, ms);
}

DWORD TexMoveStart(void* owner, INT ms, SMotionRunner* runner) {
    const SMotionRecord& record = MotionRecordOf(runner);
    const INT duration = MotionDurationMs(record);
    const INT mode = MotionAccelMode(record.param0);
    runner->work.fixedTimer.Set(duration, 0, 255);
    runner->work.a.Setup(duration, 0, record.param2, mode);
    runner->work.b.Setup(duration, 0, record.param3, mode);
    runner->step = TexMoveStep;
    return TexMoveStep(owner, ms, runner);
}

// "texMove2"
DWORD TexMove2Step(void* owner, INT ms, SMotionRunner* runner) {
    SMotionWork& work = runner->work;
    work.a.Step(ms);
    work.b.Step(ms);
    // Here the ramps hold speeds per second instead of positions: at 0.5 a second, a step of 20 ms
    // adds 0.01.
    AddUv(MeshOf(owner), runner, work.a.current * ms / 1000.0f, work.b.current * ms / 1000.0f);
    return StepFixedTimer(runner, ms);
}

DWORD TexMove2Start(void* owner, INT ms, SMotionRunner* runner) {
    const SMotionRecord& record = MotionRecordOf(runner);
    const INT duration = MotionDurationMs(record);
    runner->work.fixedTimer.Set(duration, 0, 255);
    runner->work.a.Setup(duration, record.param2, record.param3, 0);
    runner->work.b.Setup(duration, record.param4, record.param5, 0);
    runner->step = TexMove2Step;
    return TexMove2Step(owner, ms, runner);
}

// "texStep"
DWORD TexStepStep(void* owner, INT ms, SMotionRunner* runner) {
    const SMotionRecord& record = MotionRecordOf(runner);
    if (MotionStepDue(&runner->work.a, MotionStepMs(record), ms)) AddUv(MeshOf(owner), runner, record.param2, record.param3);
    return StepFixedTimer(runner, ms);
}

DWORD TexStepStart(void* owner, INT ms, SMotionRunner* runner) {
    const SMotionRecord& record = MotionRecordOf(runner);
    runner->work.fixedTimer.Set(MotionDurationMs(record), 0, 255);
    // Ramp a is a clock here and its value is not read. The first move comes one step time after
    // the start; a step time of 0 is due on every call.
    runner->work.a.Setup(MotionStepMs(record), 0, 1, 0);
    runner->step = TexStepStep;
    return TexStepStep(owner, ms, runner);
}

// "texStepEx": one area a step along the first direction; counter B wraps to the next row (or
// column) after 1000 units of area size x 1000.
DWORD TexStepExStep(void* owner, INT ms, SMotionRunner* runner) {
    const SMotionRecord& record = MotionRecordOf(runner);
    SMotionWork& work = runner->work;
    if (MotionStepDue(&work.a, MotionStepMs(record), ms)) {
        const bool rowFirst = record.param1 == 0;
        const float along = rowFirst ? record.param2 : record.param3;
        // Counter b measures how much of a 1000-unit row is used. With an area 0.25 wide, each
        // step advances it by 250; the fourth reaches 1000, so that step moves by 0.25 along the
        // row and also by param3 to the next row, and the counter restarts.
        const double units = static_cast<double>(along) * 1000.0;
        const INT advance = std::isfinite(units) ? static_cast<INT>(std::clamp(units, -1e9, 1e9)) : 0;
        float du = rowFirst ? record.param2 : 0;
        float dv = rowFirst ? 0 : record.param3;
        if (!work.b.Step(advance)) {
            if (rowFirst) dv += record.param3;
            else du += record.param2;
            work.b.Setup(1000, 0, 1, 0);
        }
        AddUv(MeshOf(owner), runner, du, dv);
    }
    return StepFixedTimer(runner, ms);
}

DWORD TexStepExStart(void* owner, INT ms, SMotionRunner* runner) {
    const SMotionRecord& record = MotionRecordOf(runner);
    runner->work.fixedTimer.Set(MotionDurationMs(record), 0, 1);
    runner->work.a.Setup(MotionStepMs(record), 0, 1, 0);
    runner->work.b.Setup(1000, 0, 1, 0);
    runner->step = TexStepExStep;
    return TexStepExStep(owner, ms, runner);
}

// "UVRecover"
DWORD UvRecoverStart(void* owner, INT ms, SMotionRunner* runner) {
    CVGSMesh* mesh = MeshOf(owner);
    if (SVGSSubset* subset = SubsetOf(mesh, runner)) {
        const DWORD stage = runner->work.stage & 1;
        for (WORD index : subset->vertexList) {
            if (index < mesh->m_Uv[stage].size() && index < mesh->m_LoadedUv[stage].size())
                mesh->m_Uv[stage][index] = mesh->m_LoadedUv[stage][index];
        }
        mesh->m_Flags |= stage == 0 ? VGS_MESH_UV0_CHANGED : VGS_MESH_UV1_CHANGED;
    }
    // The record's duration is ignored: handing back all of the time lets the next command have it
    // in the same update, and Update counts this as a command that used none.
    runner->carry = ms;
    return MOTION_FINISHED;
}

// "AlphaChange"
DWORD AlphaChangeStep(void* owner, INT ms, SMotionRunner* runner) {
    SMotionWork& work = runner->work;
    work.a.Step(ms);
    // Both values are truncated before subtracting, so fractions are not lost from step to step: a
    // linear ramp to 127.5 in two equal steps gives 63 and then 64, 127 in all.
    const INT change = static_cast<INT>(work.a.current) - static_cast<INT>(work.a.previous);
    CVGSMesh* mesh = MeshOf(owner);
    SVGSSubset* subset = SubsetOf(mesh, runner);
    if (change != 0 && subset != nullptr) {
        for (WORD index : subset->vertexList) {
            if (index >= mesh->m_Colors.size()) continue;
            DWORD& color = mesh->m_Colors[index];
            // Alpha is the top byte. The clamped result is stored, so what is cut off doesn't come
            // back: 200 plus 100 becomes 255, and a later change of -100 leaves 155.
            const INT alpha = std::clamp(static_cast<INT>(color >> 24) + change, 0, 255);
            color = (color & 0x00FFFFFFu) | static_cast<DWORD>(alpha) << 24;
        }
        mesh->m_Flags |= VGS_MESH_COLORS_CHANGED;
    }
    return StepFixedTimer(runner, ms);
}

DWORD AlphaChangeStart(void* owner, INT ms, SMotionRunner* runner) {
    const SMotionRecord& record = MotionRecordOf(runner);
    const INT duration = MotionDurationMs(record);
    // The ramp's values become integers: keep them within what an alpha change can mean.
    const float change = std::isfinite(record.param2) ? std::clamp(record.param2, -1e6f, 1e6f) : 0.0f;
    runner->work.fixedTimer.Set(duration, 0, 255);
    runner->work.a.Setup(duration, 0, change * 255.0f, MotionAccelMode(record.param0));
    runner->step = AlphaChangeStep;
    return AlphaChangeStep(owner, ms, runner);
}

// "AlphaRecover"
DWORD AlphaRecoverStart(void* owner, INT ms, SMotionRunner* runner) {
    CVGSMesh* mesh = MeshOf(owner);
    if (SVGSSubset* subset = SubsetOf(mesh, runner)) {
        // The whole colour value is copied, so red, green and blue return to their loaded values
        // along with alpha.
        for (WORD index : subset->vertexList) {
            if (index < mesh->m_Colors.size() && index < mesh->m_LoadedColors.size())
                mesh->m_Colors[index] = mesh->m_LoadedColors[index];
        }
        mesh->m_Flags |= VGS_MESH_COLORS_CHANGED;
    }
    runner->carry = ms;
    return MOTION_FINISHED;
}

constexpr const WCHAR* kTexStepHelp =
    u"指定した時間をステップタイミングで区切り u、v に加算します。\r\nステップタイミングで指定した時間が経過して、u、v "
    u"に変化が起きます。\r\nu、v 値は正数・負数どちらも利用することができます。\r\n\r\nu はテクスチャの横方向（x "
    u"方向）、v はテクスチャの縦方向（y 方向）を表します。\r\n入力する値はピクセルではなく、左上を (0.0f, "
    u"0.0f)、右下を (1.0f, 1.0f)とした\r\n割合で入力する必要があります。";

// A row's position is the command number stored in SMotionRecord::command, so moving or inserting
// rows changes what existing scripts do; new commands belong at the end.
const SMotionCommand kMaterialCommands[] = {
    {u"wait", WaitStart, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          u"指定した時間だけ、スクリプトの実行を停止します。"}},
    {u"texMove", TexMoveStart,
     {MOTION_ACCEL_HELP, nullptr, u"テクスチャの移動量 u。", u"テクスチャの移動量 v。", nullptr, nullptr, nullptr, nullptr,
      u"指定した時間で、指定した量 u, v を徐々に加算します。\r\nu、v "
      u"値は正数・負数どちらも利用することができます。\r\n\r\nu はテクスチャの横方向（x 方向）、v "
      u"はテクスチャの縦方向（y 方向）を表します。\r\n入力する値はピクセルではなく、左上を (0.0f, 0.0f)、右下を "
      u"(1.0f, 1.0f)とした\r\n割合で入力する必要があります。"}},
    {u"texMove2", TexMove2Start,
     {nullptr, nullptr, u"u 側「開始」移動量 u1。（秒速）", u"u 側「終了」移動量 u2。（秒速）",
      u"v 側「開始」移動量 v1。（秒速）", u"v 側「終了」移動量 v2。（秒速）", nullptr, nullptr,
      u"指定した時間内で u1→u2、v1→v2 と秒速を変化させて u、v に加算します。\r\nu、v "
      u"値は正数・負数どちらも利用することができます。\r\nまた、正→負もしくは負→正への値の変化も指定することができます"
      u"。\r\n\r\nu はテクスチャの横方向（x 方向）、v はテクスチャの縦方向（y "
      u"方向）を表します。\r\n入力する値はピクセルではなく、左上を (0.0f, 0.0f)、右下を (1.0f, "
      u"1.0f)とした\r\n割合で入力する必要があります。"}},
    {u"texStep", TexStepStart,
     {MOTION_STEP_TIMING_HELP, nullptr, u"１ステップの移動量 u。", u"１ステップの移動量 v。", nullptr, nullptr, nullptr,
      nullptr, kTexStepHelp}},
    {u"texStepEx", TexStepExStart,
     {MOTION_STEP_TIMING_HELP, u"0-横方向優先 1-縦方向優先", u"１エリアの u サイズ。", u"１エリアの v サイズ。", nullptr,
      nullptr, nullptr, nullptr, kTexStepHelp}},
    {u"UVRecover", UvRecoverStart,
     {MOTION_STEP_TIMING_HELP, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, u"UV 座標を初期化します"}},
    {u"AlphaChange", AlphaChangeStart,
     {MOTION_ACCEL_HELP, nullptr, u"「Ａ」変化値。", nullptr, nullptr, nullptr, nullptr, nullptr,
      u"指定した時間内で 頂点のアルファ値を変化させます。\r\n変化する値は 0% ～ 100% の間で変化します。\r\n"}},
    {u"AlphaRecover", AlphaRecoverStart,
     {MOTION_STEP_TIMING_HELP, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, u"アルファ値を初期化します"}},
};

const SMotionTable kMaterialTable{kMaterialCommands, sizeof(kMaterialCommands) / sizeof(kMaterialCommands[0])};

MotionStepFunc StartOf(const SMotionTable& table, DWORD command) {
    // A number outside the table gives null, which Step answers with MOTION_IDLE, so Update moves
    // past that record.
    return command < table.count ? table.rows[command].start : nullptr;
}

}  // namespace

const SMotionRecord& MotionRecordOf(const SMotionRunner* runner) {
    static const SMotionRecord kNone{};
    const SMotionRecord* record = runner->Current();
    return record ? *record : kNone;
}

INT MotionStepMs(const SMotionRecord& record) {
    return ClampMs(record.param0);
}

bool MotionStepDue(SFloatRamp* ramp, INT stepMs, INT ms) {
    if (ramp->Step(ms)) return false;
    // Read before Setup clears elapsed. With a step time of 100 and 90 already elapsed, 30 ms more
    // makes a step due and restarts the ramp at 20. After 250 ms at once it restarts at 150, so
    // the next update is due again and works off the backlog.
    const INT overrun = std::max(0, ramp->elapsed - ramp->duration);
    ramp->Setup(stepMs, 0, 1, 0);
    ramp->Step(overrun);
    return true;
}

void SFixedRamp::Set(INT steps, INT from, INT to) {
    remaining = steps;
    target = static_cast<SHORT>(to);
    if (steps > 0) {
        value = from * 65536;
        // The upper 16 bits hold the whole part. The product is formed in 64 bits because a
        // difference of 32768 or more would overflow INT. 0 to 255 in 1000 steps gives 16711, with
        // the fraction dropped.
        increment = static_cast<INT>((static_cast<LONGLONG>(to - from) * 65536) / steps);
    } else {
        increment = 0;
        value = to * 65536;
    }
    if (static_cast<SHORT>(from) == static_cast<SHORT>(to)) {
        remaining = 0;
        value = to * 65536;
    }
}

bool SFixedRamp::Step(INT n) {
    if (remaining <= 0) return false;
    remaining -= n;
    if (remaining > 0) {
        value += n * increment;
        return true;
    }
    remaining = 0;
    value = target * 65536;
    return false;
}

void SFloatRamp::Setup(INT durationMs, float rampFrom, float rampTo, INT mode) {
    elapsed = 0;
    duration = durationMs;
    from = rampFrom;
    to = rampTo;
    shift = 0;
    current = previous = rampFrom;
    velocity = 0;
    accel = 0;
    if (durationMs > 0) {
        const float seconds = durationMs / 1000.0f;
        if (mode == 1) {
            // Distance 1 in 2 s needs an acceleration of 0.5: a quarter of the way after 1 s, all
            // of it after 2 s.
            accel = 2 * (rampTo - rampFrom) / (seconds * seconds);
        } else if (mode == -1) {
            // The same curve run backwards, with time going from -duration to 0. For distance 1 in
            // 2 s, accel is -0.5 and shift 1, which gives 0 at -2 s, 0.75 at -1 s and 1 at 0.
            // Because duration becomes 0, Step's end test needs no special case.
            accel = -2 * (rampTo - rampFrom) / (seconds * seconds);
            shift = rampTo - rampFrom;
            elapsed = -durationMs;
            duration = 0;
        } else {
            velocity = (rampTo - rampFrom) / seconds;
        }
    } else {
        current = previous = rampTo;
    }
    if (std::fabs(rampTo - rampFrom) < 0.000001f) current = rampTo;
}

bool SFloatRamp::Step(INT ms) {
    // Kept for commands that apply differences. A step after the end finds both values at the
    // target, so it yields no further change.
    previous = current;
    elapsed += ms;
    if (elapsed >= duration) {
        current = to;
        return false;
    }
    const float t = elapsed / 1000.0f;
    current = t * (accel * t * 0.5f + velocity) + from + shift;
    return true;
}

const SMotionTable& MaterialMotionTable() {
    return kMaterialTable;
}

INT FindMotionCommand(const SMotionTable& table, const WCHAR* name) {
    for (DWORD i = 0; i < table.count; ++i) {
        if (std::u16string_view(table.rows[i].name) == name) return static_cast<INT>(i);
    }
    return -1;
}

INT MotionDurationMs(const SMotionRecord& record) {
    return ClampMs(static_cast<double>(record.time) * 1000.0);
}

INT MotionAccelMode(INT param0) {
    return param0 == 1 ? 1 : param0 == 2 ? -1 : 0;
}

// Leaves the runner idle until Start, and leaves work untouched. A null list counts as an empty
// script. The records are not copied and must outlive their use here.
void SMotionRunner::SetScript(DWORD recordCount, const SMotionRecord* list) {
    count = list ? recordCount : 0;
    records = count ? list : nullptr;
    index = 0;
    carry = 0;
    step = nullptr;
    owner = nullptr;
}

void SMotionRunner::Start(void* scriptOwner, const SMotionTable& table) {
    index = 0;
    if (count == 0) return;
    step = StartOf(table, records[0].command);
    owner = scriptOwner;
}

DWORD SMotionRunner::Step(INT ms) {
    if (owner == nullptr || step == nullptr) return MOTION_IDLE;
    // The called function may replace step, which is how a start function hands over to its step
    // function. Clearing both fields afterwards keeps a finished command from running again before
    // Advance.
    const DWORD result = step(owner, ms, this);
    if (result == MOTION_IDLE || result == MOTION_FINISHED) {
        step = nullptr;
        owner = nullptr;
    }
    return result;
}

bool SMotionRunner::Advance(void* scriptOwner, const SMotionTable& table) {
    if (count == 0) return true;
    bool wrapped = false;
    if (++index >= count) {
        index = 0;
        wrapped = true;
    }
    step = StartOf(table, records[index].command);
    owner = scriptOwner;
    return wrapped;
}

void SMotionRunner::Update(INT ms, void* scriptOwner, const SMotionTable& table) {
    ms = std::clamp(ms, 0, kLongestMs);
    const DWORD first = Step(ms);
    if (first != MOTION_IDLE && first != MOTION_FINISHED) return;
    Advance(scriptOwner, table);
    // Commands in a row that used none of the time they were given: after one pass through the
    // script the rest waits for the next update.
    DWORD unused = first == MOTION_FINISHED && carry >= ms ? 1 : 0;
    // A script of three UVRecover records brings unused to 1, 2 and 3, and the loop stops with
    // each run once. Without this limit such a script would never leave the loop.
    for (;;) {
        if (count == 0 || unused >= count) return;
        // Saved because the step overwrites carry. If a wait with 100 ms left gets 130, the next
        // command starts with the other 30 in this update.
        const INT given = carry;
        const DWORD result = Step(given);
        if (result != MOTION_IDLE && result != MOTION_FINISHED) return;
        Advance(scriptOwner, table);
        if (result != MOTION_FINISHED) return;
        unused = carry >= given ? unused + 1 : 0;
    }
}
