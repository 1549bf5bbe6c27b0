// The global screen-object manager: every background, bust-up, colour fill, filter and free object
// that scripts put on the screen lives in it, in a list ordered by object id, each with a task of
// its own (move priority 10, drawn at its layer's base plus its priority). It turns a script's
// (type, local id) into an object id, keeps the module factories by kind and the preset module
// sets, lends objects a shared list of work dirty rectangles and forwards their cell requests to
// the image buffer that the adventure attaches. Set up by the start-up job, released at shutdown.
// A manager that was never set up holds no objects (it keeps the object state as snapshot bytes).
// Main thread, except Setup, which the start-up job runs on the job worker before any task uses it.
#pragma once

#include <string>
#include <vector>

#include "Common/AdvObject/AdvObjectModule.h"
#include "Common/AdvObject/ImageBuffer.h"
#include "Lib/app/DirtyArea.h"

class CTaskController;
class CTaskInfo;
class CGraphics;

namespace AdvObject {

class CObject;
class CPresetModuleSet;

// Object types.
constexpr DWORD OBJECT_TYPE_NATIVE = 0;
constexpr DWORD OBJECT_TYPE_BG = 1;
constexpr DWORD OBJECT_TYPE_BUSTUP = 2;
constexpr DWORD OBJECT_TYPE_FILTER = 3;
constexpr DWORD OBJECT_TYPE_ENVIRONMENT = 4;
constexpr DWORD OBJECT_ID_NONE = 0xFFFFFFFF;

// Style and creation flags.
constexpr DWORD OBJECT_STYLE_ALIGN = 0x0F;
constexpr DWORD OBJECT_STYLE_LAYER = 0x30;
constexpr DWORD OBJECT_STYLE_SHOWN = 0x100;
constexpr DWORD OBJECT_FLAG_REUSE = 0x200;
constexpr DWORD OBJECT_STYLE_NO_SAVE = 0x400;
constexpr DWORD OBJECT_STYLE_CLIP = 0x800;
constexpr DWORD OBJECT_STYLE_TRIM_X = 0x1000;
constexpr DWORD OBJECT_STYLE_TRIM_Y = 0x2000;
constexpr DWORD OBJECT_MOVE_PRIORITY = 10;

constexpr HRESULT E_OBJECT_NO_BUFFER = MakeHr(0x80040203);   // no image buffer, or an inactive manager
constexpr HRESULT E_OBJECT_BAD_RECORD = MakeHr(0x80040205);  // a saved object record cut short or changed
constexpr HRESULT E_OBJECT_CORRUPT = MakeHr(0x8007049C);     // a saved header, module record or id wrong

// An empty snapshot: the preset-set and object headers with count 0.
constexpr DWORD OBJECT_EMPTY_SNAPSHOT_SIZE = 20;

// Object id of a type's local id; OBJECT_ID_NONE for an unknown type.
DWORD MakeObjectId(DWORD type, DWORD localId);
// The id range [first, end) of a type; false (logged) for an unknown type.
bool GetObjectIdRange(DWORD type, DWORD* first, DWORD* end);
// "native", "bg", "bustup", "filter", "environment"; null for an unknown type.
const WCHAR* GetObjectTypeName(DWORD type);
// Layer bits (0x00 to 0x30) to their draw-priority base plus the low 24 bits of the priority.
DWORD MakeObjectDrawPriority(DWORD style, DWORD priority);
// The draw-priority base of a script's layer (1 to 4; 0 takes the default); 0 (logged) when the
// default is 0 or either is above 4.
DWORD GetLayerDrawPriority(DWORD layer, DWORD defaultLayer);

// False for null. Ends the object's task (its release then does nothing) and deletes the object.
bool DeleteObject(CObject* object);

class CManager {
public:
    CManager() = default;
    virtual ~CManager() { Release(); }
    CManager(const CManager&) = delete;
    CManager& operator=(const CManager&) = delete;

    // A null device leaves the manager inactive and answers S_OK; any other zero argument is
    // E_INVALIDARG. A failure to make the work dirty rectangles or the module table is returned
    // with the manager inactive. The screen size is only checked.
    HRESULT Setup(INT width, INT height, CTaskController* controller, CGraphics* graphics, DWORD workRects);
    // Deletes every object, preset set and factory; the manager is inactive afterwards.
    HRESULT Release();
    bool IsSetup() const { return m_pController != nullptr; }
    // The screen size Setup was given (0 while inactive).
    INT GetWidth() const { return m_Width; }
    INT GetHeight() const { return m_Height; }

    // Refuses a buffer that is not created, and any buffer while inactive. Objects give up their
    // cells in the old buffer and are marked wholly dirty; RestoreAllObjects builds them again.
    bool SetImageBuffer(CImageBuffer* buffer);
    CImageBuffer* GetImageBuffer() const { return m_pImageBuffer; }

