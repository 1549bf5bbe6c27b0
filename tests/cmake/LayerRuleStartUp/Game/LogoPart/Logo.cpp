// Broken: a game part reaches the start-up for the input state.
#include "Common/Initial/InputDevices.h"
