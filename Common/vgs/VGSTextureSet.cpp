/*
 * Loads the images of a scene from its pack into system-memory textures and makes video textures
 * from them. A set holds one texture per distinct name; LoadSync reads them one after another,
 * while LoadAsync looks them all up and then posts a job for each. A posted texture owns its job
 * id and pack handle until CheckLoad sees the job end or Release drops them. CreateVideoTexture
 * waits for the system copy, and later also restores a video texture that was temporarily
 * released.
 */
#include "Common/vgs/VGSTextureSet.h"

#include <algorithm>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/vgs/VGScene.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/WinFile.h"

namespace {

bool SeekTo(HANDLE file, LONGLONG offset) {
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

LONGLONG PositionOf(HANDLE file) {
    // Moving by zero leaves the pointer in place and reports it. A failure gives -1, an offset
    // SeekTo can't move to, so the error shows up there.
    LARGE_INTEGER zero{};
    LARGE_INTEGER at{};
    return SetFilePointerEx(file, zero, &at, FILE_CURRENT) ? at.QuadPart : -1;
}

HANDLE OpenForRead(const std::u16string& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// The file opened for reading and moved to offset; logged on failure.
HRESULT OpenAt(const std::u16string& path, LONGLONG offset, HANDLE* out) {
    *out = OpenForRead(path);
    if (!IsValidFileHandle(*out))
        return LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"%s - File Open Error. (%s)", u"", path.c_str());
    if (SeekTo(*out, offset)) return S_OK;
    // The error code is read before CloseHandle, which could overwrite it. The caller gets an
    // invalid handle back and has nothing to close.
    const HRESULT hr = HResultFromLastError();
    CloseHandle(*out);
    *out = INVALID_HANDLE_VALUE;
    return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - SetFilePointer is Failed. (%s)", u"", path.c_str());
}

}  // namespace

CVGSQWTexture::~CVGSQWTexture() {
    Release();
}

IDirect3DTexture9* CVGSQWTexture::GetD3DTexture() {
    return m_pVTexture ? m_pVTexture->GetTexture() : nullptr;
}

HRESULT CVGSQWTexture::Load(const WCHAR* archiveName, const WCHAR* packName, const WCHAR* name) {
    if (packName == nullptr || packName[0] == 0)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"%s - FAILED lpsz4ykFileName = 0x00000000", u"");
    const std::u16string pack = VGSNameKey(packName);
    HRESULT hr = S_OK;
    if (archiveName && archiveName[0]) {
        const std::u16string archive = VGSNameKey(archiveName);
        CPartialFile file;
        hr = OpenDataEntry(&file, archive.c_str(), pack.c_str());
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - File Open Error. (%s - %s)", u"", archive.c_str(), pack.c_str());
        // The handle's position on opening is taken as the pack's start, since an entry may lie
        // anywhere inside its archive file.
        hr = LoadFromPack(file.GetHandle(), PositionOf(file.GetHandle()), pack.c_str(), name);
    } else {
        // Loose packs lie in the data folder, as the job path reads them too.
        HANDLE file = INVALID_HANDLE_VALUE;
        hr = OpenAt(std::u16string(GetDataFolder()) + pack, 0, &file);
        if (FAILED(hr)) return hr;
        hr = LoadFromPack(file, 0, pack.c_str(), name);
        CloseHandle(file);
    }
    return hr;
}

HRESULT CVGSQWTexture::PrepareLoadFromPack(HANDLE file, LONGLONG offset, const WCHAR* packName, const WCHAR* name) {
    if (!IsValidFileHandle(file))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"%s - FAILED hFile = 0x00000000", u"");
    if (packName == nullptr || name == nullptr) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (!SeekTo(file, offset))
        return LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"%s - SetFilePointer is Failed. (%s)", u"", packName);
    HRESULT hr = FindVykImageIndex(&m_Index, file, packName, name, false, nullptr, 0);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - FAILED. Index Search Errpr. %s - %s", u"", packName, name);
    // The look-up reads through the same handle, so it is put back at the pack's start for the
    // load that follows.
    if (!SeekTo(file, offset))
        return LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"%s - SetFilePointer is Failed. (%s)", u"", packName);
    // Kept for PostPreparedLoad, which is given just a handle and works from m_Index and these
    // names.
    m_PackName = packName;
    InrSetName(name);
    return S_OK;
}

HRESULT CVGSQWTexture::LoadFromPack(HANDLE file, LONGLONG offset, const WCHAR* packName, const WCHAR* name) {
    if (!IsValidFileHandle(file))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"%s - FAILED hFile = 0x00000000", u"");
    // An image already in system memory is kept: a second call succeeds without reading, even for
    // another name, until Release drops the copy.
    if (m_STexture.GetTexture() != nullptr) return S_OK;
    HRESULT hr = PrepareLoadFromPack(file, offset, packName, name);
    if (FAILED(hr)) return hr;
    hr = LoadVykImageToTexture(&m_STexture, m_Size, file, m_Index, true, 0, 0, 0, packName, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - FAILED. Load Error. %s - %s", u"", packName, name);
    m_Failure = S_OK;
    return S_OK;
}

