// The prologue's way into the system screens: the back log, the settings and the return query of
// its button bar run through the system common functions, under a small task of their own that hears their
// notices. After a yes to the return query the screen is black and the prologue is due to start
// again (there is no title screen to return to yet). Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

constexpr DWORD PROLOGUE_MENU_DRAW_PRIORITY = 0xFF000000;  // its dialog over the windows and effects

class CTWork_PrologueMenu : public ITaskWork {
public:
    ~CTWork_PrologueMenu() override;

    CTaskInfo* functions = nullptr;
    DWORD function = 0;
    bool returnDue = false;
};

// The function (back log, settings or return query) in a menu task under the parent; the menu ends itself
// when the function is done, and stays, black, once the return is due. pointerMode: the bar was
// clicked.
HRESULT OpenPrologueMenu(CTaskInfo** slot, CTaskInfo* parent, DWORD function, BYTE pointerMode);
// The return query was answered yes and the screen has gone black.
bool IsPrologueReturnDue(CTaskInfo* menu);
