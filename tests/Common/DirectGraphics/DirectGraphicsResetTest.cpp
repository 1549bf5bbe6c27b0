// Screen-mode changes, lost devices and their recovery, and the multisampled device, on the real
// Direct3D stand-in.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Surface.h"
#include "Common/DirectGraphics/Texture.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/win/WinInput.h"
#include "Platform/win/WinWindow.h"
#include "Platform/win/WindowPos.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/GfxTestDevice.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/LogCapture.h"

namespace {

using TestSupport::AllTexels;
using TestSupport::CComRef;
using TestSupport::CGfxTestGraphics;

// Neither style contains WS_VISIBLE. A window that is shown has that bit as well, which is why the
// checks below add it to the expected style.
constexpr SWindowStyle kWindowed{WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0};
constexpr SWindowStyle kFullScreen{WS_POPUP, WS_EX_TOPMOST};
// Opaque red as ARGB, the same color as FillColor(1, 0, 0, 1), so filled texels can be compared
// with it directly.
constexpr DWORD kRed = 0xFFFF0000;
constexpr UINT kSize = 16;

// What the lost and reset callbacks saw.
struct SCalls {
    int lost = 0;
    int reset = 0;
    // Both callbacks write it, so it holds the value passed to whichever ran last.
    DWORD userValue = 0;
    // What the callbacks return; a test sets one of them to false to make the change fail at that
    // step.
    bool lostAnswer = true;
    bool resetAnswer = true;
    // What calls reached from inside the reset callback answered.
    std::vector<HRESULT> nested;
    // Starts at 99, which is no screen mode, so a reset callback that never ran can't look like
    // one that saw windowed mode.
    DWORD modeInCallback = 99;
};
// The callbacks are plain functions without an object, so their record has to be static. SetUp
// clears it once per test; tests that loop over cases clear it again themselves.
SCalls s_calls;

// A 1920x1080 desktop for the full-screen window, the window styles of both modes, and a record of
// the lost and reset callbacks.
class DeviceResetTest : public testing::Test {
protected:
    void SetUp() override {
        s_calls = SCalls{};
        // A fixed desktop size makes the full-screen rectangle the same on every machine, so it
        // can be compared with exact numbers.
        Platform::SetDesktopHook([](Platform::SDesktopMode* mode) {
            *mode = Platform::SDesktopMode{32, 1920, 1080};
            return true;
        });
    }
    // The hook is global and would otherwise stay in force for tests outside this fixture.
    void TearDown() override { Platform::SetDesktopHook(nullptr); }

    // Has to run before a mode change whose window style or callbacks are checked. Index 0 is the
    // windowed style and index 1 the full-screen one; 7 is the user value that both callbacks
    // should receive.
    static void PrepareWindow(CGraphics& graphics) {
        ASSERT_TRUE(graphics.SetWindowStyles(0, &kWindowed));
        ASSERT_TRUE(graphics.SetWindowStyles(1, &kFullScreen));
        ASSERT_TRUE(graphics.SetDeviceCallbacks(OnLost, OnReset, 7));
    }

    static bool OnLost(CGraphics* /*graphics*/, DWORD userValue) {
        ++s_calls.lost;
        s_calls.userValue = userValue;
        return s_calls.lostAnswer;
    }
    // Runs in the middle of a mode change and calls back into the same object on purpose. The
    // three answers are stored rather than checked here, so each test decides what it expects.
    static bool OnReset(CGraphics* graphics, DWORD userValue) {
        ++s_calls.reset;
        s_calls.userValue = userValue;
        // A change, test or restore reached while the change runs does nothing.
        s_calls.nested = {graphics->ChangeScreenMode(1 - graphics->m_ScreenMode, false),
                          graphics->TestCooperativeLevel(), graphics->TryRestoreDevice(true)};
        // Read after the nested ChangeScreenMode asked for the other mode, so it shows both that
        // the new mode is already set at this point and that the nested call didn't turn it back.
        s_calls.modeInCallback = graphics->m_ScreenMode;
        return s_calls.resetAnswer;
    }

