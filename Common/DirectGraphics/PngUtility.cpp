/*
 * Decodes PNG files into surfaces and textures, writes a surface out as PNG, and runs a job that
 * loads a queued list of archive entries into textures. Both kinds of load go through InrLoadPng,
 * which reaches its target only through a table of functions. It reads the header first, because
 * the picture's size decides how the target is made or checked, and only then locks and decodes.
 * Cancelling is kept apart from failure by its own result code, up to the job's return value. The
 * job's requests are added first and then worked through in order by Run.
 */
#include "Common/DirectGraphics/PngUtility.h"

#include <algorithm>
#include <exception>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsHelpers.h"
#include "Common/DirectGraphics/Surface.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"
#include "Lib/user/vyk/PngWriter.h"
#include "Platform/win/CodePage.h"

namespace {

constexpr HRESULT HR_INSUFFICIENT_BUFFER = MakeHr(0x8007007A);

// What the surface and texture loads differ in.
struct SPngTargetOps {
    // Makes the target anew when its size or format is not the one the picture needs.
    HRESULT (*prepare)(void* target, DWORD width, DWORD height, INT format);
    // Without create: whether the picture fits.
    bool (*fits)(void* target, DWORD width, DWORD height);
    // Asked only after prepare or fits, since prepare may have made the target anew in another
    // format.
    D3DFORMAT (*format)(void* target);
    // Also hands back the target's own size in pixels, which may be larger than the picture.
    HRESULT (*lock)(void* target, void** bits, INT* pitch, DWORD* width, DWORD* height);
    void (*unlock)(void* target);
    void (*release)(void* target);
};

HRESULT InrPosition(HANDLE file, LONG* start) {
    // INVALID_SET_FILE_POINTER can also be the low half of a real position; only the last error
    // tells the two apart, so it is cleared beforehand.
    SetLastError(ERROR_SUCCESS);
    const DWORD at = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
    if (at == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
        return LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"error");
    }
    *start = static_cast<LONG>(at);
    return S_OK;
}

// The order is fixed: note the start, read the header, ready the target, lock, decode, unlock.
// With create the target is made to suit the picture and released if locking or decoding fails;
// without it the picture must fit into what is there.
HRESULT InrLoadPng(const SPngTargetOps& ops, void* target, DWORD* sizeOut, HANDLE file, INT format,
                   bool create, IPngLoader* loader, DecodeCancelCallback cancel, void* user) {
    if (!target) return LogAndPass(SRC_LOC, E_INVALIDARG);
    CPngLoader own;
    // A caller may bring its own loader; otherwise a local one lives for this call.
    if (!loader) loader = &own;
    SPngFileStream stream{file, 0};
    // The picture starts at the handle's current position, not at the beginning of the file, so a
    // picture inside a larger file can be loaded.
    HRESULT hr = InrPosition(file, &stream.start);
    if (FAILED(hr)) return hr;
    DWORD e = loader->Init(PngFileRead, PngFileRewind, 0, 0, &stream);
    if (!e) e = loader->ReadHeader();
    if (e) return LogHr(Pim004ErrorToHResult(e), SRC_LOC, LOG_ERROR, u"error : gr=%u", e);
    const DWORD width = loader->GetWidth(), height = loader->GetHeight();
    if (create) {
        hr = ops.prepare(target, width, height, format);
        if (FAILED(hr)) return hr;
    } else if (!ops.fits(target, width, height)) {
        // A smaller picture is accepted; only one wider or higher than the target is refused.
        return LogHr(HR_IMAGE_INVALID_DATA, SRC_LOC, LOG_ERROR, u"error : w=%u, h=%u", width, height);
    }
    SPixelFormat layout{};
    if (!GetFormatMasks(ops.format(target), &layout)) {
        ops.release(target);
        return LogAndPass(SRC_LOC, E_FAIL);
    }
    // Filled in before decoding, so the caller's size is set even when the decode then fails or is
    // cancelled.
    if (sizeOut) {
        sizeOut[0] = width;
        sizeOut[1] = height;
    }
    void* bits = nullptr;
    INT pitch = 0;
    DWORD targetWidth = 0, targetHeight = 0;
    hr = ops.lock(target, &bits, &pitch, &targetWidth, &targetHeight);
    // No return here: hr carries the failure to the clean-up for created targets below.
    if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
    } else {
        const DWORD masks[4] = {layout.redMask, layout.greenMask, layout.blueMask, layout.alphaMask};
        // Described with the target's size rather than the picture's, as the pitch and the memory
        // belong to the target.
        SDecodeTarget decode =
            MakeDecodeTarget(bits, pitch, targetWidth, targetHeight, DECODE_KIND_PIXELS, layout.bytes, masks);
        e = loader->DecodeToTargets(&decode, 1, cancel, user);
        // Unlocked before the result is looked at, so success, failure and cancel all pass through
        // it.
        ops.unlock(target);
        if (e == PIM_ERR_CANCELLED) {
            hr = LogHr(HR_IMAGE_CANCELLED, SRC_LOC, LOG_CANCEL, u"cancel");
        } else if (e) {
            hr = LogHr(Pim004ErrorToHResult(e), SRC_LOC, LOG_ERROR, u"error : gr=%u", e);
        }
    }
    // Only with create is a half-filled target thrown away; otherwise the caller keeps its object,
    // possibly with part of the picture in it.
    if (create && FAILED(hr)) {
        ops.release(target);
        Log(SRC_LOC, hr == HR_IMAGE_CANCELLED ? LOG_CANCEL : LOG_ERROR,
            hr == HR_IMAGE_CANCELLED ? u"cancel" : u"error");
    }
    return hr;
}

