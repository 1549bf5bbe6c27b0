/*
 * Turns lists of key values into timed keys and plays them back with interpolation. A sequence
 * holds the keys; a sequencer copies them one at a time into a ring of four slots around the
 * current key, each with its own data buffer. The order of calls is Create, SetSequence, Start,
 * then Advance with the elapsed time and Evaluate, which hands the ordered slots to the
 * interpolator. The sequencer keeps plain pointers to its sequences, and a sequence keeps plain
 * pointers to the key data, so both must outlive playback.
 */
#include "Common/AnimationControl/KeyFrameSequence.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Lib/app/Log.h"

namespace {

// Create keeps these bits in the flags, and SetSequence refuses a sequence that has one of them.
// Each key a sequencer plays therefore has a length above 0.
constexpr DWORD kUncheckedOptions = KEYFRAME_NO_CHECK_FRAME1 | KEYFRAME_NO_CHECK_FRAME0 | KEYFRAME_LENGTH_AHEAD;
// Options a sequence keeps: the loop mode and the checks it was made without. 0x200 is kept too:
// a key 0 of no length in a sequencer would make Advance loop for ever.
constexpr DWORD kKeptOptions = KEYFRAME_LOOP_MASK | kUncheckedOptions;

// A frame's length: above 0 unless its check is off, and never above the longest length.
bool InrCheckLength(DWORD frame, LONGLONG value, bool checked) {
    if (checked && value <= 0) {
        Log(SRC_LOC, LOG_ERROR, u"フレーム %u の長さが 0 以下です。", frame);
        return false;
    }
    if (value > static_cast<LONGLONG>(KEYFRAME_MAX_LENGTH)) {
        Log(SRC_LOC, LOG_ERROR, u"フレーム %u の長さが上限を超えています。", frame);
        return false;
    }
    return true;
}

bool InrValidate(DWORD count, const SKeyFrameSource* sources, DWORD options) {
    // Reads source 0 without a test, so the caller must have refused a count of 0.
    if (!InrCheckLength(0, sources[0].value, !(options & KEYFRAME_NO_CHECK_FRAME0))) return false;
    if (count >= 2 && !InrCheckLength(1, sources[1].value, !(options & KEYFRAME_NO_CHECK_FRAME1)))
        return false;
    for (DWORD i = 2; i < count; ++i) {
        const LONGLONG value = sources[i].value;
        // Absolute values have to rise strictly from frame 2 on: 300 after 300 would be a key of
        // length 0. Frame 1 is not compared with frame 0, because Create puts key 0 at time 0
        // whatever its value.
        if (options & KEYFRAME_ABSOLUTE) {
            const LONGLONG previous = sources[i - 1].value;
            if (value <= previous) {
                Log(SRC_LOC, LOG_ERROR, u"フレーム %u の長さが前のフレーム以下です。", i);
                return false;
            }
            // Unsigned: frame 1 may lie anywhere below 0 when its check is off.
            if (static_cast<ULONGLONG>(value) - static_cast<ULONGLONG>(previous) > KEYFRAME_MAX_LENGTH) {
                Log(SRC_LOC, LOG_ERROR, u"フレーム %u の長さが上限を超えています。", i);
                return false;
            }
        } else if (!InrCheckLength(i, value, true)) {
            return false;
        }
    }
    return true;
}

// Unchecked frames 0 and 1 may hold any value; their sums wrap rather than overflow.
LONGLONG InrAdd(LONGLONG a, LONGLONG b) {
    return static_cast<LONGLONG>(static_cast<ULONGLONG>(a) + static_cast<ULONGLONG>(b));
}
LONGLONG InrSub(LONGLONG a, LONGLONG b) {
    return static_cast<LONGLONG>(static_cast<ULONGLONG>(a) - static_cast<ULONGLONG>(b));
}

}  // namespace

// ---- sequence

