// The main thread: the one thread that runs the message loop, the frames and the task API.
#pragma once

#include "Platform/win/WinTypes.h"

// Recorded by the start-up before any other thread exists.
extern DWORD g_MainThreadId;

// Whether the calling thread is the main thread.
bool IsMainThread();
