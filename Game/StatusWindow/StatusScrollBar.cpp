/*
 * Turns one scroll bar notification into changes of the caller's look and position variables. The
 * function keeps nothing itself, so the caller must pass the same variables each time for the
 * sound rules to work.
 */
#include "Game/StatusWindow/StatusScrollBar.h"

#include "Common/SoundControl/SoundBank.h"
#include "Common/UserInterface/GsUIFItem.h"

namespace StatusWindow {

bool FollowStatusScrollBar(const GsUIF::SUIFNotify* notify, bool focusSound, DWORD* state, INT* part, INT* position) {
    switch (notify->code) {
        case GsUIF::UIF_NOTIFY_FOCUS_POINTER:
        case GsUIF::UIF_NOTIFY_FOCUS_KEY:
            *state = 1;
            if (focusSound) PlaySystemSe(SYSTEM_SE_FOCUS);
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_LEAVING:
            *part = -1;
            break;
        case GsUIF::UIF_NOTIFY_PART_OVER:
        case GsUIF::UIF_NOTIFY_PART_PRESSED: {
            const bool pressed = notify->code == GsUIF::UIF_NOTIFY_PART_PRESSED;
            // The notification is the head of a larger record, and its code tells which; the cast
            // holds only under the part codes.
            const INT index = static_cast<INT>(reinterpret_cast<const GsUIF::SUIFPartNotify*>(notify)->index);
            // Must run before the two assignments below, as it compares with the previous state
            // and part. Staying on part 2 is therefore silent.
            if (index == 2 && *part != 2 && (!pressed || *state != 1)) PlaySystemSe(SYSTEM_SE_FOCUS);
            *state = pressed ? 2 : 1;
            *part = index;
            break;
        }
        case GsUIF::UIF_NOTIFY_PART_LEFT_PRESSED:
        case GsUIF::UIF_NOTIFY_PART_LEFT:
            *part = -1;
            *state = 0;
            break;
        case GsUIF::UIF_NOTIFY_LEFT_PRESSED:
        case GsUIF::UIF_NOTIFY_FOCUS_LOST:
            *state = 0;
            break;
        case GsUIF::UIF_NOTIFY_SCROLLED:
            *position = reinterpret_cast<const GsUIF::SUIFScrollNotify*>(notify)->position;
            return true;
        default:
            break;
    }
    return false;
}

}  // namespace StatusWindow
