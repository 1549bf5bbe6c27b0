// The engine's global objects, constructed before the entry point in one fixed order (the
// order of their definitions in GlobalObjects.cpp) and destroyed in reverse.
#pragma once

#include "Common/DirectGraphics/DeviceCaps.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Lib/app/ThreadWorker.h"
#include "Lib/dx/InputPlus.h"
#include "Lib/user/BitSwitchDynamic.h"

// The one device object.
extern CGraphics g_Graphics;
// The adapters and their modes: the boot settings fill it, the device start reads it.
extern CDeviceInfoList g_DeviceInfoList;
// The one input state of the program.
extern CInputPlus g_InputPlus;
// The already-read text flags, and a second store of the same kind that nothing fills; both
// are kept in the global save.
extern CBitSwitchDynamic g_ReadTextFlags;
extern CBitSwitchDynamic g_ReadTextFlags2;
// The names of the global and of the local scenario variables, and the global set.
extern CScenarioVariableNameList g_GlobalVariableNames;
extern CScenarioVariableNameList g_LocalVariableNames;
extern CScenarioVariable g_GlobalVariables;
// The one background job worker; other code reaches it through the job wrappers.
extern CThreadWorker g_ThreadWorker;