bool CKeyFrameSequence::Create(DWORD count, const SKeyFrameSource* sources, DWORD options) {
    if (count == 0 || !sources || count > KEYFRAME_MAX_COUNT) return false;
    // Checked before Clear, so refused sources leave the previous keys in place. A failed
    // allocation comes later and leaves the sequence empty.
    if (!InrValidate(count, sources, options)) return false;
    Clear();
    try {
        m_Keys.resize(count);
    } catch (const std::bad_alloc&) {
        m_Keys = {};
        Log(SRC_LOC, LOG_ERROR, u"必要なメモリを確保できませんでした。");
        return false;
    }
    for (DWORD i = 0; i < count; ++i) {
        SKeyFrame& key = m_Keys[i];
        key.index = i;
        key.owner = this;
        key.tag = static_cast<WORD>(sources[i].tag);
        // Only the pointer is kept; the bytes are read when a sequencer loads the key.
        key.data = const_cast<void*>(sources[i].data);
        // A key's length is the time from the key before it. Values 100, 300, 500 give times 0,
        // 300, 800 by default, 0, 300, 500 when absolute, and 0, 100, 400 with lengths ahead,
        // where the last value is not used. Key 0 is at 0 in each case; its length counts only
        // when wrap mode returns to it from the last key.
        if (i == 0) {
            key.time = 0;
            key.length = sources[0].value;
        } else if (options & KEYFRAME_ABSOLUTE) {
            key.time = sources[i].value;
            key.length = InrSub(sources[i].value, m_Keys[i - 1].time);
        } else if (options & KEYFRAME_LENGTH_AHEAD) {
            key.length = sources[i - 1].value;
            key.time = InrAdd(m_Keys[i - 1].time, sources[i - 1].value);
        } else {
            key.length = sources[i].value;
            key.time = InrAdd(m_Keys[i - 1].time, sources[i].value);
        }
    }
    // Leaves out the length of key 0. With default values 100, 300, 500 this is 800, while a round
    // in wrap mode takes 900.
    m_Total = m_Keys.back().time;
    m_Flags |= options & kKeptOptions;
    return true;
}

void CKeyFrameSequence::Clear() {
    m_Keys = {};
    m_Total = 0;
    m_Flags = 0;
}

// ---- sequencer

CKeyFrameSequencer::CKeyFrameSequencer() : m_Interpolator(CopyNearest) {}

bool CKeyFrameSequencer::CopyNearest(void* target, const SKeyFrame window[4], LONGLONG fraction,
                                     DWORD dataLength) {
    // The window holds the previous, current, next and following key. Below half of the segment
    // the current key is copied, from 0x8000 on the next one.
    const SKeyFrame& key = fraction <= 0x7FFF ? window[1] : window[2];
    if (target && key.data && dataLength) std::memcpy(target, key.data, dataLength);
    return true;
}

