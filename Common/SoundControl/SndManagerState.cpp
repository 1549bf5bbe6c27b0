// The saved states of the sound manager: serialising, restoring with a merge, and the "AdvM"
// save block.
#include <new>

#include "Common/SaveRecord/SaveSync.h"
#include "Common/SoundControl/SndManager.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"

namespace AdvSound {

namespace {

constexpr DWORD kPresetBlockTag = MakeSaveTag("AdPr");
constexpr DWORD kObjectBlockTag = MakeSaveTag("AdvO");
constexpr char kSaveBlockTag[5] = "AdvM";

// A list header; the bytes running out are E_FAIL, another tag or a wrong CRC 0x8007049C.
HRESULT InrSyncListHeader(CSaveSync& s, DWORD tag, DWORD& count) {
    const HRESULT hr = SyncSaveListHeader(s, tag, count, SND_E_CORRUPT);
    return hr == HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) ? E_FAIL : hr;
}

}  // namespace

// Walks the lists twice: the block header with the record count comes before the records, so the
// first walk counts and measures and the second writes.
HRESULT CSndManager::SaveState(std::vector<BYTE>* out) const {
    if (!out) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!m_pController) {
        *out = m_SavedState;
        return S_OK;
    }
    // Starts with the two list headers of 10 bytes each; the record sizes are added to it. The sum
    // only serves to reserve memory.
    DWORD size = SND_EMPTY_STATE_SIZE;
    DWORD presets = 0;
    DWORD objects = 0;
    for (const auto* n = m_Presets.Head()->Next(); n != m_Presets.Head(); n = n->Next()) {
        size += static_cast<const CSndObject*>(n)->GetSaveSize();
        ++presets;
    }
    for (const auto* n = m_Objects.Head()->Next(); n != m_Objects.Head(); n = n->Next()) {
        const auto* object = static_cast<const CSndObject*>(n);
        // The same test as in writeList below. If the two differed, the header would announce
        // another number of records than follow it.
        if (!object->IsPersistent()) continue;
        size += object->GetSaveSize();
        ++objects;
    }
    // Built apart from the caller's vector, so a failure halfway leaves *out as it was.
    std::vector<BYTE> state;
    state.reserve(size);
    CSaveSync s(state, u"sound state");
    // Written, the walk only reads the objects.
    const auto writeList = [&](const SndObjectList& list, DWORD tag, DWORD count, bool persistentOnly) {
        HRESULT hr = InrSyncListHeader(s, tag, count);
        for (auto* n = list.Head()->Next(); SUCCEEDED(hr) && n != list.Head(); n = n->Next()) {
            auto* object = const_cast<CSndObject*>(static_cast<const CSndObject*>(n));
            if (persistentOnly && !object->IsPersistent()) continue;
            DWORD modules = 0;
            // SyncRecord settles the module count that SyncModules then works with, so the order
            // is fixed. InrReadListBlock makes the same pair of calls when reading.
            hr = object->SyncRecord(s, modules);
            if (SUCCEEDED(hr)) hr = object->SyncModules(s, modules, nullptr);
        }
        return FAILED(hr) ? LogHr(hr, SRC_LOC, LOG_ERROR, u"error") : S_OK;
    };
    // Presets come first because RestoreState reads the blocks in this order from one continuous
    // stream.
    HRESULT hr = writeList(m_Presets, kPresetBlockTag, presets, false);
    if (SUCCEEDED(hr)) hr = writeList(m_Objects, kObjectBlockTag, objects, true);
    if (FAILED(hr)) return hr;
    *out = std::move(state);
    return S_OK;
}

