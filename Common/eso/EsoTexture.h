// The textures the eso players share: a pool of 2048 slots, each an image loaded once from a PNG
// and found again by name through a reference-counted cache; each player counts in its own name
// list the references it took, and gives them back when it is done. Objects that show a texture
// get a square power-of-two video texture of their own, uploaded from the slot's image.
//
// The pool and the cache live from EsoCreateTextures (the first player) to EsoFreeTextures
// (ShutdownEso). Main thread only, except that a loader job may fill the images of slots it was
// given until it has finished.
#pragma once

#include <map>
#include <string>

#include "Common/DirectGraphics/Texture.h"
#include "Platform/win/WinError.h"

class CThreadJob_LoadPngSetForSTexture;

constexpr INT ESO_TEXTURE_POOL_SIZE = 2048;
constexpr size_t ESO_TEXTURE_NAME_MAX = 1023;  // characters of an image name

class CTestTexture {
public:
    CTestTexture() = default;
    CTestTexture(const CTestTexture&) = delete;
    CTestTexture& operator=(const CTestTexture&) = delete;

    // A name of more than ESO_TEXTURE_NAME_MAX characters (or none): E_INVALIDARG, logged, no name.
    HRESULT SetName(const WCHAR* name);
    // Releases the image, the name, the video texture references, the size and the flags: the
    // slot is free again.
    void Release();
    // Reads the PNG at the handle's position into the image (its size into the width and height).
    HRESULT LoadFile(HANDLE file);
    // The smallest power of two not below the larger of width and height (1 for an empty image).
    void ComputePow2Size();
    // Releases the target's old video texture and makes a square one of the power-of-two size in
    // the default texture format, remembered as the one this slot created.
    HRESULT CreateVideoTexture(CVTexture** target, bool renderTarget);
    // Binds the image as the target's source and uploads all of it. A null target: E_INVALIDARG.
    HRESULT Upload(CVTexture* target);

    CSTexture m_Image;
    DWORD m_Size[2] = {};  // width, height in pixels
    std::u16string m_Name;
    LONGLONG m_Pow2Size = 0;  // -1 when no power of two below 2^32 fits
    CVTexture* m_pUploaded = nullptr;
    CVTexture* m_pCreated = nullptr;
    bool m_Created = false;
    bool m_Used = false;
};

// The shared cache: image name (compared unit by unit) to its pool texture and reference count.
class CESOTextureManage {
public:
    using Allocator = CTestTexture* (*)();

    CESOTextureManage() = default;
    virtual ~CESOTextureManage();

    void SetAllocator(Allocator allocator) { m_Allocator = allocator; }
    // 1 when absent; 0 and the texture when present. Null arguments: E_INVALIDARG.
    HRESULT Find(const WCHAR* name, CTestTexture** out);
    // Present: one reference more, the texture, 1. Absent: a new pool texture with one
    // reference, 0 (the caller loads it). E_PENDING without an allocator, E_OUTOFMEMORY when no
    // texture is to be had, E_INVALIDARG for a null or over-long name (logged).
    HRESULT Acquire(const WCHAR* name, CTestTexture** out);
    // One reference less: 1 while some remain, 0 when the texture was released and the entry
    // removed; E_FAIL (logged) for a name that is not held.
    HRESULT Release(const WCHAR* name);
    // The held entry's PNG from the handle (E_FAIL for a name that is not held).
    HRESULT LoadFile(const WCHAR* name, HANDLE file);
    // Releases every texture and forgets every entry.
    void Clear();
    // References held on the name (0: not held).
    DWORD GetRefCount(const WCHAR* name) const;
    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    struct SEntry {
        DWORD refs;
        CTestTexture* texture;
    };
    std::map<std::u16string, SEntry> m_Entries;
    Allocator m_Allocator = nullptr;
};

// One player's references: name to the number it took.
class CESOTextureNameList {
public:
    CESOTextureNameList() = default;
    virtual ~CESOTextureNameList() = default;

    void Add(const WCHAR* name);
    DWORD GetCount(const WCHAR* name) const;
    size_t GetNameCount() const { return m_Names.size(); }
    const std::map<std::u16string, DWORD>& GetNames() const { return m_Names; }
    void Clear() { m_Names.clear(); }

private:
    std::map<std::u16string, DWORD> m_Names;
};

// The shared state. Create does nothing when it exists.
HRESULT EsoCreateTextures();
void EsoFreeTextures();
CESOTextureManage* EsoTextureCache();

// A free slot: the first free one below the high-water count, else the count itself. A full pool
// logs "テクスチャー確保できません。最大を超えました。" and answers -1.
INT EsoAllocTexture();
// The slot of an index below the high-water count; otherwise logged, null.
CTestTexture* EsoGetTexture(INT index);
INT EsoGetTextureIndex(const CTestTexture* texture);

// Loads a texture by name for a player (list, may be null) from the archive (or its loose
// folder): the pool index, or -1 (logged). A name the cache holds is not loaded again. With
// deferredMode the image is left for a loader job (*deferred raised); *loaded is raised for a
// new slot either way.
INT EsoLoadTextureByName(const WCHAR* name, const WCHAR* archiveName, CESOTextureNameList* list, bool deferredMode,
                         bool* deferred, bool* loaded);
// Gives back every reference of the list to the cache, then empties the list.
void EsoReleaseTextureList(CESOTextureNameList* list);
// Empties the cache (releasing its textures) and clears every slot of the pool.
void EsoReleaseAllTextures();
