// The battle's one control object, reached directly by every part of the battle. So far it holds
// the least of it: the battle control flags that the scripts, the text and the balloons read and
// set. Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

// Battle control flags.
constexpr DWORD BATTLE_CTRL_VOICE_STARTED = 0x10;        // a voice was started for the current text
constexpr DWORD BATTLE_CTRL_SCRIPT_POSITIONS = 0x80000;  // script position arguments valid

class CBattleCtrl {
public:
    DWORD GetFlags() const { return m_Flags; }
    bool IsFlag(DWORD bits) const { return (m_Flags & bits) != 0; }
    void SetFlag(DWORD bits, bool on) { m_Flags = on ? (m_Flags | bits) : (m_Flags & ~bits); }

private:
    DWORD m_Flags = 0;
};

extern CBattleCtrl g_BattleCtrl;
