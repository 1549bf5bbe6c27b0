/*
 * Defines the state words, both zero until other code sets them.
 */
#include "Common/main/AppState.h"

DWORD AppStateFlags = 0;
BYTE QuittingFlag = 0;
