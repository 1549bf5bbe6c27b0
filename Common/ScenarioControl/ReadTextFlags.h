// The already-read text flags of the scenarios, kept in the global save: the store that the text
// commands fill, and a second store of the same kind that nothing fills.
#pragma once

#include "Lib/user/BitSwitchDynamic.h"

extern CBitSwitchDynamic g_ReadTextFlags;
extern CBitSwitchDynamic g_ReadTextFlags2;
