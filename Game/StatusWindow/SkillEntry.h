// A skill as one button of the skill set screen: its plate by column kind, the info button, the
// icon frame and attribute icons, gauge cost, power and name. The screen's cells and list rows
// and the game menu's skill notice draw it alike. Main thread only.
#pragma once

#include "Common/DirectGraphics/DrawSprite.h"

class CVTexture;
struct SCharSkill;
namespace StatusWindow {
class CStatusText;
}  // namespace StatusWindow

// What one entry is drawn from.
struct SSkillEntry {
    CVTexture* page;   // page texture 0 of the status-window images
    CGsSprite* sprite;
    const SCharSkill* skill;  // null: the plate and the info button only
    StatusWindow::CStatusText* name;
    StatusWindow::CStatusText* kind;
    INT x, y;
    COLORREF colour;
    WORD alpha;
};

constexpr DWORD SKILL_ENTRY_STYLES = 4;    // the column kinds
constexpr COLORREF SKILL_ENTRY_DARK = 0x202020;  // the info button of the selected cell
constexpr INT SKILL_ENTRY_KIND_RIGHT = 211;      // where the kind label ends, from the entry's left
// Pictures of page texture 0 that the screen's other layers share.
extern const SSpritePart SKILL_ENTRY_PLATES[SKILL_ENTRY_STYLES];

// Queues the entry's pictures and numbers into the sprite, draws them, then draws the name and,
// right-aligned before the info button on the same line, the kind label. The
// info button is dark with the dark flag, its badge (state 1 focused, 2 pressed) at the badge
// alpha; withoutInfoButton leaves both out. A power below 0 shows three dashes.
HRESULT DrawSkillEntry(const SSkillEntry& entry, DWORD style, DWORD infoState, bool dark, WORD badgeAlpha,
                       bool withoutInfoButton);
// The quads alone, queued into the entry's sprite (whose texture the caller set).
HRESULT AddSkillEntryQuads(const SSkillEntry& entry, DWORD style, DWORD infoState, bool dark, WORD badgeAlpha,
                           bool withoutInfoButton);
