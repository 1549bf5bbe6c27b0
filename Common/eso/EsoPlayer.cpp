/*
 * Plays animations stored as parts, which are tables of timed commands run at 30 frames per second
 * against 3D objects from a shared pool. Init makes the pools, Load reads a part and links a root
 * object into the scene, and Prepare or Start brings in its textures. Update then turns elapsed
 * time into steps, and each step runs the commands due on the current frame and recurses into
 * nested composite parts. Draw renders the scene tree. The pools, camera, scene root and sound
 * slots are shared by all players, so Update, Draw, muting and the camera setters reach beyond the
 * player they are called on.
 */
#include "Common/eso/EsoPlayer.h"

#include <cmath>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/DirectGraphics/PngUtility.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Lib/app/Log.h"
#include "Lib/dx/OVStatic.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/PathRules.h"

namespace {

constexpr DWORD kSeVolumeChannel = 1;
// Object sets with none of these option bits run at frame 0 only.
constexpr DWORD kTimedObjectBits = (1u << 2) | (1u << 3) | (1u << 4) | (1u << 11) | (1u << 14) | (1u << 15) |
                                   (1u << 16) | (1u << 18) | (1u << 19) | (1u << 20) | (1u << 22) | (1u << 23);

// One loaded sound effect under its requested name. Slots are appended and later cleared all at
// once, so an index handed out by EsoLoadSoundSlot stays good until ResetEsoGlobals runs.
struct SSoundSlot {
    std::u16string name;
    std::unique_ptr<COVlist> list;
};

// State shared by all players. The archive is where textures are looked up, while the folder gives
// both the path prefix and, with ".arc" added, the archive name for the animation files.
struct SEsoShared {
    bool created = false;
    std::u16string archive = u"dgsg.arc";
    std::u16string folder = u"dgcp";
    INT shadowTexture = -1;
    CVTexture* shadowVideo = nullptr;
    std::vector<SSoundSlot> sounds;
    INT players = 0;
};

SEsoShared g_Eso;

// Clears what playing has built up but leaves the pools and archive names alone. The sounds are
// stopped before the list is cleared, because clearing destroys the COVlist objects that are
// playing them.
void ResetEsoGlobals() {
    EsoResetCameras();
    g_Eso.shadowTexture = -1;
    if (g_Eso.shadowVideo) g_Graphics.ReleaseTexture(g_Eso.shadowVideo);
    g_Eso.shadowVideo = nullptr;
    EsoStopAllSounds();
    g_Eso.sounds.clear();
}

// A name is a loose file's name too: one that could leave the data folder counts as not loaded.
bool LoadSound(COVlist* list, const std::u16string& name) {
    if (!Platform::IsContainedName(name)) {
        Log(SRC_LOC, LOG_ERROR, u"eso sound : the name \"%s\" leaves the data folder, refused", name.c_str());
        return false;
    }
    const std::u16string entry = name + u".ogg";
    CPartialFile window;
    DWORD size = 0;
    // The window covers one entry inside BtlSe.arc, so its size has to be passed along with the
    // handle for the loader to know how much belongs to this sound.
    if (FAILED(OpenDataEntry(&window, u"BtlSe.arc", entry.c_str())) || FAILED(window.GetSize32(&size))) return false;
    return list->Get(0)->LoadFromHandle(window.GetFileHandle(), size, true) == 0;
}

}  // namespace

// Returns the slot of a sound, loading it on first use, or -1 when sound is off, the name is null
// or all slots are taken. The slot is added as the last step, so a load that fails part way leaves
// no half-filled entry behind.
INT EsoLoadSoundSlot(const WCHAR* name) {
    if (!IsSoundOn() || !name) return -1;
    for (size_t i = 0; i < g_Eso.sounds.size(); ++i) {
        if (g_Eso.sounds[i].name == name) return static_cast<INT>(i);
    }
    if (g_Eso.sounds.size() >= ESO_SOUND_SLOT_COUNT) {
        Log(SRC_LOC, LOG_ERROR, u"eso sound : \"%s\" refused: all %d sound slots are taken", name, ESO_SOUND_SLOT_COUNT);
        return -1;
    }
    auto list = std::make_unique<COVlist>();
    if (!list->Create(ESO_SOUND_COPIES)) return LogHr(-1, SRC_LOC, LOG_ERROR, u"eso sound : no memory for \"%s\"", name);
    if (!LoadSound(list.get(), name)) {
        Log(SRC_LOC, LOG_ERROR, u"SE load failed : %s", name);
        LogMsgBox(SRC_LOC, nullptr, MB_ICONINFORMATION, u"CTestESOPlay::LoadSe",
                  u"効果音読み込み失敗\n ファイル名 = %s\n 代わりのＳＥをロードします", name);
        const std::u16string fallback = std::u16string(GetDataFolder()) + u"BtlSe\\se0000.ogg";
        if (list->Get(0)->LoadFile(fallback.c_str()) != 0)
            return LogHr(-1, SRC_LOC, LOG_ERROR, u"eso sound : the stand-in \"%s\" did not load either", fallback.c_str());
    }
    // The sound data goes into copy 0 first, and Duplicate then fills the other copies from it, so
    // it must come after a successful load.
    if (!list->Duplicate()) return LogHr(-1, SRC_LOC, LOG_ERROR, u"eso sound : \"%s\" not duplicated", name);
    g_Eso.sounds.push_back({name, std::move(list)});
    return static_cast<INT>(g_Eso.sounds.size() - 1);
}

INT EsoShadowTexture() {
    return g_Eso.shadowTexture;
}

// Gives out the address of the shared pointer, so a caller can store a texture there. Whatever is
// stored is released by ResetEsoGlobals, not by the caller.
CVTexture** EsoShadowVideoTexture() {
    return &g_Eso.shadowVideo;
}

namespace {

INT Frames(float seconds) {
    return static_cast<INT>((seconds + 0.001f) * 30.0f);
}

bool IsCurveId(DWORD id) {
    return id == 4 || id == 59;
}

}  // namespace