HRESULT CVGSQWTexture::StartLoadFromPack(HANDLE file, LONGLONG offset, const WCHAR* packName, const WCHAR* name) {
    if (!IsValidFileHandle(file))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"%s - FAILED. hFile = 0x00000000", u"");
    const HRESULT hr = PrepareLoadFromPack(file, offset, packName, name);
    return FAILED(hr) ? hr : PostPreparedLoad(file);
}

// Needs a successful PrepareLoadFromPack first, as m_Index comes from there. On success the
// texture takes over the handle and closes it when the job is over; on failure it stays the
// caller's to close.
HRESULT CVGSQWTexture::PostPreparedLoad(HANDLE file) {
    const HRESULT hr = PostLoadVykImageJob(&m_STexture, m_Size, file, m_Index, true, 0, 0, 0, m_PackName.c_str(),
                                           nullptr, 0, &m_JobId, VGS_TEXTURE_JOB_BOOST);
    if (FAILED(hr)) {
        m_JobId = VGS_NO_JOB;
        LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - FAILED. %s - %d", u"", m_Name, static_cast<INT>(m_Index));
        ReportExitErrorHr(SRC_LOC, hr);
        return hr;
    }
    m_hPack = file;
    m_Failure = S_OK;
    return S_OK;
}

HRESULT CVGSQWTexture::InrJobOutcome(DWORD answer, DWORD state, DWORD value) {
    const HRESULT jobHr = static_cast<HRESULT>(value);
    switch (answer) {
        case TJ_OK:
            break;
        case TJ_SYSTEM:
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"%s - GetResult() Error. [TWR_Generic] (%s)", u"", m_Name);
        case TJ_NO_RESULT:
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"%s - GetResult() Error. [TWR_InvalidParam] (%s)", u"", m_Name);
        case TJ_WORKER_THREAD:
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"%s - GetResult() Error. [TWR_NotPossibleToCall] (%s)", u"",
                         m_Name);
        default:
            return E_FAIL;
    }
    switch (state) {
        case TJR_SUCCESS: {
            Log(SRC_LOC, LOG_REPORT, u"CVGSQWTexture Finish Handle : %08X", m_JobId);
            // Success closes the pack here and marks the handle invalid, so CheckLoad doesn't
            // close it twice. A finished job without a handle counts as failed.
            const bool hadFile = IsValidFileHandle(m_hPack);
            if (hadFile) CloseHandle(m_hPack);
            m_hPack = INVALID_HANDLE_VALUE;
            return hadFile ? S_OK : E_FAIL;
        }
        case TJR_PENDING:
            return S_OK;
        case TJR_CANCELLED:
            LogHr(jobHr, SRC_LOC, LOG_REPORT, u"%s - Load Cancel. (%s)", u"", m_Name);
            return E_FAIL;
        case TJR_FAILED:
            return LogHr(jobHr, SRC_LOC, LOG_ERROR, u"%s - Handler Error. (%s)", u"", m_Name);
        default:
            return E_FAIL;
    }
}

bool CVGSQWTexture::CheckLoad(HRESULT* result) {
    *result = E_FAIL;
    // Without a job the answer rests on what is left: a kept failure or the system copy. After
    // Release there is neither, which gives false with S_OK, the same as a pending job.
    if (m_JobId == VGS_NO_JOB) {
        *result = m_Failure;
        return SUCCEEDED(m_Failure) && m_STexture.GetTexture() != nullptr;
    }
    DWORD state = 0;
    DWORD value = 0;
    const DWORD answer = g_ThreadWorker.Query(m_JobId, &state, &value);
    *result = InrJobOutcome(answer, state, value);
    if (answer == TJ_OK && state == TJR_PENDING) return false;
    // The job's record is gone once it has finished (or can't be asked about): a failure stays.
    m_JobId = VGS_NO_JOB;
    if (IsValidFileHandle(m_hPack)) CloseHandle(m_hPack);
    m_hPack = INVALID_HANDLE_VALUE;
    m_Failure = FAILED(*result) ? *result : S_OK;
    // False even when the job has just succeeded: the next call finds no job, no failure and the
    // system copy, and answers true. Polls may thus run false (pending), false (finished), true.
    return false;
}

