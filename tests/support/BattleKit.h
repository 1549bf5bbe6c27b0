// The battle's drawing as its screens see it: the program's headless device over the sample's
// data folder, with the battle's common pictures of btg.arc loaded through their job and given
// textures (GetBattleTexture), released again at the end.
#pragma once

#include "tests/support/ImageLoadKit.h"

namespace TestSupport {

class CBattleSampleWorld {
public:
    CBattleSampleWorld();
    ~CBattleSampleWorld();
    CBattleSampleWorld(const CBattleSampleWorld&) = delete;
    CBattleSampleWorld& operator=(const CBattleSampleWorld&) = delete;

    CImageLoadWorld world;
};

}  // namespace TestSupport
