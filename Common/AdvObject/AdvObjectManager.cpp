/*
 * Keeps screen objects, preset module sets and module factories in lists sorted by id or kind, and
 * ties each object to a task of the controller. Setup must come first: until it has stored the
 * controller, CreateObject and AttachObject refuse. CreateObject builds an object, AttachObject
 * gives it its structures and task and then lists it, and DeleteObject cuts the task link before
 * it deletes. Deletion can also start from the task's end, through InrReleaseObjectTask. Cell
 * requests go to whichever image buffer SetImageBuffer attached last.
 */
#include "Common/AdvObject/AdvObjectManager.h"

#include <algorithm>
#include <new>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/ColorFilterModule.h"
#include "Common/AdvObject/KeyFrameMotionModule.h"
#include "Common/AdvObject/PresetModule.h"
#include "Common/AdvObject/TempMotionModule.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"
#include "Platform/win/MessageBox.h"

namespace AdvObject {

namespace {

// Indexed by the layer bits shifted down, 0 to 3. Neighbouring bases lie further apart than the 24
// bits left for a priority, so 0x04FFFFFF, the highest value of the second layer, still sorts
// below 0x06000000.
constexpr DWORD kLayerBase[] = {0, 0x04000000, 0x06000000, 0xFE000000};
constexpr size_t kTaskNameChars = 96;

// The offset is first - 1 in each row, so local ids count from 1. The end is exclusive.
struct SObjectType {
    const WCHAR* name;
    DWORD offset;
    DWORD first;
    DWORD end;
};
// The row order must match the OBJECT_TYPE_ constants, which index this table. The native range
// spans those of the other four types, so an id alone does not tell a native object from a bg one.
constexpr SObjectType kTypes[] = {{u"native", 0, 1, 0xFFFFFFF1},
                                  {u"bg", 0, 1, 11},
                                  {u"bustup", 10, 11, 111},
                                  {u"filter", 110, 111, 121},
                                  {u"environment", 120, 121, 131}};

// Set-up registers these kinds in this order.
constexpr struct {
    DWORD kind;
    ModuleFactory factory;
} kFactories[] = {{MODULE_KIND_NULL, ModuleFactory_Null},
                  {MODULE_KIND_PRESET, ModuleFactory_Preset},
                  {MODULE_KIND_FILTER_COLOR, ModuleFactory_Filter_Color},
                  {MODULE_KIND_KEYFRAME_MOTION, ModuleFactory_Animation_KeyFrameMotion},
                  {MODULE_KIND_TEMP_VIBRATE, ModuleFactory_TempMotion_Vibrate},
                  {MODULE_KIND_TEMP_SHAKE, ModuleFactory_TempMotion_Shake}};

// The release function of every object task: an object whose task is ended by others leaves the
// manager at the end of that frame.
STaskResult InrReleaseObjectTask(CTaskInfo* task) {
    if (!task) return TASK_DONE;
    auto* object = dynamic_cast<CObject*>(task->GetWork());
    task->SetWork(nullptr);
    if (!object) return TASK_DONE;
    // Comes before the deletion because DeleteObject ends whatever task the object still reports
    // as its releasing task, and this one is already being released.
    object->SetTaskReleased();
    if (CManager* manager = object->GetManager()) manager->DeleteObjectIfListed(object);
    return TASK_DONE;
}

void InrTaskName(WCHAR (&name)[kTaskNameChars], DWORD id, const std::u16string& objectName) {
    // A failed format leaves an empty name, so the task never gets a half-written buffer.
    if (FAILED(FormatString(name, kTaskNameChars, u"AdvObject-%u[\"%s\"]", id, objectName.c_str())))
        name[0] = 0;
}

}  // namespace

// Bust-up (type 2) with local id 5 gives 5 + 10 = 15, inside that type's range of 11 to 110.
DWORD MakeObjectId(DWORD type, DWORD localId) {
    if (type >= std::size(kTypes)) return OBJECT_ID_NONE;
    return localId + kTypes[type].offset;
}

// On failure neither output is written; a null output pointer is refused in the same way as an
// unknown type.
bool GetObjectIdRange(DWORD type, DWORD* first, DWORD* end) {
    if (type >= std::size(kTypes) || !first || !end) {
        Log(SRC_LOC, LOG_ERROR, u"error : object type %u", type);
        return false;
    }
    *first = kTypes[type].first;
    *end = kTypes[type].end;
    return true;
}

const WCHAR* GetObjectTypeName(DWORD type) {
    return type < std::size(kTypes) ? kTypes[type].name : nullptr;
}

// Style 0x20 with priority 5 picks index 2 and gives 0x06000005. The mask keeps a large priority
// from spilling into the layer base.
DWORD MakeObjectDrawPriority(DWORD style, DWORD priority) {
    return (priority & 0xFFFFFF) + kLayerBase[(style & OBJECT_STYLE_LAYER) >> 4];
}

// Layers count from 1 here, while the style bits count from 0: layer 3 and style 0x20 share the
// base 0x06000000. Layer 0 with default 2 gives 0x04000000.
DWORD GetLayerDrawPriority(DWORD layer, DWORD defaultLayer) {
    if (layer == 0) layer = defaultLayer;
    if (defaultLayer == 0 || defaultLayer > 4 || layer > 4) {
        Log(SRC_LOC, LOG_ERROR, u"error : layer %u, default layer %u", layer, defaultLayer);
        return 0;
    }
    return kLayerBase[layer - 1];
}

bool DeleteObject(CObject* object) {
    if (!object) return false;
    // An ended task still holds the object until its release runs: cut that link too.
    if (CTaskInfo* task = object->GetReleasingTask()) {
        // The release function is replaced before EndTask; otherwise InrReleaseObjectTask could
        // run for this object and delete it a second time.
        task->SetReleaseFunc(NoWorkReleaseFunc);
        task->SetWork(nullptr);
        EndTask(task);
    }
    delete object;
    return true;
}

// ---- set-up

HRESULT CManager::Setup(INT width, INT height, CTaskController* controller, CGraphics* graphics,
                        DWORD workRects) {
    // Whatever an earlier set-up left is dropped before the arguments are checked, so a refused
    // call also leaves the manager inactive.
    Release();
    if (!graphics) return S_OK;
    if (width <= 0 || height <= 0 || !controller || workRects == 0) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : screen %d x %d, work rectangles %u", width,
                     height, workRects);
    }
    // A manager without its work rectangles could create no object: the start-up must not go on.
    try {
        m_WorkRects.reserve(workRects);
    } catch (const std::bad_alloc&) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"AdvObject",
                  u"作業用 dirty rects を作成できませんでした。");
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    if (!m_WorkDirty.Init(workRects, workRects)) {
        m_WorkRects = {};
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"AdvObject",
                  u"作業用 dirty area を作成できませんでした。");
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    m_WorkRectCapacity = workRects;
    const HRESULT hr = InrRegisterFactories();
    if (FAILED(hr)) {
        // The factories registered before the failing one, and the work rectangles, are undone
        // here.
        Release();
        return hr;
    }
    m_Width = width;
    m_Height = height;
    m_pGraphics = graphics;
    // A stored controller is what IsSetup tests, so it is set only after each step that can fail
    // has succeeded.
    m_pController = controller;
    m_pImageBuffer = nullptr;
    return S_OK;
}

