/*
 * Checks the pairing of a system-memory image with the video textures bound to it, and what
 * becomes of both through uploads, locks, temporary releases, device resets and failed creations.
 * The usual path is to fill an image, make a video texture, bind the two with SetSource and copy
 * with Upload, then read the texels back. The binding is recorded on both sides, and it limits
 * which thread may lock the image. An image may also drop its pixels and have a reader supply them
 * again when they are needed.
 */
#include "Common/DirectGraphics/Texture.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/LogCapture.h"

namespace {

using TestSupport::AllTexels;
using TestSupport::CGfxTestGraphics;
using TestSupport::RunOnOtherThread;

// Edge length in texels; the images and textures are square.
constexpr UINT kSize = 16;
constexpr DWORD kRed = 0xFFFF0000;

// A system texture of the default format filled with one colour, on the calling thread.
void MakeImage(CGraphics& graphics, CSTexture& image, DWORD argb, UINT size = kSize, INT format = 0) {
    // A failed ASSERT leaves only this helper, not the test that called it. Format 0 selects the
    // default format.
    ASSERT_EQ(image.CreateSystemMemory(&graphics, size, format), S_OK);
    void* bits = nullptr;
    INT pitch = 0;
    ASSERT_EQ(image.LockRect(0, nullptr, 0, &bits, &pitch), S_OK);
    for (UINT y = 0; y < size; ++y) {
        // Rows are stepped in bytes by the pitch, which may exceed the width. Texels are written
        // as DWORDs, so the format must have 32 bits.
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * pitch);
        for (UINT x = 0; x < size; ++x)
            row[x] = argb;
    }
    ASSERT_EQ(image.UnlockRect(0), S_OK);
}

// Asks for one level in the default format. If creation fails the result is null, because
// CreateTexture leaves its output untouched.
CVTexture* MakeVideo(CGraphics& graphics, UINT size = kSize) {
    CVTexture* texture = nullptr;
    EXPECT_EQ(graphics.CreateTexture(&texture, size, 1, 0, false, u"test"), S_OK);
    return texture;
}

