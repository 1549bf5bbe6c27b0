/*
 * Loads generated PNG pictures into surfaces and textures, writes surfaces back out as PNG, and
 * runs the job that loads a set of pictures. The fixture's world supplies a data folder, a log and
 * a known colour for each picture position, so a test can check one far corner to prove size, row
 * stride and content together. Loads start at the file's current position, which is why handles
 * are positioned before they are passed on.
 */
#include "Common/DirectGraphics/PngUtility.h"

#include <gtest/gtest.h>

#include "Common/DirectGraphics/Surface.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Platform/win/WinFile.h"
#include "tests/support/ImageLoadKit.h"

namespace {

using TestSupport::Bytes;
using TestSupport::CImageLoadWorld;

// Owns the handles that OpenPng gives out. TearDown closes them before the members, and with them
// the world holding the files, are destroyed.
class PngUtilityTest : public ::testing::Test {
protected:
    // The PNG as a file of the data folder, opened at its start (after a prefix of junk bytes).
    HANDLE OpenPng(const Bytes& png, DWORD prefix = 0) {
        Bytes bytes(prefix, 0x5A);
        bytes.insert(bytes.end(), png.begin(), png.end());
        // The running number gives each call its own file, so a test can open several pictures
        // without one replacing another that is still open.
        const std::u16string path = world.Write("pic" + std::to_string(m_Files++) + ".bin", bytes);
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        // With a prefix of 10 the PNG starts at byte 10, so a loader that went back to the start
        // of the file would meet junk.
        SetFilePointer(file, static_cast<LONG>(prefix), nullptr, FILE_BEGIN);
        m_Open.push_back(file);
        return file;
    }
    void TearDown() override {
        for (HANDLE file : m_Open)
            CloseHandle(file);
    }
    // Returns the rows packed without pitch padding, so pixel (x, y) is at y * width + x. It reads
    // whole DWORDs and therefore needs a format of 4 bytes per pixel. A failed lock gives an empty
    // vector.
    static std::vector<DWORD> SurfacePixels(CSurface& surface) {
        std::vector<DWORD> pixels;
        void* bits = nullptr;
        INT pitch = 0;
        if (FAILED(surface.LockRect(nullptr, D3DLOCK_READONLY, &bits, &pitch))) return pixels;
        for (UINT y = 0; y < surface.GetHeight(); ++y) {
            // The pitch counts bytes, so the row offset is added before the cast to DWORD.
            const auto* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(bits) + y * pitch);
            pixels.insert(pixels.end(), row, row + surface.GetWidth());
        }
        surface.UnlockRect();
        return pixels;
    }

    CImageLoadWorld world;

private:
    int m_Files = 0;
    std::vector<HANDLE> m_Open;
};