HRESULT CManager::InrRegisterFactories() {
    for (const auto& entry : kFactories) {
        const HRESULT hr = RegisterModuleFactory(entry.kind, entry.factory);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : module kind %u", entry.kind);
    }
    return S_OK;
}

HRESULT CManager::Release() {
    // The table can go before the objects because a module carries its own factory pointer, set in
    // CreateModule, and releases itself through that.
    m_Factories.clear();
    DeleteAllPresetSets();
    // Runs while the controller and image buffer are still set, so an object being destroyed can
    // still reach them through the manager.
    DeleteAllObjects();
    m_WorkRects = {};
    m_WorkRectCapacity = 0;
    m_WorkDirty.Uninit();
    m_Snapshot.clear();
    m_Width = 0;
    m_Height = 0;
    m_pController = nullptr;
    m_pGraphics = nullptr;
    m_pImageBuffer = nullptr;
    return S_OK;
}

// Null detaches the buffer and is accepted even while inactive. A refused buffer changes nothing:
// the old one stays attached and the objects keep their cells.
bool CManager::SetImageBuffer(CImageBuffer* buffer) {
    if (buffer && !buffer->IsCreated()) {
        Log(SRC_LOC, LOG_ERROR, u"error : image buffer not created");
        return false;
    }
    if (buffer && !IsSetup()) {
        Log(SRC_LOC, LOG_ERROR, u"error : manager not set up");
        return false;
    }
    // A slot names a reservation of the buffer it came from only: kept across buffers it would
    // free another object's cells when the object reserves again.
    for (CObject* object : m_Objects) {
        // Must run before m_pImageBuffer changes, since FreeCells hands a slot to whichever buffer
        // is attached at that moment.
        object->InrReleaseCells();
        object->AddDirtyRect(nullptr);
    }
    m_pImageBuffer = buffer;
    return true;
}

