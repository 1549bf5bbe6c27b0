#include "Common/SystemOption/SystemInf.h"

constinit CSystemInf g_SystemInf;
