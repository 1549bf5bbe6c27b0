// The sound stack: up to ten sound states that scripts push from the live sound manager and pop
// back into it with fades, kept in detached managers. It is saved with a game as an "ASSk" block
// of "AdvM" blocks. Main thread only.
#pragma once

#include "Common/SoundControl/SndManager.h"

namespace AdvSound {

constexpr DWORD SOUND_STACK_DEPTH = 10;

// Which banks a pop restores (the rest of the live sounds stop at once and their saved ones
// are dropped), and which live sounds without a saved counterpart it keeps instead of fading out.
// Voices and CG voices are never restored.
enum SoundPopFlags : DWORD {
    SOUND_POP_BGM = 0x01,
    SOUND_POP_SE = 0x02,
    SOUND_POP_BGM_SE = 0x04,
    SOUND_POP_KEEP_BGM = 0x10,
    SOUND_POP_KEEP_SE = 0x20,
    SOUND_POP_KEEP_BGM_SE = 0x40,
};

class CSoundStack {
public:
    CSoundStack() = default;
    // Clears every slot.
    virtual ~CSoundStack();
    CSoundStack(const CSoundStack&) = delete;
    CSoundStack& operator=(const CSoundStack&) = delete;

    // Detaches the slots and empties the stack over the live manager (E_INVALIDARG for null).
    HRESULT Init(CSndManager* live);
    // The live state on top; E_FAIL when full, 0x80040203 before Init.
    HRESULT Push();
    // The top state back into the live manager: in a restored bank, a sound that plays on both
    // sides goes on, one only saved fades in to full volume and one only live fades out to a
    // stop (or is kept, by the flags or its own keep flag). Then every sound restarts.
    // 0x80070103 (logged) when empty, 0x80040203 before Init.
    HRESULT Pop(DWORD flags, DWORD fade);
    // The sound-stack clear command: count 0, every slot's state emptied.
    void Clear();
    // A game starts: every slot's state emptied, count 0.
    void ReleaseAll();
    // Every slot cleared entirely, count 0, no live manager.
    void ClearAll();
    // Takes the other stack's states and count.
    HRESULT CopyFrom(CSoundStack* other);
    // The "ASSk" block at the handle's position: a count above 10 or a wrong tag or CRC is
    // 0x8007049C and changes nothing; a slot that fails to read leaves the count as it was.
    HRESULT Read(HANDLE file);
    HRESULT Write(HANDLE file);

    DWORD GetCount() const { return m_Count; }
    CSndManager* GetSlot(DWORD index) { return index < SOUND_STACK_DEPTH ? &m_Slots[index] : nullptr; }

    // The merge callback of a pop; user points to an SSoundPopParams.
    static CSndObject* PopMerge(CSndManager* manager, DWORD kind, CSndObject* current, CSndObject* restored,
                                void* user);

private:
    CSndManager m_Slots[SOUND_STACK_DEPTH];
    DWORD m_Count = 0;
    CSndManager* m_pLive = nullptr;
};

struct SSoundPopParams {
    DWORD flags;
    DWORD fade;
};

}  // namespace AdvSound

extern AdvSound::CSoundStack g_SoundStack;