// ---- objects

CObject* CManager::FindObject(DWORD objectId) const {
    for (CObject* object : m_Objects)
        if (object->GetId() == objectId) return object;
    return nullptr;
}

// The list ascends by id, so the first hit is also the lowest id in the range, and a caller can
// walk on from it until an id reaches end.
size_t CManager::FindFirstObjectInRange(DWORD first, DWORD end) const {
    for (size_t i = 0; i < m_Objects.size(); ++i)
        if (m_Objects[i]->GetId() >= first && m_Objects[i]->GetId() < end) return i;
    return m_Objects.size();
}

CObject* CManager::CreateObject(DWORD objectId, DWORD priority, DWORD flags, const WCHAR* name) {
    if (!IsSetup()) {
        Log(SRC_LOC, LOG_ERROR, u"error : manager not set up, object %u", objectId);
        return nullptr;
    }
    CObject* object = FindObject(objectId);
    if (object) {
        // Reuse also needs a live task, because the new name and draw priority are set on it.
        if (!(flags & OBJECT_FLAG_REUSE) || !object->GetTask()) {
            Log(SRC_LOC, LOG_ERROR, u"error : object %u exists", objectId);
            return nullptr;
        }
        WCHAR taskName[kTaskNameChars];
        // The task name is built from the object's own name; the name argument has no effect on
        // reuse.
        InrTaskName(taskName, objectId, object->GetName());
        object->GetTask()->SetName(taskName);
        // Only the layer bits are replaced: style 0x430 with flags 0x210 becomes 0x410, so the
        // no-save bit stays as it was at creation.
        object->m_Style = (object->m_Style & ~OBJECT_STYLE_LAYER) | (flags & OBJECT_STYLE_LAYER);
        object->m_Priority = priority & 0xFFFFFF;
        SetTaskDrawPriority(object->GetTask(), MakeObjectDrawPriority(object->m_Style, object->m_Priority));
    } else {
        object = new (std::nothrow) CObject();
        if (!object) {
            Log(SRC_LOC, LOG_ERROR, u"error : object %u out of memory", objectId);
            return nullptr;
        }
        object->m_Id = objectId;
        object->m_Name = name ? name : u"unknown";
        object->m_Priority = priority & 0xFFFFFF;
        // Other flags are dropped, so the reuse bit never ends up in the stored style.
        object->m_Style = flags & (OBJECT_STYLE_LAYER | OBJECT_STYLE_NO_SAVE);
        object->SetShow(false);
        const HRESULT hr = AttachObject(object);
        if (FAILED(hr)) {
            // AttachObject lists an object only as its last step, so a failed one is still owned
            // here and no list entry points to it.
            delete object;
            Log(SRC_LOC, LOG_ERROR, u"error : object %u not attached, hr=0x%08x", objectId, hr);
            return nullptr;
        }
    }
    object->SetShow(true);
    return object;
}

