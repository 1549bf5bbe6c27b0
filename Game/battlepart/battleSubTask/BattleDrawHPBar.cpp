/*
 * Lays out and draws the small HP and gauge bars at each living fighter. The draw function walks
 * both sides and hands every fighter with its current screen position to DrawBar, which has
 * LayOutBar work out the pieces and then draws them in array order. No state is kept between
 * frames: ratios and colours are taken from the fighters anew at each draw, so the move function
 * has nothing to do.
 */
#include "Game/battlepart/battleSubTask/BattleDrawHPBar.h"

#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

constexpr SBattleRectItem kFrame{0, 0, 128, 16, {0, 320, 128, 336}, 0xFFFFFF, 255};
constexpr RECT kFullHp{0, 344, 124, 352};
// The flat strip of side 0 and 1; squeezed to the ratio's width, never cropped.
constexpr RECT kStrips[2] = {{0, 336, 124, 344}, {124, 336, 248, 344}};
constexpr POINT kOriginOffsets[2] = {{-62, -40}, {-62, 50}};

INT InrStripWidth(float ratio) {
    // Truncates: a ratio of 0.5 gives 62 pixels, and 1 HP of 200 gives 0.62, so no strip at all.
    return static_cast<INT>(static_cast<float>(BATTLE_HP_BAR_WIDTH) * ratio);
}

}  // namespace

bool CWork_BattleDrawHPBar::LayOutBar(const CBattleChar& character, LONG side, POINT screen, POINT* origin,
                                      SBattleRectItem (&pieces)[BATTLE_HP_BAR_PIECES]) {
    // The side is checked before it indexes the offset and strip tables.
    if (character.IsDead() || side < 0 || side > 1) return false;
    *origin = {screen.x + kOriginOffsets[side].x, screen.y + kOriginOffsets[side].y};
    if (origin->y >= BATTLE_HP_BAR_LOWEST_Y) return false;

    const LONG hp = character.GetHp();
    const LONG maxHp = character.GetMaxHp();
    const float hpRatio = maxHp < 1 ? 0.0f : static_cast<float>(hp) / static_cast<float>(maxHp);
    // Only the RGB part is kept, because a piece carries its alpha in a field of its own.
    const DWORD hpColor = CBattleChar::GetHpColor(hp, maxHp) & 0xFFFFFF;

    // A chain-ready fighter shows its active gauge; the others how far their wait has run.
    LONG value = 0;
    LONG target = 0;
    float gaugeRatio = 0;
    if (character.GetBattleFlags() & BATTLE_CHAR_GAUGE_BY_SKILL) {
        gaugeRatio = character.GetActiveGaugeRatio(&value, &target);
    } else {
        LONG remaining = 0;
        gaugeRatio = 1.0f - character.GetGaugeRemainingRatio(&remaining, &target);
        // The wait counts down, so it is turned round to grow: 30 remaining of 100 gives a value
        // of 70.
        value = target - remaining;
    }
    // This affects the colour only, as the ratio is already fixed: on side 1 a value of 70 of 100
    // takes the colour of 30 of 100, while the strip keeps its length.
    if (side == 1) value = target - value;
    const DWORD gaugeColor = CBattleChar::GetHpColor(value, target) & 0xFFFFFF;

    pieces[0] = kFrame;
    // Below full HP the side's flat strip is tinted with the HP colour; at full HP a separate
    // picture is drawn untinted, hence the white.
    pieces[1] = hpRatio < 1.0f ? SBattleRectItem{2, 2, InrStripWidth(hpRatio), 8, kStrips[side], hpColor, 255}
                               : SBattleRectItem{2, 2, InrStripWidth(hpRatio), 8, kFullHp, 0xFFFFFF, 255};
    // The gauge starts at row 7 while the HP strip covers rows 2 to 9, so it has to come later in
    // the array to lie on top.
    pieces[2] = SBattleRectItem{2, 7, InrStripWidth(gaugeRatio), 8, kStrips[side], gaugeColor, 255};
    return true;
}

HRESULT CWork_BattleDrawHPBar::DrawBar(const CBattleChar& character, LONG side, POINT screen) {
    POINT origin{};
    SBattleRectItem pieces[BATTLE_HP_BAR_PIECES];
    CTexture* digits = GetBattleTexture(BATTLE_TEXTURE_DIGIT);
    // The pieces are filled in only when LayOutBar answers true, so they must not be read
    // otherwise.
    if (!digits || !LayOutBar(character, side, screen, &origin, pieces)) return S_OK;
    for (const SBattleRectItem& piece : pieces)
        BATTLE_RETURN_IF_FAILED(DrawBattleRectList(digits, 1, &piece, origin.x, origin.y));
    return S_OK;
}

STaskResult CWork_BattleDrawHPBar::Draw(CTaskInfo* task) {
    return DrawBattleSubTaskScene<CWork_BattleDrawHPBar>(
        SRC_LOC, task, u"BattleDrawHPBar", [](CWork_BattleDrawHPBar&) {
            for (LONG side = 0; side < 2; ++side) {
                for (DWORD slot = 0; slot < 3; ++slot) {
                    CBattleChar* character = g_BattleCtrl.GetCharacter(static_cast<DWORD>(side), slot);
                    // Tested here too, so that no position is asked of a dead fighter.
                    if (!character || character->IsDead()) continue;
                    BATTLE_RETURN_IF_FAILED(DrawBar(*character, side, character->GetPlayingScreenPosition()));
                }
            }
            return S_OK;
        });
}

HRESULT StartBattleDrawHPBar(CTaskInfo* parent, CTaskInfo** slot) {
    const SBattleSubTaskPriority priority = GetBattleSubTaskPriority(BATTLE_SUBTASK_HP_BAR);
    const SBattleSubTaskDesc desc{.what = u"battle HP bars",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = priority.move,
                                  .drawPriority = priority.draw,
                                  .move = TaskDoneFunc,
                                  .draw = CWork_BattleDrawHPBar::Draw,
                                  .shown = true};
    return CreateBattleSubTask<CWork_BattleDrawHPBar>(SRC_LOC, desc);
}
