/*
 * Plays battle animations singly and as a list. CBattleESO wraps one player and keeps its state in
 * flag bits; CBattleESOCash owns the loaded animations in a cache and strings them into nodes of a
 * main and an optional second one. AddNode loads, PrepareAhead starts texture jobs, IsReady polls
 * them and starts more, and Update steps the current node and goes on to the next when it ends.
 * Nodes only borrow their animations, and requests for the same file and component share one.
 */
#include "Game/battlepart/battlecommon/ESOCtrl.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "Common/Utilitys/ThreadJob.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"

namespace {

constexpr const WCHAR* kArchive = u"besg.arc";
constexpr const WCHAR* kFolder = u"besp";

HRESULT ReportError(const SSrcLoc* location, HRESULT hr) {
    return BattleReportError(location, 0, hr, u"", u"Error.");
}

HRESULT ReportInvalid(const SSrcLoc* location) {
    return BattleReportError(location, 0, E_INVALIDARG, u"", u"Invalid Argument.");
}

// An extra name that isn't given reaches the player as null.
const WCHAR* NullIfEmpty(const std::u16string& text) {
    return text.empty() ? nullptr : text.c_str();
}

// Canvases of these heights stand on the ground as they are; others are lifted by half the rest.
bool IsStandardCanvas(INT height) {
    return height == 256 || height == 600;
}

}  // namespace

// ---- one animation ----

CBattleESO::CBattleESO() {
    Reset(false);
}

// The player gives its objects back as it goes.
CBattleESO::~CBattleESO() = default;

// Without releasing the textures, the preparing and prepared bits survive, because the job and its
// images live on. With it, both bits fall and the images are given back.
void CBattleESO::Reset(bool releaseTextures) {
    const DWORD kept = releaseTextures ? 0 : m_Flags & (BESO_PREPARING | BESO_PREPARED);
    if (releaseTextures) {
        // The job fills the very images given back: it ends first.
        if (m_JobId) {
            WaitThreadJob(m_JobId);
            // The finished job's result is collected before the image list goes.
            m_Player.CheckTextureJob();
            m_JobId = 0;
        }
        m_Player.ReleaseTextureList();
    }
    m_Flags = kept;
    m_Player.Clear();
    m_Player.Init(false);
    SetEsoArchive(kArchive, kFolder);
    m_Variant = 0;
    InrApplyVariant();
    if (CTest3DObject* root = m_Player.GetRootObject()) root->SetAlpha(1.0f);
    m_MarkerPosition = {0, 0, 0};
    m_Player.SetPosition(0, 0, 0);
}

HRESULT CBattleESO::Load(DWORD ownerTag, const WCHAR* file, const WCHAR* component, INT variant,
                         const WCHAR* extra1, const WCHAR* extra2) {
    Reset(false);
    if (!file || !component) return ReportInvalid(SRC_LOC);
    m_OwnerTag = ownerTag;
    // The size is given in bytes, not characters. The copy in m_File later serves as the cache
    // key.
    CopyWideByBytes(m_File, sizeof(m_File), file);
    CopyWideByBytes(m_Component, sizeof(m_Component), component);
    if (FAILED(m_Player.Load(m_File, m_Component, extra1, extra2))) {
        return BattleReportError(SRC_LOC, 0, E_FAIL, u"", u"Error. : \"%s\" component \"%s\" not loaded", m_File,
                                 m_Component);
    }
    m_Flags |= BESO_LOADED;
    // Reset put the variant back to 0, so it is set after the load.
    SetVariant(variant);
    return S_OK;
}

// Starts the texture job and returns at once. A job id of 0 means there was nothing to load;
// otherwise PollPrepared turns the preparing bit into the prepared one.
HRESULT CBattleESO::Prepare() {
    DWORD job = 0;
    const HRESULT hr = m_Player.Prepare(true, &job);
    if (FAILED(hr)) return ReportError(SRC_LOC, hr);
    m_JobId = job;
    if (m_JobId) {
        m_Flags |= BESO_PREPARING;
    } else {
        m_Flags |= BESO_PREPARED;  // nothing to load: no job to wait for
    }
    return S_OK;
}

