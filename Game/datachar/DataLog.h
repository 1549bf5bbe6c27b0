// Failure logging of the game data: the code is logged with its symbolic name at the caller's
// location and passed on, so a failure is logged and returned in one step.
#pragma once

#include "Lib/app/Log.h"

inline HRESULT LogDataError(const SSrcLoc* location, HRESULT hr) {
    LogDxError(location, hr);
    return hr;
}