TEST(TextureSourceTest, AMismatchedSourceIsRefusedAndTheOldBindingStays) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    CSTexture image, smaller, otherFormat, empty;
    MakeImage(gfx.Graphics(), image, kRed);
    MakeImage(gfx.Graphics(), smaller, kRed, kSize / 2);
    MakeImage(gfx.Graphics(), otherFormat, kRed, kSize, D3DFMT_X8R8G8B8);
    CVTexture* video = MakeVideo(gfx.Graphics());
    ASSERT_EQ(video->SetSource(&image), S_OK);

    EXPECT_EQ(video->SetSource(&smaller), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    // Equal size and equal bit depth are not enough: the formats themselves must match.
    EXPECT_EQ(video->SetSource(&otherFormat), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_EQ(video->SetSource(&empty), E_INVALIDARG);
    EXPECT_EQ(video->SetSource(nullptr), E_INVALIDARG);
    // The four refusals above must not have disturbed the first binding, on the texture's side or
    // in the image's list.
    EXPECT_EQ(video->GetSource(), &image);
    EXPECT_EQ(image.GetBoundTextures(), std::vector<CVTexture*>{video});
    EXPECT_TRUE(smaller.GetBoundTextures().empty());

    CVTexture neverMade;
    EXPECT_EQ(neverMade.SetSource(&image), E_GRAPHICS_NO_DEVICE);
}

TEST(TextureSourceTest, RebindingAndReleasingTheImageKeepBothSidesInStep) {
    CGfxTestGraphics gfx;
    CSTexture first, second;
    MakeImage(gfx.Graphics(), first, kRed);
    MakeImage(gfx.Graphics(), second, kRed);
    CVTexture* a = MakeVideo(gfx.Graphics());
    CVTexture* b = MakeVideo(gfx.Graphics());
    ASSERT_EQ(a->SetSource(&first), S_OK);
    ASSERT_EQ(b->SetSource(&first), S_OK);
    // Binding to a new image must also take the texture off the old image's list, or the old image
    // would keep a pointer to a texture that no longer uses it.
    ASSERT_EQ(a->SetSource(&second), S_OK);
    EXPECT_EQ(first.GetBoundTextures(), std::vector<CVTexture*>{b});
    EXPECT_EQ(second.GetBoundTextures(), std::vector<CVTexture*>{a});

    // Releasing the image clears the source of the texture bound to it, so no dangling pointer
    // remains there.
    second.Release();
    EXPECT_EQ(a->GetSource(), nullptr);
    // Releasing the video texture unbinds it from its image.
    EXPECT_TRUE(gfx->ReleaseTexture(b));
    EXPECT_TRUE(first.GetBoundTextures().empty());
}

TEST(TextureUploadTest, CopiesTheSourceOnTheDeviceThreadWhenNothingIsLocked) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    CSTexture image;
    MakeImage(gfx.Graphics(), image, kRed);
    CVTexture* video = MakeVideo(gfx.Graphics());
    EXPECT_EQ(video->Upload(true), S_FALSE) << "no source bound";
    ASSERT_EQ(video->SetSource(&image), S_OK);
    // Read before the refused uploads; an equal count afterwards proves that they copied nothing,
    // which the return code alone would not show.
    const ULONGLONG before = Platform::GfxUploadedTexels(gfx.Device());

    void* bits = nullptr;
    INT pitch = 0;
    ASSERT_EQ(image.LockRect(0, nullptr, 0, &bits, &pitch), S_OK);
    EXPECT_EQ(video->Upload(true), S_FALSE) << "the source is locked";
    ASSERT_EQ(image.UnlockRect(0), S_OK);
    HRESULT fromWorker = S_OK;
    // The result is read right after this call, so it relies on the helper waiting for the thread
    // to finish.
    RunOnOtherThread([&] { fromWorker = video->Upload(true); });
    EXPECT_EQ(fromWorker, S_FALSE) << "not the device thread";
    EXPECT_EQ(Platform::GfxUploadedTexels(gfx.Device()), before) << "a refused upload copied texels";

    // The same upload succeeds once the lock is gone and the caller is the device thread, so the
    // refusals left nothing behind.
    EXPECT_EQ(video->Upload(false), S_OK);
    EXPECT_TRUE(AllTexels(gfx.ReadTexture(video->GetTexture()), kRed));
}

TEST(TextureLockTest, ABoundImageLocksOnlyOnTheDeviceThread) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    CSTexture bound, unbound;
    MakeImage(gfx.Graphics(), bound, kRed);
    MakeImage(gfx.Graphics(), unbound, kRed);
    CVTexture* video = MakeVideo(gfx.Graphics());
    ASSERT_EQ(video->SetSource(&bound), S_OK);

    // Each starts with the opposite of the expected result, so a worker that never ran would fail
    // the test.
    HRESULT boundResult = S_OK, unboundResult = E_FAIL;
    RunOnOtherThread([&] {
        void* bits = nullptr;
        INT pitch = 0;
        boundResult = bound.LockRect(0, nullptr, 0, &bits, &pitch);
        unboundResult = unbound.LockRect(0, nullptr, 0, &bits, &pitch);
        // The lock is given back on the thread that took it, and only if it was granted.
        if (SUCCEEDED(unboundResult)) unbound.UnlockRect(0);
    });
    EXPECT_EQ(boundResult, D3DERR_INVALIDCALL);
    EXPECT_EQ(unboundResult, S_OK);
    // A refused lock must not be counted, or the image would look locked from then on and its
    // uploads would be skipped.
    EXPECT_EQ(bound.GetLockCount(), 0u);

    void* bits = nullptr;
    INT pitch = 0;
    EXPECT_EQ(bound.LockRect(0, nullptr, 0, &bits, &pitch), S_OK) << "the device thread may lock it";
    EXPECT_EQ(bound.UnlockRect(0), S_OK);
}

