/*
 * Implements DirectSound secondary buffers over OpenAL: the sample bytes stay in memory, are
 * converted to 16-bit stereo chunks and are queued on a source that exists only while the buffer
 * plays. The device's pump thread calls PumpOutput, which moves the play cursor by what the source
 * has played, gathers the notification events it passed and tops up the queue. Under the test
 * clock, PumpTestClock moves the same cursor by computed frames and keeps the samples instead. The
 * device's mutex guards the changing state; the Inr methods, both Pump methods and
 * DueMillisecondsLocked expect the caller to hold it. Events are gathered under the mutex and
 * signalled after it is released.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/snd/SndDevice.h"

const GUID IID_IDirectSoundNotify = {
    0xB0210783, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};

namespace Platform::Snd {

namespace {

// Chunks of 20 ms, kept up to 160 ms ahead of the play cursor. The pump looks again when fewer
// than 80 ms are left unplayed: the output device takes a period of 20 to 30 ms at a time, so a
// look late by as much again does not starve it, and a look tops up four chunks at once.
constexpr DWORD kChunkMilliseconds = 20;
constexpr DWORD kAheadChunks = 8;
constexpr DWORD kLowChunks = 4;
constexpr DWORD kTestOutputLimit = 64u << 20;  // samples kept for a test that never takes them

// Gains in 1.15 fixed point: the pump converts every sample that plays.
constexpr int kUnityGain = 1 << 15;

// Out-of-range gains are clamped, so the result lies in 0..32768 and InrScale needs no overflow
// check; 0.5 becomes 16384.
int InrFixedGain(float gain) {
    return static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * kUnityGain));
}

// Adding half a unit before the shift rounds to nearest: sample 3 at gain 16384 gives 2. At unity
// gain the sample comes back unchanged, and with gain at most 32768 the product fits an int and
// the result a SHORT.
SHORT InrScale(int sample, int gain) {
    return static_cast<SHORT>((sample * gain + (1 << 14)) >> 15);
}

}  // namespace

// Without data the buffer starts zero-filled; with it the bytes are shared, which is how Duplicate
// works. A chunk is 882 frames at 44100 Hz, and at least 1 so that InrFeed can make progress at
// very low rates.
CSecondaryBuffer::CSecondaryBuffer(std::shared_ptr<CDevice> device, const WAVEFORMATEX& format, DWORD flags,
                                   DWORD size, std::shared_ptr<std::vector<BYTE>> data)
    : m_device(std::move(device)),
      m_format(format),
      m_flags(flags),
      m_size(size),
      m_frameSize(format.nBlockAlign),
      m_chunkFrames(std::max<DWORD>(1, format.nSamplesPerSec * kChunkMilliseconds / 1000)),
      m_data(data ? std::move(data) : std::make_shared<std::vector<BYTE>>(size, BYTE{0})) {
    // Registered last: from here on the pump may call into this object, so every member must be
    // ready.
    std::lock_guard lock(m_device->Mutex());
    m_device->Register(this);
}

CSecondaryBuffer::~CSecondaryBuffer() {
    // Once unregistered under the mutex, the pump can no longer reach this object. The lock ends
    // with this body, before m_device is released: dropping the last reference joins the pump
    // thread, which needs the mutex to finish.
    std::lock_guard lock(m_device->Mutex());
    InrStopOutput();
    m_device->Unregister(this);
}

// The copy shares the sample bytes, so a write through either buffer reaches both, while cursor,
// volume, pan and notifications are separate. Notification positions are not copied. The
// constructor takes the mutex itself, so the lock here has to come after it.
CSecondaryBuffer* CSecondaryBuffer::Duplicate() {
    auto* copy = new CSecondaryBuffer(m_device, m_format, m_flags, m_size, m_data);
    std::lock_guard lock(m_device->Mutex());
    copy->m_volume = m_volume;
    copy->m_pan = m_pan;
    return copy;
}

ULONG CSecondaryBuffer::AddRef() {
    return m_refs.Add();
}

ULONG CSecondaryBuffer::Release() {
    return m_refs.Release([this] { delete this; });
}

HRESULT CSecondaryBuffer::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The notify interface is offered only to buffers created with position notification; other
    // interface ids are refused, with *out left null.
    if (!(iid == IID_IDirectSoundNotify) || !(m_flags & DSBCAPS_CTRLPOSITIONNOTIFY)) return DSERR_NOINTERFACE;
    AddRef();
    *out = static_cast<IDirectSoundNotify*>(this);
    return DS_OK;
}

// The play cursor is the one left by the last accounting, not read afresh from the source. The
// write cursor lies past it by the queued frames, whose bytes were already copied to OpenAL: 7056
// queued frames of 4 bytes put it 28224 bytes ahead, wrapped at the buffer's size. With nothing
// queued both cursors are equal.
HRESULT CSecondaryBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) {
    std::lock_guard lock(m_device->Mutex());
    if (playCursor) *playCursor = m_cursor;
    if (writeCursor) {
        const ULONGLONG ahead = static_cast<ULONGLONG>(m_queuedFrames) * m_frameSize;
        *writeCursor = static_cast<DWORD>((m_cursor + ahead) % m_size);
    }
    return DS_OK;
}

HRESULT CSecondaryBuffer::GetStatus(DWORD* status) {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_device->Mutex());
    *status = m_playing ? (DSBSTATUS_PLAYING | (m_looping ? DSBSTATUS_LOOPING : 0)) : 0;
    return DS_OK;
}

HRESULT CSecondaryBuffer::GetVolume(LONG* volume) {
    if (!volume) return DSERR_INVALIDPARAM;
    if (!(m_flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard lock(m_device->Mutex());
    *volume = m_volume;
    return DS_OK;
}

HRESULT CSecondaryBuffer::GetPan(LONG* pan) {
    if (!pan) return DSERR_INVALIDPARAM;
    if (!(m_flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard lock(m_device->Mutex());
    *pan = m_pan;
    return DS_OK;
}

// Hands out a staging copy instead of the buffer itself, so the pump never reads half-written
// samples; Unlock copies the bytes back. A range past the end wraps into the second part: offset
// 900 and 300 bytes in a buffer of 1000 give 100 bytes first, then 200 from the start.
HRESULT CSecondaryBuffer::Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                               DWORD* secondBytes, DWORD flags) {
    if (!first || !firstBytes) return DSERR_INVALIDPARAM;
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = m_size;
    } else if (flags & DSBLOCK_FROMWRITECURSOR) {
        DWORD play = 0;
        // GetCurrentPosition takes the mutex itself, so it has to be called before this method
        // locks it.
        GetCurrentPosition(&play, &offset);
    }
    if (bytes == 0 || bytes > m_size || offset >= m_size) return DSERR_INVALIDPARAM;
    const DWORD head = std::min(bytes, m_size - offset);
    // A wrapping range needs somewhere to report its second part; a caller that passed none is
    // refused instead of getting a shorter lock.
    if (head < bytes && (!second || !secondBytes)) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_device->Mutex());
    // One lock at a time: a second would refill m_staged and invalidate the pointers the first one
    // gave out.
    if (m_lockHeld) return DSERR_INVALIDCALL;
    const BYTE* base = m_data->data();
    // Both parts lie back to back in m_staged, so the second begins at head. The current contents
    // are copied in, so bytes the caller leaves alone are written back unchanged.
    m_staged.assign(base + offset, base + offset + head);
    m_staged.insert(m_staged.end(), base, base + (bytes - head));
    m_stagedOffset = offset;
    m_lockHeld = true;
    *first = m_staged.data();
    *firstBytes = head;
    if (second) *second = head < bytes ? m_staged.data() + head : nullptr;
    if (secondBytes) *secondBytes = bytes - head;
    return DS_OK;
}

HRESULT CSecondaryBuffer::Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) {
    std::lock_guard lock(m_device->Mutex());
    if (!m_lockHeld) return DSERR_INVALIDPARAM;
    m_lockHeld = false;  // a refused unlock writes nothing back, and the next lock may come
    const BYTE* staged = m_staged.data();
    const size_t size = m_staged.size();
    // The pointers the lock handed out, with no more bytes than it gave.
    if (first != staged || firstBytes > size) return DSERR_INVALIDPARAM;
    // Recomputes the split that Lock made, from the staged size and offset. The caller may return
    // fewer bytes than it was given, and only those are copied back.
    const DWORD head = std::min<DWORD>(static_cast<DWORD>(size), m_size - m_stagedOffset);
    if (firstBytes > head) return DSERR_INVALIDPARAM;
    if (second ? (second != staged + head || secondBytes > size - head) : secondBytes != 0)
        return DSERR_INVALIDPARAM;
    BYTE* base = m_data->data();
    // Chunks already queued keep the old samples; the new bytes are heard when InrFeed next
    // converts this range.
    std::memcpy(base + m_stagedOffset, staged, firstBytes);
    if (second) std::memcpy(base, staged + head, secondBytes);
    return DS_OK;
}

HRESULT CSecondaryBuffer::Play(DWORD reserved, DWORD /*priority*/, DWORD flags) {
    if (reserved != 0) return DSERR_INVALIDPARAM;
    {
        std::lock_guard lock(m_device->Mutex());
        m_looping = (flags & DSBPLAY_LOOPING) != 0;
        // A buffer that is already playing takes the new looping flag but keeps its position and
        // its queue. Otherwise play starts at m_cursor, so Play after Stop goes on where it
        // stopped.
        if (m_playing) return DS_OK;
        m_testNanoseconds = 0;
        m_testFrames = 0;
        if (!UsesTestClock()) {
            const HRESULT hr = InrStartOutput();
            if (FAILED(hr)) return hr;
        }
        m_playing = true;
    }
    // The pump may be sleeping without a time limit because nothing played; it must wake to look
    // after this buffer.
    m_device->Wake();
    return DS_OK;
}

