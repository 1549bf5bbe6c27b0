// Files of the adventure's 3D object for tests: a small scene with its pack and sub-animations,
// as loose entries of "ef.arc" in a data folder.
#pragma once

#include <string>

#include "tests/support/TempDir.h"

namespace TestSupport {

// Background of the scene: pure blue (0xFF0000FF as the screen reads it).
constexpr unsigned OBJECT3D_SCENE_SCREEN = 0xFF0000FF;

// "ef/<name>.vgs" and its pack "ef/<name>.vyk": a blue background, an active camera and one
// textured triangle, so that the pack loads through the job worker.
void WriteObject3DScene(const CTempDir& data, const std::string& name);
// The text as it is, or compiled by the definition compiler.
std::string SubAnimationBytes(const std::string& text, bool compiled);
// "ef/anim/<name>.dta" compiled from the text, or the text as "ef/anim/<name>.def".
void WriteSubAnimation(const CTempDir& data, const std::string& name, const std::string& text, bool compiled);

}  // namespace TestSupport
