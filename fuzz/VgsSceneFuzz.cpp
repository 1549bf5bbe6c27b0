// Scene files: parse the bytes as a scene (no device, so no buffers), then do what a user of a
// loaded scene does without drawing: bounds, copy counts, element look-ups, the texture names,
// and the motion scripts over short, long and zero updates.
#include <cstdint>

#include "Common/vgs/VGScene.h"
#include "fuzz/support/FuzzFile.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzSupport::Quiet();
    CFuzzFile file(data, size);
    CVGScene scene;
    if (FAILED(scene.Parse(file.Handle(), static_cast<LONGLONG>(size))) || !scene.IsLoaded()) return 0;
    scene.Prepare();
    scene.SetRepeatCount(2, 0, 3);
    float low = 0, high = 0;
    scene.GetBoundsX(&low, &high);
    scene.GetCamera(-1);
    scene.GetLight(0);
    scene.GetBackGround(-1);
    CVGSNameMap<CVGSTexture> names;
    scene.BindTextures(&names);
    const INT steps[] = {0, 16, 33, 1000, 2500, 60000, 16};
    for (INT ms : steps) scene.UpdateMotion(ms);
    return 0;
}