// True means there is nothing more to wait for, which includes a failed job; a caller has to look
// at the error to tell the two apart.
bool CBattleESO::PollPrepared(HRESULT* error) {
    if (error) *error = S_OK;
    if (!m_JobId && (m_Flags & BESO_PREPARED)) return true;
    // Without a load or a job nothing is under way, and the answer stays false until Prepare is
    // called.
    if (!(m_Flags & BESO_LOADED) || !m_JobId) return false;
    const HRESULT hr = m_Player.CheckTextureJob();
    if (FAILED(hr)) {
        if (error) *error = hr;
        return true;
    }
    // The player answers 1 while its job still runs.
    if (hr == 1) return false;
    m_Flags = (m_Flags & ~BESO_PREPARING) | BESO_PREPARED;
    m_JobId = 0;
    return true;
}

DWORD CBattleESO::ReadEvents(D3DXVECTOR3* markerPosition) const {
    DWORD events = 0;
    if (m_Player.IsEndMarkerReached()) events |= BESO_EVENT_END_MARKER;
    if (m_Player.IsMarker1Reached()) events |= BESO_EVENT_MARKER1;
    // The marker position is written only with this event; otherwise the caller's value stays.
    if (m_Player.HasPartOption11()) {
        events |= BESO_EVENT_OPTION11;
        if (markerPosition) *markerPosition = m_Player.GetMarkerPosition(0);
    }
    if (m_Player.IsMarker2Reached()) events |= BESO_EVENT_MARKER2;
    if (m_Player.HasPartOption18()) events |= BESO_EVENT_OPTION18;
    if (m_Player.HasPartOption19()) events |= BESO_EVENT_OPTION19;
    if (m_Player.HasPartOption22()) events |= BESO_EVENT_OPTION22;
    if (m_Player.HasPartOption23()) events |= BESO_EVENT_OPTION23;
    return events;
}

// A long frame is played in slices of at most BESO_STEP_MS, so that an event inside it isn't
// jumped over. The event bits describe this call alone, as they are cleared at its start.
INT CBattleESO::Update(INT ms) {
    if (!IsPlayable()) return 0;
    // Flags can be changed from outside through SetFlags, so loop and mirroring are passed to the
    // player on each update.
    m_Player.SetLoop((m_Flags & BESO_LOOP) != 0);
    m_Player.SetFrameStepFlag((m_Flags & BESO_DRAW_MIRRORED) != 0);
    m_Flags &= ~BESO_EVENTS;
    INT remaining = std::max(ms, 0);
    // The body runs at least once, so 0 ms still applies the current frame and reads its events.
    do {
        const INT slice = std::min(remaining, BESO_STEP_MS);
        // The slice that ends the animation returns before its events are read, leaving the event
        // bits clear.
        if (m_Player.Update(slice)) return 1;
        if (!(m_Flags & BESO_NO_CAMERA)) m_Player.UpdateCamera();
        const DWORD events = ReadEvents(&m_MarkerPosition);
        m_Flags |= events;
        if (events) break;  // the rest of a long frame is dropped: one event a step
        remaining -= slice;
    } while (remaining > 0);
    if (m_Flags & BESO_MARK_ANCHOR) m_Player.MarkAnchorObject();
    return 0;
}

// One unsliced step, used by Restart with 0 ms to apply the first frame. Unlike Update it reads
// the events even when the animation has ended.
INT CBattleESO::UpdateOnce(INT ms) {
    const bool ended = m_Player.Update(ms);
    if (!(m_Flags & BESO_NO_CAMERA)) m_Player.UpdateCamera();
    if (m_Flags & BESO_MARK_ANCHOR) m_Player.MarkAnchorObject();
    m_Flags &= ~BESO_EVENTS;
    m_Flags |= ReadEvents(&m_MarkerPosition);
    return ended ? 1 : 0;
}

