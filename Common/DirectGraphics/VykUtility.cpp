/*
 * Loads pictures from image containers into system-memory textures, and reads their sizes, origin
 * points, names and mosaic areas. Single-texture loads meet in InrLoadImage, which opens the
 * container, takes the mosaic when one is wanted and leaves creation, locking and decoding to
 * InrDecodeInto; CSTextureArray fills a texture for each image by its own loop. A posted load is
 * checked on the main thread and given an open file, and its Run then takes the same path with
 * cancellation and the handler's lock added. Entry points that accept a missing key derive it from
 * the file name, so the name matters even when a handle is passed. A posted job keeps plain
 * pointers to the texture, the size output and the mosaic, which must live until it has ended.
 */
#include "Common/DirectGraphics/VykUtility.h"

#include <algorithm>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/AppTitle.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/MainThread.h"
#include "Common/Utilitys/StringUtility.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Lib/app/MosaicArea.h"
#include "Lib/app/MosaicAreaEs.h"
#include "Lib/user/FormatString.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/WinString.h"

namespace {

// What FindVykImageIndex answers when no stored name matches. It is returned without a log entry,
// so reporting a miss is left to the caller.
constexpr HRESULT HR_NOT_FOUND = MakeHr(0x80070490);
// The sum of the field lengths below: 4 + 4 + 4 + 2. The record is read from the very end of its
// picture data or file, so this is also the distance to step back.
constexpr DWORD kOriginBytes = 14;
// Tag, x, y and CRC of an origin record: offset and length.
constexpr std::pair<DWORD, DWORD> kOriginFields[] = {{0, 4}, {4, 4}, {8, 4}, {12, 2}};
// Room for a stored name in FindVykImageIndex, terminator not counted; the buffer there is one
// character longer.
constexpr DWORD kFindNameChars = MAX_PATH;
// No mosaic block of at most MOSAIC_MAX_SHAPES shapes comes near this; a longer one is corrupt
// and is refused before its buffer is made.
constexpr DWORD kMosaicBlockLimit = 0x10000 + MOSAIC_MAX_SHAPES * 64;

// What a load on the job worker does differently from one on the calling thread.
struct SJobLoad {
    // Its Lock and Unlock enclose the creation of the texture on the worker.
    IThreadJobHandlerInterface* handler;
    // Points at the job's own flag, not at a copy, so a cancel set during the decode is seen.
    BYTE* cancel;
    // Where the container begins in the file, recorded when the job was posted.
    ULONGLONG start;
};

// Puts four bytes together with the lowest first: 2C 01 00 00 gives 0x012C, 300. The top byte is
// widened to DWORD before its shift, because a value from 0x80 up would reach the sign bit of an
// int.
DWORD Le32(const BYTE* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24;
}

// Turns a loader error into an HRESULT and logs it with the original number. The location comes
// from the caller, so the log names the call that failed and not this helper.
HRESULT InrMapped(const SSrcLoc* location, DWORD error) {
    return LogHr(Pim004ErrorToHResult(error), location, LOG_ERROR, u"error : gr=%u", error);
}

// The data folder joined with a name, at most MAX_PATH characters with the terminator.
HRESULT InrDataPath(WCHAR (&out)[MAX_PATH], const WCHAR* name) {
    // No separator is put between the two parts, so the folder text has to end with its own.
    const HRESULT hr = FormatString(out, MAX_PATH, u"%s%s", GetDataFolder(), name);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", name);
    return S_OK;
}

// The key material given, or the open-time block of the name in buffer.
bool InrChooseKey(const WCHAR* name, const void*& key, DWORD& keyLength,
                  BYTE (&buffer)[VYK_KEY_MATERIAL_MAX]) {
    // A pointer with a zero length counts as no key. When a key is derived, key points into the
    // caller's buffer, which must therefore live as long as the key is used.
    if (key && keyLength) return true;
    // A zero length is not tested by the loading callers; InrLoadImage refuses it with
    // E_INVALIDARG.
    keyLength = Pim004KeyFromFileName(name, buffer);
    key = buffer;
    return keyLength != 0;
}

// Opens an existing file for reading; other readers are let in, writers are not. On success the
// handle belongs to the caller, which gives it to a CFileCloser or to a job. On failure the output
// holds INVALID_HANDLE_VALUE.
HRESULT InrOpenRead(HANDLE* out, const WCHAR* path) {
    *out = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (*out == INVALID_HANDLE_VALUE)
        return LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"error : %s", path);
    return S_OK;
}

// Closes a file handle at the end of a scope. It is declared straight after a successful open, so
// that every later return closes the file.
class CFileCloser {
public:
    explicit CFileCloser(HANDLE file) : m_File(file) {}
    ~CFileCloser() {
        if (IsValidFileHandle(m_File)) CloseHandle(m_File);
    }
    // A copy would close the same handle a second time.
    CFileCloser(const CFileCloser&) = delete;
    CFileCloser& operator=(const CFileCloser&) = delete;

private:
    HANDLE m_File;
};

