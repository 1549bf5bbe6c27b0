// The program's device object (g_Graphics) made once per process on the headless device, as the
// device start makes it: a hidden window of its own, windowed 800x600, A8R8G8B8 textures by
// default. The calling thread is the device thread. Traps when the device cannot be made.
#pragma once

class CGraphics;

namespace FuzzSupport {

CGraphics* Graphics();

}  // namespace FuzzSupport
