#include "Common/SaveControl/PlayTimeFlag.h"

BYTE PlayTimeCounting = 0;
