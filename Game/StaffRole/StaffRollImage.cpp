/*
 * Keeps one pack image in two forms: a decoded system texture that stays until release, and a
 * video texture made from it on demand. Load decodes at once or posts a job whose id is kept in
 * m_JobId; while that id is set the job may write to m_Texture and m_Size, so WaitLoad has to come
 * before CreateVideoTexture. A failed load is remembered in m_Failed until the next Release.
 */
#include "Game/StaffRole/StaffRollImage.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Lib/app/Log.h"

namespace {

constexpr DWORD kBoostMs = 1000;

}  // namespace

CSRImage::~CSRImage() {
    Release();
}

HRESULT CSRImage::Load(const WCHAR* archive, const WCHAR* pack, DWORD number, bool background) {
    if (HasJob()) return LogHr(E_SR_JOB_PENDING, SRC_LOC, LOG_ERROR, u"error");
    Release();
    // Only the pointers are kept; WaitLoad needs them to open the entry a second time when it
    // decodes here.
    m_Archive = archive;
    m_Pack = pack;
    m_Number = number;
    const HRESULT hr = InrOpenAndDecode(background);
    if (FAILED(hr)) {
        m_Failed = true;
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s image %u : hr=0x%08x", pack, number, hr);
    }
    return S_OK;
}

HRESULT CSRImage::InrOpenAndDecode(bool background) {
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, m_Archive, m_Pack);
    if (FAILED(hr)) return hr;
    if (!background)
        return LoadVykImageToTexture(&m_Texture, m_Size, file.GetHandle(), m_Number, true, 0, 0, 0, m_Pack,
                                     nullptr, 0);
    DWORD job = 0;
    hr = PostLoadVykImageJob(&m_Texture, m_Size, file.GetHandle(), m_Number, true, 0, 0, 0, m_Pack, nullptr,
                             0, &job, kBoostMs);
    if (SUCCEEDED(hr)) m_JobId = job;
    return hr;
}

HRESULT CSRImage::WaitLoad() {
    if (!HasJob()) return S_OK;
    // A paused worker would never start the job: decode it here rather than wait for nothing.
    if (g_ThreadWorker.IsPaused()) {
        // The job goes first, because it targets the same texture and size array as the decode
        // below.
        g_ThreadWorker.Remove(m_JobId);
        m_JobId = SR_NO_JOB;
        Log(SRC_LOC, LOG_WARNING, u"staff roll : image %u decoded at once : the job worker is paused",
            m_Number);
        const HRESULT hr = InrOpenAndDecode(false);
        if (FAILED(hr)) {
            m_Failed = true;
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s image %u : hr=0x%08x", m_Pack, m_Number, hr);
        }
        return S_OK;
    }
    HRESULT hr = WaitThreadJob(m_JobId);
    // Query's answer frees the job's record; a failed wait leaves it to be removed.
    if (SUCCEEDED(hr))
        hr = QueryThreadJob(m_JobId);
    else
        g_ThreadWorker.Remove(m_JobId);
    // Cleared on both paths, so a second call returns S_OK at once; a failure lives on only in
    // m_Failed.
    m_JobId = SR_NO_JOB;
    if (FAILED(hr)) {
        m_Failed = true;
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s image %u : hr=0x%08x", m_Pack, m_Number, hr);
    }
    return S_OK;
}

HRESULT CSRImage::CreateVideoTexture() {
    if (HasJob() || !IsDecoded()) return E_FAIL;
    // An existing texture is kept, so a repeated call just renews the used mark.
    if (!m_pVideo) {
        CVTexture* video = nullptr;
        HRESULT hr = g_Graphics.CreateTexture(&video, m_Texture.GetSize(), 1, 0, false, u"StaffRole");
        if (SUCCEEDED(hr)) hr = video->SetSource(&m_Texture);
        if (SUCCEEDED(hr)) hr = video->Upload(true);
        if (FAILED(hr)) {
            // m_pVideo is set only after all three steps, so a half-made texture has to be
            // released here.
            if (video) g_Graphics.ReleaseTexture(video);
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s image %u texture : hr=0x%08x", m_Pack, m_Number,
                         hr);
        }
        m_pVideo = video;
    }
    m_Used = 1;
    return S_OK;
}

void CSRImage::ReleaseVideoTexture() {
    if (m_pVideo) g_Graphics.ReleaseTexture(m_pVideo);
    m_pVideo = nullptr;
}

void CSRImage::Release() {
    // The job is dropped before the texture it writes to, and the video texture before the system
    // texture that is its source.
    if (HasJob()) g_ThreadWorker.Remove(m_JobId);
    m_JobId = SR_NO_JOB;
    ReleaseVideoTexture();
    m_Texture.Release();
    m_Size[0] = m_Size[1] = 0;
    m_Used = 0;
    m_Failed = false;
}
