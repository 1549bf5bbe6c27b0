// The character, party and item commands: the story makes characters from presets and deletes
// them, raises levels, gives skills, decks and equipment, hands one character's state or item to
// another, puts characters into and out of the standard party and orders it, heals the party,
// adds owned items and shows the item-get notice. Names are cp932 strings of at most 1023
// characters. Lookups that find nothing do nothing unless they report; failing game-data
// operations are logged and end the script. All of them step on in their own frame, except the
// two notice commands, which wait until the notice has ended. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

class CItemData;

// The wait work of the item-get notice: the notice task (ended with the work) and the item shown.
class CQavWork_ItemGetNotify : public IScriptCommandWork {
public:
    ~CQavWork_ItemGetNotify() override;

    CTaskInfo* m_Task = nullptr;
    CItemData* m_Item = nullptr;  // the owned item, or null
};

void SetCharScriptCommands(ScriptCommandHandler* table, DWORD count);
