// Stand-ins for what the main window calls of code built beside it and not yet in this tree: the
// application state word and the cursor table. Delete each one when its owner's definition
// arrives (the link then names it twice).
#include "Common/Initial/AppCursor.h"
#include "Common/main/GameMain.h"
#include "Platform/win/WinInput.h"

DWORD AppStateFlags = 0;

HCURSOR GetAppCursor(DWORD) {
    return LoadCursorW(nullptr, IDC_ARROW);
}