TEST_F(PngUtilityTest, SurfacesAreMadeForThePictureAndKeptOnReload) {
    const Bytes png = CImageLoadWorld::KnownPng(100, 75);
    CSSurface surface;
    DWORD size[2] = {};
    ASSERT_EQ(
        LoadPngToSurface(&surface, size, OpenPng(png, 10), D3DFMT_A8R8G8B8, true, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(surface.GetWidth(), 100u);
    EXPECT_EQ(surface.GetHeight(), 75u);
    EXPECT_EQ(size[0], 100u);
    IDirect3DSurface9* first = surface.GetSurface();
    ASSERT_EQ(
        LoadPngToSurface(&surface, size, OpenPng(png), D3DFMT_A8R8G8B8, true, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(surface.GetSurface(), first) << "a surface of the right size and format is kept";
    // The last pixel, (99, 74), is right only if each row was placed at the proper stride.
    EXPECT_EQ(SurfacePixels(surface)[74 * 100 + 99], CImageLoadWorld::KnownArgb(99, 74));
}

TEST_F(PngUtilityTest, TexturesTakeTheNextPowerOfTwoAndAreKeptWhenTheyFit) {
    CSTexture texture;
    DWORD size[2] = {};
    ASSERT_EQ(LoadPngToTexture(&texture, size, OpenPng(CImageLoadWorld::KnownPng(300, 200)), 0, true, nullptr,
                               nullptr, nullptr),
              S_OK);
    // The texture is square and its side comes from the larger dimension: 300 rounds up to 512.
    // The reported size stays that of the picture, 300 by 200.
    EXPECT_EQ(texture.GetSize(), 512u);
    EXPECT_EQ(size[1], 200u);
    // Texels are indexed by the texture's side of 512, not by the picture's width of 300.
    EXPECT_EQ(CImageLoadWorld::Pixels(texture)[199 * 512 + 299], CImageLoadWorld::KnownArgb(299, 199));
    IDirect3DTexture9* first = texture.GetTexture();
    ASSERT_EQ(LoadPngToTexture(&texture, size, OpenPng(CImageLoadWorld::KnownPng(512, 512)), 0, true, nullptr,
                               nullptr, nullptr),
              S_OK);
    // A picture of 512 by 512 fills the existing texture exactly, so the same object must still be
    // there.
    EXPECT_EQ(texture.GetTexture(), first);
}

TEST_F(PngUtilityTest, PicturesThatDoNotFitWriteNothing) {
    const Bytes png = CImageLoadWorld::KnownPng(64, 64);
    CSSurface surface;
    ASSERT_EQ(surface.CreateSystemMemory(&g_Graphics, 32, 32, D3DFMT_A8R8G8B8), S_OK);
    // A recognisable fill makes a partial write visible after the refused load.
    ASSERT_EQ(surface.FillArgb(0x12345678), S_OK);
    CSTexture texture;
    ASSERT_EQ(texture.CreateSystemMemory(&g_Graphics, 32, 0), S_OK);
    // With the creation flag false the 32 by 32 target cannot be replaced, so a picture of 64 by
    // 64 has to be refused.
    EXPECT_EQ(LoadPngToSurface(&surface, nullptr, OpenPng(png), 0, false, nullptr, nullptr, nullptr),
              MakeHr(0x8007000D));
    EXPECT_EQ(LoadPngToTexture(&texture, nullptr, OpenPng(png), 0, false, nullptr, nullptr, nullptr),
              MakeHr(0x8007000D));
    const std::vector<DWORD> pixels = SurfacePixels(surface);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](DWORD p) { return p == 0x12345678; }));
    const std::vector<DWORD> texels = CImageLoadWorld::Pixels(texture);
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](DWORD p) { return p == 0; }));
    // Beyond the device's textures, and not a PNG at all: a texture that was to be made is released.
    CSTexture made;
    EXPECT_EQ(LoadPngToTexture(&made, nullptr, OpenPng(CImageLoadWorld::KnownPng(40000, 1)), 0, true, nullptr,
                               nullptr, nullptr),
              MakeHr(0x8007000D));
    EXPECT_TRUE(
        FAILED(LoadPngToTexture(&made, nullptr, OpenPng(Bytes(64, 7)), 0, true, nullptr, nullptr, nullptr)));
    EXPECT_EQ(made.GetTexture(), nullptr);
}

