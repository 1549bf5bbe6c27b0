// Pictures of vyk containers into system-memory textures (CSTexture), at once on the calling
// thread or as a job on the job worker, and the size, origin, names, table of contents and mosaic
// areas of an image; plus the loaders by game image id for backgrounds, bust-ups and faces.
//
// Image ids: a background or bust-up id names file id >> 9 and image id & 0x1FF inside it; faces
// and the 1-based queries take id - 1 the same way and refuse 0. Containers are opened with the
// open-time key of their file name (unless key material is given) and the data key of their
// owner text, which must be one of the game's.
//
// A texture made by a load is a square of the smallest power of two holding the picture, in the
// format code given; the picture is written at its top-left and the rest stays transparent
// black. A load that made its texture and failed releases it. Sizes read from a container are
// checked against the device's texture limit before anything is made.
#pragma once

#include <atomic>
#include <memory>

#include "Common/Utilitys/Pim004Utility.h"
#include "Lib/app/File.h"
#include "Lib/app/ThreadWorker.h"

class CSTexture;
class CEsMosaicArea;

constexpr DWORD VYK_JOB_NAME_CHARS = MAX_PATH;  // characters of a job's file name, terminator not counted
constexpr DWORD VYK_ID_BOOST_MS = 1000;         // boost threshold of the loads by id

// The smallest power of two not below the larger size that the device's textures allow, or 0
// when the larger size is above the device's limit (or there is no device).
DWORD VykTextureSize(DWORD width, DWORD height);

// The core load on the calling thread. The texture, the name and the key material must be
// given, keyLength not 0, x and y not negative (else E_INVALIDARG). Without create the picture
// must fit at x, y into the texture (else E_FAIL, the texture kept). The container is read from
// where the handle stands. loader null: one is made for the call.
HRESULT LoadVykImageWithLoader(CSTexture* texture, DWORD* sizeOut, HANDLE file, DWORD index, bool create,
                               INT x, INT y, INT format, const WCHAR* name, const void* keyMaterial,
                               DWORD keyLength, IPim004Loader* loader = nullptr);
// The same; without key material the open-time key is made from the name.
HRESULT LoadVykImageToTexture(CSTexture* texture, DWORD* sizeOut, HANDLE file, DWORD index, bool create,
                              INT x, INT y, INT format, const WCHAR* name, const void* keyMaterial,
                              DWORD keyLength);
// The file of that name in the data folder.
HRESULT LoadVykDataImage(CSTexture* texture, DWORD* sizeOut, const WCHAR* name, DWORD index, bool create,
                         INT x, INT y, INT format, const void* keyMaterial, DWORD keyLength);

// Posts the load as a job (main thread only: 0x80040202 elsewhere, nothing posted). The job
// reads a duplicate of the handle at offsets of its own, starting where the handle stands now,
// so the caller may move or close its handle at once. A name longer than VYK_JOB_NAME_CHARS, or
// key material above VYK_KEY_MATERIAL_MAX bytes: E_INVALIDARG, nothing posted. The texture and
// the size output must stay alive, unused, until the job is collected (Query r1 0: filled; 2
// cancelled or 13 failed, r2 the HRESULT: a texture the job was to make is released).
HRESULT PostLoadVykImageJob(CSTexture* texture, DWORD* sizeOut, HANDLE file, DWORD index, bool create, INT x,
                            INT y, INT format, const WCHAR* name, const void* keyMaterial, DWORD keyLength,
                            DWORD* jobId, DWORD boostThreshold);
// Opens the data folder's file of that name and posts its load.
HRESULT PostLoadVykDataImage(CSTexture* texture, DWORD* sizeOut, const WCHAR* name, DWORD index, bool create,
                             INT x, INT y, INT format, const void* keyMaterial, DWORD keyLength, DWORD* jobId,
                             DWORD boostThreshold);

