// Broken: a glyph takes the main window.
#include "Common/MainWindow.h"
