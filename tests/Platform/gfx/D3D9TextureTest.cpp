#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Platform/gfx/D3D9.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/gfx/GfxUpload.h"
#include "tests/support/GfxTestDevice.h"

namespace {

using TestSupport::CComRef;
using TestSupport::CGfxTestDevice;

void FillRect(IDirect3DTexture9* texture, const RECT* rect, DWORD argb) {
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, rect, 0), D3D_OK);
    for (LONG y = 0; y < r.bottom - r.top; ++y) {
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (LONG x = 0; x < r.right - r.left; ++x)
            row[x] = argb;
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
}

class D3D9TextureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dev.Device()); }

    // Draws the texture 1:1 at the top-left corner, unblended, and reads the screen pixel (x, y).
    DWORD Sample(IDirect3DTexture9* texture, UINT size, UINT x, UINT y) {
        EXPECT_EQ(m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
        EXPECT_EQ(m_dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), D3D_OK);
        EXPECT_EQ(m_dev->SetTexture(0, texture), D3D_OK);
        const float e = static_cast<float>(size) - 0.5f;
        m_dev.DrawQuad(-0.5f, -0.5f, e, e, 0xFFFFFFFF);
        EXPECT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
        return m_dev.TargetPixel(x, y);
    }

    CGfxTestDevice m_dev;
};

TEST_F(D3D9TextureTest, SystemTextureFilledOnAnotherThreadUploadsOnlyWhatIsDirty) {
    CComRef<IDirect3DTexture9> system;
    // Made and filled on a thread that has no OpenGL context, as the job worker does.
    std::thread worker([&] {
        ASSERT_EQ(
            m_dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Out(), nullptr),
            D3D_OK);
        FillRect(system.Get(), nullptr, 0xFF102030);
    });
    worker.join();
    ASSERT_TRUE(system);
    CComRef<IDirect3DTexture9> video;
    ASSERT_EQ(m_dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, video.Out(), nullptr),
              D3D_OK);

    auto uploaded = [&] {
        ULONGLONG before = Platform::GfxUploadedTexels(m_dev.Device());
        EXPECT_EQ(m_dev->UpdateTexture(system.Get(), video.Get()), D3D_OK);
        return Platform::GfxUploadedTexels(m_dev.Device()) - before;
    };
    EXPECT_EQ(uploaded(), 64u * 64u);
    EXPECT_EQ(Sample(video.Get(), 64, 40, 40), 0xFF102030u);

    const RECT dirty{8, 8, 24, 16};
    std::thread([&] { FillRect(system.Get(), &dirty, 0xFFA0B0C0); }).join();
    EXPECT_EQ(uploaded(), 16u * 8u);
    EXPECT_EQ(Sample(video.Get(), 64, 8, 8), 0xFFA0B0C0u);
    EXPECT_EQ(Sample(video.Get(), 64, 24, 8), 0xFF102030u);

    EXPECT_EQ(uploaded(), 0u);
    // A read-only lock marks nothing.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(system->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(system->UnlockRect(0), D3D_OK);
    EXPECT_EQ(uploaded(), 0u);
    ASSERT_EQ(system->AddDirtyRect(nullptr), D3D_OK);
    EXPECT_EQ(uploaded(), 64u * 64u);
    const RECT some{0, 0, 4, 2};
    ASSERT_EQ(system->AddDirtyRect(&some), D3D_OK);
    EXPECT_EQ(uploaded(), 8u);
    // Many small writes, as a glyph packing makes: at most the box around them goes, not the whole
    // texture.
    for (LONG n = 0; n < 20; ++n) {
        const RECT cell{n, 4 + n % 3, n + 1, 5 + n % 3};
        std::thread([&] { FillRect(system.Get(), &cell, 0xFF405060); }).join();
    }
    const ULONGLONG sent = uploaded();
    EXPECT_GE(sent, 20u);
    EXPECT_LE(sent, 20u * 3u);
    EXPECT_EQ(Sample(video.Get(), 64, 19, 5), 0xFF405060u);
    EXPECT_EQ(Sample(video.Get(), 64, 0, 4), 0xFF405060u);
    EXPECT_EQ(Sample(video.Get(), 64, 1, 4), 0xFF102030u);
}

