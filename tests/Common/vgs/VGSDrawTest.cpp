// Drawing scenes: pixels of headless frames by region, and the calls a recording device saw.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/GfxDrawKit.h"
#include "tests/support/RecordingDevice.h"
#include "tests/support/VgsDrawKit.h"

using namespace TestSupport;

namespace {

// A 4 x 4 panel facing the camera, centred on the origin: at the default camera it covers the
// screen from about 255 to 545 across and 155 to 445 down.
std::string PanelScene(const std::string& materialLines, const std::string& color = "0xFF808080",
                       const std::string& objectLines = "", const std::string& elements = "") {
    // The extra elements come before the material, while the object lines follow the panel's mesh
    // line and so belong to the panel object. Text appended to the result starts further elements.
    return elements + "material m\n" + materialLines + "mesh panel\n  subset m\n  shape quad 4 4 at 0 -2 0 color " +
           color + "\nobject panel\n  mesh panel\n" + objectLines;
}

constexpr int kCentreX = 400, kCentreY = 300;

}  // namespace

// The frame's own colour is green and the background's is blue, so the corner tells which of the
// two was left there. The centre is checked as well, because the panel has to be drawn over
// either.
TEST(VGSDrawTest, TheBackgroundClearsOnlyWhenActiveAndAsked) {
    struct SCase {
        const char* background;
        bool clear;
        DWORD corner;
    } cases[] = {
        {"background sky\n  flags 1\n  color 0 0 255\n", true, 0x0000FF},
        {"background sky\n  flags 0\n  color 0 0 255\n", true, 0x00FF00},
        {"background sky\n  flags 1\n  color 0 0 255\n", false, 0x00FF00},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.background);
        CVgsDrawWorld world;
        ASSERT_EQ(world.Load(PanelScene("  flags 0x91\n", "0xFF808080", "", c.background)), S_OK);
        const auto frame = world.Frame(c.clear, 0xFF00FF00);
        EXPECT_TRUE(RgbNear(PixelAt(frame, 10, 10), c.corner));
        EXPECT_TRUE(RgbNear(PixelAt(frame, kCentreX, kCentreY), 0x808080));
    }
}

TEST(VGSDrawTest, OnlyAnActiveLightLightsAndOnlyAnActiveFogFogs) {
    // A light of no colour makes a lit panel black; a fog that ends before the panel makes it red.
    const std::string light = "light dark\n  flags %\n  diffuse 0 0 0 255\n  ambient 0 0 0 255\n";
    const std::string fog = "fog red\n  flags %\n  start 1\n  end 2\n  color 255 0 0 255\n";
    // With no ambient or emissive colour of its own, the material adds nothing to the black light,
    // and the lit panel comes out fully black.
    const std::string dull = "  ambient 0 0 0 255\n  emissive 0 0 0 255\n";
    struct SCase {
        std::string element;
        const char* flags;
        const char* materialFlags;
        DWORD centre;
    } cases[] = {
        {light, "1", "0x10091", 0x000000},
        {light, "0", "0x10091", 0x808080},
        {fog, "1", "0x20091", 0xFF0000},
        {fog, "0", "0x20091", 0x808080},
    };
    for (SCase& c : cases) {
        // The flag has to replace the placeholder before the text is parsed, which is why the
        // table is not const. Each element thus runs once active and once inactive, and the
        // inactive run must show the panel's plain vertex colour.
        c.element.replace(c.element.find('%'), 1, c.flags);
        SCOPED_TRACE(c.element);
        CVgsDrawWorld world;
        ASSERT_EQ(world.Load(PanelScene(std::string("  flags ") + c.materialFlags + "\n" + dull, "0xFF808080", "",
                                        c.element)),
                  S_OK);
        EXPECT_TRUE(RgbNear(PixelAt(world.Frame(), kCentreX, kCentreY), c.centre));
    }
}

TEST(VGSDrawTest, WithoutSolidFillTheMaterialDrawsUntexturedLines) {
    CVgsDrawWorld world;
    CVgsSolidTexture red(world.gfx.Graphics(), 0xFFFF0000);
    // Textured on both stages and in every preset's way, yet not solid.
    ASSERT_EQ(world.Load(PanelScene("  flags 0x87\n  stage 0x204\n  texture0 t.png\n  texture1 t.png\n", "0xFF00FF00")),
              S_OK);
    world.scene.m_Materials.elements[0]->m_pTexture[0] = &red;
    world.scene.m_Materials.elements[0]->m_pTexture[1] = &red;
    const auto frame = world.Frame(true, 0xFF000000);
    // Inside the panel, off its edges and its diagonal, nothing is drawn.
    EXPECT_TRUE(RgbNear(PixelAt(frame, kCentreX + 60, kCentreY - 20), 0x000000));
    // Its left edge is drawn in the vertex colour, untouched by the red texture.
    int lit = 0;
    // The edge lies near x 255, but its exact column is left open: the scan takes in both sides of
    // it and checks whichever pixels are lit. At 40 rows below the centre the diagonal is far from
    // these columns.
    for (int x = 230; x < 290; ++x) {
        const DWORD pixel = PixelAt(frame, x, kCentreY + 40);
        if ((pixel & 0xFFFFFF) == 0) continue;
        ++lit;
        EXPECT_TRUE(RgbNear(pixel, 0x00FF00, 40)) << "x " << x;
    }
    // Without this count the loop would also pass when no line was drawn at all.
    EXPECT_GT(lit, 0);
}

