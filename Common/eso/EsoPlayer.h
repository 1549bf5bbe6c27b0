// The sprite-animation player: plays one part of an eso file as a tree of pool objects seen
// through the shared eso camera. Every player shares the object pool (whose object 0, the scene
// root, carries every player's root), the texture pool and cache, 256 sound-effect slots, the
// camera with its 20 presets and the archive that files and textures are read from; the first
// Init makes them and ShutdownEso frees them.
//
// Each frame the owner calls Update with the elapsed ms, and Draw in its draw function. Time runs
// at 30 steps a second (33 ms a step); the commands whose window holds the current frame run in
// file order. Main thread only; a texture loader job fills images on the job worker until
// CheckTextureJob has seen it end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/eso/EsoCamera.h"
#include "Common/eso/EsoFile.h"
#include "Common/eso/EsoObject.h"
#include "Common/eso/EsoTexture.h"

constexpr INT ESO_LAYER_COUNT = 256;        // layers 0..255 of a group
constexpr INT ESO_COMPOSITE_MAX = 110;      // composite instances of a player (groups 1..110)
constexpr INT ESO_CURVE_TABLE_SIZE = 300;   // a curve spans at most 299 frames
constexpr INT ESO_SOUND_SLOT_COUNT = 256;
constexpr DWORD ESO_SOUND_COPIES = 3;
constexpr INT ESO_FRAME_MS = 33;
constexpr DWORD ESO_MAGIC_V1 = 0x00335345;  // "ES3\0" as the image's first header word
// Option bits of an object set that select it by the player's option words.
constexpr DWORD ESO_SWITCH_BITS = (1u << 5) | (1u << 8) | (1u << 9) | (1u << 10);

// Selects the archive ("dgsg.arc") and folder ("dgcp") that files and textures are read from.
void SetEsoArchive(const WCHAR* archiveName, const WCHAR* folderName);
const WCHAR* GetEsoArchive();
const WCHAR* GetEsoFolder();
// Releases the shared pools, the texture cache, the sound slots and the round shadow, and resets
// the shared state (the game hook calls it at shutdown).
void ShutdownEso();
// The volume (hundredths of a decibel) animation sound effects play at: the effect volume of the
// settings x 70 / 100.
LONG EsoSoundVolume();
// The slot of a loaded sound name (-1: none) and its list; for tests and the callers' checks.
INT EsoFindSoundSlot(const WCHAR* name);
class COVlist;
COVlist* EsoSoundList(INT slot);
// The slot of the name, loaded into the next slot when new (BtlSe.arc or its loose folder, else
// the stand-in "se0000"); -1 without sound output or a free slot.
INT EsoLoadSoundSlot(const WCHAR* name);
// The shared round shadow: its pool texture (-1 until a player prepares) and its video texture.
INT EsoShadowTexture();
CVTexture** EsoShadowVideoTexture();
// Stops every loaded sound effect.
void EsoStopAllSounds();

class CTestESOPlay {
public:
    CTestESOPlay();
    virtual ~CTestESOPlay();
    CTestESOPlay(const CTestESOPlay&) = delete;
    CTestESOPlay& operator=(const CTestESOPlay&) = delete;

    void ResetState();
    // The first call of the program makes the shared pools. Without keep: the objects released,
    // position 0, scale 1, not ended.
    HRESULT Init(bool keep);
    // Reads the file (from the data folder's folder, else the archive) and selects the component;
    // the root hangs first under the scene root. E_FAIL (logged) when it can't be read.
    HRESULT Load(const WCHAR* fileName, const WCHAR* componentName, const WCHAR* from = nullptr,
                 const WCHAR* to = nullptr);
    HRESULT FileRead(const WCHAR* fileName, const WCHAR* componentName, const WCHAR* from, const WCHAR* to);
    // Loads the round shadow and every texture the part (and its composites) sets, at once.
    HRESULT Start();
    // The same, through a loader job when useJob (its id in *jobId, 0 when nothing was queued).
    HRESULT Prepare(bool useJob, DWORD* jobId);
    // 1 while the job runs; 0 once it has ended (the textures then sized); a failure code else.
    HRESULT CheckTextureJob();
    // Steps the animation by the elapsed ms (-1: one step), updates the tree and the shake. True
    // once the animation has ended (and not looped).
    bool Update(INT elapsed, bool mute = false);
    HRESULT Draw();
    // Stop: the objects back to the pool, ended. Restart: the same, then the root hangs last under
    // the scene root with the position and scale last set, playing from frame 0.
    void Stop();
    void Restart();
    void RelinkRoot(bool asFirst);
    void Clear();
    // Gives every object of the player back to the pool and takes a new root (alpha 1); the view
    // rectangle becomes the whole screen (the z range kept) and the option words 0.
    void ResetObjects();

