/*
 * Builds a scene from a chunked file and keeps it ready for use. Parse fills one table per element
 * kind, then links the elements by name, makes the mesh buffers when a device is set and sorts the
 * draw list. SetDevice therefore belongs before Parse and Prepare after it, since the scene's box
 * is placed through the linked meshes and copy counts need valid bounds. Lights, fogs and blooms
 * keep their current choice in the Active flag of the elements themselves. The tables own the
 * elements; links and the draw list are plain pointers into them.
 */
#include "Common/vgs/VGScene.h"

#include <algorithm>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/vgs/MMChankList.h"
#include "Common/vgs/VGSTexture.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"

// The folder part goes before the length cut, so a long path doesn't use up the key:
// "tex\wall/a.bmp" gives "a.bmp" and "c:b.bmp" gives "b.bmp". A null name, or one that ends in a
// separator, gives an empty key.
std::u16string VGSNameKey(const WCHAR* name) {
    std::u16string_view text(name ? name : u"");
    const size_t cut = text.find_last_of(u"\\/:");
    if (cut != std::u16string_view::npos) text.remove_prefix(cut + 1);
    return std::u16string(text.substr(0, VGS_KEY_UNITS));
}

// Keeps the folder part, unlike VGSNameKey, and only limits the length; null gives an empty
// string.
std::u16string VGSCutName(const WCHAR* name) {
    return std::u16string(std::u16string_view(name ? name : u"").substr(0, VGS_KEY_UNITS));
}

namespace {

// An n of 0 or more doesn't fall back to the Active element when it matches nothing. The flags are
// only read, so asking leaves the selection as it is.
template <class T>
T* ChooseActive(const SVGSTable<T>& table, INT n) {
    if (n >= 0) return table.names.GetAt(n);
    for (const auto& entry : table.names) {
        if (entry.second->IsActive()) return entry.second;
    }
    return nullptr;
}

// Clears Active on the kind and answers the element chosen: the n-th in name order, else the
// last one (file order) that was Active.
template <class T>
T* TakeSelection(SVGSTable<T>& table, INT n) {
    // With A and C Active in file order, C is remembered and both lose the flag. The caller has to
    // set Active on the answer, or the kind is left without an Active element.
    T* remembered = nullptr;
    for (const auto& element : table.elements) {
        if (element->IsActive()) remembered = element.get();
        element->m_Flags &= ~VGS_ACTIVE;
    }
    if (T* chosen = table.names.GetAt(n)) remembered = chosen;
    return remembered;
}

// The chosen element becomes Active and is applied to the device; 1 when none is chosen.
template <class T>
HRESULT SelectAndApply(SVGSTable<T>& table, INT n, IDirect3DDevice9* device) {
    T* chosen = TakeSelection(table, n);
    if (chosen == nullptr) return S_FALSE;
    // Set before Apply, so the element stays Active after a device error and a later call can
    // remember it.
    chosen->m_Flags |= VGS_ACTIVE;
    const HRESULT hr = chosen->Apply(device);
    // Other success codes are folded into 0, because 1 means that nothing was chosen.
    return FAILED(hr) ? hr : S_OK;
}

}  // namespace

CVGScene::CVGScene() {
    m_Bounds.Reset();
}

CVGScene::~CVGScene() {
    Clear();
}

void CVGScene::SetDevice(IDirect3DDevice9* device, bool hardwareVertexProcessing, bool mipFilter) {
    m_pDevice = device;
    // Zeroed first, so a null device doesn't leave the previous device's capabilities behind.
    m_Caps = {};
    if (device) device->GetDeviceCaps(&m_Caps);
    m_HardwareVertexProcessing = hardwareVertexProcessing;
    m_MipFilter = mipFilter;
}

// The values are stored as well as handed out: objects loaded later take them in InrLink.
void CVGScene::SetTextureFilter(DWORD mag, DWORD min) {
    m_MagFilter = mag;
    m_MinFilter = min;
    for (const auto& object : m_Objects.elements) {
        object->m_MagFilter = mag;
        object->m_MinFilter = min;
    }
}

void CVGScene::SetRepeatCount(INT x, INT y, INT z) {
    if (!m_BoundsValid) {
        m_RepeatX = m_RepeatY = m_RepeatZ = 1;
        return;
    }
    // Clamped before the narrowing to WORD, which would wrap: 0 becomes 1, and 70000 becomes 65535
    // instead of 4464.
    const auto count = [](INT value) { return static_cast<WORD>(std::clamp(value, 1, 0xFFFF)); };
    m_RepeatX = count(x);
    m_RepeatY = count(y);
    m_RepeatZ = count(z);
}