TEST_F(PngUtilityTest, WrittenSurfacesReadBackEqualAndOpaque) {
    CSSurface surface;
    ASSERT_EQ(LoadPngToSurface(&surface, nullptr, OpenPng(CImageLoadWorld::KnownPng(40, 30)), D3DFMT_A8R8G8B8,
                               true, nullptr, nullptr, nullptr),
              S_OK);
    // left and top name the source pixel expected at the written picture's origin. The rectangle
    // is clipped to the 40 by 30 surface first: one from -5 to 100 yields the whole picture, one
    // ending at -1 leaves nothing and fails.
    const struct {
        RECT rect;
        bool useRect;
        HRESULT result;
        LONG left, top, width, height;
    } cases[] = {
        {{}, false, S_OK, 0, 0, 40, 30},
        {{-5, -5, 100, 100}, true, S_OK, 0, 0, 40, 30},
        {{10, 5, 20, 25}, true, S_OK, 10, 5, 10, 20},
        {{-20, 0, -1, 10}, true, MakeHr(0x8007000D), 0, 0, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::u16string path =
            world.dir.U16() + u"/out" + std::u16string(1, char16_t(u'0' + n++)) + u".png";
        // Read access is needed as well, since the same handle is used to load the picture back.
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(WriteSurfaceAsPng(file, &surface, c.useRect ? &c.rect : nullptr), c.result);
        // Writing moves the file position, and the load below starts wherever it stands.
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        if (c.result == S_OK) {
            CSSurface back;
            DWORD size[2] = {};
            ASSERT_EQ(LoadPngToSurface(&back, size, file, D3DFMT_A8R8G8B8, true, nullptr, nullptr, nullptr),
                      S_OK);
            ASSERT_EQ(size[0], static_cast<DWORD>(c.width));
            ASSERT_EQ(size[1], static_cast<DWORD>(c.height));
            const std::vector<DWORD> pixels = SurfacePixels(back);
            for (LONG y = 0; y < c.height; ++y) {
                for (LONG x = 0; x < c.width; ++x) {
                    // For the rectangle {10, 5, 20, 25}, pixel (0, 0) read back must be the
                    // surface's pixel (10, 5).
                    ASSERT_EQ(pixels[y * c.width + x], CImageLoadWorld::KnownArgb(c.left + x, c.top + y));
                }
            }
        }
        CloseHandle(file);
    }
    EXPECT_EQ(WriteSurfaceAsPng(INVALID_HANDLE_VALUE, &surface, nullptr), E_INVALIDARG);
}

// The pictures are written under ui/ while the requests name ui.arc. b.png is left out on purpose,
// between two entries that exist, to show that the job carries on past a failure.
TEST_F(PngUtilityTest, PngSetWithAMissingEntryLoadsTheOthers) {
    world.Write("ui/a.png", CImageLoadWorld::KnownPng(10, 10));
    world.Write("ui/c.png", CImageLoadWorld::KnownPng(20, 3));
    CSTexture textures[3];
    DWORD sizes[3][2] = {};
    auto* job = new CThreadJob_LoadPngSetForSTexture;
    for (int i = 0; i < 3; ++i) {
        const char16_t* entry[] = {u"a.png", u"b.png", u"c.png"};
        // The job fills these textures and sizes only when it runs, so they must outlive it.
        ASSERT_EQ(job->AddRequest(u"ui.arc", entry[i], &textures[i], sizes[i], true), S_OK);
    }
    // Neither this request nor the overlong name below may be queued; the count of 3 in the
    // description confirms it.
    EXPECT_EQ(job->AddRequest(u"ui.arc", u"", &textures[0], nullptr, true), E_INVALIDARG);
    const std::u16string longName(MAX_PATH + 1, u'x');
    EXPECT_EQ(job->AddRequest(u"ui.arc", longName.c_str(), &textures[0], nullptr, true), MakeHr(0x8007007A));
    WCHAR text[32];
    ASSERT_EQ(job->Describe(text, 32), S_OK);
    EXPECT_EQ(std::u16string(text), u"count=3");

    DWORD id = 0;
    ASSERT_EQ(g_ThreadWorker.Post(&id, job, 1000), TJ_OK);
    // The results may be read only after this wait, since the posted job writes them.
    ASSERT_EQ(g_ThreadWorker.Wait(id), TJ_OK);
    DWORD r1 = 0, r2 = 0;
    ASSERT_EQ(g_ThreadWorker.Query(id, &r1, &r2), TJ_OK);
    // One missing entry marks the whole job as failed, though a.png and c.png are loaded.
    EXPECT_EQ(r1, TJR_FAILED);
    EXPECT_EQ(r2, 0x8007049Cu);
    EXPECT_EQ(textures[0].GetSize(), 16u);
    EXPECT_EQ(sizes[0][0], 10u);
    EXPECT_EQ(textures[1].GetTexture(), nullptr);
    // The 20 by 3 picture gets a side of 32 from its width, so its last pixel is at 2 * 32 + 19.
    EXPECT_EQ(textures[2].GetSize(), 32u);
    EXPECT_EQ(CImageLoadWorld::Pixels(textures[2])[2 * 32 + 19], CImageLoadWorld::KnownArgb(19, 2));
    EXPECT_TRUE(world.log.HasRecord("ファイル \"b.png\" が存在していません。"));
}

TEST_F(PngUtilityTest, CancelledSetStopsBeforeItsNextRequest) {
    // The picture exists, so an empty texture afterwards means that no load was tried, not that
    // one failed.
    world.Write("ui/a.png", CImageLoadWorld::KnownPng(4, 4));
    CSTexture texture;
    CThreadJob_LoadPngSetForSTexture job;
    ASSERT_EQ(job.AddRequest(u"ui.arc", u"a.png", &texture, nullptr, true), S_OK);
    job.Cancel();
    // Run is called directly on this thread, so the handler's lock has nothing to guard.
    struct : IThreadJobHandlerInterface {
        bool IsCancelRequested() override { return true; }
        void Lock() override {}
        void Unlock() override {}
        void SetValue(DWORD r2) override { value = r2; }
        DWORD value = 0;
    } handler;
    EXPECT_EQ(job.Run(&handler), TJR_CANCELLED);
    EXPECT_EQ(texture.GetTexture(), nullptr);
    EXPECT_FALSE(world.log.HasRecord("cancel"));
}

}  // namespace
