// The scene command tests' builder: an adventure world (AdventureKit) whose data folder holds
// background and bust-up pictures of known colours, sizes and origins, with a new game that runs
// the test's "main2" script. Marker variables g1.. tell how far the script came.
#pragma once

#include <string>

#include "Common/AdvObject/AdvObject.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/ImageKit.h"

namespace TestSupport {

// Background pictures (numbered from 1 as scripts do): 1 blue, 2 green, both 800 x 600.
constexpr DWORD SCENE_BG_BLUE = 0x2040C0;
constexpr DWORD SCENE_BG_GREEN = 0x30A040;
// Bust-up pictures: 1 red 100 x 200 standing on (50, 190); 2 yellow 120 x 180 on (60, 170); 3 is
// 1100 x 10 (too large); 4 has no origin.
constexpr DWORD SCENE_BU_RED = 0xD02020;
constexpr DWORD SCENE_BU_YELLOW = 0xE0D020;

// An opaque PNG of one colour (0xRRGGBB).
Bytes SolidPicture(DWORD width, DWORD height, DWORD rgb);

class CAdvSceneWorld {
public:
    CAdvSceneWorld();

    // "main2" from the source, a new game started and run until the adventure runs.
    bool Run(const std::string& source);
    // Frames until the marker variable holds the value: the scene's pictures load on the job
    // worker, so the wait is bounded by wall time, not frames.
    bool RunUntil(const char16_t* marker, DWORD value);
    // The same within a number of frames, for a step the game's frames time once all is loaded.
    bool RunUntil(const char16_t* marker, DWORD value, int frames);
    DWORD Marker(const char16_t* name) const { return *world.Variable(name); }
    AdvObject::CObject* Bg(DWORD number) const;
    AdvObject::CObject* Bustup(DWORD number) const;
    CTaskInfo*& TransitionSlot() const;
    bool Logged(const std::string& fragment) const { return world.CountLog(fragment) > 0; }

    CAdvWorld world;
};

}  // namespace TestSupport
