// The status digits of window image 1, which the character and enemy status screens draw their HP
// with: digit d at (305 + 22 d, 616), 22 x 22, advancing 20; plus and minus beside them.
#pragma once

#include "Common/DirectGraphics/DrawSprite.h"

namespace StatusWindow {

// SPRITE_NUMBER_PARTS parts for SpriteAddNumber.
const SSpritePart* StatusDigits();

}  // namespace StatusWindow