TEST(TextureLockTest, CountsLocksAndRefusesMissingOutputs) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    CSTexture image;
    EXPECT_EQ(image.CreateSystemMemory(nullptr, kSize, 0), E_INVALIDARG);
    EXPECT_EQ(image.GetTexture(), nullptr);

    D3DSURFACE_DESC desc{};
    // A made-up width, to show that the call clears the description even when there is no texture
    // to describe.
    desc.Width = 99;
    EXPECT_EQ(image.GetLevelDesc(&desc), S_FALSE);
    EXPECT_EQ(desc.Width, 0u);
    IDirect3DSurface9* level = nullptr;
    // An image without a texture answers E_PENDING here but S_FALSE just above, so the two calls
    // need different checks.
    EXPECT_EQ(image.GetSurfaceLevel(0, &level), E_PENDING);

    MakeImage(gfx.Graphics(), image, kRed);
    void* bits = nullptr;
    INT pitch = 0;
    EXPECT_EQ(image.LockRect(0, nullptr, 0, nullptr, &pitch), E_INVALIDARG);
    EXPECT_EQ(image.LockRect(0, nullptr, 0, &bits, nullptr), E_INVALIDARG);
    EXPECT_EQ(image.GetLockCount(), 0u);
    ASSERT_EQ(image.LockRect(0, nullptr, 0, &bits, &pitch), S_OK) << "nothing was locked before";
    EXPECT_EQ(image.GetLockCount(), 1u);
    EXPECT_EQ(image.UnlockRect(0), S_OK);
    // One unlock too many: the unsigned count must stay at 0 rather than wrap round to a huge
    // value.
    image.UnlockRect(0);
    EXPECT_EQ(image.GetLockCount(), 0u);
    // 16 * 16 texels of 4 bytes, 1024 in all.
    EXPECT_EQ(image.GetMemorySize(), kSize * kSize * 4);
}

TEST(TextureTempReleaseTest, TwoRequestsReleaseOnceAndTheRestoreRefills) {
    CGfxTestGraphics gfx;
    CSTexture image;
    MakeImage(gfx.Graphics(), image, kRed);
    CVTexture* video = MakeVideo(gfx.Graphics());
    ASSERT_EQ(video->SetSource(&image), S_OK);
    ASSERT_EQ(video->Upload(true), S_OK);
    EXPECT_EQ(video->RestoreTempRelease(), S_OK) << "not released: nothing to do";
    EXPECT_NE(video->GetTexture(), nullptr);

    // A request only marks the texture and raises a flag on the graphics object. The texture stays
    // usable until ProcessTempReleases runs, and a second request before then is accepted without
    // further effect.
    EXPECT_EQ(video->RequestTempRelease(), S_OK);
    EXPECT_EQ(video->RequestTempRelease(), S_OK);
    EXPECT_NE(video->GetTexture(), nullptr) << "released before the end of the frame";
    EXPECT_NE(gfx->GetStateFlags() & GRAPHICS_TEMP_RELEASE_PENDING, 0u);

    // Does the release, then clears both the texture's request mark and the shared flag.
    EXPECT_EQ(gfx->ProcessTempReleases(), S_OK);
    EXPECT_EQ(video->GetTexture(), nullptr);
    EXPECT_TRUE(video->IsTempReleased());
    EXPECT_FALSE(video->IsTempReleaseRequested());
    EXPECT_EQ(gfx->GetStateFlags() & GRAPHICS_TEMP_RELEASE_PENDING, 0u);
    // Must not raise the flag again, since there would be nothing left to release.
    EXPECT_EQ(video->RequestTempRelease(), S_FALSE) << "already released";
    EXPECT_EQ(gfx->GetStateFlags() & GRAPHICS_TEMP_RELEASE_PENDING, 0u);

    // Creates the texture again and fills it from the bound image, with no Upload by the caller.
    EXPECT_EQ(video->RestoreTempRelease(), S_OK);
    EXPECT_FALSE(video->IsTempReleased());
    EXPECT_TRUE(AllTexels(gfx.ReadTexture(video->GetTexture()), kRed));
}

