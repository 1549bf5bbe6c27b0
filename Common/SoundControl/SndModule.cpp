#include "Common/SoundControl/SndModule.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "Common/SoundControl/SndObject.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"

namespace AdvSound {

namespace {

constexpr BYTE kModlTag[4] = {'M', 'o', 'd', 'l'};

template <class T>
CSndModule* InrFactory(CSndModule* module) {
    if (module) {
        delete module;
        return nullptr;
    }
    return new (std::nothrow) T();
}

}  // namespace

bool CSndModule::Update(DWORD) {
    return true;
}

void CSndModule::Release() {
    SoundModuleFactory release = m_pfnRelease;
    if (!release) return;
    m_pfnRelease = nullptr;
    release(this);
}

HRESULT CSndModule::ReadBlock(const BYTE** cursor, DWORD* remaining) {
    WORD crc = Crc16Init();
    BYTE tag[4];
    DWORD key = 0;
    DWORD order = 0;
    const SBufferItem items[] = {{tag, 4}, {&key, 4}, {&order, 4}};
    if (!ReadItemsFromBuffer(items, 3, cursor, remaining, &crc))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (std::memcmp(tag, kModlTag, 4) != 0) return LogHr(MakeHr(0x8007049C), SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = ReadParams(cursor, remaining, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    BYTE stored[2];
    if (!ReadFromBuffer(cursor, remaining, stored, 2, &crc))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (crc != 0) return LogHr(MakeHr(0x8007049C), SRC_LOC, LOG_ERROR, u"error");
    m_Key = key;
    m_Order = order;
    return S_OK;
}

HRESULT CSndModule::WriteBlock(BYTE** cursor, DWORD* remaining) const {
    WORD crc = Crc16Init();
    const SBufferItem items[] = {
        {const_cast<BYTE*>(kModlTag), 4}, {const_cast<DWORD*>(&m_Key), 4}, {const_cast<DWORD*>(&m_Order), 4}};
    if (!WriteItemsToBuffer(items, 3, cursor, remaining, &crc))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    const HRESULT hr = WriteParams(cursor, remaining, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    if (!WriteToBuffer(cursor, remaining, stored, 2, nullptr))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

bool CSndModule_Null::DebugText(std::u16string* out) const {
    if (out) out->clear();
    return true;
}

HRESULT CSndModule_FX_Fade::ReadParams(const BYTE** cursor, DWORD* remaining, WORD* crc) {
    SSndFadeParams params{};
    const SBufferItem items[] = {{&params.begin, 4}, {&params.end, 4}, {&params.time, 4}, {&params.flags, 4}};
    if (!ReadItemsFromBuffer(items, 4, cursor, remaining, crc)) return E_FAIL;
    m_Params = params;
    return S_OK;
}

HRESULT CSndModule_FX_Fade::WriteParams(BYTE** cursor, DWORD* remaining, WORD* crc) const {
    SSndFadeParams params = m_Params;
    const SBufferItem items[] = {{&params.begin, 4}, {&params.end, 4}, {&params.time, 4}, {&params.flags, 4}};
    return WriteItemsToBuffer(items, 4, cursor, remaining, crc) ? S_OK : E_FAIL;
}

HRESULT CSndModule_FX_Fade::Start() {
    if (!m_pOwner) return LogHr(MakeHr(0x80040203), SRC_LOC, LOG_ERROR, u"error");
    m_Progress = 0;
    m_Flags = 0;
    m_pOwner->SetVolume(m_Params.begin);
    return S_OK;
}

bool CSndModule_FX_Fade::DebugText(std::u16string* out) const {
    if (!out) return false;
    WCHAR text[128];
    if (FAILED(FormatString(text, 128, u"Begin=%d, End=%d, Time=%u, Progress=%u", m_Params.begin,
                            m_Params.end, m_Params.time, m_Progress)))
        return false;
    *out = text;
    return true;
}

bool CSndModule_FX_Fade::Update(DWORD ms) {
    if (!m_pOwner) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // Wide: a saved fade may last hours, so neither the time so far nor its share may wrap.
    const ULONGLONG elapsed = static_cast<ULONGLONG>(m_Progress) + ms;
    if (elapsed < m_Params.time) {
        m_Progress = static_cast<DWORD>(elapsed);
        const ULONGLONG ratio = elapsed * 256 / m_Params.time;
        // Saved volumes are not bounded, and their difference must not wrap.
        const LONGLONG span = static_cast<LONGLONG>(m_Params.end) - m_Params.begin;
        const LONGLONG volume = m_Params.begin + ((static_cast<LONGLONG>(ratio) * span) >> 8);
        m_pOwner->SetVolume(static_cast<LONG>(std::clamp<LONGLONG>(volume, INT32_MIN, INT32_MAX)));
        return true;
    }
    m_Progress = m_Params.time;
    m_pOwner->SetVolume(m_Params.end);
    m_Flags |= SND_MODULE_FINISHED;
    if (StopsAtEnd()) m_pOwner->Stop(false);
    return true;
}

CSndModule* SndModuleFactory_Null(CSndModule* module) {
    return InrFactory<CSndModule_Null>(module);
}

CSndModule* SndModuleFactory_FX_Fade(CSndModule* module) {
    return InrFactory<CSndModule_FX_Fade>(module);
}

}  // namespace AdvSound
