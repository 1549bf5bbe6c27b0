/*
 * Plays game sounds through DirectSound secondary buffers, either filled once or fed as a looping
 * ring. Create sizes the buffer and fills it through the virtual Fill; for a ring it then starts a
 * thread that waits on six events. Play sets the notification offsets and starts the buffer,
 * DirectSound signals an event as the cursor passes an offset, and the thread refills the quarter
 * just played or stops a one-shot at its end. Quarter positions, loop flag, end flag and countdown
 * are shared with that thread under m_lock. CreateDirectSound has to come before Create.
 */
#include "Lib/dx/DirectSound.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Platform/win/ThreadDescription.h"
#include "Platform/win/WinFile.h"

namespace {

IDirectSound* g_pDirectSound = nullptr;
// Initialised by CreateDirectSound and deleted by ReleaseDirectSound, so EnterDsLock may be called
// only between the two.
CRITICAL_SECTION g_dsLock;

constexpr HRESULT kInvalidOperation = MakeHr(0x80070307);  // the invalid-operation error

// A wait for the refill thread to start or end that does not come back is a broken platform,
// not a slow one.
constexpr DWORD kThreadWaitMs = 10000;

}  // namespace

bool CDS2::CreateDirectSound(HWND window) {
    if (g_pDirectSound) return true;
    IDirectSound* ds = nullptr;
    HRESULT hr = DirectSoundCreate(nullptr, &ds, nullptr);
    if (FAILED(hr)) {
        LogDsError(hr);
        return false;
    }
    // The priority level is what lets SetPrimaryFormat work: DirectSound refuses a format change
    // on the primary buffer at the normal level.
    hr = ds->SetCooperativeLevel(window, DSSCL_PRIORITY);
    if (FAILED(hr)) {
        LogDsError(hr);
        ds->Release();
        return false;
    }
    // The lock is ready before the pointer is set, and ReleaseDirectSound clears the pointer
    // before it deletes the lock, so a non-null g_pDirectSound means that the lock can be entered.
    InitializeCriticalSection(&g_dsLock);
    g_pDirectSound = ds;
    return true;
}

void CDS2::ReleaseDirectSound() {
    if (!g_pDirectSound) return;
    g_pDirectSound->Release();
    g_pDirectSound = nullptr;
    DeleteCriticalSection(&g_dsLock);
}

IDirectSound* CDS2::GetDirectSound() {
    return g_pDirectSound;
}

bool CDS2::CreateDsBuffer(IDirectSoundBuffer** out, DWORD size, const WAVEFORMATEX* format, DWORD flags) {
    if (!out || !g_pDirectSound) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // Global focus keeps a secondary buffer audible while another program's window has the focus.
    if (!(flags & DSBCAPS_PRIMARYBUFFER)) flags |= DSBCAPS_LOCSOFTWARE | DSBCAPS_GLOBALFOCUS;
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), flags, size, 0, const_cast<WAVEFORMATEX*>(format)};
    EnterDsLock();
    const HRESULT hr = g_pDirectSound->CreateSoundBuffer(&desc, out, nullptr);
    LeaveDsLock();
    if (FAILED(hr)) {
        LogDsError(hr);
        return false;
    }
    return true;
}

bool CDS2::SetPrimaryFormat(IDirectSoundBuffer* primary) {
    if (!primary) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // The derived fields must agree with each other: 2 channels of 16 bits make a 4-byte frame,
    // and 44100 frames of 4 bytes make 176400 bytes a second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    const HRESULT hr = primary->SetFormat(&format);
    if (FAILED(hr)) {
        LogDsError(hr);
        return false;
    }
    Log(SRC_LOC, LOG_REPORT, u"sound : primary format PCM %u ch %u Hz %u bit", format.nChannels,
        format.nSamplesPerSec, format.wBitsPerSample);
    return true;
}

DWORD CDS2::GetAcmDriverCount() {
    DWORD count = 0;
    if (acmMetrics(nullptr, ACM_METRIC_COUNT_DRIVERS, &count) != MMSYSERR_NOERROR) return 0;
    return count;
}

HRESULT CDS2::LogDsError(HRESULT hr) {
    return LogDxAndPass(SRC_LOC, hr);
}

void CDS2::EnterDsLock() {
    EnterCriticalSection(&g_dsLock);
}

void CDS2::LeaveDsLock() {
    LeaveCriticalSection(&g_dsLock);
}