// Decodes one image of an open container into the texture. With create it makes a fitting texture
// first; otherwise it draws at x, y into the one that exists. made tells the caller that a new
// texture must be released if a later step fails. job is null on the calling thread; several
// failures are answered with a different code there than on the worker.
HRESULT InrDecodeInto(IPim004Loader* loader, CSTexture* texture, DWORD* sizeOut, DWORD index, bool create,
                      INT x, INT y, INT format, const SJobLoad* job, bool* made) {
    SPim004ImageInfo info{};
    info.size = sizeof info;
    if (DWORD e = loader->GetImageInfo(index, &info)) return InrMapped(SRC_LOC, e);
    const DWORD width = info.picture.width, height = info.picture.height;
    if (create) {
        // The picture's larger side decides: 640 x 480 asks for a 1024 x 1024 texture. 0 stands
        // for no device or a picture larger than the device takes.
        const DWORD size = VykTextureSize(width, height);
        if (!size)
            return LogHr(HR_IMAGE_INVALID_DATA, SRC_LOC, LOG_ERROR, u"error : w=%u, h=%u", width, height);
        // CreateSystemMemory does not hold the texture's own lock, so a job encloses it with the
        // handler's lock. The unlock comes before the result is tested, so a failure cannot leave
        // the handler locked.
        if (job) job->handler->Lock();
        const HRESULT hr = texture->CreateSystemMemory(&g_Graphics, size, format);
        if (job) job->handler->Unlock();
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
        *made = true;
        // A new texture gets its picture at the top left corner; the position passed in is
        // ignored.
        x = 0;
        y = 0;
    } else {
        D3DSURFACE_DESC desc{};
        // A texture that was never made answers 1, which is not a failure, and a zeroed
        // description. The size test below then turns away any picture that has an extent.
        const HRESULT hr = texture->GetLevelDesc(&desc);
        if (FAILED(hr)) return LogAndPass(SRC_LOC, job ? hr : E_FAIL);
        // Added in 64 bits because a 32-bit sum could wrap: x = 16 with width 0xFFFFFFF8 would
        // come out as 8 and seem to fit. InrLoadImage has already refused negative positions, so
        // the casts keep the value. A picture that ends exactly at the edge is accepted: 256 + 256
        // in a texture of 512.
        if (ULONGLONG{static_cast<DWORD>(x)} + width > desc.Width ||
            ULONGLONG{static_cast<DWORD>(y)} + height > desc.Height) {
            return LogHr(job ? E_INVALIDARG : E_FAIL, SRC_LOC, LOG_ERROR, u"error : x=%d, y=%d, w=%u, h=%u",
                         x, y, width, height);
        }
    }
    SPixelFormat layout{};
    if (!GetFormatMasks(texture->GetFormat(), &layout))
        return LogAndPass(SRC_LOC, job ? HR_IMAGE_INVALID_DATA : E_FAIL);
    // This is the size of the picture, not of the texture. It is written before the decode, so it
    // may be set although the load then fails or is cancelled, and for a job it is written on the
    // worker thread.
    if (sizeOut) {
        sizeOut[0] = width;
        sizeOut[1] = height;
    }
    // Only the picture's own area is locked. The bits then start at its top left texel, which is
    // why the target below takes the picture's width and height, and texels outside it are left
    // alone.
    const RECT rect{x, y, static_cast<LONG>(x + width), static_cast<LONG>(y + height)};
    void* bits = nullptr;
    INT pitch = 0;
    // The flag keeps Direct3D from holding a system-wide lock while the texture is locked, which
    // matters here because the whole decode runs in between.
    HRESULT hr = texture->LockRect(0, &rect, D3DLOCK_NOSYSLOCK, &bits, &pitch);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    const DWORD masks[4] = {layout.redMask, layout.greenMask, layout.blueMask, layout.alphaMask};
    SImageTarget target = MakeImageTarget(bits, pitch, width, height, SINK_PACKED, layout.bytes, masks);
    // Only a job passes the cancel callback; a load on the calling thread runs to its end.
    const DWORD e = loader->DecodeImageWithAlpha(index, &target, 1, job ? IsCancelFlagSet : nullptr,
                                                 job ? job->cancel : nullptr);
    // Unlocked before the result is looked at, so that every outcome releases the lock. A texture
    // with a lock outstanding would be skipped by CVTexture::Upload.
    texture->UnlockRect(0);
    // Tested ahead of the general mapping, so that a cancel keeps a code of its own, which the
    // callers compare with, and is not logged as an error.
    if (e == PIM_ERR_CANCELLED) return LogHr(HR_IMAGE_CANCELLED, SRC_LOC, LOG_CANCEL, u"cancel");
    if (e) return InrMapped(SRC_LOC, e);
    return S_OK;
}

// The common path of the synchronous and the posted loads: open, mosaic, decode, close. loader may
// be null, and the local one then serves. A failure releases the texture only when this call made
// it; one that was drawn into stays, with whatever the decode had already written.
HRESULT InrLoadImage(IPim004Loader* loader, CSTexture* texture, DWORD* sizeOut, HANDLE file, DWORD index,
                     bool create, INT x, INT y, INT format, const WCHAR* name, const void* key,
                     DWORD keyLength, const SJobLoad* job, CEsMosaicArea* mosaic = nullptr) {
    if (!texture || !name || !key || !keyLength || x < 0 || y < 0) return LogAndPass(SRC_LOC, E_INVALIDARG);
    CPim004Loader own;
    if (!loader) loader = &own;
    SPim004Open open{file, key, keyLength};
    // Without a job no start is given. A posted load must not depend on the handle's position at
    // the time it runs, so it brings the recorded one.
    if (job) {
        open.start = &job->start;
        open.ownerFailure = HR_IMAGE_INVALID_DATA;
    }
    HRESULT hr = Pim004OpenContainer(loader, open);
    if (FAILED(hr)) return hr;
    // The mosaic is read first, so a corrupt one ends the load before the texture is touched. An
    // image without a mosaic answers S_FALSE, which is no failure, and the load goes on.
    if (mosaic && FAILED(hr = LoadMosaicFromVyk(loader, index, mosaic))) {
        loader->Close();
        return hr;
    }
    bool made = false;
    hr = InrDecodeInto(loader, texture, sizeOut, index, create, x, y, format, job, &made);
    loader->Close();
    // For a texture that this call did not make, made is still false, and the caller's image is
    // kept.
    if (FAILED(hr) && made) texture->Release();
    return hr;
}

}  // namespace

// The side of the square texture that holds a picture of this size, a power of two. 0 is the
// failure answer: no device, unreadable capabilities, or a side above the device's limit.
DWORD VykTextureSize(DWORD width, DWORD height) {
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    D3DCAPS9 caps{};
    if (!device || FAILED(device->GetDeviceCaps(&caps))) return 0;
    const DWORD larger = std::max(width, height);
    if (larger > caps.MaxTextureWidth || larger > caps.MaxTextureHeight) return 0;
    return NextPowerOfTwo(larger);
}

namespace {

// The arguments every post checks: E_INVALIDARG for a missing one or a name or key that does not
// fit the job; 0x80040202 off the main thread.
HRESULT InrCheckPost(CSTexture* texture, const WCHAR* name, const void* key, DWORD keyLength, DWORD* jobId) {
    // A missing key is allowed here; Init derives one from the name. The job id output is
    // required, since it is also what the worker's Post fills.
    if (!texture || !name || !jobId) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (!IsMainThread()) return LogAndPass(SRC_LOC, E_GRAPHICS_WRONG_THREAD);
    // The job holds the name and the key in buffers of fixed size. Testing them here refuses a
    // misfit before a file is opened or a handle duplicated. Init tests again, because the
    // data-folder path it may get is longer than this name.
    if (std::char_traits<WCHAR>::length(name) > VYK_JOB_NAME_CHARS ||
        (key && keyLength > VYK_KEY_MATERIAL_MAX)) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : %s", name);
    }
    return S_OK;
}

