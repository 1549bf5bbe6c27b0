// The status window's screens as the tests stand them in: a bare task in the frame's slot.
#pragma once

#include "Common/TaskSystem/TaskInfo.h"
#include "Game/StatusWindow/StatusWindow.h"

namespace TestSupport {

// A task under the frame in the frame's slot, moving by `move`, with no work of its own.
HRESULT StartBareStatusScreen(const StatusWindow::SStatusScreenStart& s, TaskFunc move);

}  // namespace TestSupport
