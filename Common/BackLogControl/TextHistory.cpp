#include "Common/BackLogControl/TextHistory.h"

void ClearTextHistory() {}