// Makes and posts a load job that owns the handle from here on.
HRESULT InrPostJob(HANDLE owned, ULONGLONG start, CSTexture* texture, DWORD* sizeOut, DWORD index,
                   bool create, INT x, INT y, INT format, const WCHAR* jobName, const WCHAR* keyName,
                   const void* key, DWORD keyLength, DWORD* jobId, DWORD boostThreshold,
                   CEsMosaicArea* mosaic = nullptr) {
    // The handle is this function's to dispose of from the first line: closed by hand when there
    // is no job, and by the job's destructor once Init has taken it.
    auto* job = new (std::nothrow) CThreadJob_Load4ykForSTexture;
    if (!job) {
        CloseHandle(owned);
        return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    }
    const HRESULT hr = job->Init(texture, sizeOut, owned, start, index, create, x, y, format, jobName,
                                 keyName, key, keyLength);
    if (FAILED(hr)) {
        // Init takes the handle before it can fail, so deleting the job closes the file; closing
        // it here too would be a second close.
        delete job;
        return hr;
    }
    // Must come before the post: from then on the worker may run the job and be done with it at
    // any moment, so the pointer is not used again, not even when the post fails.
    job->SetMosaic(mosaic);
    const DWORD e = g_ThreadWorker.Post(jobId, job, boostThreshold);  // the worker owns the job now
    if (e) return LogHr(WorkerResultToHr(e), SRC_LOC, LOG_ERROR, u"error : twr=%u", e);
    return S_OK;
}

}  // namespace

// Loads on the calling thread with a loader of the caller's choice, or a local one for null. No
// key is derived here: without key material the answer is E_INVALIDARG.
HRESULT LoadVykImageWithLoader(CSTexture* texture, DWORD* sizeOut, HANDLE file, DWORD index, bool create,
                               INT x, INT y, INT format, const WCHAR* name, const void* keyMaterial,
                               DWORD keyLength, IPim004Loader* loader) {
    return InrLoadImage(loader, texture, sizeOut, file, index, create, x, y, format, name, keyMaterial,
                        keyLength, nullptr);
}

// Loads from an open handle on the calling thread, deriving the key from the name when none is
// given. The handle stays the caller's and is not closed.
HRESULT LoadVykImageToTexture(CSTexture* texture, DWORD* sizeOut, HANDLE file, DWORD index, bool create,
                              INT x, INT y, INT format, const WCHAR* name, const void* keyMaterial,
                              DWORD keyLength) {
    if (!texture || !name) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // A stack buffer is enough, since the load is finished before this function returns.
    BYTE buffer[VYK_KEY_MATERIAL_MAX];
    InrChooseKey(name, keyMaterial, keyLength, buffer);
    const HRESULT hr = LoadVykImageWithLoader(texture, sizeOut, file, index, create, x, y, format, name,
                                              keyMaterial, keyLength);
    if (FAILED(hr) && hr != HR_IMAGE_CANCELLED) Log(SRC_LOC, LOG_ERROR, u"error : %s, index=%u", name, index);
    return hr;
}

// Loads from a file of the data folder on the calling thread. The key comes from the name as
// given, while the joined path serves only to open the file.
HRESULT LoadVykDataImage(CSTexture* texture, DWORD* sizeOut, const WCHAR* name, DWORD index, bool create,
                         INT x, INT y, INT format, const void* keyMaterial, DWORD keyLength) {
    if (!texture || !name) return LogAndPass(SRC_LOC, E_INVALIDARG);
    BYTE buffer[VYK_KEY_MATERIAL_MAX];
    InrChooseKey(name, keyMaterial, keyLength, buffer);
    WCHAR path[MAX_PATH];
    HRESULT hr = InrDataPath(path, name);
    if (FAILED(hr)) return hr;
    CRWFile file;
    hr = file.Open(path, true, false, false);
    if (FAILED(hr)) return hr;
    return LoadVykImageWithLoader(texture, sizeOut, file.GetHandle(), index, create, x, y, format, name,
                                  keyMaterial, keyLength);
}

// Posts a load from a handle that the caller keeps. The job works on a duplicate, so the caller
// may close its own handle as soon as this returns. Main thread only.
HRESULT PostLoadVykImageJob(CSTexture* texture, DWORD* sizeOut, HANDLE file, DWORD index, bool create, INT x,
                            INT y, INT format, const WCHAR* name, const void* keyMaterial, DWORD keyLength,
                            DWORD* jobId, DWORD boostThreshold) {
    if (!IsValidFileHandle(file)) return LogAndPass(SRC_LOC, E_INVALIDARG);
    HRESULT hr = InrCheckPost(texture, name, keyMaterial, keyLength, jobId);
    if (FAILED(hr)) return hr;
    // Two handles made by duplication share one file position, so reads through the caller's
    // handle would move the job's as well. The start is therefore noted now, for instance 4096 for
    // a container inside an archive, and not looked up when the job runs.
    ULONGLONG start = 0;
    hr = GetFilePosition(file, &start);
    if (FAILED(hr)) return hr;
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &duplicate, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"error");
    }
    return InrPostJob(duplicate, start, texture, sizeOut, index, create, x, y, format, name, name,
                      keyMaterial, keyLength, jobId, boostThreshold);
}

namespace {

// Posts a load from a file of the data folder. The file is opened here and not on the worker, so a
// missing one is answered at once instead of as a failed job.
HRESULT InrPostDataImage(CSTexture* texture, DWORD* sizeOut, const WCHAR* name, DWORD index, bool create, INT x,
                         INT y, INT format, const void* keyMaterial, DWORD keyLength, DWORD* jobId,
                         DWORD boostThreshold, CEsMosaicArea* mosaic) {
    HRESULT hr = InrCheckPost(texture, name, keyMaterial, keyLength, jobId);
    if (FAILED(hr)) return hr;
    WCHAR path[MAX_PATH];
    hr = InrDataPath(path, name);
    if (FAILED(hr)) return hr;
    HANDLE file = INVALID_HANDLE_VALUE;
    hr = InrOpenRead(&file, path);
    if (FAILED(hr)) return hr;
    // The container begins at 0 because the file was opened just now. The job is labelled with the
    // full path, but its key is derived from the plain name.
    return InrPostJob(file, 0, texture, sizeOut, index, create, x, y, format, path, name, keyMaterial,
                      keyLength, jobId, boostThreshold, mosaic);
}

}  // namespace

// The posted form of LoadVykDataImage, without a mosaic. Success means only that the job was
// posted; the outcome of the load is the value that Run sets.
HRESULT PostLoadVykDataImage(CSTexture* texture, DWORD* sizeOut, const WCHAR* name, DWORD index, bool create,
                             INT x, INT y, INT format, const void* keyMaterial, DWORD keyLength, DWORD* jobId,
                             DWORD boostThreshold) {
    return InrPostDataImage(texture, sizeOut, name, index, create, x, y, format, keyMaterial, keyLength, jobId,
                            boostThreshold, nullptr);
}