// The cast holds only because kSurfaceOps is paired with a CSurface pointer in LoadPngToSurface;
// the texture table needs a CSTexture pointer in the same way.
CSurface* AsSurface(void* target) {
    return static_cast<CSurface*>(target);
}
CSTexture* AsTexture(void* target) {
    return static_cast<CSTexture*>(target);
}

const SPngTargetOps kSurfaceOps = {
    [](void* t, DWORD w, DWORD h, INT format) -> HRESULT {
        // The device refuses surfaces above its texture limit; an outsized header is refused here.
        if (!VykTextureSize(w, h))
            return LogHr(HR_IMAGE_INVALID_DATA, SRC_LOC, LOG_ERROR, u"error : w=%u, h=%u", w, h);
        CSurface* s = AsSurface(t);
        // A surface that already matches is used again, not made anew. The requested format is
        // resolved first, because the surface reports its real format and not the number asked
        // for.
        if (s->GetSurface() && s->GetWidth() == w && s->GetHeight() == h &&
            s->GetFormat() == g_Graphics.ResolveSurfaceFormat(format)) {
            return S_OK;
        }
        // A surface gets the picture's exact size, unlike a texture.
        return s->CreateSystemMemory(&g_Graphics, w, h, format);
    },
    [](void* t, DWORD w, DWORD h) { return w <= AsSurface(t)->GetWidth() && h <= AsSurface(t)->GetHeight(); },
    [](void* t) { return AsSurface(t)->GetFormat(); },
    [](void* t, void** bits, INT* pitch, DWORD* w, DWORD* h) {
        *w = AsSurface(t)->GetWidth();
        *h = AsSurface(t)->GetHeight();
        return AsSurface(t)->LockRect(nullptr, 0, bits, pitch);
    },
    [](void* t) { AsSurface(t)->UnlockRect(); },
    [](void* t) { AsSurface(t)->Release(); },
};

