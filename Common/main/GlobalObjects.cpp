#include "Common/main/GlobalObjects.h"

// Definition order is construction order.
CDeviceInfoList g_DeviceInfoList;
CInputPlus g_InputPlus;
CThreadWorker g_ThreadWorker;