// Turns the root's 0..255 alpha into 0..1; without a root it counts as opaque.
float CBattleESO::InrRootAlpha() const {
    const CTest3DObject* root = m_Player.GetRootObject();
    return root ? root->m_Color[3] / 255.0f : 1.0f;
}

void CBattleESO::InrApplyVariant() {
    m_Player.SetOptionWords(static_cast<DWORD>(m_Variant), 0);
}

HRESULT CBattleESO::Restart(bool applyFirstFrame) {
    if (!IsPlayable()) return S_OK;
    // The alpha is read before the player restarts and set again afterwards, together with the
    // variant, so a restart changes neither. Stop does the same.
    const float alpha = InrRootAlpha();
    m_Player.Restart();
    InrApplyVariant();
    SetAlpha(alpha);
    if (applyFirstFrame) UpdateOnce(0);
    return S_OK;
}

HRESULT CBattleESO::Stop() {
    if (!IsPlayable()) return S_OK;
    const float alpha = InrRootAlpha();
    m_Player.Stop();
    InrApplyVariant();
    SetAlpha(alpha);
    return S_OK;
}

HRESULT CBattleESO::BringToFront() {
    CTest3DObject* root = m_Player.GetRootObject();
    // Not being playable or having no root isn't an error here: there is simply nothing to link.
    if (!IsPlayable() || !root) return S_OK;
    CTest3DObject* scene = EsoGetSceneRoot();
    root->SetBaseObject(scene, 0, true);
    root->SetDrawParent(scene, true);
    return S_OK;
}

