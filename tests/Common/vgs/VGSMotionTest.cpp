// Motion scripts: the runner hands left-over time on, the ramps ease in closed form, and each
// material and object command changes what its script animates, as one table of cases.
#include <gtest/gtest.h>

#include <functional>

#include "Common/vgs/VGScene.h"
#include "tests/support/VgsKit.h"

namespace {

using TestSupport::CTempDir;

// A quad (vertex 0 at uv 0, 0, opaque white) drawn with material "m"; "material" lines go to
// the material, "object" lines to the placed object "o".
std::string Scene(const std::string& material, const std::string& object) {
    // The material lines follow the flags and the object lines come last because a line belongs to
    // the block above it. Each string passed in therefore brings its own two-space indent and line
    // end, and an empty one leaves its side without a script.
    return "material m\n  flags 0x1B\n" + material +
           "mesh quad\n  subset m\n  shape quad 1 1\nobject o\n  mesh quad\n  position 0 0 0\n" + object;
}

// Reads the live state of the first mesh and first object, which are the only ones Scene() writes.
// It holds a reference, so it must not outlive the scene.
struct SView {
    const CVGScene& scene;
    const CVGSMesh& mesh() const { return *scene.m_Meshes.elements[0]; }
    const CVGSObject& object() const { return *scene.m_Objects.elements[0]; }
    // Vertex 0 starts at uv 0, 0, so its current uv is exactly the distance the script has moved
    // it.
    D3DXVECTOR2 uv() const { return mesh().m_Uv[0][0]; }
    // Alpha is the top byte of the colour and starts at 255; a change of -1 over 1 s has taken 0.4
    // * 255 = 102 from it after 400 ms.
    DWORD alpha() const { return mesh().m_Colors[0] >> 24; }
    // The place of the current command in its script, counted from 0. A material's script runs in
    // the mesh's subset, an object's in the object itself.
    DWORD materialIndex() const { return mesh().m_Subsets[0].runners[0].index; }
    DWORD objectIndex() const { return object().m_Runners[0].index; }
};

std::vector<INT> Every(INT ms, int count) {
    return std::vector<INT>(count, ms);
}

TEST(VGSMotionTest, CommandsOfMaterialsAndObjects) {
    CTempDir dir;
    struct SCase {
        const char* what;
        std::string material;
        std::string object;
        // Milliseconds, one UpdateMotion call for each entry. The split matters: the script that
        // uses no time steps once per call, so {16, 16} gives x = 2.
        std::vector<INT> updates;
        std::function<void(const SView&)> check;
    };
    // Command times are in seconds, step intervals and updates in milliseconds. The wait takes
    // 1000 of 1500 ms and leaves texMove half its second: 0.5 * 0.5 = 0.25. At t = 0.25 the
    // decelerating ramp gives 1 - 0.75 * 0.75 = 0.4375 and the accelerating one 0.25 * 0.25 =
    // 0.0625. A looping move keeps what it has gained: 10 + 10 + 5 = 25 after 2.5 s.
    const SCase cases[] = {
        {"a finished wait hands its time to texMove", "  motion 0 wait 1\n  motion 0 texMove 1 0 0 0.5 0\n", "",
         {1500}, [](const SView& v) { EXPECT_FLOAT_EQ(v.uv().x, 0.25f); }},
        {"texMove of time 0 changes nothing and ends at once", "  motion 0 texMove 0 0 0 0.5 0.5\n  motion 0 wait 1\n",
         "", {16},
         [](const SView& v) {
             EXPECT_EQ(v.uv().x, 0.0f);
             EXPECT_EQ(v.uv().y, 0.0f);
             // Index 1 shows that the wait was reached within the same 16 ms update.
             EXPECT_EQ(v.materialIndex(), 1u);
         }},
        {"decelerating texMove after a quarter", "  motion 0 texMove 1 2 0 1 0\n", "", {250},
         [](const SView& v) { EXPECT_NEAR(v.uv().x, 0.4375f, 1e-5f); }},
        {"accelerating texMove after a quarter", "  motion 0 texMove 1 1 0 1 0\n", "", {250},
         [](const SView& v) { EXPECT_NEAR(v.uv().x, 0.0625f, 1e-5f); }},
        {"AlphaChange part of the way", "  motion 0 AlphaChange 1 0 0 -1\n", "", {400},
         [](const SView& v) { EXPECT_EQ(v.alpha(), 255u - 102u); }},
        {"AlphaChange -1 stops at 0", "  motion 0 AlphaChange 1 0 0 -1\n", "", Every(400, 6),
         [](const SView& v) { EXPECT_EQ(v.alpha(), 0u); }},
        {"texStepEx row first, three steps", "  motion 0 texStepEx 1 100 0 0.25 0.5\n", "", Every(100, 3),
         [](const SView& v) {
             EXPECT_FLOAT_EQ(v.uv().x, 0.75f);
             EXPECT_FLOAT_EQ(v.uv().y, 0.0f);
         }},
        {"texStepEx row first, the fourth step adds the row", "  motion 0 texStepEx 1 100 0 0.25 0.5\n", "",
         Every(100, 4),
         [](const SView& v) {
             // The fourth step carries x on to 1.0 instead of back to 0, and only then is the row
             // height of 0.5 added to y.
             EXPECT_FLOAT_EQ(v.uv().x, 1.0f);
             EXPECT_FLOAT_EQ(v.uv().y, 0.5f);
         }},
        {"a first update of 0 ms moves nothing", "", "  motion 0 move 1 0 0 10\n", {0},
         [](const SView& v) { EXPECT_EQ(v.object().m_AddPosition.x, 0.0f); }},
        {"move looping 2.5 s in one update", "", "  motion 0 move 1 0 0 10\n", {2500},
         [](const SView& v) { EXPECT_FLOAT_EQ(v.object().m_AddPosition.x, 25.0f); }},
        {"move looping 2.5 s by frames", "", "  motion 0 move 1 0 0 10\n", Every(100, 25),
         [](const SView& v) { EXPECT_NEAR(v.object().m_AddPosition.x, 25.0f, 1e-4f); }},
        {"recoverPos every second", "", "  motion 0 move 1 0 0 10\n  motion 0 recoverPos 0\n", Every(100, 15),
         [](const SView& v) {
             // Read through the matrix, so the check covers where the object ends up. The first
             // second moves it 10 and recoverPos takes that back; the next half second gives 5.
             D3DXMATRIX m;
             v.object().GetMatrix(&m);
             EXPECT_NEAR(m._41, 5.0f, 1e-4f);
         }},
        {"moveStep before its first step", "", "  motion 0 moveStep 1 300 0 1\n  motion 0 wait 1\n", Every(100, 2),
         [](const SView& v) { EXPECT_EQ(v.object().m_AddPosition.x, 0.0f); }},
        {"moveStep at 300 ms", "", "  motion 0 moveStep 1 300 0 1\n  motion 0 wait 1\n", Every(100, 3),
         [](const SView& v) { EXPECT_EQ(v.object().m_AddPosition.x, 1.0f); }},
        {"moveStep at 900 ms", "", "  motion 0 moveStep 1 300 0 1\n  motion 0 wait 1\n", Every(100, 9),
         [](const SView& v) {
             // Steps fall at 300, 600 and 900 ms, while the command itself lasts until 1000 ms.
             EXPECT_EQ(v.object().m_AddPosition.x, 3.0f);
             EXPECT_EQ(v.objectIndex(), 0u);
         }},
        {"moveStep hands over at 1000 ms", "", "  motion 0 moveStep 1 300 0 1\n  motion 0 wait 1\n", Every(100, 10),
         [](const SView& v) {
             // The last 100 ms are shorter than an interval and add no step, but they use up the
             // command's second.
             EXPECT_EQ(v.object().m_AddPosition.x, 3.0f);
             EXPECT_EQ(v.objectIndex(), 1u);
         }},
        {"rotate 90 about y from 30", "",
         "  motion 0 rotate 0 0 0 0 30\n  motion 0 rotate 1 0 0 0 90\n  motion 0 wait 10\n", {0, 1000},
         [](const SView& v) { EXPECT_FLOAT_EQ(v.object().m_AddRotation.y, 120.0f); }},
        {"rotate of time 0 turns at once", "",
         "  motion 0 rotate 0 0 0 0 30\n  motion 0 rotate 0 0 0 0 90\n  motion 0 wait 10\n", {16},
         [](const SView& v) { EXPECT_FLOAT_EQ(v.object().m_AddRotation.y, 120.0f); }},
        {"move and scale of time 0 do nothing", "",
         "  motion 0 move 0 0 0 10\n  motion 0 scale 0 0 0 2\n  motion 0 wait 10\n", {16},
         [](const SView& v) {
             EXPECT_EQ(v.object().m_AddPosition.x, 0.0f);
             EXPECT_EQ(v.object().m_AddScale.x, 0.0f);
             // Both commands were passed, not stuck on. This differs from rotate, which applies
             // its whole angle when its time is 0.
             EXPECT_EQ(v.objectIndex(), 2u);
         }},
        {"a script that uses no time runs once through an update", "", "  motion 0 moveStep 0 0 0 1\n", {16, 16},
         [](const SView& v) { EXPECT_EQ(v.object().m_AddPosition.x, 2.0f); }},
        {"moves of two scripts add up", "", "  motion 0 move 1 0 0 10\n  motion 1 move 1 0 0 0 5\n", {500},
         [](const SView& v) {
             // Half a second of each script: 10 * 0.5 on x and 5 * 0.5 on y, with neither
             // overwriting the other.
             EXPECT_FLOAT_EQ(v.object().m_AddPosition.x, 5.0f);
             EXPECT_FLOAT_EQ(v.object().m_AddPosition.y, 2.5f);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case, since motion adds up in the mesh and the object.
        CVGScene scene;
        ASSERT_EQ(TestSupport::ParseVgsBytes(dir, TestSupport::VgsBytes(Scene(c.material, c.object)), &scene), S_OK);
        for (INT ms : c.updates) ASSERT_EQ(scene.UpdateMotion(ms), S_OK);
        c.check(SView{scene});
    }
}

// Two subsets with different scripts share vertex 1, which must receive both movements, while
// vertices 0 and 2 follow only their own subset.
TEST(VGSMotionTest, SharedVerticesFollowEverySubsetThatUsesThem) {
    CTempDir dir;
    CVGScene scene;
    ASSERT_EQ(TestSupport::ParseVgsBytes(dir, TestSupport::VgsBytes(R"(
material left
  flags 0x1B
  motion 0 texMove 1 0 0 1 0
material right
  flags 0x1B
  motion 0 texMove 1 0 0 0 1
mesh strip
  vertex 0 0 0  0 0 -1  0xFFFFFFFF  0 0
  vertex 1 0 0  0 0 -1  0xFFFFFFFF  0 0
  vertex 2 0 0  0 0 -1  0xFFFFFFFF  0 0
  subset left
  triangle 0 1 1
  subset right
  triangle 1 2 2
)"),
                                         &scene),
              S_OK);
    ASSERT_EQ(scene.UpdateMotion(500), S_OK);
    const CVGSMesh& mesh = *scene.m_Meshes.elements[0];
    EXPECT_FLOAT_EQ(mesh.m_Uv[0][0].x, 0.5f);
    EXPECT_FLOAT_EQ(mesh.m_Uv[0][0].y, 0.0f);
    // Triangle 0 1 1 names this vertex twice, yet it moves once per subset: 0.5 on each axis after
    // half a second, not 1.0.
    EXPECT_FLOAT_EQ(mesh.m_Uv[0][1].x, 0.5f);
    EXPECT_FLOAT_EQ(mesh.m_Uv[0][1].y, 0.5f);
    EXPECT_FLOAT_EQ(mesh.m_Uv[0][2].x, 0.0f);
    EXPECT_FLOAT_EQ(mesh.m_Uv[0][2].y, 0.5f);
    // Only the uv set that the scripts moved is marked as changed.
    EXPECT_NE(mesh.m_Flags & VGS_MESH_UV0_CHANGED, 0u);
    EXPECT_EQ(mesh.m_Flags & VGS_MESH_UV1_CHANGED, 0u);
}

TEST(VGSMotionTest, Bit24TurnsAboutYFirst) {
    struct SCase {
        DWORD flags;
        // With x first, +z turns to -y, which the turn about y leaves alone. With y first, +z
        // turns to +x, which the turn about x leaves alone. So each result shows the order by
        // itself.
        D3DXVECTOR3 expected;  // where +z goes with x 90 and y 90
    } cases[] = {{VGS_ACTIVE, {0, -1, 0}}, {VGS_ACTIVE | VGS_OBJECT_ROTATE_Y_FIRST, {1, 0, 0}}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flags);
        CVGSObject object;
        object.m_Flags = c.flags;
        // Angles are in degrees.
        object.m_CurRotation = {90, 90, 0};
        D3DXMATRIX m;
        object.GetMatrix(&m);
        const D3DXVECTOR3 in(0, 0, 1);
        D3DXVECTOR3 out;
        D3DXVec3TransformNormal(&out, &in, &m);
        // The tolerance is needed because the cosine of 90 degrees does not come out as exactly 0
        // in floats.
        EXPECT_NEAR(out.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-5f);
    }
}

}  // namespace