// Stores all that Run needs. The handle is taken over before anything is tested, so whatever the
// answer, the caller must not close it. name is the label for logs and Describe; keyName is used
// only to derive a missing key.
HRESULT CThreadJob_Load4ykForSTexture::Init(CSTexture* texture, DWORD* sizeOut, HANDLE ownedFile,
                                            ULONGLONG start, DWORD index, bool create, INT x, INT y,
                                            INT format, const WCHAR* name, const WCHAR* keyName,
                                            const void* keyMaterial, DWORD keyLength) {
    // A job that is initialised again gives up the file it held before.
    if (m_OwnsFile && IsValidFileHandle(m_hFile)) CloseHandle(m_hFile);
    m_hFile = ownedFile;
    m_OwnsFile = true;
    if (!name || std::char_traits<WCHAR>::length(name) > VYK_JOB_NAME_CHARS ||
        (keyMaterial && keyLength > VYK_KEY_MATERIAL_MAX)) {
        return LogAndPass(SRC_LOC, E_INVALIDARG);
    }
    m_Start = start;
    m_pTexture = texture;
    m_pSizeOut = sizeOut;
    m_ImageIndex = index;
    m_Create = create;
    m_X = x;
    m_Y = y;
    m_Format = format;
    // The copy below leaves out the terminator, so the buffer is cleared first to supply it.
    std::fill(std::begin(m_FileName), std::end(m_FileName), u'\0');
    std::copy(name, name + std::char_traits<WCHAR>::length(name), m_FileName);
    if (keyMaterial && keyLength) {
        // Copied, because the caller's key block may be gone by the time the worker runs.
        std::copy(static_cast<const BYTE*>(keyMaterial), static_cast<const BYTE*>(keyMaterial) + keyLength,
                  m_KeyMaterial);
        m_KeyLength = keyLength;
    } else {
        m_KeyLength = Pim004KeyFromFileName(keyName, m_KeyMaterial);
    }
    return S_OK;
}

// Closes the file of a job that never ran. After Run the handle is invalid and nothing is left to
// close.
CThreadJob_Load4ykForSTexture::~CThreadJob_Load4ykForSTexture() {
    if (m_OwnsFile && IsValidFileHandle(m_hFile)) CloseHandle(m_hFile);
}

// The worker's part: loads, closes the file, publishes the HRESULT and reduces it to success,
// cancelled or failed.
DWORD CThreadJob_Load4ykForSTexture::Run(IThreadJobHandlerInterface* handler) {
    const SJobLoad job{handler, &m_Cancel, m_Start};
    CPim004Loader loader;
    const HRESULT hr = InrLoadImage(&loader, m_pTexture, m_pSizeOut, m_hFile, m_ImageIndex, m_Create, m_X,
                                    m_Y, m_Format, m_FileName, m_KeyMaterial, m_KeyLength, &job, m_pMosaic);
    if (hr == HR_IMAGE_CANCELLED) {
        Log(SRC_LOC, LOG_CANCEL, u"cancel");
    } else if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
    }
    // The file is let go as soon as the load is over and not when the job is destroyed. Marking
    // the handle invalid keeps the destructor from closing it again.
    if (m_OwnsFile && IsValidFileHandle(m_hFile)) CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    // Set before the return, so whoever waits for the job can read the exact HRESULT behind the
    // coarse result code.
    handler->SetValue(static_cast<DWORD>(hr));
    if (SUCCEEDED(hr)) return TJR_SUCCESS;
    // InrLoadImage releases only what it made itself. This also covers failures before that point,
    // such as a container that does not open, so a failed creating job never leaves an older image
    // in the texture.
    if (m_Create && m_pTexture) m_pTexture->Release();
    return hr == HR_IMAGE_CANCELLED ? TJR_CANCELLED : TJR_FAILED;
}

// After Run has ended, the handle shows as 0xffffffff.
HRESULT CThreadJob_Load4ykForSTexture::Describe(WCHAR* buffer, int count) {
    if (!buffer || count <= 0) return LogAndPass(SRC_LOC, E_INVALIDARG);
    return FormatString(buffer, static_cast<DWORD>(count), u"file=\"%s\", index=%u, handle=0x%08x",
                        m_FileName, m_ImageIndex, static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_hFile)));
}

namespace {

// Loads image index of the file that the format names with fileNumber.
HRESULT InrLoadById(const WCHAR* format, CSTexture* texture, DWORD fileNumber, DWORD index, bool create,
                    DWORD* sizeOut, CEsMosaicArea* mosaic, DWORD* jobId) {
    // The format takes a folder text and a number, and is filled twice: with the data folder for
    // the mosaic's path, and with an empty text for the relative name that the image loads expect.
    if (!texture) return LogAndPass(SRC_LOC, E_INVALIDARG);
    WCHAR name[MAX_PATH];
    // Emptied at once, so a load that fails early does not leave the shapes of an earlier image.
    if (mosaic) mosaic->RemoveAll();
    // Posted, the job reads the mosaic from the container it opens anyway: the main thread neither
    // opens the file nor parses the container a second time.
    if (mosaic && !jobId) {
        HRESULT hr = FormatString(name, MAX_PATH, format, GetDataFolder(), static_cast<INT>(fileNumber));
        // An image without a mosaic answers S_FALSE here and goes on to the load.
        if (SUCCEEDED(hr)) hr = LoadMosaicFromVykFile(name, index, nullptr, 0, mosaic);
        if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    }
    HRESULT hr = FormatString(name, MAX_PATH, format, u"", static_cast<INT>(fileNumber));
    if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    // A job id output selects the posted load. The zeros ask for the top left corner, the default
    // texture format and a key derived from the name.
    if (jobId)
        return InrPostDataImage(texture, sizeOut, name, index, create, 0, 0, 0, nullptr, 0, jobId, VYK_ID_BOOST_MS,
                                mosaic);
    return LoadVykDataImage(texture, sizeOut, name, index, create, 0, 0, 0, nullptr, 0);
}

// The data-folder file of a 1-based id and its image index, in the background or bust-up files.
bool InrIdName(const WCHAR* format, DWORD imageId, WCHAR (&name)[MAX_PATH], DWORD* index) {
    // Id 0 names no image; taking 1 from it would wrap round to the largest number.
    if (imageId == 0) return false;
    *index = (imageId - 1) & 0x1FF;
    // With 512 images to a file, id 512 is image 511 of file 0 and id 513 is image 0 of file 1.
    return SUCCEEDED(FormatString(name, MAX_PATH, format, u"", static_cast<INT>((imageId - 1) >> 9)));
}

}  // namespace

