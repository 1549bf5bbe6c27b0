// The textures of a scene: one texture object per distinct texture file name that its materials
// use, decoded from the companion vyk pack into system-memory textures, at once or as jobs on
// the job worker polled each frame, then given video textures. Main thread only; a job writes
// only its own texture's system copy, which is touched again once the job is seen finished.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/DirectGraphics/Texture.h"
#include "Common/vgs/VGSNameMap.h"
#include "Common/vgs/VGSTexture.h"
#include "Platform/win/WinError.h"

class CVGScene;

constexpr DWORD VGS_NO_JOB = 0xFFFFFFFFu;
constexpr DWORD VGS_TEXTURE_JOB_BOOST = 1000;

class CVGSQWTexture : public CVGSTexture {
public:
    CVGSQWTexture() = default;
    virtual ~CVGSQWTexture();
    CVGSQWTexture(const CVGSQWTexture&) = delete;
    CVGSQWTexture& operator=(const CVGSQWTexture&) = delete;

    IDirect3DTexture9* GetD3DTexture() override;

    // Opens the pack (an entry of the archive, or without one the data folder's file) and
    // decodes the image named `name` into the system texture.
    HRESULT Load(const WCHAR* archiveName, const WCHAR* packName, const WCHAR* name);
    // The pack starts at offset in the file. A texture that holds an image already succeeds.
    HRESULT LoadFromPack(HANDLE file, LONGLONG offset, const WCHAR* packName, const WCHAR* name);
    // The same as a job; on success the texture owns the handle until the job is collected.
    HRESULT StartLoadFromPack(HANDLE file, LONGLONG offset, const WCHAR* packName, const WCHAR* name);
    // The halves of StartLoadFromPack: the checks and the image look-up (the handle left at
    // offset), then the job on a handle standing at the pack (owned on success).
    HRESULT PrepareLoadFromPack(HANDLE file, LONGLONG offset, const WCHAR* packName, const WCHAR* name);
    HRESULT PostPreparedLoad(HANDLE file);
    // True once the image is in; a poll that collects a finished job answers false once more.
    // *result: 0 while loading or done, the failure otherwise (kept for later polls).
    bool CheckLoad(HRESULT* result);
    // 1 while the image is not in; else makes (or restores, or refills) the video texture.
    HRESULT CreateVideoTexture();
    // Cancels a pending job, closes the pack and releases both textures.
    void Release();

    const WCHAR* GetName() const { return m_Name; }
    DWORD GetJobId() const { return m_JobId; }
    CSTexture* GetSystemTexture() { return &m_STexture; }
    CVTexture* GetVideoTexture() const { return m_pVTexture; }

private:
    HRESULT InrJobOutcome(DWORD answer, DWORD state, DWORD value);
    void InrSetName(const WCHAR* name);

    WCHAR m_Name[128] = {};
    DWORD m_JobId = VGS_NO_JOB;
    HANDLE m_hPack = INVALID_HANDLE_VALUE;
    DWORD m_Index = 0;
    std::u16string m_PackName;
    HRESULT m_Failure = S_OK;
    DWORD m_Size[2] = {};
    CSTexture m_STexture;
    CVTexture* m_pVTexture = nullptr;
};

class CVGSTextureSet {
public:
    CVGSTextureSet() = default;
    ~CVGSTextureSet();
    CVGSTextureSet(const CVGSTextureSet&) = delete;
    CVGSTextureSet& operator=(const CVGSTextureSet&) = delete;

    // The archive (empty: none) and pack names; at most 259 units each.
    void SetNames(const WCHAR* archiveName, const WCHAR* packName);
    // One texture object per texture name of the scene's materials.
    HRESULT CreateFromScene(CVGScene* scene);
    // A texture object per name; a zero flag leaves that name out.
    HRESULT Create(DWORD count, const WCHAR* const* names, const DWORD* flags);
    // Every texture in name order; the first failure is logged and returned.
    HRESULT LoadSync();
    // Looks every image up first (a missing one fails before any job is posted), then posts one
    // job a texture with the worker paused, leaving the pause as it was.
    HRESULT LoadAsync();
    // True when every texture is in; a failure ends the poll with false and *result set.
    bool IsLoadDone(HRESULT* result);
    HRESULT CreateVideoTextures();
    // now: the Direct3D textures go at once; else at the graphics layer's next safe point. The
    // system copies stay.
    HRESULT ReleaseVideoTextures(bool now);
    void Clear();

    CVGSNameMap<CVGSTexture>* GetMap() { return &m_Map; }
    DWORD GetCount() const { return static_cast<DWORD>(m_Textures.size()); }
    CVGSQWTexture* GetAt(DWORD index) const { return index < m_Textures.size() ? m_Textures[index].get() : nullptr; }
    CVGSQWTexture* Find(const WCHAR* name) const;
    const WCHAR* GetPackName() const { return m_PackName.c_str(); }

private:
    HRESULT InrAdd(const std::u16string& key);
    // A texture object per name of the map, in name order.
    HRESULT InrAddAll(const CVGSNameMap<CVGSTexture>& wanted);

    std::u16string m_ArchiveName;
    std::u16string m_PackName;
    CVGSNameMap<CVGSTexture> m_Map;
    std::vector<std::unique_ptr<CVGSQWTexture>> m_Textures;  // name order
};