bool CKeyFrameSequencer::Create(DWORD sequenceCount, DWORD dataLength) {
    if (sequenceCount == 0 || sequenceCount > KEYFRAME_MAX_COUNT) return false;
    Clear();
    try {
        m_Sequences.assign(sequenceCount, nullptr);
        if (dataLength > 0)
            for (auto& buffer : m_Buffers)
                buffer.assign(dataLength, 0);
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    m_DataLength = dataLength;
    for (DWORD slot = 0; slot < 4; ++slot) {
        m_Window[slot] = SKeyFrame{};
        // Each slot keeps this pointer for good: InrLoad copies bytes into the buffer and never
        // swaps the pointer, so the buffers must not be resized while the window is in use.
        m_Window[slot].data = dataLength > 0 ? m_Buffers[slot].data() : nullptr;
    }
    m_PlayTime = m_Position = m_SegmentTime = 0;
    m_Current = 0;
    return true;
}

void CKeyFrameSequencer::Clear() {
    m_Sequences = {};
    for (auto& buffer : m_Buffers)
        buffer = {};
    for (SKeyFrame& slot : m_Window)
        slot = SKeyFrame{};
    m_DataLength = 0;
    m_State = 0;
}

bool CKeyFrameSequencer::SetSequence(DWORD index, CKeyFrameSequence* sequence) {
    if (index >= m_Sequences.size()) return false;
    if (sequence && (sequence->GetCount() == 0 || (sequence->GetFlags() & kUncheckedOptions))) return false;
    // All slots are loaded from the sequence being played, and Advance reads its keys through the
    // owner pointer. Replacing that sequence, even by itself, clears the running bit, and playback
    // needs a new Start.
    if (m_Sequences[index] == m_Window[(m_Current + 2) % 4].owner) m_State &= ~1u;
    m_Sequences[index] = sequence;
    return true;
}

bool CKeyFrameSequencer::SetInterpolator(KeyFrameInterpolator interpolator) {
    m_Interpolator = interpolator ? interpolator : CopyNearest;
    return true;
}

void CKeyFrameSequencer::InrLoad(DWORD slot, CKeyFrameSequence* sequence, DWORD keyIndex) {
    const SKeyFrame& key = sequence->GetKey(keyIndex);
    SKeyFrame& target = m_Window[slot];
    target.index = key.index;
    target.owner = sequence;
    target.length = key.length;
    target.time = key.time;
    target.tag = key.tag;
    if (m_DataLength == 0) return;
    // A key without data gives zeros; otherwise the slot would still show the bytes of the key it
    // held before.
    if (key.data)
        std::memcpy(target.data, key.data, m_DataLength);
    else
        std::memset(target.data, 0, m_DataLength);
}

// Slot 0 takes key 0, slots 1 to 3 keys 0, 1 and 2 (around the end in wrap mode, else held at the
// last key); the current slot is 1.
void CKeyFrameSequencer::InrFillFromStart(CKeyFrameSequence* sequence) {
    const DWORD count = sequence->GetCount();
    const bool wrap = sequence->GetLoopMode() == KEYFRAME_WRAP;
    InrLoad(0, sequence, 0);
    // With two keys, slots 0 to 3 hold keys 0, 0, 1, 0 in wrap mode and 0, 0, 1, 1 otherwise.
    for (DWORD i = 0; i < 3; ++i)
        InrLoad(i + 1, sequence, wrap ? i % count : std::min(i, count - 1));
    m_Current = 1;
}

bool CKeyFrameSequencer::Start(DWORD index) {
    CKeyFrameSequence* sequence = nullptr;
    // Restarts whatever the current slot came from. Before the first Start that slot has no owner,
    // and the call fails.
    if (index >= KEYFRAME_RESTART_CURRENT) {
        sequence = m_Window[m_Current].owner;
    } else if (index < m_Sequences.size()) {
        sequence = m_Sequences[index];
    }
    if (!sequence || sequence->GetCount() == 0 || m_Sequences.empty()) return false;
    InrFillFromStart(sequence);
    m_PlayTime = m_Position = m_SegmentTime = 0;
    m_LoopCount = 0;
    m_State = (m_State & ~2u) | 1u;
    return true;
}

bool CKeyFrameSequencer::StartAt(DWORD index, LONGLONG time) {
    if (!Start(index)) return false;
    // A time of 0 or less moves nothing and leaves playback at key 0.
    Advance(time);
    return true;
}

bool CKeyFrameSequencer::Advance(LONGLONG time) {
    if (!IsRunning()) return false;
    if (time <= 0) return true;
    m_PlayTime += time;
    m_SegmentTime += time;
    // One pass per key reached, so a long step can cross several keys. The loop ends only because
    // each length is above 0. The time left over is carried into the next segment.
    while (m_SegmentTime >= m_Window[(m_Current + 1) % 4].length) {
        m_SegmentTime -= m_Window[(m_Current + 1) % 4].length;
        m_State &= ~2u;
        const DWORD oldCurrent = m_Current;
        m_Current = (m_Current + 1) % 4;
        const SKeyFrame& current = m_Window[m_Current];
        if (current.index < m_Window[oldCurrent].index) ++m_LoopCount;

        const SKeyFrame& next = m_Window[(m_Current + 1) % 4];
        CKeyFrameSequence* sequence = next.owner;
        const DWORD last = sequence->GetCount() - 1;
        // After the move this is the slot of the oldest key, the only one the window no longer
        // needs.
        const DWORD refill = (m_Current + 2) % 4;
        const DWORD mode = sequence->GetLoopMode();
        if (mode == KEYFRAME_WRAP) {
            // Key 0 follows the last key as an ordinary neighbour, and its length is the time of
            // that closing segment.
            InrLoad(refill, sequence, (next.index + 1) % sequence->GetCount());
        } else if (mode == KEYFRAME_RESTART && next.owner == current.owner && next.index == last &&
                   current.index == last) {
            // Reached as soon as the last key becomes current: the window jumps back to key 0
            // without a closing segment, so a round takes m_Total. The leftover segment time
            // counts from key 0.
            InrFillFromStart(sequence);
            ++m_LoopCount;
        } else if (next.index >= last) {
            InrLoad(refill, sequence, last);
            const SKeyFrame& old = m_Window[oldCurrent];
            // On first arrival at the last key, the old slot is overwritten and the ring moves on
            // once more. All four slots then hold the last key, so an interpolator gets no trace
            // of the key before it.
            if (current.owner == sequence && current.index == last && !(old.owner == sequence && old.index == last)) {
                InrLoad(oldCurrent, sequence, last);
                m_Current = (m_Current + 1) % 4;
                m_State |= 2u;
            }
            // With a single sequence the bit is already set while the last key is still only the
            // next one; IsAtEnd checks the current key as well.
            if (m_Sequences.size() == 1) m_State |= 2u;
        } else {
            InrLoad(refill, sequence, next.index + 1);
        }
    }
    // While the last key is held, this goes beyond its time by less than its length, then falls
    // back.
    m_Position = m_Window[m_Current].time + m_SegmentTime;
    return true;
}

bool CKeyFrameSequencer::GetFrameWindow(SKeyFrame out[4], LONGLONG* fraction) {
    if (!IsRunning()) return false;
    if (out)
        for (DWORD i = 0; i < 4; ++i)
            out[i] = m_Window[(m_Current + 3 + i) % 4];
    if (fraction) {
        // The share of the segment in 16.16: 150 ms into a length of 300 gives 32768.
        const LONGLONG length = m_Window[(m_Current + 1) % 4].length;
        *fraction = length != 0 ? m_SegmentTime * 65536 / length : 0;
    }
    return out || fraction;
}

bool CKeyFrameSequencer::Evaluate(void* target, SKeyFrame window[4], LONGLONG* fraction) {
    if (!IsRunning()) {
        Log(SRC_LOC, LOG_ERROR, u"error : key frames evaluated before they were started");
        return false;
    }
    if (!target) {
        Log(SRC_LOC, LOG_ERROR, u"error : key frames evaluated without a target");
        return false;
    }
    SKeyFrame local[4];
    // The caller's arrays are filled when given, so it can see what was interpolated; otherwise
    // local ones serve.
    SKeyFrame* slots = window ? window : local;
    LONGLONG localFraction = 0;
    LONGLONG* at = fraction ? fraction : &localFraction;
    GetFrameWindow(slots, at);
    return m_Interpolator(target, slots, *at, m_DataLength);
}

bool CKeyFrameSequencer::HasLoopingSequence() const {
    for (const CKeyFrameSequence* sequence : m_Sequences)
        if (sequence && sequence->GetLoopMode() != KEYFRAME_PLAY_ONCE) return true;
    return false;
}

bool CKeyFrameSequencer::IsAtEnd() const {
    if (!IsFinished()) return false;
    const SKeyFrame& current = m_Window[m_Current];
    const CKeyFrameSequence* sequence = current.owner;
    return sequence && (sequence->GetLoopMode() == KEYFRAME_PLAY_ONCE || sequence->GetLoopMode() == 3) &&
           current.index + 1 == sequence->GetCount();
}
