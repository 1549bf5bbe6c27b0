/*
 * Writes the files of a small 3D scene and its sub-animations into a data folder, and checks
 * afterwards where the script placed the camera. The cameras are recovered from the text of the
 * run's log, and one of them can then be applied to a device to project a world point to a screen
 * position.
 */
#include "tests/support/Object3DKit.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Common/vgs/VGSElements.h"
#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"

#include "tests/support/VgsKit.h"
#include "tests/support/VykKit.h"
#include "tools/lib/DtfaWriter.h"

namespace TestSupport {

namespace {

// The material's texture name has to match the one entry of the pack that WriteObject3DScene puts
// beside the scene.
constexpr const char* kScene = R"(
background sky
  flags 1
  color 0 0 255
camera view
  flags 1
  fov 0.8
  near 1
  far 5000
material skin
  flags 0x1B
  texture0 a.png
mesh tri
  vertex 0 0 0  0 1 0  0xFFFFFFFF  0 0
  vertex 10 0 0  0 1 0  0xFFFFFFFF  1 0
  vertex 0 10 0  0 1 0  0xFFFFFFFF  0 1
  subset skin
  triangle 0 1 2
object o
  mesh tri
)";

}  // namespace

void WriteObject3DScene(const CTempDir& data, const std::string& name) {
    const Tools::Bytes scene = VgsBytes(kScene);
    data.Write("ef/" + name + ".vgs", std::string(scene.begin(), scene.end()));
    EXPECT_FALSE(WriteVyk(data, "ef/" + name + ".vyk", VgsPack({"a.png"})).empty());
}

std::string SubAnimationBytes(const std::string& text, bool compiled) {
    if (!compiled) return text;
    std::vector<BYTE> out;
    std::string error;
    EXPECT_TRUE(Tools::CompileDefinitionText(text, {}, &out, &error)) << error;
    return std::string(out.begin(), out.end());
}

void WriteSubAnimation(const CTempDir& data, const std::string& name, const std::string& text, bool compiled) {
    // The extension follows the same flag as the content, so compiled bytes never land in a .def
    // file or plain text in a .dta file.
    data.Write("ef/anim/" + name + (compiled ? ".dta" : ".def"), SubAnimationBytes(text, compiled));
}

// An eye is only remembered; a camera is added when a look-at point arrives. One eye followed by
// two look-at points therefore gives two cameras with the same eye, and an eye with no look-at
// point after it gives none.
std::vector<SObject3DCamera> LoggedObject3DCameras(const CAppRun& app) {
    std::vector<SObject3DCamera> cameras;
    float eye[3] = {};
    bool hasEye = false;
    for (const auto& record : app.LogRecords()) {
        const std::string text = Platform::Utf16ToUtf8(record.Text());
        const size_t at = text.find("script : 3D object ");
        if (at == std::string::npos) continue;
        int v[3] = {};
        // The result is 3 only when all three numbers were read, so other lines about the 3D
        // object match neither pattern and are passed over. Scanning starts at the found position,
        // whatever text comes before it.
        if (std::sscanf(text.c_str() + at, "script : 3D object eye (%d, %d, %d)", &v[0], &v[1], &v[2]) == 3) {
            for (int i = 0; i < 3; ++i) eye[i] = static_cast<float>(v[i]);
            hasEye = true;
        } else if (std::sscanf(text.c_str() + at, "script : 3D object look-at point (%d, %d, %d)", &v[0], &v[1],
                               &v[2]) == 3) {
            EXPECT_TRUE(hasEye) << "a look-at point before any eye";
            cameras.push_back({{eye[0], eye[1], eye[2]},
                               {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])}});
        }
    }
    return cameras;
}

POINT Object3DScreenOf(IDirect3DDevice9* device, const SObject3DCamera& camera, float x, float y, float z) {
    CVGSCamera view;
    view.SetEye(camera.eye[0], camera.eye[1], camera.eye[2]);
    view.SetTarget(camera.lookAt[0], camera.lookAt[1], camera.lookAt[2]);
    EXPECT_EQ(view.Apply(device), S_OK);
    POINT at{};
    EXPECT_TRUE(view.WorldToScreen(&at, nullptr, nullptr, nullptr, x, y, z, SIZE{800, 600}, nullptr));
    return at;
}

}  // namespace TestSupport
