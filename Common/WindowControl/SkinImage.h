// The pictures of a skin: an image set (a vyk container of the window archive) decoded into
// system textures, and a window's video textures that show them. A layer or wait icon names an
// image by one index, which is at once its index in the image set and in the window's video
// textures.
#pragma once

#include <memory>
#include <string>

#include "Common/DirectGraphics/Texture.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Platform/win/WinError.h"

class CGraphics;
class CSTexture;
class CVTexture;

namespace AdvWindow {

constexpr HRESULT E_SKIN_IMAGES_NOT_LOADED = MakeHr(0x80040202);
constexpr HRESULT E_SKIN_TEXTURES_NOT_CREATED = MakeHr(0x80040203);
constexpr HRESULT E_SKIN_TEXTURE_INDEX = MakeHr(0x80070103);

class CSkinImageList : public ITextureReader {
public:
    CSkinImageList() = default;
    virtual ~CSkinImageList() = default;
    CSkinImageList(const CSkinImageList&) = delete;
    CSkinImageList& operator=(const CSkinImageList&) = delete;

    // Decodes every image of the container at the handle's position, each into a square
    // texture of the smallest power of two holding it, picture at the top-left. E_INVALIDARG for
    // a null graphics object or name or an invalid handle; 0x8007049C for an owner text that is
    // not the game's or no image; a cancel through the callback 0x800704C7. The name gives the
    // open-time key. A failure leaves the list empty.
    HRESULT Load(CGraphics* graphics, IPim004Loader* loader, HANDLE file, const WCHAR* name,
                 DecodeCancelCallback cancel, void* user);
    // E_INVALIDARG for a null output or an index not below the count; 0x80040202 while empty.
    HRESULT GetTexture(DWORD index, CSTexture** out);
    void Clear();
    DWORD GetCount() const { return m_Textures.GetCount(); }

    // The pictures came from the entry of the loaded name in the data archive: each drops its
    // pixels now, and whenever a window has uploaded it, and is read from there again when needed
    // (a window binding it, a device reset). Nothing changes while the list is empty.
    void DropPictures(const WCHAR* archive);
    HRESULT ReadPictureAgain(CSTexture* texture) override;

private:
    CSTextureArray m_Textures;
    CGraphics* m_pGraphics = nullptr;
    std::u16string m_Name;
    std::u16string m_Archive;
};

class CSkinVTextureList {
public:
    CSkinVTextureList() = default;
    virtual ~CSkinVTextureList();
    CSkinVTextureList(const CSkinVTextureList&) = delete;
    CSkinVTextureList& operator=(const CSkinVTextureList&) = delete;

    // count square video textures of the sides given, replacing any held. E_INVALIDARG for a
    // null graphics object or sizes or a count of 0; the first failure releases them all again.
    HRESULT Create(CGraphics* graphics, DWORD count, const UINT* sizes);
    // Image i of the list becomes the upload source of texture i (sizes and formats must match).
    // E_INVALIDARG for a null list or one of more images than textures; any failure leaves no
    // texture with a source.
    HRESULT Bind(CSkinImageList* images);
    // Uploads every texture from its source; once all are sent, a source that can read its picture
    // again drops its pixels.
    HRESULT Upload(bool markAll);
    HRESULT RequestTempRelease();
    HRESULT RestoreTempRelease();
    // E_INVALIDARG for a null output; 0x80040203 while none are created; 0x80070103 for an index
    // not below the count; E_FAIL for an empty slot.
    HRESULT GetTexture(DWORD index, CVTexture** out);
    void DetachSources();
    void Release();
    DWORD GetCount() const { return m_Count; }

private:
    std::unique_ptr<CVTexture*[]> m_pTextures;
    DWORD m_Count = 0;
    CGraphics* m_pGraphics = nullptr;
};

}  // namespace AdvWindow
