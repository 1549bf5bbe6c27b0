#include <gtest/gtest.h>

#include <string>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/RecordingDevice.h"
#include "tests/support/VgsDrawKit.h"

using namespace TestSupport;

namespace {

// A bright panel in the middle of a dark frame, and a bloom element.
std::string GlowScene(const std::string& bloomFlags, int blur, int add, int base) {
    return "bloom glow\n  flags " + bloomFlags + "\n  blur " + std::to_string(blur) + "\n  add " + std::to_string(add) +
           "\n  base " + std::to_string(base) +
           "\nmaterial m\n  flags 0x91\nmesh panel\n  subset m\n  shape quad 4 4 at 0 -2 0 color 0xFFFFFFFF\n"
           "object panel\n  mesh panel\n";
}

// Draws one frame of the scene through a recording device; the calls from the bloom on.
std::vector<std::string> RecordedFrame(CVgsDrawWorld& world, const std::string& source,
                                       CRecordingDevice& recorder) {
    EXPECT_EQ(world.Load(source, &recorder), S_OK);
    world.UseBloom();
    recorder.calls.clear();
    world.Frame();
    return recorder.CallsStartingWith("DrawIndexedPrimitiveUP");
}

// The frame of a scene whose bloom starts inactive, without the bloom and then with it.
struct SBloomFrames {
    std::vector<DWORD> plain, bloomed;
};
SBloomFrames PlainThenBloomed(CVgsDrawWorld& world, const std::string& source) {
    EXPECT_EQ(world.Load(source), S_OK);
    world.UseBloom();
    SBloomFrames frames;
    frames.plain = world.Frame();
    world.scene.m_Blooms.elements[0]->m_Flags = VGS_ACTIVE;
    frames.bloomed = world.Frame();
    return frames;
}

}  // namespace

TEST(VGSBloomTest, ThePassDrawsItsQuadsInOrderAndLaysTheGlowAtScaledAlpha) {
    struct SCase {
        int add;
        const char* glow;
    } cases[] = {{255, "0xFEFFFFFF"}, {128, "0x7FFFFFFF"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.add);
        CVgsDrawWorld world;
        CRecordingDevice recorder(world.Device());
        const auto quads = RecordedFrame(world, GlowScene("1", 2, c.add, 0), recorder);
        const auto quad = [](const char* at, const char* color) {
            return std::string("DrawIndexedPrimitiveUP 4 2 28 at ") + at + " " + color;
        };
        // Squared, copied back, blurred across then down (the negative side at twice the positive
        // side's opacity, outermost first), doubled, and laid over the frame.
        EXPECT_EQ(quads, (std::vector<std::string>{
                             quad("0 0", "0xFFFFFFFF"), quad("0 0", "0xFFFFFFFF"), quad("0 0", "0xFFFFFFFF"),
                             quad("-2 0", "0x40FFFFFF"), quad("2 0", "0x20FFFFFF"), quad("-1 0", "0x40FFFFFF"),
                             quad("1 0", "0x20FFFFFF"), quad("0 -2", "0x40FFFFFF"), quad("0 2", "0x20FFFFFF"),
                             quad("0 -1", "0x40FFFFFF"), quad("0 1", "0x20FFFFFF"), quad("0 0", "0xFFFFFFFF"),
                             quad("0 0", "0xFFFFFFFF"), quad("0 0", c.glow)}));
        // The frame's target and viewport are back at the end.
        EXPECT_EQ(recorder.CallsStartingWith("SetRenderTarget").back(), "SetRenderTarget 0 800x600 all");
        EXPECT_EQ(recorder.CallsStartingWith("SetViewport").back(), "SetViewport 0 0 800 600");
    }
}

TEST(VGSBloomTest, TheGlowSpreadsPastTheLitArea) {
    CVgsDrawWorld world;
    const auto [plain, glowing] = PlainThenBloomed(world, GlowScene("0", 4, 255, 0));
    // Just outside the panel's left edge (about x 255) the frame is dark without the bloom and lit
    // with it; far away it stays dark.
    EXPECT_TRUE(RgbNear(PixelAt(plain, 250, 300), 0x000000));
    EXPECT_GT(PixelAt(glowing, 250, 300) & 0xFF, 0x10u);
    EXPECT_TRUE(RgbNear(PixelAt(glowing, 20, 20), 0x000000, 4));
}

TEST(VGSBloomTest, NoBaseAndNoGlowLeaveTheFrameButFillTheWorkTextures) {
    CVgsDrawWorld world;
    const auto [plain, bloomed] = PlainThenBloomed(world, GlowScene("0", 4, 0, 0));
    ASSERT_EQ(plain.size(), bloomed.size());
    size_t changed = 0;
    for (size_t i = 0; i < plain.size(); ++i) changed += (plain[i] & 0xFFFFFF) != (bloomed[i] & 0xFFFFFF);
    EXPECT_EQ(changed, 0u);
    // The work textures hold the shrunk panel: lit in the middle, dark in the corner.
    const auto a = world.ReadTexture(world.bloom[0]);
    ASSERT_EQ(a.size(), 256u * 256u);
    EXPECT_GT(a[128 * 256 + 128] & 0xFF, 0x80u);
    EXPECT_LT(a[4 * 256 + 4] & 0xFF, 0x20u);
}

