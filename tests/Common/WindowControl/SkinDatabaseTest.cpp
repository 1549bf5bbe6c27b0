/*
 * Drives the loading of window skins from disk to usable textures. Skin text and an archive of
 * image sets go into a data folder, a job on the global worker reads them into the global
 * database, and lookups by name then hand out skins and image lists, which a list of video
 * textures can bind and upload. A caller starts the job, waits for it, queries its two results and
 * only then looks things up. Because worker and database are shared by the whole process, the
 * tests release the skins when they end.
 */
#include "Common/WindowControl/SkinDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "Common/DirectGraphics/Texture.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/SkinImage.h"
#include "Common/WindowControl/SkinInfo.h"
#include "Lib/app/PavoArc.h"
#include "Platform/win/WinSync.h"
#include "tests/support/GateJob.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/SkinKit.h"

namespace {

using namespace AdvWindow;
using TestSupport::CGateJob;
using TestSupport::CImageLoadWorld;
using TestSupport::SkinBoxPng;
using TestSupport::SkinImageSet;

// The job's handler when the test runs the job's work itself.
class CHandler : public IThreadJobHandlerInterface {
public:
    // Answering no here leaves the flag passed to RunWindowSkinInit as the one source of a cancel
    // in the test that uses this handler.
    bool IsCancelRequested() override { return false; }
    // The test calls the job's work directly and shares the handler with no other thread, so the
    // locks have nothing to guard.
    void Lock() override {}
    void Unlock() override {}
    void SetValue(DWORD r2) override { value = r2; }
    DWORD value = 0;
};

// Gives each test its own data folder, graphics and log through world, while the database it loads
// into is the process-wide one.
class SkinDatabaseTest : public ::testing::Test {
protected:
    // A destructor body runs before the members are destroyed, so the skins and their textures go
    // while world still exists. Without the release the next test would find a loaded database,
    // and its start would post no job.
    ~SkinDatabaseTest() override { ReleaseSkins(); }

    // Must stay void, because ASSERT_TRUE returns from the function it stands in without a value.
    void Write(const std::string& skinText, const std::vector<TestSupport::SSkinArchiveEntry>& entries) {
        ASSERT_TRUE(TestSupport::WriteSkinData(world.dir.Path(), skinText, entries));
    }
    // Runs the loading job on the worker: its r1, with its r2 in *value.
    DWORD RunJob(DWORD* value = nullptr) {
        DWORD id = 0;
        // The EXPECT forms are needed here, since the ASSERT forms cannot be used in a function
        // that returns a DWORD.
        EXPECT_EQ(StartSkinInit(&id), S_OK);
        EXPECT_EQ(g_ThreadWorker.Wait(id), TJ_OK);
        DWORD r1 = 0, r2 = 0;
        EXPECT_EQ(g_ThreadWorker.Query(id, &r1, &r2), TJ_OK);
        if (value) *value = r2;
        return r1;
    }
    // Answers 0 for a null list or an index the list refuses, so a failed lookup shows up as a
    // wrong size instead of a crash.
    static UINT TextureSize(CSkinImageList* list, DWORD index) {
        CSTexture* texture = nullptr;
        return list && list->GetTexture(index, &texture) == S_OK ? texture->GetSize() : 0;
    }