HRESULT LoadBgImage(CSTexture* texture, DWORD imageId, bool create, DWORD* sizeOut, CEsMosaicArea* mosaic,
                    DWORD* jobId) {
    // The id is split as it stands, without taking 1 off: the low nine bits are the image and the
    // rest is the file. Id 1027 gives bg0002.vyk, image 3.
    return InrLoadById(u"%sbg%04d.vyk", texture, imageId >> 9, imageId & 0x1FF, create, sizeOut, mosaic,
                       jobId);
}

HRESULT LoadBustupImage(CSTexture* texture, DWORD imageId, bool create, DWORD* sizeOut, CEsMosaicArea* mosaic,
                        DWORD* jobId) {
    // The same split as for backgrounds, in the bu files: id 1027 gives bu0002.vyk, image 3.
    return InrLoadById(u"%sbu%04d.vyk", texture, imageId >> 9, imageId & 0x1FF, create, sizeOut, mosaic,
                       jobId);
}

// Face ids count from 1 and 0 is refused. Id 1 is image 0 of fa0000.vyk, and id 1025 is image 0 of
// fa0002.vyk. A job id output selects the posted load.
HRESULT LoadFaceImage(CSTexture* texture, DWORD faceId, bool create, DWORD* sizeOut, DWORD* jobId) {
    if (!texture || faceId == 0) return LogAndPass(SRC_LOC, E_INVALIDARG);
    WCHAR name[MAX_PATH];
    const HRESULT hr = FormatString(name, MAX_PATH, u"%sfa%04u.vyk", u"", (faceId - 1) >> 9);
    if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    const DWORD index = (faceId - 1) & 0x1FF;
    if (jobId)
        return PostLoadVykDataImage(texture, sizeOut, name, index, create, 0, 0, 0, nullptr, 0, jobId,
                                    VYK_ID_BOOST_MS);
    return LoadVykDataImage(texture, sizeOut, name, index, create, 0, 0, 0, nullptr, 0);
}

// Splits the id as LoadBustupImage does, so both name the same image. out needs room for MAX_PATH
// characters, and the name has no folder.
HRESULT MakeBustupFileName(WCHAR* out, DWORD* index, DWORD imageId) {
    if (!out || !index) return LogAndPass(SRC_LOC, E_INVALIDARG);
    *index = imageId & 0x1FF;
    return FormatString(out, MAX_PATH, u"%sbu%04d.vyk", u"", static_cast<INT>(imageId >> 9));
}

// Reads a picture's width and height without decoding it. The key is always derived from the name.
// On success the handle is back at the position it came with, so the caller can load from it next.
HRESULT GetVykImageSize(HANDLE file, const WCHAR* name, DWORD index, DWORD* sizeOut) {
    if (!sizeOut || !IsValidFileHandle(file) || !name) return LogAndPass(SRC_LOC, E_INVALIDARG);
    ULONGLONG position = 0;
    HRESULT hr = GetFilePosition(file, &position);
    if (FAILED(hr)) return hr;
    BYTE key[VYK_KEY_MATERIAL_MAX];
    const DWORD keyLength = Pim004KeyFromFileName(name, key);
    CPim004Loader loader;
    hr = Pim004OpenContainer(&loader, SPim004Open{file, key, keyLength});
    if (FAILED(hr)) return hr;
    SPim004ImageInfo info{};
    info.size = sizeof info;
    if (DWORD e = loader.GetImageInfo(index, &info)) return InrMapped(SRC_LOC, e);
    loader.Close();
    // Opening the container and reading its tables has moved the position; the start noted above
    // is put back.
    const LONGLONG back = static_cast<LONGLONG>(position);
    hr = SetFilePosition(file, &back, FILE_BEGIN);
    if (FAILED(hr)) return hr;
    // Written last, so a failure leaves the caller's values unchanged.
    sizeOut[0] = info.picture.width;
    sizeOut[1] = info.picture.height;
    return S_OK;
}

HRESULT GetVykDataImageSize(const WCHAR* name, DWORD index, DWORD* sizeOut) {
    if (!name || !sizeOut) return LogAndPass(SRC_LOC, E_INVALIDARG);
    WCHAR path[MAX_PATH];
    HRESULT hr = InrDataPath(path, name);
    if (FAILED(hr)) return hr;
    HANDLE file = INVALID_HANDLE_VALUE;
    hr = InrOpenRead(&file, path);
    if (FAILED(hr)) return hr;
    // The closer is made only after the open has succeeded, and covers both outcomes of the size
    // query.
    CFileCloser closer(file);
    return GetVykImageSize(file, name, index, sizeOut);
}

// Takes ids that count from 1. A bad id, a missing file and a missing image all end in false with
// one log line for the id. sizeOut may be null when only the existence of the image is of
// interest, and it is written only on success.
bool GetBgImageSize(DWORD imageId, DWORD* sizeOut) {
    WCHAR name[MAX_PATH];
    DWORD index = 0, size[2] = {};
    if (!InrIdName(u"%sbg%04d.vyk", imageId, name, &index) ||
        FAILED(GetVykDataImageSize(name, index, size))) {
        Log(SRC_LOC, LOG_ERROR, u"error : id=%u", imageId);
        return false;
    }
    if (sizeOut) std::copy(size, size + 2, sizeOut);
    return true;
}

// Like GetBgImageSize for the bu files, with an optional demand that the image carries a valid
// origin record.
bool GetBustupImageInfo(DWORD imageId, bool checkOrigin, DWORD* sizeOut) {
    WCHAR name[MAX_PATH];
    DWORD index = 0, size[2] = {};
    POINT origin{};
    // The order matters: the name and index from the first call feed the other two. The origin
    // check opens the file a second time, and its point is dropped, since only its validity
    // counts.
    if (!InrIdName(u"%sbu%04d.vyk", imageId, name, &index) ||
        FAILED(GetVykDataImageSize(name, index, size)) ||
        (checkOrigin && FAILED(GetVykImageOrigin(&origin, name, index, nullptr, 0)))) {
        Log(SRC_LOC, LOG_ERROR, u"error : id=%u", imageId);
        return false;
    }
    if (sizeOut) std::copy(size, size + 2, sizeOut);
    return true;
}

namespace {

// Checks the 14 bytes of an origin record and takes its point.
HRESULT InrTakeOrigin(const BYTE (&record)[kOriginBytes], WORD crc, POINT* out) {
    // The checksum has run over the whole record, its own two stored bytes included, which leaves
    // 0 for an intact record. The tag is compared over four characters because no terminator
    // follows it.
    if (std::char_traits<char>::compare(reinterpret_cast<const char*>(record), "ORGN", 4) != 0 || crc != 0) {
        return LogHr(HR_IMAGE_CORRUPT, SRC_LOC, LOG_ERROR, u"error : origin");
    }
    // The cast keeps the sign, so coordinates may be negative: F6 FF FF FF is -10. The output is
    // not touched when the check above fails.
    out->x = static_cast<LONG>(Le32(record + 4));
    out->y = static_cast<LONG>(Le32(record + 8));
    return S_OK;
}

}  // namespace

