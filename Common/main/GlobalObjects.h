// The engine's global objects, constructed before the entry point in one fixed order (the
// order of their definitions in GlobalObjects.cpp) and destroyed in reverse.
#pragma once

#include "Common/DirectGraphics/DeviceCaps.h"
#include "Lib/app/ThreadWorker.h"
#include "Lib/dx/InputPlus.h"

// The adapters and their modes: the boot settings fill it, the device start reads it.
extern CDeviceInfoList g_DeviceInfoList;
// The one input state of the program.
extern CInputPlus g_InputPlus;
// The one background job worker; other code reaches it through the job wrappers.
extern CThreadWorker g_ThreadWorker;