void CVGScene::GetRepeatCount(WORD* x, WORD* y, WORD* z) const {
    *x = m_RepeatX;
    *y = m_RepeatY;
    *z = m_RepeatZ;
}

template <class T>
HRESULT CVGScene::InrLoadKind(CMMChankList* chunks, DWORD tag, SVGSTable<T>* table) {
    // The elements are all made up front, one per chunk of the tag, and then filled in file order.
    // A tag without chunks is a success that leaves the table empty, with nothing kept from an
    // earlier load.
    table->Clear();
    const DWORD count = chunks->Count(tag);
    if (count == 0) return S_OK;
    try {
        table->elements.reserve(count);
        for (DWORD i = 0; i < count; ++i) table->elements.push_back(std::make_unique<T>());
    } catch (const std::bad_alloc&) {
        table->Clear();
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"scene: no memory for %u elements", count);
    }
    DWORD index = 0;
    for (const SMMChank* chunk = chunks->FindFirst(tag); chunk && index < count; chunk = chunks->FindNext(tag)) {
        T* element = table->elements[index++].get();
        const HANDLE data = chunks->SeekToData(chunk, 0);
        // A failed seek shows as an invalid handle and is treated like a failed read.
        HRESULT hr = IsValidFileHandle(data) ? ReadElement(element, data, chunk->dataSize) : E_FAIL;
        if (FAILED(hr)) {
            const std::u16string tagText = {static_cast<WCHAR>(tag & 0xFF), static_cast<WCHAR>(tag >> 8 & 0xFF),
                                            static_cast<WCHAR>(tag >> 16 & 0xFF), static_cast<WCHAR>(tag >> 24)};
            // index has already moved on, so index - 1 is the element that failed.
            LogHr(hr, SRC_LOC, LOG_ERROR, u"scene: element %u of tag \"%s\" (chunk of %u bytes at offset %I64d) "
                  u"can't be read", index - 1, tagText.c_str(), chunk->dataSize, chunk->offset);
            table->Clear();
            return hr;
        }
        // Entered only after the read, because the name comes from the chunk. The table points at
        // the object itself, whose address stays the same while elements owns it.
        table->names.Add(element->GetName(), element);
    }
    return S_OK;
}

HRESULT CVGScene::Parse(HANDLE file, LONGLONG size) {
    if (!IsValidFileHandle(file)) return E_INVALIDARG;
    // Dropped first, so a failure in any later step leaves the scene marked as not loaded.
    m_Loaded = false;
    CMMChankList chunks;
    // A size of 0 or less skips Build; the list stays empty and the check below turns that into
    // the end-of-file error.
    HRESULT hr = size > 0 ? chunks.Build(file, size) : S_OK;
    // A file without a single chunk header is data that ended before it began, not an empty scene.
    if (SUCCEEDED(hr) && chunks.Chunks().empty())
        return LogHr(HRESULT_FROM_WIN32(ERROR_HANDLE_EOF), SRC_LOC, LOG_ERROR,
                     u"scene: %I64d bytes hold no chunk", size);
    // Each kind is loaded only if those before it succeeded. The order of kinds within the file
    // doesn't matter, since every tag is searched for separately and linking waits until all
    // tables are filled.
    if (SUCCEEDED(hr)) hr = InrLoadKind(&chunks, VgsTag("BAGR"), &m_BackGrounds);
    if (SUCCEEDED(hr)) hr = InrLoadKind(&chunks, VgsTag("BLOM"), &m_Blooms);
    if (SUCCEEDED(hr)) hr = InrLoadKind(&chunks, VgsTag("LIGT"), &m_Lights);
    if (SUCCEEDED(hr)) hr = InrLoadKind(&chunks, VgsTag("FOG "), &m_Fogs);
    if (SUCCEEDED(hr)) hr = InrLoadKind(&chunks, VgsTag("CAME"), &m_Cameras);
    if (SUCCEEDED(hr)) hr = InrLoadKind(&chunks, VgsTag("MATL"), &m_Materials);
    if (SUCCEEDED(hr)) hr = InrLoadKind(&chunks, VgsTag("MSH "), &m_Meshes);
    if (SUCCEEDED(hr)) hr = InrLoadKind(&chunks, VgsTag("STRC"), &m_Objects);
    if (FAILED(hr)) return hr;
    m_Loaded = true;
    InrLink();
    return S_OK;
}

