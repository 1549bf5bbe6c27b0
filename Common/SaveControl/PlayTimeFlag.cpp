/*
 * Defines the shared play-time flag, which starts as not counting.
 */
#include "Common/SaveControl/PlayTimeFlag.h"

BYTE g_PlayTimeCounting = 0;
