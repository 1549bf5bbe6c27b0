// The images every status screen draws from: four window images of "StatusWindow.vyk" and four
// large portraits of "StatusCharaImage.vyk" (slots 0..2 the party, 3 the enemy), both decoded on
// the job worker, and two video pages through which the window images are drawn: page 0 shows
// window image 0, 2 or 3 (its upload source is switched), page 1 always window image 1, the
// character page, into which the selected portrait is copied. The menu keeps one alive and hands
// it to the status window. Main thread only, but for the jobs, which write only their own images
// until PollLoad has seen them finish.
#pragma once

#include <atomic>

#include "Common/DirectGraphics/Texture.h"
#include "Lib/app/ThreadWorker.h"

namespace StatusWindow {

constexpr DWORD STATUS_NO_JOB = 0xFFFFFFFF;
constexpr DWORD STATUS_WINDOW_IMAGES = 4;
constexpr DWORD STATUS_PORTRAITS = 4;
constexpr DWORD STATUS_PORTRAIT_ENEMY = 3;
constexpr DWORD STATUS_LOAD_BOOST_MS = 1000;
// Where the selected portrait goes in window image 1, and its size.
constexpr INT STATUS_PORTRAIT_X = 623;
constexpr INT STATUS_PORTRAIT_Y = 0;
constexpr INT STATUS_PORTRAIT_WIDTH = 400;
constexpr INT STATUS_PORTRAIT_HEIGHT = 600;

extern const WCHAR* const STATUS_WINDOW_ARCHIVE;     // "gd.arc"
extern const WCHAR* const STATUS_WINDOW_IMAGE_FILE;  // "StatusWindow.vyk"
extern const WCHAR* const STATUS_PORTRAIT_FILE;      // "StatusCharaImage.vyk"
extern const WCHAR* const STATUS_NAME_PLATE_FILE;    // "StatusCharaName.vyk"

// Decodes up to four images of one vyk entry of "gd.arc" into consecutive textures of the
// owner's array, each as a new system-memory texture. A cancel before the start answers 2; a
// cancel between images records 0x800704C7; any failure is recorded with the handler and
// answers 13.
class CThreadJob_CommonResLoad : public IThreadJob {
public:
    // E_INVALIDARG for no entry, indices or textures, or a count outside 1..4.
    HRESULT Init(const WCHAR* entry, const DWORD* indices, DWORD count, CSTexture* textures);
    DWORD Run(IThreadJobHandlerInterface* handler) override;
    void Cancel() override { m_Cancel.store(true, std::memory_order_relaxed); }
    HRESULT Describe(WCHAR* buffer, int count) override;

private:
    HRESULT InrLoad(IThreadJobHandlerInterface* handler);

    const WCHAR* m_Entry = nullptr;
    DWORD m_Indices[4] = {};
    DWORD m_Count = 0;
    CSTexture* m_pTextures = nullptr;
    std::atomic<bool> m_Cancel{false};
};

class CStatusWindowResource {
public:
    CStatusWindowResource() = default;
    virtual ~CStatusWindowResource();
    CStatusWindowResource(const CStatusWindowResource&) = delete;
    CStatusWindowResource& operator=(const CStatusWindowResource&) = delete;

    // Releases everything, then posts the four window images and the four portraits by index as
    // two jobs. E_INVALIDARG without the start flag or the indices.
    HRESULT StartLoad(const DWORD* portraitIndices, bool start);
    // Portrait 3 anew from that image index. A pending portrait job is removed first, so that it
    // cannot write into the released image; the party portraits it still had to load are posted
    // again with it. The window job is left alone.
    HRESULT ReloadPortrait3(DWORD index, bool start);
    // 0 when no job runs, 1 while one does, a finished job's error (its id then cleared).
    HRESULT PollLoad();
    // E_PENDING while a job runs; page 0 from window image 0, page 1 from window image 1.
    HRESULT CreatePages();
    // Copies portrait `slot` into the character page and uploads it. 0 (logged) for a slot above
    // 3; E_PENDING while the portrait job runs.
    HRESULT DrawPortrait(DWORD slot);
    // Page 1 for n = 1; else page 0 showing window image n (uploaded only when n changes its
    // source). Null (logged) for n above 3 or while the window job runs.
    CVTexture* GetPageTexture(DWORD n);
    // Null (logged) for n above 3 or while the window job runs.
    CSTexture* GetWindowImage(DWORD n);
    // Page 1; null (logged) while the portrait job runs.
    CVTexture* GetPortraitPage();
    // The temporary release and the restoring of both pages; the first error is answered.
    HRESULT SuspendPages();
    HRESULT ResumePages();
    // The name plate of that name in "StatusCharaName.vyk" of "gd.arc": slots 0..2 into window
    // image 1 at (376, 651 + 34 x slot), slot 3 (the enemy) into window image 3 at (304, 937);
    // with upload, the page that shows the image is uploaded. E_INVALIDARG for a slot above 3 or
    // no name; the lookup's error when the name is not there.
    HRESULT PasteNamePlate(DWORD slot, const WCHAR* name, bool upload);
    // The icon of that name in "ic.vyk" of "btg.arc" into window image 3 at (420, 620); with
    // upload, page 0 is uploaded. The lookup's error when the name is not there.
    HRESULT PasteEnemyIcon(const WCHAR* iconName, bool upload);
    void ReleasePages();
    // Removes running jobs, releases the pages and all eight images.
    void Release();

    DWORD GetPage0Source() const { return m_Page0Source; }
    DWORD GetWindowJob() const { return m_WindowJob; }
    DWORD GetPortraitJob() const { return m_PortraitJob; }
    CSTexture* GetPortrait(DWORD slot) { return slot < STATUS_PORTRAITS ? &m_Portraits[slot] : nullptr; }

private:
    HRESULT InrPost(DWORD* jobId, const WCHAR* entry, const DWORD* indices, DWORD count, CSTexture* textures);
    HRESULT InrPollJob(DWORD* jobId);
    // The image of that name in the entry decoded into window image `image` at (x, y); E_PENDING
    // while the window job runs.
    HRESULT InrPaste(DWORD image, INT x, INT y, const WCHAR* archive, const WCHAR* entry, const WCHAR* name);
    void InrRemoveJob(DWORD* jobId);

    DWORD m_WindowJob = STATUS_NO_JOB;
    DWORD m_PortraitJob = STATUS_NO_JOB;
    CSTexture m_WindowImages[STATUS_WINDOW_IMAGES];
    CVTexture* m_pPages[2] = {};
    CSTexture m_Portraits[STATUS_PORTRAITS];
    DWORD m_Page0Source = 0;
    // What the pending portrait job loads: from slot m_PortraitFirst, those image indices.
    DWORD m_PortraitIndices[STATUS_PORTRAITS] = {};
    DWORD m_PortraitFirst = 0;
};

}  // namespace StatusWindow
