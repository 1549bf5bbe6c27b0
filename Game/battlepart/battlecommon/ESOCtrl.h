// A battle character's sprite animations. CBattleESO wraps one eso player that plays one component
// of one file of the battle animation archive ("besg.arc", folder "besp"): it prepares the textures
// on the job worker, steps by elapsed time in slices and turns the player's markers and part
// options into event bits. CBattleESOCash is one animation mode of a character: a play list of
// nodes that play one after another, built from requests whose file and component pairs are loaded
// once and reused, with the textures of the next few nodes prepared ahead.
//
// Failures are reported through BattleReportError ("Error.", "Invalid Argument.") and returned.
// An animation that is not loaded and prepared is passed over by everything that steps, stops or
// restarts it. Main thread only.
#pragma once

#include <string>

#include "Common/eso/EsoPlayer.h"
#include "Game/datachar/NameMap.h"

// Flags of a CBattleESO (and, copied after every update, of its cache).
constexpr DWORD BESO_LOADED = 0x1;
constexpr DWORD BESO_PREPARING = 0x2;
constexpr DWORD BESO_PREPARED = 0x4;
constexpr DWORD BESO_HOLD = 0x8;
constexpr DWORD BESO_MIRROR_FLIP = 0x10;  // mirror XOR flip of the request
constexpr DWORD BESO_MIRROR = 0x20;
constexpr DWORD BESO_LOOP = 0x100;
constexpr DWORD BESO_DRAW_MIRRORED = 0x200;
constexpr DWORD BESO_MARK_ANCHOR = 0x1000;  // each step marks the player's anchor as waiting for a guest
constexpr DWORD BESO_NO_CAMERA = 0x2000;
// Event bits, cleared before every step and raised from the player after it.
constexpr DWORD BESO_EVENT_END_MARKER = 0x10000;  // a hit
constexpr DWORD BESO_EVENT_MARKER1 = 0x20000;
constexpr DWORD BESO_EVENT_OPTION11 = 0x40000;
constexpr DWORD BESO_EVENT_MARKER2 = 0x80000;
constexpr DWORD BESO_EVENT_OPTION18 = 0x100000;
constexpr DWORD BESO_EVENT_OPTION19 = 0x200000;
constexpr DWORD BESO_EVENT_OPTION22 = 0x400000;
constexpr DWORD BESO_EVENT_OPTION23 = 0x800000;
constexpr DWORD BESO_EVENTS = 0xFF0000;

constexpr INT BESO_NAME_CHARS = 256;
constexpr INT BESO_STEP_MS = 33;  // a long frame is stepped in slices of at most this
constexpr INT BESO_PRELOAD_MIN = 2;
constexpr INT BESO_PRELOAD_MAX = 10;

// One motion to append to a mode: the battle character fills it, the cache reads it. Empty extra
// names count as none.
struct SBattleEsoRequest {
    DWORD ownerTag = 0;
    std::u16string fileName;
    std::u16string componentName;
    std::u16string extraName1;
    std::u16string extraName2;
    bool loop = false;
    bool hold = false;
    bool mirror = false;
    bool flip = false;  // inverts the mirror sense
    bool noCamera = false;
};

class CBattleESO {
public:
    CBattleESO();
    ~CBattleESO();
    CBattleESO(const CBattleESO&) = delete;
    CBattleESO& operator=(const CBattleESO&) = delete;

    // Reset(false), then the file's component from the battle archive; 0x1 and the variant on
    // success. Null names: E_INVALIDARG; a failed load: E_FAIL.
    HRESULT Load(DWORD ownerTag, const WCHAR* file, const WCHAR* component, INT variant, const WCHAR* extra1,
                 const WCHAR* extra2);
    // Flags and player cleared; with releaseTextures the player's textures go (after a running
    // texture job has ended) and 0x2/0x4 are cleared, otherwise they keep their values. The
    // player is ready again on the battle archive, at the origin, variant 0, root alpha 1.
    void Reset(bool releaseTextures);
    // Starts the texture job (0x2); a part with nothing to load is prepared at once (0x4).
    HRESULT Prepare();
    // True once prepared, or when the job failed (its error in *error); false while it runs, when
    // not loaded, or without a job.
    bool PollPrepared(HRESULT* error);
    // Steps by the elapsed ms in slices of at most 33 (the first even for 0 ms), stopping at the
    // first slice that raises an event; with 0x1000 the player's anchor is marked after it. 1 when
    // the animation ended (then nothing is marked), else 0.
    INT Update(INT ms);
    // One step of the player by the whole time, the anchor marked with 0x1000; 1 when it ended.
    INT UpdateOnce(INT ms);
    // From the first frame (applied at once with applyFirstFrame), keeping the root's alpha and the
    // variant; Stop gives the objects back and keeps the same.
    HRESULT Restart(bool applyFirstFrame);
    HRESULT Stop();
    // The root becomes the scene root's first child in both trees.
    HRESULT BringToFront();
    // The event bits of the player's last step; with option 11 its marker position 0 is copied.
    DWORD ReadEvents(D3DXVECTOR3* markerPosition) const;

