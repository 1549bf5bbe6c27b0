// The battle's drawing as its screens see it: the program's headless device over the sample's
// data folder, with the battle's common pictures of btg.arc loaded through their job and given
// textures (GetBattleTexture), released again at the end, with the quad renderer reset.
#pragma once

#include "tests/support/ImageLoadKit.h"

namespace TestSupport {

// The battle's quad renderer back to white vertex colours, no pivot and depth 0: what a test that
// drew through it leaves for the next, since the renderer is one global object.
void ResetBattleQuadDraw();

class CBattleSampleWorld {
public:
    CBattleSampleWorld();
    ~CBattleSampleWorld();
    CBattleSampleWorld(const CBattleSampleWorld&) = delete;
    CBattleSampleWorld& operator=(const CBattleSampleWorld&) = delete;

    CImageLoadWorld world;
};

}  // namespace TestSupport
