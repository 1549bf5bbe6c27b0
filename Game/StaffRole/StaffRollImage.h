// One image of the staff roll's pack: decoded into a system texture (on the job worker or at
// once) and given a video texture only while it is drawn. Main thread.
#pragma once

#include "Common/DirectGraphics/Texture.h"

constexpr DWORD SR_NO_JOB = 0xFFFFFFFFu;
constexpr HRESULT E_SR_JOB_PENDING = MakeHr(0x80071392);

class CSRImage {
public:
    CSRImage() = default;
    virtual ~CSRImage();
    CSRImage(const CSRImage&) = delete;
    CSRImage& operator=(const CSRImage&) = delete;

    // Releases the image, then decodes image `number` of the pack (a data entry of the archive,
    // loose file first): posted to the job worker with `background`, else at once. 0x80071392
    // (logged) while a job is pending. The names must outlive the image.
    HRESULT Load(const WCHAR* archive, const WCHAR* pack, DWORD number, bool background);
    // 0 without a pending job. Otherwise waits for the job and takes its result; a failure is
    // logged and answered, and the image then stays undrawable. A job that cannot run because
    // the worker is paused is dropped and the image decoded here instead.
    HRESULT WaitLoad();
    // E_FAIL with a pending job or no decoded image. Makes and uploads the video texture when
    // there is none; on success the image counts as used this frame.
    HRESULT CreateVideoTexture();
    // Drops a pending job, both textures and the used flag.
    void Release();
    void ReleaseVideoTexture();

    bool HasJob() const { return m_JobId != SR_NO_JOB; }
    bool IsDecoded() const { return m_Size[0] != 0; }
    // Its load failed: it is not drawn until loaded again.
    bool HasFailed() const { return m_Failed; }
    CVTexture* GetVideoTexture() const { return m_pVideo; }
    bool IsUsed() const { return m_Used != 0; }
    void ClearUsed() { m_Used = 0; }

private:
    HRESULT InrOpenAndDecode(bool background);

    DWORD m_JobId = SR_NO_JOB;
    CSTexture m_Texture;
    DWORD m_Size[2] = {};
    CVTexture* m_pVideo = nullptr;
    BYTE m_Used = 0;
    bool m_Failed = false;
    const WCHAR* m_Archive = nullptr;
    const WCHAR* m_Pack = nullptr;
    DWORD m_Number = 0;
};