// Both names are copied, and null becomes an empty string. A pointer obtained earlier from
// GetEsoArchive or GetEsoFolder must not be used after this call, since the strings behind it
// change.
void SetEsoArchive(const WCHAR* archiveName, const WCHAR* folderName) {
    g_Eso.archive = archiveName ? archiveName : u"";
    g_Eso.folder = folderName ? folderName : u"";
}

const WCHAR* GetEsoArchive() {
    return g_Eso.archive.c_str();
}

const WCHAR* GetEsoFolder() {
    return g_Eso.folder.c_str();
}

// Frees the shared pools and puts the default names back. With created false again, the next Init
// rebuilds the pools; players that still exist notice the missing scene root and leave their old
// object indices alone.
void ShutdownEso() {
    ResetEsoGlobals();
    // Objects first: their video textures go back before the images they were made from.
    EsoFreeObjects();
    EsoFreeTextures();
    g_Eso.created = false;
    g_Eso.archive = u"dgsg.arc";
    g_Eso.folder = u"dgcp";
}

// Effects play at 70 percent of the volume setting before the conversion to decibels, so a setting
// of 50 is converted as 35.
LONG EsoSoundVolume() {
    return VolumeToDecibels(static_cast<LONG>(g_SystemInf.GetVolume(kSeVolumeChannel) * 70 / 100));
}

INT EsoFindSoundSlot(const WCHAR* name) {
    for (size_t i = 0; name && i < g_Eso.sounds.size(); ++i) {
        if (g_Eso.sounds[i].name == name) return static_cast<INT>(i);
    }
    return -1;
}

COVlist* EsoSoundList(INT slot) {
    return slot >= 0 && static_cast<size_t>(slot) < g_Eso.sounds.size() ? g_Eso.sounds[slot].list.get() : nullptr;
}

void EsoStopAllSounds() {
    for (SSoundSlot& slot : g_Eso.sounds) slot.list->StopAll();
}

// ---- life cycle ----

CTestESOPlay::CTestESOPlay() {
    ResetState();
    ++g_Eso.players;
}

CTestESOPlay::~CTestESOPlay() {
    --g_Eso.players;
    m_Image.Release();
    // Without a scene root the pools have already been freed by ShutdownEso, and the owned indices
    // no longer refer to objects that could be given back.
    if (EsoGetSceneRoot()) InrReleaseOwned();
}

// Puts the playback state back to its starting values. It does not give objects back, and it
// leaves the position, scale and view depth as they are; InrTakeRoot relies on that when it sets
// up a new root.
void CTestESOPlay::ResetState() {
    m_SelectedPart = -1;
    m_Loaded = m_SinglePart = m_Playing = m_Paused = m_FastForward = false;
    m_Ended = m_Loop = m_Mirrored = m_Muted = false;
    m_FirstUpdate = m_NeedBase = true;
    m_RestartRequested = m_PartRestart = false;
    m_FrameRate = 30;
    m_Frame = m_Accumulator = 0;
    m_Layers.clear();
    m_Composites.clear();
    m_Curves.clear();
    m_Base = m_Ground = m_Anchor = -1;
    m_AnchorPending = false;
    for (INT& f : m_Followers) f = -1;
    for (INT& a : m_AnchorSlots) a = -1;
    m_HasViewRect = false;
    m_View[0] = m_View[1] = 0;
    m_View[2] = 800;
    m_View[3] = 600;
    for (INT& c : m_CameraObjects) c = -1;
    m_FirstCamera = -1;
    m_FirstCameraPreset = m_CameraCount = m_CurrentPreset = 0;
    m_LastChoiceRandom = false;
    m_EndMarker = m_PartOption11 = m_FastForwardStop = false;
    for (bool& m : m_Marker) m = false;
    for (bool& o : m_PartOption) o = false;
    m_MarkedObject = -1;
    for (D3DXVECTOR3& p : m_MarkerPositions) p = {0, 0, 0};
    m_Option[0] = m_Option[1] = 0;
    for (INT& s : m_LayerSound) s = -1;
    // Only objects the player owns are flagged, and releasing them clears their flags.
    if (m_WantsShadow.size() != ESO_OBJECT_POOL_SIZE) {
        m_WantsShadow.assign(ESO_OBJECT_POOL_SIZE, false);
    } else {
        for (INT index : m_Owned)
            m_WantsShadow[index] = false;
    }
}

// The first player to call this creates the shared pools, and later calls find them made. If
// creation fails, created stays false and the next call tries again. With keep true, the player's
// objects, position and scale are left untouched.
HRESULT CTestESOPlay::Init(bool keep) {
    if (!g_Eso.created) {
        HRESULT hr = EsoCreateTextures();
        if (SUCCEEDED(hr)) hr = EsoCreateObjects();
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"eso : the shared pools could not be made");
        ResetEsoGlobals();
        g_Eso.created = true;
    }
    if (!keep) {
        ResetObjects();
        SetPosition(0, 0, 0);
        SetScale(1, 1, 1);
        m_Ended = false;
    }
    return S_OK;
}

// Takes an object from the pool and records it in m_Owned. Objects have to be taken through here,
// because InrReleaseOwned gives back just what is on that list. Returns a negative index when none
// could be had.
INT CTestESOPlay::GetNewObject() {
    const INT index = EsoNewObject();
    if (index >= 0) m_Owned.push_back(index);
    return index;
}

// Gives all objects of this player back to the pool. References from the shared camera and its
// presets are cut first, because a returned object can be handed out again and the camera would
// then follow something unrelated.
void CTestESOPlay::InrReleaseOwned() {
    CEsoCamera* camera = EsoCamera();
    for (INT index : m_Owned) {
        CTest3DObject* object = EsoGetObject(index);
        if (!object) continue;
        // A camera that follows an object going back to the pool keeps where it looks.
        if (camera->m_pObject == object) camera->Rebase();
        for (INT n = 0; n < ESO_CAMERA_PRESET_COUNT; ++n) {
            if (EsoCameraPreset(n)->m_pObject == object) EsoCameraPreset(n)->m_pObject = nullptr;
        }
        if (object->m_InUse) EsoUnUseObject(object);
        m_WantsShadow[index] = false;
    }
    m_Owned.clear();
    m_Root = -1;
}

