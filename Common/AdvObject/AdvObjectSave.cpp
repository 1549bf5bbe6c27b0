// The saved forms of the screen objects: object and module records, the snapshot of a manager's
// preset sets and saveable objects, and the "AdvM" block of a save file that holds a snapshot.
#include <algorithm>
#include <cstring>
#include <new>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/SaveControl/SaveDataChunk.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"

namespace AdvObject {

namespace {

constexpr char kPresetTag[5] = "AdPr";
constexpr char kObjectTag[5] = "AdvO";
constexpr char kBlockTag[5] = "AdvM";
constexpr BYTE kRecordMagic[4] = {'O', 'B', 'J', 'C'};
constexpr BYTE kWrapperMagic[4] = {'O', 'M', 'o', 'd'};
constexpr BYTE kModuleMagic[4] = {'M', 'o', 'd', 'l'};
constexpr DWORD kSavedFields = 27;
constexpr DWORD kNameBytes = OBJECT_NAME_SAVED_CHARS * 2;

bool InrWriteCrc(BYTE** cursor, DWORD* remaining, WORD crc) {
    const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    return WriteToBuffer(cursor, remaining, stored, 2, nullptr);
}

bool InrWriteHeader(BYTE** cursor, DWORD* remaining, const char (&tag)[5], DWORD count) {
    BYTE header[SAVE_BLOCK_HEADER_SIZE];
    MakeSaveBlockHeader(tag, count, header);
    return WriteToBuffer(cursor, remaining, header, SAVE_BLOCK_HEADER_SIZE, nullptr);
}

// A list header of a snapshot: another tag is E_FAIL, a wrong CRC 0x8007049C.
HRESULT InrReadHeader(const BYTE** cursor, DWORD* remaining, const char (&tag)[5], DWORD* count) {
    BYTE header[SAVE_BLOCK_HEADER_SIZE];
    if (!ReadFromBuffer(cursor, remaining, header, SAVE_BLOCK_HEADER_SIZE, nullptr))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : snapshot ends before its \"%hs\" header", tag);
    if (std::memcmp(header, tag, 4) != 0)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : snapshot header \"%hs\" expected", tag);
    if (Crc16Update(header, SAVE_BLOCK_HEADER_SIZE, nullptr) != 0)
        return LogHr(E_OBJECT_CORRUPT, SRC_LOC, LOG_ERROR, u"error : snapshot header \"%hs\" CRC", tag);
    std::memcpy(count, header + 4, 4);
    return S_OK;
}

}  // namespace

// ---- object records

DWORD CObject::InrSavedFields(SBufferItem* items, WORD* slot) {
    DWORD n = 0;
    const auto add = [&](void* data, DWORD size) { items[n++] = {data, size}; };
    add(&m_Id, 4);
    add(&m_Style, 4);
    add(&m_X, 4);
    add(&m_Y, 4);
    add(&m_OriginX, 4);
    add(&m_OriginY, 4);
    add(&m_AnchorX, 4);
    add(&m_AnchorY, 4);
    add(&m_Priority, 4);
    add(&m_Width, 4);
    add(&m_Height, 4);
    add(&m_Clip.left, 4);
    add(&m_Clip.top, 4);
    add(&m_Clip.right, 4);
    add(&m_Clip.bottom, 4);
    add(&m_ImageId, 4);
    add(&m_Pattern, 4);
    add(slot, 2);
    add(&m_Cell.page, 4);
    add(&m_Cell.column, 2);
    add(&m_Cell.row, 2);
    add(&m_ScaleX, 4);
    add(&m_ScaleY, 4);
    add(&m_Rotation, 2);
    add(&m_Opacity, 2);
    add(&m_Blend, 1);
    add(&m_Color, 4);
    return n;
}

DWORD CObject::SaveSize() const {
    DWORD size = OBJECT_RECORD_SIZE;
    for (const CModule* module : m_ByKey)
        size += MODULE_WRAPPER_SIZE + module->SaveSize();
    return size;
}

HRESULT CObject::WriteRecord(BYTE** cursor, DWORD* remaining) const {
    SBufferItem items[kSavedFields];
    WORD slot = m_Slot;
    const DWORD count = const_cast<CObject*>(this)->InrSavedFields(items, &slot);
    BYTE name[kNameBytes] = {};
    std::memcpy(name, m_Name.data(), std::min(m_Name.size(), OBJECT_NAME_SAVED_CHARS) * 2);
    const DWORD modules = static_cast<DWORD>(m_ByKey.size());
    WORD crc = Crc16Init();
    if (!WriteToBuffer(cursor, remaining, kRecordMagic, 4, &crc) ||
        !WriteItemsToBuffer(items, count, cursor, remaining, &crc) ||
        !WriteToBuffer(cursor, remaining, name, kNameBytes, &crc) ||
        !WriteToBuffer(cursor, remaining, &modules, 4, &crc) || !InrWriteCrc(cursor, remaining, crc))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no room for the record of object %u", m_Id);
    return S_OK;
}

