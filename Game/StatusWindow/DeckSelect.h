// The deck screen: a member's decks, in the deck sub-kind (0..3) the frame gives; `returnCode` says
// where it was opened from (0, 3 the skill screen, 4 the character status screen).
// Started by the status window as its only child; it tells the frame by task message 16 what comes
// next. For now it asks the frame to close at once.
#pragma once

#include "Game/StatusWindow/StatusScreenTask.h"

class CCharData;
namespace GsUIF {
class CItem;
}  // namespace GsUIF

// E_INVALIDARG (logged) for a null resource, control guide, control or pointer-mode byte; failures
// leave no task.
HRESULT StartDeckSelectScreen(CTaskInfo** slot, CTaskInfo* frame, CTaskInfo* background, DWORD openTime,
                              DWORD movePriority, DWORD drawPriority,
                              StatusWindow::CStatusWindowResource* resource, CUserControlGuide* guide,
                              GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId,
                              BYTE* pointerMode, CCharData** members, DWORD* selected, DWORD deckKind,
                              DWORD returnCode, DWORD mode, INT* requestedCell);
