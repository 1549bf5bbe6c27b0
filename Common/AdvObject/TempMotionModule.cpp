#include "Common/AdvObject/TempMotionModule.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "Common/AdvObject/AdvObject.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/Log.h"

namespace AdvObject {

namespace {

// Saved values can be anything: results are held inside the range of an INT.
INT InrClamp(__int128 value) {
    return static_cast<INT>(
        std::clamp<__int128>(value, std::numeric_limits<INT>::min(), std::numeric_limits<INT>::max()));
}

// What is done once the motion has run out.
void InrRunOut(CModule* module, DWORD option) {
    if (option & TEMP_MOTION_END_TASK) module->GetOwner()->EndOwnTask();
    if (option & TEMP_MOTION_REMOVE) module->SetState(module->GetState() | MODULE_STATE_FINISHED);
}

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

}  // namespace

// ---- shake

HRESULT CModule_TempMotion_Shake::ReadParams(const BYTE** cursor, DWORD* remaining, WORD* crc) {
    if (!ReadParamRecord(&m_Params, InrShakeItems, cursor, remaining, crc))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : shake parameters cut short");
    return S_OK;
}

HRESULT CModule_TempMotion_Shake::WriteParams(BYTE** cursor, DWORD* remaining, WORD* crc) {
    if (!WriteParamRecord(m_Params, InrShakeItems, cursor, remaining, crc))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no room for the shake parameters");
    return S_OK;
}

HRESULT CModule_TempMotion_Shake::Start() {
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
    return m_Valid && (m_Params.cycles == TEMP_SHAKE_INFINITE || m_Done < m_Params.cycles);
}

void CModule_TempMotion_Shake::InrStep(DWORD elapsed) {
    ULONGLONG t = static_cast<ULONGLONG>(m_Time) + elapsed;
    const ULONGLONG k = 2 * t / m_Half;
    // The frame that passes the peak of a half swing lands exactly on it.
    if (m_Quarter < k) {
        ++m_Quarter;
        if (m_Quarter % 2 == 1) t = static_cast<ULONGLONG>(m_Quarter) * m_Half / 2;
    }
    if (t >= m_Half) {
        ++m_Done;
        m_Quarter = 0;
        t %= m_Half;
    }
    m_Time = static_cast<DWORD>(t);
    const double x = static_cast<double>(m_Time) / m_Half;
    const bool odd = m_Done % 2 == 1;
    double value = 0.0;
    if (m_Params.mode == 0) {
        const bool rising = m_Time < m_Half / 2;
        value = odd ? (rising ? -2.0 * x : 2.0 * (x - 1.0)) : (rising ? 2.0 * x : 2.0 * (1.0 - x));
    } else {
        const double swing = std::sin(std::numbers::pi * x);
        value = odd ? swing : -swing;
    }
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

CModule* ModuleFactory_TempMotion_Shake(CModule* module) {
    return ModuleFactoryFor<CModule_TempMotion_Shake>(module);
}

}  // namespace AdvObject
