// The saved states of the sound manager: serialising, restoring with a merge, and the "AdvM"
// save block.
#include <cstring>
#include <new>

#include "Common/SaveControl/SaveDataChunk.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"

namespace AdvSound {

namespace {

constexpr char kPresetBlockTag[5] = "AdPr";
constexpr char kObjectBlockTag[5] = "AdvO";
constexpr char kSaveBlockTag[5] = "AdvM";

bool InrWriteListHeader(BYTE** cursor, DWORD* remaining, const char (&tag)[5], DWORD count) {
    BYTE header[SAVE_BLOCK_HEADER_SIZE];
    MakeSaveBlockHeader(tag, count, header);
    return WriteToBuffer(cursor, remaining, header, SAVE_BLOCK_HEADER_SIZE, nullptr);
}

}  // namespace

HRESULT CSndManager::SaveState(std::vector<BYTE>* out) const {
    if (!out) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!m_pController) {
        *out = m_SavedState;
        return S_OK;
    }
    DWORD size = SND_EMPTY_STATE_SIZE;
    DWORD presets = 0;
    DWORD objects = 0;
    for (const auto* n = m_Presets.Head()->Next(); n != m_Presets.Head(); n = n->Next()) {
        size += static_cast<const CSndObject*>(n)->GetSaveSize();
        ++presets;
    }
    for (const auto* n = m_Objects.Head()->Next(); n != m_Objects.Head(); n = n->Next()) {
        const auto* object = static_cast<const CSndObject*>(n);
        if (!object->IsPersistent()) continue;
        size += object->GetSaveSize();
        ++objects;
    }
    out->assign(size, 0);
    BYTE* cursor = out->data();
    DWORD remaining = size;
    const auto writeList = [&](const SndObjectList& list, const char(&tag)[5], DWORD count,
                               bool persistentOnly) {
        if (!InrWriteListHeader(&cursor, &remaining, tag, count))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
        for (const auto* n = list.Head()->Next(); n != list.Head(); n = n->Next()) {
            const auto* object = static_cast<const CSndObject*>(n);
            if (persistentOnly && !object->IsPersistent()) continue;
            const HRESULT hr = object->WriteRecord(&cursor, &remaining);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        }
        return S_OK;
    };
    HRESULT hr = writeList(m_Presets, kPresetBlockTag, presets, false);
    if (SUCCEEDED(hr)) hr = writeList(m_Objects, kObjectBlockTag, objects, true);
    if (FAILED(hr)) return hr;
    out->resize(size - remaining);  // the zero bytes reserved beyond the null modules' data
    return S_OK;
}

HRESULT CSndManager::RestoreState(const std::vector<BYTE>* state, SndMergeCallback callback, void* user) {
    if (!state) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!m_pController) {
        m_SavedState = *state;
        return S_OK;
    }
    if (state->size() < SAVE_BLOCK_HEADER_SIZE || state->size() > 0xFFFFFFFFull)
        return LogHr(SND_E_INVALID_DATA, SRC_LOC, LOG_ERROR, u"error : %zu bytes", state->size());
    const BYTE* cursor = state->data();
    DWORD remaining = static_cast<DWORD>(state->size());
    HRESULT hr = ReadPresetsBlock(&cursor, &remaining, callback, user);
    if (SUCCEEDED(hr)) hr = ReadObjectsBlock(&cursor, &remaining, callback, user);
    return hr;
}

HRESULT CSndManager::ReadPresetsBlock(const BYTE** cursor, DWORD* remaining, SndMergeCallback callback,
                                      void* user) {
    return InrReadListBlock(cursor, remaining, callback, user, SND_MERGE_PRESET);
}

HRESULT CSndManager::ReadObjectsBlock(const BYTE** cursor, DWORD* remaining, SndMergeCallback callback,
                                      void* user) {
    return InrReadListBlock(cursor, remaining, callback, user, SND_MERGE_OBJECT);
}

