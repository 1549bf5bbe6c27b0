#include "tests/support/ExtrasKit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TextControl/FontTable.h"
#include "tests/support/AdvSceneKit.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VykKit.h"

namespace TestSupport {

void ClearExtrasBits() {
    std::memset(g_GlobalSaveBlock.cgOpened, 0, sizeof(g_GlobalSaveBlock.cgOpened));
    std::memset(g_GlobalSaveBlock.cgViewed, 0, sizeof(g_GlobalSaveBlock.cgViewed));
    std::memset(g_GlobalSaveBlock.recollectionOpened, 0, sizeof(g_GlobalSaveBlock.recollectionOpened));
    std::memset(g_GlobalSaveBlock.recollectionViewed, 0, sizeof(g_GlobalSaveBlock.recollectionViewed));
    std::memset(g_GlobalSaveBlock.songOpened, 0, sizeof(g_GlobalSaveBlock.songOpened));
}

CExtrasWorld::CExtrasWorld(bool withSounds, bool animation) {
    ClearExtrasBits();
    ReleaseFontTable();
    SFontEntry gothic{0, {}, {}, SHIFTJIS_CHARSET, VARIABLE_PITCH};
    std::u16string(u"ＭＳ Ｐゴシック").copy(gothic.face, LF_FACESIZE - 1);
    EXPECT_EQ(g_FontTable.AddFont(&gothic, nullptr), S_OK);
    EXPECT_TRUE(world.CopySampleArchive("gd.arc"));
    g_SystemInf.SetInterfaceAnimation(animation);
    if (withSounds) {
        sound.emplace(false);
        sounds = StartTestSystemSounds(world.dir.Path());
        EXPECT_TRUE(sounds);
    }
}

CExtrasWorld::~CExtrasWorld() {
    if (gallery) EndTask(gallery);
    if (screen) EndTask(screen);
    world.Frame();
    res.Release();
    ReleaseFontTable();
    ClearExtrasBits();
    g_SystemInf.SetInterfaceAnimation(true);
    if (sounds) StopTestSystemSounds();
}

void CExtrasWorld::WritePictures(const std::map<DWORD, std::pair<DWORD, DWORD>>& sizes) {
    std::vector<Bytes> pictures;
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
    return work && world.FrameUntilEvent([&] { return work->m_Phase == CG_PHASE_IDLE; });
}

bool CExtrasWorld::StartRecollection() {
    if (res.Load() != S_OK) return false;
    if (CreateRecollectionTask(&screen, nullptr, &res, nullptr) != S_OK) return false;
    rm = dynamic_cast<CTWork_AppendixRm*>(screen->GetWork());
    return rm && world.FrameUntilEvent([&] { return rm->m_Phase == RM_PHASE_IDLE; });
}

bool CExtrasWorld::StartMusicRoom() {
    if (res.Load() != S_OK) return false;
    if (CreateMusicRoomTask(&screen, nullptr, &res) != S_OK) return false;
    bgm = dynamic_cast<CTWork_AppendixBgm*>(screen->GetWork());
    return bgm && world.FrameUntilEvent([&] { return bgm->m_Phase == BGM_PHASE_IDLE; });
}

void CExtrasWorld::Activate(GsUIF::CItem* root, GsUIF::CItem* item, DWORD code) {
    GsUIF::SUIFNotify notify{code, item};
    GsUIF::ItemProc procedure = root->GetProcedure();
    procedure(root, GsUIF::UIF_MSG_NOTIFY, &notify, root->GetUserData());
}

CTWork_AppendixCgViewer* CExtrasWorld::Viewer() const {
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
    for (DWORD n = 0; n < STATIC_SE_COUNT; ++n)
        if (IsStaticSePlaying(n) != (n == se)) return false;
    return true;
}

void CExtrasWorld::ClearSe() const {
    StopStaticSe(STATIC_SE_ALL);
}

}  // namespace TestSupport
