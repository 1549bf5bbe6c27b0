#include "Game/StatusWindow/EnemyStatus.h"

HRESULT StartEnemyStatusScreen(CTaskInfo** slot, CTaskInfo* frame, CTaskInfo* /*background*/,
                               DWORD /*openTime*/, DWORD movePriority, DWORD drawPriority,
                               StatusWindow::CStatusWindowResource* resource, CUserControlGuide* guide,
                               GsUIF::CControl* control, GsUIF::CItem* /*parentItem*/, WORD /*itemId*/,
                               BYTE* pointerMode, CCharData* /*enemy*/, DWORD /*mode*/) {
    return StatusWindow::StartStatusScreenTask(u"the enemy status screen", slot, frame, movePriority,
                                               drawPriority, resource, guide, control, pointerMode);
}