HRESULT CObject::WriteModules(BYTE** cursor, DWORD* remaining) const {
    for (CModule* module : m_ByKey) {
        const BYTE kind = module->GetKind();
        const DWORD keys[3] = {module->GetKey(), module->GetApplyOrder(), module->GetUpdateOrder()};
        WORD crc = Crc16Init();
        bool written = WriteToBuffer(cursor, remaining, kWrapperMagic, 4, &crc) &&
                       WriteToBuffer(cursor, remaining, &kind, 1, &crc) &&
                       InrWriteCrc(cursor, remaining, crc);
        crc = Crc16Init();
        written = written && WriteToBuffer(cursor, remaining, kModuleMagic, 4, &crc) &&
                  WriteToBuffer(cursor, remaining, keys, sizeof keys, &crc);
        if (!written)
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no room for module %u of object %u", keys[0],
                         m_Id);
        const HRESULT hr = module->WriteParams(cursor, remaining, &crc);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : parameters of module %u of object %u", keys[0],
                         m_Id);
        if (!InrWriteCrc(cursor, remaining, crc))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no room for module %u of object %u", keys[0],
                         m_Id);
    }
    return S_OK;
}

HRESULT CObject::ReadRecord(const BYTE** cursor, DWORD* remaining, DWORD* moduleCount) {
    if (!cursor || !*cursor || !remaining || !moduleCount)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no record to read");
    if (*remaining < OBJECT_RECORD_SIZE) {
        return LogHr(E_OBJECT_BAD_RECORD, SRC_LOC, LOG_ERROR, u"error : object record of %u bytes, %u left",
                     OBJECT_RECORD_SIZE, *remaining);
    }
    const BYTE* record = *cursor;
    if (Crc16Update(record, OBJECT_RECORD_SIZE, nullptr) != 0)
        return LogHr(E_OBJECT_BAD_RECORD, SRC_LOC, LOG_ERROR, u"error : object record CRC");
    if (std::memcmp(record, kRecordMagic, 4) != 0)
        return LogHr(E_OBJECT_BAD_RECORD, SRC_LOC, LOG_ERROR, u"error : object record without \"OBJC\"");
    DWORD left = OBJECT_RECORD_SIZE - 4;
    const BYTE* fields = record + 4;
    SBufferItem items[kSavedFields];
    WORD slot = ARRANGE_NO_SLOT;
    const DWORD count = InrSavedFields(items, &slot);
    char16_t name[OBJECT_NAME_SAVED_CHARS] = {};
    ReadItemsFromBuffer(items, count, &fields, &left, nullptr);
    ReadFromBuffer(&fields, &left, name, kNameBytes, nullptr);
    ReadFromBuffer(&fields, &left, moduleCount, 4, nullptr);
    m_Slot = ARRANGE_NO_SLOT;
    m_Name.assign(name, std::find(name, name + OBJECT_NAME_SAVED_CHARS, u'\0'));
    *cursor += OBJECT_RECORD_SIZE;
    *remaining -= OBJECT_RECORD_SIZE;
    return S_OK;
}

