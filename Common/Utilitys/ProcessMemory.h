// The process memory report of the log.
#pragma once

#include "Lib/app/Log.h"

// Logs "sysmem : %sB" at report level with the process's resident set in binary units.
void LogProcessMemory(const SSrcLoc* location);