void CVGScene::InrLink() {
    for (const auto& entry : m_Meshes.names) {
        CVGSMesh* mesh = entry.second;
        for (SVGSSubset& subset : mesh->m_Subsets) subset.material = m_Materials.names.Find(subset.materialName);
        mesh->SetupRunners();
    }
    // An object whose mesh name isn't found keeps a null mesh, which Prepare skips.
    for (const auto& entry : m_Objects.names) {
        CVGSObject* object = entry.second;
        object->m_pMesh = m_Meshes.names.Find(object->m_MeshName);
        object->m_MagFilter = m_MagFilter;
        object->m_MinFilter = m_MinFilter;
    }
    // Without a device the scene still loads, but no buffers are made here. A mesh whose buffers
    // fail is only logged, so Parse still succeeds.
    if (m_pDevice) {
        for (const auto& entry : m_Meshes.names) {
            CVGSMesh* mesh = entry.second;
            HRESULT hr = mesh->CreateBuffers(m_pDevice, m_HardwareVertexProcessing);
            if (SUCCEEDED(hr)) hr = mesh->CreateIndexBuffers(m_pDevice, m_HardwareVertexProcessing);
            if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"scene mesh \"%s\": buffers not made", mesh->m_Name);
        }
    }
    // Name order, then by drawOrder keeping name order among equals.
    m_DrawList.clear();
    for (const auto& entry : m_Objects.names) m_DrawList.push_back(entry.second);
    // The sort must be stable to keep name order among equals: a, b and c with draw orders 2, 1
    // and 1 come out as b, c, a.
    std::stable_sort(m_DrawList.begin(), m_DrawList.end(), [](const CVGSObject* a, const CVGSObject* b) {
        return a->m_DrawOrder < b->m_DrawOrder;
    });
}

// Mesh boxes come first, because the scene's box is built from them. Run it again after objects
// move, or the box still describes their old places.
void CVGScene::Prepare() {
    for (const auto& mesh : m_Meshes.elements) mesh->ComputeBounds();
    m_Bounds.Reset();
    for (const auto& object : m_Objects.elements) {
        const CVGSMesh* mesh = object->m_pMesh;
        if (mesh == nullptr || mesh->m_Bounds.IsEmpty()) continue;
        D3DXMATRIX matrix;
        object->GetMatrix(&matrix);
        // Each bit of corner picks min or max on one axis: 5 is binary 101, so max x, min y, max
        // z. All eight are transformed because a rotation can make any of them the outermost.
        for (int corner = 0; corner < 8; ++corner) {
            const D3DXVECTOR3 point((corner & 1) ? mesh->m_Bounds.max[0] : mesh->m_Bounds.min[0],
                                    (corner & 2) ? mesh->m_Bounds.max[1] : mesh->m_Bounds.min[1],
                                    (corner & 4) ? mesh->m_Bounds.max[2] : mesh->m_Bounds.min[2]);
            D3DXVECTOR3 placed;
            D3DXVec3TransformCoord(&placed, &point, &matrix);
            m_Bounds.Add(placed);
        }
    }
    m_BoundsValid = true;
}

CVGSLight* CVGScene::GetLight(INT n) const {
    return ChooseActive(m_Lights, n);
}

CVGSFog* CVGScene::GetFog(INT n) const {
    return ChooseActive(m_Fogs, n);
}

CVGSCamera* CVGScene::GetCamera(INT n) const {
    return ChooseActive(m_Cameras, n);
}

CVGSBloom* CVGScene::GetBloom(INT n) const {
    return ChooseActive(m_Blooms, n);
}

CVGSBackGround* CVGScene::GetBackGround(INT n) const {
    return ChooseActive(m_BackGrounds, n);
}

HRESULT CVGScene::SelectLight(INT n) {
    return m_pDevice ? SelectAndApply(m_Lights, n, m_pDevice) : S_OK;
}

HRESULT CVGScene::SelectFog(INT n) {
    return m_pDevice ? SelectAndApply(m_Fogs, n, m_pDevice) : S_OK;
}

HRESULT CVGScene::SelectLightByName(const WCHAR* name) {
    // The index is a position in name order, the same order SelectLight counts in.
    const INT index = m_Lights.names.IndexOf(name);
    return index < 0 ? S_FALSE : SelectLight(index);
}

