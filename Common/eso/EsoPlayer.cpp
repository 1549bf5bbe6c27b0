#include "Common/eso/EsoPlayer.h"

void ShutdownEso() {}
