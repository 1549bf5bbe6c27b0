/*
 * Keeps a screen place for each face and turns those places into a sprite list. A refresh or a
 * preview change runs PlaceIcons, which reads the members' current areas from the battle control
 * and passes each place to SetIcon. The move function only advances the slides, so a changed area
 * moves no face until PlaceIcons runs again. The draw function builds the list through Layout,
 * which reads the stored places and blends those of sliding faces.
 */
#include "Game/battlepart/battleSubTask/BattleDrawRader.h"

#include <algorithm>

#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

constexpr DWORD RADER_MOVE_PRIORITY = 5017;
constexpr DWORD RADER_DRAW_PRIORITY = 5027;

// Place on the screen, size there and the piece of the second base texture. In the table below
// each size equals that of its source, so the arrows are drawn unscaled.
struct SRaderArrow {
    POINT at;
    INT width, height;
    RECT source;
};
// By the previewed member's area: direction 0 (next row), then the other (previous row).
constexpr SRaderArrow RADER_ARROWS[3][2] = {
    {{{96, 75}, 24, 36, {52, 232, 76, 268}}, {{61, 74}, 52, 76, {0, 232, 52, 308}}},
    {{{63, 134}, 36, 24, {52, 268, 88, 292}}, {{103, 71}, 24, 36, {76, 232, 100, 268}}},
    {{{63, 73}, 52, 76, {0, 308, 52, 384}}, {{64, 132}, 36, 24, {52, 292, 88, 316}}},
};

// Null both for a null task and for a failed work lookup. The public calls take that as nothing to
// do, the task functions as TASK_ERROR.
CWork_BattleDrawRader* InrWork(CTaskInfo* task) {
    CWork_BattleDrawRader* work = nullptr;
    return task && SUCCEEDED(GetTaskWorkAs(task, &work)) ? work : nullptr;
}

STaskResult InrMove(CTaskInfo* task) {
    CWork_BattleDrawRader* work = InrWork(task);
    if (!work) return TASK_ERROR;
    const float seconds = static_cast<float>(GetBattleStepMs()) / 1000.0f;
    for (SRaderFace& face : work->m_Faces)
        face.slide.Step(seconds);
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    CWork_BattleDrawRader* work = InrWork(task);
    if (!work) return TASK_ERROR;
    return DrawBattleHudFrame(
        &work->m_List, [work](CBattleHudList* list) { return work->Layout(list); }, u"BattleDrawRader");
}

}  // namespace

// The target changes at once; the slide only affects what GetFacePosition answers. The character
// is stored before the early return, so it is updated even when the place stays the same. That
// return also keeps a repeated refresh from restarting a slide under way.
void CWork_BattleDrawRader::SetIcon(DWORD index, CBattleChar* character, INT x, INT y, bool slide) {
    SRaderFace& face = m_Faces[index];
    face.character = character;
    if (x == face.targetX && y == face.targetY) return;
    face.startX = face.targetX;
    face.startY = face.targetY;
    face.targetX = x;
    face.targetY = y;
    if (slide) face.slide.StartMs(RADER_SLIDE_MS, 1, 0, -1);
}

// Places are handed out in slot order. With members 0 and 2 in area 1 and member 1 in area 0, they
// get (89, 116), (116, 116) and (95, 38). Three members at most are counted, so the index within
// an area stays 0..2.
void CWork_BattleDrawRader::PlaceIcons(bool slide) {
    DWORD counts[3] = {};
    for (DWORD i = 0; i < RADER_FACES; ++i) {
        CBattleChar* c = g_BattleCtrl.GetCharacter(0, i);
        const LONG area = c ? c->GetArea() : -1;
        // A missing member or an area outside 0..2 takes no place, and its face keeps what it had.
        if (area < 0 || area > 2) continue;
        const POINT at = RADER_FACE_PLACES[area][counts[area]++];
        SetIcon(i, c, at.x, at.y, slide);
    }
    // Has to follow the loop, since the preview needs the final count of its destination row: with
    // two members there it gets index 2.
    if (!m_pPreviewChar) return;
    const LONG area = m_pPreviewChar->GetArea();
    if (area < 0 || area > 2) return;
    // Adding 2 steps back one row without a negative remainder: area 0 gives 2.
    const LONG destination = m_PreviewDirection == 0 ? (area + 1) % 3 : (area + 2) % 3;
    // A row holds three at most: a fourth would stand on the last place.
    const POINT at = RADER_FACE_PLACES[destination][std::min<DWORD>(counts[destination], 2)];
    m_PreviewX = at.x;
    m_PreviewY = at.y;
}