TEST_F(D3D9TextureTest, DefaultPoolObjectsCrossThreads) {
    // Made on a thread without a context: OpenGL storage follows on the device thread, zero-filled.
    CComRef<IDirect3DTexture9> video;
    std::thread([&] {
        ASSERT_EQ(m_dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, video.Out(), nullptr),
                  D3D_OK);
    }).join();
    ASSERT_TRUE(video);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Sample(video.Get(), 16, 4, 4), 0xFF000000u);  // unblended: black on a screen without alpha
    // Drawing and presenting belong to the device thread.
    std::thread([&] {
        EXPECT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
        EXPECT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    }).join();
    // Released on another thread: the OpenGL name waits for the device thread, the reset does not.
    std::thread([&] { video.Reset(); }).join();
    EXPECT_EQ(m_dev->Reset(&m_dev.Params()), D3D_OK);
    EXPECT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3D9TextureTest, LocksAreChecked) {
    CComRef<IDirect3DTexture9> system;
    ASSERT_EQ(m_dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Out(), nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    for (RECT r :
         {RECT{60, 60, 70, 70}, RECT{-1, 0, 4, 4}, RECT{0, 0, 0, 4}, RECT{5, 5, 4, 8}, RECT{0, 0, 64, 65}}) {
        EXPECT_EQ(system->LockRect(0, &locked, &r, 0), D3DERR_INVALIDCALL) << r.left << "," << r.top;
    }
    EXPECT_EQ(system->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(system->UnlockRect(0), D3DERR_INVALIDCALL);
    const RECT corner{63, 63, 64, 64};
    ASSERT_EQ(system->LockRect(0, &locked, &corner, 0), D3D_OK);
    EXPECT_EQ(system->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(system->UnlockRect(0), D3D_OK);
    const RECT badDirty{0, 0, 65, 1};
    EXPECT_EQ(system->AddDirtyRect(&badDirty), D3DERR_INVALIDCALL);

    CComRef<IDirect3DTexture9> video;
    ASSERT_EQ(m_dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, video.Out(), nullptr),
              D3D_OK);
    EXPECT_EQ(video->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    CComRef<IDirect3DSurface9> plain;
    ASSERT_EQ(
        m_dev->CreateOffscreenPlainSurface(16, 8, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, plain.Out(), nullptr),
        D3D_OK);
    const RECT below{0, 7, 16, 9};
    EXPECT_EQ(plain->LockRect(&locked, &below, 0), D3DERR_INVALIDCALL);
    CComRef<IDirect3DSurface9> target;
    ASSERT_EQ(m_dev->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, target.Out(),
                                        nullptr),
              D3D_OK);
    EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
}

TEST_F(D3D9TextureTest, NewTexturesAreTransparentBlack) {
    // Small and large system textures (the large ones are held apart from the heap), each made right
    // after one of its size was written and released, so that reused memory would show.
    for (UINT size : {8u, 256u, 1024u}) {
        for (DWORD fill : {0xFFFFFFFFu, 0u}) {
            CComRef<IDirect3DTexture9> system;
            ASSERT_EQ(m_dev->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Out(),
                                           nullptr),
                      D3D_OK);
            D3DLOCKED_RECT locked;
            ASSERT_EQ(system->LockRect(0, &locked, nullptr, fill ? 0 : D3DLOCK_READONLY), D3D_OK);
            int nonZero = 0;
            for (UINT y = 0; y < size; ++y) {
                auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
                for (UINT x = 0; x < size; ++x) {
                    nonZero += row[x] != 0;
                    if (fill) row[x] = fill;
                }
            }
            ASSERT_EQ(system->UnlockRect(0), D3D_OK);
            EXPECT_EQ(nonZero, 0) << size;
        }
    }
    CComRef<IDirect3DTexture9> video;
    ASSERT_EQ(m_dev->CreateTexture(8, 8, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   video.Out(), nullptr),
              D3D_OK);
    EXPECT_EQ(video->GetLevelCount(), 1u);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    EXPECT_EQ(Sample(video.Get(), 8, 3, 3), 0xFF808080u);
}

// A picture that fills only part of its texture (an 800 x 600 picture in 1024 x 1024) sends only
// that part, and what an earlier picture left beside it, or new storage held, reads clear. Each
// system texture takes the memory of the one released before it, so that leftovers would show.
TEST_F(D3D9TextureTest, AWholeUploadOfAPartlyWrittenPictureSendsItsPartAndClearsTheRest) {
    constexpr UINT kSize = 256;
    constexpr DWORD kClear = 0xFF000000;  // transparent black drawn unblended on the opaque target
    const auto makeSystem = [&](const RECT* box, DWORD argb) {
        CComRef<IDirect3DTexture9> system;
        EXPECT_EQ(m_dev->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Out(),
                                       nullptr),
                  D3D_OK);
        if (system) FillRect(system.Get(), box, argb);
        return system;
    };
    // Read after the upload: a lock of the whole hands out the whole.
    const auto nonZeroOutside = [&](IDirect3DTexture9* system, const RECT& box) {
        D3DLOCKED_RECT locked;
        EXPECT_EQ(system->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        int nonZero = 0;
        for (LONG y = 0; y < static_cast<LONG>(kSize); ++y) {
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            for (LONG x = 0; x < static_cast<LONG>(kSize); ++x)
                nonZero += row[x] != 0 && (x < box.left || x >= box.right || y < box.top || y >= box.bottom);
        }
        EXPECT_EQ(system->UnlockRect(0), D3D_OK);
        return nonZero;
    };
    CComRef<IDirect3DTexture9> video;
    ASSERT_EQ(
        m_dev->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, video.Out(), nullptr),
        D3D_OK);
    const auto uploaded = [&](IDirect3DTexture9* system, IDirect3DTexture9* dest) {
        const ULONGLONG before = Platform::GfxUploadedTexels(m_dev.Device());
        EXPECT_EQ(m_dev->UpdateTexture(system, dest), D3D_OK);
        return Platform::GfxUploadedTexels(m_dev.Device()) - before;
    };
    uploaded(makeSystem(nullptr, 0xFF112233).Get(), video.Get());
    ASSERT_EQ(Sample(video.Get(), kSize, 200, 200), 0xFF112233u);

    const RECT first{0, 0, 100, 50}, second{120, 60, 200, 100};
    struct SStep {
        const RECT& box;
        DWORD argb;
        UINT insideX, insideY, outsideX, outsideY;
    } steps[] = {{first, 0xFF445566, 50, 25, 150, 80}, {second, 0xFF778899, 150, 80, 50, 25}};
    for (const SStep& step : steps) {
        CComRef<IDirect3DTexture9> system = makeSystem(&step.box, step.argb);
        ASSERT_TRUE(system);
        EXPECT_EQ(uploaded(system.Get(), video.Get()),
                  static_cast<ULONGLONG>(step.box.right - step.box.left) * (step.box.bottom - step.box.top));
        EXPECT_EQ(Sample(video.Get(), kSize, step.insideX, step.insideY), step.argb);
        EXPECT_EQ(Sample(video.Get(), kSize, step.outsideX, step.outsideY), kClear);
        EXPECT_EQ(Sample(video.Get(), kSize, 250, 250), kClear);
        // New storage holds nothing of another texture's either.
        CComRef<IDirect3DTexture9> fresh;
        ASSERT_EQ(
            m_dev->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, fresh.Out(), nullptr),
            D3D_OK);
        ASSERT_EQ(system->AddDirtyRect(nullptr), D3D_OK);
        uploaded(system.Get(), fresh.Get());
        EXPECT_EQ(Sample(fresh.Get(), kSize, step.insideX, step.insideY), step.argb);
        EXPECT_EQ(Sample(fresh.Get(), kSize, step.outsideX, step.outsideY), kClear);
        EXPECT_EQ(nonZeroOutside(system.Get(), step.box), 0);
    }
}