// Replaces all of the player's objects with one fresh root while keeping the caller's settings.
// Loop, mirror, mute, selection, view and options are saved first because ResetState overwrites
// them. The new root is not linked into the scene here; Load and Restart do that, which is why
// nothing of the player hangs in the scene after Stop.
void CTestESOPlay::InrTakeRoot() {
    InrReleaseOwned();
    const INT keepView[4] = {m_View[0], m_View[1], m_View[2], m_View[3]};
    const bool keepHasView = m_HasViewRect;
    const DWORD keepOptions[2] = {m_Option[0], m_Option[1]};
    const float keepZ[2] = {m_ViewZ[0], m_ViewZ[1]};
    const bool loop = m_Loop, mirrored = m_Mirrored, muted = m_Muted, loaded = m_Loaded, single = m_SinglePart;
    const INT selected = m_SelectedPart;
    ResetState();
    m_Loop = loop;
    m_Mirrored = mirrored;
    m_Muted = muted;
    m_Loaded = loaded;
    m_SinglePart = single;
    m_SelectedPart = selected;
    for (int i = 0; i < 4; ++i) m_View[i] = keepView[i];
    m_HasViewRect = keepHasView;
    m_Option[0] = keepOptions[0];
    m_Option[1] = keepOptions[1];
    m_ViewZ[0] = keepZ[0];
    m_ViewZ[1] = keepZ[1];
    if (!EsoGetSceneRoot()) return;  // the shared pools are gone (after ShutdownEso)
    m_Root = GetNewObject();
    CTest3DObject* root = EsoGetObject(m_Root);
    if (!root) return;
    root->SetAlpha(1.0f);
    root->m_Visible = true;
    root->m_Matrix.SetPosition(m_Position.x, m_Position.y, m_Position.z);
    root->m_Matrix.SetScale(m_Scale.x, m_Scale.y, m_Scale.z);
    // The view rectangle is mapped onto the whole screen by the root's scale: the clip is the screen.
    root->SetClipRect(0, 0, 800, 600, m_ViewZ[0], m_ViewZ[1]);
}

// Goes back to the full 800 x 600 view and cleared options. The depth range returns to 0 to 1
// unless SetViewRect has set one, and this is done first because InrTakeRoot passes the range to
// the new root's clip rectangle.
void CTestESOPlay::ResetObjects() {
    if (!m_ViewZSet) {
        m_ViewZ[0] = 0;
        m_ViewZ[1] = 1;
    }
    InrTakeRoot();
    m_HasViewRect = false;
    m_View[0] = m_View[1] = 0;
    m_View[2] = 800;
    m_View[3] = 600;
    m_Option[0] = m_Option[1] = 0;
}

// Stores the view rectangle and depth range. InrTakeRoot carries both over, whereas ResetObjects
// drops the rectangle and keeps the depth range. A rectangle with zero width or height is ignored
// and the previous one stays.
void CTestESOPlay::SetViewRect(INT x, INT y, INT width, INT height, float minZ, float maxZ) {
    if (width == 0 || height == 0) {
        Log(SRC_LOC, LOG_WARNING, u"eso : a view rectangle of %d x %d is ignored", width, height);
        return;
    }
    m_HasViewRect = true;
    m_View[0] = x;
    m_View[1] = y;
    m_View[2] = width;
    m_View[3] = height;
    m_ViewZ[0] = minZ;
    m_ViewZ[1] = maxZ;
    m_ViewZSet = true;
    if (CTest3DObject* root = GetRootObject()) root->SetClipRect(0, 0, 800, 600, minZ, maxZ);
}

