// The battle's command screens as a battle shows them: a window world over the sample's battle cast
// (its presets, and the battle's pictures of "btg.arc" loaded and given textures), the system's
// gothic face as font 0, the system sounds, a task standing for the battle that records every report its sub-tasks send, and the
// battle control's fighters set up from presets. The control is emptied and the pictures released
// at both ends.
#pragma once

#include <ostream>
#include <vector>

#include "Common/SoundControl/SoundBank.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "tests/support/BattleKit.h"
#include "tests/support/SoundKit.h"
#include "tests/support/WindowUiKit.h"

namespace TestSupport {

// One report of a sub-task to the battle: its code and two arguments.
struct SBattleNote {
    DWORD code;
    LONG_PTR a;
    LONG_PTR b;
    friend bool operator==(const SBattleNote&, const SBattleNote&) = default;
    friend void PrintTo(const SBattleNote& note, std::ostream* out) {
        *out << "{" << note.code << ", " << note.a << ", " << note.b << "}";
    }
};

class CBattleMenuWorld {
public:
    CBattleMenuWorld();
    ~CBattleMenuWorld();
    CBattleMenuWorld(const CBattleMenuWorld&) = delete;
    CBattleMenuWorld& operator=(const CBattleMenuWorld&) = delete;

    // The fighter of the side and slot set up from the preset ("灯_序章") on the row, its active
    // gauge full.
    CBattleChar* Fighter(DWORD side, DWORD slot, const WCHAR* preset, LONG row = 0);
    // The reports heard since the last call (the codes only in the second form).
    std::vector<SBattleNote> Notes();
    std::vector<DWORD> Codes();
    // The system sounds played since the last call, in sound order.
    static std::vector<ESystemSe> Heard();
    // The screen's pixels inside the rectangle that are lit (any colour channel above 24), or
    // marked (a channel of 112 or more: text, marks and bars, not the dark plates under them).
    DWORD LitPixels(INT x, INT y, INT width, INT height);
    DWORD MarkedPixels(INT x, INT y, INT width, INT height);

    CWindowUiWorld ui;
    CBattleCharCast cast;
    CSoundWorld sound{false};
    CTaskInfo* battle = nullptr;
};

}  // namespace TestSupport
