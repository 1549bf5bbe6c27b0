/*
 * Runs the life of one picture object, from its image id to the quad on the screen. Each move step
 * goes through Update, where LoadImage starts a load, CheckImageLoad takes its result and
 * InrBuildPicture swaps the picture in and reserves cells; then the modules run and their changes
 * are collected as dirty rectangles. Each draw step goes through Draw, which has InrRebuildCells
 * refresh the cells when the content is dirty and then draws them. The two steps meet only in
 * member state, mainly m_ContentDirty, m_IsCollected, m_Slot and m_Dirty. InrCreateStructures must
 * have run before dirty rectangles are tracked, and m_Collected being empty marks that it has not.
 */
#include "Common/AdvObject/AdvObject.h"

#include <algorithm>
#include <new>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/GsCopy.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Platform/win/MessageBox.h"

namespace AdvObject {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr INT kShapeArea = 1024;

// Doubles from 1 until the side covers the size: 640 gives 1024, 512 stays 512, and zero or a
// negative size gives 1. The second test stops the doubling at 0x40000000, so a larger size gets a
// side smaller than itself.
UINT InrPowerOfTwo(INT size) {
    UINT side = 1;
    while (side < static_cast<UINT>(std::max(size, 1)) && side < 0x40000000u)
        side <<= 1;
    return side;
}

}  // namespace

HRESULT LoadObjectImage(INT imageId, CSTexture* texture, DWORD* sizeOut, CEsMosaicArea* shapes,
                        DWORD* jobId) {
    const INT bank = imageId < 0 ? -1 : ImageIdBank(imageId);
    // Tested before the texture check, so these banks may come with a null texture. S_FALSE tells
    // LoadImage that no job was posted and jobId was not written.
    if (bank == 0 || bank == 6) return S_FALSE;
    if (bank >= 3 && bank <= 5) {
        return LogHr(E_NOTIMPL, SRC_LOC, LOG_ERROR, u"error : image id %d (bank %d is not supported)",
                     imageId, bank);
    }
    if (bank < 0 || bank > 6 || !texture) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : image id %d", imageId);
    }
    const DWORD index = static_cast<DWORD>(ImageIdIndex(imageId));
    const HRESULT hr = bank == 1 ? LoadBgImage(texture, index, true, sizeOut, shapes, jobId)
                                 : LoadBustupImage(texture, index, true, sizeOut, shapes, jobId);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : image id %d not loaded", imageId);
    // Every other success code of the loaders becomes S_OK, which keeps S_FALSE reserved for the
    // banks that load nothing.
    return S_OK;
}

// ---- task functions

namespace {

// Only object tasks run these, and their work is always their object: no checked cast each frame.
CObject* InrTaskObject(CTaskInfo* task) {
    return task ? static_cast<CObject*>(task->GetWork()) : nullptr;
}

// A failed update goes back to the task system as the step's result, unlike a failed draw, which
// InrObjectDraw only logs.
STaskResult InrObjectMove(CTaskInfo* task) {
    CObject* object = InrTaskObject(task);
    if (!object) return TASK_ERROR;
    const HRESULT hr = object->Update(GetFrameInput().gameDelta);
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"error : object %u update failed, hr=0x%08x", object->GetId(), hr);
        return STaskResult{hr};
    }
    return TASK_DONE;
}

STaskResult InrObjectDraw(CTaskInfo* task) {
    CObject* object = InrTaskObject(task);
    if (!object) return TASK_ERROR;
    CGraphics* graphics = object->GetManager() ? object->GetManager()->GetGraphics() : nullptr;
    if (!graphics) {
        Log(SRC_LOC, LOG_ERROR, u"error : object %u has no device", object->GetId());
        return TASK_DONE;
    }
    // A picture that can't be drawn leaves the others on the screen.
    graphics->DrawScene([&] {
        graphics->SetDefaultFilter(0);
        if (!object->Draw()) Log(SRC_LOC, LOG_ERROR, u"error : object %u not drawn", object->GetId());
        return S_OK;
    });
    return TASK_DONE;
}

}  // namespace

CObject::CObject() = default;

TaskFunc CObject::TaskMoveFunc() {
    return InrObjectMove;
}

TaskFunc CObject::TaskDrawFunc() {
    return InrObjectDraw;
}

// The order matters. The pending job goes first because it loads into members of this object. The
// cells go while m_pSource still exists, since the image buffer has to be told to forget that
// picture. The manager link is cut last because freeing the cells works through m_pManager.
CObject::~CObject() {
    InrCancelLoad();
    InrReleaseCells();
    RemoveAllModules();
    m_Dirty.Uninit();
    if (m_pManager) m_pManager->InrUnlink(this);
}