// Each engine format keeps its CPU bytes through OpenGL, and samples as the expected colour; formats
// without alpha read and sample alpha 1.
struct SFormatCase {
    const char* name;
    D3DFORMAT format;
    UINT bytes;
    DWORD raw;         // one pixel as written
    DWORD readBack;    // the same pixel read back (unused bits set)
    D3DCOLOR sampled;  // what a draw of it gives on an A8R8G8B8 target
};

class D3D9FormatTest : public D3D9TextureTest, public ::testing::WithParamInterface<SFormatCase> {};

TEST_P(D3D9FormatTest, RoundTripsAndSamples) {
    const SFormatCase& c = GetParam();
    constexpr UINT kSize = 8;
    // Bytes through a lockable default-pool surface: written on unlock, read on lock.
    CComRef<IDirect3DSurface9> plain;
    ASSERT_EQ(
        m_dev->CreateOffscreenPlainSurface(kSize, kSize, c.format, D3DPOOL_DEFAULT, plain.Out(), nullptr),
        D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(plain->LockRect(&locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < kSize; ++y) {
        for (UINT x = 0; x < kSize; ++x) {
            DWORD value = c.raw ^ ((x + y) & 1);  // neighbours differ in their lowest bit
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * c.bytes, &value, c.bytes);
        }
    }
    ASSERT_EQ(plain->UnlockRect(), D3D_OK);
    ASSERT_EQ(plain->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    int wrong = 0;
    for (UINT y = 0; y < kSize; ++y) {
        for (UINT x = 0; x < kSize; ++x) {
            DWORD value = 0;
            std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * c.bytes, c.bytes);
            wrong += value != (c.readBack ^ ((x + y) & 1));
        }
    }
    ASSERT_EQ(plain->UnlockRect(), D3D_OK);
    EXPECT_EQ(wrong, 0);

    // Sampling from a texture filled through a system texture.
    CComRef<IDirect3DTexture9> system, video;
    ASSERT_EQ(m_dev->CreateTexture(kSize, kSize, 1, 0, c.format, D3DPOOL_SYSTEMMEM, system.Out(), nullptr),
              D3D_OK);
    ASSERT_EQ(m_dev->CreateTexture(kSize, kSize, 1, 0, c.format, D3DPOOL_DEFAULT, video.Out(), nullptr),
              D3D_OK);
    ASSERT_EQ(system->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < kSize; ++y) {
        for (UINT x = 0; x < kSize; ++x) {
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * c.bytes, &c.raw, c.bytes);
        }
    }
    ASSERT_EQ(system->UnlockRect(0), D3D_OK);
    ASSERT_EQ(m_dev->UpdateTexture(system.Get(), video.Get()), D3D_OK);
    CComRef<IDirect3DSurface9> target;
    ASSERT_EQ(m_dev->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, target.Out(),
                                        nullptr),
              D3D_OK);
    ASSERT_EQ(m_dev->SetRenderTarget(0, target.Get()), D3D_OK);
    EXPECT_TRUE(TestSupport::ColorNear(Sample(video.Get(), kSize, 4, 4), c.sampled));
    CComRef<IDirect3DSurface9> back;
    ASSERT_EQ(m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderTarget(0, back.Get()), D3D_OK);
}

