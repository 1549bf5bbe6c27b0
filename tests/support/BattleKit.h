// The battle's drawing as its screens see it: the program's headless device over the sample's
// data folder, with the battle's common pictures of btg.arc loaded through their job and given
// textures (GetBattleTexture), released again at the end, with the quad renderer reset. And the
// sample's fighters, set up from their presets as the battle sets them up.
#pragma once

#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/TaskSystem/TaskInfo.h"
#include "Game/battlepart/battlecommon/BattleChar.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/ImageLoadKit.h"

namespace TestSupport {

// The battle's quad renderer back to white vertex colours, no pivot and depth 0: what a test that
// drew through it leaves for the next, since the renderer is one global object.
void ResetBattleQuadDraw();

class CBattleSampleWorld {
public:
    CBattleSampleWorld();
    ~CBattleSampleWorld();
    CBattleSampleWorld(const CBattleSampleWorld&) = delete;
    CBattleSampleWorld& operator=(const CBattleSampleWorld&) = delete;

    CImageLoadWorld world;
};

// The sample's game data booted from the build tree's archives, with its battle archives beside
// it (an image or eso world over the cast's folder, made after it, gives the fighters' textures
// and animations a device)
// and a local variable set made the current one for the fighters' scripts. The party's presets are 灯_序章, 蓮_序章 and 朔_序章 (AI "Akari", "Ren" and "Saku", control 0), the enemies'
// 影狼_戦闘 and 霧の番人_戦闘 (AI "Wolf" and "Warden", control 1). The exit error report is reset
// when the cast ends, since a refused set-up reports as fatal.
class CBattleCharCast {
public:
    CBattleCharCast();
    ~CBattleCharCast();
    CBattleCharCast(const CBattleCharCast&) = delete;
    CBattleCharCast& operator=(const CBattleCharCast&) = delete;

    // The game data's character of the preset (a failed test and null when it can't be made).
    CCharData* Preset(const WCHAR* preset);
    // The preset's character set up as a fighter on the side and row; its result.
    HRESULT Setup(CBattleChar* fighter, const WCHAR* preset, LONG side = 0, LONG row = 0);

    CGameDataWorld world;
    CScenarioVariable locals;
    CTaskInfo task;  // the set-up's task
};

// A fighter standing at a screen point without an animation or a camera, as a balloon or a
// display that follows it reads the point.
class CPlacedFighter : public CBattleChar {
public:
    void PlaceOnScreen(LONG x, LONG y) {
        m_ScreenX = x;
        m_ScreenY = y;
        m_InFront = true;
    }
};

}  // namespace TestSupport
