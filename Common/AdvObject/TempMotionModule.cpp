/*
 * Offsets a screen object while a motion runs, either swinging it along a line or jittering its
 * position, scale and angle along random paths. Start checks the parameters and sets m_Valid last;
 * Update then lets InrStep turn the elapsed milliseconds into offsets and adds them to the owner's
 * temporary values. Those values are reset every frame, so the offsets have to be added again on
 * each update, and several motions can add up on one object. When the time or the cycles are used
 * up, both kinds act on the same option bits.
 */
#include "Common/AdvObject/TempMotionModule.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/VibrateNoise.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/Log.h"
#include "Platform/win/Random.h"

namespace AdvObject {

namespace {

// Saved values can be anything: results are held inside the range of an INT.
INT InrClamp(__int128 value) {
    return static_cast<INT>(
        std::clamp<__int128>(value, std::numeric_limits<INT>::min(), std::numeric_limits<INT>::max()));
}

// A 16.16 path value times a 16.16 range, down to whole units (shifts round toward minus infinity).
LONGLONG InrScaled(LONGLONG path, LONGLONG range) {
    // Both factors have 16 fractional bits, so the product has 32 and the two shifts remove them:
    // a path of 0.5 (32768) times a range of 10 (655360) gives 5. With a range of 1, a path of 0.5
    // gives 0 but -0.5 gives -1. An extreme range times a full path can leave 64 bits, hence the
    // wide product.
    const __int128 product = static_cast<__int128>(path) * range;
    return static_cast<LONGLONG>((product >> 16) >> 16);
}

// What both kinds do once their motion has run out.
void InrRunOut(CModule* module, DWORD option) {
    // Both bits can act in the same update. With neither set, nothing here stops the module and
    // each later update comes through again. The owner must not be null, which both Update methods
    // check first.
    if (option & TEMP_MOTION_END_TASK) module->GetOwner()->EndOwnTask();
    if (option & TEMP_MOTION_REMOVE) module->SetState(module->GetState() | MODULE_STATE_FINISHED);
}

// Seven fields of 4 bytes and one of 1 make the 29 bytes GetParamSize answers, so a field added
// here changes that number too.
void InrShakeItems(SShakeParams& p, SBufferItem (&items)[8]) {
    items[0] = {&p.option, 4};
    items[1] = {&p.mode, 4};
    items[2] = {&p.interval, 4};
    items[3] = {&p.rangeX, 4};
    items[4] = {&p.rangeY, 4};
    items[5] = {&p.time, 4};
    items[6] = {&p.cycles, 4};
    items[7] = {&p.plusHalf, 1};
}

// Fourteen 4-byte fields make the 56 bytes of GetParamSize. The list mixes DWORD and INT, hence
// the untyped pointers.
void InrVibrateItems(SVibrateParams& p, SBufferItem (&items)[14]) {
    void* fields[] = {&p.option, &p.time,        &p.interval,    &p.speed,      &p.beginX,
                      &p.beginY, &p.beginScaleX, &p.beginScaleY, &p.beginAngle, &p.endX,
                      &p.endY,   &p.endScaleX,   &p.endScaleY,   &p.endAngle};
    for (int i = 0; i < 14; ++i)
        items[i] = {fields[i], 4};
}

// A scale in percent changed by s percent: growing adds, shrinking divides, so that -s undoes +s.
INT InrApplyScale(INT scale, LONGLONG s) {
    // A scale of 100 with s at 50 becomes 150, and 150 with s at -50 gives 15000 / 150 = 100
    // again. For a negative s the divisor is at least 101, so it cannot reach 0.
    if (s > 0) return InrClamp(scale + static_cast<__int128>(scale) * s / 100);
    if (s < 0) return InrClamp(static_cast<__int128>(scale) * 100 / (100 - static_cast<__int128>(s)));
    return scale;
}

}  // namespace

// ---- shake

HRESULT CModule_TempMotion_Shake::SyncParams(CSaveSync& s) {
    return SyncParamRecord(&m_Params, InrShakeItems, s, SRC_LOC, u"shake");
}

HRESULT CModule_TempMotion_Shake::Start() {
    // Stays false when a check below fails. The answer is S_OK even then, so the caller sees no
    // failure.
    m_Valid = false;
    m_Time = m_Done = m_Quarter = 0;
    m_OffsetX = m_OffsetY = 0;
    if (m_Params.mode >= 2) {
        Log(SRC_LOC, LOG_ERROR, u"error : shake mode %u (0 triangle, 1 sine)", m_Params.mode);
        return S_OK;
    }
    // A save can carry any time: a half swing of 0 ms could not be divided by.
    if (m_Params.time < 2) {
        Log(SRC_LOC, LOG_ERROR, u"error : shake time %u ms (2 at least)", m_Params.time);
        return S_OK;
    }
    m_Half = m_Params.time / 2;
    m_Valid = true;
    return S_OK;
}

bool CModule_TempMotion_Shake::IsRunning() {
    // A cycle count of 0 is over from the start: the first update goes straight to the end
    // options.
    return m_Valid && (m_Params.cycles == TEMP_SHAKE_INFINITE || m_Done < m_Params.cycles);
}

void CModule_TempMotion_Shake::InrStep(DWORD elapsed) {
    ULONGLONG t = static_cast<ULONGLONG>(m_Time) + elapsed;
    const ULONGLONG k = 2 * t / m_Half;
    // The frame that passes the peak of a half swing lands exactly on it.
    if (m_Quarter < k) {
        // With m_Half 200 and m_Time 90, a frame of 30 ms gives t 120 and k 240 / 200 = 1.
        // m_Quarter becomes 1 and t is pulled back to 100, so a slow frame still shows the full
        // range. The time beyond the peak is dropped.
        ++m_Quarter;
        if (m_Quarter % 2 == 1) t = static_cast<ULONGLONG>(m_Quarter) * m_Half / 2;
    }
    // One step finishes at most one half swing, however long the frame was. Clearing m_Quarter
    // lets the next half swing stop at its peak again.
    if (t >= m_Half) {
        ++m_Done;
        m_Quarter = 0;
        t %= m_Half;
    }
    m_Time = static_cast<DWORD>(t);
    const double x = static_cast<double>(m_Time) / m_Half;
    // The parity of m_Done picks the side. The triangle goes toward +range in even half swings and
    // toward -range in odd ones; the sine does the opposite.
    const bool odd = m_Done % 2 == 1;
    double value = 0.0;
    if (m_Params.mode == 0) {
        const bool rising = m_Time < m_Half / 2;
        value = odd ? (rising ? -2.0 * x : 2.0 * (x - 1.0)) : (rising ? 2.0 * x : 2.0 * (1.0 - x));
    } else {
        const double swing = std::sin(std::numbers::pi * x);
        value = odd ? swing : -swing;
    }
    // Truncation rounds toward 0, so both sides match: a range of 5 at half height gives 2 and -2.
    m_OffsetX = InrClamp(static_cast<LONGLONG>(std::trunc(m_Params.rangeX * value)));
    m_OffsetY = InrClamp(static_cast<LONGLONG>(std::trunc(m_Params.rangeY * value)));
}

bool CModule_TempMotion_Shake::Update(DWORD elapsed) {
    CObject* owner = GetOwner();
    if (!owner) {
        Log(SRC_LOC, LOG_ERROR, u"error : shake updated without an owner");
        return false;
    }
    if (!m_Valid) return true;
    if (IsRunning()) InrStep(elapsed);
    // Asked again because InrStep may have completed the last half swing. That frame then adds no
    // offset at all.
    if (!IsRunning()) {
        m_OffsetX = m_OffsetY = 0;  // at rest once run out
        InrRunOut(this, m_Params.option);
        return true;
    }
    const POINT at = owner->GetTempPosition();
    owner->SetTempPosition(InrClamp(static_cast<LONGLONG>(at.x) + m_OffsetX),
                           InrClamp(static_cast<LONGLONG>(at.y) + m_OffsetY));
    return true;
}

bool CModule_TempMotion_Shake::GetDebugText(std::u16string* text) {
    if (!text) return false;
    const std::u16string cycles = m_Params.cycles == TEMP_SHAKE_INFINITE
                                      ? std::u16string(u"infinity")
                                      : Platform::Format(u"%u", m_Params.cycles);
    *text = Platform::Format(
        u"Option=0x%08x, Mode=%u, Interval=%u, RangeX=%d, RangeY=%d, Time=%u, Cycle=%s, +Half=%s",
        m_Params.option, m_Params.mode, m_Params.interval, m_Params.rangeX, m_Params.rangeY, m_Params.time,
        cycles.c_str(), m_Params.plusHalf ? u"yes" : u"no");
    return true;
}

bool CModule_TempMotion_Shake::SetParams(const void* record, DWORD size) {
    return SetParamRecord(this, &m_Params, record, size);
}

bool CModule_TempMotion_Shake::GetParams(void* record, DWORD size) {
    return GetParamRecord(this, m_Params, record, size);
}

// ---- vibrate

HRESULT CModule_TempMotion_Vibrate::SyncParams(CSaveSync& s) {
    return SyncParamRecord(&m_Params, InrVibrateItems, s, SRC_LOC, u"vibrate");
}

HRESULT CModule_TempMotion_Vibrate::Start() {
    m_Valid = false;
    if (m_Params.time == 0 || m_Params.interval == 0 || m_Params.speed == 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : vibrate time %u, interval %u, speed %u (none may be 0)",
            m_Params.time, m_Params.interval, m_Params.speed);
        return S_OK;
    }
    m_Elapsed = m_Accumulator = 0;
    m_SegmentPos = 0;
    m_Segment = 0;
    // InrGeneratePoints(false) leaves point 0 alone, so these zeros make the first path start
    // without any offset.
    std::fill(&m_Position[0][0], &m_Position[0][0] + kPoints * 2, 0);
    std::fill(&m_Scale[0][0], &m_Scale[0][0] + kPoints * 2, 0);
    std::fill(std::begin(m_Angle), std::end(m_Angle), 0);
    // InrStep sets the ranges anew only once the first interval is over; until then the begin
    // values apply.
    const INT begin[] = {m_Params.beginX, m_Params.beginY, m_Params.beginScaleX, m_Params.beginScaleY,
                         m_Params.beginAngle};
    for (int i = 0; i < 5; ++i)
        m_Range[i] = static_cast<LONGLONG>(begin[i]) * 65536;
    InrGeneratePoints(false);
    m_Valid = true;
    return S_OK;
}

