// The saved forms of the screen objects: object and module records, the snapshot of a manager's
// preset sets and saveable objects, and the "AdvM" block of a save file that holds a snapshot.
#include <algorithm>
#include <cstring>
#include <new>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/SaveRecord/SaveSync.h"
#include "Lib/app/Log.h"

namespace AdvObject {

namespace {

constexpr DWORD kPresetTag = MakeSaveTag("AdPr");
constexpr DWORD kObjectTag = MakeSaveTag("AdvO");
constexpr char kBlockTag[5] = "AdvM";
constexpr DWORD kRecordTag = MakeSaveTag("OBJC");
constexpr DWORD kWrapperTag = MakeSaveTag("OMod");
constexpr DWORD kModuleTag = MakeSaveTag("Modl");
// Saved names are char16_t units, two bytes each, so this field has the same size in every record.
constexpr DWORD kNameBytes = OBJECT_NAME_SAVED_CHARS * 2;
constexpr HRESULT kShortRead = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);

// A walk's failure in the objects' codes: the bytes running out is E_FAIL, bad data 0x8007049C.
HRESULT InrObjectsResult(HRESULT hr) {
    return hr == kShortRead ? E_FAIL : hr;
}

}  // namespace

// ---- object records

HRESULT CObject::SyncRecord(CSaveSync& s, DWORD& moduleCount) {
    // The slot goes through a local, so a load can step over the stored field without m_Slot ever
    // taking a number from another buffer.
    WORD slot = m_Slot;
    BYTE name[kNameBytes] = {};
    // A name longer than OBJECT_NAME_SAVED_CHARS is cut, and a shorter one is padded by the zeros
    // above. One that fills the field exactly has no terminator, which is why the read below
    // bounds its search for the zero.
    if (!s.IsReading()) std::memcpy(name, m_Name.data(), std::min(m_Name.size(), OBJECT_NAME_SAVED_CHARS) * 2);
    // One chain both writes and reads, so the order of these calls is the record layout. Adding,
    // moving or resizing a field changes both directions at once, and records saved earlier no
    // longer fit.
    s.StartCrc().Tag(kRecordTag, u"magic").Value(m_Id, u"id").Value(m_Style, u"style");
    s.Value(m_X, u"x").Value(m_Y, u"y").Value(m_OriginX, u"origin x").Value(m_OriginY, u"origin y");
    s.Value(m_AnchorX, u"anchor x").Value(m_AnchorY, u"anchor y").Value(m_Priority, u"priority");
    s.Value(m_Width, u"width").Value(m_Height, u"height").Value(m_Clip, u"clip");
    s.Value(m_ImageId, u"image id").Value(m_Pattern, u"pattern").Value(slot, u"cell slot").Value(m_Cell, u"cells");
    s.Value(m_ScaleX, u"scale x").Value(m_ScaleY, u"scale y").Value(m_Rotation, u"rotation");
    s.Value(m_Opacity, u"opacity").Value(m_Blend, u"blend").Value(m_Color, u"colour");
    s.Value(name, u"name").Value(moduleCount, u"modules").Crc(u"CRC");
    // On a load every failure becomes E_OBJECT_BAD_RECORD, a short read included. A save passes
    // the walk's own code on.
    if (FAILED(s.Result()))
        return LogHr(s.IsReading() ? E_OBJECT_BAD_RECORD : s.Result(), SRC_LOC, LOG_ERROR, u"error : object record");
    if (s.IsReading()) {
        // The slot named a reservation of the buffer the record was saved from.
        m_Slot = ARRANGE_NO_SLOT;
        const auto* units = reinterpret_cast<const char16_t*>(name);
        m_Name.assign(units, std::find(units, units + OBJECT_NAME_SAVED_CHARS, u'\0'));
    }
    return S_OK;
}