    void SetPosition(INT x, INT y, INT z);
    void SetAlpha(float alpha);
    void SetVariant(INT variant);
    INT GetVariant() const { return m_Variant; }
    // Count A of the file's hits, count B for variant 2.
    DWORD GetHitCount() const;
    DWORD GetMarkerCount() const;
    // n below the marker count (z 0); else E_INVALIDARG.
    HRESULT GetMarkerPosition(INT n, D3DXVECTOR3* position) const;
    // False, false and 0 with 0x2000 (no camera).
    bool HasCameraPresets() const;
    bool HasMarkedPart() const;
    INT GetMarkedPartX() const;
    POINT GetScreenPosition() const;
    // The canvas height of the component (0 before a load).
    INT GetCanvasHeight() const;

    DWORD GetFlags() const { return m_Flags; }
    void SetFlags(DWORD flags) { m_Flags = flags; }
    DWORD GetOwnerTag() const { return m_OwnerTag; }
    const WCHAR* GetFileName() const { return m_File; }
    const WCHAR* GetComponentName() const { return m_Component; }
    const D3DXVECTOR3& GetEventMarkerPosition() const { return m_MarkerPosition; }
    bool IsStopped() const { return m_Player.IsEnded(); }
    bool IsPlayable() const { return (m_Flags & (BESO_LOADED | BESO_PREPARED)) == (BESO_LOADED | BESO_PREPARED); }
    CTestESOPlay& GetPlayer() { return m_Player; }
    const CTestESOPlay& GetPlayer() const { return m_Player; }

private:
    float InrRootAlpha() const;
    void InrApplyVariant();

    DWORD m_Flags = 0;
    DWORD m_OwnerTag = 0;
    WCHAR m_File[BESO_NAME_CHARS] = {};
    WCHAR m_Component[BESO_NAME_CHARS] = {};
    DWORD m_JobId = 0;  // the texture job, 0 none
    CTestESOPlay m_Player;
    INT m_Variant = 0;
    D3DXVECTOR3 m_MarkerPosition{0, 0, 0};
};

// A node of a play list: the main animation and a second one stepped with it. The animations
// belong to the cache map.
struct SEsoCashNode {
    CBattleESO* main = nullptr;
    CBattleESO* second = nullptr;
    SEsoCashNode* next = nullptr;
    SEsoCashNode* prev = nullptr;
};

class CBattleESOCash {
public:
    CBattleESOCash();
    ~CBattleESOCash();
    CBattleESOCash(const CBattleESOCash&) = delete;
    CBattleESOCash& operator=(const CBattleESOCash&) = delete;

    // Alpha 1, preload 2, side -1, position, offsets, counters, variant and part positions 0;
    // every cached animation and its textures released, no node.
    void Reset();
    // The cached animation of the pair, or a new one loaded and cached. *out must be null and both
    // names given (E_INVALIDARG).
    HRESULT GetOrLoad(CBattleESO** out, DWORD ownerTag, const WCHAR* file, const WCHAR* component, INT variant,
                      const WCHAR* extra1, const WCHAR* extra2);
    // The first cached animation of the file whose component equals the name exactly; null if none.
    CBattleESO* FindCached(const WCHAR* file, const WCHAR* component);
    void ReleaseAll(bool releaseTextures);
    // Appends a node (the first becomes current). Null main: E_INVALIDARG; an animation not made:
    // E_FAIL.
    HRESULT AddNode(const SBattleEsoRequest* main, const SBattleEsoRequest* second);
    // The request's animation with the flags it asks for (the latest request wins for a shared
    // one), the cache's position and alpha; null (reported) on failure.
    CBattleESO* CreateFromRequest(const SBattleEsoRequest* request);

