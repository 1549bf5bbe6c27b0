/*
 * Decodes the status screens' images on worker jobs and keeps the two video pages through which
 * they are drawn. StartLoad posts one job for the window images and one for the portraits; the
 * caller repeats PollLoad until it stops answering S_FALSE and may then call CreatePages. From
 * there on portraits, name plates and the enemy icon are written into the system-memory window
 * images, and an upload carries them to a page. The job ids serve as the lock: CreatePages, the
 * page getters and the pasting test them, and a poll or a removal clears them.
 */
#include "Game/StatusWindow/StatusWindowResource.h"

#include <algorithm>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsCopy.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"

namespace StatusWindow {

const WCHAR* const STATUS_WINDOW_ARCHIVE = u"gd.arc";
const WCHAR* const STATUS_WINDOW_IMAGE_FILE = u"StatusWindow.vyk";
const WCHAR* const STATUS_PORTRAIT_FILE = u"StatusCharaImage.vyk";
const WCHAR* const STATUS_NAME_PLATE_FILE = u"StatusCharaName.vyk";

namespace {

constexpr const WCHAR* kIconArchive = u"btg.arc";
constexpr const WCHAR* kIconFile = u"ic.vyk";
constexpr INT kIconX = 420, kIconY = 620;
// The members' name plates in window image 1, one under the other; the enemy's in window image 3.
constexpr INT kPlateX = 376, kPlateY = 651, kPlateStep = 34;
constexpr INT kEnemyPlateX = 304, kEnemyPlateY = 937;
constexpr DWORD kEnemyPage = 3;

}  // namespace

// ---- the load job

HRESULT CThreadJob_CommonResLoad::Init(const WCHAR* entry, const DWORD* indices, DWORD count,
                                       CSTexture* textures) {
    // The limit of 4 is the size of m_Indices. The indices are copied, so the caller's array may
    // go away, but the entry name and the texture array are kept as pointers and must outlive the
    // job.
    if (!entry || !indices || !textures || count == 0 || count > 4)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : status load job : count=%u", count);
    m_Entry = entry;
    std::copy_n(indices, count, m_Indices);
    m_Count = count;
    m_pTextures = textures;
    return S_OK;
}

DWORD CThreadJob_CommonResLoad::Run(IThreadJobHandlerInterface* handler) {
    if (handler->IsCancelRequested()) {
        Log(SRC_LOC, LOG_CANCEL, u"cancel");
        return TJR_CANCELLED;
    }
    const HRESULT hr = InrLoad(handler);
    if (SUCCEEDED(hr)) return TJR_SUCCESS;
    // The return value tells only that the job failed, so the HRESULT itself travels through the
    // handler as a DWORD.
    handler->SetValue(static_cast<DWORD>(hr));
    return TJR_FAILED;
}

HRESULT CThreadJob_CommonResLoad::InrLoad(IThreadJobHandlerInterface* handler) {
    if (!m_pTextures)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : status load job without targets");
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, STATUS_WINDOW_ARCHIVE, m_Entry);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s in %s : hr=0x%08x", m_Entry, STATUS_WINDOW_ARCHIVE,
                     hr);
    // Decoding an image moves the file position. The position found after opening is kept, and the
    // loop goes back to it before each image.
    LONGLONG start = 0;
    hr = file.Tell(&start);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s : hr=0x%08x", m_Entry, hr);
    for (DWORD i = 0; i < m_Count; ++i) {
        // Two flags can stop the job, the handler's and the one Cancel sets. They are looked at
        // between images only, so a decode under way runs to its end first. Relaxed order is
        // enough because the flag guards no other data.
        if (handler->IsCancelRequested() || m_Cancel.load(std::memory_order_relaxed))
            return LogHr(HR_IMAGE_CANCELLED, SRC_LOC, LOG_CANCEL, u"cancel");
        hr = file.Seek(&start, FILE_BEGIN);
        DWORD size[2] = {};
        if (SUCCEEDED(hr))
            hr = LoadVykImageToTexture(&m_pTextures[i], size, file.GetHandle(), m_Indices[i], true, 0, 0, 0,
                                       m_Entry, nullptr, 0);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s image %u : hr=0x%08x", m_Entry, m_Indices[i],
                         hr);
    }
    return S_OK;
}

