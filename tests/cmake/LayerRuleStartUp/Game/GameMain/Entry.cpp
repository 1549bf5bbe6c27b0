// Allowed: the entry point.
#include "Common/main/Loop.h"