HRESULT CVGSQWTexture::CreateVideoTexture() {
    HRESULT hr = S_OK;
    // S_FALSE is a success code, so callers testing with FAILED go on and can try again later. A
    // failed load ends here too; its error is reported through CheckLoad.
    if (!CheckLoad(&hr)) return S_FALSE;
    const UINT size = m_STexture.GetSize();
    // A reload may bring an image of another size; the video texture is then made anew, while one
    // of the same size is reused.
    if (m_pVTexture && m_pVTexture->GetSize() != size) {
        g_Graphics.ReleaseTexture(m_pVTexture);
        m_pVTexture = nullptr;
    }
    if (m_pVTexture == nullptr) {
        hr = g_Graphics.CreateTexture(&m_pVTexture, size, g_Graphics.IsMipMapDisabled() ? 1 : 0, 0, false, m_Name);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - Create Texture FAILED. size : %d px (%s)", u"",
                         static_cast<INT>(size), m_Name);
        hr = m_pVTexture->SetSource(&m_STexture);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - Attach Texture FAILED. size : %d px (%s)", u"",
                         static_cast<INT>(size), m_Name);
    }
    // After a temporary release the restore takes the place of the upload; a live texture is
    // uploaded again at each call.
    if (m_pVTexture->IsTempReleased()) {
        hr = m_pVTexture->RestoreTempRelease();
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - SurrenderRestore FAILED. (%s)", u"", m_Name);
    } else {
        hr = m_pVTexture->Upload(true);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - Update FAILED. (%s)", u"", m_Name);
    }
    return S_OK;
}

void CVGSQWTexture::InrSetName(const WCHAR* name) {
    size_t i = 0;
    // At most 127 units are copied, leaving index 127 for the terminator; longer names are cut,
    // and null gives an empty name.
    for (; name && name[i] != 0 && i < 127; ++i) m_Name[i] = name[i];
    m_Name[i] = 0;
}

void CVGSQWTexture::Release() {
    // The job goes first: it was given m_STexture and the pack handle, and both are let go below.
    if (m_JobId != VGS_NO_JOB) g_ThreadWorker.Remove(m_JobId);
    m_JobId = VGS_NO_JOB;
    if (IsValidFileHandle(m_hPack)) CloseHandle(m_hPack);
    m_hPack = INVALID_HANDLE_VALUE;
    if (m_pVTexture) g_Graphics.ReleaseTexture(m_pVTexture);
    m_pVTexture = nullptr;
    m_STexture.Release();
    m_Failure = S_OK;
}

CVGSTextureSet::~CVGSTextureSet() {
    Clear();
}

void CVGSTextureSet::SetNames(const WCHAR* archiveName, const WCHAR* packName) {
    m_ArchiveName = VGSCutName(archiveName);
    m_PackName = VGSCutName(packName);
}

HRESULT CVGSTextureSet::InrAdd(const std::u16string& key) {
    CVGSQWTexture* texture = new (std::nothrow) CVGSQWTexture;
    if (texture == nullptr) {
        // Running out of memory empties the whole set, so no half-built one is left behind.
        Clear();
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"%s - new CVGSQWTexture Error. ", u"");
    }
    m_Textures.emplace_back(texture);
    m_Map.Set(key, texture);
    return S_OK;
}