INSTANTIATE_TEST_SUITE_P(
    EngineFormats, D3D9FormatTest,
    ::testing::Values(SFormatCase{"A8R8G8B8", D3DFMT_A8R8G8B8, 4, 0x80FF4020, 0x80FF4020, 0x80FF4020},
                      SFormatCase{"X8R8G8B8", D3DFMT_X8R8G8B8, 4, 0x00FF4020, 0xFFFF4020, 0xFFFF4020},
                      SFormatCase{"R5G6B5", D3DFMT_R5G6B5, 2, 0xF81F, 0xF81F, 0xFFFF00FF},
                      SFormatCase{"X1R5G5B5", D3DFMT_X1R5G5B5, 2, 0x7C1F, 0xFC1F, 0xFFFF00FF},
                      SFormatCase{"A4R4G4B4", D3DFMT_A4R4G4B4, 2, 0x8F0F, 0x8F0F, 0x88FF00FF},
                      SFormatCase{"X4R4G4B4", D3DFMT_X4R4G4B4, 2, 0x0F0F, 0xFF0F, 0xFFFF00FF}),
    [](const ::testing::TestParamInfo<SFormatCase>& info) { return std::string(info.param.name); });

TEST_F(D3D9TextureTest, LargeLocksOfOpaqueSurfacesWriteEveryRowOfTheirRect) {
    // Tall enough that an opaque format's rows reach storage in several bands, the last one short.
    constexpr UINT kWidth = 256, kHeight = 700;
    const RECT inner{3, 10, 250, 690};
    CComRef<IDirect3DSurface9> plain;
    ASSERT_EQ(m_dev->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                 plain.Out(), nullptr),
              D3D_OK);
    const auto texel = [](LONG x, LONG y) { return static_cast<DWORD>((y << 12) | (x & 0xFFF)); };
    D3DLOCKED_RECT locked;
    ASSERT_EQ(plain->LockRect(&locked, &inner, 0), D3D_OK);
    for (LONG y = inner.top; y < inner.bottom; ++y) {
        auto* row =
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + (y - inner.top) * locked.Pitch);
        for (LONG x = inner.left; x < inner.right; ++x)
            row[x - inner.left] = texel(x, y);  // the unused byte left 0
    }
    ASSERT_EQ(plain->UnlockRect(), D3D_OK);
    ASSERT_EQ(plain->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    int wrong = 0;
    for (LONG y = 0; y < static_cast<LONG>(kHeight); ++y) {
        const auto* row =
            reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
        for (LONG x = 0; x < static_cast<LONG>(kWidth); ++x) {
            const bool in = x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom;
            wrong += row[x] != (0xFF000000u | (in ? texel(x, y) : 0u));
        }
    }
    ASSERT_EQ(plain->UnlockRect(), D3D_OK);
    EXPECT_EQ(wrong, 0);
}