HRESULT CSecondaryBuffer::SetCurrentPosition(DWORD playCursor) {
    if (playCursor >= m_size) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_device->Mutex());
    // Rounded down to a whole frame, so that channels and sample bytes stay aligned: 1003 becomes
    // 1000 with 4-byte frames.
    m_cursor = playCursor - playCursor % m_frameSize;
    m_testNanoseconds = 0;
    m_testFrames = 0;
    // The queued chunks come from the old position, so the output is torn down and rebuilt from
    // the new cursor. If no new source can be had, the buffer counts as stopped.
    if (m_playing && !UsesTestClock()) {
        InrStopOutput();
        const HRESULT hr = InrStartOutput();
        if (FAILED(hr)) {
            m_playing = false;
            return hr;
        }
    }
    return DS_OK;
}

HRESULT CSecondaryBuffer::SetFormat(const WAVEFORMATEX*) {
    return DSERR_INVALIDCALL;  // only the primary buffer takes a format
}

HRESULT CSecondaryBuffer::SetVolume(LONG volume) {
    if (!(m_flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_device->Mutex());
    m_volume = volume;
    if (m_source) alSourcef(m_source, AL_GAIN, SndChannelGains(m_volume, 0).left);  // at once, not queued
    return DS_OK;
}

HRESULT CSecondaryBuffer::SetPan(LONG pan) {
    if (!(m_flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_device->Mutex());
    // Pan is worked into the samples by InrConvert, unlike volume, so a change is heard from the
    // next chunk queued and not in those already waiting.
    m_pan = pan;
    return DS_OK;
}

HRESULT CSecondaryBuffer::Stop() {
    std::vector<HANDLE> events;
    {
        std::lock_guard lock(m_device->Mutex());
        if (!m_playing) return DS_OK;
        // This may itself reach the end of a one-shot and stop the output; the calls after it then
        // change nothing.
        if (!UsesTestClock()) InrAccountPlayed(&events);  // the cursor stops where playing really stood
        InrStopOutput();
        m_playing = false;
    }
    // Signalled after the mutex is released: under the test clock SignalEvents waits for the event
    // to be taken, and the thread taking it may call back into the buffer.
    SignalEvents(events);
    return DS_OK;
}

HRESULT CSecondaryBuffer::SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) {
    if (count > DSBNOTIFICATIONS_MAX || (count > 0 && !positions)) return DSERR_INVALIDPARAM;
    // The list is built and checked before the old one is replaced, so a refused call keeps the
    // earlier positions. A count of 0 clears them.
    std::vector<DSBPOSITIONNOTIFY> list(positions, positions + count);
    for (const DSBPOSITIONNOTIFY& p : list) {
        if (p.dwOffset >= m_size || !p.hEventNotify) return DSERR_INVALIDPARAM;
    }
    // InrAdvance and DueMillisecondsLocked search by offset and need this order; the stable sort
    // keeps the caller's order for equal offsets.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.dwOffset < b.dwOffset; });
    std::lock_guard lock(m_device->Mutex());
    m_notify = std::move(list);
    return DS_OK;
}

void CSecondaryBuffer::TakeTestOutput(std::vector<SHORT>* samples) {
    std::lock_guard lock(m_device->Mutex());
    // The swap hands the samples over without copying; whatever the caller's vector held is
    // dropped.
    samples->swap(m_testOutput);
    m_testOutput.clear();
}

// Moves the play cursor over frames that were played: their notifications in order, the loop
// back to 0, or the end of a one-shot.
void CSecondaryBuffer::InrAdvance(ULONGLONG frames, std::vector<HANDLE>* events, std::vector<SHORT>* output) {
    ULONGLONG bytes = frames * m_frameSize;
    while (bytes > 0 && m_playing) {
        // Each run stops at the buffer's end, so one advance may cross it several times in a short
        // looping buffer. In a one-shot, frames beyond the end are dropped, because the loop stops
        // with m_playing.
        const DWORD run = static_cast<DWORD>(std::min<ULONGLONG>(bytes, m_size - m_cursor));
        // Only the test clock passes an output. It has no source or listener to apply volume and
        // mixer gain, so both go into the samples here.
        if (output) InrConvert(m_cursor, run / m_frameSize, m_volume, MixerGain(), output);
        const auto from =
            std::lower_bound(m_notify.begin(), m_notify.end(), m_cursor,
                             [](const DSBPOSITIONNOTIFY& p, DWORD o) { return p.dwOffset < o; });
        // The range includes the cursor and excludes cursor + run, so a position on the border of
        // two runs is signalled once, by the later run.
        for (auto it = from; it != m_notify.end() && it->dwOffset < m_cursor + run; ++it)
            events->push_back(it->hEventNotify);
        m_cursor += run;
        bytes -= run;
        if (m_cursor == m_size) {
            m_cursor = 0;
            if (!m_looping) {
                InrStopOutput();
                m_playing = false;
            }
        }
    }
}

// Appends the frames to output as 16-bit stereo; mono goes to both sides. 8-bit samples are
// unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
void CSecondaryBuffer::InrConvert(DWORD offset, DWORD frames, LONG volume, float gain,
                                  std::vector<SHORT>* output) const {
    const SSndGains gains = SndChannelGains(volume, m_pan);
    const int gainLeft = InrFixedGain(gains.left * gain);
    const int gainRight = InrFixedGain(gains.right * gain);
    const BYTE* p = m_data->data() + offset;
    const bool eight = m_format.wBitsPerSample == 8;
    const bool stereo = m_format.nChannels == 2;
    const size_t base = output->size();
    output->resize(base + static_cast<size_t>(frames) * 2);
    SHORT* out = output->data() + base;
    if (!eight && stereo && gainLeft == kUnityGain && gainRight == kUnityGain) {
        std::memcpy(out, p, static_cast<size_t>(frames) * 4);  // the common case: as it is
        return;
    }
    const auto sample = [&](DWORD index) -> int {
        if (eight) return (static_cast<int>(p[index]) - 128) * 256;
        return static_cast<SHORT>(p[index * 2] | (p[index * 2 + 1] << 8));
    };
    for (DWORD f = 0; f < frames; ++f) {
        const int left = sample(stereo ? f * 2 : f);
        const int right = stereo ? sample(f * 2 + 1) : left;
        out[f * 2] = InrScale(left, gainLeft);
        out[f * 2 + 1] = InrScale(right, gainRight);
    }
}

void CSecondaryBuffer::PumpTestClock(ULONGLONG nanoseconds, std::vector<HANDLE>* events) {
    if (!m_playing) return;
    m_testNanoseconds += nanoseconds;
    // The target comes from the total time since the start, not from each step, so rounding does
    // not add up: at 22050 Hz, steps of 10 ms give 220 frames, then 221.
    const ULONGLONG target = m_testNanoseconds * m_format.nSamplesPerSec / 1'000'000'000ull;
    if (m_testOutput.size() > kTestOutputLimit) m_testOutput.clear();
    InrAdvance(target - m_testFrames, events, &m_testOutput);
    m_testFrames = target;
}

// Moves the cursor by what the source has played since the last look; answers the source's state.
ALint CSecondaryBuffer::InrAccountPlayed(std::vector<HANDLE>* events) {
    ALint state = AL_STOPPED;
    if (!m_source) return state;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    ALint offset = 0;
    if (state == AL_STOPPED) {
        offset = static_cast<ALint>(m_queuedFrames);  // ran dry: everything queued was played
    } else {
        alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    }
    // AL_SAMPLE_OFFSET counts from the first buffer still on the source, so the frames of buffers
    // already removed are added. With 2646 unqueued and an offset of 500, 3146 frames have played;
    // if 2700 were applied, the cursor moves by 446.
    const ULONGLONG played = m_unqueuedFrames + static_cast<ULONGLONG>(std::max(offset, 0));
    // The source can stop between the two queries and then report offset 0; a total that seems to
    // go back is ignored, and the next look catches up.
    if (played > m_appliedFrames) {
        InrAdvance(played - m_appliedFrames, events, nullptr);
        m_appliedFrames = played;
    }
    return state;
}

void CSecondaryBuffer::PumpOutput(std::vector<HANDLE>* events) {
    if (!m_playing || !m_source) return;
    const ALint state = InrAccountPlayed(events);
    // The accounting may have ended a one-shot, which deletes the source and empties the queue.
    if (!m_playing) return;
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    // OpenAL gives buffers back oldest first, matching the front of m_queue. Moving a chunk's
    // frames from queued to unqueued keeps their sum, so the played total is not disturbed; the
    // names are reused by InrFeed.
    for (; processed > 0 && !m_queue.empty(); --processed) {
        ALuint name = 0;
        alSourceUnqueueBuffers(m_source, 1, &name);
        m_unqueuedFrames += m_queue.front().frames;
        m_queuedFrames -= m_queue.front().frames;
        m_queue.pop_front();
        m_spare.push_back(name);
    }
    InrFeed();
    // A source that ran dry does not resume just because buffers are queued; it must be started
    // again.
    if (state != AL_PLAYING && !m_queue.empty()) alSourcePlay(m_source);
}

// Milliseconds until the pump should look at this buffer again. A full queue at 44100 Hz holds
// 7056 frames and counts as low at 3528, so it is due in 80 ms, or sooner if a notification comes
// first. InrPump applies its own shortest and longest sleep to the result.
ULONGLONG CSecondaryBuffer::DueMillisecondsLocked() const {
    if (m_format.nSamplesPerSec == 0) return 0;
    // Applied frames less the unqueued ones are those already played out of the chunks still on
    // the source.
    const ULONGLONG played = m_appliedFrames - std::min(m_appliedFrames, m_unqueuedFrames);
    const ULONGLONG unplayed = m_queuedFrames - std::min<ULONGLONG>(m_queuedFrames, played);
    // A one-shot fully queued is due at its end; otherwise when the queue runs low.
    const ULONGLONG low = m_feedEnded ? 0 : static_cast<ULONGLONG>(m_chunkFrames) * kLowChunks;
    ULONGLONG frames = unplayed > low ? unplayed - low : 0;
    // The next notification: the first offset at or past the cursor, or the first of the next pass.
    const auto next = std::lower_bound(m_notify.begin(), m_notify.end(), m_cursor,
                                       [](const DSBPOSITIONNOTIFY& p, DWORD o) { return p.dwOffset < o; });
    if (next != m_notify.end()) {
        // One frame more than the distance, because InrAdvance signals a position only once the
        // cursor has moved past it.
        frames = std::min<ULONGLONG>(frames, (next->dwOffset - m_cursor) / m_frameSize + 1);
    } else if (!m_notify.empty() && m_looping) {
        frames = std::min<ULONGLONG>(frames, (m_size - m_cursor + m_notify.front().dwOffset) / m_frameSize + 1);
    }
    return frames * 1000 / m_format.nSamplesPerSec;
}

// Expects no source to exist, since m_source is overwritten. The mixer is resumed first because
// the pump pauses it after a silent spell.
HRESULT CSecondaryBuffer::InrStartOutput() {
    m_device->ResumeMixerLocked();
    // Clears an older error, which would otherwise be taken for a failure of alGenSources.
    alGetError();
    alGenSources(1, &m_source);
    if (alGetError() != AL_NO_ERROR) {
        m_source = 0;
        return DSERR_OUTOFMEMORY;
    }
    alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(m_source, AL_GAIN, SndChannelGains(m_volume, 0).left);
    alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    // The frame counts belong to one source, so they start again with it; feeding starts at the
    // play cursor.
    m_feed = m_cursor;
    m_feedEnded = false;
    m_unqueuedFrames = 0;
    m_appliedFrames = 0;
    // Queued before the start, as a source with nothing queued would stop at once.
    InrFeed();
    alSourcePlay(m_source);
    return DS_OK;
}

// Does nothing without a source, so it may be called twice. The play cursor stays as it is.
void CSecondaryBuffer::InrStopOutput() {
    if (!m_source) return;
    // The order matters: a source has to stop before its queue can be detached, and OpenAL refuses
    // to delete buffers that are still attached.
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
    for (const SQueued& q : m_queue)
        m_spare.push_back(q.name);
    m_queue.clear();
    m_queuedFrames = 0;
    alDeleteBuffers(static_cast<ALsizei>(m_spare.size()), m_spare.data());
    m_spare.clear();
    alDeleteSources(1, &m_source);
    m_source = 0;
}

// Queues chunks from the feed position until the source is far enough ahead; a one-shot's last
// chunk ends at the buffer's end.
void CSecondaryBuffer::InrFeed() {
    std::vector<SHORT>& chunk = m_chunk;
    while (!m_feedEnded && m_queuedFrames < m_chunkFrames * kAheadChunks) {
        chunk.clear();
        DWORD frames = 0;
        // A looping buffer shorter than a chunk is repeated within it: 300 frames fill a chunk of
        // 882 as 300, 300 and 282, and the next chunk goes on from frame 282. This keeps short
        // loops free of gaps without tiny OpenAL buffers.
        while (frames < m_chunkFrames && !m_feedEnded) {
            const DWORD run = std::min(m_chunkFrames - frames, (m_size - m_feed) / m_frameSize);
            InrConvert(m_feed, run, DSBVOLUME_MAX, 1.0f, &chunk);  // the source's gain is the volume
            frames += run;
            m_feed += run * m_frameSize;
            if (m_feed >= m_size) {
                m_feed = 0;
                m_feedEnded = !m_looping;
            }
        }
        if (frames == 0) break;
        ALuint name = 0;
        if (!m_spare.empty()) {
            name = m_spare.back();
            m_spare.pop_back();
        } else {
            alGetError();
            alGenBuffers(1, &name);
            if (alGetError() != AL_NO_ERROR) break;
        }
        alBufferData(name, AL_FORMAT_STEREO16, chunk.data(),
                     static_cast<ALsizei>(chunk.size() * sizeof(SHORT)),
                     static_cast<ALsizei>(m_format.nSamplesPerSec));
        alSourceQueueBuffers(m_source, 1, &name);
        m_queue.push_back({name, frames});
        m_queuedFrames += frames;
    }
}

}  // namespace Platform::Snd
