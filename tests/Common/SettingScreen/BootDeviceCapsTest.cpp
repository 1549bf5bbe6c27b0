/*
 * Checks which graphics device capabilities the game insists on at start and what is logged when
 * one falls short. The tests begin with a description that just passes, or with an empty one, and
 * look at both the verdict and the log lines.
 */
#include "Common/SettingScreen/BootDeviceCaps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"

namespace {

// The limits sit exactly at the required minimum, so lowering one by a single step, such as width
// 1023 or stride 127, is a shortfall.
D3DCAPS9 GoodCaps() {
    D3DCAPS9 caps{};
    caps.DevCaps2 = D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_BLENDOP;
    caps.MaxTextureWidth = 1024;
    caps.MaxTextureHeight = 1024;
    caps.MaxTextureBlendStages = 2;
    caps.MaxStreams = 1;
    caps.MaxStreamStride = 128;
    caps.NumSimultaneousRTs = 1;
    return caps;
}

// Too few texture blend stages or no stretching from textures is logged as an error, yet the
// device is still accepted; the other shortfalls refuse it.
TEST(BootDeviceCapsTest, EachShortfallIsLoggedAndOnlySomeRefuse) {
    struct SCase {
        std::function<void(D3DCAPS9&)> spoil;
        const char* line;
        bool accepted;
    };
    const SCase cases[] = {
        {[](D3DCAPS9&) {}, nullptr, true},
        {[](D3DCAPS9& c) { c.PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE; },
         "no support : D3DPMISCCAPS_BLENDOP", false},
        {[](D3DCAPS9& c) { c.MaxTextureWidth = 1023; }, "no support : MaxTextureWidth 1024", false},
        {[](D3DCAPS9& c) { c.MaxTextureHeight = 512; }, "no support : MaxTextureHeight 1024", false},
        {[](D3DCAPS9& c) { c.MaxStreams = 0; }, "no support : MaxStreams 1", false},
        {[](D3DCAPS9& c) { c.MaxStreamStride = 127; }, "no support : MaxStreamStride 128", false},
        {[](D3DCAPS9& c) { c.NumSimultaneousRTs = 0; }, "no support : NumSimultaneousRTs 1", false},
        {[](D3DCAPS9& c) { c.MaxTextureBlendStages = 1; }, "no support : MaxTextureBlendStages 2", true},
        {[](D3DCAPS9& c) { c.DevCaps2 = 0; }, "no support : D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES", true},
    };
    for (const SCase& c : cases) {
        // A new capture per case keeps the line count to this check alone.
        TestSupport::LogCapture log;
        D3DCAPS9 caps = GoodCaps();
        c.spoil(caps);
        EXPECT_EQ(CheckBootDeviceCaps(&caps, 0), c.accepted) << (c.line ? c.line : "good caps");
        const auto lines = log.Lines();
        if (!c.line) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].level, LOG_ERROR);
        EXPECT_NE(lines[0].text.find(c.line), std::string::npos) << lines[0].text;
    }
}

TEST(BootDeviceCapsTest, EveryShortfallGetsItsLine) {
    TestSupport::LogCapture log;
    const D3DCAPS9 none{};
    EXPECT_FALSE(CheckBootDeviceCaps(&none, 0));
    // The check doesn't stop at the first failure: all eight requirements are reported in one run.
    EXPECT_EQ(log.Lines().size(), 8u);
    EXPECT_FALSE(CheckBootDeviceCaps(nullptr, 0));
}

}  // namespace