    // Starts the texture jobs of the first nodes not yet prepared, up to the preload count.
    HRESULT PrepareAhead();
    // True when every animation of the list is prepared; a job's failure in *error (false).
    bool IsReady(HRESULT* error);
    // Steps the current node by the elapsed ms and moves on when it ends (staying on a hold
    // node). S_FALSE (and *advanced 1) when the node ended. partPositions: three points, the
    // world positions of the current animation's parts 0 to 2 before the step.
    HRESULT Update(INT ms, INT* advanced, D3DXVECTOR3* partPositions);
    // The current segment (the nodes after the nearest earlier hold node) plays again.
    void RestartSegment();
    // Goes on after the first hold or loop node from the current one on.
    void SkipHold();
    void Rewind(bool applyFirstFrame);
    void StopAndRewind();
    void BringToFront();
    // Hangs this cache's current animation under part `part` of the other node's main animation,
    // whose anchor is then no longer pending; mirrored by the sides' senses and sameSide. S_FALSE
    // when the other has no such part.
    HRESULT AttachToPart(INT part, const SEsoCashNode* other, bool sameSide);

    void SetPosition(INT x, INT y, INT z);
    void SetPreloadCount(INT count);
    void SetVariant(INT variant);
    void SetNoCamera(bool on);
    // 0x1000 on the cache and its current animation; every animation it steps from then on
    // marks its player's anchor.
    void SetAnchorMarking();
    void SetSide(INT side) { m_Side = side; }
    void SetAlpha(float alpha) { m_Alpha = alpha; }
    bool IsHoldNode() const;
    bool IsResting() const;
    // Hits counted since the last rewind; *total (when asked) the hits of every node's animation.
    INT GetHitCounts(INT* total) const;
    // The shared eso camera's eye, target and roll (degrees), when there is a current animation.
    HRESULT GetCameraState(D3DXVECTOR3* eye, D3DXVECTOR3* target, float* roll) const;
    // A canvas other than 256 or 600 high stands (height - 256) / 2 higher: the position becomes
    // (0, that offset, 0).
    void CenterOnCanvas();
    // The current animation fills the band y 204..395 of the screen.
    void ShowAsBand();

    DWORD GetFlags() const { return m_Flags; }
    INT GetPreloadCount() const { return m_PreloadCount; }
    INT GetSide() const { return m_Side; }
    INT GetVariant() const { return m_Variant; }
    INT GetYOffset() const { return m_YOffset; }
    INT GetMarker1Count() const { return m_Marker1Count; }
    float GetAlpha() const { return m_Alpha; }
    void GetPosition(INT* x, INT* y, INT* z) const;
    const D3DXVECTOR3& GetPartPosition(INT part) const { return m_PartPositions[part < 0 || part > 2 ? 0 : part]; }
    SEsoCashNode* GetCurrentNode() const { return m_Current; }
    SEsoCashNode* GetFirstNode() const { return m_Head.next; }
    CBattleESO* GetCurrentMain() const { return m_Current ? m_Current->main : nullptr; }
    DWORD GetCachedCount() const { return m_Cache.GetCount(); }

private:
    void InrDeleteNodes();
    HRESULT InrPrepare(CBattleESO* animation, bool* started);
    static void InrRestartNode(SEsoCashNode* node);
    template <class F>
    void InrForEachMain(F f) {
        for (SEsoCashNode* node = m_Head.next; node; node = node->next)
            if (node->main) f(node->main);
    }

    DWORD m_Flags = 0;
    INT m_PreloadCount = BESO_PRELOAD_MIN;
    CNameMap m_Cache;
    SEsoCashNode m_Head;  // its next is the first node
    SEsoCashNode* m_Current = nullptr;
    INT m_Side = -1;
    INT m_Position[3] = {};
    INT m_YOffset = 0;
    float m_Alpha = 1.0f;
    INT m_Hits = 0;
    INT m_Marker1Count = 0;
    INT m_Variant = 0;
    D3DXVECTOR3 m_PartPositions[3];
};
