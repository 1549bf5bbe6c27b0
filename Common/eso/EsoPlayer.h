// The sprite-animation players' shared pools, released when the game releases its data.
// Main thread only.
#pragma once

// Releases the shared texture pool and cache and the object pool, and resets their globals.
void ShutdownEso();
