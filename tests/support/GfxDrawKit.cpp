#include "tests/support/GfxDrawKit.h"

#include <cstdio>
#include <cstdlib>

namespace TestSupport {

CVTexture* MakeFilledTexture(CGraphics& graphics, CSTexture& image, UINT size, const TexelFn& texel) {
    if (FAILED(image.CreateSystemMemory(&graphics, size, 0))) {
        ADD_FAILURE() << "no system texture";
        return nullptr;
    }
    void* bits = nullptr;
    INT pitch = 0;
    if (FAILED(image.LockRect(0, nullptr, 0, &bits, &pitch))) {
        ADD_FAILURE() << "system texture not locked";
        return nullptr;
    }
    for (UINT y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * pitch);
        for (UINT x = 0; x < size; ++x)
            row[x] = texel(x, y);
    }
    image.UnlockRect(0);
    CVTexture* video = nullptr;
    if (FAILED(graphics.CreateTexture(&video, size, 1, 0, false, u"test")) ||
        FAILED(video->SetSource(&image)) || FAILED(video->Upload(true))) {
        ADD_FAILURE() << "video texture not made";
        return nullptr;
    }
    return video;
}

CTestFrame::CTestFrame(CGfxTestGraphics& gfx, COLORREF clear) : m_Gfx(gfx) {
    CGraphics& g = gfx.Graphics();
    g.ApplyDefaultStates();
    g.ResetViewport();
    g.SetPointFilter(0);
    g.SetClearColor(clear);
    EXPECT_EQ(g.ClearScreen(), S_OK);
    EXPECT_EQ(g.BeginScene(), S_OK);
    m_InScene = true;
}

CTestFrame::~CTestFrame() {
    if (m_InScene) m_Gfx.Graphics().EndScene();
}

std::vector<DWORD> CTestFrame::End() {
    if (m_InScene) {
        EXPECT_EQ(m_Gfx.Graphics().EndScene(), S_OK);
        m_InScene = false;
    }
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(m_Gfx.Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        ADD_FAILURE() << "no back buffer";
        return {};
    }
    std::vector<DWORD> pixels = m_Gfx.ReadSurface(backBuffer);
    backBuffer->Release();
    return pixels;
}

::testing::AssertionResult RgbNear(DWORD actual, DWORD expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%06X is not near 0x%06X", actual & 0xFFFFFFu,
                          expected & 0xFFFFFFu);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace TestSupport
