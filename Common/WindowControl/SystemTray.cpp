#include "Common/WindowControl/SystemTray.h"

void ReleaseSystemTrayResources() {}
