/*
 * Drives the timed effects of a sound and moves them to and from save data. A factory makes a
 * module, a sound object attaches it, Start sets the beginning, and Update then advances it by the
 * frame time until it raises the finished flag; the object next detaches it and calls Release,
 * which hands it back to its factory for deletion. SyncBlock frames a module's own SyncParams with
 * tag, key, order and CRC. A fade reaches its sound only through m_pOwner, so it must be attached
 * before Start or Update.
 */
#include "Common/SoundControl/SndModule.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "Common/SaveRecord/SaveSync.h"
#include "Common/SoundControl/SndObject.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"

namespace AdvSound {

namespace {

constexpr DWORD kModlTag = MakeSaveTag("Modl");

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
    // Cleared before the call because the release function deletes this module; no member may be
    // touched afterwards.
    m_pfnRelease = nullptr;
    release(this);
}

HRESULT CSndModule::SyncBlock(CSaveSync& s) {
    // Key and order are taken over only after the CRC has passed. SyncParams stores its values
    // earlier, so a module whose read failed must be discarded, as SyncModules does.
    DWORD key = m_Key;
    DWORD order = m_Order;
    s.StartCrc().Tag(kModlTag, u"module tag").Value(key, u"key").Value(order, u"order");
    HRESULT hr = s.Result();
    if (SUCCEEDED(hr)) hr = SyncParams(s);
    if (SUCCEEDED(hr)) hr = s.Crc(u"module CRC").Result();
    if (FAILED(hr)) return LogHr(hr == HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) ? E_FAIL : hr, SRC_LOC, LOG_ERROR, u"error");
    m_Key = key;
    m_Order = order;
    return S_OK;
}

bool CSndModule_Null::DebugText(std::u16string* out) const {
    if (out) out->clear();
    return true;
}

HRESULT CSndModule_FX_Fade::SyncParams(CSaveSync& s) {
    SSndFadeParams params = m_Params;
    s.Value(params.begin, u"fade begin").Value(params.end, u"fade end").Value(params.time, u"fade time");
    if (FAILED(s.Value(params.flags, u"fade flags").Result())) return E_FAIL;
    m_Params = params;
    return S_OK;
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
    // A time of 0 never enters this branch, so the division below cannot be by zero and the fade
    // ends on its first update.
    if (elapsed < m_Params.time) {
        m_Progress = static_cast<DWORD>(elapsed);
        const ULONGLONG ratio = elapsed * 256 / m_Params.time;
        // Saved volumes are not bounded, and their difference must not wrap.
        const LONGLONG span = static_cast<LONGLONG>(m_Params.end) - m_Params.begin;
        // Fading from 256 to 0 over 1000 ms, 333 ms in: ratio 85, span -256, -21760 >> 8 = -85,
        // volume 171.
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