    static RECT WindowRect(HWND window) {
        RECT rect{};
        EXPECT_TRUE(GetWindowRect(window, &rect));
        return rect;
    }
    // The outer rectangle of an 800x600 client area in the windowed style at (x, y).
    static RECT WindowedRect(LONG x, LONG y) {
        RECT client{0, 0, 800, 600};
        // Grows the client area outwards, so left and top become negative. With a frame 3 pixels
        // wide, left is -3 and right 803, which makes the outer width 806; only the size is used,
        // and the corner comes from x and y.
        AdjustWindowRectEx(&client, kWindowed.style, FALSE, kWindowed.exStyle);
        return RECT{x, y, x + client.right - client.left, y + client.bottom - client.top};
    }
};

// RECT has no comparison of its own.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ---- Screen modes -----------------------------------------------------------------------------

TEST_F(DeviceResetTest, BeforeCreateTheModeIsOnlyStoredAndTheDeviceIsMadeFullScreen) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    // The test object comes with a device already made; releasing it gives the state before
    // Create.
    gfx->Release();
    PrepareWindow(gfx.Graphics());
    // Just the modes 0 and 1 have a style slot, and ChangeScreenMode keeps to the same range. A
    // refused mode must leave m_ScreenMode as it was.
    EXPECT_FALSE(gfx->SetWindowStyles(2, &kWindowed));
    EXPECT_EQ(gfx->ChangeScreenMode(2, false), E_INVALIDARG);
    EXPECT_EQ(gfx->m_ScreenMode, GRAPHICS_MODE_WINDOWED);
    // Without a device the call answers with an error and still stores the mode, so a caller must
    // not take the failure to mean that nothing changed. Create below relies on the stored mode.
    EXPECT_EQ(gfx->ChangeScreenMode(1, false), static_cast<HRESULT>(0x80040203));
    EXPECT_EQ(gfx->m_ScreenMode, GRAPHICS_MODE_FULLSCREEN);
    // The early way out has to clear this flag too. If it stayed set, every later change would be
    // taken for a nested one and do nothing.
    EXPECT_EQ(gfx->GetStateFlags() & GRAPHICS_CHANGING, 0u);