    void SetPosition(float x, float y, float z);
    void SetScale(float x, float y, float z);
    void SetLoop(bool on) { m_Loop = on; }
    void SetFrameStepFlag(bool mirrored) { m_Mirrored = mirrored; }
    void SetFastForward(bool on) { m_FastForward = on; }
    void SetPaused(bool on) { m_Paused = on; }
    void SetOptionWords(DWORD first, DWORD second) { m_Option[0] = first; m_Option[1] = second; }
    // The owner's view rectangle (x, y, width, height, z range). Width or height 0 is ignored.
    void SetViewRect(INT x, INT y, INT width, INT height, float minZ, float maxZ);

    bool IsEndMarkerReached() const { return m_EndMarker; }
    bool IsMarker1Reached() const { return m_Marker[0]; }
    bool IsMarker2Reached() const { return m_Marker[1]; }
    bool IsMarker3Reached() const { return m_Marker[2]; }
    bool HasPartOption11() const { return m_PartOption11; }
    bool HasPartOption17() const { return m_PartOption[0]; }
    bool HasPartOption18() const { return m_PartOption[1]; }
    bool HasPartOption19() const { return m_PartOption[2]; }
    bool HasPartOption22() const { return m_PartOption[4]; }
    bool HasPartOption23() const { return m_PartOption[5]; }
    bool IsEnded() const { return m_Ended; }
    bool IsLoaded() const { return m_Loaded; }
    INT GetFrame() const { return m_Frame; }
    DWORD GetOptionCount() const;
    DWORD GetMarkerCount() const { return m_Image.m_MarkerCount; }
    // k 0..2 (x negated when mirrored); another k logs "error" and gives 0, 0, 0.
    D3DXVECTOR3 GetMarkerPosition(INT k) const;
    INT GetPartObjectIndex(INT slot) const;
    // The object last set up with option bit 17, kept until the objects are reset: whether there is
    // one, and its x (negated when mirrored; 0 without one).
    bool HasMarkedPart() const { return EsoGetObject(m_MarkedObject) != nullptr; }
    float GetMarkedPartX() const;
    // The anchor object (slot 0 of the part), null without one.
    CTest3DObject* GetAnchorObject() const { return EsoGetObject(m_Anchor); }
    void GetCanvasSize(INT* width, INT* height) const;
    POINT GetRootScreenPos() const;
    // The pool index of the object of layer n of the part (-1: none).
    INT GetLayerObject(INT layer) const;
    CTest3DObject* GetRootObject() const { return EsoGetObject(m_Root); }
    // The object the round shadows hang from (null before a load).
    CTest3DObject* GetShadowRootObject() const { return EsoGetObject(m_Ground); }
    const CEsoFileImage& GetFileImage() const { return m_Image; }

    // Camera.
    INT GetCameraPresetCount() const { return m_CameraCount; }
    void UseCameraPreset(INT n);
    INT GetCurrentCameraPreset() const { return m_CurrentPreset; }
    // Preset n of the loaded part, computed: its eye, target and zoom. n at or above the number of
    // cameras: "error", E_INVALIDARG.
    HRESULT GetCameraPreset(INT n, D3DXVECTOR3* eye, D3DXVECTOR3* target, float* zoom) const;
    void SetCameraEye(float x, float y, float z);
    void SetCameraTarget(float x, float y, float z);
    void SetCameraLookOffset(float x, float y, float z) { EsoCamera()->SetLookOffset(x, y, z); }
    float GetCameraZoom() const { return EsoCamera()->GetZoom(); }
    void SetCameraZoom(float zoom) { EsoCamera()->SetZoom(zoom); }
    void UpdateCamera() { EsoCamera()->Update(); }

