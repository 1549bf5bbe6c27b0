#include "Common/main/GlobalObjects.h"

// Definition order is construction order.
CInputPlus g_InputPlus;
CThreadWorker g_ThreadWorker;
