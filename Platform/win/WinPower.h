// Power management in the Win32 shape: the execution state the program asks for, and the
// numbers of WM_POWERBROADCAST. Suspend and resume are not reported here: no WM_POWERBROADCAST
// is ever sent, so the program cannot refuse a suspend.
#pragma once

#include "Platform/win/WinTypes.h"

using EXECUTION_STATE = DWORD;
constexpr EXECUTION_STATE ES_SYSTEM_REQUIRED = 0x00000001;
constexpr EXECUTION_STATE ES_DISPLAY_REQUIRED = 0x00000002;
constexpr EXECUTION_STATE ES_CONTINUOUS = 0x80000000u;

// Recorded (Platform::ExecutionStateCalls), not applied: SDL keeps the screen saver off while
// the window exists. With ES_CONTINUOUS the flags become the program's state. Answers the
// previous state.
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags);

constexpr WPARAM PBT_APMQUERYSUSPEND = 0x0000;
constexpr WPARAM PBT_APMQUERYSTANDBY = 0x0001;
constexpr WPARAM PBT_APMSUSPEND = 0x0004;
constexpr WPARAM PBT_APMSTANDBY = 0x0005;
constexpr WPARAM PBT_APMRESUMECRITICAL = 0x0006;
constexpr WPARAM PBT_APMRESUMESUSPEND = 0x0007;
constexpr WPARAM PBT_APMRESUMESTANDBY = 0x0008;
constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;
