// Key-frame sequences and their player. A sequence is a validated list of keys on a 64-bit time
// axis, each with a tag and a block of caller data. The sequencer plays one of several
// sequences: it advances a play time, keeps a window of four neighbouring keys (previous,
// current, next, the one after) with copies of their data, applies the sequence's loop mode at
// its end and hands the window with the 16.16 fraction between the current and the next key to
// an interpolation callback that writes the caller's target. Times are in the caller's unit.
// Main thread only; sequences must outlive their use in a sequencer's table.
#pragma once

#include <vector>

#include "Platform/win/WinTypes.h"

class CKeyFrameSequence;

// What a caller hands to CKeyFrameSequence::Create, in key order.
struct SKeyFrameSource {
    LONGLONG value;    // length since the previous key; with KEYFRAME_ABSOLUTE the key's time
    DWORD tag;         // the low 16 bits are kept
    const void* data;  // not owned; the sequencer copies from it when it loads the key
};

// A key of a sequence, or a window slot (whose data is the slot's own buffer).
struct SKeyFrame {
    DWORD index;                 // position in its sequence
    CKeyFrameSequence* owner;
    LONGLONG length;             // time since the previous key; key 0: the wrap from the last key back
    LONGLONG time;               // time from the start of the sequence (key 0 at 0)
    WORD tag;
    void* data;
};

// Loop modes (bits 0..1 of the flags and of the creation options).
constexpr DWORD KEYFRAME_PLAY_ONCE = 0;  // hold the last key
constexpr DWORD KEYFRAME_RESTART = 1;    // back to key 0 after the last key
constexpr DWORD KEYFRAME_WRAP = 2;       // through key 0's length back to key 0
constexpr DWORD KEYFRAME_LOOP_MASK = 3;  // 3 plays once but counts as looping
// Creation options.
constexpr DWORD KEYFRAME_ABSOLUTE = 0x10;          // values are absolute times
constexpr DWORD KEYFRAME_NO_CHECK_FRAME1 = 0x100;  // frame 1 may be 0 or less
constexpr DWORD KEYFRAME_NO_CHECK_FRAME0 = 0x200;  // frame 0 may be 0 or less
constexpr DWORD KEYFRAME_LENGTH_AHEAD = 0x400;     // (without 0x10) a value is the time to the next key
constexpr DWORD KEYFRAME_MAX_LENGTH = 0x7FFFFF;
constexpr DWORD KEYFRAME_MAX_COUNT = 0x0FFFFFFF;
constexpr DWORD KEYFRAME_RESTART_CURRENT = 0x10000000;  // Start index: the sequence playing now

class CKeyFrameSequence {
public:
    CKeyFrameSequence() = default;
    virtual ~CKeyFrameSequence() = default;
    CKeyFrameSequence(const CKeyFrameSequence&) = delete;
    CKeyFrameSequence& operator=(const CKeyFrameSequence&) = delete;

    // Validates the values (each refusal logged; a count of 0 or above KEYFRAME_MAX_COUNT, or no
    // sources, refused quietly) and only then replaces the keys: a refusal keeps the old ones, an
    // allocation failure leaves the sequence empty. Keeps the loop mode and the options 0x100,
    // 0x200 and 0x400 in the flags, so that a sequencer can refuse unchecked sequences.
    bool Create(DWORD count, const SKeyFrameSource* sources, DWORD options);
    // No keys; flags and total 0.
    void Clear();

    DWORD GetFlags() const { return m_Flags; }
    DWORD GetLoopMode() const { return m_Flags & KEYFRAME_LOOP_MASK; }
    DWORD GetCount() const { return static_cast<DWORD>(m_Keys.size()); }
    const SKeyFrame& GetKey(DWORD index) const { return m_Keys[index]; }
    LONGLONG GetTotal() const { return m_Total; }

private:
    DWORD m_Flags = 0;
    std::vector<SKeyFrame> m_Keys;
    LONGLONG m_Total = 0;
};

// Writes the target from the window (previous, current, next, after) and the 16.16 fraction
// from the current key to the next; dataLength is the bytes of a key's data.
using KeyFrameInterpolator = bool (*)(void* target, const SKeyFrame window[4], LONGLONG fraction,
                                      DWORD dataLength);

class CKeyFrameSequencer {
public:
    CKeyFrameSequencer();
    virtual ~CKeyFrameSequencer() = default;
    CKeyFrameSequencer(const CKeyFrameSequencer&) = delete;
    CKeyFrameSequencer& operator=(const CKeyFrameSequencer&) = delete;

    // A table of sequenceCount empty entries and slot buffers of dataLength bytes; a count of 0
    // or above KEYFRAME_MAX_COUNT, or no memory, gives false.
    bool Create(DWORD sequenceCount, DWORD dataLength);
    void Clear();
    // False outside the table and for a sequence that is empty or was made with 0x100, 0x200 or
    // 0x400. Replacing the sequence that feeds the window stops playback.
    bool SetSequence(DWORD index, CKeyFrameSequence* sequence);
    // Null restores the nearest-key copy.
    bool SetInterpolator(KeyFrameInterpolator interpolator);
    // Plays an entry from its key 0 (KEYFRAME_RESTART_CURRENT or above: the one playing now).
    bool Start(DWORD index);
    bool StartAt(DWORD index, LONGLONG time);
    // False when stopped; a time of 0 or less changes nothing.
    bool Advance(LONGLONG time);
    // False when stopped. The copies point into the slot buffers.
    bool GetFrameWindow(SKeyFrame out[4], LONGLONG* fraction);
    // The interpolator's answer; logged false when stopped or without a target.
    bool Evaluate(void* target, SKeyFrame window[4], LONGLONG* fraction);
    bool HasLoopingSequence() const;

    bool IsRunning() const { return (m_State & 1) != 0; }
    // Set by Advance from the round in which a single entry's last key became the next key.
    bool IsFinished() const { return (m_State & 2) != 0; }
    // Finished with the last key of a play-once sequence current: nothing more will change.
    bool IsAtEnd() const;
    LONGLONG GetPlayTime() const { return m_PlayTime; }
    LONGLONG GetPosition() const { return m_Position; }
    LONGLONG GetSegmentTime() const { return m_SegmentTime; }
    DWORD GetLoopCount() const { return m_LoopCount; }

    // The nearest key's data: the current key's below half way, the next key's from there.
    static bool CopyNearest(void* target, const SKeyFrame window[4], LONGLONG fraction, DWORD dataLength);

private:
    void InrLoad(DWORD slot, CKeyFrameSequence* sequence, DWORD keyIndex);
    void InrFillFromStart(CKeyFrameSequence* sequence);

    DWORD m_State = 0;
    std::vector<CKeyFrameSequence*> m_Sequences;
    LONGLONG m_PlayTime = 0;
    LONGLONG m_Position = 0;
    LONGLONG m_SegmentTime = 0;
    DWORD m_LoopCount = 0;
    SKeyFrame m_Window[4] = {};
    std::vector<BYTE> m_Buffers[4];
    DWORD m_Current = 0;
    DWORD m_DataLength = 0;
    KeyFrameInterpolator m_Interpolator;
};
