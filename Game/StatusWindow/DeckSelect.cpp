#include "Game/StatusWindow/DeckSelect.h"

HRESULT StartDeckSelectScreen(CTaskInfo** slot, CTaskInfo* frame, CTaskInfo* /*background*/,
                              DWORD /*openTime*/, DWORD movePriority, DWORD drawPriority,
                              StatusWindow::CStatusWindowResource* resource, CUserControlGuide* guide,
                              GsUIF::CControl* control, GsUIF::CItem* /*parentItem*/, WORD /*itemId*/,
                              BYTE* pointerMode, CCharData** /*members*/, DWORD* /*selected*/,
                              DWORD /*deckKind*/, DWORD /*returnCode*/, DWORD /*mode*/,
                              INT* /*requestedCell*/) {
    return StatusWindow::StartStatusScreenTask(u"the deck screen", slot, frame, movePriority, drawPriority,
                                               resource, guide, control, pointerMode);
}