HRESULT CSndManager::RestoreState(const std::vector<BYTE>* state, SndMergeCallback callback, void* user) {
    if (!state) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!m_pController) {
        // The bytes are kept unparsed; damage in them shows only when an attached manager restores
        // them.
        m_SavedState = *state;
        return S_OK;
    }
    // The reader takes its size as a DWORD. Without the upper limit a state of 0x100000000 bytes
    // would be cast to 0.
    if (state->size() < SAVE_BLOCK_HEADER_SIZE || state->size() > 0xFFFFFFFFull)
        return LogHr(SND_E_INVALID_DATA, SRC_LOC, LOG_ERROR, u"error : %zu bytes", state->size());
    CSaveSync s(state->data(), static_cast<DWORD>(state->size()), u"sound state");
    HRESULT hr = ReadPresetsBlock(s, callback, user);
    // The reader goes on where the preset block ended. If that block fails, the sound objects are
    // not touched.
    if (SUCCEEDED(hr)) hr = ReadObjectsBlock(s, callback, user);
    return hr;
}

HRESULT CSndManager::ReadPresetsBlock(CSaveSync& s, SndMergeCallback callback, void* user) {
    return InrReadListBlock(s, callback, user, SND_MERGE_PRESET);
}

HRESULT CSndManager::ReadObjectsBlock(CSaveSync& s, SndMergeCallback callback, void* user) {
    return InrReadListBlock(s, callback, user, SND_MERGE_OBJECT);
}

CSndObject* CSndManager::InrFind(DWORD kind, DWORD id) const {
    return kind == SND_MERGE_PRESET ? FindPreset(id) : FindObject(id);
}

// On success the manager owns the object. On failure it was not linked into a list, and the caller
// has to delete it.
HRESULT CSndManager::InrTake(DWORD kind, CSndObject* object) {
    return kind == SND_MERGE_PRESET ? AddPreset(object) : AddObject(object);
}

void CSndManager::InrDelete(DWORD kind, CSndObject* object) {
    if (kind == SND_MERGE_PRESET) {
        DeletePreset(object);
    } else {
        DeleteObject(object);
    }
}

void CSndManager::InrMark(CSndObject* object) {
    object->SetMatched(true);
    // Presets get no task from this manager, so for them only the flag is set.
    if (CTaskInfo* task = object->GetTask()) task->SetStateFlag(TASK_SUSPENDED, true);
}

// Works in three passes: prepare the live list, read and settle each record, then, with a
// callback, ask about the live items that no record named. The matched flag carries the result of
// the second pass to the third.
HRESULT CSndManager::InrReadListBlock(CSaveSync& s, SndMergeCallback callback, void* user, DWORD kind) {
    DWORD count = 0;
    const HRESULT header = InrSyncListHeader(s, kind == SND_MERGE_PRESET ? kPresetBlockTag : kObjectBlockTag, count);
    if (FAILED(header)) return LogHr(header, SRC_LOC, LOG_ERROR, u"error");

    SndObjectList& list = InrList(kind);
    // A merge keeps the live items and clears their flags, so that a leftover flag cannot hide one
    // from the last pass. Without a callback the list is emptied before the first record is read.
    if (callback) {
        for (SndObjectNode* n = list.Head()->Next(); n != list.Head(); n = n->Next())
            static_cast<CSndObject*>(n)->SetMatched(false);
    } else {
        while (!list.IsEmpty())
            InrDelete(kind, static_cast<CSndObject*>(list.Head()->Next()));
    }

    // Each record takes at least its 98 bytes, so a count larger than the data ends at the first
    // record that is cut short.
    for (DWORD i = 0; i < count; ++i) {
        CSndObject* restored =
            kind == SND_MERGE_PRESET ? new (std::nothrow) CPresetModuleSet : new (std::nothrow) CSndObject;
        if (!restored) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        DWORD modules = 0;
        HRESULT hr = restored->SyncRecord(s, modules);
        if (SUCCEEDED(hr)) hr = restored->SyncModules(s, modules, this);
        // Only the record being read is dropped; the ones taken before it stay in the list, with
        // their tasks suspended.
        if (FAILED(hr)) {
            delete restored;
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : record %u of %u", i, count);
        }
        // Looked up while the restored item is still outside the list, so the search cannot find
        // the item itself.
        CSndObject* current = InrFind(kind, restored->GetId());
        CSndObject* keep = restored;
        if (!callback) {
            // The list was emptied at the start, so a hit here means that the data holds the same
            // id twice.
            if (current) {
                // Read before the delete, because the message still needs it.
                const DWORD id = restored->GetId();
                delete restored;
                return LogHr(SND_E_INVALID_DATA, SRC_LOC, LOG_ERROR, u"error : id 0x%08x twice", id);
            }
        } else {
            // Set before the callback, which may need the manager of an item that is not in the
            // list yet.
            restored->SetManager(this);
            keep = callback(this, kind, current, restored, user);
        }
        // Say id 5 is both live and restored: answering the live one deletes the restored,
        // answering the restored replaces the live one, and null deletes both. The test for
        // current matters when both pointers are null, as InrMark would then get null.
        if (current && keep == current) {
            delete restored;
            InrMark(current);
            continue;
        }
        // The old item goes before the new one is taken, so the list does not hold the id twice.
        if (current) InrDelete(kind, current);
        if (keep != restored) {
            delete restored;
            continue;
        }
        hr = InrTake(kind, restored);
        if (FAILED(hr)) {
            delete restored;
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        }
        // Marked, so that the last pass does not offer the new item to the callback again.
        InrMark(restored);
    }

    if (callback) {
        for (SndObjectNode* n = list.Head()->Next(); n != list.Head();) {
            // Fetched first, because InrDelete may destroy the node the loop stands on.
            SndObjectNode* next = n->Next();
            auto* item = static_cast<CSndObject*>(n);
            if (!item->IsMatched()) {
                // No record named this item, so the callback gets null as restored. Any answer but
                // null keeps the live item, which is then suspended like the restored ones.
                if (callback(this, kind, item, nullptr, user)) {
                    InrMark(item);
                } else {
                    InrDelete(kind, item);
                }
            }
            n = next;
        }
    }
    // The flag has a meaning only within one restore. The tasks stay suspended after this.
    for (SndObjectNode* n = list.Head()->Next(); n != list.Head(); n = n->Next())
        static_cast<CSndObject*>(n)->SetMatched(false);
    return S_OK;
}