// ---- placement

bool CObject::SetSize(INT width, INT height) {
    if (width < 0 || height < 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : size %d x %d", width, height);
        return false;
    }
    m_Width = width;
    m_Height = height;
    // m_Collected stays empty until InrCreateStructures succeeds, so here it means that m_Dirty
    // has not been set up and cannot be resized yet.
    if (m_Collected.empty()) return true;  // the dirty area comes with the task
    const SIZE size{width, height};
    return m_Dirty.SetScreenSize(&size);
}

void CObject::SetOpacity(INT value) {
    // Clamped before narrowing to SHORT, so a large value cannot wrap: 300 becomes 255 and -5
    // becomes 0.
    m_Opacity = static_cast<SHORT>(std::clamp(value, 0, 255));
}

bool CObject::SetBlendMode(INT index) {
    if (index < 0 || index >= OBJECT_MAX_BLEND) {
        Log(SRC_LOC, LOG_ERROR, u"error : blend mode %d", index);
        return false;
    }
    m_Blend = static_cast<BYTE>(index);
    return true;
}

void CObject::SetShow(bool show) {
    // The style bit is kept even when there is no task to show or hide; Restore reads it back and
    // applies it to the task.
    m_Style = show ? (m_Style | OBJECT_STYLE_SHOWN) : (m_Style & ~OBJECT_STYLE_SHOWN);
    if (m_pTask) SetTaskShow(m_pTask, show);
}

void CObject::SetEdgeTrim(bool horizontal, bool vertical) {
    m_Style = (m_Style & ~(OBJECT_STYLE_TRIM_X | OBJECT_STYLE_TRIM_Y)) |
              (horizontal ? OBJECT_STYLE_TRIM_X : 0) | (vertical ? OBJECT_STYLE_TRIM_Y : 0);
}

// The low four style bits choose the aligned point of the unscaled object, two bits for each axis:
// 0 is the left or top edge, 1 the middle, 2 the far edge and 3 the stored origin. With bits 0x9
// and a size of 100 x 60, x is 50 (middle) and y is 60 (bottom).
POINT CObject::InrAlignPoint() const {
    POINT point{};
    switch (m_Style & 0x3) {
        case 1:
            point.x = m_Width / 2;
            break;
        case 2:
            point.x = m_Width;
            break;
        case 3:
            point.x = m_OriginX;
            break;
        default:
            break;
    }
    switch (m_Style & 0xC) {
        case 4:
            point.y = m_Height / 2;
            break;
        case 8:
            point.y = m_Height;
            break;
        case 0xC:
            point.y = m_OriginY;
            break;
        default:
            break;
    }
    return point;
}

SObjectDrawParams CObject::GetDrawParams() const {
    SObjectDrawParams params{};
    // Saved placements can hold any values: sums and products are held inside an INT.
    const auto held = [](LONGLONG value) {
        return static_cast<INT>(std::clamp<LONGLONG>(value, INT32_MIN, INT32_MAX));
    };
    // Percentages multiply and the other values add: a scale of 150 with a temporary 50 gives 75,
    // and an opacity of 200 with a temporary -80 gives 120. The LONGLONG casts come before the
    // arithmetic, so no sum or product overflows an INT on the way.
    params.scaleX = held(static_cast<LONGLONG>(m_ScaleX) * m_TempScaleX / 100);
    params.scaleY = held(static_cast<LONGLONG>(m_ScaleY) * m_TempScaleY / 100);
    params.rotation = held(static_cast<LONGLONG>(m_Rotation) + m_TempRotation);
    params.opacity = held(std::clamp<LONGLONG>(static_cast<LONGLONG>(m_Opacity) + m_TempOpacity, 0, 255));
    const POINT align = InrAlignPoint();
    params.anchorX = held(static_cast<LONGLONG>(align.x) + m_AnchorX + m_TempAnchorX);
    params.anchorY = held(static_cast<LONGLONG>(align.y) + m_AnchorY + m_TempAnchorY);
    params.x = held(static_cast<LONGLONG>(m_X) + m_TempX);
    params.y = held(static_cast<LONGLONG>(m_Y) + m_TempY);
    params.transformed = !(params.scaleX == 100 && params.scaleY == 100 && params.rotation == 0);
    // The fixed-point steps keep the drawn scale and angle those of the integer values.
    params.scaleXf = static_cast<float>(static_cast<long long>(params.scaleX) * 65536 / 100) / 65536.0f;
    params.scaleYf = static_cast<float>(static_cast<long long>(params.scaleY) * 65536 / 100) / 65536.0f;
    // 3600 tenths of a degree make 65536 steps. A rotation of 900 gives 16384 steps, which is a
    // quarter of kTwoPi.
    params.angle =
        static_cast<float>(static_cast<long long>(params.rotation) * 65536 / 3600) * kTwoPi / 65536.0f;
    return params;
}