// Reads one component into m_Image. With the folder "dgcp" and the file "a", the path is "dgcp\a"
// and the archive "dgcp.arc". The substitution is used just when both strings are given, and on
// failure the image is left released.
HRESULT CTestESOPlay::FileRead(const WCHAR* fileName, const WCHAR* componentName, const WCHAR* from,
                               const WCHAR* to) {
    const std::u16string path = g_Eso.folder + u"\\" + (fileName ? fileName : u"");
    const std::u16string archive = g_Eso.folder + u".arc";
    m_Image.Release();
    if (from && to) m_Image.SetSubstitution(from, to);
    CEsoFileReader reader;
    const INT read = reader.Open(path.c_str(), &m_Image, componentName ? componentName : u"", archive.c_str());
    if (read != ESO_OK) {
        Log(SRC_LOC, LOG_ERROR, u"ＥＳＯファイルが存在しません。\n FileName = %s Comp = %s \n", path.c_str(),
            componentName ? componentName : u"");
        m_Image.Release();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CTestESOPlay::Load(const WCHAR* fileName, const WCHAR* componentName, const WCHAR* from, const WCHAR* to) {
    // Has to be cleared before ResetObjects, since InrTakeRoot carries m_Loaded over. If the read
    // then fails, Update sees nothing loaded and runs no steps.
    m_Loaded = false;
    ResetObjects();
    m_SinglePart = true;
    if (FAILED(FileRead(fileName, componentName, from, to))) return E_FAIL;
    // The reader leaves a pointer into m_Parts. It is turned into an index here, which is the form
    // InrApplyPart and the texture loading work with.
    m_SelectedPart = static_cast<INT>(m_Image.m_pSelected - m_Image.m_Parts.data());
    InrCheckTables();
    if (CTest3DObject* root = GetRootObject()) {
        root->SetBaseObject(EsoGetSceneRoot(), 0, true);
        root->SetDrawParent(EsoGetSceneRoot(), true);
    }
    m_Loaded = true;
    m_Playing = true;
    m_Ended = false;
    return S_OK;
}

// Checks the commands once after loading, so that playing can use their layers, camera presets and
// curve lengths as indices without testing them again. The result is a table of flags shaped like
// the parts and their commands; InrApplyPart skips the flagged ones and the rest of the part still
// plays.
void CTestESOPlay::InrCheckTables() {
    m_Refused.assign(m_Image.m_Parts.size(), {});
    for (size_t p = 0; p < m_Image.m_Parts.size(); ++p) {
        const SEsoPart& part = m_Image.m_Parts[p];
        m_Refused[p].assign(part.commands.size(), false);
        for (size_t i = 0; i < part.commands.size(); ++i) {
            const SEsoCommand& c = part.commands[i];
            const WCHAR* why = nullptr;
            // Layer -1 is accepted and means that the command has no layer object; InrApplyPart
            // runs such a command with a null object.
            if (c.layer < -1 || c.layer >= ESO_LAYER_COUNT) {
                why = u"its layer lies outside 0 to 255";
            } else if (c.id == ESO_CMD_OBJECT_SET && (c.body.i[ESO_OBJ_PARENT] < -1 ||
                                                      c.body.i[ESO_OBJ_PARENT] >= ESO_LAYER_COUNT)) {
                why = u"its parent layer lies outside 0 to 255";
            } else if (c.id == ESO_CMD_OBJECT_SET && c.body.i[ESO_OBJ_KIND] == 4 &&
                       c.body.i[ESO_OBJ_CAMERA_PRESET] >= ESO_CAMERA_PRESET_COUNT) {
                // Both end frames need an entry in the curve table, hence the comparison with >=.
                // A curve from 0 s to 10 s runs from frame 0 to frame 300, a difference of 300,
                // and is refused; one ending on frame 299 fits.
                why = u"its camera preset is 20 or more";
            } else if (IsCurveId(c.id) && Frames(c.end) - Frames(c.start) >= ESO_CURVE_TABLE_SIZE) {
                why = u"its curve spans more than 299 frames";
            }
            if (!why) continue;
            m_Refused[p][i] = true;
            Log(SRC_LOC, LOG_ERROR, u"eso : \"%s\" part \"%s\" command %u (id %u, layer %d) refused: %s",
                m_Image.m_EntryName, part.name, static_cast<DWORD>(i), c.id, c.layer, why);
        }
    }
}

// Indices outside the flag tables count as not refused. A negative part index becomes a huge value
// in the cast and fails the first test.
bool CTestESOPlay::InrRefused(INT partIndex, DWORD command) const {
    return static_cast<size_t>(partIndex) < m_Refused.size() && command < m_Refused[partIndex].size() &&
           m_Refused[partIndex][command];
}

// ---- textures ----

void CTestESOPlay::InrLoadPartTextures(INT partIndex, std::vector<bool>* seen, bool deferred,
                                       std::vector<std::u16string>* queued) {
    // Walks the part and the composite parts it reaches with a work list instead of recursion. The
    // seen flags make each part load once, and they also end the walk when composites refer back
    // to each other.
    std::vector<INT> work{partIndex};
    while (!work.empty()) {
        const INT p = work.back();
        work.pop_back();
        if (p < 0 || static_cast<size_t>(p) >= m_Image.m_Parts.size() || (*seen)[p]) continue;
        (*seen)[p] = true;
        for (const SEsoCommand& c : m_Image.m_Parts[p].commands) {
            if (c.id == ESO_CMD_OBJECT_SET && c.body.i[ESO_OBJ_KIND] == ESO_OBJ_KIND_COMPOSITE)
                work.push_back(c.body.i[ESO_OBJ_COMP_PART]);
            if (c.id != ESO_CMD_TEXTURE) continue;
            const std::u16string name = std::u16string(c.body.text) + u".png";
            bool isDeferred = false;
            const INT index = EsoLoadTextureByName(name.c_str(), g_Eso.archive.c_str(), &m_TextureList, deferred,
                                                   &isDeferred, nullptr);
            if (isDeferred && index >= 0) {
                // The two lists grow together: queued[i] is the file name for the texture index in
                // m_JobTextures[i]. Prepare pairs them by position when it builds the job.
                queued->push_back(name);
                m_JobTextures.push_back(index);
            }
        }
    }
}

// Loads the textures of the selected part and of its composites. Without useJob they load right
// here and the queue stays empty. With it, the deferred ones go to a background job whose id is
// returned; an id of 0 means there is nothing to wait for. Until CheckTextureJob reports the end,
// the pool textures the job writes into must stay alive.
HRESULT CTestESOPlay::Prepare(bool useJob, DWORD* jobId) {
    if (jobId) *jobId = 0;
    // The round shadow image is shared by all players, so it is loaded once and is not entered in
    // this player's texture list.
    if (g_Eso.shadowTexture < 0)
        g_Eso.shadowTexture = EsoLoadTextureByName(u"丸影.png", g_Eso.archive.c_str(), nullptr, false, nullptr, nullptr);
    if (!m_Loaded) return S_OK;
    std::vector<bool> seen(m_Image.m_Parts.size(), false);
    std::vector<std::u16string> queued;
    m_JobTextures.clear();
    InrLoadPartTextures(m_SelectedPart, &seen, useJob, &queued);
    if (queued.empty()) return S_OK;
    auto* job = new (std::nothrow) CThreadJob_LoadPngSetForSTexture();
    if (!job) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"eso : no memory for the texture job");
    for (size_t i = 0; i < queued.size(); ++i) {
        CTestTexture* texture = EsoGetTexture(m_JobTextures[i]);
        const HRESULT hr = job->AddRequest(g_Eso.archive.c_str(), queued[i].c_str(), &texture->m_Image,
                                           texture->m_Size, true);
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"eso : texture \"%s\" not queued : hr=0x%08x", queued[i].c_str(), hr);
    }
    const HRESULT hr = PostThreadJob(&m_Job, job, 1000);
    if (FAILED(hr)) {
        m_Job = 0;
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"eso : the texture job was refused");
    }
    if (jobId) *jobId = m_Job;
    return S_OK;
}

// Polls the texture job: 1 while it is still running, S_OK when it is finished or there was none,
// and an error if it failed. The id is dropped as soon as the job ends, so a failure is reported
// once and later calls return S_OK.
HRESULT CTestESOPlay::CheckTextureJob() {
    if (m_Job == 0) return S_OK;
    const HRESULT hr = QueryThreadJob(m_Job);
    if (hr == S_FALSE) return 1;
    m_Job = 0;
    for (INT index : m_JobTextures) {
        // The power-of-two size is derived from the image size, which the job fills in, so it
        // cannot be worked out before the job has ended.
        if (CTestTexture* texture = EsoGetTexture(index)) texture->ComputePow2Size();
    }
    m_JobTextures.clear();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"eso : the texture job failed");
    return S_OK;
}