TEST_F(D3D9TextureTest, AutomaticMipmapsFollowUploads) {
    // A checker of single black and white texels averages to grey in the smaller levels.
    constexpr UINT kSize = 64;
    CComRef<IDirect3DTexture9> system, video;
    ASSERT_EQ(
        m_dev->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Out(), nullptr),
        D3D_OK);
    ASSERT_EQ(m_dev->CreateTexture(kSize, kSize, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   video.Out(), nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(system->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < kSize; ++x)
            row[x] = ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000;
    }
    ASSERT_EQ(system->UnlockRect(0), D3D_OK);
    ASSERT_EQ(m_dev->UpdateTexture(system.Get(), video.Get()), D3D_OK);
    ASSERT_EQ(m_dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(m_dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT), D3D_OK);
    EXPECT_TRUE(TestSupport::ColorNear(Sample(video.Get(), 8, 3, 3), 0xFF808080, 2));
    ASSERT_EQ(m_dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE), D3D_OK);
    DWORD base = Sample(video.Get(), 8, 3, 3);
    EXPECT_TRUE(base == 0xFF000000u || base == 0xFFFFFFFFu) << std::hex << base;
}

TEST_F(D3D9TextureTest, AvailableMemoryFollowsTheDefaultPool) {
    const UINT before = m_dev->GetAvailableTextureMem();
    CComRef<IDirect3DTexture9> big;
    ASSERT_EQ(m_dev->CreateTexture(2048, 2048, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, big.Out(), nullptr),
              D3D_OK);
    EXPECT_EQ(before - m_dev->GetAvailableTextureMem(), 16u << 20);
    big.Reset();
    EXPECT_EQ(m_dev->GetAvailableTextureMem(), before);
}

