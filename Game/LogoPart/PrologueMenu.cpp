/*
 * Runs one system screen under a small task and turns its notices into an outcome. A return notice
 * sets the flag that IsPrologueReturnDue reads and leaves the task alive; opened and closed are
 * only logged; any other code ends the task.
 */
#include "Game/LogoPart/PrologueMenu.h"

#include "Common/Tasks/SystemCommonFunctions.h"
#include "Common/UserInterface/GsUIFControl.h"

namespace {

int InrNotice(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    CTWork_PrologueMenu* work = nullptr;
    if (msg != SYSFN_NOTICE_MESSAGE || CastTaskWork(&work, task->GetWork()) != S_OK) return 0;
    const auto* notice = reinterpret_cast<const SSystemFunctionNotice*>(arg);
    // A notice from some other task is not about this menu's function and must not end it.
    if (!notice || notice->task != work->functions) return 0;
    Log(SRC_LOC, LOG_REPORT, u"logo part : system function %u : notice %u", work->function, notice->code);
    if (notice->code == SYSFN_RETURN) {
        Log(SRC_LOC, LOG_REPORT, u"logo part : back to the start of the prologue");
        work->returnDue = true;
    } else if (notice->code != SYSFN_OPENED && notice->code != SYSFN_CLOSED) {
        EndTaskKeepSlot(task);
    }
    return 0;
}

}  // namespace

// The functions' slot lies in this work, so their task must end before the slot goes.
CTWork_PrologueMenu::~CTWork_PrologueMenu() { EndTask(functions); }

HRESULT OpenPrologueMenu(CTaskInfo** slot, CTaskInfo* parent, DWORD function, BYTE pointerMode) {
    const SChildTaskDesc desc{.what = u"prologue menu", .parent = parent, .move = TaskDoneFunc};
    SChildTask<CTWork_PrologueMenu> menu;
    HRESULT hr = CreateChildTask<CTWork_PrologueMenu>(SRC_LOC, slot, desc, &menu);
    if (FAILED(hr)) return hr;
    // The handler is in place before the functions start, since their notices come to this task.
    menu.task->SetMessageFunc(InrNotice);
    menu.work->function = function;
    hr = StartSystemCommonFunctions(&menu.work->functions, menu.task, function, 0, 0, PROLOGUE_MENU_DRAW_PRIORITY,
                                    &pointerMode, &g_UIControl);
    if (FAILED(hr)) EndTask(menu.task);
    return hr;
}

bool IsPrologueReturnDue(CTaskInfo* menu) {
    CTWork_PrologueMenu* work = nullptr;
    return menu && CastTaskWork(&work, menu->GetWork()) == S_OK && work->returnDue;
}