// The factor falls from 1 to 0, so the start's share shrinks. Halfway from (95, 38) to (89, 116)
// the face stands at 89 + 3 = 92 and 116 - 39 = 77.
POINT CWork_BattleDrawRader::GetFacePosition(DWORD index) const {
    const SRaderFace& face = m_Faces[index];
    if (!face.slide.IsRunning()) return {face.targetX, face.targetY};
    const float t = face.slide.GetCurrent();
    return {face.targetX + static_cast<INT>((face.startX - face.targetX) * t),
            face.targetY + static_cast<INT>((face.startY - face.targetY) * t)};
}

HRESULT CWork_BattleDrawRader::Layout(CBattleHudList* list) {
    // The strip is 1024 wide, but its right half lies below the left one in the texture, hence the
    // source rows 188 to 232.
    if (CTexture* base2 = GetBattleTexture(BATTLE_TEXTURE_BASE2)) {
        list->Sprite(base2, 0, 0, 512, 188, {0, 0, 512, 188}, 0xFFFFFFFF);
        list->Sprite(base2, 512, 0, 512, 44, {0, 188, 512, 232}, 0xFFFFFFFF);
    }
    if (CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE))
        list->Sprite(base, 0, 0, 160, 184, {0, 168, 160, 352}, 0xFFFFFFFF);
    for (DWORD i = 0; i < RADER_FACES; ++i) {
        CBattleChar* c = m_Faces[i].character;
        // A dead member still occupies a place in PlaceIcons; only its face is left out.
        if (!c || c->IsDead()) continue;
        const POINT at = GetFacePosition(i);
        AddBattleFace(list, c, at.x, at.y, 0xFFFFFFFF);
    }
    if (!m_pPreviewChar) return S_OK;
    if (CTexture* face = GetBattleFaceTexture(m_pPreviewChar))
        list->Sprite(face, m_PreviewX, m_PreviewY, 64, 64, HUD_FACE_SOURCE, 0xFFFFFFFF);
    const LONG area = m_pPreviewChar->GetArea();
    CTexture* base2 = GetBattleTexture(BATTLE_TEXTURE_BASE2);
    if (base2 && area >= 0 && area <= 2) {
        // Direction 0 against anything else, the same split as in PlaceIcons, so that arrow and
        // previewed face agree.
        const SRaderArrow& arrow = RADER_ARROWS[area][m_PreviewDirection == 0 ? 0 : 1];
        list->Sprite(base2, arrow.at.x, arrow.at.y, arrow.width, arrow.height, arrow.source, 0xFFFFFFFF);
    }
    return S_OK;
}

HRESULT StartBattleDrawRader(CTaskInfo* parent, CTaskInfo** slot) {
    const SBattleSubTaskDesc desc{.what = u"battle area map",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = RADER_MOVE_PRIORITY,
                                  .drawPriority = RADER_DRAW_PRIORITY,
                                  .move = InrMove,
                                  .draw = InrDraw,
                                  .shown = false};
    return CreateBattleSubTask<CWork_BattleDrawRader>(SRC_LOC, desc);
}

HRESULT BattleRaderRefresh(CTaskInfo* task, bool slide) {
    if (CWork_BattleDrawRader* work = InrWork(task)) work->PlaceIcons(slide);
    return S_OK;
}

// The character and direction must be stored before PlaceIcons, which reads both. With a null
// character it stops before the preview's place, and Layout stops before the preview's face and
// arrow.
HRESULT BattleRaderPreviewRow(CTaskInfo* task, CBattleChar* character, INT direction) {
    CWork_BattleDrawRader* work = InrWork(task);
    if (!work) return S_OK;
    work->m_pPreviewChar = character;
    work->m_PreviewDirection = direction;
    work->PlaceIcons(false);
    return S_OK;
}
