/*
 * Checks how surfaces are created, filled, locked, lost and brought back, and how an 8-bit memory
 * plane lays out its rows. Tests that need a device build their own CGfxTestGraphics, so a state
 * changed in one test does not reach another through it. System-memory results are read back
 * through a lock, video ones through ReadSurface. Loss is simulated by calling the lost and reset
 * methods by hand, in that order, and allocation failures come from a hook armed for a number of
 * requests.
 */
#include "Common/DirectGraphics/Surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Common/DirectGraphics/AlphaSurface.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/LogCapture.h"

namespace {

using TestSupport::CGfxTestGraphics;

// Laid over a buffer before a fill, so that bytes the fill left alone can be told from bytes it
// wrote. The value must not occur in an expected pixel; 0xAB is in none of them.
constexpr BYTE kCanary = 0xAB;

// The surface's memory, rows with their padding, as a lock shows it.
struct SLockedBytes {
    // Holds pitch times height bytes, or nothing when the lock gave no pointer.
    std::vector<BYTE> bytes;
    INT pitch = 0;
};

// Copies the memory before unlocking, because the pointer is good only while the lock is held. The
// checks are EXPECT rather than ASSERT since a fatal gtest assertion cannot be used in a function
// that returns a value.
SLockedBytes ReadLocked(CSurface& surface) {
    SLockedBytes out;
    void* bits = nullptr;
    EXPECT_EQ(surface.LockRect(nullptr, D3DLOCK_READONLY, &bits, &out.pitch), S_OK);
    if (!bits) return out;
    out.bytes.assign(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + out.pitch * surface.GetHeight());
    EXPECT_EQ(surface.UnlockRect(), S_OK);
    return out;
}

TEST(SurfaceFillTest, WritesThePackedColourIntoEveryPixelAndNothingElse) {
    CGfxTestGraphics gfx;
    struct SCase {
        D3DFORMAT format;
        UINT width;
        // The input has red in its low byte, so it lands in the red bits of each format: alpha
        // 0x80 and red 0xFF shrink to 8 and F in 0x8F00, and red alone becomes 31 << 11 = 0xF800.
        // The X8 row expects 0 in the unused byte although an alpha is passed.
        DWORD pixel;  // FillRgb(0x000000FF, 0x80) in the format
        UINT bytes;
    };
    const SCase cases[] = {
        {D3DFMT_A8R8G8B8, 5, 0x80FF0000, 4},
        {D3DFMT_X8R8G8B8, 3, 0x00FF0000, 4},
        {D3DFMT_A4R4G4B4, 3, 0x8F00, 2},  // 6 bytes of pixels in rows of 8
        {D3DFMT_R5G6B5, 5, 0xF800, 2},    // 10 bytes of pixels in rows of 12
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        CSSurface surface;
        ASSERT_EQ(surface.CreateSystemMemory(&gfx.Graphics(), c.width, 4, c.format), S_OK);
        void* bits = nullptr;
        INT pitch = 0;
        ASSERT_EQ(surface.LockRect(nullptr, 0, &bits, &pitch), S_OK);
        // Covers the padding as well as the pixels: pitch times the 4 rows.
        std::memset(bits, kCanary, static_cast<size_t>(pitch) * 4);
        ASSERT_EQ(surface.UnlockRect(), S_OK);

        EXPECT_EQ(surface.FillRgb(0x000000FF, 0x80), S_OK);

        const SLockedBytes locked = ReadLocked(surface);
        ASSERT_EQ(locked.pitch, pitch);
        for (UINT y = 0; y < 4; ++y) {
            const BYTE* row = &locked.bytes[static_cast<size_t>(y) * pitch];
            for (UINT x = 0; x < c.width; ++x) {
                // Must start at zero, as the 16-bit formats copy only the two low bytes into it.
                DWORD value = 0;
                std::memcpy(&value, row + x * c.bytes, c.bytes);
                EXPECT_EQ(value, c.pixel) << "pixel " << x << ", " << y;
            }
            // Runs from the end of the pixels to the pitch: bytes 6 and 7 for a row of three
            // 16-bit pixels. It does nothing where a row has no padding.
            for (UINT i = c.width * c.bytes; i < static_cast<UINT>(pitch); ++i) {
                EXPECT_EQ(row[i], kCanary) << "padding byte " << i << " of row " << y;
            }
        }
    }
}

TEST(SurfaceFillTest, AVideoSurfaceIsFilledByTheDevice) {
    CGfxTestGraphics gfx;
    CVSurface* surface = nullptr;
    ASSERT_EQ(gfx->CreateSurface(&surface, 8, 8, D3DFMT_A8R8G8B8, true, false, u"fill"), S_OK);
    // RGB() packs red lowest, giving 0x00332211, so the expected 0x44112233 proves both the swap
    // of red and blue and the alpha in the top byte.
    EXPECT_EQ(surface->FillRgb(RGB(0x11, 0x22, 0x33), 0x44), S_OK);
    const std::vector<DWORD> pixels = gfx.ReadSurface(surface->GetSurface());
    ASSERT_EQ(pixels.size(), 64u);
    for (DWORD p : pixels)
        EXPECT_EQ(p, 0x44112233u);
}

TEST(SurfaceCreateTest, ARenderTargetOutsideTheDefaultPoolIsRefusedBeforeTheDeviceIsAsked) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    // Were the device asked, this hook would make it answer D3DERR_OUTOFVIDEOMEMORY.
    ASSERT_EQ(Platform::GfxFailNextVideoAllocations(gfx.Device(), 1), D3D_OK);
    // One armed failure serves all three pools, because a refused request never uses it up.
    for (D3DPOOL pool : {D3DPOOL_SYSTEMMEM, D3DPOOL_MANAGED, D3DPOOL_SCRATCH}) {
        CSSurface surface;
        EXPECT_EQ(
            surface.Create({gfx.Device(), 16, 16, D3DFMT_A8R8G8B8, pool, true, true, D3DMULTISAMPLE_NONE}),
            E_INVALIDARG);
        EXPECT_EQ(surface.GetSurface(), nullptr);
        EXPECT_EQ(surface.GetWidth(), 0u);
    }
    // A count of 0 disarms the hook, which is still waiting here.
    ASSERT_EQ(Platform::GfxFailNextVideoAllocations(gfx.Device(), 0), D3D_OK);
}