TEST(TextureResetTest, ComesBackFromItsSourceOrTransparentBlack) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    // The three states a texture's source can be in when the device comes back; only an unlocked
    // image can be copied.
    enum class ESource { Unlocked, Locked, None };
    for (ESource source : {ESource::Unlocked, ESource::Locked, ESource::None}) {
        SCOPED_TRACE(static_cast<int>(source));
        CSTexture image;
        MakeImage(gfx.Graphics(), image, kRed);
        CVTexture* video = MakeVideo(gfx.Graphics());
        if (source == ESource::None) {
            // Gives the same red as the image, so that all three cases start alike and the colour
            // after the reset tells what refilled the texture.
            ASSERT_EQ(video->FillColor(1.0f, 0.0f, 0.0f, 1.0f), S_OK);
        } else {
            ASSERT_EQ(video->SetSource(&image), S_OK);
            ASSERT_EQ(video->Upload(true), S_OK);
        }
        ASSERT_TRUE(AllTexels(gfx.ReadTexture(video->GetTexture()), kRed));

        EXPECT_EQ(video->OnLostDevice(), S_OK);
        EXPECT_EQ(video->GetTexture(), nullptr);
        void* bits = nullptr;
        INT pitch = 0;
        // Locked between loss and reset, so that the refill meets a source it may not read and has
        // to skip it.
        if (source == ESource::Locked) {
            ASSERT_EQ(image.LockRect(0, nullptr, 0, &bits, &pitch), S_OK);
        }
        // Counts texels from here on, so that only the reset is measured: at least 16 * 16 = 256.
        // Without that write, new memory that happened to be zero would pass as cleared.
        const ULONGLONG before = Platform::GfxUploadedTexels(gfx.Device());
        EXPECT_EQ(video->OnResetDevice(), S_OK);
        ASSERT_NE(video->GetTexture(), nullptr);
        // Every path writes the whole texture: the image again, or transparent black when the
        // refill was skipped or there is nothing to refill from.
        EXPECT_GE(Platform::GfxUploadedTexels(gfx.Device()) - before, kSize * kSize);
        EXPECT_TRUE(AllTexels(gfx.ReadTexture(video->GetTexture()), source == ESource::Unlocked ? kRed : 0u));
        // The lock is held across the reset on purpose and must end before the image is destroyed.
        if (source == ESource::Locked) image.UnlockRect(0);
        EXPECT_TRUE(gfx->ReleaseTexture(video));
    }
}

// Reads the picture again as one colour, counting the reads; a set failure is answered instead.
class CColourReader : public ITextureReader {
public:
    // Runs while the texture is getting its dropped picture back, and fills it through an ordinary
    // lock. That inner lock must not ask for another read, or the two would call each other
    // without end; the count of 1 after the first binding shows that it does not.
    HRESULT ReadPictureAgain(CSTexture* texture) override {
        ++reads;
        if (FAILED(failure)) return failure;
        void* bits = nullptr;
        INT pitch = 0;
        HRESULT hr = texture->LockRect(0, nullptr, 0, &bits, &pitch);
        if (FAILED(hr)) return hr;
        for (UINT y = 0; y < kSize; ++y) {
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * pitch);
            for (UINT x = 0; x < kSize; ++x)
                row[x] = kRed;
        }
        return texture->UnlockRect(0);
    }
    // Raised before the failure check, so refused reads count too.
    int reads = 0;
    // Only a failing code is answered; S_OK lets the read go on.
    HRESULT failure = S_OK;
};

