/*
 * Runs both motors of the shared pad vibration object with one call.
 */
#include "Common/UserInterface/InputObjects.h"

void VibratePadShort() {
    g_PadVibration.SetMotor(1, 0xFFFF, 500);
    g_PadVibration.SetMotor(0, 0xFFFF, 500);
}
