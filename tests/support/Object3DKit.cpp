#include "tests/support/Object3DKit.h"

#include <gtest/gtest.h>

#include "tests/support/VgsKit.h"
#include "tests/support/VykKit.h"
#include "tools/lib/DtfaWriter.h"

namespace TestSupport {

namespace {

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
    data.Write("ef/anim/" + name + (compiled ? ".dta" : ".def"), SubAnimationBytes(text, compiled));
}

}  // namespace TestSupport