// Stage 0 over a grey frame (64): texture 0 is (a 128, 255, 128, 0), the vertex colour opaque
// (128, 255, 64). Stage 1 goes over preset A0, texture 1 being (a 64, 0, 64, 255).
TEST(VGSDrawTest, StagePresetsGiveTheirColours) {
    // Worked in decimal, A0 is texture 0 times the vertex colour: 255 x 128 / 255 = 128, 128 x 255
    // / 255 = 128 and 0, so 0x808000. A1 blends that over the frame by the texture's alpha of one
    // half: (128 + 64) / 2 = 96 twice and (0 + 64) / 2 = 32, so 0x606020. A2 adds the half
    // instead: 64 + 64 = 128 twice and 0 + 64 = 64. With flags 0x6 both the A1 and A2 bits are
    // set, and A1 wins.
    struct SCase {
        const char* name;
        DWORD flags;
        DWORD stage;
        DWORD expected;
    } cases[] = {
        {"A0", 0x93, 0x0, 0x808000},    {"A1", 0x93, 0x2, 0x606020},   {"A2", 0x93, 0x4, 0x808040},
        {"A3", 0x93, 0x8, 0x202000},    {"A4", 0x93, 0x10, 0x80C060},  {"A5", 0x93, 0x20, 0x204010},
        {"0x6 is A1", 0x93, 0x6, 0x606020},
        {"B0", 0x97, 0x0, 0x0040FF},    {"B1", 0x97, 0x200, 0x607040}, {"B2", 0x97, 0x400, 0x80C0FF},
        {"B3", 0x97, 0x800, 0x002000},  {"B4", 0x97, 0x1000, 0xFFFF40}, {"B5", 0x97, 0x2000, 0x408000},
    };
    // The B rows combine the A0 result (128, 128, 0) with texture 1 (0, 64, 255) or the vertex
    // colour. B1 mixes by texture 1's alpha of a quarter: 96 + 0, 96 + 16 and 0 + 64 give
    // 0x607040. B2 adds the two, giving (128, 192, 255), and B4 adds the vertex colour, where red
    // and green stop at 255.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVgsDrawWorld world;
        CVgsSolidTexture t0(world.gfx.Graphics(), 0x80FF8000);
        CVgsSolidTexture t1(world.gfx.Graphics(), 0x400040FF);
        const std::string material = "  flags " + std::to_string(c.flags) + "\n  stage " + std::to_string(c.stage) +
                                     "\n  texture0 a.png\n  texture1 b.png\n";
        ASSERT_EQ(world.Load(PanelScene(material, "0xFF80FF40")), S_OK);
        world.scene.m_Materials.elements[0]->m_pTexture[0] = &t0;
        world.scene.m_Materials.elements[0]->m_pTexture[1] = &t1;
        EXPECT_TRUE(RgbNear(PixelAt(world.Frame(false, 0xFF404040), kCentreX, kCentreY), c.expected));
        // The textures are locals declared after the world, so they are destroyed before it.
        // Clearing the scene here drops the materials while the textures they point to still
        // exist.
        world.scene.Clear();
    }
}

TEST(VGSDrawTest, AHiddenObjectIsNotDrawnButItsScriptsRun) {
    CVgsDrawWorld world;
    ASSERT_EQ(world.Load(PanelScene("  flags 0x91\n", "0xFFFFFFFF", "  flags 0\n  motion 0 move 1 0 0 3\n")), S_OK);
    EXPECT_TRUE(RgbNear(PixelAt(world.Frame(), kCentreX, kCentreY), 0x000000));
    // The step of 1000 ms covers the script's whole second, so the move has reached its full 3
    // units.
    ASSERT_EQ(world.scene.UpdateMotion(1000), S_OK);
    CVGSObject& panel = *world.scene.m_Objects.elements[0];
    EXPECT_NEAR(panel.m_AddPosition.x, 3.0f, 0.01f);
    // Shown again, it stands where its script took it: 3 to the right, centred near x 617.
    panel.m_Flags |= VGS_ACTIVE;
    // The panel spans about 290 pixels for 4 units, or 72.5 a unit. Moving by 3 puts its centre at
    // 400 + 217 = 617 and its left edge near 472, so x 450, lit at the old place, is now dark.
    const auto frame = world.Frame();
    EXPECT_TRUE(RgbNear(PixelAt(frame, 617, kCentreY), 0xFFFFFF));
    EXPECT_TRUE(RgbNear(PixelAt(frame, 450, kCentreY), 0x000000));
}

