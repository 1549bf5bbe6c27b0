/*
 * Checks the fixed-function blend modes against a real Direct3D 9 device by calling their state
 * functions and reading the states back. One table, kModes, pairs each mode's four functions with
 * the values expected on the device, and the first four tests loop over it. The state functions
 * are called directly first, then through the functors that GetBlendFunc returns for an index, so
 * a wrong table entry shows up apart from a wrong function. The last test needs no device, because
 * vertex colours are computed purely from the channel values.
 */
#include "Common/DirectGraphics/Functor/GsBlendFunc.h"

#include <gtest/gtest.h>

#include "Common/DirectGraphics/Functor/GsBlendFunc_Add.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Multi.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Normal.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Sub.h"
#include "tests/support/GfxTestDevice.h"
#include "tests/support/LogCapture.h"

namespace {

using StateFn = HRESULT (*)(IDirect3DDevice9*, DWORD);

// One row of expectations. The four function pointers share a signature, but their DWORD differs
// in meaning: the two render-state functions take the alpha reference, the two stage-state
// functions take the texture stage. Rows are initialised by position, so a reordered field must be
// reordered in kModes too.
struct SModeCase {
    const char* name;
    DWORD index;
    StateFn renderStates;
    StateFn renderStatesNoTex;
    StateFn stageStates;
    StateFn stageStatesNoTex;
    DWORD blendEnable, srcBlend, destBlend, blendOp;
    bool keyedReference;  // ALPHAREF follows the reference argument instead of staying 1
};

// With SRCALPHA and ONE, Add yields destination + source * alpha, and REVSUBTRACT turns the same
// factors into destination - source * alpha for Sub. Multi's DESTCOLOR and ZERO yield source *
// destination. AlphaKey switches blending off, yet its factors are still written and therefore
// still checked.
const SModeCase kModes[] = {
    {"Normal", 0, GsBlendFunc::NormalSetRenderStates, GsBlendFunc::NormalSetRenderStatesNoTex,
     GsBlendFunc::NormalSetStageStates, GsBlendFunc::NormalSetStageStatesNoTex, TRUE, D3DBLEND_SRCALPHA,
     D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, false},
    {"Add", 1, GsBlendFunc::AddSetRenderStates, GsBlendFunc::AddSetRenderStatesNoTex,
     GsBlendFunc::AddSetStageStates, GsBlendFunc::AddSetStageStatesNoTex, TRUE, D3DBLEND_SRCALPHA,
     D3DBLEND_ONE, D3DBLENDOP_ADD, false},
    {"Sub", 2, GsBlendFunc::SubSetRenderStates, GsBlendFunc::SubSetRenderStatesNoTex,
     GsBlendFunc::SubSetStageStates, GsBlendFunc::SubSetStageStatesNoTex, TRUE, D3DBLEND_SRCALPHA,
     D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, false},
    {"Multi", 3, GsBlendFunc::MultiSetRenderStates, GsBlendFunc::MultiSetRenderStatesNoTex,
     GsBlendFunc::MultiSetStageStates, GsBlendFunc::MultiSetStageStatesNoTex, TRUE, D3DBLEND_DESTCOLOR,
     D3DBLEND_ZERO, D3DBLENDOP_ADD, false},
    {"AlphaKey", 6, GsBlendFunc::AlphaKeySetRenderStates, GsBlendFunc::AlphaKeySetRenderStatesNoTex,
     GsBlendFunc::AlphaKeySetStageStates, GsBlendFunc::AlphaKeySetStageStatesNoTex, FALSE, D3DBLEND_SRCALPHA,
     D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, true},
};

// The value starts as a marker that matches no expected state, so a failed read also fails the
// caller's comparison instead of passing on a leftover.
DWORD RenderState(IDirect3DDevice9* device, D3DRENDERSTATETYPE state) {
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(device->GetRenderState(state, &value), D3D_OK);
    return value;
}

DWORD StageState(IDirect3DDevice9* device, DWORD stage, D3DTEXTURESTAGESTATETYPE state) {
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(device->GetTextureStageState(stage, state, &value), D3D_OK);
    return value;
}

TEST(BlendFuncTest, EachModeSetsItsRenderStatesTexturedAndUntextured) {
    TestSupport::CGfxTestDevice device;
    for (const SModeCase& mode : kModes) {
        for (StateFn fn : {mode.renderStates, mode.renderStatesNoTex}) {
            SCOPED_TRACE(mode.name);
            // Both states are set to values the mode must change. Otherwise what the previous
            // function left on the device would satisfy the checks below.
            device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
            device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NEVER);
            ASSERT_EQ(fn(device.Device(), 0x1C8), S_OK);
            EXPECT_EQ(RenderState(device.Device(), D3DRS_ALPHABLENDENABLE), mode.blendEnable);
            EXPECT_EQ(RenderState(device.Device(), D3DRS_SRCBLEND), mode.srcBlend);
            EXPECT_EQ(RenderState(device.Device(), D3DRS_DESTBLEND), mode.destBlend);
            EXPECT_EQ(RenderState(device.Device(), D3DRS_BLENDOP), mode.blendOp);
            EXPECT_EQ(RenderState(device.Device(), D3DRS_ALPHATESTENABLE), static_cast<DWORD>(TRUE));
            // Only AlphaKey takes the reference, and only its low byte.
            EXPECT_EQ(RenderState(device.Device(), D3DRS_ALPHAREF), mode.keyedReference ? 0xC8u : 1u);
            // GREATEREQUAL gives the reference its effect: 1 rejects only pixels with alpha 0,
            // while 0xC8 rejects those with alpha below 200.
            EXPECT_EQ(RenderState(device.Device(), D3DRS_ALPHAFUNC), static_cast<DWORD>(D3DCMP_GREATEREQUAL));
        }
    }
}

