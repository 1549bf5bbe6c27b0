/*
 * Holds the one pointer through which the engine reaches the game.
 */
#include "Common/main/Game.h"

CGame* g_pGame = nullptr;