CDsBaseBuffer::CDsBaseBuffer() {
    InitializeCriticalSection(&m_lock);
}

CDsBaseBuffer::~CDsBaseBuffer() {
    // The derived part is already destroyed here, so a virtual call from the refill thread would
    // no longer reach its Fill. A derived class whose stream may still run has to close it in its
    // own destructor.
    Close();
    DeleteCriticalSection(&m_lock);
}

HRESULT CDsBaseBuffer::Fill(void* destination, DWORD bytes, bool) {
    if (!destination) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // 8-bit PCM is unsigned with its middle at 0x80, while wider PCM is signed around 0.
    std::memset(destination, m_bitsPerSample == 8 ? 0x80 : 0, bytes);
    return S_OK;
}

HRESULT CDsBaseBuffer::Seek(DWORD) {
    return S_OK;
}

HRESULT CDsBaseBuffer::GetPosition(DWORD* frame) {
    if (!frame) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    *frame = 0;
    return S_OK;
}

HRESULT CDsBaseBuffer::Create(const WAVEFORMATEX* format, DWORD copies, DWORD length) {
    if (!format || length == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Has to come before the fields are set, because it zeroes m_length and m_bufferSize. It also
    // resets m_loop to false, so the first fill of a stream is made as a one-shot, which Play
    // relies on when it compares loop flags.
    InrCloseBuffer();
    m_sampleRate = format->nSamplesPerSec;
    m_bitsPerSample = format->wBitsPerSample;
    m_frameSize = format->nChannels * (format->wBitsPerSample / 8);
    m_length = length;
    // Zero for no channels or fewer than 8 bits a sample; GetPlayPosition divides by the frame
    // size.
    if (m_frameSize == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");

    // Sizes come from stream headers: they are worked out wide and refused past the largest
    // buffer rather than wrapped.
    const ULONGLONG wanted = copies != 0
                                 ? std::max<ULONGLONG>(static_cast<ULONGLONG>(length) * m_frameSize, 4)
                                 : static_cast<ULONGLONG>(m_sampleRate) * 2 * m_frameSize;
    // A static buffer has at least 4 bytes, so 3 frames of 8-bit mono ask Fill for 4 bytes, one
    // more than the sound holds. A stream at 44100 Hz in 16-bit stereo gets 44100 * 2 * 4 = 352800
    // bytes, whatever its length.
    if (wanted > DSBSIZE_MAX) {
        Log(SRC_LOC, LOG_ERROR, u"buffer size too large : %llu", wanted);
        InrCloseBuffer();
        return E_INVALIDARG;
    }
    m_bufferSize = static_cast<DWORD>(wanted);
    IDirectSound* ds = g_pDirectSound;
    if (!ds) {
        InrCloseBuffer();
        return LogHr(DSERR_UNINITIALIZED, SRC_LOC, LOG_ERROR, u"error");
    }
    // The position-notify flag is required for the IDirectSoundNotify interface that
    // InrSetNotificationsLocked asks for; the frequency, pan and volume flags enable the matching
    // setters.
    constexpr DWORD kFlags = DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                             DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GLOBALFOCUS;
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), kFlags, m_bufferSize, 0, const_cast<WAVEFORMATEX*>(format)};
    HRESULT hr = ds->CreateSoundBuffer(&desc, &m_pBuffer, nullptr);
    if (FAILED(hr)) {
        LogDsError(hr);
        InrCloseBuffer();
        return hr;
    }

    if (copies != 0) {
        void* data = nullptr;
        DWORD bytes = 0;
        hr = m_pBuffer->Lock(0, m_bufferSize, &data, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
        if (FAILED(hr)) {
            LogDsError(hr);
            InrCloseBuffer();
            return hr;
        }
        hr = Fill(data, bytes, false);
        // Unlocked before the result of Fill is looked at, so that a failed fill does not leave
        // the buffer locked when it is released.
        m_pBuffer->Unlock(data, bytes, nullptr, 0);
        if (FAILED(hr)) {
            LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
            InrCloseBuffer();
            return hr;
        }
        // From here on the original only holds the data and the duplicates do the playing. If they
        // cannot all be made, those that exist are dropped and creation still succeeds:
        // m_duplicateCount is 0 then, and the sound plays through the original without overlapping
        // itself.
        if (copies >= 2) {
            m_pDuplicates = new (std::nothrow) IDirectSoundBuffer*[copies]();
            if (!m_pDuplicates) {
                Log(SRC_LOC, LOG_ERROR, u"error");
                return S_OK;
            }
            for (DWORD i = 0; i < copies; ++i) {
                hr = ds->DuplicateSoundBuffer(m_pBuffer, &m_pDuplicates[i]);
                if (FAILED(hr)) {
                    LogDsError(hr);
                    Log(SRC_LOC, LOG_ERROR, u"index=%u/%u, original=0x%08x", i, copies,
                        static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(m_pBuffer)));
                    InrReleaseDuplicates();
                    return S_OK;
                }
                // Raised only after a success, so InrReleaseDuplicates never touches an entry that
                // was not created.
                m_duplicateCount = i + 1;
            }
        }
        return S_OK;
    }

    // Auto-reset events: a wait that returns for one of them clears it, so the thread has no reset
    // to do.
    for (HANDLE& event : m_events) {
        event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!event) {
            // Read before InrCloseBuffer, whose own system calls may change the last error.
            hr = HResultFromLastError();
            InrCloseBuffer();
            return LogHr(FAILED(hr) ? hr : E_FAIL, SRC_LOC, LOG_ERROR, u"error");
        }
    }
    m_hStarted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_hStarted) {
        InrCloseBuffer();
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    // With 352800 bytes the quarters start at 0, 88200, 176400 and 264600, half a second each. The
    // product stays within 32 bits because the size was limited above.
    for (DWORD q = 0; q < DSBUFFER_QUARTERS; ++q)
        m_quarterStart[q] = m_bufferSize * q / DSBUFFER_QUARTERS;
    for (DWORD q = 0; q < DSBUFFER_QUARTERS; ++q) {
        const DWORD end = q + 1 < DSBUFFER_QUARTERS ? m_quarterStart[q + 1] : m_bufferSize;
        m_quarterLength[q] = end - m_quarterStart[q];
    }
    // The ring is full before the thread exists, so these calls to Seek and Fill need no lock. The
    // quarters are filled in order because each Fill carries on where the last one left the
    // source.
    hr = Seek(0);
    for (DWORD q = 0; q < DSBUFFER_QUARTERS && SUCCEEDED(hr); ++q)
        hr = InrFillQuarter(q);
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        InrCloseBuffer();
        return hr;
    }
    m_hThread = CreateThread(nullptr, 0, CDsBaseBufferThreadProc, this, 0, &m_threadId);
    if (!m_hThread) {
        InrCloseBuffer();
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    if (WaitForSingleObject(m_hStarted, kThreadWaitMs) != WAIT_OBJECT_0) {
        InrCloseBuffer();
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT CDsBaseBuffer::InrFillQuarter(DWORD quarter) {
    // Taken before Fill moves the source on: this is the frame the quarter begins with, and
    // GetPlayPosition reports it while the quarter plays.
    HRESULT hr = GetPosition(&m_quarterPosition[quarter]);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    hr = m_pBuffer->Lock(m_quarterStart[quarter], m_quarterLength[quarter], &first, &firstBytes, &second,
                         &secondBytes, 0);
    if (FAILED(hr)) return LogDsError(hr);
    hr = Fill(first, firstBytes, m_loop);
    // Lock hands out a second region only when the range wraps past the buffer's end; the source
    // then continues in it.
    if (SUCCEEDED(hr) && second) hr = Fill(second, secondBytes, m_loop);
    m_pBuffer->Unlock(first, firstBytes, second, secondBytes);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// A stream is brought into step first (flags, then ring contents, then notifications) and only
// then started; a static sound just starts its next buffer. Volume and pan are set on the chosen
// buffer at every start, which also covers values given while there was no buffer.
HRESULT CDsBaseBuffer::Play(bool loop) {
    if (!m_pBuffer) return LogHr(E_PENDING, SRC_LOC, LOG_ERROR, u"error");
    IDirectSoundBuffer* target = m_pBuffer;
    DWORD flags = 0;
    if (m_hThread) {
        EnterCriticalSection(&m_lock);
        // The ring was filled for the other loop flag (a new stream is filled as a one-shot):
        // without a refill a loop end inside it would be played through.
        const bool refill = loop != m_loop;
        // Set before SetPosition refills the ring, since InrFillQuarter passes this flag to Fill.
        m_loop = loop;
        const bool ended = m_ended;
        m_ended = false;
        if (ended) InrClearQuarters();
        LeaveCriticalSection(&m_lock);
        if (ended || refill) {
            DWORD from = 0;
            // An ended stream starts again at frame 0. One that only changes its loop flag is
            // refilled from the start of its current quarter, so up to a quarter of the ring can
            // be heard again.
            HRESULT hr = ended ? S_OK : GetPlayPosition(&from);
            if (SUCCEEDED(hr)) hr = SetPosition(from);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        }
        const HRESULT hr = InrSetNotifications();
        if (hr == S_FALSE) return S_OK;  // a one-shot at its end: nothing is left to play
        if (FAILED(hr)) return hr;
        // The ring loops even for a one-shot; the refill thread stops it when the end event has
        // come often enough.
        flags = DSBPLAY_LOOPING;
    } else {
        InrClearQuarters();
        target = InrNextPlayBuffer();
        if (!target) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
        if (loop) flags = DSBPLAY_LOOPING;
    }
    target->SetVolume(m_volume);
    target->SetPan(m_pan);
    const HRESULT hr = target->Play(0, 0, flags);
    if (FAILED(hr)) return LogDsError(hr);
    return S_OK;
}

IDirectSoundBuffer* CDsBaseBuffer::InrNextPlayBuffer() {
    if (m_duplicateCount == 0) return m_pBuffer;
    // With three duplicates the plays use 0, 1, 2 and then 0 again, whether or not that one is
    // still sounding.
    IDirectSoundBuffer* next = m_pDuplicates[m_nextDuplicate];
    m_nextDuplicate = (m_nextDuplicate + 1) % m_duplicateCount;
    return next;
}

// Quarter ends notify the refill thread; a one-shot adds its end, counted in whole passes of the
// ring from the position it plays from. S_FALSE: that position is already at the end.
HRESULT CDsBaseBuffer::InrSetNotifications() {
    // The refill thread changes the current quarter and the countdown under the same lock.
    // GetPlayPosition enters it a second time from inside, which a critical section allows on the
    // same thread.
    EnterCriticalSection(&m_lock);
    const HRESULT hr = InrSetNotificationsLocked();
    LeaveCriticalSection(&m_lock);
    return hr;
}

// The buffer has to be stopped, as DirectSound refuses new notification positions while it plays.
// Each call replaces the whole set, so a looping play also drops the end notification of an
// earlier one-shot.
HRESULT CDsBaseBuffer::InrSetNotificationsLocked() {
    DSBPOSITIONNOTIFY positions[DSBUFFER_QUARTERS + 1];
    for (DWORD q = 0; q < DSBUFFER_QUARTERS; ++q)
        positions[q] = {m_quarterStart[q] + m_quarterLength[q] - 1, m_events[q + 1]};
    DWORD count = DSBUFFER_QUARTERS;
    if (!m_loop) {
        DWORD position = 0;
        HRESULT hr = GetPlayPosition(&position);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        if (position >= m_length) {
            m_ended = true;
            return S_FALSE;
        }
        // Less one to point at the last byte, not past it. Five seconds from frame 0 at 44100 Hz
        // in 16-bit stereo are 220500 frames, so 881999 remains; with a ring of 352800 bytes the
        // countdown is 2 and the end offset 176399.
        const ULONGLONG remaining = static_cast<ULONGLONG>(m_length - position) * m_frameSize - 1;
        m_endCountdown = remaining / m_bufferSize;
        DWORD endOffset = static_cast<DWORD>(remaining % m_bufferSize);
        for (DWORD q = 0; q < DSBUFFER_QUARTERS; ++q) {
            // The end may fall on a quarter's last byte, as 176399 does for quarter 1. It moves
            // one frame earlier, to 176395, so that the two events keep separate offsets. The ring
            // size is added first to keep the unsigned sum from going below zero.
            if (endOffset == positions[q].dwOffset) {
                endOffset = (m_bufferSize - m_frameSize + endOffset) % m_bufferSize;
                break;
            }
        }
        positions[count++] = {endOffset, m_events[5]};
    }
    IDirectSoundNotify* notify = nullptr;
    HRESULT hr = m_pBuffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify));
    if (FAILED(hr)) return LogDsError(hr);
    hr = notify->SetNotificationPositions(count, positions);
    notify->Release();
    if (FAILED(hr)) return LogDsError(hr);
    return S_OK;
}

HRESULT CDsBaseBuffer::Stop(bool wait) {
    if (!m_pBuffer) return S_OK;
    if (m_duplicateCount > 0) {
        for (DWORD i = 0; i < m_duplicateCount; ++i)
            m_pDuplicates[i]->Stop();
        // The next play begins with the first duplicate again.
        m_nextDuplicate = 0;
    } else {
        m_pBuffer->Stop();
    }
    // Polls once a millisecond. A buffer whose status cannot be read counts as not playing, so a
    // failing device does not hold up this loop.
    while (wait && IsPlaying())
        Sleep(1);
    return S_OK;
}

bool CDsBaseBuffer::IsPlaying() {
    if (!m_pBuffer) return false;
    const auto playing = [](IDirectSoundBuffer* buffer) {
        DWORD status = 0;
        return SUCCEEDED(buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
    };
    if (m_duplicateCount == 0) return playing(m_pBuffer);
    return std::any_of(m_pDuplicates, m_pDuplicates + m_duplicateCount, playing);
}

HRESULT CDsBaseBuffer::SetVolume(LONG hundredthsOfDecibel) {
    m_volume = hundredthsOfDecibel;
    return InrApplyToBuffers(&IDirectSoundBuffer::SetVolume, m_volume);
}

HRESULT CDsBaseBuffer::SetPan(LONG pan) {
    m_pan = pan;
    return InrApplyToBuffers(&IDirectSoundBuffer::SetPan, m_pan);
}

// Takes the setter as a member pointer so that SetVolume and SetPan share one path. With
// duplicates it stops at the first failure, leaving the later ones unchanged until their next
// play.
HRESULT CDsBaseBuffer::InrApplyToBuffers(HRESULT (IDirectSoundBuffer::*set)(LONG), LONG value) {
    if (!m_pBuffer) return S_FALSE;
    HRESULT hr = S_OK;
    if (m_duplicateCount == 0) {
        hr = (m_pBuffer->*set)(value);
    } else {
        for (DWORD i = 0; i < m_duplicateCount && SUCCEEDED(hr); ++i)
            hr = (m_pDuplicates[i]->*set)(value);
    }
    return FAILED(hr) ? LogDsError(hr) : S_OK;
}

HRESULT CDsBaseBuffer::GetPlayPosition(DWORD* frame) {
    if (!frame) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Several duplicates may be playing at once, so there is no single position to report.
    if (m_duplicateCount > 0) return kInvalidOperation;
    if (!m_pBuffer) {
        *frame = 0;
        return S_OK;
    }
    if (m_hThread) {
        // The answer moves in steps of a quarter, half a second, and not with the cursor.
        EnterCriticalSection(&m_lock);
        *frame = m_quarterPosition[m_currentQuarter];
        LeaveCriticalSection(&m_lock);
        return S_OK;
    }
    DWORD play = 0;
    const HRESULT hr = m_pBuffer->GetCurrentPosition(&play, nullptr);
    if (FAILED(hr)) return LogDsError(hr);
    *frame = play / m_frameSize;
    return S_OK;
}

HRESULT CDsBaseBuffer::SetPosition(DWORD frame) {
    frame = std::min(frame, m_length);
    if (m_duplicateCount > 0) return LogHr(kInvalidOperation, SRC_LOC, LOG_ERROR, u"error");
    if (!m_pBuffer) return S_OK;
    // Stopped before the lock is taken and the data replaced, so that the ring is not overwritten
    // while it is heard.
    Stop(true);
    // Seek and the four fills have to run as one unit: a refill by the thread in between would
    // take data from the source and leave a gap.
    EnterCriticalSection(&m_lock);
    HRESULT result = S_OK;
    if (m_hThread) {
        HRESULT hr = Seek(frame);
        for (DWORD q = 0; q < DSBUFFER_QUARTERS && SUCCEEDED(hr); ++q)
            hr = InrFillQuarter(q);
        if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        // Quarter 0 now holds the requested frame, so both the current quarter and the cursor go
        // back to the start of the ring.
        m_currentQuarter = 0;
        hr = m_pBuffer->SetCurrentPosition(0);
        if (FAILED(hr)) LogDsError(hr);
    } else {
        const HRESULT hr = m_pBuffer->SetCurrentPosition(frame * m_frameSize);
        if (FAILED(hr)) result = LogDsError(hr);
    }
    LeaveCriticalSection(&m_lock);
    return result;
}

void CDsBaseBuffer::InrClearQuarters() {
    m_currentQuarter = 0;
    std::fill(std::begin(m_quarterPosition), std::end(m_quarterPosition), 0);
}

void CDsBaseBuffer::InrReleaseDuplicates() {
    // Also called when there are no duplicates; the null test and delete[] on null make that
    // harmless.
    for (DWORD i = 0; m_pDuplicates && i < m_duplicateCount; ++i)
        m_pDuplicates[i]->Release();
    delete[] m_pDuplicates;
    m_pDuplicates = nullptr;
    m_duplicateCount = 0;
    m_nextDuplicate = 0;
}

// The order matters: the sound stops, the thread is told to quit and waited for, and only then are
// the buffer and the events it uses released. Each handle is cleared as it goes, so a second call,
// or one after a half-finished Create, finds nothing left to free.
void CDsBaseBuffer::InrCloseBuffer() {
    Stop(true);
    if (m_hThread) {
        SetEvent(m_events[0]);
        if (WaitForSingleObject(m_hThread, kThreadWaitMs) != WAIT_OBJECT_0) Log(SRC_LOC, LOG_ERROR, u"error");
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    m_threadId = 0xFFFFFFFF;
    InrReleaseDuplicates();
    if (m_pBuffer) {
        m_pBuffer->Release();
        m_pBuffer = nullptr;
    }
    if (m_hStarted) {
        CloseHandle(m_hStarted);
        m_hStarted = nullptr;
    }
    for (HANDLE& event : m_events) {
        if (event) CloseHandle(event);
        event = nullptr;
    }
    m_length = 0;
    m_endCountdown = 0;
    m_ended = false;
    m_loop = false;
    m_bufferSize = 0;
    std::fill(std::begin(m_quarterStart), std::end(m_quarterStart), 0);
    std::fill(std::begin(m_quarterLength), std::end(m_quarterLength), 0);
    InrClearQuarters();
}

void CDsBaseBuffer::Close() {
    InrCloseBuffer();
    m_volume = 0;
    m_pan = 0;
}

// Runs until the quit event, a failed refill or a failed wait. When several events are signalled
// the wait answers the lowest index, so quit goes ahead of refills, and refills ahead of the end.
DWORD CDsBaseBufferThreadProc(void* parameter) {
    auto* self = static_cast<CDsBaseBuffer*>(parameter);
    SetThreadDescription(GetCurrentThread(), u"snd-stream");
    SetEvent(self->m_hStarted);
    for (;;) {
        const DWORD which = WaitForMultipleObjects(DSBUFFER_EVENT_COUNT, self->m_events, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0) return 0;
        if (which >= WAIT_OBJECT_0 + 1 && which <= WAIT_OBJECT_0 + DSBUFFER_QUARTERS) {
            const DWORD i = which - WAIT_OBJECT_0;
            EnterCriticalSection(&self->m_lock);
            // Event i means that quarter i - 1 has played out and the next one has begun: event 4
            // refills quarter 3 and makes quarter 0 current.
            self->m_currentQuarter = i % DSBUFFER_QUARTERS;
            const HRESULT hr = self->InrFillQuarter(i - 1);
            // Without refills the ring would repeat old data, so it is silenced before the thread
            // leaves.
            if (FAILED(hr)) self->m_pBuffer->Stop();
            LeaveCriticalSection(&self->m_lock);
            if (FAILED(hr)) return static_cast<DWORD>(LogHr(hr, SRC_LOC, LOG_ERROR, u"error"));
            continue;
        }
        if (which == WAIT_OBJECT_0 + 5) {
            EnterCriticalSection(&self->m_lock);
            // The end offset is passed once in every round of the ring. With a countdown of 2 the
            // first two passes only count down and the third stops the sound; Play sees m_ended
            // and starts over.
            if (self->m_endCountdown > 0) {
                --self->m_endCountdown;
            } else {
                self->m_pBuffer->Stop();
                self->m_ended = true;
            }
            LeaveCriticalSection(&self->m_lock);
            continue;
        }
        const HRESULT hr = HResultFromLastError();
        return static_cast<DWORD>(LogHr(FAILED(hr) ? hr : E_FAIL, SRC_LOC, LOG_ERROR, u"error"));
    }
}
