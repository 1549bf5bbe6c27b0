/*
 * Supplies a shutdown function with an empty body; calling it changes nothing.
 */
#include "Game/eso/EsoPlayer.h"

void ShutdownEso() {}