// Reads the origin point from the last 14 bytes of the image's picture data in the container. The
// handle's position is not put back.
HRESULT ReadVykImageOrigin(POINT* out, HANDLE file, const WCHAR* name, DWORD index, const void* keyMaterial,
                           DWORD keyLength) {
    if (!out || !name || !IsValidFileHandle(file)) return LogAndPass(SRC_LOC, E_INVALIDARG);
    BYTE buffer[VYK_KEY_MATERIAL_MAX];
    InrChooseKey(name, keyMaterial, keyLength, buffer);
    CPim004Loader loader;
    HRESULT hr = Pim004OpenContainer(&loader, SPim004Open{file, keyMaterial, keyLength});
    if (FAILED(hr)) return hr;
    SPim004ImageInfo info{};
    info.size = sizeof info;
    if (DWORD e = loader.GetImageInfo(index, &info)) return InrMapped(SRC_LOC, e);
    // Without this the subtraction below would wrap for a shorter block and seek far outside it.
    if (info.layout.pictureLength < kOriginBytes)
        return LogHr(HR_IMAGE_CORRUPT, SRC_LOC, LOG_ERROR, u"error : origin");
    // Picture data at 1000 with a length of 500 puts the record at 1486.
    if (DWORD e =
            loader.SeekAbsolute(info.layout.picturePosition + info.layout.pictureLength - kOriginBytes)) {
        return InrMapped(SRC_LOC, e);
    }
    BYTE record[kOriginBytes];
    WORD crc = Crc16Init();
    // The reads follow one another in the file, so the table must stay in record order. One
    // checksum is carried through all four of them.
    for (const auto& [at, length] : kOriginFields) {
        if (DWORD e = loader.ReadScrambled(record + at, length, nullptr, &crc)) return InrMapped(SRC_LOC, e);
    }
    return InrTakeOrigin(record, crc, out);
}

// Opens a file of the data folder and reads the origin from it. The key is settled here from the
// plain name, before the handle version is called.
HRESULT GetVykImageOrigin(POINT* out, const WCHAR* name, DWORD index, const void* keyMaterial,
                          DWORD keyLength) {
    if (!out || !name) return LogAndPass(SRC_LOC, E_INVALIDARG);
    WCHAR path[MAX_PATH];
    HRESULT hr = InrDataPath(path, name);
    if (FAILED(hr)) return hr;
    HANDLE file = INVALID_HANDLE_VALUE;
    hr = InrOpenRead(&file, path);
    if (FAILED(hr)) return hr;
    CFileCloser closer(file);
    BYTE buffer[VYK_KEY_MATERIAL_MAX];
    InrChooseKey(name, keyMaterial, keyLength, buffer);
    return ReadVykImageOrigin(out, file, name, index, keyMaterial, keyLength);
}

// Takes the record from the end of a file directly, without a container or a key, so plain ReadCrc
// replaces the scrambled read. The record's layout and check are the same.
HRESULT ReadVykOriginRecord(POINT* out, IRFile* file) {
    if (!out || !file) return LogAndPass(SRC_LOC, E_INVALIDARG);
    DWORD size = 0;
    HRESULT hr = file->GetSize32(&size);
    if (FAILED(hr)) return hr;
    if (size < kOriginBytes) return LogHr(HR_IMAGE_CORRUPT, SRC_LOC, LOG_ERROR, u"error : origin");
    // A file of 114 bytes is read from position 100. The size test before it keeps the subtraction
    // from wrapping.
    hr = file->SeekTo(size - kOriginBytes, FILE_BEGIN);
    if (FAILED(hr)) return hr;
    BYTE record[kOriginBytes];
    WORD crc = Crc16Init();
    for (const auto& [at, length] : kOriginFields) {
        hr = file->ReadCrc(record + at, length, &crc);
        if (FAILED(hr)) return hr;
    }
    return InrTakeOrigin(record, crc, out);
}

namespace {

// Whether the stored name, or its file part without wholeName, equals the text ignoring case.
bool InrNameMatches(const WCHAR* stored, const WCHAR* text, bool wholeName) {
    // Only the stored name is cut down to its file part. The text is compared as given, so without
    // wholeName it should carry no folder.
    const WCHAR* compared = wholeName ? stored : GetFileNamePartConst(stored);
    // The -1 lengths mean that both texts end at their terminator. A comparison that fails is not
    // CSTR_EQUAL either and so counts as no match.
    return CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, text, -1, compared, -1) == CSTR_EQUAL;
}

// The name numbered by the picture's ordinal, empty when the image has none.
DWORD InrReadName(IPim004Loader* loader, DWORD index, const SPim004ImageInfo& info, WCHAR* buffer,
                  DWORD chars) {
    // Clears one character more than chars, so the buffer must be that long. An image without a
    // name then answers PIM_OK with an empty text, which the callers test for.
    std::fill(buffer, buffer + chars + 1, u'\0');
    const INT ordinal = info.layout.pictureOrdinal;
    // The sign is tested first, because a negative ordinal cast to DWORD would be a very large
    // number.
    if (ordinal < 0 || static_cast<DWORD>(ordinal) >= info.layout.nameCount) return PIM_OK;
    return loader->ReadImageName(index, static_cast<DWORD>(ordinal), buffer, chars);
}

}  // namespace

// Looks for the first image whose stored name matches text; name is only the source of a missing
// key. The output is written only on a match. The handle's position is left wherever the search
// ended.
HRESULT FindVykImageIndex(DWORD* index, HANDLE file, const WCHAR* name, const WCHAR* text, bool wholeName,
                          const void* keyMaterial, DWORD keyLength) {
    if (!index || !text || !name || !IsValidFileHandle(file)) return LogAndPass(SRC_LOC, E_INVALIDARG);
    BYTE buffer[VYK_KEY_MATERIAL_MAX];
    InrChooseKey(name, keyMaterial, keyLength, buffer);
    CPim004Loader loader;
    HRESULT hr = Pim004OpenContainer(&loader, SPim004Open{file, keyMaterial, keyLength});
    if (FAILED(hr)) return hr;
    const DWORD count = loader.GetImageCount();
    for (DWORD i = 0; i < count; ++i) {
        SPim004ImageInfo info{};
        info.size = sizeof info;
        if (DWORD e = loader.GetImageInfo(i, &info)) return InrMapped(SRC_LOC, e);
        // An image without a picture ordinal has no name to compare, and the search passes over
        // it.
        if (info.layout.pictureOrdinal == -1) continue;
        WCHAR stored[kFindNameChars + 1];
        if (DWORD e = InrReadName(&loader, i, info, stored, kFindNameChars)) return InrMapped(SRC_LOC, e);
        // An unnamed image never matches, even when the text is empty too.
        if (stored[0] && InrNameMatches(stored, text, wholeName)) {
            *index = i;
            return S_OK;
        }
    }
    return HR_NOT_FOUND;
}

