#include "Common/eso/EsoPlayer.h"

#include "Common/eso/EsoObject.h"
#include "Common/eso/EsoTexture.h"

void ShutdownEso() {
    // Objects first: their video textures go back before the images they were made from.
    EsoFreeObjects();
    EsoFreeTextures();
}