// ---- picture

bool CObject::SetImage(INT imageId, bool hold) {
    // Only the wish is recorded here; the load starts in LoadImage, which compares m_ImageId with
    // m_LastImageId. Clearing m_Loaded keeps a picture already loaded for the former id from being
    // applied under the new one. With an unchanged id, hold has no effect.
    if (imageId != m_ImageId) {
        m_ImageId = imageId;
        m_Hold = hold;
        m_Loaded = false;
        AddDirtyRect(nullptr);
        InrCancelLoad();
    }
    const INT bank = imageId < 0 ? -1 : ImageIdBank(imageId);
    // These banks have no load to wait for and take the object's current size, so setting the same
    // id again must still get past the equality test in LoadImage to give a fresh surface.
    if (bank == 0 || bank == 6) m_ReloadRequested = true;
    return true;
}

bool CObject::SetPattern(DWORD value) {
    if (value == m_Pattern) return false;
    m_Pattern = value;
    AddDirtyRect(nullptr);
    return true;
}

// The job is removed before its target texture and shapes are emptied, because it loads into them.
// The CSTexture object itself stays allocated for the next LoadImage. With no job pending this
// only empties the target.
void CObject::InrCancelLoad() {
    if (m_JobId != OBJECT_JOB_NONE) {
        RemoveThreadJob(m_JobId);
        Log(SRC_LOC, LOG_CANCEL, u"cancel");
        m_JobId = OBJECT_JOB_NONE;
    }
    if (m_pTarget) m_pTarget->Release();
    m_TargetShapes.RemoveAll();
}

// Starts at most one job at a time: while one is pending, the call does nothing and CheckImageLoad
// has to finish it first.
HRESULT CObject::LoadImage() {
    if (m_JobId != OBJECT_JOB_NONE) return S_OK;
    if (m_ImageId == m_LastImageId && !m_ReloadRequested) return S_OK;
    m_ReloadRequested = false;
    m_PlacedFreely = false;
    // Noted before the outcome is known, so a load that fails is not started again on every
    // update, only after another id or a reload request.
    m_LastImageId = m_ImageId;
    if (m_ImageId < 0) {
        // The image buffer must let go of the texture before reset destroys it.
        InrForgetPicture();
        m_pSource.reset();
        m_PictureW = 0;
        m_PictureH = 0;
        return S_OK;
    }
    if (!m_pTarget) m_pTarget.reset(new (std::nothrow) CSTexture());
    if (!m_pTarget) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : object %u", m_Id);
    DWORD job = OBJECT_JOB_NONE;
    const HRESULT hr = LoadObjectImage(m_ImageId, m_pTarget.get(), m_LoadedSize,
                                       m_TargetShapes.IsCreated() ? &m_TargetShapes : nullptr, &job);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u, image id %d", m_Id, m_ImageId);
    // S_OK means a job now fills m_pTarget, m_LoadedSize and m_TargetShapes, and CheckImageLoad
    // picks them up later. S_FALSE means there is nothing to load, and the blank surface is built
    // within this call, whatever m_Hold says.
    if (hr == S_OK) {
        m_JobId = job;
        return S_OK;
    }
    return InrBuildPicture();
}

// A job that is still running gives a success code other than S_OK, so m_JobId stays and the next
// call asks again. A finished or failed job clears m_JobId, so it is queried no more. With wait
// set, the call blocks until the job ends.
HRESULT CObject::CheckImageLoad(bool wait) {
    if (m_JobId != OBJECT_JOB_NONE) {
        if (wait) WaitThreadJob(m_JobId);
        const HRESULT hr = QueryThreadJob(m_JobId);
        if (hr == S_OK) {
            m_Loaded = true;
            m_JobId = OBJECT_JOB_NONE;
        } else if (FAILED(hr)) {
            m_JobId = OBJECT_JOB_NONE;
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u, image id %d not loaded", m_Id,
                         m_ImageId);
        }
    }
    // A held picture stays in m_pTarget with m_Loaded set until ApplyLoadedImage is called from
    // elsewhere. Without the hold it is applied at once, and the S_FALSE for nothing loaded counts
    // as success here.
    if (m_Hold) return S_OK;
    const HRESULT hr = ApplyLoadedImage();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CObject::ApplyLoadedImage() {
    if (!m_Loaded) return S_FALSE;
    return InrBuildPicture();
}

