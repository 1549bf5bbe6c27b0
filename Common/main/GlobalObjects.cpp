#include "Common/main/GlobalObjects.h"

// Definition order is construction order.
CThreadWorker g_ThreadWorker;
