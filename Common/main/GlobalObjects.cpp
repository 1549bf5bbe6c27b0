#include "Common/main/GlobalObjects.h"

// Definition order is construction order.
CDeviceInfoList g_DeviceInfoList;
CInputPlus g_InputPlus;
CBitSwitchDynamic g_ReadTextFlags;
CBitSwitchDynamic g_ReadTextFlags2;
CScenarioVariableNameList g_GlobalVariableNames;
CScenarioVariableNameList g_LocalVariableNames;
CScenarioVariable g_GlobalVariables;
CThreadWorker g_ThreadWorker;