// On failure the object stays with the caller, unlisted; on success the manager owns it. Ids are
// not checked for duplicates here, which CreateObject does beforehand through FindObject.
HRESULT CManager::AttachObject(CObject* object) {
    if (!object) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no object");
    if (!IsSetup()) return LogHr(E_OBJECT_NO_BUFFER, SRC_LOC, LOG_ERROR, u"error : manager not set up");
    object->m_pManager = this;
    WCHAR taskName[kTaskNameChars];
    InrTaskName(taskName, object->GetId(), object->GetName());
    HRESULT hr = object->InrCreateStructures(m_WorkRectCapacity);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u structures", object->GetId());
    if (!object->SetSize(object->m_Width, object->m_Height)) return LogAndPass(SRC_LOC, E_FAIL);
    try {
        // Room is made before the task exists, so the insert at the end cannot run out of memory
        // and leave a running task whose object is not listed.
        m_Objects.reserve(m_Objects.size() + 1);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : object list");
    }
    SChildTaskDesc desc;
    desc.what = u"screen object";
    desc.movePriority = OBJECT_MOVE_PRIORITY;
    desc.drawPriority = MakeObjectDrawPriority(object->m_Style, object->m_Priority);
    desc.move = CObject::TaskMoveFunc();
    desc.draw = CObject::TaskDrawFunc();
    desc.shown = true;
    desc.name = taskName;
    desc.controller = m_pController;
    STaskWorkSource source;
    // The task keeps the object as its work without owning it; when the task is released,
    // InrReleaseObjectTask gets the object back from there.
    source.kept = object;
    source.keptRelease = InrReleaseObjectTask;
    hr = CreateChildTask(SRC_LOC, &object->m_pTask, desc, source, {}, nullptr);
    if (FAILED(hr)) {
        object->m_pTask = nullptr;
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u task", object->GetId());
    }
    // A second link to the same task, used by DeleteObject to reach a task that has ended but has
    // not yet run its release.
    object->m_pReleasingTask = object->m_pTask;
    const auto at = std::upper_bound(m_Objects.begin(), m_Objects.end(), object->GetId(),
                                     [](DWORD id, const CObject* other) { return id < other->GetId(); });
    m_Objects.insert(at, object);
    return S_OK;
}

// Only forgets the pointers and deletes nothing; an object that is in neither list is no error.
void CManager::InrUnlink(CObject* object) {
    std::erase(m_Objects, object);
    std::erase_if(m_PresetSets, [object](const CPresetModuleSet* set) { return set == object; });
}

bool CManager::DeleteObjectById(DWORD objectId) {
    CObject* object = FindObject(objectId);
    return object ? DeleteObject(object) : false;
}

bool CManager::DeleteObjectIfListed(CObject* object) {
    // Compares pointers without dereferencing, so an object already taken off the list, as
    // DeleteAllObjects does before deleting, is left alone.
    if (!object || std::find(m_Objects.begin(), m_Objects.end(), object) == m_Objects.end()) return false;
    return DeleteObject(object);
}

void CManager::DeleteAllObjects() {
    while (!m_Objects.empty()) {
        CObject* object = m_Objects.back();
        // Taken off the list before the deletion, so the loop shortens the list itself and a
        // lookup made meanwhile no longer finds the object.
        m_Objects.pop_back();
        DeleteObject(object);
    }
}

void CManager::DeleteAllPresetSets() {
    while (!m_PresetSets.empty()) {
        CPresetModuleSet* set = m_PresetSets.back();
        m_PresetSets.pop_back();
        delete set;
    }
}

HRESULT CManager::RestoreAllObjects() {
    // Walks a copy, so entries added to or removed from m_Objects during a Restore do not
    // invalidate the loop. The first failure ends it, and later objects are not restored.
    for (CObject* object : std::vector<CObject*>(m_Objects)) {
        object->m_Restoring = true;
        const HRESULT hr = object->Restore();
        object->m_Restoring = false;
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u", object->GetId());
    }
    return S_OK;
}

// ---- modules and preset sets