// Each module is stored as two checked pieces: a wrapper that holds only the kind, then the key,
// orders and parameters. The kind has to come first, because a load must create the right class
// before that class can read its own parameters. When saving, count must not exceed the size of
// m_ByKey.
HRESULT CObject::SyncModules(CSaveSync& s, DWORD count) {
    if (s.IsReading()) {
        // Modules are created by the manager, so a load must attach the object or add the preset
        // set before it calls this.
        if (!m_pManager)
            return LogHr(E_OBJECT_NO_BUFFER, SRC_LOC, LOG_ERROR, u"error : object %u has no manager", m_Id);
        RemoveAllModules();
    }
    for (DWORD i = 0; i < count; ++i) {
        CModule* module = s.IsReading() ? nullptr : m_ByKey[i];
        BYTE kind = module ? module->GetKind() : 0;
        s.StartCrc().Tag(kWrapperTag, u"wrapper magic").Value(kind, u"kind");
        // The range is checked on both paths: a kind above MODULE_KIND_SAVED_MAX fails the save
        // too, and on a load it never reaches CreateModule.
        s.Check(kind <= MODULE_KIND_SAVED_MAX, u"kind", kind).Crc(u"wrapper CRC");
        if (FAILED(s.Result()))
            return LogHr(InrObjectsResult(s.Result()), SRC_LOC, LOG_ERROR, u"error : module %u of object %u", i, m_Id);
        if (!module && !(module = m_pManager->CreateModule(kind)))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : module %u of object %u not made", i, m_Id);
        // On a load these are the new module's own values, and the next statement overwrites them
        // with the saved ones. They are applied only after the CRC has passed.
        DWORD keys[3] = {module->GetKey(), module->GetApplyOrder(), module->GetUpdateOrder()};
        s.StartCrc().Tag(kModuleTag, u"module magic").Value(keys, u"key and orders");
        HRESULT hr = s.Result();
        // The parameters are synced between StartCrc and Crc, so the module's CRC covers them
        // together with the key and orders.
        if (SUCCEEDED(hr)) hr = module->SyncParams(s);
        if (SUCCEEDED(hr)) hr = s.Crc(u"module CRC").Result();
        if (FAILED(hr)) {
            // A module being read does not belong to the object yet and has to be released here.
            // One being saved is still in m_ByKey and must be left alone.
            if (s.IsReading()) module->Release();
            return LogHr(InrObjectsResult(hr), SRC_LOC, LOG_ERROR, u"error : module %u of object %u", i, m_Id);
        }
        if (!s.IsReading()) continue;
        // The orders are set before AddModule, so the module enters the object with its saved
        // orders already in place.
        module->SetOrders(keys[1], keys[2]);
        if (!AddModule(keys[0], module)) {
            module->Release();
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : module key %u of object %u refused", keys[0], m_Id);
        }
    }
    return S_OK;
}

// ---- snapshots

HRESULT CManager::InrSyncList(CSaveSync& s, DWORD tag, DWORD& count) {
    return InrObjectsResult(SyncSaveListHeader(s, tag, count, E_FAIL));
}

