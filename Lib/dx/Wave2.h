// A static DirectSound buffer with a lock of its own around every call on it: the holder of the
// plain Ogg Vorbis sounds (COVStatic) that sprite animations play. Duplicates share the data of
// the buffer they were made from.
#pragma once

#include "Lib/dx/DirectSound.h"

class CWave2 : public CDS2 {
public:
    CWave2();
    virtual ~CWave2();
    CWave2(const CWave2&) = delete;
    CWave2& operator=(const CWave2&) = delete;

    // Releases the buffer and its notification interface.
    virtual void Release();

    // -1 without a buffer or when the play fails (logged); else 0.
    int PlayBuffer(bool loop);
    // Hundredths of a decibel. A value outside -10000..0 is ignored (0); a refusal is logged (0);
    // 1 when applied.
    int SetVolume(LONG volume);
    // This sound becomes a duplicate of the other's buffer; false when the other has none or the
    // duplication fails (logged).
    bool DuplicateFrom(CWave2* other);
    // A buffer of the size set before (SetBufferSize) with position notification, pan, volume and
    // frequency control; false (logged, nothing kept) on failure.
    bool CreateBuffer(const WAVEFORMATEX* format);

    bool HasBuffer() const { return m_pBuffer != nullptr; }
    DWORD GetBufferSize() const { return m_BufferSize; }
    // From a process-wide counter that every construction advances.
    DWORD GetInstanceNumber() const { return m_Instance; }
    // The buffer itself, for the sound stand-in's test hooks.
    IDirectSoundBuffer* GetBuffer() const { return m_pBuffer; }

protected:
    void SetBufferSize(DWORD bytes) { m_BufferSize = bytes; }
    void Lock() { EnterCriticalSection(&m_Lock); }
    void Unlock() { LeaveCriticalSection(&m_Lock); }

    DWORD m_Instance;
    IDirectSoundBuffer* m_pBuffer = nullptr;
    IDirectSoundNotify* m_pNotify = nullptr;
    CRITICAL_SECTION m_Lock;
    DWORD m_BufferSize = 0;
    bool m_Loop = false;
};
