#include "Common/eso/EsoPlayer.h"

#include "Common/eso/EsoTexture.h"

void ShutdownEso() {
    EsoFreeTextures();
}