void CBattleESO::SetPosition(INT x, INT y, INT z) {
    m_Player.SetPosition(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void CBattleESO::SetAlpha(float alpha) {
    if (CTest3DObject* root = m_Player.GetRootObject()) root->SetAlpha(alpha);
    // The shadow hangs from a root of its own and has to be faded separately.
    if (CTest3DObject* shadow = m_Player.GetShadowRootObject()) shadow->SetAlpha(alpha);
}

void CBattleESO::SetVariant(INT variant) {
    m_Variant = variant;
    InrApplyVariant();
}

DWORD CBattleESO::GetHitCount() const {
    const CEsoFileImage& image = m_Player.GetFileImage();
    if (!image.m_pSelected) return 0;
    // The file holds two counts: variant 2 uses the second, any other variant the first.
    return m_Variant == 2 ? image.m_OptionCountB : image.m_OptionCountA;
}

DWORD CBattleESO::GetMarkerCount() const {
    return m_Player.GetMarkerCount();
}

HRESULT CBattleESO::GetMarkerPosition(INT n, D3DXVECTOR3* position) const {
    if (!position || n < 0 || static_cast<DWORD>(n) >= GetMarkerCount()) return ReportInvalid(SRC_LOC);
    *position = m_Player.GetMarkerPosition(n);
    // Only the place in the plane is answered; the depth is dropped.
    position->z = 0;
    return S_OK;
}

bool CBattleESO::HasCameraPresets() const {
    // BESO_NO_CAMERA makes the animation answer as if it had no presets; the two marked-part
    // methods below follow the same rule.
    return !(m_Flags & BESO_NO_CAMERA) && m_Player.GetCameraPresetCount() >= 1;
}

bool CBattleESO::HasMarkedPart() const {
    return !(m_Flags & BESO_NO_CAMERA) && m_Player.HasMarkedPart();
}

INT CBattleESO::GetMarkedPartX() const {
    return (m_Flags & BESO_NO_CAMERA) ? 0 : static_cast<INT>(m_Player.GetMarkedPartX());
}

POINT CBattleESO::GetScreenPosition() const {
    return m_Player.GetRootScreenPos();
}

INT CBattleESO::GetCanvasHeight() const {
    INT height = 0;
    m_Player.GetCanvasSize(nullptr, &height);
    return height;
}

// ---- the play list and its cache ----

CBattleESOCash::CBattleESOCash() {
    ReleaseAll(false);
    Reset();
}

CBattleESOCash::~CBattleESOCash() {
    Reset();
}

void CBattleESOCash::Reset() {
    m_Alpha = 1.0f;
    m_PreloadCount = BESO_PRELOAD_MIN;
    m_Side = -1;
    m_Position[0] = m_Position[1] = m_Position[2] = 0;
    m_YOffset = 0;
    m_Hits = m_Marker1Count = 0;
    m_Variant = 0;
    for (D3DXVECTOR3& p : m_PartPositions) p = {0, 0, 0};
    // The cache deletes the animations and InrDeleteNodes deletes only the nodes, so nothing is
    // freed twice even when nodes share an animation.
    ReleaseAll(true);
    InrDeleteNodes();
}

void CBattleESOCash::InrDeleteNodes() {
    // m_Head is a member that marks the start of the list and holds no animation; only the nodes
    // after it are on the heap.
    for (SEsoCashNode* node = m_Head.next; node;) {
        SEsoCashNode* next = node->next;
        delete node;
        node = next;
    }
    m_Head.next = nullptr;
    m_Current = nullptr;
}

CBattleESO* CBattleESOCash::FindCached(const WCHAR* file, const WCHAR* component) {
    if (!file || !component) return nullptr;
    // The cache is keyed by file name alone, and one file may have several components, so each
    // match is compared by component too.
    for (void* record = m_Cache.FindFirst(file); record; record = m_Cache.FindNext()) {
        auto* animation = static_cast<CBattleESO*>(record);
        if (std::u16string_view(animation->GetComponentName()) == component) return animation;
    }
    return nullptr;
}

HRESULT CBattleESOCash::GetOrLoad(CBattleESO** out, DWORD ownerTag, const WCHAR* file, const WCHAR* component,
                                  INT variant, const WCHAR* extra1, const WCHAR* extra2) {
    // The out pointer has to be null on entry; one that is already set is refused.
    if (!out || *out || !file || !component) return ReportInvalid(SRC_LOC);
    // A cached animation comes back as it is: this call's tag, variant and extra names aren't
    // applied to it.
    if (CBattleESO* cached = FindCached(file, component)) {
        *out = cached;
        return S_OK;
    }
    // Held here until the cache has accepted it, so a failed load or add frees it.
    std::unique_ptr<CBattleESO> animation(new (std::nothrow) CBattleESO());
    if (!animation) return ReportError(SRC_LOC, E_OUTOFMEMORY);
    const HRESULT hr = animation->Load(ownerTag, file, component, variant, extra1, extra2);
    if (FAILED(hr)) return hr;
    const HRESULT added = m_Cache.Add(animation->GetFileName(), animation.get());
    if (FAILED(added)) return ReportError(SRC_LOC, added);
    *out = animation.release();
    return S_OK;
}

// Deletes each cached animation; with releaseTextures, Reset first waits for its running job. List
// nodes would still point at the deleted animations, so they have to go as well, as in Reset.
void CBattleESOCash::ReleaseAll(bool releaseTextures) {
    for (DWORD i = 0; i < m_Cache.GetCount(); ++i) {
        auto* animation = static_cast<CBattleESO*>(m_Cache.GetAt(i));
        if (!animation) continue;
        animation->Reset(releaseTextures);
        delete animation;
    }
    m_Cache.RemoveAll();
}

CBattleESO* CBattleESOCash::CreateFromRequest(const SBattleEsoRequest* request) {
    if (!request) {
        ReportInvalid(SRC_LOC);
        return nullptr;
    }
    CBattleESO* animation = nullptr;
    if (FAILED(GetOrLoad(&animation, request->ownerTag, request->fileName.c_str(), request->componentName.c_str(),
                         m_Variant, NullIfEmpty(request->extraName1), NullIfEmpty(request->extraName2)))) {
        return nullptr;
    }
    const bool mirror = request->mirror, flip = request->flip;
    // The request's bits are cleared and built anew, while the loading state is kept. Since equal
    // requests share an animation, the latest one decides its flags.
    DWORD flags = animation->GetFlags() &
                  ~(BESO_DRAW_MIRRORED | BESO_MIRROR | BESO_MIRROR_FLIP | BESO_NO_CAMERA | BESO_LOOP | BESO_HOLD);
    // Either of mirror and flip turns the picture, both together cancel out, and any side but 1
    // turns it once more. A plain request is thus drawn mirrored off side 1, and one with mirror
    // alone isn't.
    if ((mirror != flip) != (m_Side != 1)) flags |= BESO_DRAW_MIRRORED;
    if (mirror) flags |= BESO_MIRROR;
    if (mirror != flip) flags |= BESO_MIRROR_FLIP;
    if (m_Flags & BESO_MARK_ANCHOR) flags |= BESO_MARK_ANCHOR;
    if (request->noCamera) flags |= BESO_NO_CAMERA;
    if (request->loop) flags |= BESO_LOOP;
    if (request->hold) flags |= BESO_HOLD;
    animation->SetFlags(flags);
    animation->SetPosition(m_Position[0], m_Position[1], m_Position[2]);
    animation->SetAlpha(m_Alpha);
    return animation;
}

HRESULT CBattleESOCash::AddNode(const SBattleEsoRequest* main, const SBattleEsoRequest* second) {
    if (!main) return ReportInvalid(SRC_LOC);
    CBattleESO* mainAnimation = CreateFromRequest(main);
    CBattleESO* secondAnimation = second ? CreateFromRequest(second) : nullptr;
    // Both animations are found before the node is made, so a failure adds nothing to the list;
    // what was loaded stays in the cache.
    if (!mainAnimation || (second && !secondAnimation)) return ReportError(SRC_LOC, E_FAIL);
    auto* node = new (std::nothrow) SEsoCashNode();
    if (!node) return ReportError(SRC_LOC, E_OUTOFMEMORY);
    node->main = mainAnimation;
    node->second = secondAnimation;
    SEsoCashNode* last = &m_Head;
    while (last->next) last = last->next;
    last->next = node;
    node->prev = last;
    // The first node becomes current, and so does one added after the list has played to its end.
    if (!m_Current) m_Current = node;
    return S_OK;
}

HRESULT CBattleESOCash::InrPrepare(CBattleESO* animation, bool* started) {
    *started = false;
    // An animation that is playable or whose job runs is left alone, so one shared by several
    // nodes is prepared once.
    if (!animation || animation->IsPlayable() || (animation->GetFlags() & BESO_PREPARING)) return S_OK;
    const HRESULT hr = animation->Prepare();
    if (SUCCEEDED(hr)) *started = true;
    return hr;
}

// Walks from the head of the list and stops after starting m_PreloadCount main animations. Nodes
// that are ready or loading don't count: with a limit of 2 and the first node ready, the second
// and third are started.
HRESULT CBattleESOCash::PrepareAhead() {
    INT count = 0;
    for (SEsoCashNode* node = m_Head.next; node && count < m_PreloadCount; node = node->next) {
        bool started = false;
        HRESULT hr = InrPrepare(node->main, &started);
        if (FAILED(hr)) return hr;
        if (started) ++count;
        // The second animation is started with its main and isn't counted against the limit.
        hr = InrPrepare(node->second, &started);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// True only when each animation in the list is prepared. It has to be called repeatedly, since the
// calls themselves drive the loading: they collect finished jobs and, while a main isn't playable,
// start further ones. A failed job gives false with the error set.
bool CBattleESOCash::IsReady(HRESULT* error) {
    if (error) *error = S_OK;
    bool ready = true;
    bool mainMissing = false;
    for (SEsoCashNode* node = m_Head.next; node; node = node->next) {
        for (CBattleESO* animation : {node->main, node->second}) {
            if (!animation) continue;
            if (animation->GetFlags() & BESO_PREPARING) {
                HRESULT polled = S_OK;
                if (!animation->PollPrepared(&polled)) ready = false;
                if (FAILED(polled)) {
                    if (error) *error = polled;
                    return false;
                }
            } else if (!(animation->GetFlags() & BESO_PREPARED)) {
                // Neither loading nor loaded: its turn hasn't come yet.
                ready = false;
            }
        }
        if (node->main && !node->main->IsPlayable()) mainMissing = true;
    }
    if (mainMissing) {
        const HRESULT hr = PrepareAhead();
        if (FAILED(hr)) {
            if (error) *error = hr;
            return false;
        }
    }
    return ready;
}

void CBattleESOCash::InrRestartNode(SEsoCashNode* node) {
    if (node->second) node->second->Restart(true);
    if (node->main) node->main->Restart(true);
}

// Steps the current node. S_OK means it goes on or there is none, S_FALSE that it ended; after an
// end the list moves to the next node, unless the leading animation has BESO_HOLD.
HRESULT CBattleESOCash::Update(INT ms, INT* advanced, D3DXVECTOR3* partPositions) {
    if (advanced) *advanced = 0;
    if (!m_Current) return S_OK;
    CBattleESO* main = m_Current->main;
    CBattleESO* second = m_Current->second;
    if (main && (m_Flags & BESO_MARK_ANCHOR)) main->SetFlags(main->GetFlags() | BESO_MARK_ANCHOR);
    // Read before the step below, so the positions are those of the frame shown last; a missing
    // part gives 0, 0, 0.
    for (INT part = 0; part < 3; ++part) {
        const CTest3DObject* object = main ? EsoGetObject(main->GetPlayer().GetPartObjectIndex(part)) : nullptr;
        m_PartPositions[part] = object ? object->m_Matrix.GetWorldPosition() : D3DXVECTOR3{0, 0, 0};
        if (partPositions) partPositions[part] = m_PartPositions[part];
    }
    const INT mainEnded = main ? main->Update(ms) : 0;
    const INT secondEnded = second ? second->Update(ms) : 0;
    // The main decides when the node ends; the second one counts only in a node without a main.
    const bool ended = main ? mainEnded != 0 : secondEnded != 0;
    const CBattleESO* leading = main ? main : second;
    // The list takes over the main's flags, this step's events included. The anchor mark isn't
    // lost by this, because it was copied to the main above.
    if (main) m_Flags = main->GetFlags();
    if (leading && (leading->GetFlags() & BESO_EVENT_END_MARKER)) ++m_Hits;
    if (leading && (leading->GetFlags() & BESO_EVENT_MARKER1)) ++m_Marker1Count;
    if (!ended) return S_OK;
    if (second) second->Stop();
    if (main) main->Stop();
    if (advanced) *advanced = 1;
    // A hold node stays current after its end; SkipHold moves the list past it.
    if (leading && (leading->GetFlags() & BESO_HOLD)) return S_FALSE;
    // After the last node this becomes null, and later updates do nothing.
    m_Current = m_Current->next;
    if (m_Current) InrRestartNode(m_Current);
    const HRESULT hr = PrepareAhead();
    return FAILED(hr) ? hr : S_FALSE;
}

void CBattleESOCash::RestartSegment() {
    if (!m_Current) return;
    // Goes back until the node before is a hold node, has no main or is the list's head. With four
    // nodes, the second a hold and the fourth current, the third is restarted.
    while (m_Current->prev != &m_Head && m_Current->prev->main && !(m_Current->prev->main->GetFlags() & BESO_HOLD)) {
        m_Current = m_Current->prev;
        m_Current->main->Stop();
    }
    InrRestartNode(m_Current);
}

// Searches from the current node on for a main that holds or loops, stops it and starts the node
// behind it. Without one the list counts as played out.
void CBattleESOCash::SkipHold() {
    SEsoCashNode* node = m_Current;
    while (node && !(node->main && (node->main->GetFlags() & (BESO_HOLD | BESO_LOOP)))) node = node->next;
    if (!node) {
        m_Current = nullptr;
        return;
    }
    node->main->Stop();
    m_Current = node->next;
    if (m_Current) InrRestartNode(m_Current);
}

// Starts the list over with both counters at 0. Only main animations are stopped and restarted
// here, unlike in InrRestartNode.
void CBattleESOCash::Rewind(bool applyFirstFrame) {
    m_Hits = m_Marker1Count = 0;
    if (m_Current && m_Current->main) m_Current->main->Stop();
    m_Current = m_Head.next;
    if (m_Current && m_Current->main) m_Current->main->Restart(applyFirstFrame);
}

// Goes back to the first node without starting it, and leaves the counters as they are.
void CBattleESOCash::StopAndRewind() {
    if (m_Current && m_Current->main) m_Current->main->Stop();
    m_Current = m_Head.next;
}

void CBattleESOCash::BringToFront() {
    if (!m_Current) return;
    if (m_Current->second) m_Current->second->BringToFront();
    if (m_Current->main) m_Current->main->BringToFront();
}

// Hangs the current main animation under a part of another node's main, so that it moves with that
// part. S_FALSE means the part has no object; S_OK also covers the cases where there is nothing to
// link.
HRESULT CBattleESOCash::AttachToPart(INT part, const SEsoCashNode* other, bool sameSide) {
    CBattleESO* mine = GetCurrentMain();
    if (!other || !other->main || !mine) return S_OK;
    CTestESOPlay& host = other->main->GetPlayer();
    const INT partIndex = host.GetPartObjectIndex(part);
    CTest3DObject* partObject = EsoGetObject(partIndex);
    if (!partObject) return S_FALSE;
    // From here on the place is relative to the part, so the list's own position and lift go back
    // to 0.
    SetPosition(0, 0, 0);
    m_YOffset = 0;
    const INT height = mine->GetCanvasHeight();
    CTest3DObject* anchor = host.GetAnchorObject();
    // The part object itself can't carry the lift: linking it under itself is refused.
    if (anchor == partObject) anchor = nullptr;
    // A canvas of another height needs the anchor to carry its lift; without one nothing is
    // linked.
    if (!IsStandardCanvas(height) && !anchor) return S_OK;
    m_Flags |= BESO_LOOP;
    CTest3DObject* root = mine->GetPlayer().GetRootObject();
    if (!root) return S_OK;
    if (!IsStandardCanvas(height)) {
        // The root hangs from the anchor and the anchor from the part, so the lift sits between
        // them: a canvas 512 high gets (512 - 256) / 2 = 128.
        m_YOffset = (height - 256) / 2;
        anchor->m_Matrix.SetPosition(0, static_cast<float>(m_YOffset), 0);
        anchor->SetBaseObject(partObject, partIndex, false);
        anchor->SetDrawParent(partObject, false);
        root->SetBaseObject(anchor, EsoGetObjectIndex(anchor), false);
        root->SetDrawParent(anchor, false);
        anchor->SetAlpha(1.0f);
    } else {
        root->SetBaseObject(partObject, partIndex, false);
        root->SetDrawParent(partObject, false);
    }
    partObject->SetAlpha(1.0f);
    host.ClearAnchorPending();
    const DWORD theirs = other->main->GetFlags(), own = mine->GetFlags();
    const bool otherDrawn = (theirs & BESO_DRAW_MIRRORED) != 0;
    const bool otherSense = (theirs & BESO_MIRROR_FLIP) != 0;
    // With no mirror bits on either animation, e is false and f true, so the root is mirrored only
    // when sameSide is false. Changing otherSense, one of the own bits or sameSide turns the
    // result round; otherDrawn enters twice and cancels out.
    const bool e = otherDrawn ? !otherSense : otherSense;
    const bool f = !(((own & BESO_DRAW_MIRRORED) != 0) != ((own & BESO_MIRROR_FLIP) != 0));
    const bool mirror = (e != f) ? (sameSide == otherDrawn) : (sameSide != otherDrawn);
    if (mirror) root->m_Matrix.SetScale(-1, 1, 1);
    return S_OK;
}

void CBattleESOCash::SetPosition(INT x, INT y, INT z) {
    // Kept as well as applied, so animations requested later start at the same place; the variant
    // below is kept for later loads.
    m_Position[0] = x;
    m_Position[1] = y;
    m_Position[2] = z;
    InrForEachMain([&](CBattleESO* animation) { animation->SetPosition(x, y, z); });
}

void CBattleESOCash::GetPosition(INT* x, INT* y, INT* z) const {
    if (x) *x = m_Position[0];
    if (y) *y = m_Position[1];
    if (z) *z = m_Position[2];
}

void CBattleESOCash::SetPreloadCount(INT count) {
    m_PreloadCount = std::clamp(count, BESO_PRELOAD_MIN, BESO_PRELOAD_MAX);
}

void CBattleESOCash::SetVariant(INT variant) {
    m_Variant = variant;
    InrForEachMain([&](CBattleESO* animation) { animation->SetVariant(variant); });
}

void CBattleESOCash::SetNoCamera(bool on) {
    // Nothing is stored for later: CreateFromRequest sets this bit from each request.
    InrForEachMain([&](CBattleESO* animation) {
        animation->SetFlags(on ? animation->GetFlags() | BESO_NO_CAMERA : animation->GetFlags() & ~BESO_NO_CAMERA);
    });
}

void CBattleESOCash::SetAnchorMarking() {
    // Through the list's flags the mark reaches later requests and, in Update, the nodes that
    // become current.
    m_Flags |= BESO_MARK_ANCHOR;
    if (CBattleESO* main = GetCurrentMain()) main->SetFlags(main->GetFlags() | BESO_MARK_ANCHOR);
}

bool CBattleESOCash::IsHoldNode() const {
    const CBattleESO* main = GetCurrentMain();
    return main && (main->GetFlags() & BESO_HOLD);
}

// The list rests when it has played out, or on a hold node that has stopped or loops.
bool CBattleESOCash::IsResting() const {
    if (!m_Current) return true;
    if (!IsHoldNode()) return false;
    const CBattleESO* main = m_Current->main;
    return main->IsStopped() || (main->GetFlags() & BESO_LOOP);
}

INT CBattleESOCash::GetHitCounts(INT* total) const {
    if (total) {
        INT sum = 0;
        // An animation shared by several nodes is counted once for each of them, as it is played
        // for each.
        for (const SEsoCashNode* node = m_Head.next; node; node = node->next)
            if (node->main) sum += static_cast<INT>(node->main->GetHitCount());
        *total = sum;
    }
    return m_Hits;
}

HRESULT CBattleESOCash::GetCameraState(D3DXVECTOR3* eye, D3DXVECTOR3* target, float* roll) const {
    // The camera isn't owned by the list, so its state is answered only while a main animation is
    // current.
    if (!GetCurrentMain()) return S_FALSE;
    const CEsoCamera* camera = EsoCamera();
    if (eye) *eye = camera->m_ComputedEye;
    if (target) *target = camera->m_ComputedTarget;
    // The angle of the up vector from the vertical, in degrees: (0, 1) gives 0 and (1, 0) gives
    // 90.
    if (roll) *roll = std::atan2(camera->m_ComputedUp.x, camera->m_ComputedUp.y) * 180.0f / 3.14159265f;
    return S_OK;
}

void CBattleESOCash::CenterOnCanvas() {
    const CBattleESO* main = GetCurrentMain();
    if (!main) return;
    const INT height = main->GetCanvasHeight();
    // Canvases 256 or 600 high keep the position they have; one of 512 is moved by 128.
    if (IsStandardCanvas(height)) return;
    m_YOffset = (height - 256) / 2;
    SetPosition(0, m_YOffset, 0);
}

void CBattleESOCash::ShowAsBand() {
    CBattleESO* main = GetCurrentMain();
    if (!main) return;
    CTestESOPlay& player = main->GetPlayer();
    // The view and the root's clipping use the same rectangle, 192 high from 204; the scale below
    // makes that 192 × 3.125 = 600.
    player.SetViewRect(0, 204, 800, 192, 0, 1);
    if (CTest3DObject* root = player.GetRootObject()) {
        root->SetClipRect(0, 204, 800, 192, 0, 1);
        root->SetAlpha(1.0f);
    }
    player.SetScale(1, 3.125f, 1);
}
