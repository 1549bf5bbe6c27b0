// A screen object: one script-driven picture (background, bust-up, colour fill, blank surface or
// free object). It keeps its picture in a system texture, puts it into its cells of the shared
// image buffer (copied into the page's copy when its filter modules work there) and draws it every
// frame as one textured quad at its position, with alignment, anchor, scale, rotation, opacity,
// colour and blend mode. It is at once a node of the manager's list and the work of its own task,
// whose move function updates it and whose draw function draws it. Main thread only.
//
// Picture states: none (image id -1) -> loading (a job pending) -> loaded (held or not) -> built
// (cells reserved, or no room: drawn as nothing) -> dirty or clean each frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/AdvObject/AdvObjectModule.h"
#include "Common/AdvObject/ImageBuffer.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Lib/app/DirtyArea.h"
#include "Lib/app/MosaicAreaEs.h"

class CSTexture;
class CSaveSync;

namespace AdvObject {

class CManager;

constexpr DWORD OBJECT_JOB_NONE = 0xFFFFFFFF;
constexpr INT OBJECT_MAX_BLEND = 21;
constexpr size_t OBJECT_NAME_SAVED_CHARS = 32;
constexpr DWORD OBJECT_RECORD_SIZE = 169;     // a saved object record, its CRC included
constexpr DWORD MODULE_WRAPPER_SIZE = 7;      // the wrapper before a saved module record
constexpr DWORD MODULE_KIND_SAVED_MAX = 105;  // the highest kind a saved module may name

// What one draw of the object uses, after the temporary motion values are applied.
struct SObjectDrawParams {
    INT x, y;              // position on the screen
    INT anchorX, anchorY;  // the picture's point that lands on the position
    INT scaleX, scaleY;    // percent
    INT rotation;          // tenths of a degree
    INT opacity;           // 0 to 255
    bool transformed;      // scaled or turned: drawn about the anchor
    float scaleXf, scaleYf;
    float angle;  // radians
};

// Starts loading a picture by image id: banks 1 and 2 post a job into the texture, size and
// shapes and write its id; banks 0 and 6 load nothing (S_FALSE); banks 3 to 5 E_NOTIMPL;
// others E_INVALIDARG. All failures are logged.
HRESULT LoadObjectImage(INT imageId, CSTexture* texture, DWORD* sizeOut, CEsMosaicArea* shapes, DWORD* jobId);

class CObject : public ITaskWork {
public:
    CObject();
    // Cancels a pending load, frees the cells, releases the modules and leaves the manager's list.
    ~CObject() override;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // The task functions every object task runs.
    static TaskFunc TaskMoveFunc();
    static TaskFunc TaskDrawFunc();
    // The task is being released by its controller: the object no longer holds it.
    void SetTaskReleased() { m_pTask = nullptr, m_pReleasingTask = nullptr; }

    DWORD GetId() const { return m_Id; }
    const std::u16string& GetName() const { return m_Name; }
    DWORD GetStyle() const { return m_Style; }
    DWORD GetPriority() const { return m_Priority; }
    CTaskInfo* GetTask() const { return m_pTask; }
    // The task whose release function will still reach this object. Ending the task clears
    // `GetTask()` (its owner slot) at once, but the release runs only at the frame's end.
    CTaskInfo* GetReleasingTask() const { return m_pReleasingTask; }
    CManager* GetManager() const { return m_pManager; }

