#include "Lib/user/Mixer.h"

constinit CMixerHandy g_MixerHandy;