// Replaces m_pSource either with the loaded texture or with a new blank one, then reserves cells
// for its size. The flags change only at the end, so when the reservation fails, m_Loaded and
// m_Hold keep their values.
HRESULT CObject::InrBuildPicture() {
    InrForgetPicture();  // the picture changes: the page must not reach the old one
    const INT bank = m_ImageId < 0 ? -1 : ImageIdBank(m_ImageId);
    if (bank != 0 && bank != 6) {
        if (m_ImageId < 0) {
            m_Hold = false;
            m_Loaded = false;
            m_Built = true;
            return S_OK;
        }
        // The loaded texture is already the power-of-two square holding the picture at its corner.
        m_pSource = std::move(m_pTarget);
        m_Shapes.CopyFrom(&m_TargetShapes, nullptr);
        m_TargetShapes.RemoveAll();
        m_PictureW = static_cast<INT>(m_LoadedSize[0]);
        m_PictureH = static_cast<INT>(m_LoadedSize[1]);
        // A loaded picture gives the object its size, so alignment and the dirty area follow it. A
        // blank surface goes the other way and takes its picture size from the object.
        if (!SetSize(m_PictureW, m_PictureH)) return LogAndPass(SRC_LOC, E_FAIL);
    } else {
        if (m_pTarget) m_pTarget->Release();
        m_TargetShapes.RemoveAll();
        m_Shapes.RemoveAll();
        // The surface is a square whose side comes from the longer edge: an object of 640 x 480
        // gets a side of 1024, of which only 640 x 480 counts as the picture.
        m_pSource.reset(new (std::nothrow) CSTexture());
        HRESULT hr = m_pSource ? S_OK : E_OUTOFMEMORY;
        if (SUCCEEDED(hr) && m_pManager)
            hr = m_pSource->CreateSystemMemory(m_pManager->GetGraphics(),
                                               InrPowerOfTwo(std::max(m_Width, m_Height)), 0);
        if (FAILED(hr) || !m_pManager) {
            m_pSource.reset();
            LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"AdvObject",
                      u"空のサーフェイスを作成できませんでした。");
            return FAILED(hr) ? hr : E_FAIL;
        }
        m_PictureW = m_Width;
        m_PictureH = m_Height;
    }
    const HRESULT hr = InrReserveCells();
    if (FAILED(hr)) return hr;
    m_Hold = false;
    m_Loaded = false;
    m_Built = true;
    AddDirtyRect(nullptr);
    return S_OK;
}

// The slot is given back once and then set to ARRANGE_NO_SLOT, so a second call frees nothing. It
// is dropped even when the manager or its buffer is already gone.
void CObject::InrReleaseCells() {
    InrForgetPicture();
    if (m_Slot != ARRANGE_NO_SLOT && m_pManager && m_pManager->GetImageBuffer())
        m_pManager->FreeCells(m_Slot);
    m_Slot = ARRANGE_NO_SLOT;
}

void CObject::InrForgetPicture() {
    CImageBuffer* buffer = m_pManager ? m_pManager->GetImageBuffer() : nullptr;
    if (buffer && m_pSource) buffer->ForgetPicture(m_pSource.get());
}

