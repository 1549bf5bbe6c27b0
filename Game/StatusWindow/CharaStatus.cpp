#include "Game/StatusWindow/CharaStatus.h"

HRESULT StartCharaStatus(CTaskInfo** slot, CTaskInfo* frame, CTaskInfo* /*background*/, DWORD /*openTime*/,
                         DWORD movePriority, DWORD drawPriority,
                         StatusWindow::CStatusWindowResource* resource, CUserControlGuide* guide,
                         GsUIF::CControl* control, GsUIF::CItem* /*parentItem*/, WORD /*itemId*/,
                         BYTE* pointerMode, CCharData** /*members*/, DWORD* /*selected*/, DWORD /*mode*/) {
    return StatusWindow::StartStatusScreenTask(u"the character status screen", slot, frame, movePriority,
                                               drawPriority, resource, guide, control, pointerMode);
}