void CModule_TempMotion_Vibrate::InrGeneratePoints(bool continuing) {
    // The last point of the old path becomes the first of the new one, so the object does not jump
    // between paths.
    if (continuing) {
        for (int c = 0; c < 2; ++c) {
            m_Position[0][c] = m_Position[kPoints - 1][c];
            m_Scale[0][c] = m_Scale[kPoints - 1][c];
        }
        m_Angle[0] = m_Angle[kPoints - 1];
    }
    // A signed byte times 512 is a 16.16 value from -1.0 (-128 gives -65536) to just under 1.0
    // (127 gives 65024). The mask wraps the index, which works because the table size is a power
    // of two.
    const auto noise = [](DWORD at) {
        return static_cast<LONGLONG>(g_VibrateNoiseTable[at & (VIBRATE_NOISE_SIZE - 1)]) * 512;
    };
    for (int i = 1; i < kPoints; ++i) {
        const DWORD r = static_cast<DWORD>(Platform::rand());
        m_Position[i][0] = noise(r);
        m_Position[i][1] = noise(r + 1);
        m_Scale[i][0] = noise(r + 3);
        m_Scale[i][1] = noise(r + 4);
        m_Angle[i] = noise(r + 5);
    }
}

void CModule_TempMotion_Vibrate::InrStep(DWORD elapsed, SOutput* out) {
    // Held at the full time, so f below never passes 256 and IsRunning turns false exactly when
    // the time is reached.
    m_Elapsed =
        static_cast<DWORD>(std::min<ULONGLONG>(static_cast<ULONGLONG>(m_Elapsed) + elapsed, m_Params.time));
    m_Accumulator = static_cast<DWORD>(
        std::min<ULONGLONG>(static_cast<ULONGLONG>(m_Accumulator) + elapsed, 0xFFFFFFFFull));
    // An update takes at most one path step and drops the excess: with an interval of 20, an
    // update of 50 ms makes one step, not two.
    if (m_Accumulator >= m_Params.interval) {
        m_Accumulator = 0;
        // 524288 is eight segments in 16.16. A speed of 50 adds 26214, so the third step passes
        // 65536; the overshoot is dropped and the next segment begins at 0. A speed of 125 or more
        // enters a new segment on each step.
        m_SegmentPos += static_cast<LONGLONG>(m_Params.speed) * 524288 / 1000;
        if (m_SegmentPos >= 65536) {
            m_SegmentPos = 0;
            if (++m_Segment == kSegments) {
                m_Segment = 0;
                InrGeneratePoints(true);
            }
        }
        // Progress in 256ths: halfway through the time it is 128, and a range going from 10 to 20
        // is then 15.
        const LONGLONG f = static_cast<LONGLONG>(m_Elapsed) * 256 / m_Params.time;
        const INT begin[] = {m_Params.beginX, m_Params.beginY, m_Params.beginScaleX, m_Params.beginScaleY,
                             m_Params.beginAngle};
        const INT end[] = {m_Params.endX, m_Params.endY, m_Params.endScaleX, m_Params.endScaleY,
                           m_Params.endAngle};
        for (int i = 0; i < 5; ++i) {
            const LONGLONG span = (static_cast<LONGLONG>(end[i]) - begin[i]) * 65536;
            m_Range[i] = static_cast<LONGLONG>(begin[i]) * 65536 + ((span * f) >> 8);
        }
    }
    // A straight line between points i and i + 1. m_Segment stays below 8, so i + 1 stays inside
    // the nine points.
    const auto path = [this](LONGLONG a, LONGLONG b) { return a + (((b - a) * m_SegmentPos) >> 16); };
    const int i = m_Segment;
    out->x = InrClamp(out->x + InrScaled(path(m_Position[i][0], m_Position[i + 1][0]), m_Range[0]));
    out->y = InrClamp(out->y + InrScaled(path(m_Position[i][1], m_Position[i + 1][1]), m_Range[1]));
    out->scaleX = InrApplyScale(out->scaleX, InrScaled(path(m_Scale[i][0], m_Scale[i + 1][0]), m_Range[2]));
    out->scaleY = InrApplyScale(out->scaleY, InrScaled(path(m_Scale[i][1], m_Scale[i + 1][1]), m_Range[3]));
    out->angle = InrClamp(out->angle + InrScaled(path(m_Angle[i], m_Angle[i + 1]), m_Range[4]));
}