HRESULT CObject::InrReserveCells() {
    if (!m_pManager) return LogHr(E_OBJECT_NO_BUFFER, SRC_LOC, LOG_ERROR, u"error : object without manager");
    // The old cells are freed before new ones are asked for, so the object's own former room is
    // available to the new picture.
    InrReleaseCells();
    m_NoRoom = false;
    // Without a buffer the object keeps no cells and draws nothing.
    if (!m_pManager->GetImageBuffer()) return S_OK;
    HRESULT hr = S_OK;
    // AllocCellsAt works from the place already in m_Cell, while AllocCells looks for a free one.
    // LoadImage clears m_PlacedFreely at each new load, so outside a restore a newly loaded
    // picture takes the second way.
    if (m_Restoring || m_PlacedFreely) {
        hr = m_pManager->AllocCellsAt(static_cast<DWORD>(m_PictureW), static_cast<DWORD>(m_PictureH), &m_Cell,
                                      &m_Slot);
        if (hr == E_ARRANGE_NO_ROOM) {
            LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"AdvObject",
                      u"画像バッファに空きが無いか、画像が大きすぎます。");
            m_NoRoom = true;
        } else if (FAILED(hr)) {
            m_Slot = ARRANGE_NO_SLOT;
            return hr;
        }
        m_PlacedFreely = false;
    } else {
        hr = m_pManager->AllocCells(static_cast<DWORD>(m_PictureW), static_cast<DWORD>(m_PictureH), &m_Cell,
                                    &m_Slot);
        if (hr == E_ARRANGE_NO_ROOM) {
            m_NoRoom = true;
        } else if (FAILED(hr)) {
            m_Slot = ARRANGE_NO_SLOT;
            return hr;
        } else {
            m_PlacedFreely = true;
        }
    }
    // Lack of room is not a failure: the call returns S_OK without a slot, and Draw leaves the
    // object out because of m_NoRoom. Other allocation errors go back to the caller.
    if (m_NoRoom) m_Slot = ARRANGE_NO_SLOT;
    return S_OK;
}

// Brings the object's cells up to date with its picture and the work of its modules. S_FALSE means
// that nothing was done, for instance because a new picture is still loading; Draw does not treat
// it as an error and goes on with the old cells, and InrBuildPicture marks the content dirty again
// once the new picture is in.
HRESULT CObject::InrRebuildCells() {
    CImageBuffer* buffer = m_pManager ? m_pManager->GetImageBuffer() : nullptr;
    if (m_JobId != OBJECT_JOB_NONE || !buffer || m_Slot == ARRANGE_NO_SLOT) return S_FALSE;
    CImageBuffer::CImage* page = nullptr;
    RECT cells{};
    HRESULT hr = buffer->GetSlotImage(m_Slot, buffer->CellsFor(static_cast<DWORD>(m_PictureW)),
                                      buffer->CellsFor(static_cast<DWORD>(m_PictureH)), &page, &cells);
    if (FAILED(hr)) return hr;
    const bool picture = m_pSource && m_PictureW > 0 && m_PictureH > 0;
    if (picture && m_ByApply.empty()) {
        // Nothing works on the page's copy: the picture goes straight to the video texture.
        hr = page->PutPicture(m_pSource.get(), {0, 0, m_PictureW, m_PictureH}, cells.left, cells.top);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u picture not put", m_Id);
        m_ContentDirty = false;
        m_IsCollected = false;
        m_Dirty.Clear();
        return S_OK;
    }
    if (picture) {
        // The modules work on the page's copy, and their work is what must come back after a reset.
        buffer->ForgetPicture(m_pSource.get());
        const RECT whole{0, 0, m_PictureW, m_PictureH};
        hr = CopyTextureRect(page->GetSystemTexture()->GetTexture(), cells.left, cells.top,
                             m_pSource->GetTexture(), &whole);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u picture not copied", m_Id);
    }
    SModuleDirtyRects dirty{m_Collected.data(), m_CollectedCount, m_CollectedBounds};
    // Modules get null in place of the rectangles when none were collected or the area is wholly
    // dirty. They run in apply order on the same cells, so a later module works on what the
    // earlier ones left there.
    const bool whole = !m_IsCollected || m_Dirty.IsWhole();
    for (CModule* module : m_ByApply)
        module->ApplyToImage(page, nullptr, &cells, whole ? nullptr : &dirty);
    // The modules changed only the page's copy; this mark makes UploadIfMarked in Draw carry it to
    // the video texture.
    page->MarkForUpload();
    m_ContentDirty = false;
    m_IsCollected = false;
    m_Dirty.Clear();
    return S_OK;
}