    CImageLoadWorld world;
};

TEST_F(SkinDatabaseTest, ImagesLandInPowerOfTwoTexturesAndNamesIgnoringCaseLoadOnce) {
    // Both skins name the same archive entry in different case, so a second image set in the
    // database would mean that the names were compared exactly.
    Write("Skin \"Normal\" {\nImageSet \"Skin.vyk\";\n}\nSkin \"Loud\" {\nImageSet \"SKIN.VYK\";\n}\n",
          {{"Skin.vyk", SkinImageSet({CImageLoadWorld::KnownPng(300, 200), SkinBoxPng(256, 256, 0x112233)},
                                     "Skin.vyk")}});
    // The gate job occupies the worker until open is set. The loading job is posted behind it, so
    // it cannot have finished when the two lookups below expect nullptr.
    std::atomic<bool> open{false};
    DWORD gate = 0;
    ASSERT_EQ(g_ThreadWorker.Post(&gate, new CGateJob(&open), 0), TJ_OK);
    DWORD id = 0;
    ASSERT_EQ(StartSkinInit(&id), S_OK);
    // Until the job has finished, nothing is found.
    EXPECT_EQ(FindSkinImageList(u"Skin.vyk"), nullptr);
    EXPECT_EQ(FindSkinInfo(u"Normal"), nullptr);
    open = true;
    ASSERT_EQ(g_ThreadWorker.Wait(id), TJ_OK);
    DWORD r1 = 1, r2 = 0;
    ASSERT_EQ(g_ThreadWorker.Query(id, &r1, &r2), TJ_OK);
    // For a failed job r2 holds the HRESULT, so it is printed in hex.
    ASSERT_EQ(r1, TJR_SUCCESS) << std::hex << r2;

    EXPECT_EQ(g_SkinDatabase.GetImageSetCount(), 1u);
    CSkinImageList* list = FindSkinImageList(u"skin.VYK");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(FindSkinImageList(u"Skin.vyk"), list);
    ASSERT_EQ(list->GetCount(), 2u);
    // A texture is square with a power-of-two side: 300 x 200 needs 512, as 256 is less than 300,
    // while 256 x 256 fits its texture exactly.
    EXPECT_EQ(TextureSize(list, 0), 512u);
    EXPECT_EQ(TextureSize(list, 1), 256u);
    CSTexture* texture = nullptr;
    ASSERT_EQ(list->GetTexture(0, &texture), S_OK);
    // Rows are 512 pixels apart, the texture's side and not the picture's width. Index 199 * 512 +
    // 299 is therefore the picture's last pixel, and 200 * 512 + 300 lies one step diagonally
    // outside it.
    const std::vector<DWORD> pixels = CImageLoadWorld::Pixels(*texture);
    EXPECT_EQ(pixels[0], CImageLoadWorld::KnownArgb(0, 0));
    EXPECT_EQ(pixels[199 * 512 + 299], CImageLoadWorld::KnownArgb(299, 199));
    EXPECT_EQ(pixels[200 * 512 + 300], 0u);  // beyond the picture: transparent black
    EXPECT_EQ(list->GetTexture(2, &texture), E_INVALIDARG);

    // Skin names compare exactly.
    EXPECT_NE(FindSkinInfo(u"Normal"), nullptr);
    EXPECT_EQ(FindSkinInfo(u"normal"), nullptr);
    EXPECT_EQ(GetSkinIndex(u"Loud"), 1);
    // Once loaded, a new start posts nothing.
    DWORD again = 0;
    // S_OK alone does not mean that a job was posted; an id still 0 tells the caller there is
    // nothing to wait for.
    EXPECT_EQ(StartSkinInit(&again), S_OK);
    EXPECT_EQ(again, 0u);
}

TEST_F(SkinDatabaseTest, FailuresGiveTheirJobResults) {
    const std::vector<TestSupport::SSkinArchiveEntry> archive = {
        {"Skin.vyk", SkinImageSet({SkinBoxPng(8, 8, 0x445566)}, "Skin.vyk")}};
    // Each case pairs a skin text with the HRESULT the job must hand back as r2; the archive stays
    // the same, so the text alone causes the failure.
    const struct {
        const char* skin;
        HRESULT value;
    } cases[] = {
        {"Skin \"S\" {\n}\n", E_SKIN_BAD_ROW},  // no image set at all
        {"Skin \"S\" {\nImageSet \"None.vyk\";\n}\n",
         PavoErrorToHr(PAVO_ERR_NOT_FOUND)},  // not in the archive
        // An image set name is an entry of the archive's own folder, never a path.
        {"Skin \"S\" {\nImageSet \"..\\\\skin.dtax\";\n}\n", E_INVALIDARG},
        {"Skin \"S\" {\nImageSet \"sub/Skin.vyk\";\n}\n", E_INVALIDARG},
        {"Skin \"S\" {\nImageSet \"C:Skin.vyk\";\n}\n", E_INVALIDARG},
        {"Skin \"S\" {\nImageSet \"Skin.vyk\";\nBogus 1;\n}\n", E_FAIL},  // the file itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        Write(c.skin, archive);
        DWORD value = 0;
        EXPECT_EQ(RunJob(&value), TJR_FAILED);
        EXPECT_EQ(static_cast<HRESULT>(value), c.value);
        // A failure has to leave the database uninitialized, as that is what lets the next round's
        // start post a fresh job.
        EXPECT_FALSE(IsSkinInitialized());
    }
    std::filesystem::remove(world.dir.File("skin.dtax"));
    DWORD value = 0;
    EXPECT_EQ(RunJob(&value), TJR_FAILED);
    // 0x80070002 is the HRESULT form of the Win32 error "file not found", so the system's own
    // error comes through the job unchanged.
    EXPECT_EQ(static_cast<HRESULT>(value), MakeHr(0x80070002));
}

// The decoder polls the job's cancel flag: a flag raised before the image set is decoded stops
// it midway, and the job answers "cancelled".
TEST_F(SkinDatabaseTest, ACancelWhileDecodingCancelsTheJob) {
    Write("Skin \"S\" {\nImageSet \"Skin.vyk\";\n}\n",
          {{"Skin.vyk", SkinImageSet({SkinBoxPng(64, 64, 0x445566)}, "Skin.vyk")}});
    // The work runs on the test's own thread here, so the flag's state is certain at the time of
    // decoding, which a worker thread would not guarantee.
    CHandler handler;
    volatile BYTE cancel = 1;
    EXPECT_EQ(RunWindowSkinInit(&handler, &cancel), TJR_CANCELLED);
    EXPECT_FALSE(IsSkinInitialized());
    // The cancel must also be logged, at its own level, so that it can be told from a failure.
    bool noticed = false;
    for (const auto& line : world.log.Lines())
        noticed = noticed || (line.level == LOG_CANCEL && line.text.find("cancel") != std::string::npos);
    EXPECT_TRUE(noticed);
    cancel = 0;
    // The same call succeeds once the flag is down: a cancelled load leaves nothing behind that
    // blocks a later one.
    EXPECT_EQ(RunWindowSkinInit(&handler, &cancel), TJR_SUCCESS);
    EXPECT_TRUE(IsSkinInitialized());
}

TEST_F(SkinDatabaseTest, VideoTexturesBindTheImagesOfTheirIndex) {
    Write("Skin \"S\" {\nImageSet \"Two.vyk\";\n}\nSkin \"T\" {\nImageSet \"Three.vyk\";\n}\n",
          {{"Two.vyk", SkinImageSet({SkinBoxPng(16, 16, 0x101010), SkinBoxPng(32, 32, 0x202020)}, "Two.vyk")},
           {"Three.vyk",
            SkinImageSet({SkinBoxPng(16, 16, 1), SkinBoxPng(32, 32, 2), SkinBoxPng(8, 8, 3)}, "Three.vyk")}});
    ASSERT_EQ(RunJob(), TJR_SUCCESS);
    CSkinImageList* two = FindSkinImageList(u"Two.vyk");
    CSkinImageList* three = FindSkinImageList(u"Three.vyk");
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);