TEST(SurfaceCreateTest, AFailedCreationLogsTheRequestAndLeavesNoDescription) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    ASSERT_EQ(Platform::GfxFailNextVideoAllocations(gfx.Device(), 1), D3D_OK);
    CSSurface surface;
    EXPECT_EQ(surface.Create(
                  {gfx.Device(), 32, 16, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, false, false, D3DMULTISAMPLE_NONE}),
              D3DERR_OUTOFVIDEOMEMORY);
    // 23 is the number of D3DFMT_R5G6B5, and the pool is logged as number and name.
    EXPECT_TRUE(log.HasRecord("w=32, h=16, f=23(16 bit), p=0(Default)"));
    EXPECT_EQ(surface.GetWidth(), 0u);
    // With no description kept there is nothing to make again, so both calls answer S_FALSE, a
    // success code that means nothing was done.
    EXPECT_EQ(surface.Restore(gfx.Device()), S_FALSE);
    EXPECT_EQ(surface.OnLostDevice(gfx.Device()), S_FALSE);
}

TEST(SurfaceArgumentsTest, MissingOutputsAndAMissingGraphicsObjectAreFailures) {
    CGfxTestGraphics gfx;
    TestSupport::LogCapture log;
    CSSurface surface;
    EXPECT_EQ(surface.CreateSystemMemory(nullptr, 8, 8, D3DFMT_A8R8G8B8), E_INVALIDARG);
    EXPECT_EQ(surface.GetSurface(), nullptr);

    // The same object can be created after the refused attempt above.
    ASSERT_EQ(surface.CreateSystemMemory(&gfx.Graphics(), 8, 8, 0), S_OK);
    EXPECT_EQ(surface.GetFormat(), D3DFMT_X8R8G8B8);  // code 0: the back-buffer format
    void* bits = nullptr;
    INT pitch = 0;
    EXPECT_EQ(surface.LockRect(nullptr, 0, nullptr, &pitch), E_INVALIDARG);
    EXPECT_EQ(surface.LockRect(nullptr, 0, &bits, nullptr), E_INVALIDARG);
    // Nothing was locked: a real lock now succeeds.
    EXPECT_EQ(surface.LockRect(nullptr, 0, &bits, &pitch), S_OK);
    EXPECT_EQ(surface.UnlockRect(), S_OK);
    EXPECT_EQ(surface.GetDesc(nullptr), E_INVALIDARG);

    surface.Release();
    // After Release the object stays usable but empty. The two queries then fail with different
    // codes, so a caller cannot test for just one of them.
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(surface.GetDesc(&desc), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_EQ(surface.LockRect(nullptr, 0, &bits, &pitch), E_FAIL);
}

TEST(SurfaceRestoreTest, KeepsACreatedSurfaceAndTreatsAnEmptyOneAsNeverMade) {
    CGfxTestGraphics gfx;
    CSSurface empty;
    EXPECT_EQ(empty.Restore(gfx.Device()), S_FALSE);
    EXPECT_EQ(empty.OnLostDevice(gfx.Device()), S_FALSE);

    CSSurface system;
    ASSERT_EQ(system.CreateSystemMemory(&gfx.Graphics(), 8, 8, D3DFMT_A8R8G8B8), S_OK);
    // Comparing the pointer shows more than the return codes do: the surface was neither released
    // nor made anew, so its address is the same after both calls.
    IDirect3DSurface9* const before = system.GetSurface();
    EXPECT_EQ(system.OnLostDevice(gfx.Device()), S_OK);
    EXPECT_EQ(system.GetSurface(), before) << "a system-memory surface survives a lost device";
    EXPECT_EQ(system.Restore(gfx.Device()), S_OK);
    EXPECT_EQ(system.GetSurface(), before);
}

TEST(VideoSurfaceTest, ComesBackFromAResetClearedInTheFormatOfItsCode) {
    CGfxTestGraphics gfx;
    CVSurface* followsBackBuffer = nullptr;
    CVSurface* explicitFormat = nullptr;
    // Code 0 means the back-buffer format and is looked up again at each creation; the other
    // surface names its format and must keep it.
    ASSERT_EQ(gfx->CreateSurface(&followsBackBuffer, 8, 8, 0, true, false, u"a"), S_OK);
    ASSERT_EQ(gfx->CreateSurface(&explicitFormat, 8, 8, D3DFMT_A8R8G8B8, true, false, u"b"), S_OK);
    EXPECT_TRUE(gfx->IsResourceRegistered(followsBackBuffer));
    for (CVSurface* s : {followsBackBuffer, explicitFormat}) {
        // Opaque red first, so that old contents could not pass for a cleared surface.
        ASSERT_EQ(s->FillArgb(0xFFFF0000), S_OK);
        EXPECT_EQ(s->OnLostDevice(), S_OK);
        EXPECT_EQ(s->GetSurface(), nullptr);
    }
    // A new back-buffer format, as a reset may bring.
    gfx->m_PresentParams.BackBufferFormat = D3DFMT_R5G6B5;
    for (CVSurface* s : {followsBackBuffer, explicitFormat})
        EXPECT_EQ(s->OnResetDevice(), S_OK);
    EXPECT_EQ(followsBackBuffer->GetFormat(), D3DFMT_R5G6B5);
    EXPECT_EQ(explicitFormat->GetFormat(), D3DFMT_A8R8G8B8);
    // The format with alpha comes back as transparent black, 0. R5G6B5 has no alpha bits, so its
    // cleared pixels read as opaque black, 0xFF000000.
    for (DWORD p : gfx.ReadSurface(explicitFormat->GetSurface()))
        EXPECT_EQ(p, 0u);
    for (DWORD p : gfx.ReadSurface(followsBackBuffer->GetSurface()))
        EXPECT_EQ(p, 0xFF000000u);
    gfx->m_PresentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
}

TEST(VideoSurfaceTest, ATemporarilyReleasedSurfaceIsSkippedByLossAndReset) {
    CGfxTestGraphics gfx;
    CVSurface* surface = nullptr;
    ASSERT_EQ(gfx->CreateSurface(&surface, 8, 8, D3DFMT_A8R8G8B8, true, false, u"t"), S_OK);
    // Drops the surface at once, unlike a request that waits for the end of the frame.
    EXPECT_EQ(surface->InrTempRelease(), S_OK);
    EXPECT_EQ(surface->GetSurface(), nullptr);
    EXPECT_EQ(surface->ResOnLostDevice(&gfx.Graphics()), S_FALSE);
    // The reset must not recreate it: whoever released it temporarily decides when it returns.
    EXPECT_EQ(surface->ResOnResetDevice(&gfx.Graphics()), S_FALSE);
    EXPECT_EQ(surface->GetSurface(), nullptr);
    EXPECT_TRUE(surface->IsTempReleased());
}

// ---- The 8-bit plane --------------------------------------------------------------------------

TEST(AlphaSurfaceTest, PitchFollowsTheAlignmentAndTheRowOrder) {
    TestSupport::LogCapture log;
    struct SCase {
        UINT width, height, alignment;
        bool bottomUp;
        bool made;
        INT pitch;
        size_t topRowOffset;
    };
    // A width of 5 aligned to 4 gives rows of 8, while 0 and 1 add no padding. An alignment of 6,
    // not a power of two, is refused, as is a zero width or height. Bottom-up, the pitch is -8 and
    // the top row is the last in memory, at 8 * (3 - 1) = 16.
    const SCase cases[] = {
        {5, 3, 4, false, true, 8, 0},  {5, 3, 0, false, true, 5, 0},  {5, 3, 1, false, true, 5, 0},
        {5, 3, 6, false, false, 0, 0}, {5, 3, 4, true, true, -8, 16}, {8, 2, 8, false, true, 8, 0},
        {0, 3, 4, false, false, 0, 0}, {5, 0, 4, false, false, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " align " << c.alignment);
        CAlphaSurface plane;
        EXPECT_EQ(plane.Create(c.width, c.height, c.alignment, c.bottomUp), c.made);
        EXPECT_EQ(plane.GetPitch(), c.pitch);
        // A refused plane has no rows to compare; only its pitch of 0 is checked.
        if (c.made) {
            EXPECT_EQ(plane.GetTopRow(), plane.GetBits() + c.topRowOffset);
        }
    }
}

TEST(AlphaSurfaceTest, FillLeavesThePaddingAndClearZeroesIt) {
    for (bool bottomUp : {false, true}) {
        CAlphaSurface plane;
        ASSERT_TRUE(plane.Create(5, 3, 4, bottomUp));
        std::memset(plane.GetBits(), kCanary, 8 * 3);
        ASSERT_TRUE(plane.Fill(0x7F));
        for (size_t row = 0; row < 3; ++row) {
            // Rows are taken in memory order here, so one check fits both directions: bytes 0 to 4
            // are pixels and 5 to 7 padding.
            for (size_t i = 0; i < 8; ++i)
                EXPECT_EQ(plane.GetBits()[row * 8 + i], i < 5 ? 0x7F : kCanary);
        }
        ASSERT_TRUE(plane.Clear());
        for (size_t i = 0; i < 24; ++i)
            EXPECT_EQ(plane.GetBits()[i], 0);
    }
    // A plane that was never created answers false instead of writing.
    CAlphaSurface empty;
    EXPECT_FALSE(empty.Fill(1));
    EXPECT_FALSE(empty.Clear());
}

}  // namespace
