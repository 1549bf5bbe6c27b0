/*
 * Keeps decoded images in a fixed pool and finds them by name through a counting cache whose
 * entries point into that pool. EsoCreateTextures has to run first, because it also gives the
 * cache its allocator. A load then takes a cache reference, notes it in the player's list and
 * decodes the image, or leaves that to a loader job. From a sized slot, CreateVideoTexture and
 * then Upload produce what an object shows. References go back by list, or all at once, which
 * ignores the counts.
 */
#include "Common/eso/EsoTexture.h"

#include <algorithm>
#include <memory>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/DirectGraphics/PngUtility.h"
#include "Lib/app/Log.h"
#include "Platform/win/MessageBox.h"

namespace {

struct SEsoTexturePool {
    CTestTexture textures[ESO_TEXTURE_POOL_SIZE];
    // Slots from here up have not been handed out since the pool was made. It only grows;
    // releasing textures leaves it as it is, and the freed slots below it are found by scanning.
    INT highWater = 0;
};

std::unique_ptr<SEsoTexturePool> g_pPool;
CESOTextureManage g_Cache;

CTestTexture* InrAllocate() {
    const INT index = EsoAllocTexture();
    if (index < 0) return nullptr;
    // EsoAllocTexture only picks an index. Without this mark the next call would find the same
    // slot free and give it to a second name.
    g_pPool->textures[index].m_Used = true;
    return &g_pPool->textures[index];
}

}  // namespace

HRESULT CTestTexture::SetName(const WCHAR* name) {
    // Cleared before the checks, so a refused name leaves the slot nameless instead of keeping the
    // old one.
    m_Name.clear();
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const std::u16string_view text(name);
    if (text.size() > ESO_TEXTURE_NAME_MAX) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"texture name of %u characters is longer than %u",
                     static_cast<DWORD>(text.size()), static_cast<DWORD>(ESO_TEXTURE_NAME_MAX));
    }
    m_Name = text;
    return S_OK;
}

void CTestTexture::Release() {
    m_Image.Release();
    m_Name.clear();
    m_Name.shrink_to_fit();
    m_Size[0] = m_Size[1] = 0;
    m_Pow2Size = 0;
    // The video textures are only forgotten here, not released; that is left to whoever holds
    // them.
    m_pUploaded = nullptr;
    m_pCreated = nullptr;
    m_Created = false;
    m_Used = false;
}

HRESULT CTestTexture::LoadFile(HANDLE file) {
    const HRESULT hr = LoadPngToTexture(&m_Image, m_Size, file, 0, true, nullptr, nullptr, nullptr);
    if (FAILED(hr)) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"CTestTexture::LoadFile",
                  u"テクスチャのロードに失敗しました。\n FileName = %s \n", m_Name.c_str());
    }
    return hr;
}

// 800 x 600 gives 1024, 512 x 512 stays 512 and 0 x 0 gives 1. The arithmetic is 64-bit, so a side
// above 0x80000000 reaches 2^32 and becomes -1 instead of shifting out to 0 and looping forever.
void CTestTexture::ComputePow2Size() {
    const ULONGLONG side = std::max(m_Size[0], m_Size[1]);
    ULONGLONG pow2 = 1;
    while (pow2 < side) pow2 <<= 1;
    m_Pow2Size = pow2 > 0xFFFFFFFFull ? -1 : static_cast<LONGLONG>(pow2);
}

HRESULT CTestTexture::CreateVideoTexture(CVTexture** target, bool renderTarget) {
    if (!target) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // The old texture goes before the size check, so after any later failure in this method the
    // caller no longer holds it.
    if (*target) {
        g_Graphics.ReleaseTexture(*target);
        *target = nullptr;
    }
    // Catches both 0, a size not computed since the last Release, and -1, a side too large.
    if (m_Pow2Size <= 0) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"texture \"%s\" has no size to make its video texture of",
                     m_Name.c_str());
    }
    const HRESULT hr = g_Graphics.CreateTexture(target, static_cast<UINT>(m_Pow2Size), 1, 0, renderTarget,
                                                m_Name.c_str());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    m_pCreated = *target;
    m_Created = true;
    return S_OK;
}

