/*
 * Checks the graphics object from its stateless helpers up to whole frames on a real device. The
 * first tests need no device: they compare a format table and a screen matrix with worked values,
 * and show how an object behaves before Create. The rest build a fixture whose constructor yields
 * a working device, then use the graphics object through it and read pixels or the log to see what
 * happened. The thread that made the device counts as its owner, so the thread tests run the same
 * calls from a second thread and then from the first. Fixtures are local to a test, so no device
 * state passes between tests.
 */
#include "Common/DirectGraphics/DirectGraphics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "Common/DirectGraphics/Surface.h"
#include "Platform/win/WindowPos.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/LogCapture.h"

namespace {

using TestSupport::CGfxTestGraphics;
using TestSupport::RunOnOtherThread;
using namespace std::chrono_literals;

// Long enough for a thread that is not blocked to get where it is going.
constexpr auto kSettle = 100ms;

// ---- Formats and matrices ---------------------------------------------------------------------

TEST(GetFormatMasksTest, GivesTheEngineFormatsAndRefusesTheRest) {
    TestSupport::LogCapture log;
    struct SCase {
        D3DFORMAT format;
        bool known;
        SPixelFormat layout;
    };
    const SCase cases[] = {
        {D3DFMT_UNKNOWN, true, {0, 0, 0, 0, 0}},
        {D3DFMT_A8R8G8B8, true, {4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
        {D3DFMT_X8R8G8B8, true, {4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
        {D3DFMT_R5G6B5, true, {2, 0xF800, 0x07E0, 0x001F, 0}},
        {D3DFMT_X1R5G5B5, true, {2, 0x7C00, 0x03E0, 0x001F, 0}},
        {D3DFMT_A4R4G4B4, true, {2, 0x0F00, 0x00F0, 0x000F, 0xF000}},
        {D3DFMT_X4R4G4B4, true, {2, 0x0F00, 0x00F0, 0x000F, 0}},
        {D3DFMT_D16, true, {2, 0, 0, 0, 0}},
        // Refused: the byte count becomes 0, the masks are left as they were.
        {D3DFMT_A1R5G5B5, false, {0, 1, 2, 3, 4}},
        {D3DFMT_R8G8B8, false, {0, 1, 2, 3, 4}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        // The seed differs from the accepted layouts, so a field that GetFormatMasks fails to
        // write shows up. For a refused format the 7 must turn into 0 while 1, 2, 3 and 4 survive.
        SPixelFormat out{7, 1, 2, 3, 4};
        EXPECT_EQ(GetFormatMasks(c.format, &out), c.known);
        EXPECT_EQ(out.bytes, c.layout.bytes);
        EXPECT_EQ(out.redMask, c.layout.redMask);
        EXPECT_EQ(out.greenMask, c.layout.greenMask);
        EXPECT_EQ(out.blueMask, c.layout.blueMask);
        EXPECT_EQ(out.alphaMask, c.layout.alphaMask);
    }
    // The format is a known one, so the refusal here can only be due to the null output.
    EXPECT_FALSE(GetFormatMasks(D3DFMT_A8R8G8B8, nullptr));
}

// With identity inputs the matrix maps x to (x + 1) * 400 and y to (1 - y) * 300, so y is turned
// upside down. The point (1, -1) gives (800, 600), and (0, 0) gives the middle, (400, 300).
TEST(BuildScreenMatrixTest, MapsTheCornersOfNormalisedSpaceOntoTheScreen) {
    D3DXMATRIX identity, out;
    D3DXMatrixIdentity(&identity);
    BuildScreenMatrix(&out, &identity, &identity);
    struct SCase {
        D3DXVECTOR3 in;
        float x, y;
    };
    const SCase cases[] = {
        {{-1.0f, 1.0f, 0.5f}, 0.0f, 0.0f},
        {{1.0f, -1.0f, 0.25f}, 800.0f, 600.0f},
        {{0.0f, 0.0f, 1.0f}, 400.0f, 300.0f},
        {{1.0f, 1.0f, -3.0f}, 800.0f, 0.0f},
    };
    for (const SCase& c : cases) {
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &c.in, &out);
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
        // Depth is flattened to 0 whatever came in, even for the input -3, which lies outside the
        // usual 0 to 1 range.
        EXPECT_FLOAT_EQ(p.z, 0.0f);
    }
}

// ---- The object lock --------------------------------------------------------------------------

TEST(GraphicsLockTest, BeforeCreateEveryThreadPassesAndCountsAsTheDeviceThread) {
    // Create is not called on this object, which is what leaves its lock inert.
    CGraphics graphics;
    CGraphicsLock held(&graphics);
    // The async policy forces a real second thread. A deferred task would run on this thread
    // inside get(), and wait_for would not answer ready.
    auto other = std::async(std::launch::async, [&] {
        CGraphicsLock lock(&graphics);
        return graphics.IsOwnerThread();
    });
    ASSERT_EQ(other.wait_for(2s), std::future_status::ready) << "an inert lock blocked another thread";
    EXPECT_TRUE(other.get());
    EXPECT_TRUE(graphics.IsOwnerThread());
}

TEST(GraphicsLockTest, IsFreeOnlyAfterTheOwnersThirdReleaseAndTheWaiterThenOwnsIt) {
    CGfxTestGraphics gfx;
    // Three holds by one thread must not block each other. They live in unique_ptrs so that the
    // test can release them one at a time with reset().
    auto first = std::make_unique<CGraphicsLock>(&gfx.Graphics());
    auto second = std::make_unique<CGraphicsLock>(&gfx.Graphics());
    auto third = std::make_unique<CGraphicsLock>(&gfx.Graphics());

    std::atomic<bool> waiterOwns{false};
    // Keeps the waiter inside its lock until the main thread says otherwise, so that the third
    // thread has something to wait for.
    std::promise<void> letGo;
    std::thread waiter([&] {
        CGraphicsLock lock(&gfx.Graphics());
        waiterOwns = true;
        letGo.get_future().wait();
    });
    // Gives the waiter time to reach the lock. A slow thread can only hide a fault here; it cannot
    // make a correct lock fail.
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(waiterOwns);
    third.reset();
    second.reset();
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(waiterOwns) << "the lock was freed before its third release";
    first.reset();
    // Polls for up to 200 * 10 ms = 2 s but stops as soon as the waiter reports, so the usual run
    // is short.
    for (int i = 0; i < 200 && !waiterOwns; ++i)
        std::this_thread::sleep_for(10ms);
    // EXPECT and not ASSERT: an early return would destroy a thread that is still joinable, which
    // ends the process.
    EXPECT_TRUE(waiterOwns) << "the waiting thread did not get the lock";

    // While the waiter owns it, a third thread waits in turn.
    std::atomic<bool> thirdOwns{false};
    std::thread late([&] {
        CGraphicsLock lock(&gfx.Graphics());
        thirdOwns = true;
    });
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(thirdOwns) << "two threads held the lock together";
    // The order matters: the late thread can get the lock only after the waiter has left its
    // scope, so the waiter is let go and joined first.
    letGo.set_value();
    waiter.join();
    late.join();
    EXPECT_TRUE(thirdOwns);
}

// ---- Creation ---------------------------------------------------------------------------------

TEST(GraphicsCreateTest, RefusesBadArgumentsAndKeepsTheDevice) {
    CGfxTestGraphics gfx;
    IDirect3DDevice9* const device = gfx.Device();
    ASSERT_NE(device, nullptr);
    // The lambdas in the table capture nothing, so they convert to this plain function pointer.
    struct SCase {
        const char* name;
        void (*spoil)(SGraphicsCreateParams&);
    };
    const SCase cases[] = {
        {"filter index 7", [](SGraphicsCreateParams& p) { p.filterIndex = 7; }},
        {"no Direct3D object", [](SGraphicsCreateParams& p) { p.d3d = nullptr; }},
        {"no window", [](SGraphicsCreateParams& p) { p.window = nullptr; }},
        {"no present parameters", [](SGraphicsCreateParams& p) { p.presentParams = nullptr; }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture log;
        // Starts from good parameters in every round, so exactly one field is bad when Create is
        // called.
        SGraphicsCreateParams params = gfx.Params();
        c.spoil(params);
        EXPECT_EQ(gfx->Create(params), E_INVALIDARG);
        EXPECT_EQ(gfx.Device(), device);
        EXPECT_TRUE(log.HasRecord("error"));
    }
    // The surviving device must still work, not just have kept its pointer.
    EXPECT_EQ(gfx->ClearScreen(), S_OK);
}

TEST(GraphicsCreateTest, TakesTheBootSettingsAndShowsTheWindow) {
    CGfxTestGraphics gfx(
        {D3DFMT_A4R4G4B4, false, D3DCREATE_MULTITHREADED | D3DCREATE_MIXED_VERTEXPROCESSING});
    EXPECT_EQ(gfx->m_PresentParams.BackBufferWidth, 800u);
    EXPECT_EQ(gfx->m_PresentParams.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(gfx->m_PresentParams.hDeviceWindow, gfx.Window());
    EXPECT_EQ(gfx->m_MagFilter, static_cast<DWORD>(D3DTEXF_LINEAR));  // filter index 1
    EXPECT_EQ(gfx->m_MinFilter, static_cast<DWORD>(D3DTEXF_LINEAR));
    EXPECT_EQ(gfx->m_MaxAnisotropy, 1u);
    EXPECT_TRUE(gfx->IsHardwareVertexProcessing());
    EXPECT_TRUE(gfx->IsMipMapDisabled());
    EXPECT_FALSE(gfx->IsVSync());
    EXPECT_TRUE(IsWindowVisible(gfx.Window()));

    // Code 0 asks for the default: the boot texture format for textures, the back buffer format
    // for surfaces. Code -1 means the back buffer format for both. Other codes are taken as
    // D3DFORMAT values, so 21 is D3DFMT_A8R8G8B8 and 23 is D3DFMT_R5G6B5.
    struct SCase {
        INT code;
        D3DFORMAT texture;
        D3DFORMAT surface;
    };
    const SCase cases[] = {
        {0, D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8},
        {-1, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8},
        {21, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
        {23, D3DFMT_R5G6B5, D3DFMT_R5G6B5},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(gfx->ResolveTextureFormat(c.code), c.texture) << c.code;
        EXPECT_EQ(gfx->ResolveSurfaceFormat(c.code), c.surface) << c.code;
    }

    // The default states switch a mixed-processing device to software processing.
    gfx.Device()->SetSoftwareVertexProcessing(FALSE);
    gfx->ApplyDefaultStates();
    // Hardware processing was selected just before the call, so a true answer must come from
    // ApplyDefaultStates.
    EXPECT_TRUE(gfx.Device()->GetSoftwareVertexProcessing());
}

TEST(GraphicsCreateTest, AMultisampledTargetThatCantBeMadeLeavesNoDevice) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    SGraphicsCreateParams params = gfx.Params();
    // A type that the device refuses for render targets.
    params.multiSampleType = D3DMULTISAMPLE_NONMASKABLE;
    EXPECT_EQ(gfx->Create(params), D3DERR_INVALIDCALL);
    // Unlike a refused argument, this failure comes after the old device has been given up, so the
    // object ends with no device at all and later calls answer accordingly.
    EXPECT_FALSE(gfx->HasDevice());
    EXPECT_EQ(gfx->ClearScreen(), E_GRAPHICS_NO_DEVICE);
    EXPECT_TRUE(log.HasRecord("error : hr=0x8876086c"));
}

// ---- The device thread ------------------------------------------------------------------------

TEST(GraphicsThreadTest, OtherThreadsAreRefusedStateAndDrawingCalls) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    CGraphics& g = gfx.Graphics();
    RunOnOtherThread([&] {
        EXPECT_FALSE(g.IsOwnerThread());
        EXPECT_EQ(g.Present(nullptr, nullptr, nullptr, nullptr), E_GRAPHICS_WRONG_THREAD);
        EXPECT_EQ(g.BeginScene(), E_GRAPHICS_WRONG_THREAD);
        EXPECT_EQ(g.EndScene(), E_GRAPHICS_WRONG_THREAD);
        EXPECT_EQ(g.ClearScreen(), E_GRAPHICS_WRONG_THREAD);
        EXPECT_EQ(g.ResolveRenderTarget(), E_GRAPHICS_WRONG_THREAD);
        EXPECT_EQ(g.SetPointFilter(0), E_GRAPHICS_WRONG_THREAD);
        EXPECT_EQ(g.SetDefaultFilter(0), E_GRAPHICS_WRONG_THREAD);
        EXPECT_EQ(g.SetMipFilter(0, true), E_GRAPHICS_WRONG_THREAD);
        EXPECT_EQ(g.TestCooperativeLevel(), E_GRAPHICS_WRONG_THREAD);
        EXPECT_EQ(g.TryRestoreDevice(true), E_GRAPHICS_WRONG_THREAD);
        EXPECT_EQ(g.ProcessTempReleases(), E_GRAPHICS_WRONG_THREAD);
        EXPECT_FALSE(g.ResetViewport());
        // Returns nothing, so its refusal is checked afterwards through the state flags.
        g.SetTempReleasePending(true);
    });
    EXPECT_EQ(g.GetStateFlags() & GRAPHICS_TEMP_RELEASE_PENDING, 0u);
    EXPECT_TRUE(g.IsOwnerThread());
    // The same object accepts the calls on its own thread, which shows that the refusals came from
    // the thread and not from the state of the device. Present follows EndScene because Direct3D 9
    // does not present inside a scene.
    EXPECT_TRUE(g.ResetViewport());
    EXPECT_EQ(g.BeginScene(), S_OK);
    EXPECT_EQ(g.EndScene(), S_OK);
    EXPECT_EQ(g.Present(nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST(GraphicsThreadTest, WithoutADeviceTheCallsAnswerTheirNoDeviceResults) {
    TestSupport::LogCapture log;
    // Before Create any thread counts as the owner, so the thread check cannot hide these answers.
    // They fall into three groups: E_FAIL for the scene calls, E_GRAPHICS_NO_DEVICE for drawing
    // and state, and S_OK where there is simply nothing to do.
    CGraphics g;
    EXPECT_FALSE(g.HasDevice());
    EXPECT_EQ(g.BeginScene(), E_FAIL);
    EXPECT_EQ(g.EndScene(), E_FAIL);
    EXPECT_EQ(g.Present(nullptr, nullptr, nullptr, nullptr), E_GRAPHICS_NO_DEVICE);
    EXPECT_EQ(g.ResolveRenderTarget(), E_GRAPHICS_NO_DEVICE);
    EXPECT_EQ(g.ClearScreen(), E_GRAPHICS_NO_DEVICE);
    EXPECT_EQ(g.SetPointFilter(0), E_GRAPHICS_NO_DEVICE);
    EXPECT_EQ(g.TestCooperativeLevel(), S_OK);
    EXPECT_EQ(g.TryRestoreDevice(true), S_OK);
    EXPECT_EQ(g.ProcessTempReleases(), S_OK);
    EXPECT_FALSE(g.ResetViewport());
    CVTexture* texture = nullptr;
    EXPECT_EQ(g.CreateTexture(&texture, 16, 1, 0, false, u"t"), E_FAIL);
    EXPECT_EQ(texture, nullptr);
}

// ---- Frames and capture -----------------------------------------------------------------------

TEST(GraphicsFrameTest, ClearScreenUsesTheOpaqueClearColour) {
    CGfxTestGraphics gfx;
    // A COLORREF holds red in its lowest byte: 0x00563412 is red 0x12, green 0x34, blue 0x56. The
    // Direct3D order puts red highest, hence 0xFF123456 below.
    gfx->SetClearColor(0x00563412);
    ASSERT_EQ(gfx->ClearScreen(), S_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(gfx.Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    const std::vector<DWORD> pixels = gfx.ReadSurface(backBuffer);
    // GetBackBuffer adds a reference. It must be given back, or the surface would outlive its use
    // and block a device reset.
    backBuffer->Release();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels.front(), 0xFF123456u);
    EXPECT_EQ(pixels.back(), 0xFF123456u);
}

TEST(GraphicsFrameTest, CaptureScreenCopiesTheFrameIntoASurfaceOfTheBackBufferFormat) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    gfx->SetClearColor(RGB(0x20, 0x40, 0x60));
    ASSERT_EQ(gfx->ClearScreen(), S_OK);

    CVSurface* same = nullptr;
    CVSurface* other = nullptr;
    ASSERT_EQ(gfx->CreateSurface(&same, 800, 600, -1, true, false, u"capture"), S_OK);
    // Differs from the first surface only in having an alpha channel: -1 chose the back buffer's
    // X8R8G8B8. That alone is enough for the plain copy to refuse it.
    ASSERT_EQ(gfx->CreateSurface(&other, 800, 600, D3DFMT_A8R8G8B8, true, false, u"capture"), S_OK);
    EXPECT_EQ(gfx->CaptureScreen(same->GetSurface()), S_OK);
    const std::vector<DWORD> pixels = gfx.ReadSurface(same->GetSurface());
    ASSERT_EQ(pixels.size(), 800u * 600u);
    EXPECT_EQ(pixels[0], 0xFF204060u);
    // Index 479999 is the bottom right pixel, so the copy must reach the whole frame.
    EXPECT_EQ(pixels[800 * 600 - 1], 0xFF204060u);

    EXPECT_EQ(gfx->CaptureScreen(other->GetSurface()), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_EQ(gfx->CaptureScreen(nullptr), E_INVALIDARG);
    // Another format goes through the converting copy.
    EXPECT_EQ(gfx->CaptureScreenD3DX(other->GetSurface()), S_OK);
    EXPECT_EQ(gfx.ReadSurface(other->GetSurface()).front(), 0xFF204060u);
}

}  // namespace