TEST(TextureReadAgainTest, ADroppedPictureIsReadForEachUseAndDroppedAgainAfterAnUpload) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    CColourReader reader;
    CSTexture image;
    MakeImage(gfx.Graphics(), image, kRed);
    EXPECT_EQ(image.DropPicture(), S_FALSE) << "without a reader the copy is kept";
    // The reader is declared before the image and so is destroyed after it, which keeps the
    // pointer good for the image's whole life.
    image.SetReader(&reader);
    ASSERT_EQ(image.DropPicture(), S_OK);
    EXPECT_TRUE(image.IsPictureDropped());
    EXPECT_EQ(image.GetSize(), kSize) << "the description stays";

    // Binding reads it again, and the owner drops it once it has uploaded.
    CVTexture* video = MakeVideo(gfx.Graphics());
    ASSERT_EQ(video->SetSource(&image), S_OK);
    EXPECT_EQ(reader.reads, 1);
    // Uses the copy that the binding read. The count reaches only 2 after the reset below: one
    // read for the binding, one for the reset, none for this upload.
    ASSERT_EQ(video->Upload(true), S_OK);
    ASSERT_EQ(image.DropPicture(), S_OK);
    EXPECT_TRUE(AllTexels(gfx.ReadTexture(video->GetTexture()), kRed));

    // A reset refills from the file, and the copy goes again.
    EXPECT_EQ(video->OnLostDevice(), S_OK);
    // The picture was dropped before the reset, so the reset reads it, uploads it and drops it
    // again by itself, unlike the first upload, where the test had to drop it.
    EXPECT_EQ(video->OnResetDevice(), S_OK);
    EXPECT_EQ(reader.reads, 2);
    EXPECT_TRUE(image.IsPictureDropped());
    EXPECT_TRUE(AllTexels(gfx.ReadTexture(video->GetTexture()), kRed));

    // A read that fails is answered, never shown as a half picture, and the next need tries again.
    reader.failure = E_FAIL;
    // The reader's own code comes back to the caller, and the picture still counts as dropped,
    // which is what makes a later attempt possible.
    EXPECT_EQ(video->Upload(true), E_FAIL);
    EXPECT_TRUE(image.IsPictureDropped());
    EXPECT_TRUE(log.HasRecord("not read again"));
    reader.failure = S_OK;
    void* bits = nullptr;
    INT pitch = 0;
    ASSERT_EQ(image.LockRect(0, nullptr, 0, &bits, &pitch), S_OK) << "a lock reads it again and keeps it";
    EXPECT_EQ(*static_cast<DWORD*>(bits), kRed);
    ASSERT_EQ(image.UnlockRect(0), S_OK);
    EXPECT_EQ(image.DropPicture(), S_OK);
    EXPECT_TRUE(gfx->ReleaseTexture(video));
}

TEST(TextureCreateTest, OneLevelWithoutAutomaticMipmapsWhenMipmapsAreOff) {
    struct SCase {
        bool mipMaps;
        UINT levels;
        UINT wantLevels;
        DWORD wantAutoGen;
    };
    // Zero levels asks for a full chain. With mipmaps off it becomes a single level; with them on
    // it stays 0 and the driver generates the chain. An explicit 1 is kept as it is, without
    // automatic generation.
    const SCase cases[] = {
        {false, 0, 1, 0},
        {true, 0, 0, D3DUSAGE_AUTOGENMIPMAP},
        {true, 1, 1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mipMaps << " " << c.levels);
        // The mipmap setting is given at construction, so each case needs its own graphics object.
        CGfxTestGraphics gfx({D3DFMT_A8R8G8B8, c.mipMaps});
        CVTexture* texture = nullptr;
        ASSERT_EQ(gfx->CreateTexture(&texture, 64, c.levels, 0, false, u"mip"), S_OK);
        EXPECT_EQ(texture->GetLevels(), c.wantLevels);
        EXPECT_EQ(texture->GetUsage() & D3DUSAGE_AUTOGENMIPMAP, c.wantAutoGen);
        // Direct3D 9 reports one level for a texture with automatic mipmaps, so the count is 1 in
        // all three cases, even where GetLevels answers 0.
        EXPECT_EQ(texture->GetTexture()->GetLevelCount(), 1u);
    }
}

TEST(TextureCreateTest, AFailedVideoTextureLogsTheRequestAndLeavesOutAlone) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    ASSERT_EQ(Platform::GfxFailNextVideoAllocations(gfx.Device(), 1), D3D_OK);
    // A marker that is only compared, never followed. Null would not do, because a null written on
    // failure would go unnoticed.
    CVTexture* texture = reinterpret_cast<CVTexture*>(0x1);
    EXPECT_EQ(gfx->CreateTexture(&texture, 32, 1, 0, false, u"big"), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(texture, reinterpret_cast<CVTexture*>(0x1)) << "*out was written";
    // The log shows the format after code 0 was resolved: 21 is D3DFMT_A8R8G8B8.
    EXPECT_TRUE(log.HasRecord("w=32, h=32, lv=1, us=0x00000000, f=21(32 bit), p=0(Default)"));
    EXPECT_TRUE(log.HasRecord("Param : left="));
}

}  // namespace
