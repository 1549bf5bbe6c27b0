/*
 * Keeps five switches in file-local globals that start off or zero; each function reads or stores
 * one of them.
 */
#include "Common/SystemOption/UnsavedSettings.h"

namespace {
bool g_multiUser = false;
bool g_configMode = false;
bool g_activated = false;
BYTE g_systemInfPending = 0;
DWORD g_cursorShowLock = 0;
}  // namespace

void SetMultiUser(bool on) {
    g_multiUser = on;
}

bool IsMultiUser() {
    return g_multiUser;
}

// A plain flag, not a count: one SetConfigModeOff lets SaveSystemInf write again.
void SetConfigModeOn() {
    g_configMode = true;
}

void SetConfigModeOff() {
    g_configMode = false;
}

bool IsConfigMode() {
    return g_configMode;
}

void SetActivatedFlag() {
    g_activated = true;
}

void SetSystemInfPendingFlag(BYTE value) {
    g_systemInfPending = value;
}

DWORD GetCursorShowLock() {
    return g_cursorShowLock;
}