HRESULT CObject::ReadModules(const BYTE** cursor, DWORD* remaining, DWORD count) {
    if (!m_pManager)
        return LogHr(E_OBJECT_NO_BUFFER, SRC_LOC, LOG_ERROR, u"error : object %u has no manager", m_Id);
    if (!cursor || !remaining) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no modules to read");
    RemoveAllModules();
    for (DWORD i = 0; i < count; ++i) {
        BYTE wrapper[MODULE_WRAPPER_SIZE];
        if (!ReadFromBuffer(cursor, remaining, wrapper, MODULE_WRAPPER_SIZE, nullptr))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : module %u of %u of object %u cut short", i,
                         count, m_Id);
        if (std::memcmp(wrapper, kWrapperMagic, 4) != 0)
            return LogHr(E_OBJECT_CORRUPT, SRC_LOC, LOG_ERROR,
                         u"error : module %u of object %u without \"OMod\"", i, m_Id);
        const BYTE kind = wrapper[4];
        if (kind > MODULE_KIND_SAVED_MAX)
            return LogHr(E_OBJECT_CORRUPT, SRC_LOC, LOG_ERROR, u"error : module %u of object %u of kind %u",
                         i, m_Id, static_cast<DWORD>(kind));
        if (Crc16Update(wrapper, MODULE_WRAPPER_SIZE, nullptr) != 0)
            return LogHr(E_OBJECT_CORRUPT, SRC_LOC, LOG_ERROR, u"error : module %u of object %u wrapper CRC",
                         i, m_Id);
        CModule* module = m_pManager->CreateModule(kind);
        if (!module)
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : module %u of object %u not made", i, m_Id);
        WORD crc = Crc16Init();
        BYTE magic[4] = {};
        DWORD keys[3] = {};
        HRESULT hr = S_OK;
        if (!ReadFromBuffer(cursor, remaining, magic, 4, &crc)) {
            hr = LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : module %u of object %u cut short", i, m_Id);
        } else if (std::memcmp(magic, kModuleMagic, 4) != 0) {
            hr = LogHr(E_OBJECT_CORRUPT, SRC_LOC, LOG_ERROR,
                       u"error : module %u of object %u without \"Modl\"", i, m_Id);
        } else if (!ReadFromBuffer(cursor, remaining, keys, sizeof keys, &crc)) {
            hr = LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : module %u of object %u cut short", i, m_Id);
        } else if (FAILED(hr = module->ReadParams(cursor, remaining, &crc))) {
            LogHr(hr, SRC_LOC, LOG_ERROR, u"error : parameters of module %u of object %u", i, m_Id);
        } else {
            BYTE stored[2];
            if (!ReadFromBuffer(cursor, remaining, stored, 2, &crc))
                hr = LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : module %u of object %u cut short", i, m_Id);
            else if (crc != 0)
                hr = LogHr(E_OBJECT_CORRUPT, SRC_LOC, LOG_ERROR, u"error : module %u of object %u CRC", i,
                           m_Id);
        }
        if (FAILED(hr)) {
            module->Release();
            return hr;
        }
        module->SetOrders(keys[1], keys[2]);
        if (!AddModule(keys[0], module)) {
            module->Release();
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : module key %u of object %u refused", keys[0],
                         m_Id);
        }
    }
    return S_OK;
}

// ---- snapshots

HRESULT CManager::SaveSnapshot(std::vector<BYTE>* bytes) {
    if (!bytes) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : nowhere to save the snapshot");
    if (!IsSetup()) {
        *bytes = m_Snapshot;
        return S_OK;
    }
    ULONGLONG size = OBJECT_EMPTY_SNAPSHOT_SIZE;
    DWORD objects = 0;
    for (const CPresetModuleSet* set : m_PresetSets)
        size += set->SaveSize();
    for (const CObject* object : m_Objects) {
        if (!object->CanSave()) continue;
        size += object->SaveSize();
        ++objects;
    }
    if (size > 0xFFFFFFFFull)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : snapshot of %llu bytes", size);
    try {
        bytes->assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : snapshot of %llu bytes", size);
    }
    BYTE* cursor = bytes->data();
    DWORD remaining = static_cast<DWORD>(size);
    if (!InrWriteHeader(&cursor, &remaining, kPresetTag, static_cast<DWORD>(m_PresetSets.size())))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    const auto write = [&](const CObject* object) {
        HRESULT hr = object->WriteRecord(&cursor, &remaining);
        if (SUCCEEDED(hr)) hr = object->WriteModules(&cursor, &remaining);
        return hr;
    };
    for (const CPresetModuleSet* set : m_PresetSets) {
        const HRESULT hr = write(set);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : preset set %u", set->GetId());
    }
    if (!InrWriteHeader(&cursor, &remaining, kObjectTag, objects))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    for (const CObject* object : m_Objects) {
        if (!object->CanSave()) continue;
        const HRESULT hr = write(object);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u", object->GetId());
    }
    if (remaining != 0)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %u bytes of the snapshot unwritten", remaining);
    return S_OK;
}

HRESULT CManager::LoadSnapshot(const std::vector<BYTE>* bytes) {
    if (!bytes) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no snapshot");
    if (!IsSetup()) {
        m_Snapshot = *bytes;
        return S_OK;
    }
    if (bytes->size() < SAVE_BLOCK_HEADER_SIZE || bytes->size() > 0xFFFFFFFFull)
        return LogHr(E_OBJECT_CORRUPT, SRC_LOC, LOG_ERROR, u"error : snapshot of %zu bytes", bytes->size());
    const BYTE* cursor = bytes->data();
    DWORD remaining = static_cast<DWORD>(bytes->size());
    HRESULT hr = InrLoadPresetSets(&cursor, &remaining);
    if (SUCCEEDED(hr)) hr = InrLoadObjects(&cursor, &remaining);
    return hr;
}