TEST(BlendFuncTest, EveryModeModulatesWithATextureAndSelectsTheDiffuseWithout) {
    TestSupport::CGfxTestDevice device;
    for (const SModeCase& mode : kModes) {
        SCOPED_TRACE(mode.name);
        // Stage 1 is used rather than 0 to prove that the stage argument is honoured.
        ASSERT_EQ(mode.stageStates(device.Device(), 1), S_OK);
        EXPECT_EQ(StageState(device.Device(), 1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
        EXPECT_EQ(StageState(device.Device(), 1, D3DTSS_COLORARG1), D3DTA_TEXTURE);
        EXPECT_EQ(StageState(device.Device(), 1, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
        EXPECT_EQ(StageState(device.Device(), 1, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
        EXPECT_EQ(StageState(device.Device(), 1, D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
        EXPECT_EQ(StageState(device.Device(), 1, D3DTSS_ALPHAARG2), D3DTA_DIFFUSE);

        // All six values expected here differ from the six above, so each check proves a write by
        // this call. The same holds in reverse when the next mode starts from these states. Stage
        // 0 keeps TEXTURE, the Direct3D default for its first colour argument; a function ignoring
        // its stage would have left DIFFUSE there.
        ASSERT_EQ(mode.stageStatesNoTex(device.Device(), 1), S_OK);
        EXPECT_EQ(StageState(device.Device(), 1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));
        EXPECT_EQ(StageState(device.Device(), 1, D3DTSS_COLORARG1), D3DTA_DIFFUSE);
        EXPECT_EQ(StageState(device.Device(), 1, D3DTSS_COLORARG2), D3DTA_CURRENT);
        EXPECT_EQ(StageState(device.Device(), 1, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
        EXPECT_EQ(StageState(device.Device(), 1, D3DTSS_ALPHAARG1), D3DTA_DIFFUSE);
        EXPECT_EQ(StageState(device.Device(), 1, D3DTSS_ALPHAARG2), D3DTA_CURRENT);
        // Stage 0 was left alone.
        EXPECT_EQ(StageState(device.Device(), 0, D3DTSS_COLORARG1), D3DTA_TEXTURE);
    }
}

TEST(BlendFuncTest, AMissingDeviceIsLoggedAndRefused) {
    for (const SModeCase& mode : kModes) {
        SCOPED_TRACE(mode.name);
        for (StateFn fn :
             {mode.renderStates, mode.renderStatesNoTex, mode.stageStates, mode.stageStatesNoTex}) {
            // A new capture for each call makes every function log its own error; a shared one
            // would let the first record satisfy the rest.
            TestSupport::LogCapture log;
            EXPECT_EQ(fn(nullptr, 0), E_INVALIDARG);
            EXPECT_TRUE(log.HasRecord("error"));
        }
    }
}

// The valid indices are 0 to 3 and 6. The gap at 4 and 5 and the range past the end both give
// null, but only the latter is logged.
TEST(BlendFuncTest, TheTableHoldsFiveModesAndLogsAnIndexBeyondIt) {
    TestSupport::CGfxTestDevice device;
    for (const SModeCase& mode : kModes) {
        SCOPED_TRACE(mode.name);
        GsBlendFunc::IBlendFuncBase* functor = GetBlendFunc(mode.index);
        ASSERT_NE(functor, nullptr);
        // The functor forwards to its mode's functions.
        device->SetRenderState(D3DRS_DESTBLEND, 0);
        ASSERT_EQ(functor->SetRenderStates(device.Device(), 255), S_OK);
        EXPECT_EQ(RenderState(device.Device(), D3DRS_DESTBLEND), mode.destBlend);
        EXPECT_EQ(RenderState(device.Device(), D3DRS_ALPHAREF), mode.keyedReference ? 255u : 1u);
        // Zero is not a D3DBLENDOP value, just as it is not a D3DBLEND value above, so a match can
        // only come from the functor's call.
        device->SetRenderState(D3DRS_BLENDOP, 0);
        ASSERT_EQ(functor->SetRenderStatesNoTex(device.Device(), 255), S_OK);
        EXPECT_EQ(RenderState(device.Device(), D3DRS_BLENDOP), mode.blendOp);
        // The untextured call goes first because MODULATE is the default colour operation of stage
        // 0. In the other order the MODULATE check could pass without any write.
        ASSERT_EQ(functor->SetStageStatesNoTex(device.Device(), 0), S_OK);
        EXPECT_EQ(StageState(device.Device(), 0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));
        ASSERT_EQ(functor->SetStageStates(device.Device(), 0), S_OK);
        EXPECT_EQ(StageState(device.Device(), 0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    }
    {
        // The inner scope ends this capture before the next one begins, which keeps the silent
        // lookups apart from the logged one.
        TestSupport::LogCapture log;
        EXPECT_EQ(GetBlendFunc(4), nullptr);
        EXPECT_EQ(GetBlendFunc(5), nullptr);
        EXPECT_TRUE(log.Records().empty());
    }
    TestSupport::LogCapture log;
    EXPECT_EQ(GetBlendFunc(7), nullptr);
    EXPECT_TRUE(log.HasRecord("error"));
}

TEST(BlendFuncTest, VertexColoursFollowEachModesRule) {
    struct SCase {
        DWORD index;
        DWORD red, green, blue, alpha;
        DWORD expected;
    };
    // Modes 0 to 2 pack the channels as 0xAARRGGBB unchanged. Mode 3 fades towards white, since
    // white leaves the destination as it is when multiplied: at alpha 128 the inverse is 127, so
    // red 0 becomes 127 (0x7F), green 128 becomes 64 + 127 = 191 (0xBF) and blue 255 stays 255.
    // Modes 3 and 6 both yield an opaque alpha.
    const SCase cases[] = {
        {0, 0x12, 0x34, 0x56, 0x80, 0x80123456},
        {1, 0x112, 0x134, 0x156, 0x80, 0x80123456},  // only the low bytes count
        {2, 0xFF, 0, 0, 0, 0x00FF0000},
        {3, 0xFF, 0xFF, 0xFF, 0, 0xFFFFFFFF},    // alpha 0 turns white: the destination stays
        {3, 0, 128, 255, 128, 0xFF7FBFFF},       // lightened by the inverse alpha
        {3, 0x12, 0x34, 0x56, 255, 0xFF123456},  // full alpha: the colour itself
        {6, 0x12, 0x34, 0x56, 10, 0xFF123456},   // the alpha is the reference, not the colour
        {6, 0x12, 0x34, 0x56, 200, 0xFF123456},
    };
    for (const SCase& c : cases) {
        GsBlendFunc::IBlendFuncBase* functor = GetBlendFunc(c.index);
        ASSERT_NE(functor, nullptr);
        DWORD color = 0, noTex = 0;
        EXPECT_EQ(functor->MakeColor(&color, c.red, c.green, c.blue, c.alpha), S_OK);
        EXPECT_EQ(functor->MakeColorNoTex(&noTex, c.red, c.green, c.blue, c.alpha), S_OK);
        EXPECT_EQ(color, c.expected) << c.index << " alpha " << c.alpha;
        EXPECT_EQ(noTex, c.expected) << c.index << " alpha " << c.alpha;
    }
}

}  // namespace
