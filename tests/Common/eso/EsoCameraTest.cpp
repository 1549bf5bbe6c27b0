// The eso camera: its defaults, zoom, shake, mirroring, the cases without a direction, presets
// filled from a part's camera commands, and the camera choice by the running sums of the modes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Common/eso/EsoCamera.h"
#include "Platform/win/Random.h"
#include "tests/support/EsoKit.h"
#include "tests/support/LogLines.h"

namespace {

void ExpectVector(const D3DXVECTOR3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-3);
    EXPECT_NEAR(v.y, y, 1e-3);
    EXPECT_NEAR(v.z, z, 1e-3);
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(EsoCameraTest, ResetLooksFromMinus750AtTheOriginAndZoom2HalvesTheDistance) {
    CEsoCamera camera;
    camera.SetEye(120, 80, -500);
    camera.Reset();
    camera.Update();
    ExpectVector(camera.m_ComputedEye, 0, 0, -750);
    ExpectVector(camera.m_ComputedTarget, 0, 0, 0);
    ExpectVector(camera.m_ComputedUp, 0, 1, 0);

    camera.SetEye(100, 200, -600);
    camera.SetLookOffset(10, 0, 0);
    camera.Update();
    const D3DXVECTOR3 look{10, 0, 0};
    const float far = Distance(camera.m_ComputedEye, look);
    camera.SetZoom(2);
    EXPECT_FLOAT_EQ(camera.GetZoom(), 2);
    camera.Update();
    EXPECT_NEAR(Distance(camera.m_ComputedEye, look), far / 2, 1e-2);
}

TEST(EsoCameraTest, MirroringNegatesTheEyesXAndNoDirectionKeepsTheLastResult) {
    CEsoCamera camera;
    camera.SetEye(100, 50, -700);
    camera.Update();
    const D3DXVECTOR3 eye = camera.m_ComputedEye;
    camera.m_Mirrored = true;
    camera.Update();
    ExpectVector(camera.m_ComputedEye, -eye.x, eye.y, eye.z);

    // An eye on its target, or a distance of 0, has no direction: the last result stays.
    const D3DXVECTOR3 kept = camera.m_ComputedEye;
    camera.SetEye(0, 0, 0);
    camera.Update();
    ExpectVector(camera.m_ComputedEye, kept.x, kept.y, kept.z);
    camera.SetEye(0, 0, -750);
    camera.SetZoom(0);
    camera.Update();
    ExpectVector(camera.m_ComputedEye, kept.x, kept.y, kept.z);
}

TEST(EsoCameraTest, ShakesStayInTheirRangeAndAnInterval0CountsAs1) {
    CEsoCamera camera;
    camera.SetShake(2, 0, 0, 0, 0, 0, 0, 0, 10);  // amplitude 0 on every axis
    for (int i = 0; i < 10; ++i) {
        camera.UpdateShake();
        ExpectVector(camera.m_ShakeOffset, 0, 0, 0);
    }
    camera.SetShake(0, 5, 10, 0, 0, 3, 6, 0, 20);
    bool moved = false;
    for (int i = 0; i < 19; ++i) {
        camera.UpdateShake();
        EXPECT_GE(camera.m_ShakeOffset.x, -5);
        EXPECT_LE(camera.m_ShakeOffset.x, 4);
        EXPECT_EQ(camera.m_ShakeOffset.y, 0);
        EXPECT_GE(camera.m_ShakeOffset.z, -3);
        EXPECT_LE(camera.m_ShakeOffset.z, 2);
        moved = moved || camera.m_ShakeOffset.x != 0;
    }
    EXPECT_TRUE(moved);
    camera.UpdateShake();  // the last frame of the shake puts the offsets back
    ExpectVector(camera.m_ShakeOffset, 0, 0, 0);
}

TEST(EsoCameraTest, PresetsAreFilledFromAPartsCameraCommands) {
    TestSupport::CTempDir dir;
    CEsoFileImage image;
    const std::string source = TestSupport::EsoPart(
        2,
        "0 0 0 object 0 0 0 0 0 0 0 4 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"
        "1 0 0 object 0 0 0 0 0 0 0 4 0 \"\" 0 1 1 1 1 0 -1 3 40\n"
        "0 0 1 target 500 200 10 0 0 0 0 0 0 0 0\n"
        "1 0 1 eye 400 300 -900 0 0 0 0 0 0 0 0\n"
        "1 0 1 zoom 1500 0 0 0 0 0 0\n"
        "1 0 1 17 30 0 0 0 0 0 0\n"
        "1 0 1 18 1 2 3 0 0 0 0 0 0 0 0\n"
        "5 0 1 eye 0 0 0 0 0 0 0 0 0 0 0\n");  // no camera on layer 5
    ASSERT_EQ(TestSupport::ReadEsoSource(dir, source, &image, u"p"), ESO_OK);
    TestSupport::LogCapture log;
    CEsoCamera presets[ESO_CAMERA_PRESET_COUNT];
    INT layers[ESO_CAMERA_PRESET_COUNT];
    EXPECT_EQ(EsoBuildCameraPresets(*image.m_pSelected, presets, layers), 2);
    EXPECT_EQ(layers[0], 0);
    EXPECT_EQ(layers[3], 1);
    ExpectVector(presets[0].m_Target, 100, 100, 10);
    ExpectVector(presets[3].m_Eye, 0, 0, -900);
    EXPECT_FLOAT_EQ(presets[3].m_Distance, 1500);
    EXPECT_FLOAT_EQ(presets[3].m_YawOffset, -30);
    ExpectVector(presets[3].m_RotationBase, 1, -2, 3);
    ExpectVector(presets[0].m_Eye, 0, 0, -750);
    EXPECT_EQ(TestSupport::CountLines(log, "error"), 1u);
}

TEST(EsoCameraTest, TheChoiceFollowsTheRunningSumsOfASeededRand) {
    // Three cameras from preset 1: modes 30 and 50 make the sums 30 and 80 for presets 1 and 2.
    const INT modes[ESO_CAMERA_PRESET_COUNT] = {0, 30, 50, 20};
    Platform::srand(12345);
    std::vector<INT> expected;
    for (int draw = 0; draw < 8; ++draw) {
        const INT r = Platform::rand() % 100;
        expected.push_back(r < 30 ? 1 : r < 80 ? 2 : 3);
        expected.push_back(1);  // after a random choice, the first camera's preset
    }
    // With n = 3 + 1 the sums run over presets 1 to 3: 30, 80, 100, so 3 is chosen above 80.
    Platform::srand(12345);
    bool lastRandom = false;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(EsoChooseCamera(&lastRandom, 3, 1, modes), expected[i]) << i;
}

}  // namespace