// Textures are square here: one side length serves as width and height, so the picture may cover
// only part of the texture.
const SPngTargetOps kTextureOps = {
    [](void* t, DWORD w, DWORD h, INT format) -> HRESULT {
        // 0 means that no texture size is available for this picture, and the load is refused
        // before anything is created.
        const DWORD size = VykTextureSize(w, h);
        if (!size) return LogHr(HR_IMAGE_INVALID_DATA, SRC_LOC, LOG_ERROR, u"error : w=%u, h=%u", w, h);
        CSTexture* texture = AsTexture(t);
        // The side length is compared, not the picture's size, so pictures of different sizes can
        // share one texture if they need the same side.
        if (texture->GetTexture() && texture->GetSize() == size &&
            texture->GetFormat() == g_Graphics.ResolveTextureFormat(format)) {
            return S_OK;
        }
        return texture->CreateSystemMemory(&g_Graphics, size, format);
    },
    [](void* t, DWORD w, DWORD h) { return w <= AsTexture(t)->GetSize() && h <= AsTexture(t)->GetSize(); },
    [](void* t) { return AsTexture(t)->GetFormat(); },
    [](void* t, void** bits, INT* pitch, DWORD* w, DWORD* h) {
        *w = *h = AsTexture(t)->GetSize();
        return AsTexture(t)->LockRect(0, nullptr, 0, bits, pitch);
    },
    [](void* t) { AsTexture(t)->UnlockRect(0); },
    [](void* t) { AsTexture(t)->Release(); },
};

// What both callbacks of the PNG writer are handed.
struct SPngWriteContext {
    // Used by PngFileWrite; the pixel source below goes to ReadSurfacePixel.
    HANDLE file;
    SSurfacePixelSource source;
};

// PngFileWrite hands its data straight to WriteFile and holds nothing back, so there is nothing to
// flush; 0 reports success.
DWORD InrNoFlush(void*) {
    return 0;
}

}  // namespace

HRESULT LoadPngToSurface(CSurface* surface, DWORD* sizeOut, HANDLE file, INT format, bool create,
                         IPngLoader* loader, DecodeCancelCallback cancel, void* user) {
    return InrLoadPng(kSurfaceOps, surface, sizeOut, file, format, create, loader, cancel, user);
}

HRESULT LoadPngToSurfaceChecked(CSurface* surface, DWORD* sizeOut, HANDLE file, const WCHAR* /*name*/,
                                INT format, bool create, DecodeCancelCallback cancel, void* user) {
    // The null loader makes InrLoadPng use its own.
    const HRESULT hr = LoadPngToSurface(surface, sizeOut, file, format, create, nullptr, cancel, user);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

HRESULT LoadPngToTexture(CSTexture* texture, DWORD* sizeOut, HANDLE file, INT format, bool create,
                         IPngLoader* loader, DecodeCancelCallback cancel, void* user) {
    return InrLoadPng(kTextureOps, texture, sizeOut, file, format, create, loader, cancel, user);
}

HRESULT LoadPngToTextureChecked(CSTexture* texture, DWORD* sizeOut, HANDLE file, const WCHAR* /*name*/,
                                INT format, bool create, DecodeCancelCallback cancel, void* user) {
    const HRESULT hr = LoadPngToTexture(texture, sizeOut, file, format, create, nullptr, cancel, user);
    // Cancelling is the user's choice and goes to the log as such, not as an error.
    if (hr == HR_IMAGE_CANCELLED) {
        Log(SRC_LOC, LOG_CANCEL, u"cancel");
    } else if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
    }
    return hr;
}

DWORD PngFileWrite(const void* data, DWORD length, DWORD /*mode*/, void* context) {
    // Works only with the context that WriteSurfaceAsPng passes to the writer's Init.
    const auto* c = static_cast<const SPngWriteContext*>(context);
    DWORD written = 0;
    // A write that succeeds but stores fewer bytes than asked counts as a failure too, as the file
    // would lack data.
    if (!WriteFile(c->file, data, length, &written, nullptr) || written != length) {
        LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"error");
        return PIM_ERR_WRITE;
    }
    return PIM_OK;
}