// A default-pool object holds no OpenGL storage until its first use, whichever use that is, and the
// storage then reads as a new object's: cleared, apart from what the use itself wrote.
TEST_F(D3D9TextureTest, StorageComesWithTheFirstUse) {
    const auto storage = [&] { return Platform::GfxGlStorageBytes(m_dev.Device()); };
    const ULONGLONG idle = storage();
    ASSERT_GT(idle, 0u) << "the back buffer holds storage";
    constexpr ULONGLONG kWork = 4ull << 20;  // a 1024 x 1024 work texture
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0), D3D_OK);

    CComRef<IDirect3DTexture9> sampled, target;
    for (CComRef<IDirect3DTexture9>* t : {&sampled, &target}) {
        ASSERT_EQ(m_dev->CreateTexture(1024, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                       t->Out(), nullptr),
                  D3D_OK);
    }
    EXPECT_EQ(storage(), idle);
    // Drawn with: unblended, its transparent black shows as black.
    EXPECT_EQ(Sample(sampled.Get(), 1024, 4, 4), 0xFF000000u);
    EXPECT_EQ(storage(), idle + kWork);
    // Drawn into: a corner is cleared to red, the rest reads cleared.
    CComRef<IDirect3DSurface9> level, back;
    ASSERT_EQ(target->GetSurfaceLevel(0, level.Out()), D3D_OK);
    ASSERT_EQ(m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderTarget(0, level.Get()), D3D_OK);
    const D3DRECT corner{0, 0, 4, 4};
    ASSERT_EQ(m_dev->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderTarget(0, back.Get()), D3D_OK);
    EXPECT_EQ(storage(), idle + 2 * kWork);
    EXPECT_EQ(Sample(target.Get(), 1024, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(Sample(target.Get(), 1024, 8, 8), 0xFF000000u);
    // Read: a lockable render target reads zeros.
    CComRef<IDirect3DSurface9> readable;
    ASSERT_EQ(m_dev->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, readable.Out(),
                                        nullptr),
              D3D_OK);
    EXPECT_EQ(storage(), idle + 2 * kWork);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(readable->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const DWORD*>(locked.pBits)[65], 0u);
    ASSERT_EQ(readable->UnlockRect(), D3D_OK);
    EXPECT_EQ(storage(), idle + 2 * kWork + 64 * 64 * 4);
    // Written whole: what the upload gave, with no clear needed beneath it.
    CComRef<IDirect3DTexture9> uploaded = m_dev.MakeTexture(2, 2, D3DFMT_A8R8G8B8, {0xFF102030, 0xFF102030,
                                                                                    0xFF102030, 0xFF102030});
    EXPECT_EQ(storage(), idle + 2 * kWork + 64 * 64 * 4 + 16);
    EXPECT_EQ(Sample(uploaded.Get(), 2, 1, 1), 0xFF102030u);

    for (CComRef<IDirect3DTexture9>* t : {&sampled, &target, &uploaded})
        t->Reset();
    level.Reset();
    readable.Reset();
    EXPECT_EQ(storage(), idle);
    EXPECT_EQ(Platform::GfxGlErrorCount(m_dev.Device()), 0u);
}

}  // namespace