// Lists every image of a container with its index, size and name, without decoding any. The
// earlier list is dropped once the arguments are accepted, so a container that does not open
// leaves an empty one.
HRESULT C4ykContentsInfo::Load(HANDLE file, const WCHAR* name, const void* keyMaterial, DWORD keyLength) {
    if (!name || !IsValidFileHandle(file)) return LogAndPass(SRC_LOC, E_INVALIDARG);
    m_pEntries.reset();
    m_Count = 0;
    BYTE buffer[VYK_KEY_MATERIAL_MAX];
    InrChooseKey(name, keyMaterial, keyLength, buffer);
    CPim004Loader loader;
    HRESULT hr = Pim004OpenContainer(&loader, SPim004Open{file, keyMaterial, keyLength});
    if (FAILED(hr)) return hr;
    const DWORD count = loader.GetImageCount();
    if (!loader.IsOpen() || count == 0) return LogAndPass(SRC_LOC, HR_IMAGE_CORRUPT);
    // The container's index held four bytes for every image, so count is bounded by the file.
    m_pEntries.reset(new (std::nothrow) S4ykContentsEntry[count]);
    if (!m_pEntries) return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    // Set only once the table exists, so a count above 0 always has entries behind it, which
    // IndexOf relies on.
    m_Count = count;
    for (DWORD i = 0; i < count; ++i) {
        SPim004ImageInfo info{};
        info.size = sizeof info;
        if (DWORD e = loader.GetImageInfo(i, &info)) return InrMapped(SRC_LOC, e);
        S4ykContentsEntry& entry = m_pEntries[i];
        entry.index = i;
        entry.width = info.picture.width;
        entry.height = info.picture.height;
        WCHAR stored[VYK_MAX_NAME_BYTES + 1];
        if (DWORD e = InrReadName(&loader, i, info, stored, VYK_MAX_NAME_BYTES)) return InrMapped(SRC_LOC, e);
        entry.name = stored;
    }
    return S_OK;
}

// Searches in container order, and the first match wins. Unnamed entries are passed over.
// 0xFFFFFFFF stands for no match, which is not logged; only a null name is.
DWORD C4ykContentsInfo::IndexOf(const WCHAR* name, bool wholeName) const {
    if (!name) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return 0xFFFFFFFFu;
    }
    for (DWORD i = 0; i < m_Count; ++i) {
        if (!m_pEntries[i].name.empty() && InrNameMatches(m_pEntries[i].name.c_str(), name, wholeName))
            return i;
    }
    return 0xFFFFFFFFu;
}

// The result points into the table and is valid until the next Load or the end of this object.
const S4ykContentsEntry* C4ykContentsInfo::Find(const WCHAR* name, bool wholeName) const {
    const DWORD i = IndexOf(name, wholeName);
    return i == 0xFFFFFFFFu ? nullptr : &m_pEntries[i];
}

CSTextureArray::~CSTextureArray() {
    Release();
}

// Destroys the textures, so pointers taken from GetAt are invalid afterwards.
void CSTextureArray::Release() {
    m_pTextures.reset();
    m_Count = 0;
}

// Makes count empty textures in place of the old ones. A count of 0 is refused before anything is
// released; when memory runs out, the old ones are already gone.
HRESULT CSTextureArray::Allocate(DWORD count) {
    if (count == 0) return LogAndPass(SRC_LOC, E_INVALIDARG);
    Release();
    m_pTextures.reset(new (std::nothrow) CSTexture[count]);
    if (!m_pTextures) return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    m_Count = count;
    return S_OK;
}

// The texture remains the array's; null, with a log entry, for an index out of range.
CSTexture* CSTextureArray::GetAt(DWORD index) {
    if (index >= m_Count) {
        Log(SRC_LOC, LOG_ERROR, u"error : index=%u, count=%u", index, m_Count);
        return nullptr;
    }
    return &m_pTextures[index];
}

// Decodes image index into the texture of the same index, so the array must have been allocated
// for the container. Unlike InrDecodeInto it always makes a new texture.
HRESULT CSTextureArray::LoadImageAt(IPim004Loader* loader, DWORD index, DecodeCancelCallback cancel,
                                    void* user) {
    CSTexture* texture = GetAt(index);
    if (!loader || !texture) return LogAndPass(SRC_LOC, E_INVALIDARG);
    SPim004ImageInfo info{};
    info.size = sizeof info;
    if (DWORD e = loader->GetImageInfo(index, &info)) return InrMapped(SRC_LOC, e);
    const DWORD width = info.picture.width, height = info.picture.height;
    const DWORD size = VykTextureSize(width, height);
    if (!size) return LogHr(HR_IMAGE_INVALID_DATA, SRC_LOC, LOG_ERROR, u"error : w=%u, h=%u", width, height);
    HRESULT hr = texture->CreateSystemMemory(&g_Graphics, size, 0);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    SPixelFormat layout{};
    void* bits = nullptr;
    INT pitch = 0;
    if (!GetFormatMasks(texture->GetFormat(), &layout)) {
        hr = LogAndPass(SRC_LOC, E_FAIL);
    } else if (SUCCEEDED(hr = texture->LockRect(0, nullptr, D3DLOCK_NOSYSLOCK, &bits, &pitch))) {
        const DWORD masks[4] = {layout.redMask, layout.greenMask, layout.blueMask, layout.alphaMask};
        // The target is the whole square and not just the picture's rectangle, matching the lock
        // of the full level above.
        SImageTarget target = MakeImageTarget(bits, pitch, size, size, SINK_PACKED, layout.bytes, masks);
        const DWORD e = loader->DecodeImageWithAlpha(index, &target, 1, cancel, user);
        // Unlocked before the result is judged, since the release below must not meet a locked
        // texture.
        texture->UnlockRect(0);
        if (e == PIM_ERR_CANCELLED) {
            hr = LogHr(HR_IMAGE_CANCELLED, SRC_LOC, LOG_CANCEL, u"cancel");
        } else if (e) {
            hr = InrMapped(SRC_LOC, e);
        }
    }
    // Reached by every failure after the creation, a cancel included, so a slot is either filled
    // or empty.
    if (FAILED(hr)) texture->Release();
    return hr;
}