HRESULT CThreadJob_CommonResLoad::Describe(WCHAR* buffer, int count) {
    if (!buffer || count <= 0) return LogAndPass(SRC_LOC, E_INVALIDARG);
    return FormatString(buffer, static_cast<DWORD>(count), u"file=\"%s\", count=%u", m_Entry ? m_Entry : u"",
                        m_Count);
}

// ---- the resource

CStatusWindowResource::~CStatusWindowResource() {
    // A job still running would write into the texture arrays of this object, so it has to be
    // removed before they are destroyed.
    Release();
}

// *jobId is written only once the post has succeeded. After a failure the member keeps its old
// value, which is STATUS_NO_JOB with the callers here, since they clear it first.
HRESULT CStatusWindowResource::InrPost(DWORD* jobId, const WCHAR* entry, const DWORD* indices, DWORD count,
                                       CSTexture* textures) {
    auto* job = new (std::nothrow) CThreadJob_CommonResLoad();
    if (!job) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : status load job");
    HRESULT hr = job->Init(entry, indices, count, textures);
    if (FAILED(hr)) {
        delete job;
        return hr;
    }
    DWORD id = STATUS_NO_JOB;
    hr = PostThreadJob(&id, job, STATUS_LOAD_BOOST_MS);  // the worker owns the job from here
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s : post : hr=0x%08x", entry, hr);
    *jobId = id;
    return S_OK;
}

void CStatusWindowResource::InrRemoveJob(DWORD* jobId) {
    if (*jobId != STATUS_NO_JOB) RemoveThreadJob(*jobId);
    *jobId = STATUS_NO_JOB;
}

HRESULT CStatusWindowResource::StartLoad(const DWORD* portraitIndices, bool start) {
    if (!start || !portraitIndices)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : status window load without indices");
    // Drops the old jobs, pages and images first, so that no earlier job shares a texture with the
    // new ones.
    Release();
    static constexpr DWORD kWindowIndices[STATUS_WINDOW_IMAGES] = {0, 1, 2, 3};
    HRESULT hr =
        InrPost(&m_WindowJob, STATUS_WINDOW_IMAGE_FILE, kWindowIndices, STATUS_WINDOW_IMAGES, m_WindowImages);
    if (SUCCEEDED(hr)) {
        // Kept in the object because ReloadPortrait3 may have to post the same party indices
        // again.
        std::copy_n(portraitIndices, STATUS_PORTRAITS, m_PortraitIndices);
        m_PortraitFirst = 0;
        hr = InrPost(&m_PortraitJob, STATUS_PORTRAIT_FILE, m_PortraitIndices, STATUS_PORTRAITS, m_Portraits);
    }
    m_Page0Source = 0;
    return hr;
}

// With no job pending only slot 3 is posted: first = 3, count 4 - 3 = 1. If the job of StartLoad
// is pending, first = 0 and all four slots are decoded again, even those it had finished, because
// its progress is not tracked. A pending reload has first = 3 and stays a single image. A job that
// has ended but was not yet polled still counts as pending.
HRESULT CStatusWindowResource::ReloadPortrait3(DWORD index, bool start) {
    if (!start)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : portrait reload without the start flag");
    // The pending job may still write into the portrait about to be released: it goes first, and
    // what else it had to load is asked for again.
    DWORD first = STATUS_PORTRAIT_ENEMY;
    if (m_PortraitJob != STATUS_NO_JOB) {
        InrRemoveJob(&m_PortraitJob);
        first = m_PortraitFirst;
    }
    m_Portraits[STATUS_PORTRAIT_ENEMY].Release();
    m_PortraitIndices[STATUS_PORTRAIT_ENEMY] = index;
    m_PortraitFirst = first;
    return InrPost(&m_PortraitJob, STATUS_PORTRAIT_FILE, &m_PortraitIndices[first], STATUS_PORTRAITS - first,
                   &m_Portraits[first]);
}

// S_FALSE means still running; any other answer ends the job for this object. An error is
// therefore answered by one poll only: the next finds no job and says S_OK, so the caller must act
// on the first answer.
HRESULT CStatusWindowResource::InrPollJob(DWORD* jobId) {
    if (*jobId == STATUS_NO_JOB) return S_OK;
    const HRESULT hr = QueryThreadJob(*jobId);
    if (hr == S_FALSE) return S_FALSE;
    *jobId = STATUS_NO_JOB;  // the answer freed the worker's record
    return hr;
}