    void SetPosition(INT x, INT y) { m_X = x, m_Y = y; }
    POINT GetPosition() const { return {m_X, m_Y}; }
    void SetAnchorOffset(INT x, INT y) { m_AnchorX = x, m_AnchorY = y; }
    POINT GetAnchorOffset() const { return {m_AnchorX, m_AnchorY}; }
    void SetAlign(DWORD bits) { m_Style = (m_Style & ~0x0Fu) | (bits & 0x0Fu); }
    void SetOrigin(INT x, INT y) { m_OriginX = x, m_OriginY = y; }
    POINT GetOrigin() const { return {m_OriginX, m_OriginY}; }
    // A negative value is refused (logged). Resizes the dirty area, which marks it wholly dirty.
    bool SetSize(INT width, INT height);
    SIZE GetSize() const { return {m_Width, m_Height}; }
    void SetScale(INT x, INT y) { m_ScaleX = x, m_ScaleY = y; }
    POINT GetScale() const { return {m_ScaleX, m_ScaleY}; }
    void SetRotation(SHORT tenths) { m_Rotation = tenths; }
    INT GetRotation() const { return m_Rotation; }
    // Clamped to 0..255.
    void SetOpacity(INT value);
    INT GetOpacity() const { return m_Opacity; }
    void SetColor(COLORREF color) { m_Color = color; }
    // An index of 21 or more is refused (logged).
    bool SetBlendMode(INT index);
    void SetShow(bool show);
    bool IsShown() const { return (m_Style & 0x100) != 0; }
    void SetEdgeTrim(bool horizontal, bool vertical);
    // A script changed where or how the object stands.
    void MarkPlacementChanged() { m_PlacementChanged = true; }
    void SetClipRect(const RECT& clip) { m_Clip = clip; }

    // Temporary motion values, reset to neutral at the start of every update.
    POINT GetTempPosition() const { return {m_TempX, m_TempY}; }
    POINT GetTempScale() const { return {m_TempScaleX, m_TempScaleY}; }
    INT GetTempRotation() const { return m_TempRotation; }
    void SetTempPosition(INT x, INT y) { m_TempX = x, m_TempY = y; }
    void SetTempAnchor(INT x, INT y) { m_TempAnchorX = x, m_TempAnchorY = y; }
    void SetTempScale(INT x, INT y) { m_TempScaleX = x, m_TempScaleY = y; }
    void SetTempRotation(INT tenths) { m_TempRotation = tenths; }
    void SetTempOpacity(INT offset) { m_TempOpacity = offset; }

    INT GetImageId() const { return m_ImageId; }
    // A new id drops a pending load and marks the picture dirty; banks 0 and 6 always rebuild.
    // hold keeps a loaded picture from being applied until ApplyLoadedImage.
    bool SetImage(INT imageId, bool hold);
    bool SetPattern(DWORD value);
    HRESULT LoadImage();
    HRESULT CheckImageLoad(bool wait);
    // S_FALSE while not loaded.
    HRESULT ApplyLoadedImage();
    HRESULT Restore();

    // The task's move step: a failure is the frame's fatal error.
    HRESULT Update(DWORD elapsed);
    // Draws inside a scene; the task's draw function opens one of its own around it (default
    // states, the whole viewport and the default filter), as every drawing task does.
    bool Draw();
    // What the next draw would use.
    SObjectDrawParams GetDrawParams() const;

    bool AddModule(DWORD key, CModule* module);
    CModule* FindModule(DWORD key) const;
    bool RemoveModule(CModule* module);
    bool RemoveAndReleaseModule(DWORD key);
    void RemoveAllModules();
    const std::vector<CModule*>& GetModulesByKey() const { return m_ByKey; }
    const std::vector<CModule*>& GetModulesByApply() const { return m_ByApply; }

    // Null marks the whole object.
    bool AddDirtyRect(const RECT* rect);
    bool UpdateDirtyArea();

    bool CanSave() const;
    // Ends the object's task: the object leaves its manager at the end of the frame.
    void EndOwnTask();

    // Saved form: the object record, then one record per module in key order, each walked once
    // for both directions. The record carries the module count: written, the caller passes the
    // object's; read, it comes back. A record read cut short, changed or of another magic is
    // 0x80040205. The saved cell slot named a reservation of the buffer it was saved from: it is
    // not taken (the cells are reserved again at the saved page, column and row).
    HRESULT SyncRecord(CSaveSync& s, DWORD& moduleCount);
    // Read, replaces the modules: needs a manager (else 0x80040203); a wrong wrapper, kind above
    // 105, magic or CRC is 0x8007049C, a record cut short, an unregistered kind or a refused key
    // E_FAIL. Written, `count` is the object's module count.
    HRESULT SyncModules(CSaveSync& s, DWORD count);