    CSkinVTextureList textures;
    CVTexture* texture = nullptr;
    EXPECT_EQ(textures.GetTexture(0, &texture), E_SKIN_TEXTURES_NOT_CREATED);
    // These are the sides of the three images of Three.vyk in order; the first two also fit
    // Two.vyk, so one array serves both Create calls.
    const UINT sizes[] = {16, 32, 8};
    ASSERT_EQ(textures.Create(&world.gfx.Graphics(), 2, sizes), S_OK);
    // Three images cannot go into two textures, so Bind refuses the list. The reverse is allowed:
    // below, two images bind to three textures and the last stays without a source.
    EXPECT_EQ(textures.Bind(three), E_INVALIDARG);
    // Create may be called again without a Release in between; it replaces the earlier textures.
    ASSERT_EQ(textures.Create(&world.gfx.Graphics(), 3, sizes), S_OK);
    ASSERT_EQ(textures.Bind(two), S_OK);
    ASSERT_EQ(textures.GetTexture(2, &texture), S_OK);
    EXPECT_EQ(texture->GetSource(), nullptr);  // beyond the image count: no source
    ASSERT_EQ(textures.GetTexture(1, &texture), S_OK);
    CSTexture* image = nullptr;
    ASSERT_EQ(two->GetTexture(1, &image), S_OK);
    EXPECT_EQ(texture->GetSource(), image);
    EXPECT_EQ(textures.Upload(true), S_OK);
    // Binding sets just the source; the pixels are expected in the video texture after Upload.
    EXPECT_EQ(world.gfx.ReadTexture(texture->GetTexture())[0], 0xFFFFFFFFu);  // the white border
    EXPECT_EQ(textures.GetTexture(5, &texture), E_SKIN_TEXTURE_INDEX);

    // A size that does not match its image leaves no texture bound.
    const UINT wrong[] = {16, 16};
    ASSERT_EQ(textures.Create(&world.gfx.Graphics(), 2, wrong), S_OK);
    EXPECT_TRUE(FAILED(textures.Bind(two)));
    ASSERT_EQ(textures.GetTexture(0, &texture), S_OK);
    EXPECT_EQ(texture->GetSource(), nullptr);
    textures.Release();
    EXPECT_EQ(textures.GetCount(), 0u);
}