// A manager that is not set up holds only bytes and hands out a copy of them. A live one writes
// the preset list and then the object list into a local buffer, which replaces the caller's only
// at the end, so a failure leaves *bytes as it was.
HRESULT CManager::SaveSnapshot(std::vector<BYTE>* bytes) {
    if (!bytes) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : nowhere to save the snapshot");
    if (!IsSetup()) {
        *bytes = m_Snapshot;
        return S_OK;
    }
    std::vector<BYTE> taken;
    CSaveSync s(taken, u"screen object snapshot");
    DWORD presets = static_cast<DWORD>(m_PresetSets.size());
    HRESULT hr = InrSyncList(s, kPresetTag, presets);
    for (CPresetModuleSet* set : m_PresetSets) {
        // If the list header failed, the first pass logs that and returns. With no preset sets to
        // visit, the failed code skips the later steps and reaches the last check.
        if (SUCCEEDED(hr)) hr = InrSyncObject(s, set);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : preset set %u", set->GetId());
    }
    // The count is written ahead of the records, so it must use the same CanSave test as the loop
    // below. With five objects of which two can't be saved, the header says 3 and three records
    // follow.
    DWORD objects = static_cast<DWORD>(std::count_if(m_Objects.begin(), m_Objects.end(),
                                                      [](const CObject* object) { return object->CanSave(); }));
    if (SUCCEEDED(hr)) hr = InrSyncList(s, kObjectTag, objects);
    for (CObject* object : m_Objects) {
        if (SUCCEEDED(hr) && object->CanSave()) hr = InrSyncObject(s, object);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u", object->GetId());
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : snapshot not taken");
    *bytes = std::move(taken);
    return S_OK;
}

// Serves the saving side only. The loaders call the two steps themselves, because the object has
// to join the manager between its record and its modules.
HRESULT CManager::InrSyncObject(CSaveSync& s, CObject* object) {
    DWORD modules = static_cast<DWORD>(object->m_ByKey.size());
    HRESULT hr = object->SyncRecord(s, modules);
    if (SUCCEEDED(hr)) hr = object->SyncModules(s, modules);
    return hr;
}

HRESULT CManager::LoadSnapshot(const std::vector<BYTE>* bytes) {
    if (!bytes) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no snapshot");
    if (!IsSetup()) {
        // The bytes are kept unparsed; the size test and the record checks below run only when a
        // live manager loads them.
        m_Snapshot = *bytes;
        return S_OK;
    }
    // The walk takes its size as a DWORD, so a larger vector would be cut by the cast: 0x100000010
    // bytes would pass as 16.
    if (bytes->size() < SAVE_BLOCK_HEADER_SIZE || bytes->size() > 0xFFFFFFFFull)
        return LogHr(E_OBJECT_CORRUPT, SRC_LOC, LOG_ERROR, u"error : snapshot of %zu bytes", bytes->size());
    CSaveSync s(bytes->data(), static_cast<DWORD>(bytes->size()), u"screen object snapshot");
    // The lists are read in the order SaveSnapshot writes them. Nothing is rolled back: entries
    // loaded before a failure stay in the manager.
    HRESULT hr = InrLoadPresetSets(s);
    if (SUCCEEDED(hr)) hr = InrLoadObjects(s);
    return hr;
}

HRESULT CManager::InrLoadPresetSets(CSaveSync& s) {
    DWORD count = 0;
    HRESULT hr = InrSyncList(s, kPresetTag, count);
    if (FAILED(hr)) return hr;
    // The old sets go only once the new list's header has been read, so a bad header leaves them
    // in place.
    DeleteAllPresetSets();
    for (DWORD i = 0; i < count; ++i) {
        // Stops a count larger than the data before another set is allocated.
        if (s.GetRemaining() < OBJECT_RECORD_SIZE)
            return LogHr(E_OBJECT_BAD_RECORD, SRC_LOC, LOG_ERROR, u"error : preset set %u of %u cut short", i,
                         count);
        auto* set = new (std::nothrow) CPresetModuleSet();
        if (!set) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : preset set %u", i);
        DWORD modules = 0;
        hr = set->SyncRecord(s, modules);
        // The test needs the id that SyncRecord has just read, and must come before AddPresetSet,
        // after which it would find this very set.
        if (SUCCEEDED(hr) && FindPresetSet(set->GetId()))
            hr = LogHr(E_OBJECT_CORRUPT, SRC_LOC, LOG_ERROR, u"error : preset set %u twice", set->GetId());
        if (SUCCEEDED(hr)) hr = AddPresetSet(set);
        if (SUCCEEDED(hr)) hr = set->SyncModules(s, modules);
        if (FAILED(hr)) {
            delete set;  // leaves the list when it is in it
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : preset set %u of %u", i, count);
        }
    }
    return S_OK;
}

HRESULT CManager::InrLoadObjects(CSaveSync& s) {
    DWORD count = 0;
    HRESULT hr = InrSyncList(s, kObjectTag, count);
    if (FAILED(hr)) return hr;
    DeleteAllObjects();
    for (DWORD i = 0; i < count; ++i) {
        if (s.GetRemaining() < OBJECT_RECORD_SIZE)
            return LogHr(E_OBJECT_BAD_RECORD, SRC_LOC, LOG_ERROR, u"error : object %u of %u cut short", i,
                         count);
        auto* object = new (std::nothrow) CObject();
        if (!object) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : object %u", i);
        // Raised before the record is read, so it is already up when AttachObject and SyncModules
        // run.
        object->m_Restoring = true;
        DWORD modules = 0;
        hr = object->SyncRecord(s, modules);
        if (SUCCEEDED(hr) && FindObject(object->GetId()))
            hr = LogHr(E_OBJECT_CORRUPT, SRC_LOC, LOG_ERROR, u"error : object %u twice", object->GetId());
        if (SUCCEEDED(hr)) hr = AttachObject(object);
        // Until AttachObject has succeeded the object belongs to this function and is deleted
        // directly. After that, a failure has to go through the manager's DeleteObject.
        if (FAILED(hr)) {
            delete object;
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u of %u", i, count);
        }
        hr = object->SyncModules(s, modules);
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
    // The snapshot becomes an empty state and not an empty vector, which a live manager's
    // LoadSnapshot would refuse as shorter than a block header.
    const HRESULT hr = MakeEmptyObjectState(&m_Snapshot);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : empty snapshot");
    return S_OK;
}

// At most one side may be live. A manager that is not set up takes the other's snapshot, whether
// stored or freshly made; a live one loads the other's stored bytes.
HRESULT CManager::CopyFrom(CManager* other) {
    if (!other || other == this)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : copy from %s",
                     other ? u"itself" : u"nothing");
    if (IsSetup() && other->IsSetup()) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : both managers hold live objects");
    }
    if (!IsSetup()) {
        // Taken into a local, so a failed save leaves the present snapshot unchanged.
        std::vector<BYTE> bytes;
        const HRESULT hr = other->SaveSnapshot(&bytes);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : snapshot not taken");
        m_Snapshot = std::move(bytes);
        return S_OK;
    }
    // Both being live was ruled out above, so the other manager's state is its stored snapshot.
    const HRESULT hr = LoadSnapshot(&other->m_Snapshot);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : snapshot not loaded");
    return S_OK;
}

HRESULT CManager::WriteSaveBlock(HANDLE file) {
    // Declared outside the branch because bytes may point to it until the block is written. A
    // stored snapshot is written straight from m_Snapshot without a copy.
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
    // The live lists are emptied before the file is read, so a failed read leaves no objects or
    // preset sets. The stored snapshot is replaced only after a successful read.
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