// Replaces the array with one texture for each image of the container, in container order. It is
// all or nothing: one failed or cancelled image empties the array again.
HRESULT CSTextureArray::LoadFromHandle(HANDLE file, const WCHAR* name, DecodeCancelCallback cancel,
                                       void* user) {
    if (!name || !IsValidFileHandle(file)) return LogAndPass(SRC_LOC, E_INVALIDARG);
    Release();
    BYTE key[VYK_KEY_MATERIAL_MAX];
    const DWORD keyLength = Pim004KeyFromFileName(name, key);
    CPim004Loader loader;
    HRESULT hr = Pim004OpenContainer(&loader, SPim004Open{file, key, keyLength});
    if (FAILED(hr)) return hr;
    const DWORD count = loader.GetImageCount();
    // A container without images is a success here and leaves the array empty. The test has to
    // come before Allocate, which refuses a count of 0.
    if (!loader.IsOpen() || count == 0) return S_OK;
    hr = Allocate(count);
    // Allocate's result is tested by the loop condition as well, so a failed allocation loads
    // nothing and ends in the clean-up below.
    for (DWORD i = 0; SUCCEEDED(hr) && i < count; ++i)
        hr = LoadImageAt(&loader, i, cancel, user);
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"error : %s", name);
        Release();
    }
    return hr;
}

HRESULT CSTextureArray::LoadFromFile(IRFile* file, const WCHAR* name, DecodeCancelCallback cancel,
                                     void* user) {
    if (!file || !name) return LogAndPass(SRC_LOC, E_INVALIDARG);
    return LoadFromHandle(file->GetFileHandle(), name, cancel, user);
}

// Reads the mosaic block of an image in an open container. S_FALSE, with the area emptied, means
// the image has none. On the failures before the final hand-over the area keeps its contents.
HRESULT LoadMosaicFromVyk(IPim004Loader* loader, DWORD index, CEsMosaicArea* area) {
    if (!loader || !area) return LogAndPass(SRC_LOC, E_INVALIDARG);
    SPim004ImageInfo info{};
    info.size = sizeof info;
    if (DWORD e = loader->GetImageInfo(index, &info)) return InrMapped(SRC_LOC, e);
    const DWORD length = info.layout.mosaicLength;
    if (length == 0) {
        area->RemoveAll();
        return S_FALSE;
    }
    if (length > kMosaicBlockLimit)
        return LogHr(HR_IMAGE_CORRUPT, SRC_LOC, LOG_ERROR, u"error : size=%u", length);
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[length]);
    if (!block) return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    if (DWORD e = loader->ReadMosaicData(index, block.get(), length)) return InrMapped(SRC_LOC, e);
    CMosaicArea mosaic;
    // The block is parsed into a local area first, so the caller's area changes only after every
    // shape has passed.
    if (DWORD e = mosaic.LoadFromMemory(block.get(), length)) {
        return LogHr(HR_IMAGE_CORRUPT, SRC_LOC, LOG_ERROR, u"error : mosaic=%u, index=%u, size=%u", e, index,
                     length);
    }
    // Only kind 0 is supported. A single other shape rejects the whole block, and the user is told
    // in a message box, which appears on the loading thread, the worker included.
    for (const CMosaicArea::SShape& shape : mosaic.Shapes()) {
        if (shape.kind != 0) {
            LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, APP_TITLE,
                      u"モザイク情報にサポートしない形状が含まれています。: index=%u  size=%u\n", index,
                      length);
            return LogAndPass(SRC_LOC, HR_IMAGE_CORRUPT);
        }
    }
    // A result other than 0 is a failure here.
    if (area->SetFromMosaic(&mosaic, nullptr)) return LogAndPass(SRC_LOC, E_FAIL);
    return S_OK;
}

// Opens the container on the handle and reads one mosaic. The key goes on as given, with none
// derived; LoadMosaicFromVykFile settles it before calling.
HRESULT LoadMosaicFromVykHandle(HANDLE file, DWORD index, const void* keyMaterial, DWORD keyLength,
                                CEsMosaicArea* area) {
    if (!area) return LogAndPass(SRC_LOC, E_INVALIDARG);
    CPim004Loader loader;
    SPim004Open open{file, keyMaterial, keyLength};
    open.checkHeader = true;
    const HRESULT hr = Pim004OpenContainer(&loader, open);
    if (FAILED(hr)) return hr;
    return LoadMosaicFromVyk(&loader, index, area);
}

// Takes a complete path, unlike the functions that join a name to the data folder.
HRESULT LoadMosaicFromVykFile(const WCHAR* path, DWORD index, const void* keyMaterial, DWORD keyLength,
                              CEsMosaicArea* area) {
    if (!area || !path) return LogAndPass(SRC_LOC, E_INVALIDARG);
    HANDLE file = INVALID_HANDLE_VALUE;
    HRESULT hr = InrOpenRead(&file, path);
    if (FAILED(hr)) return hr;
    CFileCloser closer(file);
    BYTE buffer[VYK_KEY_MATERIAL_MAX];
    InrChooseKey(path, keyMaterial, keyLength, buffer);
    return LoadMosaicFromVykHandle(file, index, keyMaterial, keyLength, area);
}

// Finds a picture by its stored name in a container that is itself an entry of an archive, and
// draws it at x, y. The texture must exist already and have room for the picture there.
HRESULT LoadNamedEntryImage(CSTexture* texture, const WCHAR* archive, const WCHAR* entry, const WCHAR* name, INT x,
                            INT y) {
    if (!texture || !archive || !entry || !name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, archive, entry);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s in %s : hr=0x%08x", entry, archive, hr);
    // The container is read twice through one handle, first for the search and then for the load,
    // so its start is noted before the search moves the position.
    LONGLONG start = 0;
    hr = file.Tell(&start);
    DWORD index = 0;
    // The entry's name supplies the key, here and in the load below. The picture's name is
    // compared with the file part of the stored names only.
    if (SUCCEEDED(hr)) hr = FindVykImageIndex(&index, file.GetHandle(), entry, name, false, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : \"%s\" in %s : hr=0x%08x", name, entry, hr);
    hr = file.Seek(&start, FILE_BEGIN);
    DWORD size[2] = {};
    // With create false the format of 0 has no effect. The picture's size is required by nobody
    // here and is dropped.
    if (SUCCEEDED(hr)) hr = LoadVykImageToTexture(texture, size, file.GetHandle(), index, false, x, y, 0, entry, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : \"%s\" of %s : hr=0x%08x", name, entry, hr);
    return S_OK;
}