HRESULT CTestTexture::Upload(CVTexture* target) {
    if (!target) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = target->SetSource(&m_Image);
    if (SUCCEEDED(hr)) hr = target->Upload(true);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    m_pUploaded = target;
    return S_OK;
}

CESOTextureManage::~CESOTextureManage() = default;

HRESULT CESOTextureManage::Find(const WCHAR* name, CTestTexture** out) {
    if (!name || !out) return E_INVALIDARG;
    const auto found = m_Entries.find(name);
    // The 1 means absent here but present in Acquire. Both are success codes, so SUCCEEDED can't
    // tell the cases apart; compare with 1 or S_OK.
    if (found == m_Entries.end()) return 1;
    *out = found->second.texture;
    return S_OK;
}

HRESULT CESOTextureManage::Acquire(const WCHAR* name, CTestTexture** out) {
    if (!name || !out) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const std::u16string_view key(name);
    if (key.size() > ESO_TEXTURE_NAME_MAX) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"texture name of %u characters is longer than %u",
                     static_cast<DWORD>(key.size()), static_cast<DWORD>(ESO_TEXTURE_NAME_MAX));
    }
    const auto found = m_Entries.find(std::u16string(key));
    if (found != m_Entries.end()) {
        ++found->second.refs;
        *out = found->second.texture;
        return 1;
    }
    if (!m_Allocator) return E_PENDING;
    CTestTexture* texture = m_Allocator();
    if (!texture) return E_OUTOFMEMORY;
    try {
        m_Entries.emplace(std::u16string(key), SEntry{1, texture});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *out = texture;
    return S_OK;
}

HRESULT CESOTextureManage::Release(const WCHAR* name) {
    const auto found = name ? m_Entries.find(name) : m_Entries.end();
    if (found == m_Entries.end()) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"texture \"%s\" is released but not held", name ? name : u"");
    }
    // An entry starts at 1 and is erased on reaching 0, so the unsigned count can't wrap.
    if (--found->second.refs > 0) return 1;
    // The slot is released first, since erasing the entry destroys the pointer to it.
    found->second.texture->Release();
    m_Entries.erase(found);
    return S_OK;
}

HRESULT CESOTextureManage::LoadFile(const WCHAR* name, HANDLE file) {
    const auto found = name ? m_Entries.find(name) : m_Entries.end();
    if (found == m_Entries.end()) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    return found->second.texture->LoadFile(file);
}

// Counts are ignored. A name list that still holds references afterwards gets a logged E_FAIL for
// each one it gives back.
void CESOTextureManage::Clear() {
    for (auto& [name, entry] : m_Entries) entry.texture->Release();
    m_Entries.clear();
}

DWORD CESOTextureManage::GetRefCount(const WCHAR* name) const {
    const auto found = m_Entries.find(name);
    return found == m_Entries.end() ? 0 : found->second.refs;
}

void CESOTextureNameList::Add(const WCHAR* name) {
    // A new name is inserted with 0 and so becomes 1.
    ++m_Names[name];
}

DWORD CESOTextureNameList::GetCount(const WCHAR* name) const {
    const auto found = m_Names.find(name);
    return found == m_Names.end() ? 0 : found->second;
}