TEST(VGSDrawTest, VertexArraysChangedByScriptsReachTheNextDraw) {
    CVgsDrawWorld world;
    // Preset A1 blends by the vertex alpha, which the script halves over a second.
    ASSERT_EQ(world.Load(PanelScene("  flags 0x93\n  stage 0x2\n  motion 0 AlphaChange 1 0 0 -0.5\n", "0xFFFFFFFF")),
              S_OK);
    // This first draw comes before the script changes anything. Vertices kept from it and not
    // renewed would make the second frame white again.
    EXPECT_TRUE(RgbNear(PixelAt(world.Frame(), kCentreX, kCentreY), 0xFFFFFF));
    ASSERT_EQ(world.scene.UpdateMotion(1000), S_OK);
    EXPECT_TRUE(RgbNear(PixelAt(world.Frame(), kCentreX, kCentreY), 0x808080, 3));
}

TEST(VGSDrawTest, EveryDrawSetsTheStatesItUses) {
    CVgsDrawWorld world;
    CVgsSolidTexture t0(world.gfx.Graphics(), 0xFFFF8000);
    ASSERT_EQ(world.Load(PanelScene("  flags 0x10093\n  stage 0x2\n  texture0 a.png\n", "0xFFFFFFFF", "",
                                    "light l\n  flags 1\n  direction 0 0 1\n")),
              S_OK);
    world.scene.m_Materials.elements[0]->m_pTexture[0] = &t0;
    // The reference frame is drawn by the same world and device as the second one, so the states
    // set in between are still in force when that one starts.
    const auto first = world.Frame();
    // What other drawing might leave behind.
    IDirect3DDevice9* device = world.Device();
    // Each state is chosen to spoil the picture if the draw relied on it: the NEVER comparisons
    // reject every pixel, zero blend factors turn colours black, and the second stage gets an
    // operation and a texture of its own.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->LightEnable(0, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NEVER);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTexture(1, t0.GetD3DTexture());
    device->SetFVF(D3DFVF_XYZRHW);
    const auto second = world.Frame();
    EXPECT_TRUE(RgbNear(PixelAt(second, kCentreX, kCentreY), PixelAt(first, kCentreX, kCentreY)));
    EXPECT_TRUE(RgbNear(PixelAt(second, 10, 10), PixelAt(first, 10, 10)));
    // Two black frames would also match each other, so the reference itself must show something.
    EXPECT_FALSE(RgbNear(PixelAt(first, kCentreX, kCentreY), 0x000000, 8)) << "the lit panel shows";
}

TEST(VGSDrawTest, CopiesAlongAnAxisComeOutermostFirstAndTheSceneLast) {
    CVgsDrawWorld world;
    CRecordingDevice recorder(world.Device());
    ASSERT_EQ(world.Load(PanelScene("  flags 0x91\n"), &recorder), S_OK);
    world.scene.Prepare();
    // A count of 3 along x means two copies on either side of the scene, 2 x 2 + 1 = 5 draws in
    // all. A count of 1 adds no copies on the other axes.
    world.scene.SetRepeatCount(3, 1, 1);
    // The calls made while loading and preparing are dropped, so that the lists below hold just
    // this draw.
    recorder.calls.clear();
    ASSERT_EQ(world.camera.Apply(world.Device()), S_OK);
    ASSERT_EQ(world.Device()->BeginScene(), S_OK);
    EXPECT_EQ(world.scene.Draw(false, nullptr), S_OK);
    world.Device()->EndScene();
    // The panel is 4 wide: copies at x = 2, -2, 1 and -1 panels, then the panel itself.
    EXPECT_EQ(recorder.CallsStartingWith("SetTransform 256"),
              (std::vector<std::string>{"SetTransform 256 8 0 0", "SetTransform 256 -8 0 0", "SetTransform 256 4 0 0",
                                        "SetTransform 256 -4 0 0", "SetTransform 256 0 0 0"}));
    // The space at the end of the prefix keeps DrawIndexedPrimitiveUP calls out of the count.
    EXPECT_EQ(recorder.CallsStartingWith("DrawIndexedPrimitive ").size(), 5u);
}

TEST(VGSDrawTest, AMissingMeshOrMaterialEndsTheDraw) {
    struct SCase {
        const char* name;
        std::string source;
        HRESULT expected;
    } cases[] = {
        {"object without a mesh", PanelScene("  flags 0x91\n") + "object lost\n  mesh nowhere\n  order 5\n", E_FAIL},
        {"subset without a material",
         PanelScene("  flags 0x91\n") + "mesh bare\n  subset nothing\n  shape quad 1 1\nobject bare\n  mesh bare\n",
         static_cast<HRESULT>(-1)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVgsDrawWorld world;
        // A name that leads nowhere does not fail the load; it comes up when the draw needs the
        // mesh or material. The two cases end with different codes, so a caller can tell them
        // apart.
        ASSERT_EQ(world.Load(c.source), S_OK);
        HRESULT hr = S_OK;
        world.Frame(false, 0xFF000000, &hr);
        EXPECT_EQ(hr, c.expected);
    }
}
