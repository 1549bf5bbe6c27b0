// A fighter of a battle: a copy of a character's game data with its battle flags. The battle
// writes its side and area into the character data; the battle AI reads HP, area and equipped
// skills from it. Main thread only.
#pragma once

#include "Game/datachar/CharData.h"

// Battle flags.
constexpr DWORD BATTLE_CHAR_ACTING = 0x100;        // acting, or under the cursor
constexpr DWORD BATTLE_CHAR_CHAIN_READY = 0x200;
constexpr DWORD BATTLE_CHAR_CHAINING = 0x400;
constexpr DWORD BATTLE_CHAR_NO_TARGET = 0x1000;    // not shown as a target
constexpr DWORD BATTLE_CHAR_IN_CHAIN = 0x4000;
constexpr DWORD BATTLE_CHAR_THREATENED = 0x40000;  // threatened after a row change

class CBattleChar : public CCharData {
public:
    DWORD GetBattleFlags() const { return m_battleFlags; }
    void SetBattleFlags(DWORD flags) { m_battleFlags = flags; }
    // Where the playing animation stands on the 800x600 screen.
    float GetScreenX() const { return m_screenX; }
    float GetScreenY() const { return m_screenY; }
    void SetScreenPosition(float x, float y) {
        m_screenX = x;
        m_screenY = y;
    }

private:
    DWORD m_battleFlags = 0;
    float m_screenX = 0;
    float m_screenY = 0;
};
