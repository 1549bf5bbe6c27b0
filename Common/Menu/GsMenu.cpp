#include "Common/Menu/GsMenu.h"

namespace GsMenu {

void ReleaseMenuTexture() {}

}  // namespace GsMenu
