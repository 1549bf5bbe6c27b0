// The engine's global objects, constructed before the entry point in one fixed order (the
// order of their definitions in GlobalObjects.cpp) and destroyed in reverse.
#pragma once

#include "Lib/app/ThreadWorker.h"
#include "Lib/dx/InputPlus.h"

// The one input state of the program.
extern CInputPlus g_InputPlus;
// The one background job worker; other code reaches it through the job wrappers.
extern CThreadWorker g_ThreadWorker;