HRESULT CTestESOPlay::Start() {
    const HRESULT hr = Prepare(false, nullptr);
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x [eso start]", hr);
    return hr;
}

// ---- playing ----

void CTestESOPlay::Stop() {
    InrTakeRoot();
    // Set after InrTakeRoot, because the ResetState inside it clears the ended flag.
    m_Ended = true;
    m_Playing = false;
}

// Plays the loaded part again from frame 0 with fresh objects. The image and its textures are
// kept, so nothing is read again. If nothing is loaded, the player stays stopped.
void CTestESOPlay::Restart() {
    InrTakeRoot();
    if (CTest3DObject* root = GetRootObject()) {
        root->SetBaseObject(EsoGetSceneRoot(), 0, false);
        root->SetDrawParent(EsoGetSceneRoot(), false);
    }
    m_Ended = false;
    m_Playing = m_Loaded;
}

void CTestESOPlay::RelinkRoot(bool asFirst) {
    if (CTest3DObject* root = GetRootObject()) root->SetDrawParent(EsoGetSceneRoot(), asFirst);
}

void CTestESOPlay::Clear() {
    m_Image.Release();
    m_Loaded = false;
    if (CTest3DObject* root = GetRootObject()) EsoUnUseObject(root);
    m_Root = -1;
}

void CTestESOPlay::SetPosition(float x, float y, float z) {
    m_Position = {x, y, z};
    if (CTest3DObject* root = GetRootObject()) root->m_Matrix.SetPosition(x, y, z);
}

void CTestESOPlay::SetScale(float x, float y, float z) {
    m_Scale = {x, y, z};
    if (CTest3DObject* root = GetRootObject()) root->m_Matrix.SetScale(x, y, z);
}

// Advances the animation by the elapsed milliseconds; an elapsed value of -1 means exactly one
// step whatever the time. Returns true once a part that does not loop has reached its end.
bool CTestESOPlay::Update(INT elapsed, bool mute) {
    // Sounds are stopped on the change to muted, not on each muted call. The slots are shared, so
    // this silences the sounds of other players too.
    if (mute && !m_Muted) EsoStopAllSounds();
    m_Muted = mute;
    // These flags describe a single Update call, so they are cleared even when the player is
    // paused and no step runs.
    m_EndMarker = m_PartOption11 = m_FastForwardStop = false;
    for (bool& m : m_Marker) m = false;
    for (bool& o : m_PartOption) o = false;
    if (m_Loaded && m_Playing && !m_Paused) {
        INT steps = 0;
        // The first call after a reset runs one step however much time has passed, so time spent
        // loading does not skip the opening frames.
        if (m_FirstUpdate) {
            steps = 1;
            m_Accumulator = 1;
            m_FirstUpdate = false;
        } else if (elapsed == -1) {
            steps = 1;
        } else {
            m_Accumulator += elapsed > 0 ? elapsed : 0;
            if (m_Accumulator > ESO_FRAME_MS) {
                // Whole frames are taken out and the remaining time is carried to the next call.
                // An accumulator of 33 ms gives 990 / 1000 = 0 steps, 34 ms gives 1, and 100 ms
                // gives 3. The 64-bit product keeps a very long pause from overflowing.
                steps = static_cast<INT>(static_cast<LONGLONG>(m_Accumulator) * 30 / 1000);
                m_Accumulator -= ESO_FRAME_MS * steps;
            }
        }
        if (m_FastForward) {
            // One pass over the part at most: a looping part without a stop object would never end.
            const SEsoPart& part = m_Image.m_Parts[m_SelectedPart];
            // For a part of 2 s the limit is 61, which leaves room for its 60 frames and for the
            // extra step on which InrApplyPart reports the end.
            const INT limit = static_cast<INT>(30.0f * part.length + 0.01f) + 1;
            for (INT i = 0; i <= limit && !m_FastForwardStop && !m_Ended; ++i) InrStep();
            m_FastForward = false;
        } else {
            for (INT i = 0; i < steps && m_Playing; ++i) InrStep();
        }
    }
    // Runs even when this player is paused or stopped, because the tree also holds the objects of
    // other players and those moved directly by setters.
    EsoUpdateTree(EsoGetSceneRoot());
    EsoCamera()->UpdateShake();
    return m_Ended;
}

// Runs one frame of the selected part. A part of 60 frames applies frames 0 to 59, and the step
// after that finds the end and either rewinds or finishes.
void CTestESOPlay::InrStep() {
    CTest3DObject* root = GetRootObject();
    // The base and ground are made on the first step after a reset. The base hangs under the
    // player's root and follows its position and scale. The ground hangs under the scene root, so
    // SetPosition and mirroring do not move it.
    if (m_NeedBase && root) {
        m_Base = GetNewObject();
        m_Ground = GetNewObject();
        if (CTest3DObject* base = EsoGetObject(m_Base)) {
            base->SetBaseObject(root, m_Root, false);
            base->SetDrawParent(root, false);
            base->m_Visible = true;
        }
        if (CTest3DObject* ground = EsoGetObject(m_Ground)) {
            ground->SetBaseObject(EsoGetSceneRoot(), 0, false);
            ground->SetDrawParent(EsoGetSceneRoot(), false);
            ground->m_Matrix.SetRotation(90, 0, 0);
            ground->m_Matrix.SetPosition(0, -120, 136);
            ground->SetAlpha(0.7f);
        }
        m_NeedBase = false;
    }
    // Mirroring flips the base along x and is applied when frame 0 runs, so a change in the middle
    // of a pass reaches the base at the start of the next one.
    if (m_Frame == 0 && m_Mirrored) {
        if (CTest3DObject* base = EsoGetObject(m_Base)) base->m_Matrix.SetScale(-1, 1, 1);
    }
    const bool ended = InrApplyPart(m_SelectedPart, 0, m_Frame, -1);
    m_RestartRequested = false;
    if (!ended) {
        ++m_Frame;
        return;
    }
    m_Frame = 0;
    if (m_Loop) {
        m_Ended = false;
        // Makes InrApplyPart hide the layer objects on frame 0, so that what was visible at the
        // end of the last pass does not linger into the new one.
        m_PartRestart = true;
        return;
    }
    // At the end the layer objects and their shadows are hidden but not given back, so they can
    // still be looked up. They return to the pool on Stop, Restart or the next Load.
    for (INT index : m_Owned) {
        CTest3DObject* object = EsoGetObject(index);
        if (object && index != m_Root && index != m_Base && index != m_Ground) object->m_Visible = false;
        if (object && object->m_ShadowIndex >= 0) EsoGetObject(object->m_ShadowIndex)->m_Visible = false;
    }
    m_Ended = true;
    m_Playing = false;
}

