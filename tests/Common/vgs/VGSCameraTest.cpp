/*
 * Checks the camera's geometry: the values derived from eye and target, the roll and offset
 * applied to them, and the projection of world points to pixels. The simple getters are read
 * straight from a camera made by CameraAt, while the projection tests first apply the camera to a
 * device, because WorldToScreen works from the matrices built there. The last test compares the
 * projection with a drawn frame.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/GfxDrawKit.h"
#include "tests/support/VgsDrawKit.h"

using namespace TestSupport;

namespace {

CVGSCamera CameraAt(float ex, float ey, float ez) {
    CVGSCamera camera;
    camera.m_Fov = 3.14159265f / 4;
    camera.SetEye(ex, ey, ez);
    camera.SetTarget(0, 0, 0);
    return camera;
}

// The matrices a camera keeps are built when it is applied.
void Build(CVGSCamera* camera) {
    CVgsDrawWorld world;
    ASSERT_EQ(camera->Apply(world.Device()), S_OK);
}

}  // namespace

TEST(VGSCameraTest, DirectionDistanceAndYawFollowEyeAndTarget) {
    CVGSCamera camera = CameraAt(0, 0, -10);
    EXPECT_NEAR(camera.GetYaw(), 360.00049f, 1e-4f);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 10);
    // The eye is at z -10 and the target at 0, so the direction runs from the target to the eye.
    EXPECT_FLOAT_EQ(camera.GetViewDir().z, -1);

    // With the eye on the target there is no direction to normalise; the result has to be a zero
    // vector.
    camera.SetEye(0, 0, 0);
    EXPECT_EQ(camera.GetDistance(), 0);
    EXPECT_EQ(camera.GetViewDir().x, 0);
    EXPECT_EQ(camera.GetViewDir().y, 0);
    EXPECT_EQ(camera.GetViewDir().z, 0);
}

TEST(VGSCameraTest, RollTurnsTheUpVector) {
    CVGSCamera camera = CameraAt(0, 0, -10);
    camera.SetRoll(90);
    const D3DXVECTOR3 up = camera.GetUp();
    EXPECT_NEAR(up.x, 1, 1e-6f);
    EXPECT_NEAR(up.y, 0, 1e-6f);
    EXPECT_EQ(up.z, 0);
}

TEST(VGSCameraTest, TheOffsetMovesEyeAndTargetButNotTheStoredPoints) {
    CVGSCamera camera = CameraAt(1, 2, -10);
    camera.SetOffset(0, 5, 0);
    D3DXVECTOR3 eye, raw, target;
    camera.GetEye(&eye, false);
    camera.GetEye(&raw, true);
    camera.GetTarget(&target, false);
    // The offset of 5 is added to both points: eye 2 + 5 = 7, target 0 + 5 = 5. Their distance
    // therefore stays the same.
    EXPECT_FLOAT_EQ(eye.y, 7);
    EXPECT_FLOAT_EQ(raw.y, 2);
    EXPECT_FLOAT_EQ(target.y, 5);
    EXPECT_FLOAT_EQ(camera.GetDistance(), CameraAt(1, 2, -10).GetDistance());
}

TEST(VGSCameraTest, APointBehindTheEyeIsNotInFrontAndStillProjects) {
    CVGSCamera camera = CameraAt(0, 0, -10);
    Build(&camera);
    POINT screen{};
    bool inFront = true;
    float distance = 0;
    // 10 behind the eye and 1 to the right: the projection mirrors it to the left of the middle.
    EXPECT_TRUE(camera.WorldToScreen(&screen, &inFront, &distance, nullptr, 1, 0, -20, SIZE{800, 600}, nullptr));
    // The sideways ratio is 1 / -10. With a 45 degree view the scale is 2.414, divided by the 4:3
    // aspect 1.81, so x lands 0.181 x 400 = 72 pixels left of 400. The distance is sqrt(101).
    EXPECT_FALSE(inFront);
    EXPECT_NEAR(screen.x, 327, 1);
    EXPECT_EQ(screen.y, 300);
    EXPECT_NEAR(distance, 10.05f, 0.01f);
}

TEST(VGSCameraTest, APointOnTheEyesPlaneHasNoPixel) {
    CVGSCamera camera = CameraAt(0, 0, -10);
    Build(&camera);
    // The outputs start at values other than the expected ones, so the checks show that the call
    // wrote them.
    POINT screen{123, 456};
    float depth = 5;
    bool inFront = false;
    EXPECT_FALSE(camera.WorldToScreen(&screen, &inFront, nullptr, &depth, 5, 0, -10, SIZE{800, 600}, nullptr));
    EXPECT_EQ(screen.x, 0);
    EXPECT_EQ(screen.y, 0);
    EXPECT_EQ(depth, 0);
    EXPECT_TRUE(inFront);
}

TEST(VGSCameraTest, WorldToScreenLandsWhereTheSceneIsDrawn) {
    CVgsDrawWorld world;
    // A small white square centred on (2, 1, 3), seen from a raised, turned camera.
    ASSERT_EQ(world.Load("material m\n  flags 0x91\nmesh dot\n  subset m\n  shape quad 0.4 0.4 at 2 0.8 3\n"
                         "object dot\n  mesh dot\n"),
              S_OK);
    world.camera.SetEye(-3, 4, -9);
    world.camera.SetTarget(1, 0, 2);
    const auto frame = world.Frame();
    // The box starts inside out, so a frame with nothing lit leaves right below left and fails the
    // check below.
    LONG left = 800, right = -1, top = 600, bottom = -1;
    for (LONG y = 0; y < 600; ++y) {
        for (LONG x = 0; x < 800; ++x) {
            if ((PixelAt(frame, x, y) & 0xFFFFFF) == 0) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, left) << "the square is drawn";
    POINT screen{};
    EXPECT_TRUE(world.camera.WorldToScreen(&screen, nullptr, nullptr, nullptr, 2, 1, 3, SIZE{800, 600}, nullptr));
    EXPECT_NEAR(screen.x, (left + right) / 2, 2);
    EXPECT_NEAR(screen.y, (top + bottom) / 2, 2);
}