// Loads by game image id: synchronous, or posted (boost VYK_ID_BOOST_MS) when jobId is given,
// the result then saying only whether the job was posted. A mosaic area, when given, is emptied
// and filled from the same image before its pixels: at once when synchronous (a failure there ends
// the call), by the job when posted (a failure there is the job's; the area is the job's until it
// has ended or been removed).
HRESULT LoadBgImage(CSTexture* texture, DWORD imageId, bool create, DWORD* sizeOut,
                    CEsMosaicArea* mosaic = nullptr, DWORD* jobId = nullptr);
HRESULT LoadBustupImage(CSTexture* texture, DWORD imageId, bool create, DWORD* sizeOut,
                        CEsMosaicArea* mosaic = nullptr, DWORD* jobId = nullptr);
HRESULT LoadFaceImage(CSTexture* texture, DWORD faceId, bool create, DWORD* sizeOut, DWORD* jobId = nullptr);
// "bu%04d.vyk" of id >> 9 into out (MAX_PATH characters), and id & 0x1FF into *index.
HRESULT MakeBustupFileName(WCHAR* out, DWORD* index, DWORD imageId);

// The image of that name (as FindVykImageIndex compares, without wholeName) in the vyk entry of the
// data archive, decoded into the texture at (x, y), where it must fit. Each failure is logged
// with the names and answered: the open's, the lookup's (0x80070490 for no such name), the load's.
HRESULT LoadNamedEntryImage(CSTexture* texture, const WCHAR* archive, const WCHAR* entry, const WCHAR* name, INT x,
                            INT y);

// Width and height of an image's picture; the file position is what it was before.
HRESULT GetVykImageSize(HANDLE file, const WCHAR* name, DWORD index, DWORD* sizeOut);
HRESULT GetVykDataImageSize(const WCHAR* name, DWORD index, DWORD* sizeOut);
// 1-based ids; false for 0 and for any failure (logged). With checkOrigin, also false for a
// bust-up without a valid origin record.
bool GetBgImageSize(DWORD imageId, DWORD* sizeOut);
bool GetBustupImageInfo(DWORD imageId, bool checkOrigin, DWORD* sizeOut);

// The "ORGN" record that ends an image's picture: 0x8007049C (logged) for a wrong tag or CRC.
HRESULT ReadVykImageOrigin(POINT* out, HANDLE file, const WCHAR* name, DWORD index, const void* keyMaterial,
                           DWORD keyLength);
HRESULT GetVykImageOrigin(POINT* out, const WCHAR* name, DWORD index, const void* keyMaterial,
                          DWORD keyLength);
// The record that ends a whole file.
HRESULT ReadVykOriginRecord(POINT* out, IRFile* file);

// The first image whose name equals the text, ignoring case; without wholeName the stored name
// counts from after its last '\' or '/'. 0x80070490 when none does.
HRESULT FindVykImageIndex(DWORD* index, HANDLE file, const WCHAR* name, const WCHAR* text, bool wholeName,
                          const void* keyMaterial, DWORD keyLength);

struct S4ykContentsEntry {
    DWORD index;
    std::u16string name;  // empty when the image has none
    DWORD width;
    DWORD height;
};

// A container's table of contents.
class C4ykContentsInfo {
public:
    C4ykContentsInfo() = default;
    virtual ~C4ykContentsInfo() = default;

    // A failure may leave the entries read before it.
    HRESULT Load(HANDLE file, const WCHAR* name, const void* keyMaterial, DWORD keyLength);
    // The first entry of that name (as FindVykImageIndex compares); 0xFFFFFFFF when none.
    DWORD IndexOf(const WCHAR* name, bool wholeName) const;
    const S4ykContentsEntry* Find(const WCHAR* name, bool wholeName) const;
    DWORD GetCount() const { return m_Count; }

private:
    std::unique_ptr<S4ykContentsEntry[]> m_pEntries;
    DWORD m_Count = 0;
};

// Every image of a container as system textures; empty, or all of them.
class CSTextureArray {
public:
    CSTextureArray() = default;
    virtual ~CSTextureArray();
    CSTextureArray(const CSTextureArray&) = delete;
    CSTextureArray& operator=(const CSTextureArray&) = delete;