    // As the device start passes it: the windowed setting off, the format left to the mode.
    SGraphicsCreateParams params = gfx.Params();
    params.presentParams->Windowed = FALSE;
    params.presentParams->BackBufferFormat = D3DFMT_UNKNOWN;
    ASSERT_EQ(gfx->Create(params), S_OK);
    EXPECT_FALSE(gfx->m_PresentParams.Windowed);
    // Direct3D 9 accepts D3DFMT_UNKNOWN as a back buffer format only for a windowed device, so
    // Create has to put in a real format here.
    EXPECT_EQ(gfx->m_PresentParams.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(gfx.Window(), GWL_STYLE)), kFullScreen.style | WS_VISIBLE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(gfx.Window(), GWL_EXSTYLE)), kFullScreen.exStyle);
    // The window takes the size of the desktop set by the hook, not that of the back buffer.
    EXPECT_TRUE(SameRect(WindowRect(gfx.Window()), RECT{0, 0, 1920, 1080}));
    EXPECT_EQ(gfx->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(DeviceResetTest, SwitchingModesPlacesTheWindowForEachModeAndMarksTheReset) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    PrepareWindow(gfx.Graphics());
    gfx->SetWindowedPosition(30, 40);
    EXPECT_TRUE(SameRect(WindowRect(gfx.Window()), WindowedRect(30, 40))) << "applied at once when windowed";

    // Cleared first, so that the wait cursor found afterwards can only have been set by the
    // change.
    SetCursor(nullptr);
    ASSERT_EQ(gfx->ChangeScreenMode(1, false), S_OK);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_FALSE(gfx->m_PresentParams.Windowed);
    // Masking all three flags and comparing with one of them checks in one step that the reset is
    // marked done and that the other two are clear.
    EXPECT_EQ(gfx->GetStateFlags() & (GRAPHICS_CHANGING | GRAPHICS_LOST | GRAPHICS_RESET_DONE),
              GRAPHICS_RESET_DONE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(gfx.Window(), GWL_STYLE)), kFullScreen.style | WS_VISIBLE);
    EXPECT_TRUE(SameRect(WindowRect(gfx.Window()), RECT{0, 0, 1920, 1080}));
    // One call each: the change requested from inside the reset callback didn't start a second
    // round.
    EXPECT_EQ(s_calls.lost, 1);
    EXPECT_EQ(s_calls.reset, 1);
    EXPECT_EQ(s_calls.userValue, 7u);
    // The nested calls answer S_OK although they do nothing, so a caller inside a callback can't
    // tell from the result that its request was ignored.
    EXPECT_EQ(s_calls.nested, (std::vector<HRESULT>{S_OK, S_OK, S_OK}));
    EXPECT_EQ(s_calls.modeInCallback, GRAPHICS_MODE_FULLSCREEN);

    // In full-screen the position is only stored, and taken at the next switch to windowed.
    gfx->SetWindowedPosition(50, 60);
    EXPECT_TRUE(SameRect(WindowRect(gfx.Window()), RECT{0, 0, 1920, 1080}));
    // The flag stays set until someone clears it. Clearing it here makes the check after the
    // second switch prove that this switch set it again.
    gfx->ClearStateFlags(GRAPHICS_RESET_DONE);
    ASSERT_EQ(gfx->ChangeScreenMode(0, false), S_OK);
    EXPECT_TRUE(gfx->m_PresentParams.Windowed);
    EXPECT_EQ(gfx->GetStateFlags() & GRAPHICS_RESET_DONE, GRAPHICS_RESET_DONE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(gfx.Window(), GWL_STYLE)), kWindowed.style | WS_VISIBLE);
    EXPECT_TRUE(SameRect(WindowRect(gfx.Window()), WindowedRect(50, 60)));
    EXPECT_EQ(gfx->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(DeviceResetTest, AFalseCallbackFailsTheChange) {
    // Each pass makes exactly one callback answer false: with lostFails true, lostAnswer is false
    // and resetAnswer stays true; the second pass swaps them.
    for (bool lostFails : {true, false}) {
        SCOPED_TRACE(lostFails ? "lost callback" : "reset callback");
        // SetUp runs once for the whole test, so the second pass has to clear the counts of the
        // first.
        s_calls = SCalls{};
        CGfxTestGraphics gfx;
        TestSupport::LogCapture log;
        PrepareWindow(gfx.Graphics());
        s_calls.lostAnswer = !lostFails;
        s_calls.resetAnswer = lostFails;
        EXPECT_EQ(gfx->ChangeScreenMode(0, true), E_FAIL);
        // A failed change must still drop the changing flag, or the retry below would return S_OK
        // without doing any work.
        EXPECT_EQ(gfx->GetStateFlags() & (GRAPHICS_CHANGING | GRAPHICS_RESET_DONE), 0u);
        // A false answer from the lost callback ends the change before the reset callback is
        // reached.
        EXPECT_EQ(s_calls.reset, lostFails ? 0 : 1);
        // The device can still be brought back.
        s_calls.lostAnswer = s_calls.resetAnswer = true;
        EXPECT_EQ(gfx->ChangeScreenMode(0, true), S_OK);
    }
}

// ---- Recovery after a loss --------------------------------------------------------------------

TEST_F(DeviceResetTest, TryRestoreRefillsTexturesFromTheirImagesAndClearsEverythingElse) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    PrepareWindow(gfx.Graphics());
    CGraphics& g = gfx.Graphics();

    CSTexture image;
    ASSERT_EQ(image.CreateSystemMemory(&g, kSize, 0), S_OK);
    ASSERT_EQ(image.FillColor(1.0f, 0.0f, 0.0f, 1.0f), S_OK);
    // Three resources are all made red, but only the first has an image it can be refilled from.
    // The other two are painted on the device, so their content is gone after a reset.
    CVTexture* fromImage = nullptr;
    CVTexture* drawn = nullptr;
    CVSurface* target = nullptr;
    ASSERT_EQ(g.CreateTextureFrom(&fromImage, &image, 1, false, u"image", true), S_OK);
    ASSERT_EQ(g.CreateTexture(&drawn, kSize, 1, 0, true, u"drawn"), S_OK);
    ASSERT_EQ(g.CreateSurface(&target, kSize, kSize, D3DFMT_A8R8G8B8, true, false, u"target"), S_OK);
    ASSERT_EQ(drawn->FillColor(1.0f, 0.0f, 0.0f, 1.0f), S_OK);
    ASSERT_EQ(target->FillArgb(kRed), S_OK);
    ASSERT_TRUE(AllTexels(gfx.ReadTexture(fromImage->GetTexture()), kRed));
    ASSERT_TRUE(AllTexels(gfx.ReadTexture(drawn->GetTexture()), kRed));
    // A place and size that neither screen mode would choose, so a restore that moved the window
    // would be noticed. Width 333 and height 444 from (11, 22) give the right edge 344 and the
    // bottom edge 466 checked below.
    SetWindowPos(gfx.Window(), nullptr, 11, 22, 333, 444, SWP_SHOWWINDOW);
    const LONG style = GetWindowLongW(gfx.Window(), GWL_STYLE);

    // The 1 makes the device answer once that it can't be reset yet. The unforced call below must
    // not use up that answer, or the forced call after it would already reset the device.
    ASSERT_EQ(Platform::GfxLoseDevice(gfx.Device(), 1), D3D_OK);
    // Windowed and not forced: the device is not even asked.
    EXPECT_EQ(g.TryRestoreDevice(false), S_OK);
    EXPECT_EQ(g.GetStateFlags() & GRAPHICS_LOST, 0u);
    // Forced while the device can't be reset yet: marked lost, nothing reset.
    EXPECT_EQ(g.TryRestoreDevice(true), S_OK);
    EXPECT_EQ(g.GetStateFlags() & GRAPHICS_LOST, GRAPHICS_LOST);
    // As long as the device can't be reset, nothing is torn down: the lost callback isn't called
    // and the textures keep their objects.
    EXPECT_EQ(s_calls.lost, 0);
    EXPECT_NE(drawn->GetTexture(), nullptr);

    ASSERT_EQ(g.TryRestoreDevice(true), S_OK);
    EXPECT_EQ(g.GetStateFlags() & (GRAPHICS_CHANGING | GRAPHICS_LOST | GRAPHICS_RESET_DONE),
              GRAPHICS_RESET_DONE);
    EXPECT_EQ(s_calls.lost, 1);
    EXPECT_EQ(s_calls.reset, 1);
    // Red again from the image, while the drawn texture and the render target come back as zeros.
    // Whoever draws into such resources has to draw them again after a reset.
    EXPECT_TRUE(AllTexels(gfx.ReadTexture(fromImage->GetTexture()), kRed));
    EXPECT_TRUE(AllTexels(gfx.ReadTexture(drawn->GetTexture()), 0u));
    EXPECT_TRUE(AllTexels(gfx.ReadSurface(target->GetSurface()), 0u));
    // The restore keeps the window as it is.
    EXPECT_TRUE(SameRect(WindowRect(gfx.Window()), RECT{11, 22, 344, 466}));
    EXPECT_EQ(GetWindowLongW(gfx.Window(), GWL_STYLE), style);
    EXPECT_EQ(g.Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Platform::GfxGlErrorCount(gfx.Device()), 0u);
}

