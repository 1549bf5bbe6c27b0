#include "Common/SoundControl/SoundDevice.h"

// The sound buffers are not built yet: nothing is opened, and the program runs without sound.
bool StartSoundDevice(HWND) {
    return true;
}

void ShutdownSoundDevice() {}