bool CModule_TempMotion_Vibrate::Update(DWORD elapsed) {
    CObject* owner = GetOwner();
    if (!owner) {
        Log(SRC_LOC, LOG_ERROR, u"error : vibrate updated without an owner");
        return false;
    }
    if (!m_Valid) return true;
    const POINT at = owner->GetTempPosition();
    const POINT scale = owner->GetTempScale();
    SOutput out{at.x, at.y, scale.x, scale.y, owner->GetTempRotation()};
    InrStep(elapsed, &out);
    // Must follow the step: it overwrites whatever scale x the range or an earlier motion gave.
    if (m_Params.option & TEMP_VIBRATE_UNIFORM) out.scaleX = out.scaleY;
    owner->SetTempPosition(out.x, out.y);
    owner->SetTempScale(out.scaleX, out.scaleY);
    owner->SetTempRotation(out.angle % 3600);
    // Without TEMP_MOTION_REMOVE, later updates still move the object, now over the end ranges,
    // although IsRunning is false. End ranges of 0 bring it to rest.
    if (m_Elapsed >= m_Params.time) InrRunOut(this, m_Params.option);
    return true;
}

bool CModule_TempMotion_Vibrate::IsRunning() {
    return m_Valid && m_Elapsed < m_Params.time;
}

bool CModule_TempMotion_Vibrate::GetDebugText(std::u16string* text) {
    if (!text) return false;
    const SVibrateParams& p = m_Params;
    *text = Platform::Format(
        u"Option=0x%08x, Time=%u, Interval=%u, Speed=%u, [ BeginRange x=%d, y=%d, sx=%d, sy=%d, "
        u"ang=%d ] [ EndRange x=%d, y=%d, sx=%d, sy=%d, ang=%d ]",
        p.option, p.time, p.interval, p.speed, p.beginX, p.beginY, p.beginScaleX, p.beginScaleY, p.beginAngle,
        p.endX, p.endY, p.endScaleX, p.endScaleY, p.endAngle);
    return true;
}

bool CModule_TempMotion_Vibrate::SetParams(const void* record, DWORD size) {
    return SetParamRecord(this, &m_Params, record, size);
}

bool CModule_TempMotion_Vibrate::GetParams(void* record, DWORD size) {
    return GetParamRecord(this, m_Params, record, size);
}

CModule* ModuleFactory_TempMotion_Shake(CModule* module) {
    return ModuleFactoryFor<CModule_TempMotion_Shake>(module);
}

CModule* ModuleFactory_TempMotion_Vibrate(CModule* module) {
    return ModuleFactoryFor<CModule_TempMotion_Vibrate>(module);
}

}  // namespace AdvObject
