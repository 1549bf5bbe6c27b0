// What the status screens' scroll bars share: the bar's look follows its notifications.
#pragma once

#include "Platform/win/WinTypes.h"

namespace GsUIF {
struct SUIFNotify;
}  // namespace GsUIF

namespace StatusWindow {

// The bar's visual state (0 normal, 1 focused, 2 pressed) and the part under the pointer (-1 none)
// follow the notification; the cursor sound plays as the pointer reaches part 2 (when pressed, only
// from another state than focused) and, with `focusSound`, as the bar takes the focus. True with the
// new position when the bar reports one.
bool FollowStatusScrollBar(const GsUIF::SUIFNotify* notify, bool focusSound, DWORD* state, INT* part, INT* position);

}  // namespace StatusWindow