HRESULT WriteSurfaceAsPng(HANDLE file, CSurface* surface, const RECT* rect) {
    if (!file || file == INVALID_HANDLE_VALUE || !surface) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const LONG width = static_cast<LONG>(surface->GetWidth()),
               height = static_cast<LONG>(surface->GetHeight());
    RECT area{0, 0, width, height};
    if (rect) {
        // Clipped to the surface, since pixels outside it have no memory to read. A rectangle with
        // nothing left is an error here, while FillSurfaceRect treats it as success.
        area = RECT{std::max<LONG>(rect->left, 0), std::max<LONG>(rect->top, 0), std::min(rect->right, width),
                    std::min(rect->bottom, height)};
        if (area.left >= area.right || area.top >= area.bottom)
            return LogAndPass(SRC_LOC, HR_IMAGE_INVALID_DATA);
    }
    SPixelFormat layout{};
    if (!GetFormatMasks(surface->GetFormat(), &layout)) return LogAndPass(SRC_LOC, HR_IMAGE_INVALID_DATA);
    SPngWriteContext context{file, {}};
    SSurfacePixelSource& source = context.source;
    source.bytesPerPixel = layout.bytes;
    const DWORD masks[4] = {layout.redMask, layout.greenMask, layout.blueMask, layout.alphaMask};
    for (int c = 0; c < 4; ++c) {
        source.mask[c] = masks[c];
        // Reading a pixel reverses packing it, so the right shift is stored as up and the left
        // shift as down. Mask 0xF800 gives up 3 and down 11: 0xC800 goes down to 25 and up to 200.
        MaskToShifts(masks[c], layout.bytes, &source.up[c], &source.down[c], nullptr);
    }
    IPngWriter* writer = nullptr;
    DWORD e = CreatePngWriter(PIM_INTERFACE_VERSION, &writer);
    if (e) return LogHr(Pim004ErrorToHResult(e), SRC_LOC, LOG_ERROR, u"error : gr=%u", e);
    e = writer->Init(PngFileWrite, InrNoFlush, 0, 0, &context);
    if (e) {
        // From its creation on, the writer has to be destroyed on each way out.
        DestroyCodecObject(writer);
        return LogHr(Pim004ErrorToHResult(e), SRC_LOC, LOG_ERROR, u"error : gr=%u", e);
    }
    void* bits = nullptr;
    INT pitch = 0;
    // The whole surface is locked even for a part, because the area's coordinates count from the
    // surface's top left corner.
    HRESULT hr = surface->LockRect(nullptr, 0, &bits, &pitch);
    if (FAILED(hr)) {
        DestroyCodecObject(writer);
        return LogDxAndPass(SRC_LOC, hr);
    }
    source.bits = static_cast<const BYTE*>(bits);
    source.pitch = pitch;
    // Reads the locked pixels through the source, so the bits and pitch must be set before this
    // call and the unlock must come after it.
    e = writer->Write(&area, ReadSurfacePixel, &context.source, 6);
    // Otherwise hr still holds the success of the lock and is returned as it is.
    if (e) hr = LogHr(Pim004ErrorToHResult(e), SRC_LOC, LOG_ERROR, u"error : gr=%u", e);
    surface->UnlockRect();
    DestroyCodecObject(writer);
    return hr;
}

