// The battle's area map at the top left: the three areas of the player's side with each member's
// face in the area it has selected. Faces slide to their new places when members change area;
// while the player looks at a row-changing skill, a second copy of the member's face and an arrow
// show where it would go. A sub-task of the battle that steps with the battle's step time. Main
// thread only.
#pragma once

#include "Game/battlepart/battleSubTask/BattleHudList.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"

constexpr DWORD RADER_FACES = 3;
constexpr DWORD RADER_SLIDE_MS = 350;

// Top-left corners of the faces by area and index within the area.
constexpr POINT RADER_FACE_PLACES[3][3] = {{{95, 38}, {122, 38}, {108, 16}},
                                           {{89, 116}, {116, 116}, {102, 94}},
                                           {{32, 136}, {19, 158}, {46, 158}}};

struct SRaderFace {
    INT targetX = 0, targetY = 0;
    INT startX = 0, startY = 0;
    CBattleChar* character = nullptr;
    CTween slide;  // 1 at the start, 0 at the target
};

class CWork_BattleDrawRader : public CWork_Battle {
public:
    // Each member of side 0 takes the next place of its area; with the flag a face whose place
    // changed slides there. Then the preview's place: the next free one of the previewed member's
    // destination row (direction 0 the next row, else the previous one).
    void PlaceIcons(bool slide);
    void SetIcon(DWORD index, CBattleChar* character, INT x, INT y, bool slide);
    // Where a face stands now.
    POINT GetFacePosition(DWORD index) const;
    HRESULT Layout(CBattleHudList* list);

    SRaderFace m_Faces[RADER_FACES];
    INT m_PreviewX = 0, m_PreviewY = 0;
    INT m_PreviewDirection = 0;
    CBattleChar* m_pPreviewChar = nullptr;
    CBattleHudList m_List;
};

// The map in the owner slot under the battle task, hidden; once (a filled slot: S_OK). E_INVALIDARG
// without a parent ("Invalid Argument."); E_FAIL when it can't be made.
HRESULT StartBattleDrawRader(CTaskInfo* parent, CTaskInfo** slot);
// Places the faces, sliding with the flag (the battle's slide mode after a row step); S_OK, also
// for a null task.
HRESULT BattleRaderRefresh(CTaskInfo* task, bool slide);
// Previews the character's move (none clears it) in the direction: 1 the upper button (previous
// row), 0 the lower (next row); the faces are placed without sliding.
HRESULT BattleRaderPreviewRow(CTaskInfo* task, CBattleChar* character, INT direction);
