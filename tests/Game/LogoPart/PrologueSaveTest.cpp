// The prologue's screen objects go through a save file: the night sky and the bust-ups of Akari and
// Ren, with a shake swinging Ren, are written as the "AdvM" block, read into a fresh manager and
// image buffer and restored, headless, with the sample's own pictures; the screen is checked by
// regions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/AdvObject/TempMotionModule.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Lib/app/File.h"
#include "tests/support/ObjectKit.h"
#include "tests/support/TempDir.h"

namespace {

using namespace AdvObject;
using TestSupport::At;
using TestSupport::CObjectWorld;
using TestSupport::RgbNear;

constexpr DWORD kAkariFace = 0xF4D8BC;
constexpr DWORD kRenFace = 0xF0D2B4;  // a disc of radius 60 about (160, 210) of his picture
constexpr DWORD kShakeKey = 40;
constexpr INT kSwing = 60;

TEST(PrologueSaveTest, TheNightSkyAkariAndRensSwingComeBackFromASave) {
    CObjectWorld w;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path data = std::filesystem::path(binDir ? binDir : ".") / "data";
    for (const char* file : {"bg0000.vyk", "bu0000.vyk"}) {
        ASSERT_TRUE(std::filesystem::exists(data / file)) << "the sample data is built with the program";
        std::filesystem::copy_file(data / file, w.images.dir.Path() / file);
    }
    // As the prologue sets its scene: the sky on layer 1, the bust-ups on layer 2 standing on the
    // bottom edge at x 220 and 580.
    CObject* sky = w.manager.CreateObject(MakeObjectId(OBJECT_TYPE_BG, 1), 0, 0, u"夜空");
    ASSERT_NE(sky, nullptr);
    sky->SetImage(10000000, false);
    const struct {
        DWORD localId;
        INT imageId, x;
        const char16_t* name;
    } bustups[] = {{1, 20000000, 220, u"灯"}, {2, 20000001, 580, u"蓮"}};
    for (const auto& b : bustups) {
        CObject* object =
            w.manager.CreateObject(MakeObjectId(OBJECT_TYPE_BUSTUP, b.localId), 0, 0x10, b.name);
        ASSERT_NE(object, nullptr);
        object->SetAlign(0x1 | 0x8);
        object->SetPosition(b.x, 600);
        object->SetImage(b.imageId, false);
    }
    // Ren swings without end, attached and started as the key-frame commands attach theirs.
    CObject* ren = w.manager.FindObject(MakeObjectId(OBJECT_TYPE_BUSTUP, 2));
    CModule* shake = w.manager.CreateModule(MODULE_KIND_TEMP_SHAKE);
    ASSERT_NE(shake, nullptr);
    const SShakeParams params{0, 0, 0, kSwing, 0, 400, TEMP_SHAKE_INFINITE, 0};
    ASSERT_TRUE(shake->SetParams(&params, sizeof params));
    ASSERT_TRUE(ren->AddModule(kShakeKey, shake));
    ASSERT_EQ(shake->Start(), S_OK);
    ASSERT_TRUE(w.Settle());

    TestSupport::CTempDir dir;
    const std::u16string path = dir.U16() + u"/objects.bin";
    {
        CRWFile out;
        ASSERT_EQ(out.Open(path.c_str(), true, true, true), S_OK);
        ASSERT_EQ(w.manager.WriteSaveBlock(out.GetHandle()), S_OK);
    }
    w.manager.DeleteAllObjects();
    w.Frame();

    CImageBuffer buffer;
    CManager fresh;
    ASSERT_EQ(buffer.Create(&g_Graphics, 512, 2, 4), S_OK);
    ASSERT_EQ(fresh.Setup(800, 600, w.tasks.controller.get(), &g_Graphics, 10), S_OK);
    ASSERT_TRUE(fresh.SetImageBuffer(&buffer));
    {
        CRWFile in;
        ASSERT_EQ(in.Open(path.c_str(), true, false, false), S_OK);
        ASSERT_EQ(fresh.ReadSaveBlock(in.GetHandle()), S_OK);
    }
    ASSERT_EQ(fresh.RestoreAllObjects(), S_OK);
    ASSERT_EQ(fresh.GetObjects().size(), 3u);
    CObject* back = fresh.FindObject(MakeObjectId(OBJECT_TYPE_BUSTUP, 2));
    EXPECT_EQ(back->GetName(), u"蓮");
    ASSERT_NE(back->FindModule(kShakeKey), nullptr);

    // A quarter swing after the load: Ren stands kSwing pixels right of his place.
    w.Frame(RGB(0, 0, 0), 0);
    const std::vector<DWORD> screen = w.Frame(RGB(0, 0, 0), 100);
    EXPECT_EQ(back->GetDrawParams().x, 580 + kSwing);
    // The sky: dark blue at the top (a star may stand on a pixel or two), lighter lower down; the
    // crescent moon's lit edge.
    int blue = 0;
    for (int y = 20; y < 30; ++y)
        for (int x = 20; x < 30; ++x) {
            const DWORD top = At(screen, x, y), low = At(screen, x, y + 330);
            blue += (top & 0xFF) > (top >> 16 & 0xFF) + 8 && (top & 0xFF) < 0x50 &&
                    (low & 0xFF) > (top & 0xFF) + 0x10;
        }
    EXPECT_GT(blue, 90);
    EXPECT_TRUE(RgbNear(At(screen, 588, 118), 0xF5EEC8, 12));
    EXPECT_TRUE(RgbNear(At(screen, 220, 360), kAkariFace, 12));
    EXPECT_TRUE(RgbNear(At(screen, 690, 330), kRenFace, 12));
    EXPECT_FALSE(RgbNear(At(screen, 530, 330), kRenFace, 12));

    fresh.Release();
    w.Frame();
}

}  // namespace