// Finds the object of a layer in a group; group 0 is the selected part and higher groups are
// composites. With take true, an empty slot gets a new object. If the pool is full the slot stays
// negative, so the next command on that layer tries again.
CTest3DObject* CTestESOPlay::InrLayerObject(INT group, INT layer, bool take) {
    if (group < 0 || group > ESO_COMPOSITE_MAX || layer < 0 || layer >= ESO_LAYER_COUNT) return nullptr;
    if (!take) return EsoGetObject(InrSlot(group, layer));
    INT& slot = InrSlotToSet(group, layer);
    if (slot < 0) slot = GetNewObject();
    return EsoGetObject(slot);
}

// Layers of all groups lie in one flat table that grows by whole groups. With 256 layers, group 2
// layer 5 is entry 517. The reference returned is good just until another call makes the table
// grow.
INT& CTestESOPlay::InrSlotToSet(INT group, INT layer) {
    const size_t at = static_cast<size_t>(group) * ESO_LAYER_COUNT + layer;
    if (at >= m_Layers.size()) m_Layers.resize((static_cast<size_t>(group) + 1) * ESO_LAYER_COUNT, -1);
    return m_Layers[at];
}

CTest3DObject* CTestESOPlay::InrCompositeObject(INT composite) const {
    return composite >= 0 ? EsoGetObject(m_Composites[composite].object) : nullptr;
}

INT CTestESOPlay::GetLayerObject(INT layer) const {
    return layer >= 0 && layer < ESO_LAYER_COUNT ? InrSlot(0, layer) : -1;
}

namespace {

constexpr HRESULT kNoPartObject = MakeHr(0x80070103);

}  // namespace

// Replaces the picture of a layer in the selected part, where part is the layer number. The layer
// must already have an object, which it gets when a command first runs on it, so calls before that
// fail.
HRESULT CTestESOPlay::SetPartTexture(const WCHAR* name, INT part) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"eso : no texture name for part %d", part);
    CTest3DObject* object = EsoGetObject(GetLayerObject(part));
    if (!object) return LogHr(kNoPartObject, SRC_LOC, LOG_ERROR, u"eso : part %d has no object", part);
    const INT index = EsoLoadTextureByName(name, GetEsoArchive(), &m_TextureList, false, nullptr, nullptr);
    CTestTexture* texture = EsoGetTexture(index);
    if (!texture) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"eso : texture \"%s\" of part %d not loaded", name, part);
    // A borrowed video texture belongs to something else, so the pointer is dropped without
    // releasing it. The texture created below is the object's own, which is why the flag is
    // cleared.
    if (!object->m_Borrowed) object->ReleaseTexture();
    object->m_pVideoTexture = nullptr;
    object->m_Borrowed = false;
    object->m_TextureIndex = index;
    HRESULT hr = texture->CreateVideoTexture(&object->m_pVideoTexture, false);
    if (SUCCEEDED(hr)) hr = texture->Upload(object->m_pVideoTexture);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"eso : texture \"%s\" of part %d not shown : hr=0x%08x", name, part, hr);
    const float side = static_cast<float>(texture->m_Pow2Size > 0 ? texture->m_Pow2Size : 1);
    // The quad has the size of the image, while the square side describes the larger texture
    // around it. An image of 200 x 120 in a texture of 256 is shown as 200 x 120.
    object->MakeCenteredQuad(static_cast<float>(texture->m_Size[0]), static_cast<float>(texture->m_Size[1]), side, side,
                             object->m_ScreenPlane);
    object->SetImageSize(static_cast<INT>(side), static_cast<INT>(side));
    object->m_TextureMode = ESO_TEXMODE_MODULATE;
    return S_OK;
}

HRESULT CTestESOPlay::SetPartImageRect(const D3DXVECTOR3& offset, INT part) {
    CTest3DObject* object = EsoGetObject(GetLayerObject(part));
    if (!object) return LogHr(kNoPartObject, SRC_LOC, LOG_ERROR, u"eso : part %d has no object", part);
    CTestTexture* texture = EsoGetTexture(object->m_TextureIndex);
    if (!texture) return LogHr(kNoPartObject, SRC_LOC, LOG_ERROR, u"eso : part %d has no texture", part);
    const float w = static_cast<float>(texture->m_Size[0]), h = static_cast<float>(texture->m_Size[1]);
    const float side = static_cast<float>(texture->m_Pow2Size > 0 ? texture->m_Pow2Size : 1);
    // The quad is rebuilt before the offset is added, so repeated calls set the offset and do not
    // add up.
    object->MakeCenteredQuad(w, h, side, side, object->m_ScreenPlane);
    for (SEsoVertex& v : object->m_Quad) {
        v.x += offset.x;
        v.y += offset.y;
        v.z += offset.z;
    }
    object->m_Matrix.SetPivot(0, 0, 0);
    object->m_PivotFixed = true;
    return S_OK;
}

HRESULT CTestESOPlay::SetPartExtraY(float value, INT part) {
    CTest3DObject* object = EsoGetObject(GetLayerObject(part));
    if (!object) return LogHr(kNoPartObject, SRC_LOC, LOG_ERROR, u"eso : part %d has no object", part);
    object->m_Matrix.m_ExtraY = value;
    return S_OK;
}

HRESULT CTestESOPlay::SetPartExtraZ(float value, INT part) {
    CTest3DObject* object = EsoGetObject(GetLayerObject(part));
    if (!object) return LogHr(kNoPartObject, SRC_LOC, LOG_ERROR, u"eso : part %d has no object", part);
    object->m_Matrix.m_ExtraZ = value;
    return S_OK;
}

