/*
 * Holds the one picture the menu is drawn from and puts name plates and faces into it at fixed
 * places, one per slot. The name tables of the plate and face files must be loaded first, since
 * the draw and find functions look names up there. A CMenuResource then goes through Load,
 * PollLoad until it gives S_OK, and CreateVideoTexture. While m_JobId names a job, a worker may be
 * writing m_Image, so the methods that would read or change the image refuse.
 */
#include "Game/GameMenu/MenuImages.h"

#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/Pim004Utility.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Lib/app/Log.h"

namespace GameMenu {

const WCHAR* const MENU_ARCHIVE = u"gd.arc";
const WCHAR* const MENU_IMAGE_FILE = u"GameMenuCommon.vyk";
const WCHAR* const MENU_NAME_PLATE_FILE = u"StatusCharaName.vyk";
const WCHAR* const MENU_FACE_FILE = u"GameMenuCharaFace.vyk";

}  // namespace GameMenu

using namespace GameMenu;

namespace {

// The system's codes for an element not found (Win32 error 1168, 0x490) and for data not yet
// available (E_PENDING). The second is also the answer when the image was never loaded.
constexpr HRESULT E_NOT_FOUND = MakeHr(0x80070490);
constexpr HRESULT E_JOB_PENDING = MakeHr(0x8000000A);

// Written by the start-up job before any menu opens; read on the main thread afterwards.
C4ykContentsInfo g_NamePlateContents;
C4ykContentsInfo g_FaceContents;

HRESULT InrLoadContents(C4ykContentsInfo* table, const WCHAR* file) {
    CPartialFile entry;
    HRESULT hr = OpenDataEntry(&entry, MENU_ARCHIVE, file);
    if (SUCCEEDED(hr)) hr = table->Load(entry.GetHandle(), file, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : contents of %s in %s : hr=0x%08x", file, MENU_ARCHIVE, hr);
    return S_OK;
}

// The entry belongs to the table and is only lent to the caller.
HRESULT InrFind(const C4ykContentsInfo& table, const WCHAR* file, const WCHAR* name,
                const S4ykContentsEntry** entry) {
    *entry = table.Find(name, false);
    if (!*entry) return LogHr(E_NOT_FOUND, SRC_LOC, LOG_ERROR, u"error : \"%s\" is not in %s", name, file);
    return S_OK;
}

// The outputs are written only on success. Archive and file point at constants, so the caller has
// nothing to free and can load the picture from these three values.
HRESULT InrFindImage(const C4ykContentsInfo& table, const WCHAR* file, const WCHAR* name, DWORD* index,
                     const WCHAR** archive, const WCHAR** fileOut) {
    if (!name || !index || !archive || !fileOut)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : image lookup in %s without arguments", file);
    const S4ykContentsEntry* entry = nullptr;
    const HRESULT hr = InrFind(table, file, name, &entry);
    if (FAILED(hr)) return hr;
    *index = entry->index;
    *archive = MENU_ARCHIVE;
    *fileOut = file;
    return S_OK;
}

}  // namespace

// Stops at the first failure: if the plate table can't be loaded, the face table is not tried.
HRESULT LoadMenuImageIndexes() {
    HRESULT hr = InrLoadContents(&g_NamePlateContents, MENU_NAME_PLATE_FILE);
    if (SUCCEEDED(hr)) hr = InrLoadContents(&g_FaceContents, MENU_FACE_FILE);
    return hr;
}

HRESULT InitGameMenuResources() {
    const HRESULT hr = LoadMenuImageIndexes();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu image tables : hr=0x%08x", hr);
    return S_OK;
}

// Tells where the picture lies without touching any menu image; DrawNamePlate uses the same table
// but draws it.
HRESULT FindNamePlateImage(const WCHAR* name, DWORD* index, const WCHAR** archive, const WCHAR** file) {
    return InrFindImage(g_NamePlateContents, MENU_NAME_PLATE_FILE, name, index, archive, file);
}

HRESULT FindFaceImage(const WCHAR* name, DWORD* index, const WCHAR** archive, const WCHAR** file) {
    return InrFindImage(g_FaceContents, MENU_FACE_FILE, name, index, archive, file);
}

namespace GameMenu {

CMenuResource::~CMenuResource() {
    Release();
}

// The id is reset even when there was no job, so a second call does nothing.
void CMenuResource::InrRemoveJob() {
    if (m_JobId != MENU_NO_JOB) RemoveThreadJob(m_JobId);
    m_JobId = MENU_NO_JOB;
}

// The job goes first because it was given the address of m_Image. Can be called repeatedly, as
// Load and the destructor do.
void CMenuResource::Release() {
    InrRemoveJob();
    if (m_pVideoTexture) g_Graphics.ReleaseTexture(m_pVideoTexture);
    m_pVideoTexture = nullptr;
    m_Image.Release();
}

HRESULT CMenuResource::Load(bool start) {
    // Checked before Release, so a call without the flag leaves the present image as it is.
    if (!start) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : menu image load without the start flag");
    Release();
    auto* job = new (std::nothrow) CThreadJob_CommonResLoad();
    if (!job) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : menu image job");
    // Static, so the address given to the job stays valid after Load has returned and the job is
    // still waiting or running.
    static constexpr DWORD kIndex = 0;
    HRESULT hr = job->Init(MENU_IMAGE_FILE, &kIndex, 1, &m_Image);
    if (FAILED(hr)) {
        // The job has not been posted yet, so it is still owned here. After PostThreadJob it must
        // not be deleted here, even when the post fails.
        delete job;
        return hr;
    }
    DWORD id = MENU_NO_JOB;
    hr = PostThreadJob(&id, job, MENU_LOAD_BOOST_MS);  // the worker owns the job from here
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s : post : hr=0x%08x", MENU_IMAGE_FILE, hr);
    // Set only after a successful post; from now on m_Image is off limits until PollLoad clears
    // the id.
    m_JobId = id;
    return S_OK;
}

HRESULT CMenuResource::PollLoad() {
    // Also S_OK when no job was ever posted, so the answer means a finished image only after a
    // Load that succeeded.
    if (m_JobId == MENU_NO_JOB) return S_OK;
    const HRESULT hr = QueryThreadJob(m_JobId);
    if (hr == S_FALSE) return S_FALSE;
    if (SUCCEEDED(hr)) {
        m_JobId = MENU_NO_JOB;
        return S_OK;
    }
    // m_JobId is kept on failure, so the image stays refused until Release or another Load. A
    // cancelled load is logged at its own level but still returned as a failure.
    return LogHr(hr, SRC_LOC, hr == HR_IMAGE_CANCELLED ? LOG_CANCEL : LOG_ERROR,
                 u"error : %s : load : hr=0x%08x", MENU_IMAGE_FILE, hr);
}

// The texture is made from m_Image as it stands, so plates and faces drawn before this call are in
// it. Calling it again replaces the old texture.
HRESULT CMenuResource::CreateVideoTexture() {
    if (m_JobId != MENU_NO_JOB)
        return LogHr(E_JOB_PENDING, SRC_LOC, LOG_ERROR, u"error : menu texture while the image loads");
    if (m_pVideoTexture) g_Graphics.ReleaseTexture(m_pVideoTexture);
    m_pVideoTexture = nullptr;
    const HRESULT hr = g_Graphics.CreateTextureFrom(&m_pVideoTexture, &m_Image, 1, false, MENU_IMAGE_FILE, true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu texture : hr=0x%08x", hr);
    return S_OK;
}

CVTexture* CMenuResource::GetVideoTexture(DWORD index) {
    // There is a single picture, so only index 0 exists. Before CreateVideoTexture the answer is
    // null as well, but without a log line.
    if (index != 0 || m_JobId != MENU_NO_JOB) {
        Log(SRC_LOC, LOG_ERROR, u"error : menu texture %u (job %u)", index, m_JobId);
        return nullptr;
    }
    return m_pVideoTexture;
}

CSTexture* CMenuResource::GetImage(DWORD index) {
    if (index != 0 || m_JobId != MENU_NO_JOB) {
        Log(SRC_LOC, LOG_ERROR, u"error : menu image %u (job %u)", index, m_JobId);
        return nullptr;
    }
    // The address of a member, so it is not null even when nothing is loaded, and it must not be
    // used after this object is gone.
    return &m_Image;
}

// Loads one picture of the file into m_Image with its corner at x, y. Width and height are the
// room at that place, not a scaling: an equal size passes, one pixel more fails before the file is
// opened.
HRESULT CMenuResource::InrDraw(const WCHAR* file, const S4ykContentsEntry& image, INT x, INT y, INT width,
                               INT height, bool upload) {
    const DWORD index = image.index;
    // A larger picture would spill over the neighbouring plates and faces.
    if (image.width > static_cast<DWORD>(width) || image.height > static_cast<DWORD>(height))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %s image %u is %ux%u, above %dx%d", file, index, image.width,
                     image.height, width, height);
    if (m_JobId != MENU_NO_JOB)
        return LogHr(E_JOB_PENDING, SRC_LOC, LOG_ERROR, u"error : %s image %u while the menu image loads", file, index);
    if (!m_Image.GetTexture())
        return LogHr(E_JOB_PENDING, SRC_LOC, LOG_ERROR, u"error : %s image %u without the menu image", file, index);
    CPartialFile entry;
    HRESULT hr = OpenDataEntry(&entry, MENU_ARCHIVE, file);
    DWORD size[2] = {};
    if (SUCCEEDED(hr))
        hr = LoadVykImageToTexture(&m_Image, size, entry.GetHandle(), index, false, x, y, 0, file, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s image %u : hr=0x%08x", file, index, hr);
    // Several pictures can be drawn with upload false and the last with true, which sends them
    // over once. Without a video texture the flag has no effect.
    if (upload && m_pVideoTexture) hr = m_pVideoTexture->Upload(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu texture upload : hr=0x%08x", hr);
    return S_OK;
}

HRESULT CMenuResource::DrawNamePlate(DWORD slot, const WCHAR* name, bool upload) {
    if (slot >= MENU_SLOTS || !name)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : menu name plate of slot %u", slot);
    const S4ykContentsEntry* entry = nullptr;
    HRESULT hr = InrFind(g_NamePlateContents, MENU_NAME_PLATE_FILE, name, &entry);
    if (FAILED(hr)) return hr;
    // Slots lie one step apart downwards: slot 0 at MENU_NAME_PLATE_Y, slot 2 two steps below. The
    // range check above keeps the plate inside its column and the cast to INT exact.
    return InrDraw(MENU_NAME_PLATE_FILE, *entry, MENU_NAME_PLATE_X,
                   MENU_NAME_PLATE_Y + MENU_NAME_PLATE_STEP * static_cast<INT>(slot), MENU_NAME_PLATE_WIDTH,
                   MENU_NAME_PLATE_HEIGHT, upload);
}

HRESULT CMenuResource::DrawFace(DWORD slot, const WCHAR* name, bool upload) {
    if (slot >= MENU_SLOTS || !name)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : menu face of slot %u", slot);
    const S4ykContentsEntry* entry = nullptr;
    HRESULT hr = InrFind(g_FaceContents, MENU_FACE_FILE, name, &entry);
    if (FAILED(hr)) return hr;
    // Same scheme as the plates, but with a column, a step and a size of its own.
    return InrDraw(MENU_FACE_FILE, *entry, MENU_FACE_X, MENU_FACE_Y + MENU_FACE_STEP * static_cast<INT>(slot),
                   MENU_FACE_WIDTH, MENU_FACE_HEIGHT, upload);
}

// Only the video texture is let go; m_Image keeps the pixels. Without a texture there is nothing
// to do, which counts as success. ResumeTexture is the counterpart.
HRESULT CMenuResource::SuspendTexture() {
    return m_pVideoTexture ? m_pVideoTexture->RequestTempRelease() : S_OK;
}

HRESULT CMenuResource::ResumeTexture() {
    return m_pVideoTexture ? m_pVideoTexture->RestoreTempRelease() : S_OK;
}

}  // namespace GameMenu
