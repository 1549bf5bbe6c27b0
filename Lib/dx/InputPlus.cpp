#include "Lib/dx/InputPlus.h"

CInputPlus g_InputPlus;