// Both sizes are zeroed first. An object without a texture therefore still gives S_OK, with a size
// of 0 x 0.
HRESULT CTestESOPlay::GetPartTextureSize(INT part, INT* width, INT* height) const {
    if (width) *width = 0;
    if (height) *height = 0;
    const CTest3DObject* object = EsoGetObject(GetLayerObject(part));
    if (!object) return LogHr(kNoPartObject, SRC_LOC, LOG_ERROR, u"eso : part %d has no object", part);
    if (const CTestTexture* texture = EsoGetTexture(object->m_TextureIndex)) {
        if (width) *width = static_cast<INT>(texture->m_Size[0]);
        if (height) *height = static_cast<INT>(texture->m_Size[1]);
    }
    return S_OK;
}

// The ground object exists from the first step on. Earlier calls do nothing, and that step then
// puts it at its default place.
void CTestESOPlay::SetGroundPosition(float x, float y, float z) {
    if (CTest3DObject* ground = EsoGetObject(m_Ground)) ground->m_Matrix.SetPosition(x, y, z);
}

void CTestESOPlay::HideGroundObject() {
    if (CTest3DObject* ground = EsoGetObject(m_Ground)) ground->m_HideSubtree = true;
}

void CTestESOPlay::SetBaseRotationY(float angle) {
    CTest3DObject* base = EsoGetObject(m_Base);
    if (!base) return;
    const D3DXVECTOR3 r = base->m_Matrix.GetRelativeRotation();
    base->m_Matrix.SetRotation(r.x, angle, r.z);
}

// The mirror is a scale on the base and does not show in the object's own position, so the sign is
// turned here to match what is on screen.
float CTestESOPlay::GetMarkedPartX() const {
    const CTest3DObject* marked = EsoGetObject(m_MarkedObject);
    if (!marked) return 0;
    return m_Mirrored ? -marked->m_Matrix.m_Position.x : marked->m_Matrix.m_Position.x;
}

// Moves the anchor and its followers to the same point. Without an anchor object nothing moves,
// and the followers stay put as well.
void CTestESOPlay::SetAnchorPosition(float x, float y, float z) {
    CTest3DObject* anchor = EsoGetObject(m_Anchor);
    if (!anchor) return;
    anchor->m_Matrix.SetPosition(x, y, z);
    for (INT follower : m_Followers) {
        if (CTest3DObject* f = EsoGetObject(follower)) f->m_Matrix.SetPosition(x, y, z);
    }
}

// Applies one frame of a part to the layers of its group, then does the same for the composites
// that group owns. Returns true when the frame lies past the end or the part does not exist, and
// in that case changes no objects.
bool CTestESOPlay::InrApplyPart(INT partIndex, INT group, INT frame, INT composite) {
    if (partIndex < 0 || static_cast<size_t>(partIndex) >= m_Image.m_Parts.size()) return true;
    const SEsoPart& part = m_Image.m_Parts[partIndex];
    if (m_FrameRate == 0) m_FrameRate = 30;
    const INT length = static_cast<INT>(30.0f * part.length + 0.01f);
    if (frame >= length) return true;
    if (m_PartRestart && frame == 0) {
        for (INT layer = 0; layer < ESO_LAYER_COUNT; ++layer) {
            if (CTest3DObject* object = EsoGetObject(InrSlot(group, layer))) object->m_Visible = false;
        }
    }
    SContext c{};
    c.group = group;
    c.frame = frame;
    c.composite = composite;
    c.halfWidth = part.width / 2.0f;
    c.halfHeight = part.height / 2.0f;
    m_HalfWidth = c.halfWidth;
    m_HalfHeight = c.halfHeight;
    for (size_t i = 0; i < part.commands.size(); ++i) {
        if (InrRefused(partIndex, static_cast<DWORD>(i))) continue;
        const SEsoCommand& command = part.commands[i];
        INT s = Frames(command.start);
        INT e = Frames(command.end);
        // Squeezing the window to frame 0 makes such a command run once per pass, whatever times
        // it carries.
        if (command.id == ESO_CMD_OBJECT_SET && (command.body.w[ESO_OBJ_OPTIONS] & kTimedObjectBits) == 0) s = e = 0;
        const DWORD id = command.id;
        const bool setUp = id == 1 || id == 3 || id == 57 || id == 58;
        // The window includes both ends: a command from frame 10 to 20 runs on 11 frames. When a
        // restart is requested, the set-up commands that began earlier run once more, so one with
        // id 3 from that window also runs at frame 40.
        if (!(s <= frame && frame <= e) && !(m_RestartRequested && setUp && s < frame)) continue;
        c.command = &command;
        c.layer = command.layer;
        c.start = s;
        c.end = e;
        // Commands 22 to 25 work on an object that is already there and do not take one from the
        // pool, so their object can be null. The remaining commands with a layer take one if
        // needed.
        if (id >= 22 && id <= 25) {
            c.object = command.layer >= 0 ? EsoGetObject(InrSlot(group, command.layer)) : nullptr;
        } else if (id == 61 || command.layer < 0) {
            c.object = nullptr;
        } else {
            c.object = InrLayerObject(group, command.layer, true);
            if (!c.object) continue;  // the pool is full: the command does nothing
        }
        InrRunCommand(c);
    }
    // Done after the command loop, so that the choice sees what the commands of frame 0 have set
    // up. Composites are left out because they run in groups other than 0.
    if (frame == 0 && group == 0 && m_FirstCamera >= 0 && m_FirstCameraPreset == 1) InrCameraChoice();
    for (size_t k = 0; k < m_Composites.size(); ++k) {
        // A copy is used because the nested call can add composites and move the vector's storage.
        // For the same reason localFrame is written through the index.
        const SComposite instance = m_Composites[k];
        // Runs one frame beyond the end. An instance from frame 10 to 20 is applied on frames 10
        // to 21, as local frames 0 to 11.
        if (instance.ownerGroup != group || frame < instance.start || frame > instance.end + 1) continue;
        const INT local = frame - instance.start;
        m_Composites[k].localFrame = local;
        InrApplyPart(instance.part, instance.group, local, static_cast<INT>(k));
        const bool activate = local == instance.stop - instance.start;
        const bool deactivate = local == instance.end - instance.start;
        if (!activate && !deactivate) continue;
        for (INT layer = 0; layer < ESO_LAYER_COUNT; ++layer) {
            // If stop and end fall on the same frame, both conditions hold and the objects end up
            // inactive.
            if (CTest3DObject* object = EsoGetObject(InrSlot(instance.group, layer))) object->m_Active = !deactivate;
        }
    }
    // The nested calls have stored the half sizes of their own parts in these members, so the
    // values of this part are put back.
    m_HalfWidth = c.halfWidth;
    m_HalfHeight = c.halfHeight;
    return false;
}

