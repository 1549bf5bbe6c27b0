/*
 * Decodes the images of a skin's container into system textures and shows them through a window's
 * video textures. CSkinImageList::Load fills the image list, CSkinVTextureList::Create makes the
 * video textures, Bind makes image i the source of texture i, and Upload sends them, in that
 * order. After DropPictures the image list is itself the reader of its textures, so pixels given
 * up to save memory come back through ReadPictureAgain. The container name and the archive name
 * are kept for that second read.
 */
#include "Common/WindowControl/SkinImage.h"

#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/Utilitys/DataEntry.h"
#include "Lib/app/Log.h"

namespace AdvWindow {

// ---- CSkinImageList

HRESULT CSkinImageList::Load(CGraphics* graphics, IPim004Loader* loader, HANDLE file, const WCHAR* name,
                             DecodeCancelCallback cancel, void* user) {
    if (!graphics || !name || !IsValidFileHandle(file)) return LogAndPass(SRC_LOC, E_INVALIDARG);
    Clear();
    CPim004Loader own;
    if (!loader) loader = &own;
    BYTE key[VYK_KEY_MATERIAL_MAX];
    const DWORD keyLength = Pim004KeyFromFileName(name, key);
    SPim004Open open{file, key, keyLength};
    open.ownerFailure = HR_IMAGE_CORRUPT;
    open.checkHeader = true;
    HRESULT hr = Pim004OpenContainer(loader, open);
    if (FAILED(hr)) return hr;
    const DWORD count = loader->GetImageCount();
    if (count == 0) {
        hr = LogHr(HR_IMAGE_CORRUPT, SRC_LOC, LOG_ERROR, u"error : %s has no image", name);
    } else {
        hr = m_Textures.Allocate(count);
        for (DWORD i = 0; SUCCEEDED(hr) && i < count; ++i)
            hr = m_Textures.LoadImageAt(loader, i, cancel, user);
    }
    // The loader may belong to the caller, so it is closed after a failed decode as well as after
    // a good one.
    loader->Close();
    if (FAILED(hr)) {
        Clear();
        return hr;
    }
    // The graphics pointer doubles as the mark of a loaded list: it is set once every image has
    // decoded, and GetTexture and DropPictures test it.
    m_pGraphics = graphics;
    m_Name = name;
    return S_OK;
}

void CSkinImageList::DropPictures(const WCHAR* archive) {
    if (!m_pGraphics || !archive) return;
    // Stored before any pixels go, because ReadPictureAgain refuses to work while the archive name
    // is empty.
    m_Archive = archive;
    for (DWORD i = 0; i < m_Textures.GetCount(); ++i) {
        CSTexture* texture = m_Textures.GetAt(i);
        texture->SetReader(this);
        texture->DropPicture();
    }
}

HRESULT CSkinImageList::ReadPictureAgain(CSTexture* texture) {
    DWORD index = 0;
    // A texture is known here by its address alone, and its position in the array is also its
    // image index in the container. With 3 textures, a foreign one ends the search at index 3,
    // which equals the count.
    while (index < m_Textures.GetCount() && m_Textures.GetAt(index) != texture)
        ++index;
    if (index == m_Textures.GetCount() || m_Archive.empty())
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : %s : not a picture of this image set", m_Name.c_str());
    CPartialFile entry;
    HRESULT hr = OpenDataEntry(&entry, m_Archive.c_str(), m_Name.c_str());
    DWORD size[2] = {};
    if (SUCCEEDED(hr))
        hr = LoadVykImageToTexture(texture, size, entry.GetFileHandle(), index, false, 0, 0, 0, m_Name.c_str(),
                                   nullptr, 0);
    entry.Close();
    if (FAILED(hr)) {
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s of %s, image %u, not read again", m_Name.c_str(),
                     m_Archive.c_str(), index);
    }
    return S_OK;
}

HRESULT CSkinImageList::GetTexture(DWORD index, CSTexture** out) {
    if (!out) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (!m_pGraphics) return LogAndPass(SRC_LOC, E_SKIN_IMAGES_NOT_LOADED);
    if (index >= m_Textures.GetCount())
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : index=%u, count=%u", index, GetCount());
    *out = m_Textures.GetAt(index);
    return S_OK;
}

void CSkinImageList::Clear() {
    m_Textures.Release();
    m_pGraphics = nullptr;
    m_Name.clear();
    m_Archive.clear();
}

