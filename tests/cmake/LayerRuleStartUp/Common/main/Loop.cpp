// Allowed: the main loop reaches the start-up and the window.
#include "Common/Initial/Boot.h"
#include "Common/MainWindow.h"