TEST(VGSBloomTest, WithoutBlurTheWorkTextureKeepsTheSquaredImage) {
    CVgsDrawWorld world;
    ASSERT_EQ(world.Load(GlowScene("1", 0, 128, 0)), S_OK);
    world.UseBloom();
    // A frame of one colour: A ends as its square, B as twice that.
    IDirect3DDevice9* device = world.Device();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF8040C0, 1, 0), S_OK);
    ASSERT_EQ(world.scene.SelectBloom(true, -1), S_OK);
    const auto a = world.ReadTexture(world.bloom[0]);
    const auto b = world.ReadTexture(world.bloom[1]);
    ASSERT_EQ(a.size(), 256u * 256u);
    ASSERT_EQ(b.size(), 256u * 256u);
    for (const size_t at : {size_t{0}, size_t{128 * 256 + 128}, size_t{255 * 256 + 255}}) {
        EXPECT_TRUE(RgbNear(a[at], 0x401090)) << at;
        EXPECT_TRUE(RgbNear(b[at], 0x8020FF, 3)) << at;
    }
}

TEST(VGSBloomTest, ABloomThatIsNotActiveNeverRuns) {
    CVgsDrawWorld world;
    CRecordingDevice recorder(world.Device());
    EXPECT_TRUE(RecordedFrame(world, GlowScene("0", 4, 128, 128), recorder).empty());
    EXPECT_TRUE(recorder.CallsStartingWith("StretchRect").empty());
    EXPECT_TRUE(recorder.CallsStartingWith("SetRenderTarget").empty());
}

TEST(VGSBloomTest, AFailingTargetChangeGivesTheFrameBack) {
    // Every target change of the pass, failing in turn.
    for (int nth = 1; nth <= 6; ++nth) {
        SCOPED_TRACE(nth);
        CVgsDrawWorld world;
        CRecordingDevice recorder(world.Device());
        ASSERT_EQ(world.Load(GlowScene("1", 2, 128, 0), &recorder), S_OK);
        world.UseBloom();
        recorder.FailCall("SetRenderTarget", nth, D3DERR_INVALIDCALL);
        HRESULT hr = S_OK;
        world.Frame(true, 0xFF000000, &hr);
        EXPECT_EQ(hr, D3DERR_INVALIDCALL);
        IDirect3DSurface9* target = nullptr;
        ASSERT_EQ(world.Device()->GetRenderTarget(0, &target), S_OK);
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        target->Release();
        EXPECT_EQ(desc.Width, 800u);
        EXPECT_EQ(desc.Height, 600u);
        D3DVIEWPORT9 viewport{};
        ASSERT_EQ(world.Device()->GetViewport(&viewport), S_OK);
        EXPECT_EQ(viewport.Width, 800u);
        EXPECT_EQ(viewport.Height, 600u);
        // The next frame reaches the screen.
        world.scene.m_Blooms.elements[0]->m_Flags = 0;
        EXPECT_TRUE(RgbNear(PixelAt(world.Frame(), 400, 300), 0xFFFFFF));
    }
}

TEST(VGSBloomTest, AMultisampledFrameGoesThroughTheSharedScreenTexture) {
    CVgsDrawWorld world(D3DMULTISAMPLE_4_SAMPLES);
    CRecordingDevice recorder(world.Device());
    // Without the shared texture the scene draws no bloom at all.
    ASSERT_EQ(world.Load(GlowScene("1", 2, 255, 0), &recorder), S_OK);
    world.UseBloom();
    recorder.calls.clear();
    const auto plain = world.Frame();
    EXPECT_TRUE(recorder.CallsStartingWith("StretchRect").empty());

    ASSERT_EQ(CreateSharedScreenTexture(&g_Graphics), S_OK);
    world.scene.Clear();
    ASSERT_EQ(world.Load(GlowScene("1", 2, 255, 0), &recorder), S_OK);
    world.UseBloom();
    recorder.calls.clear();
    const auto frame = world.Frame();
    EXPECT_EQ(recorder.CallsStartingWith("StretchRect"),
              (std::vector<std::string>{"StretchRect 800x600 (0,0,800,600) -> 1024x1024 (0,0,800,600) 0",
                                        "StretchRect 1024x1024 (0,0,800,600) -> 256x256 (0,0,256,256) 0"}));
    EXPECT_GT(PixelAt(frame, 250, 300) & 0xFF, (PixelAt(plain, 250, 300) & 0xFF) + 4) << "the glow reaches the frame";
    ReleaseSharedScreenTexture(&g_Graphics);
}

// Bloom targets whose textures were never made (their creation failed at start-up) leave the
// frame as it is without the bloom, instead of failing the scene's draw.
TEST(VGSBloomTest, TargetsNeverMadeLeaveTheFrameUnbloomed) {
    CVgsDrawWorld world;
    ASSERT_EQ(world.Load(GlowScene("1", 2, 255, 0)), S_OK);
    const std::vector<DWORD> plain = world.Frame();
    world.scene.SetBloomTargets(&world.bloom[0], &world.bloom[1]);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(world.Frame(true, 0xFF000000, &hr), plain);
    EXPECT_EQ(hr, S_OK);
}
