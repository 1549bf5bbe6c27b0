/*
 * Owns one static DirectSound buffer and its notification interface, made by CreateBuffer or as a
 * copy by DuplicateFrom. Both release the old buffer before making the new one and set m_pBuffer
 * only once the notification interface is obtained, so a failure at that stage leaves the object
 * empty. Playing and volume then work on m_pBuffer between Lock and Unlock.
 */
#include "Lib/dx/Wave2.h"

#include <atomic>

#include "Lib/app/Log.h"

namespace {

std::atomic<DWORD> g_instanceCounter{0};

// SetVolume needs the volume flag, and the IDirectSoundNotify query needs the position notify
// flag.
constexpr DWORD kStaticFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME |
                               DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;

}  // namespace

CWave2::CWave2() : m_Instance(++g_instanceCounter) {
    InitializeCriticalSection(&m_Lock);
}

CWave2::~CWave2() {
    CWave2::Release();
    DeleteCriticalSection(&m_Lock);
}

// The pointers are nulled so that a repeated call, as from the destructors, finds nothing left to
// free.
void CWave2::Release() {
    Lock();
    if (m_pNotify) {
        m_pNotify->Release();
        m_pNotify = nullptr;
    }
    if (m_pBuffer) {
        m_pBuffer->Stop();
        m_pBuffer->Release();
        m_pBuffer = nullptr;
    }
    Unlock();
}

int CWave2::PlayBuffer(bool loop) {
    if (!m_pBuffer) return -1;
    Lock();
    m_Loop = loop;
    const HRESULT hr = m_pBuffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
    Unlock();
    if (FAILED(hr)) {
        LogDsError(hr);
        return -1;
    }
    return 0;
}

int CWave2::SetVolume(LONG volume) {
    // 0 stands for a refusal as well as a failure; 1 is success.
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX || !m_pBuffer) return 0;
    Lock();
    const HRESULT hr = m_pBuffer->SetVolume(volume);
    Unlock();
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"CWave2::SetVolume()\n");
        return 0;
    }
    return 1;
}

bool CWave2::DuplicateFrom(CWave2* other) {
    if (!other || other == this || !other->m_pBuffer) return false;
    IDirectSound* ds = GetDirectSound();
    if (!ds) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // From here on the old buffer is gone even if the copy fails; the refusals above keep it.
    CWave2::Release();
    EnterDsLock();
    other->Lock();
    Lock();
    IDirectSoundBuffer* copy = nullptr;
    HRESULT hr = ds->DuplicateSoundBuffer(other->m_pBuffer, &copy);
    if (SUCCEEDED(hr)) {
        hr = copy->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&m_pNotify));
        if (FAILED(hr)) copy->Release();
    }
    if (SUCCEEDED(hr)) {
        m_pBuffer = copy;
        // The copy shares the source's sample memory, so no samples are moved.
        m_BufferSize = other->m_BufferSize;
    }
    Unlock();
    other->Unlock();
    LeaveDsLock();
    if (FAILED(hr)) {
        LogDsError(hr);
        return false;
    }
    return true;
}

bool CWave2::CreateBuffer(const WAVEFORMATEX* format) {
    // The qualified name bypasses the virtual call: COVStatic's override would free the decoder
    // and source that OpenOgg is still using.
    CWave2::Release();
    Lock();
    IDirectSoundBuffer* buffer = nullptr;
    bool ok = CreateDsBuffer(&buffer, m_BufferSize, format, kStaticFlags);
    if (ok) {
        const HRESULT hr =
            buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&m_pNotify));
        if (FAILED(hr)) {
            LogDsError(hr);
            buffer->Release();
            ok = false;
        } else {
            m_pBuffer = buffer;
        }
    }
    Unlock();
    return ok;
}