HRESULT CSndManager::ResetSavedState() {
    if (m_pController) return LogHr(SND_E_NO_WORK, SRC_LOC, LOG_ERROR, u"error : attached");
    const HRESULT hr = MakeEmptyObjectState(&m_SavedState);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// An attached manager takes only from a detached one and parses the bytes it holds. A detached one
// takes from either kind, since SaveState serialises an attached source and copies the held bytes
// of a detached one.
HRESULT CSndManager::CopyState(CSndManager* other, SndMergeCallback callback, void* user) {
    if (!other || other == this) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (m_pController) {
        if (other->m_pController) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : both attached");
        return RestoreState(&other->m_SavedState, callback, user);
    }
    // A detached manager has bytes but no live items a callback could choose between.
    if (callback) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : detached merge");
    // Filled apart from m_SavedState, so a failed save leaves the state held so far.
    std::vector<BYTE> state;
    const HRESULT hr = other->SaveState(&state);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_SavedState = std::move(state);
    return S_OK;
}

HRESULT CSndManager::ReadSaveBlock(HANDLE file, SndMergeCallback callback, void* user) {
    // Everything live goes before the block is read, even if reading then fails. A callback
    // therefore gets null as current, except where the data repeats an id.
    DeleteAllObjects();
    DeleteAllPresets();
    if (!m_pController && callback) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : detached merge");
    std::vector<BYTE> data;
    HRESULT hr = ReadSaveStateBlock(file, kSaveBlockTag, &data);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (!m_pController) {
        m_SavedState = std::move(data);
        return S_OK;
    }
    hr = RestoreState(&data, callback, user);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CSndManager::WriteSaveBlock(HANDLE file) const {
    std::vector<BYTE> serialised;
    // Points at the held bytes to spare a copy when detached. The serialised vector is declared
    // outside the branch because the pointer is still used after it.
    const std::vector<BYTE>* data = &m_SavedState;
    if (m_pController) {
        const HRESULT hr = SaveState(&serialised);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        data = &serialised;
    }
    const HRESULT hr = WriteSaveStateBlock(file, kSaveBlockTag, *data);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

}  // namespace AdvSound