// ---- queries ----

DWORD CTestESOPlay::GetOptionCount() const {
    return m_Option[0] == 2 ? m_Image.m_OptionCountB : m_Image.m_OptionCountA;
}

D3DXVECTOR3 CTestESOPlay::GetMarkerPosition(INT k) const {
    if (k < 0 || k > 2) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return {0, 0, 0};
    }
    D3DXVECTOR3 p = m_MarkerPositions[k];
    if (m_Mirrored) p.x = -p.x;
    return p;
}

INT CTestESOPlay::GetPartObjectIndex(INT slot) const {
    return slot >= 0 && slot < 3 ? m_AnchorSlots[slot] : -1;
}

void CTestESOPlay::GetCanvasSize(INT* width, INT* height) const {
    const SEsoPart* part = m_Image.m_pSelected;
    if (width) *width = part ? part->width : 0;
    if (height) *height = part ? part->height : 0;
}

// Projects the root's position onto an 800 x 600 screen. The projected x and y run from -1 to 1
// with y pointing up, so (0.5, 0.5) becomes pixel (600, 150). It uses the matrices the camera
// holds at the moment, which Draw recomputes.
POINT CTestESOPlay::GetRootScreenPos() const {
    const CTest3DObject* root = GetRootObject();
    if (!root) return {0, 0};
    const CEsoCamera* camera = EsoCamera();
    const D3DXVECTOR3 world = root->m_Matrix.GetWorldPosition();
    const D3DXMATRIX viewProjection = camera->GetViewMatrix() * camera->GetProjectionMatrix();
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &world, &viewProjection);
    return {static_cast<LONG>((p.x + 1.0f) * 400.0f), static_cast<LONG>((1.0f - p.y) * 300.0f)};
}

// Switches the shared camera to a preset, and does nothing if that preset is out of range or has
// no camera object. With a first preset of 1 and three cameras, 4 is already too high, while 0
// passes the range test and depends on whether its slot is filled.
void CTestESOPlay::UseCameraPreset(INT n) {
    if (n < 0 || n >= ESO_CAMERA_PRESET_COUNT || n >= m_FirstCameraPreset + m_CameraCount) return;
    if (m_CameraObjects[n] < 0) return;
    m_CurrentPreset = n;
    EsoCamera()->TakePreset(*EsoCameraPreset(n));
}

// Builds the presets from the part's own data into local cameras. It can thus answer before any
// frame has run, and the shared camera and presets stay as they are.
HRESULT CTestESOPlay::GetCameraPreset(INT n, D3DXVECTOR3* eye, D3DXVECTOR3* target, float* zoom) const {
    if (!m_Image.m_pSelected) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    CEsoCamera presets[ESO_CAMERA_PRESET_COUNT];
    INT layers[ESO_CAMERA_PRESET_COUNT];
    const INT count = EsoBuildCameraPresets(*m_Image.m_pSelected, presets, layers);
    if (n < 0 || n >= count || n >= ESO_CAMERA_PRESET_COUNT)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : camera preset %d of %d", n, count);
    presets[n].Update();
    if (eye) *eye = presets[n].m_ComputedEye;
    if (target) *target = presets[n].m_ComputedTarget;
    if (zoom) *zoom = presets[n].GetZoom();
    return S_OK;
}

// Switches the shared camera to manual before placing the eye, so the change affects the view of
// all players.
void CTestESOPlay::SetCameraEye(float x, float y, float z) {
    EsoCamera()->SetManual(true);
    EsoCamera()->SetEye(x, y, z);
}

void CTestESOPlay::SetCameraTarget(float x, float y, float z) {
    EsoCamera()->SetManual(true);
    EsoCamera()->SetTarget(x, y, z);
}

// Gathers the mode of each camera, with 0 for an empty slot, and lets EsoChooseCamera pick one.
// The pick still goes through the checks of UseCameraPreset, so an unusable one leaves the current
// camera in place.
void CTestESOPlay::InrCameraChoice() {
    INT modes[ESO_CAMERA_PRESET_COUNT] = {};
    for (INT n = 0; n < ESO_CAMERA_PRESET_COUNT; ++n) {
        if (const CTest3DObject* object = EsoGetObject(m_CameraObjects[n])) modes[n] = object->m_CameraMode;
    }
    UseCameraPreset(EsoChooseCamera(&m_LastChoiceRandom, m_CameraCount, m_FirstCameraPreset, modes));
}

// ---- drawing ----

HRESULT CTestESOPlay::Draw() {
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    if (!device) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"eso : no device to draw on");
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // The depth test lets all pixels through while depth is still written, so objects drawn later
    // cover earlier ones whatever their distance. The order of the tree decides what lies on top.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // Together with the greater-than test below, this drops fully transparent pixels, which then
    // write neither colour nor depth.
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRS_LASTPIXEL, TRUE);
    CEsoCamera* camera = EsoCamera();
    // The matrices have to be recomputed before they are read into the context, or the scene would
    // be drawn with the camera of an earlier frame.
    camera->ComputeMatrices();
    SEsoDrawContext context;
    context.device = device;
    context.view = camera->GetViewMatrix();
    context.projection = camera->GetProjectionMatrix();
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    device->SetTransform(D3DTS_VIEW, &context.view);
    device->SetTransform(D3DTS_PROJECTION, &context.projection);
    device->SetTransform(D3DTS_WORLD, &world);
    HRESULT hr = EsoDrawTree(EsoGetSceneRoot(), 1, &context);
    // The second pass runs even if the first one failed, so a single error does not lose the rest
    // of the picture. When both fail, the first error is returned.
    const HRESULT second = EsoDrawTree(EsoGetSceneRoot(), 0, &context);
    if (SUCCEEDED(hr)) hr = second;
    return hr;
}