    // A failure leaves the array empty.
    HRESULT LoadFromHandle(HANDLE file, const WCHAR* name, DecodeCancelCallback cancel, void* user);
    HRESULT LoadFromFile(IRFile* file, const WCHAR* name, DecodeCancelCallback cancel, void* user);
    // count empty textures (0: E_INVALIDARG; no memory: E_OUTOFMEMORY, the array empty).
    HRESULT Allocate(DWORD count);
    // Decodes image index of the open loader into element index; a failure releases the element.
    // A cancel through the callback answers 0x800704C7, logged at the cancel level.
    HRESULT LoadImageAt(IPim004Loader* loader, DWORD index, DecodeCancelCallback cancel, void* user);
    CSTexture* GetAt(DWORD index);
    void Release();
    DWORD GetCount() const { return m_Count; }

private:
    std::unique_ptr<CSTexture[]> m_pTextures;
    DWORD m_Count = 0;
};

// An image's mosaic data into the area: S_FALSE (the area emptied) when it has none; 0x8007049C
// (the area unchanged) for data that does not parse or holds a shape other than a round one.
HRESULT LoadMosaicFromVyk(IPim004Loader* loader, DWORD index, CEsMosaicArea* area);
HRESULT LoadMosaicFromVykHandle(HANDLE file, DWORD index, const void* keyMaterial, DWORD keyLength,
                                CEsMosaicArea* area);
HRESULT LoadMosaicFromVykFile(const WCHAR* path, DWORD index, const void* keyMaterial, DWORD keyLength,
                              CEsMosaicArea* area);

// The load job; PostLoadVykImageJob makes and posts it.
class CThreadJob_Load4ykForSTexture : public IThreadJob {
public:
    CThreadJob_Load4ykForSTexture() = default;
    ~CThreadJob_Load4ykForSTexture() override;
    CThreadJob_Load4ykForSTexture(const CThreadJob_Load4ykForSTexture&) = delete;
    CThreadJob_Load4ykForSTexture& operator=(const CThreadJob_Load4ykForSTexture&) = delete;

    // Fills the job; it owns the file from here on and reads it from start at offsets of its own.
    // Without key material the open-time key is made from keyName. The name must fit
    // VYK_JOB_NAME_CHARS and the key VYK_KEY_MATERIAL_MAX bytes (else E_INVALIDARG).
    HRESULT Init(CSTexture* texture, DWORD* sizeOut, HANDLE ownedFile, ULONGLONG start, DWORD index,
                 bool create, INT x, INT y, INT format, const WCHAR* name, const WCHAR* keyName,
                 const void* keyMaterial, DWORD keyLength);
    DWORD Run(IThreadJobHandlerInterface* handler) override;
    void Cancel() override { std::atomic_ref<BYTE>(m_Cancel).store(1, std::memory_order_relaxed); }
    // "file=\"%s\", index=%u, handle=0x%08x".
    HRESULT Describe(WCHAR* buffer, int count) override;
    // The job fills the area from the image's mosaic data before its pixels, from the container it
    // has open; the area must outlive the job.
    void SetMosaic(CEsMosaicArea* area) { m_pMosaic = area; }

private:
    CSTexture* m_pTexture = nullptr;
    DWORD* m_pSizeOut = nullptr;
    CEsMosaicArea* m_pMosaic = nullptr;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    DWORD m_ImageIndex = 0;
    bool m_Create = false;
    INT m_X = 0;
    INT m_Y = 0;
    INT m_Format = 0;
    WCHAR m_FileName[VYK_JOB_NAME_CHARS + 1] = {};
    BYTE m_KeyMaterial[VYK_KEY_MATERIAL_MAX] = {};
    DWORD m_KeyLength = 0;
    bool m_OwnsFile = false;
    BYTE m_Cancel = 0;  // set by the owner while the worker polls it: atomic access only
    ULONGLONG m_Start = 0;  // where the container starts in the file
};