// A rectangle of a system texture lands at a point of a video texture, the rest of it untouched and
// the source's dirty regions left as they were; a rectangle that does not fit either side, another
// format, or a source or destination of the wrong pool is refused with nothing written.
TEST_F(D3D9TextureTest, AnUpdatedSurfaceLandsItsRectangleAtThePoint) {
    constexpr UINT kSize = 64;
    const auto texture = [&](D3DPOOL pool, D3DFORMAT format) {
        CComRef<IDirect3DTexture9> made;
        EXPECT_EQ(m_dev->CreateTexture(kSize, kSize, 1, 0, format, pool, made.Out(), nullptr), D3D_OK);
        return made;
    };
    const auto level = [](IDirect3DTexture9* t) {
        CComRef<IDirect3DSurface9> surface;
        EXPECT_EQ(t->GetSurfaceLevel(0, surface.Out()), D3D_OK);
        return surface;
    };
    CComRef<IDirect3DTexture9> system = texture(D3DPOOL_SYSTEMMEM, D3DFMT_A8R8G8B8);
    CComRef<IDirect3DTexture9> video = texture(D3DPOOL_DEFAULT, D3DFMT_A8R8G8B8);
    CComRef<IDirect3DTexture9> other = texture(D3DPOOL_SYSTEMMEM, D3DFMT_X8R8G8B8);
    ASSERT_TRUE(system && video && other);
    FillRect(system.Get(), nullptr, 0xFF2040C0);
    FillRect(other.Get(), nullptr, 0xFF2040C0);
    const RECT box{4, 4, 20, 12};
    const POINT at{30, 40};
    struct SRefused {
        const char* name;
        IDirect3DSurface9 *from, *to;
        RECT rect;
        POINT point;
    };
    CComRef<IDirect3DSurface9> fromSystem = level(system.Get()), toVideo = level(video.Get());
    const SRefused refused[] = {
        {"past the source", fromSystem.Get(), toVideo.Get(), {50, 0, 65, 8}, at},
        {"an empty rectangle", fromSystem.Get(), toVideo.Get(), {8, 8, 8, 12}, at},
        {"past the destination", fromSystem.Get(), toVideo.Get(), box, {50, 60}},
        {"before the destination", fromSystem.Get(), toVideo.Get(), box, {-1, 0}},
        {"another format", level(other.Get()).Get(), toVideo.Get(), box, at},
        {"a video source", toVideo.Get(), toVideo.Get(), box, at},
        {"a system destination", fromSystem.Get(), fromSystem.Get(), box, at},
    };
    for (const SRefused& c : refused) {
        EXPECT_EQ(Platform::GfxUpdateSurface(m_dev.Device(), c.from, &c.rect, c.to, &c.point),
                  D3DERR_INVALIDCALL)
            << c.name;
    }
    EXPECT_EQ(Sample(video.Get(), kSize, 35, 45), 0xFF000000u) << "a refused copy wrote nothing";
    ASSERT_EQ(Platform::GfxUpdateSurface(m_dev.Device(), fromSystem.Get(), &box, toVideo.Get(), &at), D3D_OK);
    EXPECT_EQ(Sample(video.Get(), kSize, 30, 40), 0xFF2040C0u);
    EXPECT_EQ(Sample(video.Get(), kSize, 45, 47), 0xFF2040C0u);
    EXPECT_EQ(Sample(video.Get(), kSize, 46, 40), 0xFF000000u);
    EXPECT_EQ(Sample(video.Get(), kSize, 30, 48), 0xFF000000u);
    EXPECT_EQ(Sample(video.Get(), kSize, 29, 40), 0xFF000000u);
    // The source's dirty regions still hold its whole first fill, for the next UpdateTexture.
    EXPECT_EQ(m_dev->UpdateTexture(system.Get(), video.Get()), D3D_OK);
    EXPECT_EQ(Sample(video.Get(), kSize, 2, 2), 0xFF2040C0u);
}