HRESULT CStatusWindowResource::PollLoad() {
    // Both jobs are asked before either answer is judged, so both ids are brought up to date. If
    // both failed at once, the window job's error is the one returned.
    const HRESULT window = InrPollJob(&m_WindowJob);
    const HRESULT portrait = InrPollJob(&m_PortraitJob);
    if (FAILED(window)) return window;
    if (FAILED(portrait)) return portrait;
    return window == S_FALSE || portrait == S_FALSE ? S_FALSE : S_OK;
}

HRESULT CStatusWindowResource::CreatePages() {
    // Having finished is not enough: the ids are cleared by PollLoad, so it must have seen both
    // jobs end.
    if (m_WindowJob != STATUS_NO_JOB || m_PortraitJob != STATUS_NO_JOB)
        return LogHr(E_PENDING, SRC_LOC, LOG_ERROR, u"error : status pages while loading");
    ReleasePages();
    for (DWORD page = 0; page < 2; ++page) {
        const HRESULT hr = g_Graphics.CreateTextureFrom(&m_pPages[page], &m_WindowImages[page], 1, false,
                                                        u"StatusWindow", true);
        if (FAILED(hr)) {
            ReleasePages();
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status page %u : hr=0x%08x", page, hr);
        }
    }
    // Must match the image page 0 was just made from. With an old 2 left here, GetPageTexture(2)
    // would skip the switch and hand out a page showing image 0.
    m_Page0Source = 0;
    return S_OK;
}