HRESULT EsoCreateTextures() {
    if (g_pPool) return S_OK;
    try {
        g_pPool = std::make_unique<SEsoTexturePool>();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    g_Cache.Clear();
    g_Cache.SetAllocator(InrAllocate);
    return S_OK;
}

void EsoFreeTextures() {
    if (!g_pPool) return;
    // The cache must be emptied while the pool exists, because its entries point into it. With the
    // allocator gone too, a later Acquire of a new name answers E_PENDING.
    EsoReleaseAllTextures();
    g_Cache.SetAllocator(nullptr);
    g_pPool.reset();
}

CESOTextureManage* EsoTextureCache() {
    return &g_Cache;
}

INT EsoAllocTexture() {
    if (!g_pPool) return LogHr(-1, SRC_LOC, LOG_ERROR, u"error");
    // With three slots handed out and slot 1 free this gives 1; with none free it gives 3 and the
    // count becomes 4. The caller must set m_Used before asking again.
    for (INT i = 0; i < g_pPool->highWater; ++i) {
        if (!g_pPool->textures[i].m_Used) return i;
    }
    if (g_pPool->highWater >= ESO_TEXTURE_POOL_SIZE) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"CTestESOPlay::LoadTexture",
                  u"テクスチャー確保できません。最大を超えました。");
        return -1;
    }
    return g_pPool->highWater++;
}

CTestTexture* EsoGetTexture(INT index) {
    if (!g_pPool || index < 0 || index >= g_pPool->highWater) {
        Log(SRC_LOC, LOG_ERROR, u"テクスチャインデックスが最大より大きいです。");
        return nullptr;
    }
    return &g_pPool->textures[index];
}

INT EsoGetTextureIndex(const CTestTexture* texture) {
    // Tests against the whole array, not the high-water count as EsoGetTexture does.
    if (!g_pPool || texture < g_pPool->textures || texture >= g_pPool->textures + ESO_TEXTURE_POOL_SIZE) return -1;
    return static_cast<INT>(texture - g_pPool->textures);
}

INT EsoLoadTextureByName(const WCHAR* name, const WCHAR* archiveName, CESOTextureNameList* list, bool deferredMode,
                         bool* deferred, bool* loaded) {
    if (deferred) *deferred = false;
    if (loaded) *loaded = false;
    if (!name) return LogHr(-1, SRC_LOC, LOG_ERROR, u"error");
    CTestTexture* texture = nullptr;
    const HRESULT acquired = g_Cache.Acquire(name, &texture);
    if (FAILED(acquired)) {
        return LogHr(-1, SRC_LOC, LOG_ERROR, u"texture \"%s\" has no slot: hr=0x%08x", name, acquired);
    }
    // The player's reference counts only once the cache holds one for it.
    if (list) list->Add(name);
    // The image may still be waiting for a loader job at this point; deferred and loaded both stay
    // false.
    if (acquired == 1) return EsoGetTextureIndex(texture);
    // Acquire has already checked the name for null and length. It is set before loading because
    // the load's error message prints it.
    texture->SetName(name);
    if (deferredMode) {
        if (deferred) *deferred = true;
    } else {
        CPartialFile entry;
        HRESULT hr = OpenDataEntry(&entry, archiveName ? archiveName : u"", name);
        if (SUCCEEDED(hr)) hr = g_Cache.LoadFile(name, entry.GetFileHandle());
        if (FAILED(hr)) {
            // The slot stays with the cache entry: the list gives the reference back.
            texture->m_Used = true;
            return LogHr(-1, SRC_LOC, LOG_ERROR, u"texture \"%s\" of \"%s\" did not load: hr=0x%08x", name,
                         archiveName ? archiveName : u"", hr);
        }
    }
    if (loaded) *loaded = true;
    // A deferred slot is still 0 x 0, so this gives 1; the size must be computed again once the
    // job has filled the image.
    texture->ComputePow2Size();
    texture->m_Used = true;
    return EsoGetTextureIndex(texture);
}

void EsoReleaseTextureList(CESOTextureNameList* list) {
    if (!list) return;
    for (const auto& [name, count] : list->GetNames()) {
        // One release per load: a name the player loaded three times holds three references in the
        // cache.
        for (DWORD i = 0; i < count; ++i) g_Cache.Release(name.c_str());
    }
    list->Clear();
}

void EsoReleaseAllTextures() {
    g_Cache.Clear();
    if (!g_pPool) return;
    // Also reaches slots taken straight from EsoAllocTexture, which the cache knows nothing about.
    for (CTestTexture& texture : g_pPool->textures) texture.Release();
}