HRESULT CManager::RegisterModuleFactory(DWORD kind, ModuleFactory factory) {
    if (!factory) return E_INVALIDARG;
    // Finds the first entry not below the kind, which is either the duplicate to refuse or the
    // place that keeps the table sorted, whatever the order of registration.
    const auto at = std::lower_bound(m_Factories.begin(), m_Factories.end(), kind,
                                     [](const SFactory& entry, DWORD k) { return entry.kind < k; });
    if (at != m_Factories.end() && at->kind == kind) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : module kind %u is registered already", kind);
    }
    try {
        m_Factories.insert(at, SFactory{kind, factory});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

CModule* CManager::CreateModule(DWORD kind) {
    const auto at = std::lower_bound(m_Factories.begin(), m_Factories.end(), kind,
                                     [](const SFactory& entry, DWORD k) { return entry.kind < k; });
    // The search may stop at a neighbour: looking for 50 among 0, 1 and 102 lands on 102, hence
    // the second test.
    if (at == m_Factories.end() || at->kind != kind) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"AdvObject",
                  u"指定されたモジュールは登録されていません。: Type=%u", kind);
        return nullptr;
    }
    CModule* module = at->factory(nullptr);
    if (!module) {
        Log(SRC_LOC, LOG_ERROR, u"error : module kind %u not made", kind);
        return nullptr;
    }
    // Without this the module's Release would find no factory and would not delete it.
    module->SetFactory(at->factory);
    return module;
}

// Takes ownership only on success. A set with an id already present goes behind the earlier one,
// and FindPresetSet keeps answering the earlier one.
HRESULT CManager::AddPresetSet(CPresetModuleSet* set) {
    if (!set) return E_INVALIDARG;
    set->m_pManager = this;
    const auto at =
        std::upper_bound(m_PresetSets.begin(), m_PresetSets.end(), set->GetId(),
                         [](DWORD id, const CPresetModuleSet* other) { return id < other->GetId(); });
    try {
        m_PresetSets.insert(at, set);
    } catch (const std::bad_alloc&) {
        // The set stays with the caller, so it must not keep pointing to this manager.
        set->m_pManager = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

CPresetModuleSet* CManager::FindPresetSet(DWORD setId) const {
    for (CPresetModuleSet* set : m_PresetSets)
        if (set->GetId() == setId) return set;
    return nullptr;
}

// ---- image buffer

HRESULT CManager::AllocCells(DWORD width, DWORD height, SCellRecord* record, WORD* slot) {
    if (!m_pImageBuffer) return LogHr(E_OBJECT_NO_BUFFER, SRC_LOC, LOG_ERROR, u"error : no image buffer");
    const HRESULT hr = m_pImageBuffer->Alloc(width, height, record, slot);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : cells for %u x %u", width, height);
    // Passes the buffer's own code on, so a success code other than S_OK reaches the caller.
    return hr;
}

HRESULT CManager::AllocCellsAt(DWORD width, DWORD height, SCellRecord* record, WORD* slot) {
    if (!m_pImageBuffer) return LogHr(E_OBJECT_NO_BUFFER, SRC_LOC, LOG_ERROR, u"error : no image buffer");
    const HRESULT hr = m_pImageBuffer->AllocAt(width, height, record, slot);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : cells for %u x %u", width, height);
    return hr;
}

HRESULT CManager::FreeCells(WORD slot) {
    if (!m_pImageBuffer) return LogHr(E_OBJECT_NO_BUFFER, SRC_LOC, LOG_ERROR, u"error : no image buffer");
    const HRESULT hr = m_pImageBuffer->Free(slot);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u", static_cast<DWORD>(slot));
    return hr;
}

// May grow past the capacity given to Setup; ClearWorkDirtyRects brings the storage back
// afterwards.
bool CManager::AddWorkDirtyRect(const RECT& rect) {
    try {
        m_WorkRects.push_back(rect);
    } catch (const std::bad_alloc&) {
        Log(SRC_LOC, LOG_ERROR, u"error : out of memory");
        return false;
    }
    return true;
}

void CManager::ClearWorkDirtyRects() {
    m_WorkRects.clear();
    // clear() keeps the storage for the next update. Only a list that outgrew its capacity, say
    // 100 rectangles against 64, is shrunk and then reserved again at the normal size.
    if (m_WorkRects.capacity() > m_WorkRectCapacity) {
        m_WorkRects.shrink_to_fit();
        m_WorkRects.reserve(m_WorkRectCapacity);
    }
}

}  // namespace AdvObject
