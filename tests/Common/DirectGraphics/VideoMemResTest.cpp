// The device object's registry of video-memory textures and surfaces: factories, releases and the
// out-of-memory report, on the real Direct3D stand-in.
#include "Common/DirectGraphics/VideoMemRes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Surface.h"
#include "Common/DirectGraphics/Texture.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/AllocFailure.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/LogCapture.h"

namespace {

using TestSupport::AllTexels;
using TestSupport::CGfxTestGraphics;

// `make` calls one factory and reports through `outWritten` whether the caller's pointer was
// changed, so the tests can check the result and the untouched pointer apart. `line` spells out
// the arguments as the log is expected to print them.
struct SFactoryCase {
    const char* name;
    std::function<HRESULT(bool* outWritten)> make;
    std::string line;  // after "Param : left=<bytes>byte, "
};

// Each video-memory factory of the device object once.
std::vector<SFactoryCase> FactoryCases(CGraphics& g) {
    // A marker address that is compared and not dereferenced. Starting from null would hide a
    // factory that stores null when it fails; starting from 0x1, that store counts as a write.
    auto* const untouched = reinterpret_cast<CVSurface*>(0x1);
    return {
        {"texture",
         [&g](bool* written) {
             auto* const sentinel = reinterpret_cast<CVTexture*>(0x1);
             CVTexture* out = sentinel;
             // Format 0 is expected in the log as 0, so the record shows the argument as passed
             // and not a format resolved from it.
             const HRESULT hr = g.CreateTexture(&out, 64, 1, 0, true, u"tex");
             *written = out != sentinel;
             return hr;
         },
         "size=64, levels=1, format=0, render=yes, name=\"tex\""},
        {"surface",
         [&g, untouched](bool* written) {
             CVSurface* out = untouched;
             // The two flags are render and lockable in that order, which the expected line shows
             // as render=no, lockable=yes. D3DFMT_A8R8G8B8 has the numeric value 21.
             const HRESULT hr = g.CreateSurface(&out, 32, 16, D3DFMT_A8R8G8B8, false, true, u"srf");
             *written = out != untouched;
             return hr;
         },
         "width=32, height=16, format=21, render=no, lockable=yes, name=\"srf\""},
        {"render target",
         [&g, untouched](bool* written) {
             CVSurface* out = untouched;
             // The format -1 is printed as an unsigned 32-bit number, hence 4294967295 in the
             // expected line.
             const HRESULT hr = g.CreateRenderTarget(&out, 48, 24, -1, u"rt");
             *written = out != untouched;
             return hr;
         },
         "width=48, height=24, format=4294967295, sample=なし, name=\"rt\""},
        {"depth surface",
         [&g, untouched](bool* written) {
             CVSurface* out = untouched;
             // A null name must be accepted and logged as an empty pair of quotes.
             const HRESULT hr = g.CreateDepthSurface(&out, 48, 24, D3DFMT_D16, nullptr);
             *written = out != untouched;
             return hr;
         },
         "width=48, height=24, format=80, sample=なし, name=\"\""},
    };
}

// Nothing stayed listed or registered: a reset and the temporary releases walk both without
// meeting a deleted object.
void ExpectNothingLeftBehind(CGraphics& g) {
    // A failed ASSERT returns from this helper alone, not from the test that called it. Both tests
    // call it as their last step, so nothing runs on a broken device afterwards.
    ASSERT_EQ(g.ChangeScreenMode(0, true), S_OK);
    g.SetTempReleasePending(true);
    EXPECT_EQ(g.ProcessTempReleases(), S_OK);
}

TEST(VideoMemFactoriesTest, OutOfVideoMemoryLogsTheRequestAndLeavesNothingBehind) {
    CGfxTestGraphics gfx;
    CGraphics& g = gfx.Graphics();
    for (const SFactoryCase& c : FactoryCases(g)) {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture log;
        // Read before the failure is armed, because the log line must report the memory that was
        // free when the request was refused. It is read again for each case since the four cases
        // share one device.
        const UINT left = gfx.Device()->GetAvailableTextureMem();
        // Armed for a single allocation in each pass, so each factory meets its own refusal and
        // none is left over for the next case.
        ASSERT_EQ(Platform::GfxFailNextVideoAllocations(gfx.Device(), 1), D3D_OK);
        // Starts as true so that a case which forgot to report would fail the check below.
        bool written = true;
        EXPECT_EQ(c.make(&written), D3DERR_OUTOFVIDEOMEMORY);
        EXPECT_FALSE(written) << "*out was written";
        // 0x8876017c is D3DERR_OUTOFVIDEOMEMORY written in hexadecimal.
        EXPECT_TRUE(log.HasRecord("error : hr=0x8876017c"));
        EXPECT_TRUE(log.HasRecord("Param : left=" + std::to_string(left) + "byte, " + c.line));
    }
    ExpectNothingLeftBehind(g);
}

// Making and listing a new object takes memory: a refused allocation there (the object, then
// its list entry) is a logged E_FAIL, as elsewhere, never an exception out of the factory.
TEST(VideoMemFactoriesTest, AFailedAllocationWhileListingIsALoggedFailure) {
    CGfxTestGraphics gfx;
    CGraphics& g = gfx.Graphics();
    for (const SFactoryCase& c : FactoryCases(g)) {
        // Skip 0 refuses the first allocation inside the factory; skip 1 lets that one through and
        // refuses the second. With four factories this makes eight runs on the same device.
        for (const size_t skip : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(skip));
            TestSupport::LogCapture log;
            bool written = true;
            HRESULT hr = S_OK;
            {
                // The guard lives in its own block, after the trace text and the log capture are
                // built and before the later checks, so that their allocations are neither counted
                // nor refused. `Refused()` being 1 proves the factory really reached the chosen
                // allocation.
                TestSupport::CAllocFailure failure(skip);
                hr = c.make(&written);
                EXPECT_EQ(failure.Refused(), 1u);
            }
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_FALSE(written) << "*out was written";
            EXPECT_TRUE(log.HasRecord("error : no memory to list a new video-memory object"));
        }
    }
    ExpectNothingLeftBehind(g);
}

