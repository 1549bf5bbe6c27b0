/*
 * Opens a scene file, loose or inside an archive, parses it and brings in the textures its
 * materials name. Load resets the object and stores the names, Open finds the bytes, and
 * LoadFromFile parses them and starts the texture set. Once the textures are loaded,
 * CreateTextures makes their video copies and binds the materials to them.
 */
#include "Common/vgs/VGSQWScene.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/DataEntry.h"
#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"
#include "Platform/win/WinFile.h"

std::u16string VGSPackName(const WCHAR* sceneFileName) {
    std::u16string base = VGSNameKey(sceneFileName);
    // "map/room.a.dat" gives "room.a.vyk": just the last extension is replaced, and a name without
    // a dot gains one.
    const size_t dot = base.find_last_of(u'.');
    if (dot != std::u16string::npos) base.resize(dot);
    return base + u".vyk";
}

CVGSQWScene::~CVGSQWScene() {
    Unload();
}

HRESULT CVGSQWScene::Load(const WCHAR* archiveName, const WCHAR* fileName, bool hardwareVertexProcessing,
                          bool synchronous) {
    // This clears the stored names first, so neither argument may point into this object's own
    // name strings.
    Unload();
    SetDevice(g_Graphics.m_pDevice, hardwareVertexProcessing, g_SystemInf.GetBootSetting()->mipmap != 0);
    m_ArchiveName = VGSCutName(archiveName);
    m_FileName = VGSCutName(fileName);
    return Open(m_FileName.c_str(), synchronous);
}

HRESULT CVGSQWScene::Open(const WCHAR* fileName, bool synchronous) {
    if (fileName == nullptr) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (m_ArchiveName.empty()) {
        const HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!IsValidFileHandle(file)) {
            LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"scene file \"%s\" can't be opened", fileName);
            return E_FAIL;
        }
        LARGE_INTEGER size{};
        HRESULT hr = GetFileSizeEx(file, &size) ? S_OK : HResultFromLastError();
        if (SUCCEEDED(hr)) hr = LoadFromFile(file, size.QuadPart, synchronous);
        // The handle can go even after an asynchronous start: parsing has finished, and the
        // texture jobs read through handles of their own.
        CloseHandle(file);
        return hr;
    }
    CPartialFile entry;
    HRESULT hr = OpenDataEntry(&entry, m_ArchiveName.c_str(), fileName);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s - File Open Error. (%s - %s)", u"", m_ArchiveName.c_str(), fileName);
    LONGLONG size = 0;
    hr = entry.GetSize(&size);
    if (SUCCEEDED(hr)) hr = LoadFromFile(entry.GetHandle(), size, synchronous);
    return hr;
}

HRESULT CVGSQWScene::LoadFromFile(HANDLE file, LONGLONG size, bool synchronous) {
    // The order matters: the texture set takes its names from the parsed materials, and its
    // loaders need the archive and pack names.
    HRESULT hr = Parse(file, size);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"scene file \"%s\" (archive \"%s\") can't be read : hr=0x%08x",
                     m_FileName.c_str(), m_ArchiveName.c_str(), hr);
    hr = m_TextureSet.CreateFromScene(this);
    if (FAILED(hr)) return hr;
    m_TextureSet.SetNames(m_ArchiveName.c_str(), VGSPackName(m_FileName.c_str()).c_str());
    return synchronous ? m_TextureSet.LoadSync() : m_TextureSet.LoadAsync();
}

bool CVGSQWScene::IsTextureLoadDone(HRESULT* result) {
    return m_TextureSet.IsLoadDone(result);
}

HRESULT CVGSQWScene::CreateTextures(CVGSTextureSet* set) {
    if (set == nullptr) set = &m_TextureSet;
    // Textures that are still loading give no error here, so a caller first polls
    // IsTextureLoadDone until it is true.
    const HRESULT hr = set->CreateVideoTextures();
    if (FAILED(hr)) return hr;
    // An empty map would be filled with the materials' names instead.
    if (set->GetMap()->GetCount() != 0) BindTextures(set->GetMap());
    return hr;
}

HRESULT CVGSQWScene::ReleaseTextures() {
    return m_TextureSet.ReleaseVideoTextures(true);
}

HRESULT CVGSQWScene::RequestTextureRelease() {
    return m_TextureSet.ReleaseVideoTextures(false);
}

void CVGSQWScene::Unload() {
    // Runs at the start of Load and in the destructor, so it has to work on an empty scene too.
    m_ArchiveName.clear();
    m_FileName.clear();
    m_TextureSet.Clear();
    Clear();
}
