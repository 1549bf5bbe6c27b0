/*
 * Keeps snapshots of the live manager's sounds in a fixed row of slot managers and brings them
 * back last in, first out. Push copies the live state into slot m_Count; Pop merges the top slot
 * into the live manager, with PopMerge choosing object by object, and restarts the sounds if the
 * manager is attached. Init must come first, since both need m_pLive. CopyFrom, Read and Write
 * deal only with slots and the count.
 */
#include "Common/SoundControl/SoundStack.h"

#include "Common/SaveRecord/SaveDataChunk.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"

namespace AdvSound {

namespace {

constexpr char kStackTag[5] = "ASSk";
constexpr HRESULT kStackEmpty = MakeHr(0x80070103);

}  // namespace

CSoundStack::~CSoundStack() {
    ClearAll();
}

HRESULT CSoundStack::Init(CSndManager* live) {
    if (!live) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    for (CSndManager& slot : m_Slots) {
        const HRESULT hr = slot.Attach(nullptr, false);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    m_Count = 0;
    // Set last, so a first Init that fails leaves the stack refusing Push and Pop. The manager is
    // borrowed and must outlive its use here.
    m_pLive = live;
    return S_OK;
}

HRESULT CSoundStack::Push() {
    if (!m_pLive) return LogHr(SND_E_NO_WORK, SRC_LOC, LOG_ERROR, u"error");
    if (m_Count >= SOUND_STACK_DEPTH)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : the sound stack is full");
    const HRESULT hr = m_Slots[m_Count].CopyState(m_pLive, nullptr, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // Counted only once the copy succeeded; after a failure the next Push uses the same slot
    // again.
    ++m_Count;
    return S_OK;
}

HRESULT CSoundStack::Pop(DWORD flags, DWORD fade) {
    if (!m_pLive) return LogHr(SND_E_NO_WORK, SRC_LOC, LOG_ERROR, u"error");
    if (m_Count == 0) return LogHr(kStackEmpty, SRC_LOC, LOG_ERROR, u"error : the sound stack is empty");
    SSoundPopParams params{flags, fade};
    HRESULT hr = m_pLive->CopyState(&m_Slots[m_Count - 1], PopMerge, &params);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // A failed merge leaves the entry on the stack for another try. A failed restart comes after
    // this line, so the entry is already gone then.
    --m_Count;
    if (m_pLive->IsAttached()) {
        hr = m_pLive->RestartAll();
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// Called back by CopyState with the live object, the saved one or both; outside the preset kind at
// least one must be set. With SOUND_POP_BGM and a fade, a BGM in both goes on as it is, one only
// live fades out and stops, and one only saved ramps to full volume.
CSndObject* CSoundStack::PopMerge(CSndManager* manager, DWORD kind, CSndObject* current, CSndObject* restored,
                                  void* user) {
    if (kind == SND_MERGE_PRESET || !user) return nullptr;
    const auto& params = *static_cast<const SSoundPopParams*>(user);
    const DWORD bank = (current ? current : restored)->GetBank();
    bool selected = false;
    bool keepLive = false;
    if (bank == SND_BANK_BGM) {
        selected = params.flags & (SOUND_POP_BGM | SOUND_POP_BGM_SE);
        keepLive = params.flags & (SOUND_POP_KEEP_BGM | SOUND_POP_KEEP_BGM_SE);
    } else if (bank == SND_BANK_SE) {
        selected = params.flags & (SOUND_POP_SE | SOUND_POP_BGM_SE);
        keepLive = params.flags & (SOUND_POP_KEEP_SE | SOUND_POP_KEEP_BGM_SE);
    } else if (params.flags & SOUND_POP_BGM_SE) {
        Log(SRC_LOC, LOG_ERROR, u"error : bank %u is not restored", bank);
    }
    // The keep flags matter only past this point: SOUND_POP_KEEP_BGM without a flag that selects
    // the BGM still answers null. Banks other than BGM and SE are never selected.
    if (!selected) return nullptr;
    if (current && restored) return current;
    if (current) {
        if (keepLive || current->IsKept()) return current;
        // Without a fade time the sound stops at once, as a fade of no length would stop it.
        if (params.fade == 0 || FAILED(StartSoundFade(manager, current, params.fade, 0, true)))
            return nullptr;
        // The object has to stay in the manager while its fade-out runs; the fade stops it at the
        // end.
        return current;
    }
    // The ramp begins at the volume the saved object holds and ends at full, so a lower saved
    // volume does not last.
    if (params.fade == 0 || FAILED(StartSoundFade(manager, restored, params.fade, SND_VOLUME_FULL, false)))
        restored->SetVolume(SND_VOLUME_FULL);
    return restored;
}

// Empties the slots but keeps m_pLive, as ReleaseAll does, so Push works again at once.
void CSoundStack::Clear() {
    m_Count = 0;
    for (CSndManager& slot : m_Slots)
        slot.ReleaseObjects();
}

void CSoundStack::ReleaseAll() {
    for (CSndManager& slot : m_Slots)
        slot.ReleaseObjects();
    m_Count = 0;
}

// Also forgets the live manager without touching it; Init is needed before the next Push or Pop.
void CSoundStack::ClearAll() {
    for (CSndManager& slot : m_Slots)
        slot.Clear();
    m_Count = 0;
    m_pLive = nullptr;
}

HRESULT CSoundStack::CopyFrom(CSoundStack* other) {
    if (!other) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (other == this) return S_OK;
    // Copies the slots above the count too; m_pLive stays this stack's own.
    for (DWORD i = 0; i < SOUND_STACK_DEPTH; ++i)
        m_Slots[i].CopyState(&other->m_Slots[i], nullptr, nullptr);
    m_Count = other->m_Count;
    return S_OK;
}

HRESULT CSoundStack::Read(HANDLE file) {
    CRWFile reader;
    HRESULT hr = reader.DuplicateFrom(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    DWORD count = 0;
    hr = ReadSaveBlockHeader(reader.GetHandle(), kStackTag, &count);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The count comes from the file and bounds the loop over m_Slots, so it is checked before any
    // slot is read.
    if (count > SOUND_STACK_DEPTH)
        return LogHr(SND_E_CORRUPT, SRC_LOC, LOG_ERROR, u"error : count=%u", count);
    for (DWORD i = 0; i < count; ++i) {
        hr = m_Slots[i].ReadSaveBlock(reader.GetHandle(), nullptr, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u", i);
    }
    m_Count = count;
    return S_OK;
}

// Writes the tag and count, then the used slots from the oldest up, the order in which Read fills
// them.
HRESULT CSoundStack::Write(HANDLE file) {
    BYTE header[SAVE_BLOCK_HEADER_SIZE];
    MakeSaveBlockHeader(kStackTag, m_Count, header);
    const HRESULT written = WriteSaveBytes(file, header, SAVE_BLOCK_HEADER_SIZE, nullptr);
    if (FAILED(written)) return LogHr(written, SRC_LOC, LOG_ERROR, u"error");
    for (DWORD i = 0; i < m_Count; ++i) {
        const HRESULT hr = m_Slots[i].WriteSaveBlock(file);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u", i);
    }
    return S_OK;
}

}  // namespace AdvSound
