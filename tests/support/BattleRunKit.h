// A whole battle run headless: the window world's fake clock, scripted input and captured log
// over the sample's battle data (its cast, fields, scripts, animations, the window skins with
// "Battle"), a recording sound manager behind the music, and a caller task that starts the
// battle with a parameter block the test fills from presets. The control and the table are
// emptied at both ends.
#pragma once

#include <initializer_list>
#include <string>

#include "Game/battlepart/BattleTask.h"
#include "tests/support/BattleKit.h"
#include "tests/support/RecordingSoundKit.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

namespace TestSupport {

struct SBattleRunSpec {
    std::initializer_list<const WCHAR*> party = {u"灯_序章", u"蓮_序章", u"朔_序章"};
    std::initializer_list<const WCHAR*> enemies = {u"影狼_戦闘"};
    LONG mode = 0;
    LONG timeLimit = -1;
    LONG firstSide = 0;
    LONG field = 0;
    LONG bgm = 0;
    LONG enemyControl = 1;  // the computer
};

class CBattleRunWorld {
public:
    CBattleRunWorld();
    ~CBattleRunWorld();
    CBattleRunWorld(const CBattleRunWorld&) = delete;
    CBattleRunWorld& operator=(const CBattleRunWorld&) = delete;

    // The parameters reset and filled from the spec (members made from their presets).
    void Fill(const SBattleRunSpec& spec = {});
    // StartBattle under the caller into its slot.
    HRESULT Start();
    HRESULT Start(const SBattleRunSpec& spec) {
        Fill(spec);
        return Start();
    }
    // Frames of `ms` until the predicate holds, each after the job worker ran dry; bounded by
    // wall time. A whole battle draws some thousand frames of 3D: under ThreadSanitizer that takes
    // minutes, so its bound lies far above the single event's.
    static constexpr std::chrono::seconds kBattleBound{600};
    template <class F>
    bool RunUntil(F done, DWORD ms = 16) {
        return ui.FrameUntilEvent([&] { return done(); }, ms, kBattleBound);
    }
    // The same, pressing in every other frame the next of the actions in turn (decide goes
    // through the battle's texts; a direction, then decide, chooses a skill in the menu).
    template <class F>
    bool RunPressing(F done, std::initializer_list<ULONGLONG> actions, DWORD ms = 16) {
        size_t frame = 0;
        return ui.FrameUntilEvent([&] {
            if (done()) return true;
            if (++frame % 2 == 0) ui.Press(*(actions.begin() + (frame / 2) % actions.size()));
            return false;
        }, ms, kBattleBound);
    }
    bool Running() const { return IsBattleRunning(battle); }
    // Some log line so far holds the fragment.
    bool Logged(const std::string& fragment) const;
    // The log's lines so far, one a line, for a failure's message.
    std::string LogText() const;
    // A fighter of the battle control.
    static CBattleChar* Fighter(DWORD side, DWORD member);

    CWindowUiWorld ui;
    CTextFonts fonts;
    CBattleCharCast cast;
    CRecordingSoundManager sound;
    CBattleParam param;
    CTaskInfo* caller = nullptr;
    CTaskInfo* battle = nullptr;
};

}  // namespace TestSupport