TEST_F(DeviceResetTest, ResetGivesUpAfterTenLostAnswers) {
    struct SCase {
        UINT failures;
        HRESULT result;
    };
    // Nine lost answers are outlasted by the tenth call; ten end the change.
    for (const SCase& c : {SCase{9, S_OK}, SCase{10, D3DERR_DEVICELOST}}) {
        SCOPED_TRACE(c.failures);
        // Both cases share the fixture, so the counts start over for each.
        s_calls = SCalls{};
        CGfxTestGraphics gfx;
        TestSupport::LogCapture log;
        PrepareWindow(gfx.Graphics());
        // With 0 the device can be reset at once, so the lost answers come from the reset calls
        // themselves and not from the check before them.
        ASSERT_EQ(Platform::GfxLoseDevice(gfx.Device(), 0), D3D_OK);
        ASSERT_EQ(Platform::GfxFailNextResets(gfx.Device(), c.failures), D3D_OK);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(gfx->TryRestoreDevice(true), c.result);
        // Every call is preceded by a sleep of 1 ms.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.failures));
        EXPECT_EQ(gfx->GetStateFlags() & GRAPHICS_CHANGING, 0u);
        if (FAILED(c.result)) {
            EXPECT_EQ(gfx->GetStateFlags() & (GRAPHICS_LOST | GRAPHICS_RESET_DONE), GRAPHICS_LOST);
            EXPECT_EQ(s_calls.reset, 0);
            // 0x88760868 is D3DERR_DEVICELOST, the last answer of the reset, written to the log in
            // hex.
            EXPECT_TRUE(log.HasRecord("error : hr=0x88760868"));
            // The next frame's attempt finds a device that can be reset.
            EXPECT_EQ(gfx->TryRestoreDevice(true), S_OK);
        }
        EXPECT_EQ(gfx->GetStateFlags() & GRAPHICS_RESET_DONE, GRAPHICS_RESET_DONE);
    }
}

