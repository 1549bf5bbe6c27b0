// Broken: a work reads the clock instead of the frame record.
#include "Common/main/FrameTimer.h"