    // The shared camera's computed eye and target (as of its last Update).
    D3DXVECTOR3 GetCameraEye() const { return EsoCamera()->m_ComputedEye; }
    D3DXVECTOR3 GetCameraTarget() const { return EsoCamera()->m_ComputedTarget; }

    // Parts: the object of layer `part` of the selected part (and its round shadow). Without that
    // object: 0x80070103, logged. The texture is the named picture of the archive, drawn whole
    // around the object; an image rectangle places that picture's centre at the offset, with no
    // pivot, and the part's pivot commands no longer move it.
    HRESULT SetPartTexture(const WCHAR* name, INT part);
    HRESULT SetPartImageRect(const D3DXVECTOR3& offset, INT part);
    // Values the transforms don't use, kept for the callers.
    HRESULT SetPartExtraY(float value, INT part);
    HRESULT SetPartExtraZ(float value, INT part);
    // The picture size of the texture that layer `part`'s object shows (0 x 0 without a texture);
    // without that object 0x80070103, logged.
    HRESULT GetPartTextureSize(INT part, INT* width, INT* height) const;
    // The ground object (the round shadows hang from it): its position, or no longer drawn with
    // everything under it. Both act on the ground the first step takes, nothing before it.
    void SetGroundPosition(float x, float y, float z);
    void HideGroundObject();
    // The part's base object turns about Y by the angle (degrees), its X and Z angles kept; nothing
    // before the first step.
    void SetBaseRotationY(float angle);
    // The anchor object (and its followers) at the position; nothing without an anchor.
    void SetAnchorPosition(float x, float y, float z);
    // Marks the anchor object as waiting for another player's animation to hang from it: the
    // anchor stays pending until ClearAnchorPending (that animation's attachment) or a reset of
    // the objects. Nothing without an anchor.
    void MarkAnchorObject() { m_AnchorPending = m_AnchorPending || EsoGetObject(m_Anchor) != nullptr; }
    bool IsAnchorPending() const { return m_AnchorPending; }
    void ClearAnchorPending() { m_AnchorPending = false; }
    // The line marker (marker 3) was reached in the last step.
    bool HasMarker3() const { return m_Marker[2]; }
    // Whom the player plays for (the theater's actor id); the player itself doesn't read it.
    void SetOwnerId(DWORD id) { m_OwnerId = id; }
    DWORD GetOwnerId() const { return m_OwnerId; }
    // Ends the animation as if it had run out (a looping one too).
    void ForceEnd() { m_Ended = true; }

    // Textures.
    void ReleaseTextureList() { EsoReleaseTextureList(&m_TextureList); }
    static void ReleaseAllTextures() { EsoReleaseAllTextures(); }
    const CESOTextureNameList& GetTextureList() const { return m_TextureList; }

    // Pool objects taken for this player; -1 (logged) when the pool is full.
    INT GetNewObject();
    static void UnUseObject(CTest3DObject* object) { EsoUnUseObject(object); }

private:
    struct SComposite {
        INT ownerGroup;
        INT group;
        INT start, end, stop;
        INT object;
        INT part;
        INT localFrame;
    };
    struct SCurve {
        const SEsoCommand* command = nullptr;
        INT start = 0;
        INT object = -1;
        std::vector<float> table;
    };
    struct SContext {
        const SEsoCommand* command;
        CTest3DObject* object;
        INT layer;
        INT group;
        INT start, end, frame;
        INT composite;  // index into m_Composites, -1: the part itself
        float halfWidth, halfHeight;
    };

