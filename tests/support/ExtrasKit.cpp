/*
 * Drives the CG gallery and its viewer without real input. Tests write pictures and set the opened
 * and viewed bits, then StartGallery loads the common image and runs frames until the gallery is
 * idle. OpenViewer sends a notification to the screen's root and frames on until the viewer takes
 * input. The global CG bits are cleared at both ends so that one test's pictures don't show up in
 * the next.
 */
#include "tests/support/ExtrasKit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "tests/support/AdvSceneKit.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VykKit.h"

namespace TestSupport {

CExtrasWorld::CExtrasWorld(bool withSounds, bool animation) {
    std::memset(g_GlobalSaveBlock.cgOpened, 0, sizeof(g_GlobalSaveBlock.cgOpened));
    std::memset(g_GlobalSaveBlock.cgViewed, 0, sizeof(g_GlobalSaveBlock.cgViewed));
    EXPECT_TRUE(world.CopySampleArchive("gd.arc"));
    g_SystemInf.SetInterfaceAnimation(animation);
    if (withSounds) {
        sound.emplace(false);
        // The member records whether the sounds really started, and the destructor stops them only
        // then.
        sounds = StartTestSystemSounds(world.dir.Path());
        EXPECT_TRUE(sounds);
    }
}

CExtrasWorld::~CExtrasWorld() {
    // The gallery task was given the address of res, so it is ended and a frame is run before res
    // is released.
    if (gallery) EndTask(gallery);
    world.Frame();
    res.Release();
    std::memset(g_GlobalSaveBlock.cgOpened, 0, sizeof(g_GlobalSaveBlock.cgOpened));
    std::memset(g_GlobalSaveBlock.cgViewed, 0, sizeof(g_GlobalSaveBlock.cgViewed));
    g_SystemInf.SetInterfaceAnimation(true);
    if (sounds) StopTestSystemSounds();
}

void CExtrasWorld::WritePictures(const std::map<DWORD, std::pair<DWORD, DWORD>>& sizes) {
    std::vector<Bytes> pictures;
    // The map is sorted, so its last key is the highest id. A picture's place in the container is
    // its id, so gaps are filled: with only id 2 given, ids 0 and 1 become 16 x 16. An empty map
    // still writes picture 0.
    const DWORD last = sizes.empty() ? 0 : sizes.rbegin()->first;
    for (DWORD id = 0; id <= last; ++id) {
        const auto found = sizes.find(id);
        const auto [width, height] = found == sizes.end() ? std::pair<DWORD, DWORD>{16, 16} : found->second;
        pictures.push_back(SolidPicture(width, height, ExtrasPictureColour(id)));
    }
    WriteVyk(world.dir, "bg0000.vyk", CImageLoadWorld::Container(pictures));
}

void CExtrasWorld::Open(std::initializer_list<DWORD> ids) {
    for (DWORD id : ids)
        SetCgOpened(id);
}

void CExtrasWorld::View(std::initializer_list<DWORD> ids) {
    for (DWORD id : ids)
        SetCgViewed(id);
}

bool CExtrasWorld::StartGallery() {
    if (res.Load() != S_OK) return false;
    if (CreateCgGalleryTask(&gallery, nullptr, &res) != S_OK) return false;
    work = dynamic_cast<CTWork_AppendixCg*>(gallery->GetWork());
    // False also when the task's work is of another type or the idle phase isn't reached.
    return work && world.FrameUntilEvent([&] { return work->m_Phase == CG_PHASE_IDLE; });
}

void CExtrasWorld::Activate(GsUIF::CItem* root, GsUIF::CItem* item, DWORD code) {
    // The notification goes straight to the root's procedure and is handled before this returns,
    // with no pointer or key input involved.
    GsUIF::SUIFNotify notify{code, item};
    GsUIF::ItemProc procedure = root->GetProcedure();
    procedure(root, GsUIF::UIF_MSG_NOTIFY, &notify, root->GetUserData());
}

CTWork_AppendixCgViewer* CExtrasWorld::Viewer() const {
    // Null until the gallery has a viewer task, which lets OpenViewer ask again after every frame.
    return work && work->m_pViewer ? dynamic_cast<CTWork_AppendixCgViewer*>(work->m_pViewer->GetWork()) : nullptr;
}

bool CExtrasWorld::OpenViewer(DWORD j) {
    if (!work || j >= work->m_ThumbCount) return false;
    Activate(work->m_pRoot, work->m_Thumbs[j].item);
    return world.FrameUntilEvent([&] {
        const CTWork_AppendixCgViewer* viewer = Viewer();
        return viewer && viewer->m_Phase == CG_VIEWER_INPUT;
    });
}

bool CExtrasWorld::SystemSeOnly(DWORD se) const {
    // Each sound must match: with se 2, sound 2 has to play and the others be silent. An se
    // outside the range holds only when nothing plays.
    for (DWORD n = 0; n < STATIC_SE_COUNT; ++n)
        if (IsStaticSePlaying(n) != (n == se)) return false;
    return true;
}

void CExtrasWorld::ClearSe() const {
    // Silences everything, so that a following SystemSeOnly sees only sounds started after this.
    StopStaticSe(STATIC_SE_ALL);
}

}  // namespace TestSupport
