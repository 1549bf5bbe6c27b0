/*
 * Tells the main thread from others by comparing thread ids.
 */
#include "Common/Utilitys/MainThread.h"

#include "Platform/win/WinSync.h"

DWORD g_MainThreadId = 0;

bool IsMainThread() {
    return GetCurrentThreadId() == g_MainThreadId;
}