TEST_F(DeviceResetTest, AResetThatFailsOtherwiseEndsTheChangeWithItsError) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    PrepareWindow(gfx.Graphics());
    CVTexture* texture = nullptr;
    ASSERT_EQ(gfx->CreateTexture(&texture, kSize, 1, 0, false, u"t"), S_OK);
    ASSERT_EQ(Platform::GfxLoseDevice(gfx.Device(), 0), D3D_OK);
    // The device is lost but ready, so the failure that follows comes from the reset and not from
    // an early way out.
    ASSERT_EQ(gfx->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // Going full-screen: the window covers the screen before the reset is tried.
    ASSERT_EQ(Platform::GfxFailNextResets(gfx.Device(), 1, D3DERR_NOTAVAILABLE), D3D_OK);
    EXPECT_EQ(gfx->ChangeScreenMode(1, false), D3DERR_NOTAVAILABLE);
    // 0x8876086a is D3DERR_NOTAVAILABLE.
    EXPECT_TRUE(log.HasRecord("error : hr=0x8876086a"));
    EXPECT_EQ(gfx->GetStateFlags() & (GRAPHICS_CHANGING | GRAPHICS_LOST | GRAPHICS_RESET_DONE),
              GRAPHICS_LOST);
    // The lost step had already run when the reset failed, so the device resources are gone until
    // a later change succeeds. Until then GetTexture returns null, and code that draws has to
    // expect that.
    EXPECT_EQ(s_calls.lost, 1);
    EXPECT_EQ(s_calls.reset, 0) << "the change went on after the failed reset";
    EXPECT_EQ(texture->GetTexture(), nullptr) << "released resources stay released";
    EXPECT_TRUE(SameRect(WindowRect(gfx.Window()), RECT{0, 0, 1920, 1080}));

    // Back to windowed: the frame comes back only after a reset that worked.
    ASSERT_EQ(Platform::GfxFailNextResets(gfx.Device(), 1, D3DERR_NOTAVAILABLE), D3D_OK);
    EXPECT_EQ(gfx->ChangeScreenMode(0, false), D3DERR_NOTAVAILABLE);
    // The order differs by direction: going full-screen changes the window before the reset, going
    // windowed changes it after. A failed return to windowed therefore leaves the full-screen
    // style in place.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(gfx.Window(), GWL_STYLE)), kFullScreen.style | WS_VISIBLE);
    ASSERT_EQ(gfx->ChangeScreenMode(0, false), S_OK);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(gfx.Window(), GWL_STYLE)), kWindowed.style | WS_VISIBLE);
    EXPECT_EQ(gfx->GetStateFlags() & (GRAPHICS_LOST | GRAPHICS_RESET_DONE), GRAPHICS_RESET_DONE);
    // The texture object itself outlived both failed changes, and the successful one gave it a new
    // device texture.
    EXPECT_NE(texture->GetTexture(), nullptr);
}

// ---- The multisampled device ------------------------------------------------------------------

TestSupport::SGfxGraphicsOptions MultiSampled() {
    TestSupport::SGfxGraphicsOptions options;
    options.multiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    return options;
}

// The reference to the target is dropped on return, so it can't get in the way of a later reset.
// If there is no target, the zeroed description reads as D3DMULTISAMPLE_NONE and the caller's
// comparison fails.
D3DSURFACE_DESC RenderTargetDesc(IDirect3DDevice9* device) {
    CComRef<IDirect3DSurface9> target;
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(device->GetRenderTarget(0, target.Out()), D3D_OK);
    if (target) target->GetDesc(&desc);
    return desc;
}

