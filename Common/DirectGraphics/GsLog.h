// Failure logging shared by the graphics wrappers: log at the caller's location and pass the
// code on, so a failure is logged and returned in one step.
#pragma once

#include "Lib/app/Log.h"

// Logs the plain "error" text.
inline HRESULT GsLogError(const SSrcLoc* location, HRESULT hr) {
    Log(location, LOG_ERROR, u"error");
    return hr;
}

// Logs the code with its symbolic name.
inline HRESULT GsLogDx(const SSrcLoc* location, HRESULT hr) {
    LogDxError(location, hr);
    return hr;
}
