// The commands that hand the stage to the player or to another part and wait until it comes back:
// the click wait, the query and message dialogs, movies, battles, the battle ranking and the game
// menu. Each leaves a wait work of its own and a wait callback that steps the script once the
// outcome is there; queries and battles put theirs into "rv". Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "Common/ScenarioControl/ScenarioTask.h"

constexpr DWORD DIALOG_TEXT_CHARS = 1024;  // the unescaped text's buffer, terminator included
constexpr DWORD DIALOG_MOVE_PRIORITY = 0;
constexpr DWORD DIALOG_DRAW_PRIORITY = 0xFE00C738;
constexpr DWORD MESSAGE_FORMAT_MAX_ARGS = 32;
constexpr DWORD MESSAGE_BUTTON_SETS = 5;

// What every wait work of these commands keeps: how far the script steps once it is done.
class CQavWork_HandOver : public IScriptCommandWork {
public:
    DWORD m_ParamCount = 0;
};

class CQavWork_Button : public CQavWork_HandOver {
public:
    bool m_PassOn = false;  // auto mode, skip mode and held fast-forward may pass the wait
};

class CQavWork_Dialog : public CQavWork_HandOver {
public:
    ~CQavWork_Dialog() override;  // ends the dialog

    INT m_Answer = 0;  // written by the dialog; 1 the first button
    CTaskInfo* m_Task = nullptr;
};

class CQavWork_Movie : public CQavWork_HandOver {
public:
    ~CQavWork_Movie() override;  // ends the movie

    CTaskInfo* m_Task = nullptr;
};

// A battle command waits.
class CQavWork_Battle : public CQavWork_HandOver {};

// A game-menu command waits for the menu to close.
class CQavWork_GameMenu : public CQavWork_HandOver {
public:
    DWORD m_Mode = 0;  // the script's menu mode
};

// A dialog's text as the script writes it: "\\" a backslash, "\n" a line break, "\q" a double
// quote, a backslash before anything else nothing. Writes at most capacity - 1 characters and a
// terminator; a text that does not fit is cut there and "error" logged (E_FAIL). E_INVALIDARG
// for no buffer.
HRESULT UnescapeDialogText(std::u16string_view text, WCHAR* out, DWORD capacity);

void SetHandOverScriptCommands(ScriptCommandHandler* table, DWORD count);