HRESULT CVGScene::SelectBloom(bool run, INT n) {
    // Leaves before TakeSelection, so the Active flags stay untouched when there is no device or
    // bloom isn't allowed.
    if (m_pDevice == nullptr || !m_BloomAllowed) return S_OK;
    CVGSBloom* chosen = TakeSelection(m_Blooms, n);
    if (chosen == nullptr) return S_OK;
    // The choice is recorded even when run is false or the targets are missing; only the pass
    // itself is left out.
    chosen->m_Flags |= VGS_ACTIVE;
    chosen->SetCaptureTexture(m_pCaptureTexture);
    // Bloom targets that were never made (their creation failed) leave the scene without its bloom.
    if (!run || m_pBloomTextures[0] == nullptr || m_pBloomTextures[1] == nullptr ||
        m_pBloomTextures[0]->GetD3DTexture() == nullptr || m_pBloomTextures[1]->GetD3DTexture() == nullptr)
        return S_OK;
    return chosen->Run(m_pDevice, m_BloomSourceWidth, m_BloomSourceHeight, m_pBloomTextures[0], m_pBloomTextures[1]);
}

HRESULT CVGScene::SelectBloomByName(bool run, const WCHAR* name) {
    const INT index = m_Blooms.names.IndexOf(name);
    return index < 0 ? S_FALSE : SelectBloom(run, index);
}

void CVGScene::SetScreenSize(UINT width, UINT height) {
    m_ScreenWidth = width;
    m_ScreenHeight = height;
}

void CVGScene::SetBloomTargets(CVGSTexture* textureA, CVGSTexture* textureB) {
    m_pBloomTextures[0] = textureA;
    m_pBloomTextures[1] = textureB;
    // The screen size is copied at this moment, so a later SetScreenSize has no effect on the
    // bloom until this is called again.
    m_BloomSourceWidth = m_ScreenWidth;
    m_BloomSourceHeight = m_ScreenHeight;
    // Both are reset on every call, so a switch away from multisampling drops the old capture
    // texture and allows bloom again.
    m_pCaptureTexture = nullptr;
    m_BloomAllowed = true;
    if (g_Graphics.m_MultiSampleType != D3DMULTISAMPLE_NONE) {
        m_pCaptureTexture = g_SharedScreenTexture;
        if (m_pCaptureTexture == nullptr) m_BloomAllowed = false;
    }
}

void CVGScene::GetBoundsX(float* min, float* max) const {
    if (max == nullptr) return;
    const float low = m_BoundsValid ? m_Bounds.min[0] : 0;
    const float high = m_BoundsValid ? m_Bounds.max[0] : 0;
    if (min) *min = low;
    *max = high;
}

void CVGScene::BindTextures(CVGSNameMap<CVGSTexture>* map) {
    // First round: the names are entered with null textures for the caller to fill in. The
    // material pointers aren't touched, so a second call with the filled map is needed to bind
    // them.
    if (map->GetCount() == 0) {
        for (const auto& entry : m_Materials.names) {
            const CVGSMaterial* material = entry.second;
            if ((material->m_Flags & VGS_MATERIAL_TEXTURE0) && material->m_Texture[0][0] != 0)
                map->Add(material->m_Texture[0], nullptr);
            if ((material->m_Flags & VGS_MATERIAL_TEXTURE1) && material->m_Texture[1][0] != 0)
                map->Add(material->m_Texture[1], nullptr);
        }
        return;
    }
    // This round goes by the names alone and doesn't test the stage flags. An empty name clears
    // that stage's pointer.
    for (const auto& material : m_Materials.elements) {
        for (DWORD stage = 0; stage < 2; ++stage) {
            material->m_pTexture[stage] = material->m_Texture[stage][0] ? map->Find(material->m_Texture[stage]) : nullptr;
        }
    }
}

HRESULT CVGScene::UpdateMotion(INT ms) {
    for (const auto& object : m_Objects.elements) object->UpdateMotion(ms);
    for (const auto& mesh : m_Meshes.elements) mesh->UpdateMotion(ms);
    return S_OK;
}

// The draw list goes before the objects it points to, objects before meshes and meshes before
// materials, so no table is emptied while a later one still links to it. Filters, copy counts and
// screen size survive; the device must be set again before the next Parse.
void CVGScene::Clear() {
    m_pDevice = nullptr;
    m_Loaded = false;
    m_DrawList.clear();
    m_Objects.Clear();
    m_Meshes.Clear();
    m_Materials.Clear();
    m_Cameras.Clear();
    m_Fogs.Clear();
    m_Lights.Clear();
    m_Blooms.Clear();
    m_BackGrounds.Clear();
    m_BoundsValid = false;
    m_Bounds.Reset();
    m_BloomOn = true;
}