// Every portrait goes to the same place, x 623 to 1022 and y 0 to 599 of window image 1, so each
// one covers the one before and nothing needs clearing.
HRESULT CStatusWindowResource::DrawPortrait(DWORD slot) {
    if (slot >= STATUS_PORTRAITS) {
        Log(SRC_LOC, LOG_ERROR, u"error : portrait slot %u", slot);
        return S_OK;
    }
    if (m_PortraitJob != STATUS_NO_JOB)
        return LogHr(E_PENDING, SRC_LOC, LOG_ERROR, u"error : portrait %u while loading", slot);
    // A page here also means that the window job is over: StartLoad releases the pages, and
    // CreatePages refuses while a job is pending.
    if (!m_pPages[1])
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : portrait %u without the pages", slot);
    const RECT rect{0, 0, STATUS_PORTRAIT_WIDTH, STATUS_PORTRAIT_HEIGHT};
    HRESULT hr = CopyTextureRect(m_WindowImages[1].GetTexture(), STATUS_PORTRAIT_X, STATUS_PORTRAIT_Y,
                                 m_Portraits[slot].GetTexture(), &rect);
    if (SUCCEEDED(hr)) hr = m_pPages[1]->Upload(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : portrait %u : hr=0x%08x", slot, hr);
    return S_OK;
}

// Images 0, 2 and 3 share page 0, so the pointer got for n = 2 shows image 3 after a call with n =
// 3. Finish with one image before asking for the next.
CVTexture* CStatusWindowResource::GetPageTexture(DWORD n) {
    if (n >= STATUS_WINDOW_IMAGES || m_WindowJob != STATUS_NO_JOB) {
        Log(SRC_LOC, LOG_ERROR, u"error : status page of image %u", n);
        return nullptr;
    }
    if (n == 1) return m_pPages[1];
    if (!m_pPages[0]) return nullptr;
    if (n != m_Page0Source) {
        HRESULT hr = m_pPages[0]->SetSource(&m_WindowImages[n]);
        if (SUCCEEDED(hr)) hr = m_pPages[0]->Upload(true);
        if (FAILED(hr)) {
            Log(SRC_LOC, LOG_ERROR, u"error : status page of image %u : hr=0x%08x", n, hr);
            return nullptr;
        }
        m_Page0Source = n;
    }
    return m_pPages[0];
}

CSTexture* CStatusWindowResource::GetWindowImage(DWORD n) {
    if (n >= STATUS_WINDOW_IMAGES || m_WindowJob != STATUS_NO_JOB) {
        Log(SRC_LOC, LOG_ERROR, u"error : status window image %u", n);
        return nullptr;
    }
    return &m_WindowImages[n];
}

// Tests the portrait job, whereas GetPageTexture(1) tests the window job. Before CreatePages the
// answer is null without a log line.
CVTexture* CStatusWindowResource::GetPortraitPage() {
    if (m_PortraitJob != STATUS_NO_JOB) {
        Log(SRC_LOC, LOG_ERROR, u"error : portrait page while loading");
        return nullptr;
    }
    return m_pPages[1];
}

// Goes on after a failure so that the second page gets its turn too. Pages not created are
// skipped, and with none at all the answer is S_OK.
HRESULT CStatusWindowResource::SuspendPages() {
    HRESULT first = S_OK;
    for (CVTexture* page : m_pPages) {
        if (!page) continue;
        const HRESULT hr = page->RequestTempRelease();
        if (FAILED(hr) && SUCCEEDED(first)) first = LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
    }
    return first;
}

HRESULT CStatusWindowResource::ResumePages() {
    HRESULT first = S_OK;
    for (CVTexture* page : m_pPages) {
        if (!page) continue;
        const HRESULT hr = page->RestoreTempRelease();
        if (FAILED(hr) && SUCCEEDED(first)) first = LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
    }
    return first;
}

HRESULT CStatusWindowResource::InrPaste(DWORD image, INT x, INT y, const WCHAR* archive, const WCHAR* entry,
                                        const WCHAR* name) {
    // The window job writes into these same images, so pasting waits for it. The image index is
    // not checked; the callers pass 1 or 3.
    if (m_WindowJob != STATUS_NO_JOB)
        return LogHr(E_PENDING, SRC_LOC, LOG_ERROR, u"error : \"%s\" of %s while loading", name, entry);
    return LoadNamedEntryImage(&m_WindowImages[image], archive, entry, name, x, y);
}

// The plates of the party lie 34 apart: slot 2 goes to y = 651 + 34 x 2 = 719. Without upload the
// plate stays in system memory until something uploads the page, which lets a caller paste several
// and upload once.
HRESULT CStatusWindowResource::PasteNamePlate(DWORD slot, const WCHAR* name, bool upload) {
    if (slot >= STATUS_PORTRAITS || !name)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : name plate of slot %u", slot);
    const bool enemy = slot == STATUS_PORTRAIT_ENEMY;
    const DWORD image = enemy ? kEnemyPage : 1;
    HRESULT hr = InrPaste(image, enemy ? kEnemyPlateX : kPlateX,
                          enemy ? kEnemyPlateY : kPlateY + kPlateStep * static_cast<INT>(slot),
                          STATUS_WINDOW_ARCHIVE, STATUS_NAME_PLATE_FILE, name);
    // The page that shows the image: page 1 always, page 0 only while its source is the enemy page.
    CVTexture* page = enemy ? (m_Page0Source == kEnemyPage ? m_pPages[0] : nullptr) : m_pPages[1];
    // When page 0 shows another image, the enemy's plate needs no upload here: GetPageTexture(3)
    // uploads image 3 when it switches to it.
    if (SUCCEEDED(hr) && upload && page) hr = page->Upload(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : name plate \"%s\" : hr=0x%08x", name, hr);
    return S_OK;
}

HRESULT CStatusWindowResource::PasteEnemyIcon(const WCHAR* iconName, bool upload) {
    if (!iconName) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : enemy icon without a name");
    HRESULT hr = InrPaste(kEnemyPage, kIconX, kIconY, kIconArchive, kIconFile, iconName);
    if (SUCCEEDED(hr) && upload && m_pPages[0]) hr = m_pPages[0]->Upload(true);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : enemy icon \"%s\" : hr=0x%08x", iconName, hr);
    return S_OK;
}

void CStatusWindowResource::ReleasePages() {
    for (CVTexture*& page : m_pPages) {
        if (page) g_Graphics.ReleaseTexture(page);
        page = nullptr;
    }
}

// The order matters: the jobs write into the images and the pages use window images as their
// source, so the images go last. May be called repeatedly, as ids and page pointers are reset on
// the way.
void CStatusWindowResource::Release() {
    InrRemoveJob(&m_WindowJob);
    InrRemoveJob(&m_PortraitJob);
    ReleasePages();
    for (CSTexture& image : m_WindowImages)
        image.Release();
    for (CSTexture& portrait : m_Portraits)
        portrait.Release();
    m_Page0Source = 0;
}

}  // namespace StatusWindow
