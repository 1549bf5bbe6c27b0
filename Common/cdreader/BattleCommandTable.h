// The battle script's commands by id: the table the battle's handlers and the script compiler
// share (the compiled format is the scenario's; the ids, names and the record's word are the
// battle's own). Ids 2 to 9 have no name: a script reaches them as "#N".
//
// The record's word carries two 16-bit values, the first in the low half:
//   jumps and calls (11 to 28): the form (1 jump, 2 call) and the file flag (1: no file
//   parameter; the compiler sets it when the file is left out);
//   texts (1, 43): the number of lines (the name line among them) and of ruby records;
//   the balloon (59): the voice number, written as the command's first parameter.
#pragma once

#include <string_view>

#include "Common/cdreader/ScriptCommandTable.h"

constexpr WORD BATTLE_COMMAND_SLOTS = 62;

enum EBattleCommandId : WORD {
    BCMD_NOP = 0,
    BCMD_TEXT = 1,
    BCMD_RETURN = 10,
    BCMD_GOTO = 11,
    BCMD_IF_RV = 12,
    BCMD_IF_EQ = 13,
    BCMD_IF_NE = 14,
    BCMD_IF_LT = 15,
    BCMD_IF_GT = 16,
    BCMD_IF_LE = 17,
    BCMD_IF_GE = 18,
    BCMD_SWITCH = 19,
    BCMD_CALL = 20,
    BCMD_CALL_IF_RV = 21,
    BCMD_CALL_IF_EQ = 22,
    BCMD_CALL_IF_NE = 23,
    BCMD_CALL_IF_LT = 24,
    BCMD_CALL_IF_GT = 25,
    BCMD_CALL_IF_LE = 26,
    BCMD_CALL_IF_GE = 27,
    BCMD_CALL_SWITCH = 28,
    BCMD_SET = 29,
    BCMD_ADD = 30,
    BCMD_SUB = 31,
    BCMD_MUL = 32,
    BCMD_DIV = 33,
    BCMD_AND = 34,
    BCMD_OR = 35,
    BCMD_XOR = 36,
    BCMD_RANDOM = 37,
    BCMD_FACE = 38,
    BCMD_CHARA_EFFECT = 39,
    BCMD_CLICK_WAIT = 40,
    BCMD_AUTO_ADVANCE = 41,
    BCMD_CHOICE = 42,
    BCMD_TEXT43 = 43,
    BCMD_MESSAGE_WINDOW = 44,
    BCMD_SELECT = 45,
    BCMD_END_SELECT = 46,
    BCMD_CASE = 47,
    BCMD_END_CASE = 48,
    BCMD_END_SECTION = 49,
    BCMD_END_BATTLE = 50,
    BCMD_FIELD_BY_INDEX = 51,
    BCMD_GET_FIELD = 52,
    BCMD_CHARA_ANIME = 53,
    BCMD_CHARA_ANIME4 = 54,
    BCMD_MOTION = 55,
    BCMD_MOTION_FOLLOW = 56,
    BCMD_PRELOAD_COUNT = 57,
    BCMD_GET_SELECTED_SKILL = 58,
    BCMD_BALLOON = 59,
    BCMD_GET_HP_RATIO = 60,
    BCMD_IS_CURRENT_ACTOR = 61,
};

// The halves of a jump's word.
constexpr WORD BATTLE_JUMP_GOTO = 1;
constexpr WORD BATTLE_JUMP_CALL = 2;
constexpr WORD BATTLE_JUMP_NO_FILE = 1;

constexpr DWORD BattleJumpWord(WORD form, WORD fileFlag) {
    return form | static_cast<DWORD>(fileFlag) << 16;
}

