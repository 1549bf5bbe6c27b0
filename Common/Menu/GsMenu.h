// The windowless menus' shared base texture, released at shutdown. Main thread only.
#pragma once

namespace GsMenu {

// The menus are not built yet: no texture is held.
void ReleaseMenuTexture();

}  // namespace GsMenu
