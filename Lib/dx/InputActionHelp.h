// The label and description of each input action, as the key settings and the control guide
// show them.
#pragma once

#include "Platform/win/WinTypes.h"

struct SInputActionHelp {
    ULONGLONG mask;
    const WCHAR* label;
    const WCHAR* description;
};

// The row of an action mask (0 is "なし"); for a mask without a row, a row whose label and
// description are "unknown".
const SInputActionHelp& FindInputActionHelp(ULONGLONG mask);