// Copies both names, so the caller's strings may go away at once. The texture and sizeOut are kept
// as pointers and must stay valid until the job has run.
HRESULT CThreadJob_LoadPngSetForSTexture::AddRequest(const WCHAR* archiveName, const WCHAR* entryName,
                                                     CSTexture* texture, DWORD* sizeOut, bool create) {
    if (!archiveName || !entryName || !texture || !*archiveName || !*entryName)
        return LogAndPass(SRC_LOC, E_INVALIDARG);
    // Zero-filled, which also ends the copied names: only their characters are copied below, not
    // the terminator.
    SPngSetRequest request{};
    for (const auto& [from, to] :
         {std::pair{archiveName, request.archiveName}, {entryName, request.entryName}}) {
        const size_t length = std::char_traits<WCHAR>::length(from);
        // Refused rather than cut short, since a shortened name would point to another entry.
        if (length > MAX_PATH) return LogHr(HR_INSUFFICIENT_BUFFER, SRC_LOC, LOG_ERROR, u"error : %s", from);
        std::copy(from, from + length, to);
    }
    request.texture = texture;
    request.sizeOut = sizeOut;
    request.create = create;
    // Growing the list can throw; the exception is turned into E_FAIL and goes no further.
    try {
        m_Requests.push_back(request);
    } catch (const std::exception& e) {
        Log(SRC_LOC, LOG_ERROR, u"%s", Platform::Utf8ToUtf16(e.what()).c_str());
        return E_FAIL;
    }
    return S_OK;
}

// An entry that can't be opened or decoded is logged and the rest are still tried, while a cancel
// ends the loop at once. Textures loaded before that keep their pictures.
HRESULT CThreadJob_LoadPngSetForSTexture::InrRun() {
    bool failed = false;
    for (SPngSetRequest& request : m_Requests) {
        // Looked at before each entry; the same flag also goes to the decoder, so a long picture
        // can be stopped midway.
        if (IsCancelFlagSet(&m_Cancel)) return LogHr(HR_IMAGE_CANCELLED, SRC_LOC, LOG_CANCEL, u"cancel");
        CPartialFile window;
        HRESULT hr = OpenDataEntry(&window, request.archiveName, request.entryName);
        if (FAILED(hr)) {
            Log(SRC_LOC, LOG_ERROR, u"hr=0x%08x : ファイル \"%s\" が存在していません。",
                static_cast<DWORD>(hr), request.entryName);
            failed = true;
            continue;
        }
        // The handle goes in as OpenDataEntry left it, and decoding starts at its current
        // position.
        hr = LoadPngToTextureChecked(request.texture, request.sizeOut, window.GetFileHandle(),
                                     request.entryName, 0, request.create, IsCancelFlagSet,
                                     &m_Cancel);
        if (hr == HR_IMAGE_CANCELLED) return LogHr(hr, SRC_LOC, LOG_CANCEL, u"cancel");
        if (FAILED(hr)) {
            Log(SRC_LOC, LOG_ERROR, u"hr=0x%08x : ファイル \"%s\" のロードに失敗。", static_cast<DWORD>(hr),
                request.entryName);
            failed = true;
        }
    }
    // One common code for any number of failed entries; which ones failed, and why, is found only
    // in the log.
    if (failed) return LogHr(HR_IMAGE_CORRUPT, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// Turns the HRESULT into one of three job results: success, cancelled or failed.
DWORD CThreadJob_LoadPngSetForSTexture::Run(IThreadJobHandlerInterface* handler) {
    const HRESULT hr = InrRun();
    if (SUCCEEDED(hr)) return TJR_SUCCESS;
    if (hr == HR_IMAGE_CANCELLED) {
        Log(SRC_LOC, LOG_CANCEL, u"cancel");
        return TJR_CANCELLED;
    }
    // Only a failure passes its code to the handler; a cancelled job is told by the return value
    // alone.
    handler->SetValue(static_cast<DWORD>(hr));
    LogDxError(SRC_LOC, hr);
    return TJR_FAILED;
}

HRESULT CThreadJob_LoadPngSetForSTexture::Describe(WCHAR* buffer, int count) {
    if (!buffer || count <= 0) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // Gives the number of queued requests, such as "count=3" after three successful AddRequest
    // calls.
    return FormatString(buffer, static_cast<DWORD>(count), u"count=%u",
                        static_cast<DWORD>(m_Requests.size()));
}