    bool IsLoading() const { return m_JobId != OBJECT_JOB_NONE; }
    // A loaded picture waits to be applied (held).
    bool IsLoaded() const { return m_Loaded; }
    bool IsBuilt() const { return m_Built; }
    bool HasNoRoom() const { return m_NoRoom; }
    bool IsContentDirty() const { return m_ContentDirty; }
    // A preset set's content has been taken by the objects that show it.
    void ClearContentDirty() { m_ContentDirty = false; }
    WORD GetCellSlot() const { return m_Slot; }
    const SCellRecord& GetCellRecord() const { return m_Cell; }
    SIZE GetPictureSize() const { return {m_PictureW, m_PictureH}; }
    CEsMosaicArea& GetShapes() { return m_Shapes; }

private:
    friend class CManager;

    HRESULT InrCreateStructures(DWORD workRects);
    HRESULT InrBuildPicture();
    HRESULT InrReserveCells();
    HRESULT InrRebuildCells();
    void InrCancelLoad();
    void InrReleaseCells();
    // The image buffer no longer reaches the picture, which is about to change or go.
    void InrForgetPicture();
    void InrCollect();
    POINT InrAlignPoint() const;
    static void InrInsertByOrder(std::vector<CModule*>& list, CModule* module, DWORD (CModule::*key)() const);

    // Saved fields.
    DWORD m_Id = 0;
    DWORD m_Style = 0;
    INT m_X = 0, m_Y = 0;
    INT m_OriginX = 0, m_OriginY = 0;
    INT m_AnchorX = 0, m_AnchorY = 0;
    DWORD m_Priority = 0;
    INT m_Width = 0, m_Height = 0;
    RECT m_Clip{};
    INT m_ImageId = IMAGE_ID_NONE;
    DWORD m_Pattern = 0;
    WORD m_Slot = ARRANGE_NO_SLOT;
    SCellRecord m_Cell{};
    INT m_ScaleX = 100, m_ScaleY = 100;
    SHORT m_Rotation = 0;
    SHORT m_Opacity = 255;
    BYTE m_Blend = 0;
    COLORREF m_Color = 0xFFFFFF;

    std::u16string m_Name;
    CManager* m_pManager = nullptr;
    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pReleasingTask = nullptr;

    std::unique_ptr<CSTexture> m_pSource;
    INT m_PictureW = 0, m_PictureH = 0;
    std::unique_ptr<CSTexture> m_pTarget;
    DWORD m_LoadedSize[2] = {};
    DWORD m_JobId = OBJECT_JOB_NONE;
    INT m_LastImageId = IMAGE_ID_NONE;
    CEsMosaicArea m_Shapes;
    CEsMosaicArea m_TargetShapes;

    std::vector<CModule*> m_ByKey, m_ByApply, m_ByUpdate;

    CDirtyArea m_Dirty;
    std::vector<RECT> m_Collected;
    DWORD m_CollectedCount = 0;
    RECT m_CollectedBounds{};

    INT m_TempX = 0, m_TempY = 0;
    INT m_TempAnchorX = 0, m_TempAnchorY = 0;
    INT m_TempScaleX = 100, m_TempScaleY = 100;
    INT m_TempRotation = 0;
    INT m_TempOpacity = 0;

    bool m_ContentDirty = false;
    bool m_IsCollected = false;
    bool m_PlacementChanged = false;
    bool m_ReloadRequested = true;
    bool m_Built = false;
    bool m_PlacedFreely = false;
    bool m_Hold = false;
    bool m_Loaded = false;
    bool m_Restoring = false;
    bool m_NoRoom = false;
};

// A screen object without picture, cells or task that only carries modules, kept by the manager
// under its id as set id.
class CPresetModuleSet : public CObject {
public:
    // Marked while a preset module works through the set, so that a chain of preset modules that
    // leads back to it stops there.
    bool IsVisited() const { return m_Visited; }
    void SetVisited(bool visited) { m_Visited = visited; }

private:
    bool m_Visited = false;
};

}  // namespace AdvObject