CSndObject* CSndManager::InrFind(DWORD kind, DWORD id) const {
    return kind == SND_MERGE_PRESET ? FindPreset(id) : FindObject(id);
}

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
    if (CTaskInfo* task = object->GetTask()) task->SetStateFlag(TASK_SUSPENDED, true);
}

HRESULT CSndManager::InrReadListBlock(const BYTE** cursor, DWORD* remaining, SndMergeCallback callback,
                                      void* user, DWORD kind) {
    const char(&expected)[5] = kind == SND_MERGE_PRESET ? kPresetBlockTag : kObjectBlockTag;
    BYTE header[SAVE_BLOCK_HEADER_SIZE];
    if (!cursor || !remaining || !ReadFromBuffer(cursor, remaining, header, 4, nullptr))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (std::memcmp(header, expected, 4) != 0) return LogHr(SND_E_CORRUPT, SRC_LOC, LOG_ERROR, u"error");
    if (!ReadFromBuffer(cursor, remaining, header + 4, 6, nullptr))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (Crc16Update(header, SAVE_BLOCK_HEADER_SIZE, nullptr) != 0)
        return LogHr(SND_E_CORRUPT, SRC_LOC, LOG_ERROR, u"error");
    DWORD count = 0;
    std::memcpy(&count, header + 4, 4);

    SndObjectList& list = InrList(kind);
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
        HRESULT hr = restored->ReadRecord(cursor, remaining, &modules);
        if (SUCCEEDED(hr)) hr = restored->ReadModules(cursor, remaining, modules, this);
        if (FAILED(hr)) {
            delete restored;
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : record %u of %u", i, count);
        }
        CSndObject* current = InrFind(kind, restored->GetId());
        CSndObject* keep = restored;
        if (!callback) {
            if (current) {
                const DWORD id = restored->GetId();
                delete restored;
                return LogHr(SND_E_INVALID_DATA, SRC_LOC, LOG_ERROR, u"error : id 0x%08x twice", id);
            }
        } else {
            restored->SetManager(this);
            keep = callback(this, kind, current, restored, user);
        }
        if (current && keep == current) {
            delete restored;
            InrMark(current);
            continue;
        }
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
        InrMark(restored);
    }

    if (callback) {
        for (SndObjectNode* n = list.Head()->Next(); n != list.Head();) {
            SndObjectNode* next = n->Next();
            auto* item = static_cast<CSndObject*>(n);
            if (!item->IsMatched()) {
                if (callback(this, kind, item, nullptr, user)) {
                    InrMark(item);
                } else {
                    InrDelete(kind, item);
                }
            }
            n = next;
        }
    }
    for (SndObjectNode* n = list.Head()->Next(); n != list.Head(); n = n->Next())
        static_cast<CSndObject*>(n)->SetMatched(false);
    return S_OK;
}

HRESULT CSndManager::ResetSavedState() {
    if (m_pController) return LogHr(SND_E_NO_WORK, SRC_LOC, LOG_ERROR, u"error : attached");
    m_SavedState.assign(SND_EMPTY_STATE_SIZE, 0);
    BYTE* cursor = m_SavedState.data();
    DWORD remaining = SND_EMPTY_STATE_SIZE;
    InrWriteListHeader(&cursor, &remaining, kPresetBlockTag, 0);
    InrWriteListHeader(&cursor, &remaining, kObjectBlockTag, 0);
    return S_OK;
}

HRESULT CSndManager::CopyState(CSndManager* other, SndMergeCallback callback, void* user) {
    if (!other || other == this) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (m_pController) {
        if (other->m_pController) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : both attached");
        return RestoreState(&other->m_SavedState, callback, user);
    }
    if (callback) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : detached merge");
    std::vector<BYTE> state;
    const HRESULT hr = other->SaveState(&state);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_SavedState = std::move(state);
    return S_OK;
}

HRESULT CSndManager::ReadSaveBlock(HANDLE file, SndMergeCallback callback, void* user) {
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