HRESULT CObject::Restore() {
    SetShow((m_Style & OBJECT_STYLE_SHOWN) != 0);
    // The id has not changed, so without this request LoadImage would see nothing to do.
    // CheckImageLoad then waits for the job, so that without a hold the picture is in place before
    // the modules start.
    m_ReloadRequested = true;
    HRESULT hr = LoadImage();
    if (SUCCEEDED(hr)) hr = CheckImageLoad(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : object %u not restored", m_Id);
    for (CModule* module : m_ByKey) {
        hr = module->Start();
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : module %u of object %u", module->GetKey(), m_Id);
    }
    m_PlacementChanged = true;
    if (m_ContentDirty) InrCollect();
    return S_OK;
}

// ---- frame

HRESULT CObject::Update(DWORD elapsed) {
    const bool wasBuilt = m_Built;
    HRESULT hr = LoadImage();
    if (SUCCEEDED(hr)) hr = CheckImageLoad(false);
    if (FAILED(hr)) return hr;

    // Last frame's motion values are kept for comparison before the reset to neutral. If m_TempX
    // was 5 and no module sets it again, 5 against 0 marks the placement as changed; 5 against 5
    // does not.
    const INT before[] = {m_TempX,      m_TempY,      m_TempAnchorX,  m_TempAnchorY,
                          m_TempScaleX, m_TempScaleY, m_TempRotation, m_TempOpacity};
    m_TempX = m_TempY = m_TempAnchorX = m_TempAnchorY = 0;
    m_TempScaleX = m_TempScaleY = 100;
    m_TempRotation = 0;
    m_TempOpacity = 0;
    // The list belongs to the manager and not to this object, so rectangles left by an earlier
    // update would otherwise be collected as this object's own.
    if (m_pManager) m_pManager->ClearWorkDirtyRects();
    if (m_Built && !wasBuilt) AddDirtyRect(nullptr);

    // The loop runs over a copy because a module's update may add or remove modules. The search in
    // the live list skips one that has been removed meanwhile, and compares only pointers, so a
    // released module is not touched. A module added during the loop waits for the next update.
    const std::vector<CModule*> modules = m_ByUpdate;
    for (CModule* module : modules) {
        if (std::find(m_ByUpdate.begin(), m_ByUpdate.end(), module) == m_ByUpdate.end()) continue;
        module->Update(elapsed);
        if (module->GetState() & MODULE_STATE_FINISHED) RemoveAndReleaseModule(module->GetKey());
    }
    const INT after[] = {m_TempX,      m_TempY,      m_TempAnchorX,  m_TempAnchorY,
                         m_TempScaleX, m_TempScaleY, m_TempRotation, m_TempOpacity};
    if (!std::equal(std::begin(before), std::end(before), std::begin(after))) m_PlacementChanged = true;
    if (m_ContentDirty) InrCollect();
    return S_OK;
}

// Merges the manager's work rectangles and those the modules report into m_Dirty, then takes a
// snapshot in m_Collected for InrRebuildCells. m_Dirty is not emptied here, so repeated calls add
// up until InrRebuildCells clears it.
void CObject::InrCollect() {
    // Without the structures m_IsCollected stays false, and InrRebuildCells then has the modules
    // work on the whole picture.
    if (m_Collected.empty()) return;
    if (m_pManager)
        for (const RECT& rect : m_pManager->GetWorkDirtyRects())
            m_Dirty.Add(&rect);
    for (CModule* module : m_ByUpdate) {
        if (module->GetFlags() & MODULE_FLAG_NO_DIRTY) continue;
        RECT rect{};
        const int kind = module->GetDirtyRect(&rect);
        if (kind == MODULE_DIRTY_RECT) m_Dirty.Add(&rect);
        if (kind == MODULE_DIRTY_WHOLE) m_Dirty.Add(nullptr);
    }
    m_CollectedBounds = m_Dirty.GetBoundingBox();
    m_CollectedCount = m_Dirty.GetRects(m_Collected.data(), static_cast<DWORD>(m_Collected.size()));
    m_IsCollected = true;
}

bool CObject::AddDirtyRect(const RECT* rect) {
    m_ContentDirty = true;
    // The content counts as dirty even before the dirty area exists; only the rectangle is lost
    // then.
    return m_Collected.empty() || m_Dirty.Add(rect);
}

bool CObject::UpdateDirtyArea() {
    if (m_ContentDirty) InrCollect();
    return true;
}

bool CObject::Draw() {
    CImageBuffer* buffer = m_pManager ? m_pManager->GetImageBuffer() : nullptr;
    if (!buffer) {
        Log(SRC_LOC, LOG_ERROR, u"error : object %u has no image buffer", m_Id);
        return false;
    }
    // An object without room in the buffer is drawn as nothing, which is not an error.
    if (m_NoRoom) return true;
    const SObjectDrawParams params = GetDrawParams();
    CGraphics* graphics = m_pManager->GetGraphics();
    if (!graphics || !graphics->m_pDevice) return LogAndPass(SRC_LOC, false);
    graphics->SetMipFilter(0, true);
    const RECT* clip = (m_Style & OBJECT_STYLE_CLIP) ? &m_Clip : nullptr;
    if (m_ImageId < 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : object %u has no picture", m_Id);
        m_ContentDirty = m_IsCollected = m_PlacementChanged = false;
        return true;
    }
    if (!m_pSource) {
        // The first picture is still on its way, or not asked for before the first update.
        if (m_JobId != OBJECT_JOB_NONE || m_Loaded || m_ReloadRequested || m_LastImageId != m_ImageId)
            return true;
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"AdvObject", u"画像がロードされていません。: %s",
                  m_Name.c_str());
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    if (m_ContentDirty) {
        // The content became dirty without a collection since the last draw, so no rectangles are
        // known. Setting the screen size marks the whole area dirty before the collection.
        if (!m_IsCollected) {
            const SIZE size{m_Width, m_Height};
            if (!m_Collected.empty()) m_Dirty.SetScreenSize(&size);
            InrCollect();
        }
        if (FAILED(InrRebuildCells())) return false;
    }
    if (m_Slot == ARRANGE_NO_SLOT) return true;
    CImageBuffer::CImage* page = nullptr;
    RECT cells{};
    if (FAILED(buffer->GetSlotImage(m_Slot, buffer->CellsFor(static_cast<DWORD>(m_PictureW)),
                                    buffer->CellsFor(static_cast<DWORD>(m_PictureH)), &page, &cells))) {
        return false;
    }
    // Must come before the quad is drawn, or it would show the cells as they were before the
    // modules' work.
    page->UploadIfMarked();
    RECT source{cells.left, cells.top, cells.left + m_PictureW, cells.top + m_PictureH};
    // An unscaled, unturned quad is placed by its top left corner: with x 400 and anchor 50 it
    // starts at 350. The transformed call below takes the position and the anchor apart, since it
    // scales and turns about the anchor.
    INT x = params.x - params.anchorX, y = params.y - params.anchorY;
    float originX = static_cast<float>(params.anchorX), originY = static_cast<float>(params.anchorY);
    // Leaves out one pixel column on each side: a source from 0 to 100 becomes 1 to 99. Moving x
    // by one and the origin back by one keeps the remaining pixels where they were.
    if (m_Style & OBJECT_STYLE_TRIM_X) {
        ++source.left, --source.right, ++x, originX -= 1.0f;
    }
    if (m_Style & OBJECT_STYLE_TRIM_Y) {
        ++source.top, --source.bottom, ++y, originY -= 1.0f;
    }
    CVTexture* texture = page->GetVideoTexture();
    // The mosaic shapes are kept with the picture, so they are added to the task's dirty area
    // through the same position, origin, scale and angle as the quad.
    CEsMosaicArea* screenShapes = m_Shapes.GetCount() ? GetTaskDirtyArea() : nullptr;
    HRESULT hr = S_OK;
    if (!params.transformed) {
        hr = DeviceDrawTexture(graphics->m_pDevice, clip, x, y, texture->GetTexture(), &source,
                               texture->GetSize(), 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, m_Color,
                               static_cast<WORD>(params.opacity), m_Blend);
        if (screenShapes) EsMosaicAddTranslated(screenShapes, &m_Shapes, clip, x, y);
    } else {
        hr = DeviceDrawTexture(graphics->m_pDevice, clip, params.x, params.y, texture->GetTexture(), &source,
                               texture->GetSize(), originX, originY, params.scaleXf, params.scaleYf,
                               params.angle, m_Color, static_cast<WORD>(params.opacity), m_Blend);
        if (screenShapes)
            EsMosaicAddTransformed(screenShapes, &m_Shapes, clip, params.x, params.y, originX, originY,
                                   params.scaleXf, params.scaleYf, params.angle);
    }
    m_ContentDirty = m_IsCollected = m_PlacementChanged = false;
    if (FAILED(hr)) return LogHr(false, SRC_LOC, LOG_ERROR, u"error : object %u, hr=0x%08x", m_Id, hr);
    return true;
}

// ---- modules

void CObject::InrInsertByOrder(std::vector<CModule*>& list, CModule* module, DWORD (CModule::*key)() const) {
    const DWORD value = (module->*key)();
    // upper_bound puts a module behind those of equal value: adding 20 to 10, 20, 20, 30 places it
    // just before 30. The place is found only at insertion, so a value that changes later leaves
    // the list out of order.
    const auto at = std::upper_bound(list.begin(), list.end(), value,
                                     [key](DWORD v, const CModule* other) { return v < (other->*key)(); });
    list.insert(at, module);
}

// A key may be used once per object and a module may be added once. A refused module gets no owner
// here and stays with the caller.
bool CObject::AddModule(DWORD key, CModule* module) {
    if (!module || FindModule(key) || std::find(m_ByKey.begin(), m_ByKey.end(), module) != m_ByKey.end()) {
        Log(SRC_LOC, LOG_ERROR, u"error : module key %u of object %u", key, m_Id);
        return false;
    }
    module->SetKey(key);
    try {
        InrInsertByOrder(m_ByKey, module, &CModule::GetKey);
        InrInsertByOrder(m_ByApply, module, &CModule::GetApplyOrder);
        InrInsertByOrder(m_ByUpdate, module, &CModule::GetUpdateOrder);
    } catch (const std::bad_alloc&) {
        // Memory may run out after one or two of the lists have taken the module, so it is erased
        // from all three; erasing from a list without it does nothing.
        std::erase(m_ByKey, module);
        std::erase(m_ByApply, module);
        std::erase(m_ByUpdate, module);
        Log(SRC_LOC, LOG_ERROR, u"error : out of memory");
        return false;
    }
    module->SetOwner(this);
    return true;
}

CModule* CObject::FindModule(DWORD key) const {
    for (CModule* module : m_ByKey)
        if (module->GetKey() == key) return module;
    return nullptr;
}

bool CObject::RemoveModule(CModule* module) {
    if (!module || std::find(m_ByKey.begin(), m_ByKey.end(), module) == m_ByKey.end()) return false;
    // The area is asked for while the module is still attached, because what it drew there has to
    // be rebuilt without it. It is collected at once, since the next update clears the manager's
    // work rectangles. The module itself is not released.
    RECT rect{};
    const int kind = module->GetDirtyRect(&rect);
    if (kind == MODULE_DIRTY_RECT && m_pManager) m_pManager->AddWorkDirtyRect(rect);
    if (kind == MODULE_DIRTY_WHOLE) AddDirtyRect(nullptr);
    if (kind == MODULE_DIRTY_RECT) m_ContentDirty = true;
    InrCollect();
    std::erase(m_ByKey, module);
    std::erase(m_ByApply, module);
    std::erase(m_ByUpdate, module);
    module->SetOwner(nullptr);
    return true;
}

bool CObject::RemoveAndReleaseModule(DWORD key) {
    CModule* module = FindModule(key);
    // RemoveModule refuses null, which covers a key that was not found. The module leaves the
    // lists before its release, so none of them keeps a dangling pointer.
    if (!RemoveModule(module)) return false;
    module->Release();
    return true;
}

void CObject::RemoveAllModules() {
    // The lists are emptied before the first release, so a module that reaches back into the
    // object as it goes finds no modules there.
    std::vector<CModule*> modules;
    modules.swap(m_ByKey);
    m_ByApply.clear();
    m_ByUpdate.clear();
    // Released while still owned: a motion leaves its owner at its end values as it goes.
    for (CModule* module : modules) {
        // Only a module with a factory is released; one without is just detached and lives on.
        if (module->GetFactory())
            module->Release();
        else
            module->SetOwner(nullptr);
    }
}

void CObject::EndOwnTask() {
    if (m_pTask) EndTask(m_pTask);
}

bool CObject::CanSave() const {
    if (m_Style & OBJECT_STYLE_NO_SAVE) return false;
    // Ids from 0 to IMAGE_ID_BANK_SIZE - 1 rule out saving; a negative id, meaning no picture,
    // does not.
    if (m_ImageId >= 0 && m_ImageId < IMAGE_ID_BANK_SIZE) return false;
    for (CModule* module : m_ByKey)
        if (module->GetFlags() & MODULE_FLAG_NO_SAVE) return false;
    return true;
}

HRESULT CObject::InrCreateStructures(DWORD workRects) {
    // At least one rectangle is kept even for a request of 0, because an empty m_Collected means
    // everywhere else that there is no dirty area.
    const DWORD count = std::max<DWORD>(workRects, 1);
    try {
        m_Collected.assign(count, RECT{});
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : object %u dirty rectangles", m_Id);
    }
    if (!m_Dirty.Init(count, count)) {
        m_Collected.clear();
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : object %u dirty area", m_Id);
    }
    if (m_Shapes.Create(1, kShapeArea, kShapeArea) != 0 ||
        m_TargetShapes.Create(1, kShapeArea, kShapeArea) != 0) {
        // Clearing m_Collected along with m_Dirty takes the object back to the state without a
        // dirty area, so later calls do not use one that is gone.
        m_Collected.clear();
        m_Dirty.Uninit();
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : object %u mosaic shapes", m_Id);
    }
    return S_OK;
}

}  // namespace AdvObject
