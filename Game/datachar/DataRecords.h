// The fixed records of the game's data tables in "dc.arc", as they are held in memory. In the
// files the fields follow each other in the order of the members below with no padding; a text
// member of n units holds at most n - 1 characters (a longer stored text is cut).
#pragma once

#include <memory>

#include "Platform/win/WinTypes.h"

constexpr const WCHAR* DATA_ARCHIVE_NAME = u"dc.arc";

constexpr DWORD CHAR_NAME_UNITS = 12;
constexpr DWORD DATA_TEXT_UNITS = 16;
constexpr DWORD DATA_FILE_UNITS = 24;
constexpr DWORD PROFILE_READ_UNITS = 512;  // each stored profile text is read this wide
constexpr DWORD PROFILE_TEXT_UNITS = 286;  // the one profile text kept
constexpr DWORD EXPLANATION_NAME_UNITS = 24;
constexpr DWORD EXPLANATION_TEXTS = 4;
constexpr DWORD EXPLANATION_READ_UNITS = 295;
constexpr DWORD SKILL_SHORT_NAME_UNITS = 13;
constexpr DWORD GRID_ROWS = 3;
constexpr DWORD GRID_COLUMNS = 4;
constexpr DWORD GRID_CELLS = GRID_ROWS * GRID_COLUMNS;
constexpr DWORD SKILL_EFFECTS = 2;
constexpr DWORD ITEM_EFFECTS = 3;

// Definition flags.
constexpr DWORD DEFINE_FLAG_GUEST = 2;            // a temporary party member
constexpr DWORD DEFINE_FLAG_NO_COLUMN_BONUS = 4;  // the grid's column bonuses are off

// A character definition; its name is the character's name everywhere else.
struct SCharDefineData {
    WORD id;
    WCHAR name[CHAR_NAME_UNITS];
    WCHAR aiText[DATA_TEXT_UNITS];
    WCHAR displayName[CHAR_NAME_UNITS];
    WCHAR altDisplayName[CHAR_NAME_UNITS];
    // The second name, its alternative, the menu image, and four texts of the status screens.
    WCHAR texts[7][DATA_TEXT_UNITS];
    DWORD statusValue;
    // The two battle sprite animations, the growth-table file and the skill-table file.
    WCHAR battleFiles[4][DATA_TEXT_UNITS];
    // The deck-table file (empty or "." for none), the skill-explanation file, the battle script.
    WCHAR tableFiles[3][DATA_FILE_UNITS];
    WCHAR extraTexts[3][DATA_TEXT_UNITS];
    DWORD flags;

    const WCHAR* SecondName() const { return texts[0]; }
    const WCHAR* AltSecondName() const { return texts[1]; }
    const WCHAR* PortraitName() const { return texts[2]; }  // in "StatusCharaImage.vyk"
    const WCHAR* IconName() const { return battleFiles[0]; }  // in "ic.vyk"
    const WCHAR* GrowthFile() const { return battleFiles[2]; }
    const WCHAR* SkillFile() const { return battleFiles[3]; }
    const WCHAR* DeckFile() const { return tableFiles[0]; }
    const WCHAR* SkillExplanationFile() const { return tableFiles[1]; }
};

// A character profile: of its stored texts only the first is kept.
struct SChraProfile {
    WCHAR name[DATA_TEXT_UNITS];
    SHORT textCount;
    WCHAR text[PROFILE_TEXT_UNITS];
};

// One level of a character's growth table; the first part of a character's stat block.
struct SCharGrowth {
    WORD level;
    LONG maxHp;
    SHORT gaugeMax;
    WORD extra[2];
    WORD stats[6];
};

// A character preset: a character at a level with its 3 x 4 skill grid, row by row.
struct SCharSetting {
    WCHAR presetName[DATA_TEXT_UNITS];
    WCHAR charName[DATA_TEXT_UNITS];
    WORD level;
    WORD valueA;
    WORD valueB;
    WCHAR skills[GRID_CELLS][DATA_TEXT_UNITS];
};

// An explanation entry; the loader owns the texts (null for an empty one).
struct SExplanation {
    WCHAR name[EXPLANATION_NAME_UNITS];
    WORD textCount;  // as stored; only the first four texts exist
    std::unique_ptr<WCHAR[]> texts[EXPLANATION_TEXTS];

    // Text n for n below the stored count and below four, else null.
    const WCHAR* GetText(DWORD n) const {
        return n < textCount && n < EXPLANATION_TEXTS ? texts[n].get() : nullptr;
    }
};

// A deck row; three consecutive rows form one deck.
struct SSkillDeckElement {
    WORD id;
    WCHAR name[DATA_TEXT_UNITS];
    WCHAR skills[GRID_COLUMNS][DATA_TEXT_UNITS];
};

struct SDataEffect {
    DWORD kind;
    WORD value;
};

// Skill categories, target kinds and effect kinds.
enum ESkillTarget : DWORD {
    SKILL_TARGET_SELF = 0,
    SKILL_TARGET_ALLY = 1,
    SKILL_TARGET_ANY_AREA = 2,
    SKILL_TARGET_AREA_A = 3,
    SKILL_TARGET_AREAS_AB = 4,
    SKILL_TARGET_AREAS_AC = 5,
    SKILL_TARGET_AREA_B = 6,
    SKILL_TARGET_AREAS_BC = 7,
    SKILL_TARGET_AREA_C = 8,
    SKILL_TARGET_ALL = 9,
};
enum EDataEffect : DWORD {
    EFFECT_NONE = 0,
    EFFECT_HP_RECOVERY = 1,
    EFFECT_ATTACK_UP = 2,
    EFFECT_ATTACK_DOWN = 3,
    EFFECT_DEFENCE_UP = 4,
    EFFECT_DEFENCE_DOWN = 5,
    EFFECT_GAUGE_UP = 6,
    EFFECT_GAUGE_DOWN = 7,
    EFFECT_NULLIFY = 8,
    EFFECT_GATHER = 9,
};
// Skill targeting flags.
constexpr DWORD SKILL_ROW_MOVE = 1;     // moves the user's row (the battle's row step)
constexpr DWORD SKILL_TARGET_BACK = 2;  // reaches one area back
constexpr DWORD SKILL_TARGET_ON = 4;    // reaches one area on

// A skill ("アプリ").
struct SSkillData {
    WORD id;
    WCHAR name[DATA_TEXT_UNITS];
    WCHAR shortName[SKILL_SHORT_NAME_UNITS];
    DWORD category;
    WORD value5;
    DWORD attribute;
    DWORD signedValue;
    DWORD targetKind;
    LONG attack;
    WORD defence[3];
    WORD value4;
    WORD maxUses;
    WORD gaugeCost;
    DWORD targetFlags;
    SDataEffect effects[SKILL_EFFECTS];
    DWORD value14;
    WORD value14b;
    WORD reloadTime;
};

// An item ("メモリ").
struct SItemData {
    WORD id;
    WCHAR name[DATA_TEXT_UNITS];
    WCHAR shortName[SKILL_SHORT_NAME_UNITS];
    DWORD category;
    SDataEffect effects[ITEM_EFFECTS];
};