    CObject* FindObject(DWORD objectId) const;
    // Flags: layer bits 0x30, no-save 0x400, reuse 0x200. An existing id without the reuse bit
    // fails; with it the object keeps its name, modules and picture and takes the layer, priority
    // and visibility. Null (logged) on failure.
    CObject* CreateObject(DWORD objectId, DWORD priority, DWORD flags, const WCHAR* name);
    // Wires a new object in: its task and per-object structures, then the list.
    HRESULT AttachObject(CObject* object);
    bool DeleteObjectById(DWORD objectId);
    // Deletes the object only when listed here.
    bool DeleteObjectIfListed(CObject* object);
    void DeleteAllObjects();
    void DeleteAllPresetSets();
    HRESULT RestoreAllObjects();
    // The objects in ascending id.
    const std::vector<CObject*>& GetObjects() const { return m_Objects; }
    // Index of the first object whose id lies in [first, end); GetObjects().size() when none.
    size_t FindFirstObjectInRange(DWORD first, DWORD end) const;

    HRESULT RegisterModuleFactory(DWORD kind, ModuleFactory factory);
    // Null (logged) for an unknown kind or a factory that fails.
    CModule* CreateModule(DWORD kind);

    HRESULT AddPresetSet(CPresetModuleSet* set);
    CPresetModuleSet* FindPresetSet(DWORD setId) const;

    // Image-buffer forwarding: E_OBJECT_NO_BUFFER (logged) without a buffer.
    HRESULT AllocCells(DWORD width, DWORD height, SCellRecord* record, WORD* slot);
    HRESULT AllocCellsAt(DWORD width, DWORD height, SCellRecord* record, WORD* slot);
    HRESULT FreeCells(WORD slot);

    // The shared work dirty rectangles of the object being updated.
    bool AddWorkDirtyRect(const RECT& rect);
    void ClearWorkDirtyRects();
    const std::vector<RECT>& GetWorkDirtyRects() const { return m_WorkRects; }
    DWORD GetWorkRectCapacity() const { return m_WorkRectCapacity; }

    // Snapshots: the preset sets and the saveable objects (CObject::CanSave) with their modules as
    // bytes. An inactive manager hands out or stores its bytes as they are. Loading deletes the
    // preset sets, then the objects, and rebuilds them; it stops at the first bad record with its
    // code (logged) and keeps what it rebuilt before it. The caller then restores the objects
    // (RestoreAllObjects): pictures at their saved cells, modules started again.
    HRESULT SaveSnapshot(std::vector<BYTE>* bytes);
    HRESULT LoadSnapshot(const std::vector<BYTE>* bytes);
    // Inactive only (else 0x80040203): the stored bytes become an empty snapshot.
    HRESULT ClearSnapshot();
    const std::vector<BYTE>& GetStoredSnapshot() const { return m_Snapshot; }
    // Null or itself: E_INVALIDARG; both active: E_FAIL. This inactive: stores the other's snapshot;
    // the other inactive: loads its stored bytes.
    HRESULT CopyFrom(CManager* other);
    // The "AdvM" block of a save file, holding a snapshot. Reading deletes every object and preset
    // set first; an inactive manager keeps the bytes, an active one loads them.
    HRESULT WriteSaveBlock(HANDLE file);
    HRESULT ReadSaveBlock(HANDLE file);

    CTaskController* GetController() const { return m_pController; }
    CGraphics* GetGraphics() const { return m_pGraphics; }

private:
    friend class CObject;

    HRESULT InrRegisterFactories();
    HRESULT InrLoadPresetSets(CSaveSync& s);
    HRESULT InrLoadObjects(CSaveSync& s);
    // A list header of a snapshot: another tag or the bytes running out E_FAIL, a wrong CRC
    // 0x8007049C.
    static HRESULT InrSyncList(CSaveSync& s, DWORD tag, DWORD& count);
    static HRESULT InrSyncObject(CSaveSync& s, CObject* object);
    void InrUnlink(CObject* object);

    INT m_Width = 0;
    INT m_Height = 0;
    CTaskController* m_pController = nullptr;
    CGraphics* m_pGraphics = nullptr;
    std::vector<CObject*> m_Objects;  // ascending id, owned
    struct SFactory {
        DWORD kind;
        ModuleFactory factory;
    };
    std::vector<SFactory> m_Factories;            // ascending kind
    std::vector<CPresetModuleSet*> m_PresetSets;  // ascending id, owned
    std::vector<RECT> m_WorkRects;
    DWORD m_WorkRectCapacity = 0;
    CDirtyArea m_WorkDirty;
    CImageBuffer* m_pImageBuffer = nullptr;
    std::vector<BYTE> m_Snapshot;
};

}  // namespace AdvObject

// The screen-object manager.
extern AdvObject::CManager g_AdvObjectManager;