TEST_F(DeviceResetTest, AMultisampledDeviceDrawsIntoItsTargetAndResolvesAtPresent) {
    CGfxTestGraphics gfx(MultiSampled());
    ASSERT_NE(gfx.Device(), nullptr);
    TestSupport::LogCapture log;
    PrepareWindow(gfx.Graphics());
    CComRef<IDirect3DSurface9> backBuffer;
    ASSERT_EQ(gfx.Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.Out()), D3D_OK);
    EXPECT_EQ(RenderTargetDesc(gfx.Device()).MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);

    // Each capture method gets a surface of its own, so the second can't pass on pixels the first
    // one left behind.
    CVSurface* capture = nullptr;
    CVSurface* converted = nullptr;
    ASSERT_EQ(gfx->CreateSurface(&capture, 800, 600, -1, true, false, u"capture"), S_OK);
    ASSERT_EQ(gfx->CreateSurface(&converted, 800, 600, D3DFMT_A8R8G8B8, true, false, u"converted"), S_OK);
    // The same steps run on the device as made and again after a reset, to show that the
    // multisampled target is built anew and still used.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as made" : "after a reset");
        // The color changes with the round, so pixels left from the first can't pass in the
        // second: blue is 0x60, then 0x61. RGB keeps red in the lowest byte, while the color below
        // is ARGB, so the same color is written there as 0xFF204060 and 0xFF204061.
        gfx->SetClearColor(RGB(0x20, 0x40, 0x60 + round));
        const DWORD color = 0xFF204060u + round;
        ASSERT_EQ(gfx->ClearScreen(), S_OK);
        // The frame is in the multisampled target until Present resolves it onto the back buffer;
        // a capture takes it from there.
        EXPECT_NE(gfx.ReadSurface(backBuffer.Get()).front(), color);
        EXPECT_EQ(gfx->CaptureScreen(capture->GetSurface()), S_OK);
        EXPECT_TRUE(AllTexels(gfx.ReadSurface(capture->GetSurface()), color));
        EXPECT_EQ(gfx->CaptureScreenD3DX(converted->GetSurface()), S_OK);
        EXPECT_TRUE(AllTexels(gfx.ReadSurface(converted->GetSurface()), color));
        ASSERT_EQ(gfx->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
        EXPECT_TRUE(AllTexels(gfx.ReadSurface(backBuffer.Get()), color));

        // The reset refuses while the back buffer is held elsewhere.
        backBuffer.Reset();
        ASSERT_EQ(Platform::GfxLoseDevice(gfx.Device(), 0), D3D_OK);
        ASSERT_EQ(gfx->TryRestoreDevice(true), S_OK);
        EXPECT_EQ(RenderTargetDesc(gfx.Device()).MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
        // Fetched again because the reference was given up for the reset; the next round and the
        // check after Release both compare against it.
        ASSERT_EQ(gfx.Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.Out()), D3D_OK);
    }

    // Release gives the device its own targets back before it goes.
    IDirect3DDevice9* const device = gfx.Device();
    // Keeps the device alive past the release below, so that its targets can still be looked at.
    device->AddRef();
    gfx->Release();
    {
        // These references live in a block of their own so that they are gone before the device is
        // released; a surface still held could keep it from reaching zero.
        CComRef<IDirect3DSurface9> target;
        CComRef<IDirect3DSurface9> depth;
        ASSERT_EQ(device->GetRenderTarget(0, target.Out()), D3D_OK);
        ASSERT_EQ(device->GetDepthStencilSurface(depth.Out()), D3D_OK);
        // The current target is the back buffer itself again, not the multisampled surface. The
        // depth surface has to match it, with the same width and no multisampling.
        EXPECT_EQ(target.Get(), backBuffer.Get());
        D3DSURFACE_DESC desc{};
        depth->GetDesc(&desc);
        EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_NONE);
        EXPECT_EQ(desc.Width, 800u);
    }
    backBuffer.Reset();
    EXPECT_EQ(Platform::GfxGlErrorCount(device), 0u);
    // Zero shows that the released graphics object kept no reference to the device.
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(DeviceResetTest, AFailedResetOfAMultisampledDeviceReleasesTheSavedTargetsOnce) {
    CGfxTestGraphics gfx(MultiSampled());
    ASSERT_NE(gfx.Device(), nullptr);
    TestSupport::LogCapture log;
    PrepareWindow(gfx.Graphics());
    // The targets saved at creation are given up before the reset is tried, and as it fails they
    // aren't fetched again. The steps below check that nothing gives them up a second time.
    ASSERT_EQ(Platform::GfxFailNextResets(gfx.Device(), 1, D3DERR_NOTAVAILABLE), D3D_OK);
    ASSERT_EQ(gfx->ChangeScreenMode(0, true), D3DERR_NOTAVAILABLE);

    // A reference held elsewhere must survive both a second change and the release.
    CComRef<IDirect3DSurface9> backBuffer;
    ASSERT_EQ(gfx.Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.Out()), D3D_OK);
    ASSERT_EQ(Platform::GfxFailNextResets(gfx.Device(), 1, D3DERR_NOTAVAILABLE), D3D_OK);
    // A second failing change goes through the same release step, now with no saved targets left
    // to release.
    ASSERT_EQ(gfx->ChangeScreenMode(0, true), D3DERR_NOTAVAILABLE);
    IDirect3DDevice9* const device = gfx.Device();
    device->AddRef();
    gfx->Release();
    // AddRef returns the new count: one for backBuffer and one for this call. A release too many
    // would have taken away the reference held here, and the count would be lower.
    EXPECT_EQ(backBuffer->AddRef(), 2u) << "the back buffer was released twice";
    // Takes back the reference the check added, so that Reset drops the last one held here.
    backBuffer->Release();
    backBuffer.Reset();
    EXPECT_EQ(device->Release(), 0u);
}

}  // namespace