// ---- CSkinVTextureList

CSkinVTextureList::~CSkinVTextureList() {
    Release();
}

HRESULT CSkinVTextureList::Create(CGraphics* graphics, DWORD count, const UINT* sizes) {
    if (!graphics || count == 0 || !sizes) return LogAndPass(SRC_LOC, E_INVALIDARG);
    Release();
    // The trailing parentheses set every slot to null. If creation fails at index 2 of 5, slots 3
    // and 4 are still null and Release passes over them.
    m_pTextures.reset(new (std::nothrow) CVTexture*[count]());
    if (!m_pTextures) return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    // Set before the loop, because Release needs both the count and the graphics object to give
    // back a half-made set.
    m_pGraphics = graphics;
    m_Count = count;
    for (DWORD i = 0; i < count; ++i) {
        const HRESULT hr = graphics->CreateTexture(&m_pTextures[i], sizes[i], 1, 0, false, u"");
        if (FAILED(hr)) {
            LogHr(hr, SRC_LOC, LOG_ERROR, u"error : index=%u, size=%u", i, sizes[i]);
            Release();
            return hr;
        }
    }
    return S_OK;
}

HRESULT CSkinVTextureList::Bind(CSkinImageList* images) {
    if (!images || images->GetCount() > m_Count) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // Old sources go first: binding 3 images to 5 textures must not leave textures 3 and 4 with
    // sources from an earlier list.
    DetachSources();
    for (DWORD i = 0; i < images->GetCount(); ++i) {
        CSTexture* source = nullptr;
        HRESULT hr = images->GetTexture(i, &source);
        if (SUCCEEDED(hr)) hr = m_pTextures[i] ? m_pTextures[i]->SetSource(source) : E_FAIL;
        if (FAILED(hr)) {
            DetachSources();
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : index=%u", i);
        }
    }
    return S_OK;
}

HRESULT CSkinVTextureList::Upload(bool markAll) {
    // Dropping waits for a second loop, so if texture 2 fails to upload, the sources of 0 and 1
    // have not been told to drop their pixels.
    for (DWORD i = 0; i < m_Count; ++i) {
        const HRESULT hr = m_pTextures[i]->Upload(markAll);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : index=%u", i);
    }
    // Sent: the video textures hold the pictures, and a reset reads them from their file again.
    for (DWORD i = 0; i < m_Count; ++i) {
        if (CSTexture* source = m_pTextures[i]->GetSource()) source->DropPicture();
    }
    return S_OK;
}

HRESULT CSkinVTextureList::RequestTempRelease() {
    // Stops at the first failure; the textures before it have already taken the request.
    for (DWORD i = 0; i < m_Count; ++i) {
        const HRESULT hr = m_pTextures[i]->RequestTempRelease();
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CSkinVTextureList::RestoreTempRelease() {
    for (DWORD i = 0; i < m_Count; ++i) {
        const HRESULT hr = m_pTextures[i]->RestoreTempRelease();
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CSkinVTextureList::GetTexture(DWORD index, CVTexture** out) {
    if (!out) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (!m_pTextures) return LogAndPass(SRC_LOC, E_SKIN_TEXTURES_NOT_CREATED);
    if (index >= m_Count)
        return LogHr(E_SKIN_TEXTURE_INDEX, SRC_LOC, LOG_ERROR, u"error : index=%u, count=%u", index, m_Count);
    if (!m_pTextures[index]) return LogAndPass(SRC_LOC, E_FAIL);
    *out = m_pTextures[index];
    return S_OK;
}

void CSkinVTextureList::DetachSources() {
    for (DWORD i = 0; i < m_Count; ++i) {
        if (m_pTextures[i]) m_pTextures[i]->DetachSource();
    }
}

// The smart pointer frees only the array of pointers, so each texture must go back to the graphics
// object that made it before the array is reset. With nothing created the count is 0 and the null
// graphics pointer is not touched.
void CSkinVTextureList::Release() {
    for (DWORD i = 0; i < m_Count; ++i) {
        if (m_pTextures[i]) m_pGraphics->ReleaseTexture(m_pTextures[i]);
    }
    m_pTextures.reset();
    m_Count = 0;
    m_pGraphics = nullptr;
}

}  // namespace AdvWindow
