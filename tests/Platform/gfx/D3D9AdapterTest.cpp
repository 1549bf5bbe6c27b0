/*
 * Pins down what the Direct3D 9 object answers before a device exists: capabilities, display
 * modes, format and multisample checks, and creation with a wrong SDK version. The fixture creates
 * one interface per test, and the tests put their questions to it without sharing state. Refusals
 * are compared with exact codes: D3DERR_NOTAVAILABLE for a device type or format that is not
 * offered, D3DERR_INVALIDCALL for an adapter or mode index out of range.
 */
#include <gtest/gtest.h>

#include "Platform/gfx/D3D9.h"
#include "tests/support/GfxTestDevice.h"

namespace {

using TestSupport::CComRef;

class D3D9AdapterTest : public ::testing::Test {
protected:
    // m_d3d is filled when gtest constructs the fixture, which comes before SetUp. A failed ASSERT
    // in SetUp makes gtest skip the test body, so the tests may use the pointer without checking
    // it.
    void SetUp() override { ASSERT_TRUE(m_d3d) << "Direct3DCreate9 failed"; }
    CComRef<IDirect3D9> m_d3d{Direct3DCreate9(D3D_SDK_VERSION)};
};

TEST_F(D3D9AdapterTest, HalCapsPassTheBootCheckAndRefIsRefused) {
    D3DCAPS9 caps;
    ASSERT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP);
    EXPECT_GE(caps.MaxTextureWidth, 1024u);
    EXPECT_GE(caps.MaxTextureHeight, 1024u);
    EXPECT_GE(caps.MaxStreams, 1u);
    EXPECT_GE(caps.MaxStreamStride, 128u);
    EXPECT_GE(caps.NumSimultaneousRTs, 1u);
    EXPECT_GE(caps.MaxTextureBlendStages, 2u);
    EXPECT_TRUE(caps.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP);
    // All four bits must be set, so the masked value is compared with the whole mask; a mere
    // non-zero test would pass with one filter alone.
    const DWORD pointAndLinear = D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFPOINT |
                                 D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFLINEAR;
    EXPECT_EQ(caps.TextureFilterCaps & pointAndLinear, pointAndLinear);

    EXPECT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    CComRef<IDirect3DDevice9> device;
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                  device.Out()),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->GetAdapterCount(), 1u);
}

TEST_F(D3D9AdapterTest, ModesAre800x600AndTheDesktopInX8R8G8B8) {
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(m_d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    const UINT count = m_d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    // An empty list would let the loop pass without checking a mode.
    ASSERT_GE(count, 1u);
    bool has800 = false, hasDesktop = false;
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode;
        ASSERT_EQ(m_d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
        EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
        has800 |= mode.Width == 800 && mode.Height == 600;
        hasDesktop |= mode.Width == desktop.Width && mode.Height == desktop.Height;
    }
    EXPECT_TRUE(has800);
    EXPECT_TRUE(hasDesktop);
    D3DDISPLAYMODE mode;
    // Valid indices run from 0 to count - 1, so count itself is the first one out of range.
    EXPECT_EQ(m_d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u);
    EXPECT_EQ(m_d3d->GetAdapterModeCount(0, D3DFMT_X1R5G5B5), 0u);
}

TEST_F(D3D9AdapterTest, FormatChecks) {
    for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}) {
        EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f),
                  D3D_OK);
        EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                           D3DRTYPE_TEXTURE, f),
                  D3D_OK);
    }
    EXPECT_EQ(
        m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5),
        D3DERR_NOTAVAILABLE);
    EXPECT_EQ(
        m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
        D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_d3d->CheckDeviceFormatConversion(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8),
              D3D_OK);
    // D3DFMT_UNKNOWN as back buffer format is allowed in windowed mode, where it stands for the
    // current display format; the full-screen call names its format.
    EXPECT_EQ(m_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, TRUE), D3D_OK);
    EXPECT_EQ(m_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3D_OK);

    // Multisample types: none always, then a run from 2 up to what OpenGL offers, nothing above.
    for (BOOL windowed : {TRUE, FALSE}) {
        EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, windowed,
                                                    D3DMULTISAMPLE_NONE, nullptr),
                  D3D_OK);
    }
    bool refused = false;
    for (DWORD type = 2; type <= 16; ++type) {
        HRESULT hr = m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D16, TRUE,
                                                       static_cast<D3DMULTISAMPLE_TYPE>(type), nullptr);
        // The first refusal sets the flag after its own check, so the rule binds from the next
        // type on. If 2 to 4 pass and 5 is refused, 6 to 16 must each give D3DERR_NOTAVAILABLE.
        if (refused) {
            EXPECT_EQ(hr, D3DERR_NOTAVAILABLE) << type;
        }
        refused |= hr != D3D_OK;
    }
    // 17 lies one above D3DMULTISAMPLE_16_SAMPLES, the highest type.
    EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                static_cast<D3DMULTISAMPLE_TYPE>(17), nullptr),
              D3DERR_NOTAVAILABLE);
}

TEST(D3D9CreateTest, WrongSdkVersionGivesNull) {
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
}

}  // namespace