constexpr SScriptCommandInfo BATTLE_COMMANDS[] = {
    {BCMD_NOP, "Nop", 0, 0, 1, 0, 0},
    // As the scenario's text: the info record, the lines, the ruby records.
    {BCMD_TEXT, "Text", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {BCMD_TEXT43, "Text43", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {BCMD_RETURN, "Return", 0, 0, 1, 0, 0},
    // [0] label, [1] file (left out: this file).
    {BCMD_GOTO, "Goto", 1, 2, 1, 0, BATTLE_JUMP_GOTO},
    // [0] value, [1] label, [2] file: a jump when "rv" equals the value.
    {BCMD_IF_RV, "IfRv", 2, 3, 1, 0, BATTLE_JUMP_GOTO},
    // [0] left, [1] right, [2] label, [3] file.
    {BCMD_IF_EQ, "IfEq", 3, 4, 1, 0, BATTLE_JUMP_GOTO},
    {BCMD_IF_NE, "IfNe", 3, 4, 1, 0, BATTLE_JUMP_GOTO},
    {BCMD_IF_LT, "IfLt", 3, 4, 1, 0, BATTLE_JUMP_GOTO},
    {BCMD_IF_GT, "IfGt", 3, 4, 1, 0, BATTLE_JUMP_GOTO},
    {BCMD_IF_LE, "IfLe", 3, 4, 1, 0, BATTLE_JUMP_GOTO},
    {BCMD_IF_GE, "IfGe", 3, 4, 1, 0, BATTLE_JUMP_GOTO},
    // [0] value, [1] default label, [2] default file or -, then per case key, label, file or -.
    {BCMD_SWITCH, "Switch", 3, SCRIPT_PARAMS_ANY, 3, 0, BATTLE_JUMP_GOTO},
    // [0] return point, [1] label, [2] file.
    {BCMD_CALL, "Call", 2, 3, 1, 0, BATTLE_JUMP_CALL},
    // The call forms of the conditionals take the return point last.
    {BCMD_CALL_IF_RV, "CallIfRv", 3, 4, 1, 0, BATTLE_JUMP_CALL},
    {BCMD_CALL_IF_EQ, "CallIfEq", 4, 5, 1, 0, BATTLE_JUMP_CALL},
    {BCMD_CALL_IF_NE, "CallIfNe", 4, 5, 1, 0, BATTLE_JUMP_CALL},
    {BCMD_CALL_IF_LT, "CallIfLt", 4, 5, 1, 0, BATTLE_JUMP_CALL},
    {BCMD_CALL_IF_GT, "CallIfGt", 4, 5, 1, 0, BATTLE_JUMP_CALL},
    {BCMD_CALL_IF_LE, "CallIfLe", 4, 5, 1, 0, BATTLE_JUMP_CALL},
    {BCMD_CALL_IF_GE, "CallIfGe", 4, 5, 1, 0, BATTLE_JUMP_CALL},
    {BCMD_CALL_SWITCH, "CallSwitch", 4, SCRIPT_PARAMS_ANY, 3, 0, BATTLE_JUMP_CALL},
    // [0] variable, [1] value.
    {BCMD_SET, "Set", 2, 2, 1, 0, 0},
    {BCMD_ADD, "Add", 2, 2, 1, 0, 0},
    {BCMD_SUB, "Sub", 2, 2, 1, 0, 0},
    {BCMD_MUL, "Mul", 2, 2, 1, 0, 0},
    {BCMD_DIV, "Div", 2, 2, 1, 0, 0},
    {BCMD_AND, "And", 2, 2, 1, 0, 0},
    {BCMD_OR, "Or", 2, 2, 1, 0, 0},
    {BCMD_XOR, "Xor", 2, 2, 1, 0, 0},
    // [0] variable, [1] n: the variable becomes a random number's remainder by n.
    {BCMD_RANDOM, "Random", 2, 2, 1, 0, 0},
    // [0] face image id of the next text.
    {BCMD_FACE, "Face", 1, 1, 1, 0, 0},
    // [0] effect of the following texts: 0 none, 1-3 vibration, 4-6 pump.
    {BCMD_CHARA_EFFECT, "CharaEffect", 1, 1, 1, 0, 0},
    // [0] on or off.
    {BCMD_CLICK_WAIT, "ClickWait", 1, 1, 1, 0, 0},
    {BCMD_AUTO_ADVANCE, "AutoAdvance", 1, 1, 1, 0, 0},
    // The items' texts; "rv" gets the chosen one (1 the first).
    {BCMD_CHOICE, "Choice", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    // [0] read, no effect, [1] shown, [2] animated.
    {BCMD_MESSAGE_WINDOW, "MessageWindow", 3, 3, 1, 0, 0},
    // [0] selector; a block of Case ... EndCase ending at EndSelect.
    {BCMD_SELECT, "Select", 1, 1, 1, 0, 0},
    {BCMD_END_SELECT, "EndSelect", 0, 0, 1, 0, 0},
    {BCMD_CASE, "Case", 1, 1, 1, 0, 0},
    {BCMD_END_CASE, "EndCase", 0, 0, 1, 0, 0},
    // Any parameters: ends the run where it stands.
    {BCMD_END_SECTION, "EndSection", 0, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {BCMD_END_BATTLE, "EndBattle", 0, 0, 1, 0, 0},
    // [0] index or -1 (the battle's), [1] default (no effect), then per field index, scene,
    // second scene.
    {BCMD_FIELD_BY_INDEX, "FieldByIndex", 2, SCRIPT_PARAMS_ANY, 3, 0, 0},
    // [0] variable: the battle's field index.
    {BCMD_GET_FIELD, "GetField", 1, 1, 1, 0, 0},
    // Names of the full-screen character animation.
    {BCMD_CHARA_ANIME, "CharaAnime", 2, 2, 1, 0, 0},
    {BCMD_CHARA_ANIME4, "CharaAnime4", 4, 4, 1, 0, 0},
    // Per motion: animation, motion, three flags; MotionFollow adds the follow-up's five.
    {BCMD_MOTION, "Motion", 5, SCRIPT_PARAMS_ANY, 5, 0, 0},
    {BCMD_MOTION_FOLLOW, "MotionFollow", 10, SCRIPT_PARAMS_ANY, 10, 0, 0},
    // [0] count, 2..10.
    {BCMD_PRELOAD_COUNT, "PreloadCount", 1, 1, 1, 0, 0},
    // [0] variable of the acting character's answer.
    {BCMD_GET_SELECTED_SKILL, "GetSelectedSkill", 1, 1, 1, 0, 0},
    // [0] voice number (the record's word, 0 none), then the lines.
    {BCMD_BALLOON, "Balloon", 1, SCRIPT_PARAMS_ANY, 1, 0, 0, true},
    {BCMD_GET_HP_RATIO, "GetHpRatio", 1, 1, 1, 0, 0},
    {BCMD_IS_CURRENT_ACTOR, "IsCurrentActor", 1, 1, 1, 0, 0},
};

// Null when the name or id is not a named battle command.
constexpr const SScriptCommandInfo* FindBattleCommand(std::string_view name) {
    return FindCommandIn(BATTLE_COMMANDS, name);
}

constexpr const SScriptCommandInfo* FindBattleCommand(WORD id) {
    return FindCommandIn(BATTLE_COMMANDS, id);
}

// A jump or call whose count leaves out the file parameter.
constexpr bool IsBattleJumpCommand(WORD id) {
    return id >= BCMD_GOTO && id <= BCMD_CALL_SWITCH && id != BCMD_SWITCH && id != BCMD_CALL_SWITCH;
}

static_assert(CommandsAreDistinct(BATTLE_COMMANDS, BATTLE_COMMAND_SLOTS));
