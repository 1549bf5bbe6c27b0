// The display devices for the environment log, as SDL's video subsystem reports them (started
// for the question and stopped after it). Nothing is probed beyond what SDL already knows.
#pragma once

#include <string>
#include <vector>

#include "Platform/win/WinError.h"

namespace Platform {
// Appends one entry per display: "<driver>: <display name>", a tab, and the desktop mode
// "<w>x<h> <bits> bit <hz> Hz". E_FAIL when the video subsystem cannot start (no display).
HRESULT QueryDisplayDevices(std::vector<std::u16string>* list);
}  // namespace Platform
