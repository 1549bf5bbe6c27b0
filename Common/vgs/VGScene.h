// A 3D scene in memory: the elements of one scene file in tables by kind (file order) with a
// name table each, linked by name (subsets to materials, objects to meshes, materials to their
// textures), the draw list, the device the scene uses, the copy counts and the bounding box.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "Common/vgs/VGSElements.h"
#include "Common/vgs/VGSMesh.h"
#include "Common/vgs/VGSNameMap.h"
#include "Common/vgs/VGSObject.h"

class CMMChankList;
class CVGSTexture;
class CVTexture;

constexpr UINT VGS_BLOOM_SOURCE_WIDTH = 800;
constexpr UINT VGS_BLOOM_SOURCE_HEIGHT = 600;

template <class T>
struct SVGSTable {
    std::vector<std::unique_ptr<T>> elements;  // file order
    CVGSNameMap<T> names;

    void Clear() {
        names.Clear();
        elements.clear();
    }
};

class CVGScene {
public:
    CVGScene();
    virtual ~CVGScene();
    CVGScene(const CVGScene&) = delete;
    CVGScene& operator=(const CVGScene&) = delete;

    // Keeps the device (not owned) and its capabilities.
    void SetDevice(IDirect3DDevice9* device, bool hardwareVertexProcessing, bool mipFilter);
    void SetTextureFilter(DWORD mag, DWORD min);
    // The size of the screen the scene draws on (800 x 600 until set): the bloom's source size
    // from the next SetBloomTargets on.
    void SetScreenSize(UINT width, UINT height);
    // Counts below 1 become 1; without valid bounds all three are 1.
    void SetRepeatCount(INT x, INT y, INT z);
    // Loads the chunks of `size` bytes from where the handle stands, then links. E_INVALIDARG for
    // an invalid handle; bytes that hold no whole chunk header (a size of 0 or less among them)
    // are a short read, 0x80070026 (logged). The first element that fails stops the load: its
    // kind's table is emptied, the kinds before it stay, the scene is not loaded.
    HRESULT Parse(HANDLE file, LONGLONG size);
    // Every mesh's box, then the scene's box over the objects' meshes as placed; bounds valid.
    void Prepare();

    // n >= 0: the n-th in name order; n < 0: the first Active one in name order; else null.
    CVGSLight* GetLight(INT n) const;
    CVGSFog* GetFog(INT n) const;
    CVGSCamera* GetCamera(INT n) const;
    CVGSBloom* GetBloom(INT n) const;
    CVGSBackGround* GetBackGround(INT n) const;
    // Clears Active on every element of the kind, the last one that had it (file order) being
    // remembered; the n-th in name order replaces it when it exists; the chosen one is applied to
    // the device and gets Active. 0 without a device, 1 when none is chosen, a device error.
    HRESULT SelectLight(INT n);
    HRESULT SelectFog(INT n);
    // 1 when the name is missing or not found.
    HRESULT SelectLightByName(const WCHAR* name);
    // Chooses as SelectLight does, with a device and while bloom is allowed; hands the capture
    // texture to the chosen one and, when run is set and both bloom textures are set, runs it and
    // answers the pass's result. 0 when nothing is chosen.
    HRESULT SelectBloom(bool run, INT n);
    HRESULT SelectBloomByName(bool run, const WCHAR* name);
    // The two 256 x 256 work textures (not owned). On a multisampled device the frame goes
    // through the shared screen texture, and without that texture the scene draws no bloom.
    void SetBloomTargets(CVGSTexture* textureA, CVGSTexture* textureB);
    // Off: Draw leaves the bloom out, whichever is active. On again after a Clear.
    void SetBloomOn(bool on) { m_BloomOn = on; }
    bool IsBloomOn() const { return m_BloomOn; }

    // Draws the scene. The caller has applied a camera and is inside a Direct3D scene, and is
    // inside one again when this returns. Every state the scene uses is set here: the active
    // light and fog, the background clear (when asked and a background is Active), the copies
    // along each axis (outermost first, the unshifted scene last), then the bloom. The first
    // failing step's error is returned at once.
    HRESULT Draw(bool clear, const D3DXMATRIX* world);
    // Every object once, shifted by (i, j, k) times the scene's box size (no shift without valid
    // bounds, and then the world matrix is not used either).
    HRESULT DrawAt(INT i, INT j, INT k, const D3DXMATRIX* world, DWORD drawFlags);
    // Linear mip filtering on stages 0 and 1 when the scene asks for it.
    HRESULT ApplySamplerStates();

    // The x extent of the box, or 0 and 0 without valid bounds; nothing when max is null.
    void GetBoundsX(float* min, float* max) const;
    // With an empty map, enters the texture names the materials use (stage 0 with flags bit 1,
    // stage 1 with bit 2; empty names left out); with a filled one, gives every material the
    // textures found under its names (null when absent).
    void BindTextures(CVGSNameMap<CVGSTexture>* map);
    // Every object's three scripts (file order), then every mesh's subset scripts.
    HRESULT UpdateMotion(INT ms);
    // Drops the device, the loaded flag, every table and the draw list.
    void Clear();

    bool IsLoaded() const { return m_Loaded; }
    bool IsBoundsValid() const { return m_BoundsValid; }
    const SVGSBoundingBox& GetBounds() const { return m_Bounds; }
    void GetRepeatCount(WORD* x, WORD* y, WORD* z) const;
    const std::vector<CVGSObject*>& GetDrawList() const { return m_DrawList; }
    IDirect3DDevice9* GetDevice() const { return m_pDevice; }

    SVGSTable<CVGSBackGround> m_BackGrounds;
    SVGSTable<CVGSBloom> m_Blooms;
    SVGSTable<CVGSLight> m_Lights;
    SVGSTable<CVGSFog> m_Fogs;
    SVGSTable<CVGSCamera> m_Cameras;
    SVGSTable<CVGSMaterial> m_Materials;
    SVGSTable<CVGSMesh> m_Meshes;
    SVGSTable<CVGSObject> m_Objects;

private:
    template <class T>
    HRESULT InrLoadKind(CMMChankList* chunks, DWORD tag, SVGSTable<T>* table);
    void InrLink();

    IDirect3DDevice9* m_pDevice = nullptr;
    D3DCAPS9 m_Caps{};
    bool m_HardwareVertexProcessing = false;
    bool m_MipFilter = false;
    bool m_Loaded = false;
    std::vector<CVGSObject*> m_DrawList;
    DWORD m_MagFilter = 1;
    DWORD m_MinFilter = 1;
    WORD m_RepeatX = 1;
    WORD m_RepeatY = 1;
    WORD m_RepeatZ = 1;
    bool m_BoundsValid = false;
    SVGSBoundingBox m_Bounds;
    bool m_BloomAllowed = true;
    bool m_BloomOn = true;
    UINT m_ScreenWidth = VGS_BLOOM_SOURCE_WIDTH;
    UINT m_ScreenHeight = VGS_BLOOM_SOURCE_HEIGHT;
    UINT m_BloomSourceWidth = VGS_BLOOM_SOURCE_WIDTH;
    UINT m_BloomSourceHeight = VGS_BLOOM_SOURCE_HEIGHT;
    CVGSTexture* m_pBloomTextures[2] = {};
    CVTexture* m_pCaptureTexture = nullptr;
};