// The sample game's data folder, as the build made it: every skin and image set loads.
TEST(SkinSampleTest, TheSampleSkinsAndTheirImagesLoad) {
    // Needs TALVONEX_BIN_DIR in the environment, naming the folder whose data subfolder holds the
    // built game data.
    CImageLoadWorld world((std::filesystem::path(std::getenv("TALVONEX_BIN_DIR")) / "data").string() + "/");
    DWORD id = 0;
    ASSERT_EQ(StartSkinInit(&id), S_OK);
    ASSERT_EQ(g_ThreadWorker.Wait(id), TJ_OK);
    DWORD r1 = 1, r2 = 0;
    ASSERT_EQ(g_ThreadWorker.Query(id, &r1, &r2), TJ_OK);
    EXPECT_EQ(r1, TJR_SUCCESS) << std::hex << r2;
    EXPECT_NE(FindSkinInfo(u"Normal"), nullptr);
    CSkinImageList* images = FindSkinImageList(u"MessageWindow.vyk");
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetCount(), 1u) << "the adventure's window holds its skin in one texture";
    // There is no fixture to do this, and it has to happen before world goes out of scope.
    ReleaseSkins();
}

// The sample's window tells the player which mode runs: auto and skip mode have a mark drawn in
// every frame of their animation, both while the window shows and while it is hidden.
TEST(SkinSampleTest, TheSampleSkinMarksAutoAndSkipMode) {
    CImageLoadWorld world((std::filesystem::path(std::getenv("TALVONEX_BIN_DIR")) / "data").string() + "/");
    DWORD id = 0;
    ASSERT_EQ(StartSkinInit(&id), S_OK);
    ASSERT_EQ(g_ThreadWorker.Wait(id), TJ_OK);
    const AdvWindow::CSkinInfo* skin = FindSkinInfo(u"Normal");
    ASSERT_NE(skin, nullptr);
    CSkinImageList* images = FindSkinImageList(u"MessageWindow.vyk");
    ASSERT_NE(images, nullptr);
    CSTexture* image = nullptr;
    ASSERT_EQ(images->GetTexture(0, &image), S_OK);
    // Textures are square, so this one side bounds both x and y below.
    const LONG side = static_cast<LONG>(image->GetSize());
    void* bits = nullptr;
    INT pitch = 0;
    ASSERT_EQ(image->LockRect(0, nullptr, 0, &bits, &pitch), S_OK);
    for (const bool shown : {true, false}) {
        for (const DWORD kind : {3u, 4u}) {  // Auto, Skip
            SCOPED_TRACE(testing::Message() << (shown ? "shown" : "hidden") << " kind " << kind);
            AdvWindow::SWaitIconInfo icon{};
            ASSERT_EQ(skin->GetWaitIcon(shown, kind, &icon), S_OK);
            ASSERT_GT(icon.width, 0);
            ASSERT_GT(icon.height, 0);
            // A frame count of 0 is still checked as one frame, so the loop cannot pass by running
            // zero times.
            for (WORD frame = 0; frame < std::max<WORD>(icon.frameCount, 1); ++frame) {
                // Frames lie a fixed step apart from the first: with srcX 8 and nextCellX 16,
                // frame 2 would start at x 40.
                const LONG x0 = icon.srcX + frame * icon.nextCellX, y0 = icon.srcY + frame * icon.nextCellY;
                ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x0 + icon.width <= side && y0 + icon.height <= side);
                int light = 0;
                for (LONG y = y0; y < y0 + icon.height; ++y) {
                    for (LONG x = x0; x < x0 + icon.width; ++x) {
                        // The pitch is in bytes and a pixel takes four, hence the division before
                        // it is used as a row step.
                        const DWORD c = static_cast<const DWORD*>(bits)[static_cast<size_t>(y) * (pitch / 4) + x];
                        // A pixel counts when it is not fully transparent and its colour channels
                        // add up to more than 360: grey 130 gives 390 and counts, grey 120 gives
                        // exactly 360 and does not.
                        light += (c >> 24) != 0 && ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 3 * 120;
                    }
                }
                EXPECT_GE(light, 20) << "frame " << frame << " at " << x0 << "," << y0 << " shows no mark";
            }
        }
    }
    // The lock is given back before the skins that own the texture are released.
    image->UnlockRect(0);
    ReleaseSkins();
}

}  // namespace
