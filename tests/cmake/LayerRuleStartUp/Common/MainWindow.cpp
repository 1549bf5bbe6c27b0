// Allowed: the window itself.
#include "Common/Initial/Boot.h"
#include "Common/MainWindow.h"
