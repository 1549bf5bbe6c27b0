// The sprite-animation player's shared pools, released when the game releases its data.
// Main thread only.
#pragma once

// Releases the pools and resets their globals. The player is not built yet: nothing is held.
void ShutdownEso();