TEST(VideoMemFactoriesTest, ATextureFromAnImageTakesItsSizeAndTheDefaultFormat) {
    CGfxTestGraphics gfx({D3DFMT_A8R8G8B8, false});
    TestSupport::LogCapture log;
    CGraphics& g = gfx.Graphics();
    CSTexture image;
    ASSERT_EQ(image.CreateSystemMemory(&g, 256, 0), S_OK);
    // Opaque green, which reads back as 0xFF00FF00 in A8R8G8B8.
    ASSERT_EQ(image.FillColor(0.0f, 1.0f, 0.0f, 1.0f), S_OK);

    for (bool uploadNow : {true, false}) {
        SCOPED_TRACE(uploadNow);
        CVTexture* texture = nullptr;
        // The device's counter runs on across passes, so the test compares a difference: 256 x 256
        // = 65536 texels with an immediate upload, 0 without.
        const ULONGLONG before = Platform::GfxUploadedTexels(gfx.Device());
        ASSERT_EQ(g.CreateTextureFrom(&texture, &image, 1, false, nullptr, uploadNow), S_OK);
        EXPECT_EQ(texture->GetSize(), 256u);
        EXPECT_EQ(texture->GetFormat(), D3DFMT_A8R8G8B8);
        EXPECT_EQ(texture->GetSource(), &image);
        EXPECT_TRUE(g.IsResourceRegistered(texture));
        EXPECT_EQ(Platform::GfxUploadedTexels(gfx.Device()) - before, uploadNow ? 256u * 256u : 0u);
        // Without the immediate upload the texture is already registered and linked to its source,
        // but its texels still read 0.
        EXPECT_TRUE(AllTexels(gfx.ReadTexture(texture->GetTexture()), uploadNow ? 0xFF00FF00u : 0u));
        EXPECT_TRUE(g.ReleaseTexture(texture));
    }

    CVTexture* out = nullptr;
    // A missing out pointer and a missing image are both refused as invalid arguments, and the
    // second leaves `out` null.
    EXPECT_EQ(g.CreateTextureFrom(nullptr, &image, 1, false, u"x", true), E_INVALIDARG);
    EXPECT_EQ(g.CreateTextureFrom(&out, nullptr, 1, false, u"x", true), E_INVALIDARG);
    EXPECT_EQ(out, nullptr);

    // An image in another format can't be the source: the texture stays made and handed out.
    CSTexture other;
    ASSERT_EQ(other.CreateSystemMemory(&g, 64, D3DFMT_A4R4G4B4), S_OK);
    EXPECT_EQ(g.CreateTextureFrom(&out, &other, 1, false, u"x", true),
              HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    // The failed call still hands over a texture, so a caller that checks the result alone would
    // leave it registered. It has no source and must be released like a successful one.
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetSource(), nullptr);
    EXPECT_TRUE(g.ReleaseTexture(out));
}

