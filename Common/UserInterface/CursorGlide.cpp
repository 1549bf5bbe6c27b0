/*
 * Turns a client point, or the centre of an item, into a cursor glide in screen coordinates.
 */
#include "Common/UserInterface/CursorGlide.h"

#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/GsUIFItem.h"
#include "Common/Utilitys/MainWindowHandle.h"
#include "Lib/dx/CursorMove.h"
#include "Platform/win/WindowPos.h"

void StartCursorMove(int x, int y) {
    POINT target{x, y};
    // The glide takes a screen point and the conversion rewrites target in place, so it has to
    // come first.
    ClientToScreen(GetMainWindowHandle(), &target);
    StartCursorGlide(target, g_SystemInf.IsCursorAutoMove() ? g_SystemInf.GetCursorMoveTime() : 0);
}

void StartCursorMoveToRect(const GsUIF::CItem* item) {
    if (!item) return;
    const GsUIF::SUIFItemDesc& desc = item->GetDesc();
    StartCursorMove(item->GetAbsoluteX() + desc.width / 2, item->GetAbsoluteY() + desc.height / 2);
}
