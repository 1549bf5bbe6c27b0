// The battle script's message commands: text with speaker, voice, face and ruby in the battle's
// message window and its waits, face and character effect of the next text, the click and
// automatic waits' flags, the message window, choices and the acting character's balloon. The
// waits run while the battle control's flag 0x2 (click) or 0x4 (automatic) is set; without either
// the text stays shown while the script goes on. Main thread only.
#pragma once

#include "Game/battlepart/battlescript/BtlScpFile.h"

// Battle control flags of the texts.
constexpr DWORD BATTLE_CTRL_CLICK_WAIT = 0x2;
constexpr DWORD BATTLE_CTRL_AUTO_WAIT = 0x4;
constexpr DWORD BATTLE_CTRL_LONG_AUTO_WAIT = 0x8;
constexpr DWORD BATTLE_CTRL_VOICE_STARTED = 0x10;

constexpr DWORD BATTLE_TEXT_WAIT_MS = 250;
constexpr DWORD BATTLE_TEXT_LONG_WAIT_MS = 2750;
constexpr DWORD BATTLE_BALLOON_LINES = 4;
constexpr DWORD BATTLE_BALLOON_CHARS = 511;

// The battle time of the frame: the frame time, eight times as much while fast-forward is held.
DWORD GetBattleFrameTime();

void SetBattleTextCommands(BattleScriptCommandHandler* table);