    void InrStep();
    bool InrApplyPart(INT partIndex, INT group, INT frame, INT composite);
    void InrRunCommand(const SContext& c);
    void InrObjectSet(const SContext& c);
    void InrTextureSet(const SContext& c);
    void InrRoundShadow(CTest3DObject* object);
    void InrPosition(const SContext& c, float x, float y, float z);
    void InrPivot(const SContext& c, float x, float y, float z);
    void InrCamera(const SContext& c);
    void InrSoundLoad(const SContext& c);
    void InrSoundPlay(const SContext& c);
    void InrMarker(const SContext& c);
    void InrCameraChoice();
    bool InrCurvePoint(const SContext& c, D3DXVECTOR3* point);
    bool InrRefused(INT partIndex, DWORD command) const;
    void InrCheckTables();
    // The pool index of a layer's object (-1: none yet); the writable form makes room for its group.
    INT InrSlot(INT group, INT layer) const {
        const size_t at = static_cast<size_t>(group) * ESO_LAYER_COUNT + layer;
        return at < m_Layers.size() ? m_Layers[at] : -1;
    }
    INT& InrSlotToSet(INT group, INT layer);
    CTest3DObject* InrLayerObject(INT group, INT layer, bool take);
    void InrReleaseOwned();
    void InrTakeRoot();
    bool InrSelected(DWORD options) const;
    CTest3DObject* InrCompositeObject(INT composite) const;
    void InrLoadPartTextures(INT partIndex, std::vector<bool>* seen, bool deferred, std::vector<std::u16string>* queued);

    CEsoFileImage m_Image;
    INT m_SelectedPart = -1;
    std::vector<std::vector<bool>> m_Refused;  // per part and command: past the fixed tables
    bool m_Loaded = false, m_SinglePart = false, m_Playing = false, m_Paused = false, m_FastForward = false;
    bool m_Ended = false, m_Loop = false, m_Mirrored = false, m_Muted = false;
    bool m_FirstUpdate = true, m_NeedBase = true, m_RestartRequested = false, m_PartRestart = false;
    INT m_FrameRate = 30;
    INT m_Frame = 0;
    INT m_Accumulator = 0;
    // Groups of ESO_LAYER_COUNT pool indexes, 0 to 1 + ESO_COMPOSITE_MAX of them: a reset empties
    // it, and only the groups that take an object are filled, since most players use one group.
    std::vector<INT> m_Layers;
    std::vector<SComposite> m_Composites;
    std::vector<INT> m_Owned;  // pool objects taken (shadows go with their objects)
    INT m_Root = -1, m_Base = -1, m_Ground = -1, m_Anchor = -1;
    INT m_Followers[5] = {-1, -1, -1, -1, -1};
    bool m_AnchorPending = false;
    INT m_AnchorSlots[3] = {-1, -1, -1};
    D3DXVECTOR3 m_Position{0, 0, 0}, m_Scale{1, 1, 1};
    bool m_HasViewRect = false;
    INT m_View[4] = {0, 0, 800, 600};
    float m_ViewZ[2] = {0, 1};
    bool m_ViewZSet = false;
    float m_HalfWidth = 0, m_HalfHeight = 0;
    INT m_CameraObjects[ESO_CAMERA_PRESET_COUNT] = {};
    INT m_FirstCamera = -1, m_FirstCameraPreset = 0, m_CameraCount = 0, m_CurrentPreset = 0;
    bool m_LastChoiceRandom = false;
    bool m_EndMarker = false, m_Marker[3] = {}, m_PartOption11 = false, m_PartOption[6] = {}, m_FastForwardStop = false;
    INT m_MarkedObject = -1;
    D3DXVECTOR3 m_MarkerPositions[3];
    DWORD m_Option[2] = {};
    DWORD m_OwnerId = 0;
    INT m_LayerSound[ESO_LAYER_COUNT];
    std::vector<bool> m_WantsShadow;  // by pool index: option bit 0 of its object set
    CESOTextureNameList m_TextureList;
    DWORD m_Job = 0;
    std::vector<INT> m_JobTextures;
    std::vector<SCurve> m_Curves;
};