HRESULT CManager::InrLoadPresetSets(const BYTE** cursor, DWORD* remaining) {
    DWORD count = 0;
    HRESULT hr = InrReadHeader(cursor, remaining, kPresetTag, &count);
    if (FAILED(hr)) return hr;
    DeleteAllPresetSets();
    for (DWORD i = 0; i < count; ++i) {
        if (*remaining < OBJECT_RECORD_SIZE)
            return LogHr(E_OBJECT_BAD_RECORD, SRC_LOC, LOG_ERROR, u"error : preset set %u of %u cut short", i,
                         count);
        auto* set = new (std::nothrow) CPresetModuleSet();
        if (!set) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : preset set %u", i);
        DWORD modules = 0;
        hr = set->ReadRecord(cursor, remaining, &modules);
        if (SUCCEEDED(hr) && FindPresetSet(set->GetId()))
            hr = LogHr(E_OBJECT_CORRUPT, SRC_LOC, LOG_ERROR, u"error : preset set %u twice", set->GetId());
        if (SUCCEEDED(hr)) hr = AddPresetSet(set);
        if (SUCCEEDED(hr)) hr = set->ReadModules(cursor, remaining, modules);
        if (FAILED(hr)) {
            delete set;  // leaves the list when it is in it
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : preset set %u of %u", i, count);
        }
    }
    return S_OK;
}

HRESULT CManager::InrLoadObjects(const BYTE** cursor, DWORD* remaining) {
    DWORD count = 0;
    HRESULT hr = InrReadHeader(cursor, remaining, kObjectTag, &count);
    if (FAILED(hr)) return hr;
    DeleteAllObjects();
    for (DWORD i = 0; i < count; ++i) {
        if (*remaining < OBJECT_RECORD_SIZE)
            return LogHr(E_OBJECT_BAD_RECORD, SRC_LOC, LOG_ERROR, u"error : object %u of %u cut short", i,
                         count);
        auto* object = new (std::nothrow) CObject();
        if (!object) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : object %u", i);
        object->m_Restoring = true;
        DWORD modules = 0;
        hr = object->ReadRecord(cursor, remaining, &modules);
        if (SUCCEEDED(hr) && FindObject(object->GetId()))
            hr = LogHr(E_OBJECT_CORRUPT, SRC_LOC, LOG_ERROR, u"error : object %u twice", object->GetId());
        if (SUCCEEDED(hr)) hr = AttachObject(object);
        if (FAILED(hr)) {
            delete object;
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u of %u", i, count);
        }
        hr = object->ReadModules(cursor, remaining, modules);
        if (FAILED(hr)) {
            DeleteObject(object);
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u of %u", i, count);
        }
    }
    return S_OK;
}

HRESULT CManager::ClearSnapshot() {
    if (IsSetup())
        return LogHr(E_OBJECT_NO_BUFFER, SRC_LOC, LOG_ERROR, u"error : the live manager keeps no snapshot");
    try {
        m_Snapshot.assign(OBJECT_EMPTY_SNAPSHOT_SIZE, 0);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : empty snapshot");
    }
    BYTE* cursor = m_Snapshot.data();
    DWORD remaining = OBJECT_EMPTY_SNAPSHOT_SIZE;
    InrWriteHeader(&cursor, &remaining, kPresetTag, 0);
    InrWriteHeader(&cursor, &remaining, kObjectTag, 0);
    return S_OK;
}

HRESULT CManager::CopyFrom(CManager* other) {
    if (!other || other == this)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : copy from %s",
                     other ? u"itself" : u"nothing");
    if (IsSetup() && other->IsSetup()) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : both managers hold live objects");
    }
    if (!IsSetup()) {
        std::vector<BYTE> bytes;
        const HRESULT hr = other->SaveSnapshot(&bytes);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : snapshot not taken");
        m_Snapshot = std::move(bytes);
        return S_OK;
    }
    const HRESULT hr = LoadSnapshot(&other->m_Snapshot);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : snapshot not loaded");
    return S_OK;
}

HRESULT CManager::WriteSaveBlock(HANDLE file) {
    std::vector<BYTE> taken;
    const std::vector<BYTE>* bytes = &m_Snapshot;
    if (IsSetup()) {
        const HRESULT hr = SaveSnapshot(&taken);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : snapshot not taken");
        bytes = &taken;
    }
    const HRESULT hr = WriteSaveStateBlock(file, kBlockTag, *bytes);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : screen objects not saved");
    return S_OK;
}

HRESULT CManager::ReadSaveBlock(HANDLE file) {
    DeleteAllObjects();
    DeleteAllPresetSets();
    std::vector<BYTE> bytes;
    HRESULT hr = ReadSaveStateBlock(file, kBlockTag, &bytes);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : screen objects not read");
    if (!IsSetup()) {
        m_Snapshot = std::move(bytes);
        return S_OK;
    }
    hr = LoadSnapshot(&bytes);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : screen objects not loaded");
    return S_OK;
}

}  // namespace AdvObject
