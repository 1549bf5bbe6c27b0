// Allowed: the start-up reaches the main loop.
#pragma once
#include "Common/main/Loop.h"