TEST(VideoMemFactoriesTest, RenderTargetsAndDepthSurfacesTakeTheDeviceMultisampleType) {
    TestSupport::SGfxGraphicsOptions options;
    options.multiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    CGfxTestGraphics gfx(options);
    // Stops here if no device was made, since the calls below would go through it.
    ASSERT_NE(gfx.Device(), nullptr);
    CVSurface* target = nullptr;
    CVSurface* depth = nullptr;
    CVSurface* plain = nullptr;
    ASSERT_EQ(gfx->CreateRenderTarget(&target, 64, 32, -1, u"rt"), S_OK);
    ASSERT_EQ(gfx->CreateDepthSurface(&depth, 64, 32, D3DFMT_D16, u"z"), S_OK);
    // The flags ask for a render surface that is not lockable. It still gets no samples below, so
    // multisampling comes with `CreateRenderTarget` and not with the render flag.
    ASSERT_EQ(gfx->CreateSurface(&plain, 64, 32, -1, true, false, u"plain"), S_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(target->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    // The format -1 passed to `CreateRenderTarget` was resolved to X8R8G8B8 on this device.
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    void* bits = nullptr;
    INT pitch = 0;
    TestSupport::LogCapture log;
    EXPECT_TRUE(FAILED(target->LockRect(nullptr, 0, &bits, &pitch)))
        << "a multisampled target is not lockable";
    ASSERT_EQ(depth->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_TRUE(depth->IsDepthStencil());
    ASSERT_EQ(plain->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_NONE);
}

TEST(VideoMemReleaseTest, OnlyObjectsMadeHereAreReleased) {
    CGfxTestGraphics gfx;
    CGraphics& g = gfx.Graphics();
    {
        // This capture has its own block so that the one after it starts empty. A null texture is
        // refused silently, whereas a null surface leaves one line.
        TestSupport::LogCapture log;
        EXPECT_FALSE(g.ReleaseTexture(nullptr));
        EXPECT_TRUE(log.Lines().empty());
    }
    TestSupport::LogCapture log;
    EXPECT_FALSE(g.ReleaseSurface(nullptr));
    EXPECT_EQ(log.Lines().size(), 1u);

    // Made by another device object: this one neither finds nor deletes them.
    CGfxTestGraphics other;
    CVTexture* texture = nullptr;
    CVSurface* surface = nullptr;
    ASSERT_EQ(other->CreateTexture(&texture, 16, 1, 0, false, u"t"), S_OK);
    ASSERT_EQ(other->CreateSurface(&surface, 16, 16, 0, true, false, u"s"), S_OK);
    EXPECT_FALSE(g.ReleaseTexture(texture));
    EXPECT_FALSE(g.ReleaseSurface(surface));
    EXPECT_EQ(g.DetachResource(texture), E_FAIL);
    // One line from the null surface plus one from each of the three refused calls on foreign
    // objects: 1 + 3 = 4.
    EXPECT_EQ(log.Lines().size(), 4u);
    // The refusals must leave the owner's side intact: the texture is still registered there and
    // still holds its device texture, so its owner can release it normally.
    EXPECT_TRUE(other->IsResourceRegistered(texture));
    EXPECT_NE(texture->GetTexture(), nullptr);
    EXPECT_TRUE(other->ReleaseTexture(texture));
    EXPECT_FALSE(other->IsResourceRegistered(texture));
    EXPECT_TRUE(other->ReleaseSurface(surface));
}

}  // namespace
