// Files of the adventure's 3D object for tests: a small scene with its pack and sub-animations,
// as loose entries of "ef.arc" in a data folder.
#pragma once

#include <string>
#include <vector>

#include "Platform/win/WinTypes.h"
#include "tests/support/TempDir.h"

struct IDirect3DDevice9;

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

class CAppRun;

// A camera a script gave the 3D object: an eye and the look-at point set after it.
struct SObject3DCamera {
    float eye[3];
    float lookAt[3];
};
// The cameras of a whole-program run, in the order its log has them ("script : 3D object eye
// (x, y, z)" then "... look-at point (x, y, z)").
std::vector<SObject3DCamera> LoggedObject3DCameras(const CAppRun& app);
// Where a point of the world lies on the 800 x 600 screen through the camera, with a scene
// camera's default projection (the sample's lamp square keeps it), on the device.
POINT Object3DScreenOf(IDirect3DDevice9* device, const SObject3DCamera& camera, float x, float y, float z);

}  // namespace TestSupport