HRESULT CVGSTextureSet::InrAddAll(const CVGSNameMap<CVGSTexture>& wanted) {
    for (const auto& entry : wanted) {
        const HRESULT hr = InrAdd(entry.first);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CVGSTextureSet::CreateFromScene(CVGScene* scene) {
    Clear();
    CVGSNameMap<CVGSTexture> wanted;
    // BindTextures fills an empty map with the names the materials use. Just its keys matter here,
    // as new textures are made for them.
    scene->BindTextures(&wanted);
    return InrAddAll(wanted);
}

HRESULT CVGSTextureSet::Create(DWORD count, const WCHAR* const* names, const DWORD* flags) {
    Clear();
    CVGSNameMap<CVGSTexture> wanted;
    for (DWORD i = 0; i < count; ++i) {
        // A null flags array takes every non-empty name. Repeats fall together in Add:
        // "a/wall.png" and "b/wall.png" share the key "wall.png" and get one texture.
        if (names[i] && names[i][0] && (flags == nullptr || flags[i] != 0)) wanted.Add(names[i], nullptr);
    }
    return InrAddAll(wanted);
}

CVGSQWTexture* CVGSTextureSet::Find(const WCHAR* name) const {
    return static_cast<CVGSQWTexture*>(m_Map.Find(name));
}

HRESULT CVGSTextureSet::LoadSync() {
    for (const auto& entry : m_Map) {
        CVGSQWTexture* texture = static_cast<CVGSQWTexture*>(entry.second);
        const HRESULT hr = texture->Load(m_ArchiveName.c_str(), m_PackName.c_str(), entry.first.c_str());
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - LoadTexture Error. (%s - %s)", u"", m_PackName.c_str(),
                         entry.first.c_str());
    }
    return S_OK;
}

HRESULT CVGSTextureSet::LoadAsync() {
    std::u16string path;
    LONGLONG offset = 0;
    const std::u16string pack = VGSNameKey(m_PackName.c_str());
    if (!m_ArchiveName.empty()) {
        const std::u16string archive = VGSNameKey(m_ArchiveName.c_str());
        CPartialFile entry;
        bool fromArchive = false;
        // Opened to learn where the pack lies. For a real archive entry the jobs open the archive
        // file at the entry's position; otherwise they open the loose file from offset 0.
        const HRESULT hr = OpenDataEntry(&entry, archive.c_str(), pack.c_str(), &fromArchive);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - File Open Error. (%s - %s)", u"", archive.c_str(), pack.c_str());
        if (fromArchive) {
            path = std::u16string(GetDataFolder()) + archive;
            offset = PositionOf(entry.GetHandle());
        } else {
            WCHAR loose[LOOSE_PATH_CAPACITY];
            const HRESULT made = MakeLooseDataPath(loose, GetDataFolder(), archive.c_str(), LOOSE_PATH_CAPACITY,
                                                   pack.c_str());
            if (FAILED(made)) return LogHr(made, SRC_LOC, LOG_ERROR, u"%s - File Open Error. (%s - %s)", u"",
                                           archive.c_str(), pack.c_str());
            path = loose;
        }
    } else {
        path = std::u16string(GetDataFolder()) + pack;
    }
    // Every image is looked up before any job is posted.
    // One handle serves every look-up: each starts and ends at the pack.
    HRESULT hr = S_OK;
    HANDLE lookup = INVALID_HANDLE_VALUE;
    for (auto it = m_Map.begin(); it != m_Map.end() && SUCCEEDED(hr); ++it) {
        if (!IsValidFileHandle(lookup)) hr = OpenAt(path, offset, &lookup);
        if (FAILED(hr)) break;
        hr = static_cast<CVGSQWTexture*>(it->second)->PrepareLoadFromPack(lookup, offset, pack.c_str(),
                                                                          it->first.c_str());
    }
    if (IsValidFileHandle(lookup)) CloseHandle(lookup);
    if (FAILED(hr)) return hr;
    // The worker is held while the jobs are queued. Its former state is noted so that a pause set
    // elsewhere outlasts this call.
    const bool wasPaused = g_ThreadWorker.IsPaused();
    g_ThreadWorker.Pause();
    for (auto it = m_Map.begin(); it != m_Map.end() && SUCCEEDED(hr); ++it) {
        CVGSQWTexture* texture = static_cast<CVGSQWTexture*>(it->second);
        HANDLE file = INVALID_HANDLE_VALUE;
        // Each job gets its own handle, because the file position belongs to the handle and jobs
        // sharing one would move it for each other.
        hr = OpenAt(path, offset, &file);
        // Leaves the loop, not the method, so the worker's state is put back below. Jobs already
        // posted stay with their textures.
        if (FAILED(hr)) break;
        hr = texture->PostPreparedLoad(file);
        if (FAILED(hr)) CloseHandle(file);
    }
    if (wasPaused) {
        g_ThreadWorker.Pause();
    } else {
        g_ThreadWorker.Resume();
    }
    return hr;
}

bool CVGSTextureSet::IsLoadDone(HRESULT* result) {
    *result = S_OK;
    bool done = true;
    for (const auto& entry : m_Map) {
        HRESULT hr = S_OK;
        // A pending texture doesn't end the loop, so the other jobs are polled in the same pass; a
        // failure does end it. An empty set is done at once.
        if (static_cast<CVGSQWTexture*>(entry.second)->CheckLoad(&hr)) continue;
        *result = hr;
        done = false;
        if (FAILED(hr)) return false;
    }
    return done;
}

HRESULT CVGSTextureSet::CreateVideoTextures() {
    for (const auto& texture : m_Textures) {
        // S_FALSE from a texture still loading passes this test, so S_OK from the set doesn't mean
        // that each video texture exists.
        const HRESULT hr = texture->CreateVideoTexture();
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CVGSTextureSet::ReleaseVideoTextures(bool now) {
    HRESULT result = S_OK;
    for (const auto& texture : m_Textures) {
        CVTexture* video = texture->GetVideoTexture();
        if (video == nullptr || video->IsTempReleased()) continue;
        const HRESULT hr = now ? video->InrTempRelease() : video->RequestTempRelease();
        // Goes on after a failure to release as much as it can, and returns the first error.
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
}

void CVGSTextureSet::Clear() {
    // The map is emptied before the objects go, so it holds no pointers to deleted textures. The
    // archive and pack names stay as set.
    for (const auto& texture : m_Textures) texture->Release();
    m_Map.Clear();
    m_Textures.clear();
}
