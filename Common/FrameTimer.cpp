/*
 * Defines the global frame timer, zeroed at start with no request pending.
 */
#include "Common/FrameTimer.h"

SFrameTimer g_FrameTimer{};
