// The script commands by id: the one list that the engine's handler tables and the script
// compiler share, so that a command's id, name and parameter shape cannot drift apart.
// Parameter counts are checked twice by one rule (CommandTakesParams): by the compiler as it
// writes a command, and by the scenario's dispatcher before a command's handler runs.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "Platform/win/WinTypes.h"

// Slots of the adventure part's command table.
constexpr WORD SCRIPT_COMMAND_SLOTS = 267;

enum EScriptCommandId : WORD {
    SCMD_NOP = 0,
    SCMD_TEXT = 1,
    SCMD_MARKER2 = 2,
    SCMD_MARKER3 = 3,
    SCMD_MARKER4 = 4,
    SCMD_MARKER5 = 5,
    SCMD_MARKER6 = 6,
    SCMD_MARKER7 = 7,
    SCMD_MARKER8 = 8,
    SCMD_MARKER9 = 9,
    SCMD_RETURN = 10,
    SCMD_MARKER11 = 11,
    SCMD_CALL_FUNCTION = 12,
    SCMD_GOTO = 13,
    SCMD_IF_RV = 14,
    SCMD_IF_EQ = 15,
    SCMD_IF_NE = 16,
    SCMD_IF_LT = 17,
    SCMD_IF_GT = 18,
    SCMD_IF_LE = 19,
    SCMD_IF_GE = 20,
    SCMD_UNIMPLEMENTED21 = 21,
    SCMD_SWITCH = 22,
    SCMD_CALL = 23,
    SCMD_CALL_IF_RV = 24,
    SCMD_CALL_IF_EQ = 25,
    SCMD_CALL_IF_NE = 26,
    SCMD_CALL_IF_LT = 27,
    SCMD_CALL_IF_GT = 28,
    SCMD_CALL_IF_LE = 29,
    SCMD_CALL_IF_GE = 30,
    SCMD_UNIMPLEMENTED31 = 31,
    SCMD_CALL_SWITCH = 32,
    SCMD_SET = 33,
    SCMD_ADD = 34,
    SCMD_SUB = 35,
    SCMD_MUL = 36,
    SCMD_DIV = 37,
    SCMD_AND = 38,
    SCMD_OR = 39,
    SCMD_XOR = 40,
    SCMD_SEL_SET = 41,
    SCMD_SEL_ADD = 42,
    SCMD_SEL_SUB = 43,
    SCMD_SEL_MUL = 44,
    SCMD_SEL_DIV = 45,
    SCMD_SEL_AND = 46,
    SCMD_SEL_OR = 47,
    SCMD_SEL_XOR = 48,
    SCMD_BIT_SET = 49,
    SCMD_BIT_CLEAR = 50,
    SCMD_BIT_TEST_ALL = 51,
    SCMD_BIT_TEST_ANY = 52,
    SCMD_RANDOM = 53,
    SCMD_NOTE = 54,
    SCMD_TEXT60 = 60,
    SCMD_WINDOW_OPEN = 61,
    SCMD_WINDOW_CLOSE = 62,
    SCMD_WINDOW_SHOW = 63,
    SCMD_WINDOW_MOTION_WAIT = 64,
    SCMD_WINDOW_MOTION_END = 65,
    SCMD_SYSTEM_BAR = 66,
    SCMD_RUBY = 67,
    SCMD_RUBY_REMOVE = 68,
    SCMD_FONT_STYLE = 69,
    SCMD_FONT_FACE = 70,
    SCMD_FONT_CHANGE = 71,
    SCMD_TEXT_OUTPUT = 72,
    SCMD_WINDOW_MODE = 73,
    SCMD_IGNORED74 = 74,
    SCMD_IGNORED75 = 75,
    SCMD_IGNORED76 = 76,
    SCMD_WINDOW_SKIN = 77,
    SCMD_WINDOW_POSITION = 78,
    SCMD_NEW_LINE = 79,
    SCMD_PAGE_BREAK = 80,
    SCMD_PAGE_BREAK81 = 81,
    SCMD_PAGE_BREAK82 = 82,
    SCMD_TEXT_CLEAR = 83,
    SCMD_SPEAKER = 84,
    SCMD_CHOICE = 100,
    SCMD_CHOICE_EX = 101,
    SCMD_BGM_PLAY = 85,
    SCMD_BGM_STOP = 86,
    SCMD_BGM_CHANGE = 87,
    SCMD_BGM_VOLUME = 88,
    SCMD_SE = 89,
    SCMD_SE_STOP = 90,
    SCMD_SE_VOLUME = 91,
    SCMD_VOICE = 92,
    SCMD_VOICE_STOP = 93,
    SCMD_SOUND_PUSH = 94,
    SCMD_SOUND_POP = 95,
    SCMD_SOUND_STACK_CLEAR = 96,
    SCMD_WAIT = 102,
    SCMD_YIELD = 103,
    SCMD_SE_WAIT = 105,
    SCMD_VOICE_WAIT = 106,
    SCMD_VIBRATE = 108,
    SCMD_VIBRATE_EX = 109,
    SCMD_VIBRATE_STOP = 110,
    SCMD_FLASH = 111,
    SCMD_FLASH_EX = 112,
    SCMD_SURPRISE = 113,
    SCMD_SHAKE = 115,
    SCMD_SHAKE_EX = 116,
    SCMD_SHAKE_STOP = 117,
    SCMD_FOCUS_LINE = 118,
    SCMD_FOCUS_LINE_EX = 119,
    SCMD_FOCUS_LINE_STOP = 120,
    SCMD_EFFECT_ANIME = 121,
    SCMD_EFFECT_ANIME_EX = 122,
    SCMD_EFFECT_ANIME_END = 123,
    SCMD_EFFECT_WAIT = 124,
    SCMD_BG = 97,
    SCMD_BG_SET = 98,
    SCMD_BG_COLOR = 99,
    SCMD_TRANSITION = 125,
    SCMD_TRANSITION_WAIT = 126,
    SCMD_FADE_OUT = 127,
    SCMD_FADE_WHITE = 129,
    SCMD_FADE_COLOR = 131,
    SCMD_OBJECT_CREATE = 133,
    SCMD_OBJECT_DELETE = 134,
    SCMD_OBJECT_SHOW = 135,
    SCMD_OBJECT_ALIGN = 136,
    SCMD_OBJECT_OFFSET = 137,
    SCMD_OBJECT_POSITION = 138,
    SCMD_OBJECT_SCALE = 139,
    SCMD_OBJECT_ROTATION = 140,
    SCMD_OBJECT_OPACITY = 141,
    SCMD_OBJECT_COLOR = 142,
    SCMD_OBJECT_BLEND = 143,
    SCMD_OBJECT_IMAGE = 144,
    SCMD_OBJECT_PATTERN = 145,
    SCMD_OBJECT_IMAGE_LOAD_WAIT = 146,
    SCMD_OBJECT_BUSTUP_MODE = 147,
    SCMD_OBJECT_MOVE = 149,
    SCMD_OBJECT_FADE = 150,
    SCMD_OBJECT_MOVE_WAIT = 151,
    SCMD_FACE = 167,
    SCMD_CHARA_EFFECT = 196,
    SCMD_MULTI_SPEAK = 197,
    SCMD_SMOOTH = 178,
    SCMD_SMOOTH_EX = 179,
    SCMD_SMOOTH_CHECK = 180,
    SCMD_SMOOTH_END = 181,
    SCMD_BGM_PLAY_ONCE = 182,
    SCMD_BUSTUP = 152,
    SCMD_BUSTUP_CLEAR = 153,
    SCMD_BUSTUP_ALIGN = 154,
    SCMD_UNIMPLEMENTED114 = 114,
    SCMD_OBJECT3D_CREATE = 155,
    SCMD_OBJECT3D_LOAD_WAIT = 156,
    SCMD_OBJECT3D_SHOW = 157,
    SCMD_OBJECT3D_DELETE = 158,
    SCMD_OBJECT3D_EYE = 159,
    SCMD_OBJECT3D_LOOK_AT = 160,
    SCMD_OBJECT3D_FOV = 161,
    SCMD_OBJECT3D_SUB_ANIME = 162,
    SCMD_OBJECT3D_SUB_ANIME_WAIT = 163,
    SCMD_OBJECT3D_NOP164 = 164,
    SCMD_OBJECT3D_NOP165 = 165,
    SCMD_OBJECT3D_SUB_ANIME_END = 166,
    SCMD_VALUE = 199,
    SCMD_TEXT_FEED_MODE = 200,
    SCMD_AUTO_PLAY_SUSPEND = 237,
    SCMD_THEATER_START = 190,
    SCMD_THEATER_END = 191,
    SCMD_THEATER_SCRIPT_LOAD = 192,
    SCMD_THEATER_SCRIPT_UNLOAD = 193,
    SCMD_THEATER_ANCHOR_WAIT = 194,
    SCMD_INQUIRY = 238,
    SCMD_INQUIRY_NUMBERED = 253,
    SCMD_BLOCK_INDICATOR_SHOW = 250,
    SCMD_BLOCK_INDICATOR_BLINK = 251,
    SCMD_BLOCK_INDICATOR_SET_NUMBER = 252,
    SCMD_BLOCK_INDICATOR_COUNT_TO = 254,
    SCMD_BLOCK_INDICATOR_SET_COLOUR = 255,
    SCMD_DEBUG_PART_SIGN = 256,
    SCMD_BLOCK_INDICATOR_SHOW_WIDE = 261,
    SCMD_BLOCK_INDICATOR_BLINK2 = 262,
    SCMD_BLOCK_INDICATOR_SET_NUMBER2 = 263,
    SCMD_CLICK_WAIT = 104,
    SCMD_MOVIE = 174,
    SCMD_BATTLE_START = 177,
    SCMD_QUERY = 184,
    SCMD_MESSAGE = 185,
    SCMD_MESSAGE_FORMAT = 186,
    SCMD_QUERY_CONFIRM = 189,
    SCMD_BATTLE_SETUP = 224,
    SCMD_BATTLE_START_EX = 265,
    SCMD_BATTLE_RANKING = 266,
    SCMD_GAME_MENU = 222,
    SCMD_GAME_MENU_CHARACTER = 260,
    SCMD_CHAR_NOP = 201,
    SCMD_SKILL_GIVE = 204,
    SCMD_CHAR_FROM_PRESET = 205,
    SCMD_CHAR_DELETE = 206,
    SCMD_PARTY_REMOVE = 220,
    SCMD_PARTY_ADD = 221,
    SCMD_ITEM_ADD = 229,
    SCMD_PARTY_RECOVER = 239,
    SCMD_PARTY_ORDER = 240,
    SCMD_CHAR_LEVEL_UP = 241,
    SCMD_ITEM_GET_NOTICE = 242,
    SCMD_PARTY_ADD_PRESET = 243,
    SCMD_PARTY_REMOVE_TEMPORARY = 244,
    SCMD_CHAR_DECK = 245,
    SCMD_CHAR_TAKE_EQUIPMENT = 246,
    SCMD_CHAR_UNEQUIP = 247,
    SCMD_CHAR_TRANSFER = 248,
    SCMD_PARTY_LEVEL_TEMPORARY = 257,
    SCMD_PARTY_PLACEMENT = 258,
    SCMD_ITEM_GET_NOTICE_COUNT = 259,
    SCMD_SKILL_CLEAR_NEW_ALL = 264,
    SCMD_SCENE_TITLE = 55,
    SCMD_SCENE_TITLE_PUSH = 56,
    SCMD_SCENE_TITLE_POP = 57,
    SCMD_SCENE_TITLE_CLEAR = 58,
    SCMD_SCENE_VALUE = 59,
    SCMD_SETTING_QUERY = 107,
    SCMD_STAFF_ROLL = 168,
    SCMD_GAME_CLEAR = 169,
    SCMD_RECOLLECTION_OPEN = 170,
    SCMD_SUB_ADVENTURE_END = 171,
    SCMD_IS_SUB_ADVENTURE = 172,
    SCMD_ADVENTURE_END = 173,
    SCMD_SAVE_SCENE_KIND = 175,
    SCMD_SAVE_SCENE_KIND_GET = 176,
    SCMD_SAVE_SCREEN = 183,
    SCMD_RECOVERY_POINT1 = 187,
    SCMD_COMPLETION_FLAG = 188,
    SCMD_PAD_VIBRATION = 195,
    SCMD_SCRIPT_HALT = 198,
    SCMD_AVAILABILITY = 212,
    SCMD_RECOVERY_POINT2 = 213,
    SCMD_ADVENTURE_CHECK = 214,
    SCMD_ROLL_BACK = 215,
    SCMD_RESTORE_LOCAL_VARIABLE = 219,
    SCMD_SONG_OPEN = 223,
    SCMD_GLOBAL_FLAG = 226,
    SCMD_GET_GLOBAL_FLAG = 227,
    SCMD_SAVE_HEADER_FLAG = 228,
    SCMD_SAVE_HEADER_BYTE = 233,
    SCMD_RECOVERY_POINT3 = 234,
    SCMD_RECOVERY_POINT3_RESTORE = 235,
    SCMD_AUTO_SAVE_POINT = 249,
};

// The command word's low 16 bits of the jumps: what a taken jump does.
constexpr DWORD SCRIPT_JUMP_GOTO = 1;
constexpr DWORD SCRIPT_JUMP_CALL = 2;

constexpr WORD SCRIPT_PARAMS_ANY = 0xFFFF;
// In place of a fixed command word: the compiler writes the number of parameter groups beyond
// the minimum (the entries of a variable-length command, which its handler takes from there).
constexpr DWORD SCRIPT_WORD_GROUPS = 0xFFFFFFFF;

struct SScriptCommandInfo {
    WORD id;
    const char* name;  // what scripts write
    WORD minParams;
    WORD maxParams;  // SCRIPT_PARAMS_ANY: no limit
    BYTE paramStep;  // parameters beyond the minimum come in groups of this many
    BYTE countBias;  // the record's count holds the parameter count minus this
    DWORD word;      // the command word the compiler writes
    // The first parameter, an integer, is written as the command word itself (the voice id of
    // Voice and MultiSpeak), not as a parameter record.
    bool wordParam = false;
};

constexpr SScriptCommandInfo SCRIPT_COMMANDS[] = {
    {SCMD_NOP, "Nop", 0, 0, 1, 0, 0},
    {SCMD_MARKER2, "Marker2", 0, 0, 1, 0, 0},
    {SCMD_MARKER3, "Marker3", 0, 0, 1, 0, 0},
    {SCMD_MARKER4, "Marker4", 0, 0, 1, 0, 0},
    {SCMD_MARKER5, "Marker5", 0, 0, 1, 0, 0},
    {SCMD_MARKER6, "Marker6", 0, 0, 1, 0, 0},
    {SCMD_MARKER7, "Marker7", 0, 0, 1, 0, 0},
    {SCMD_MARKER8, "Marker8", 0, 0, 1, 0, 0},
    {SCMD_MARKER9, "Marker9", 0, 0, 1, 0, 0},
    {SCMD_RETURN, "Return", 0, 0, 1, 0, 0},
    {SCMD_MARKER11, "Marker11", 0, 0, 1, 0, 0},
    // [0] function, [1] file or -, arguments, [n-1] return point.
    {SCMD_CALL_FUNCTION, "CallFunction", 3, SCRIPT_PARAMS_ANY, 1, 0, 0},
    // [0] label, [1] file or -.
    {SCMD_GOTO, "Goto", 2, 2, 1, 0, 0},
    // [0] value, [1] label, [2] file or -: a goto when "rv" equals the value.
    {SCMD_IF_RV, "IfRv", 3, 3, 1, 0, SCRIPT_JUMP_GOTO},
    // [0] left, [1] right, [2] label, [3] file or -.
    {SCMD_IF_EQ, "IfEq", 4, 4, 1, 0, SCRIPT_JUMP_GOTO},
    {SCMD_IF_NE, "IfNe", 4, 4, 1, 0, SCRIPT_JUMP_GOTO},
    {SCMD_IF_LT, "IfLt", 4, 4, 1, 0, SCRIPT_JUMP_GOTO},
    {SCMD_IF_GT, "IfGt", 4, 4, 1, 0, SCRIPT_JUMP_GOTO},
    {SCMD_IF_LE, "IfLe", 4, 4, 1, 0, SCRIPT_JUMP_GOTO},
    {SCMD_IF_GE, "IfGe", 4, 4, 1, 0, SCRIPT_JUMP_GOTO},
    {SCMD_UNIMPLEMENTED21, "Unimplemented21", 0, 0, 1, 0, SCRIPT_JUMP_GOTO},
    // [0] value, [1] default label, [2] default file or -, then per case value, label, file.
    {SCMD_SWITCH, "Switch", 3, SCRIPT_PARAMS_ANY, 3, 0, SCRIPT_JUMP_GOTO},
    // [0] return point, [1] label, [2] file or -.
    {SCMD_CALL, "Call", 3, 3, 1, 0, SCRIPT_JUMP_CALL},
    // The call forms of the conditionals take the return point last.
    {SCMD_CALL_IF_RV, "CallIfRv", 4, 4, 1, 0, SCRIPT_JUMP_CALL},
    {SCMD_CALL_IF_EQ, "CallIfEq", 5, 5, 1, 0, SCRIPT_JUMP_CALL},
    {SCMD_CALL_IF_NE, "CallIfNe", 5, 5, 1, 0, SCRIPT_JUMP_CALL},
    {SCMD_CALL_IF_LT, "CallIfLt", 5, 5, 1, 0, SCRIPT_JUMP_CALL},
    {SCMD_CALL_IF_GT, "CallIfGt", 5, 5, 1, 0, SCRIPT_JUMP_CALL},
    {SCMD_CALL_IF_LE, "CallIfLe", 5, 5, 1, 0, SCRIPT_JUMP_CALL},
    {SCMD_CALL_IF_GE, "CallIfGe", 5, 5, 1, 0, SCRIPT_JUMP_CALL},
    {SCMD_UNIMPLEMENTED31, "Unimplemented31", 0, 0, 1, 0, SCRIPT_JUMP_CALL},
    // As Switch, with the return point last.
    {SCMD_CALL_SWITCH, "CallSwitch", 4, SCRIPT_PARAMS_ANY, 3, 0, SCRIPT_JUMP_CALL},
    // [0] destination, [1] value.
    {SCMD_SET, "Set", 2, 2, 1, 0, 0},
    {SCMD_ADD, "Add", 2, 2, 1, 0, 0},
    {SCMD_SUB, "Sub", 2, 2, 1, 0, 0},
    {SCMD_MUL, "Mul", 2, 2, 1, 0, 0},
    {SCMD_DIV, "Div", 2, 2, 1, 0, 0},
    {SCMD_AND, "And", 2, 2, 1, 0, 0},
    {SCMD_OR, "Or", 2, 2, 1, 0, 0},
    {SCMD_XOR, "Xor", 2, 2, 1, 0, 0},
    // [0] destination, then the candidates that "rv" chooses from (1 the first).
    {SCMD_SEL_SET, "SelSet", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {SCMD_SEL_ADD, "SelAdd", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {SCMD_SEL_SUB, "SelSub", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {SCMD_SEL_MUL, "SelMul", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {SCMD_SEL_DIV, "SelDiv", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {SCMD_SEL_AND, "SelAnd", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {SCMD_SEL_OR, "SelOr", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {SCMD_SEL_XOR, "SelXor", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    // [0] word count, [1] array, then up to 32 bit indexes.
    {SCMD_BIT_SET, "BitSet", 2, 34, 1, 2, 0},
    {SCMD_BIT_CLEAR, "BitClear", 2, 34, 1, 2, 0},
    // [0] word count, [1] result for "rv", [2] array, then up to 32 bit indexes.
    {SCMD_BIT_TEST_ALL, "BitTestAll", 3, 35, 1, 3, 0},
    {SCMD_BIT_TEST_ANY, "BitTestAny", 3, 35, 1, 3, 0},
    // [0] n: "rv" becomes a random number below n.
    {SCMD_RANDOM, "Random", 1, 1, 1, 0, 0},
    // [0] number, [1] text: kept in the script, no effect when run.
    {SCMD_NOTE, "Note", 2, 2, 1, 0, 0},
    // Text: the info record, the lines, the ruby records; the compiler writes the text form
    // (TevaCompiler.h), the record's word holding the line count and, above it, the ruby count.
    {SCMD_TEXT, "Text", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {SCMD_TEXT60, "Text60", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {SCMD_WINDOW_OPEN, "WindowOpen", 0, 0, 1, 0, 0},
    {SCMD_WINDOW_CLOSE, "WindowClose", 0, 0, 1, 0, 0},
    // [0] window, [1] shown, [2] animated.
    {SCMD_WINDOW_SHOW, "WindowShow", 3, 3, 1, 0, 0},
    // [0] window, [1] skipping may finish the motion.
    {SCMD_WINDOW_MOTION_WAIT, "WindowMotionWait", 2, 2, 1, 0, 0},
    {SCMD_WINDOW_MOTION_END, "WindowMotionEnd", 1, 1, 1, 0, 0},
    {SCMD_SYSTEM_BAR, "SystemBar", 1, 1, 1, 0, 0},
    // [0] line, [1] column, [2] base count, [3] type, [4] ruby text, [5] owner.
    {SCMD_RUBY, "Ruby", 6, 6, 1, 0, 0},
    {SCMD_RUBY_REMOVE, "RubyRemove", 1, 1, 1, 0, 0},
    // [0] size code, [1] colour code, [2] sub colour code.
    {SCMD_FONT_STYLE, "FontStyle", 3, 3, 1, 0, 0},
    {SCMD_FONT_FACE, "FontFace", 1, 1, 1, 0, 0},
    // [0] line, [1] column, [2] count, [3] size code, [4] colour code, [5] sub colour code.
    {SCMD_FONT_CHANGE, "FontChange", 6, 6, 1, 0, 0},
    {SCMD_TEXT_OUTPUT, "TextOutput", 1, 1, 1, 0, 0},
    {SCMD_WINDOW_MODE, "WindowMode", 1, 1, 1, 0, 0},
    {SCMD_IGNORED74, "Ignored74", 2, 2, 1, 0, 0},
    {SCMD_IGNORED75, "Ignored75", 1, 1, 1, 0, 0},
    {SCMD_IGNORED76, "Ignored76", 0, 0, 1, 0, 0},
    {SCMD_WINDOW_SKIN, "WindowSkin", 1, 1, 1, 0, 0},
    {SCMD_WINDOW_POSITION, "WindowPosition", 2, 2, 1, 0, 0},
    {SCMD_NEW_LINE, "NewLine", 0, 0, 1, 0, 0},
    // [0] window, [1] text number.
    {SCMD_PAGE_BREAK, "PageBreak", 2, 2, 1, 0, 0},
    {SCMD_PAGE_BREAK81, "PageBreak81", 2, 2, 1, 0, 0},
    {SCMD_PAGE_BREAK82, "PageBreak82", 2, 2, 1, 0, 0},
    {SCMD_TEXT_CLEAR, "TextClear", 1, 1, 1, 0, 0},
    {SCMD_SPEAKER, "Speaker", 1, 1, 1, 0, 0},
    // The answers' texts (ChoiceEx: text and condition each); the word holds the answer count.
    {SCMD_CHOICE, "Choice", 1, SCRIPT_PARAMS_ANY, 1, 0, 0},
    {SCMD_CHOICE_EX, "ChoiceEx", 2, SCRIPT_PARAMS_ANY, 2, 0, 0},
    // [0] milliseconds, [1] input may end it.
    {SCMD_WAIT, "Wait", 2, 2, 1, 0, 0},
    {SCMD_YIELD, "Yield", 0, 0, 1, 0, 0},
    // Sound. Times in ms, volumes 0..256.
    // [0] track, [1] fade-in, [2] volume.
    {SCMD_BGM_PLAY, "BgmPlay", 3, 3, 1, 0, 0},
    {SCMD_BGM_PLAY_ONCE, "BgmPlayOnce", 3, 3, 1, 0, 0},
    // [0] track (0 all), [1] fade-out.
    {SCMD_BGM_STOP, "BgmStop", 2, 2, 1, 0, 0},
    // [0] old track (0 all others), [1] new track, [2] fade.
    {SCMD_BGM_CHANGE, "BgmChange", 3, 3, 1, 0, 0},
    // [0] track, [1] ramp, [2] volume.
    {SCMD_BGM_VOLUME, "BgmVolume", 3, 3, 1, 0, 0},
    // [0] number from 1, [1] fade-in, [2] volume, [3] loop.
    {SCMD_SE, "se", 4, 4, 1, 0, 0},
    // [0] number (0 all), [1] fade-out.
    {SCMD_SE_STOP, "SeStop", 2, 2, 1, 0, 0},
    // [0] number, [1] ramp, [2] volume.
    {SCMD_SE_VOLUME, "SeVolume", 3, 3, 1, 0, 0},
    // Voice id: the command word.
    {SCMD_VOICE, "Voice", 1, 1, 1, 0, 0, true},
    {SCMD_VOICE_STOP, "VoiceStop", 0, 0, 1, 0, 0},
    {SCMD_SOUND_PUSH, "SoundPush", 0, 0, 1, 0, 0},
    // [0] fade, [1] restore flags.
    {SCMD_SOUND_POP, "SoundPop", 2, 2, 1, 0, 0},
    {SCMD_SOUND_STACK_CLEAR, "SoundStackClear", 0, 0, 1, 0, 0},
    {SCMD_SE_WAIT, "SeWait", 0, 0, 1, 0, 0},
    {SCMD_VOICE_WAIT, "VoiceWait", 0, 0, 1, 0, 0},
    // Screen effects. The Ex forms begin with [0] layer, [1] priority.
    // [0] ms (0 endless), [1] speed, [2] range x, [3] range y.
    {SCMD_VIBRATE, "Vibrate", 4, 4, 1, 0, 0},
    // then ms, speed, range x, range y, scale x %, scale y %, angle (1/3600 rad).
    {SCMD_VIBRATE_EX, "VibrateEx", 9, 9, 1, 0, 0},
    {SCMD_VIBRATE_STOP, "VibrateStop", 0, 0, 1, 0, 0},
    // [0] colour 0x00BBGGRR.
    {SCMD_FLASH, "Flash", 1, 1, 1, 0, 0},
    // then fade-in, hold, fade-out, repeats, blend, opacity, colour.
    {SCMD_FLASH_EX, "FlashEx", 9, 9, 1, 0, 0},
    // [0] ms, [1] preset 0..8.
    {SCMD_SURPRISE, "Surprise", 2, 2, 1, 0, 0},
    // [0] range x, [1] range y, [2] period, [3] swings (0 or -1 endless), [4] extra half swing,
    // [5] damping.
    {SCMD_SHAKE, "Shake", 6, 6, 1, 0, 0},
    {SCMD_SHAKE_EX, "ShakeEx", 8, 8, 1, 0, 0},
    // [0] half swings to finish with.
    {SCMD_SHAKE_STOP, "ShakeStop", 1, 1, 1, 0, 0},
    // [0] ms (0 endless), [1] preset 0..11, [2] centre x, [3] centre y, [4] colour, [5] blur,
    // [6] flicker.
    {SCMD_FOCUS_LINE, "FocusLine", 7, 7, 1, 0, 0},
    // then ms, centre x, centre y, emit interval, lines per burst, lifetime, length min %, length
    // max %, width min, width max, line opacity, colour, blur strength, flicker.
    {SCMD_FOCUS_LINE_EX, "FocusLineEx", 16, 16, 1, 0, 0},
    {SCMD_FOCUS_LINE_STOP, "FocusLineStop", 0, 0, 1, 0, 0},
    // [0] "file" or "file:component", [1] loop, [2] skippable.
    {SCMD_EFFECT_ANIME, "EffectAnime", 3, 3, 1, 0, 0},
    // [0] name, [1] loop, [2] wait, [3] skippable, [4] [5] unused, [6] view x, [7] view y,
    // [8] view width, [9] view height.
    {SCMD_EFFECT_ANIME_EX, "EffectAnimeEx", 10, 10, 1, 0, 0},
    {SCMD_EFFECT_ANIME_END, "EffectAnimeEnd", 0, 0, 1, 0, 0},
    // [0] skippable.
    {SCMD_EFFECT_WAIT, "EffectWait", 1, 1, 1, 0, 0},
    // [0] layer, [1] priority, [2] ms (checked only).
    {SCMD_SMOOTH, "Smooth", 3, 3, 1, 0, 0},
    // then [3] steps 1..10, [4] radius, [5] opacity.
    {SCMD_SMOOTH_EX, "SmoothEx", 6, 6, 1, 0, 0},
    // [0] ms, [1] radius, [2] unused.
    {SCMD_SMOOTH_CHECK, "SmoothCheck", 3, 3, 1, 0, 0},
    // [0] ms (checked only).
    {SCMD_SMOOTH_END, "SmoothEnd", 1, 1, 1, 0, 0},
    // Screen objects: each starts with [0] type, [1] local id (0: every object of the type).
    // [2] layer, [3] priority, [4] x, [5] y, [6] width, [7] height, [8] blend, [9] opacity,
    // [10] colour, [11] shown.
    {SCMD_OBJECT_CREATE, "ObjectCreate", 12, 12, 1, 0, 0},
    {SCMD_OBJECT_DELETE, "ObjectDelete", 2, 2, 1, 0, 0},
    // [2] shown.
    {SCMD_OBJECT_SHOW, "ObjectShow", 3, 3, 1, 0, 0},
    // [2] horizontal, [3] vertical.
    {SCMD_OBJECT_ALIGN, "ObjectAlign", 4, 4, 1, 0, 0},
    // [2] relative, [3] x, [4] y.
    {SCMD_OBJECT_OFFSET, "ObjectOffset", 5, 5, 1, 0, 0},
    {SCMD_OBJECT_POSITION, "ObjectPosition", 5, 5, 1, 0, 0},
    // [2] relative, [3] x percent, [4] y percent.
    {SCMD_OBJECT_SCALE, "ObjectScale", 5, 5, 1, 0, 0},
    // [2] relative, [3] tenths of a degree.
    {SCMD_OBJECT_ROTATION, "ObjectRotation", 4, 4, 1, 0, 0},
    // [2] mode (0 absolute, 1 relative), [3] opacity.
    {SCMD_OBJECT_OPACITY, "ObjectOpacity", 4, 4, 1, 0, 0},
    // [2] colour 0x00BBGGRR.
    {SCMD_OBJECT_COLOR, "ObjectColor", 3, 3, 1, 0, 0},
    // [2] blend mode.
    {SCMD_OBJECT_BLEND, "ObjectBlend", 3, 3, 1, 0, 0},
    // [2] bank, [3] index (from 1 in banks 1 and 2), [4] pattern.
    {SCMD_OBJECT_IMAGE, "ObjectImage", 5, 5, 1, 0, 0},
    // [2] pattern.
    {SCMD_OBJECT_PATTERN, "ObjectPattern", 3, 3, 1, 0, 0},
    // [2] blocking.
    {SCMD_OBJECT_IMAGE_LOAD_WAIT, "ObjectImageLoadWait", 3, 3, 1, 0, 0},
    // [2] motion id 1..10, [3] milliseconds, [4] relative, [5] x, [6] y.
    {SCMD_OBJECT_MOVE, "ObjectMove", 7, 7, 1, 0, 0},
    // [2] motion id, [3] milliseconds, [4] relative, [5] opacity.
    {SCMD_OBJECT_FADE, "ObjectFade", 6, 6, 1, 0, 0},
    // [2] motion id, [3] input finishes it.
    {SCMD_OBJECT_MOVE_WAIT, "ObjectMoveWait", 4, 4, 1, 0, 0},
    {SCMD_FACE, "Face", 1, 1, 1, 0, 0},
    {SCMD_CHARA_EFFECT, "CharaEffect", 1, 1, 1, 0, 0},
    // No parameter record: the voice id is the record's word (MultiSpeak VOICE).
    {SCMD_MULTI_SPEAK, "MultiSpeak", 1, 1, 1, 0, 0, true},
    // [0] overlay picture, [1] main picture (from 1; 0 none), [2] no wait.
    {SCMD_BG, "bg", 3, 3, 1, 0, 0},
    // [0] background 1..10, [1] layer, [2] priority, [3] picture (0 deletes), [4] CG mark, [5] no wait.
    {SCMD_BG_SET, "BgSet", 6, 6, 1, 0, 0},
    // [0] background (0 all), [1] layer, [2] priority, [3] colour.
    {SCMD_BG_COLOR, "BgColor", 4, 4, 1, 0, 0},
    // [0] layer, [1] priority bits, [2] effect 0..38, [3] option, [4] milliseconds.
    {SCMD_TRANSITION, "Transition", 5, 5, 1, 0, 0},
    {SCMD_TRANSITION_WAIT, "TransitionWait", 0, 0, 1, 0, 0},
    // [0] milliseconds, [1] white.
    {SCMD_FADE_OUT, "FadeOut", 2, 2, 1, 0, 0},
    // [0] milliseconds, [1] additive.
    {SCMD_FADE_WHITE, "FadeWhite", 2, 2, 1, 0, 0},
    // [0] milliseconds, [1] colour.
    {SCMD_FADE_COLOR, "FadeColor", 2, 2, 1, 0, 0},
    // [0] type, [1] local id (not 0).
    {SCMD_OBJECT_BUSTUP_MODE, "ObjectBustupMode", 2, 2, 1, 0, 0},
    // [0] fade milliseconds, then per bust-up (up to 10): flags, number 1..100, picture, priority, x, y.
    {SCMD_BUSTUP, "Bustup", 1, 61, 6, 0, SCRIPT_WORD_GROUPS},
    // [0] fade milliseconds.
    {SCMD_BUSTUP_CLEAR, "BustupClear", 1, 1, 1, 0, 0},
    // [0] horizontal, [1] vertical.
    {SCMD_BUSTUP_ALIGN, "BustupAlign", 2, 2, 1, 0, 0},
    // The adventure's 3D object. [0] layer 0..4, [1] priority, [2] scene name, [3] wait for it.
    {SCMD_OBJECT3D_CREATE, "Object3DCreate", 4, 4, 1, 0, 0},
    {SCMD_OBJECT3D_LOAD_WAIT, "Object3DLoadWait", 0, 0, 1, 0, 0},
    {SCMD_OBJECT3D_SHOW, "Object3DShow", 1, 1, 1, 0, 0},
    {SCMD_OBJECT3D_DELETE, "Object3DDelete", 0, 0, 1, 0, 0},
    // [0] x, [1] y, [2] z.
    {SCMD_OBJECT3D_EYE, "Object3DEye", 3, 3, 1, 0, 0},
    {SCMD_OBJECT3D_LOOK_AT, "Object3DLookAt", 3, 3, 1, 0, 0},
    {SCMD_OBJECT3D_FOV, "Object3DFov", 1, 1, 1, 0, 0},
    // [0] name under "anim\", [1] loop.
    {SCMD_OBJECT3D_SUB_ANIME, "Object3DSubAnime", 2, 2, 1, 0, 0},
    // [0] skippable.
    {SCMD_OBJECT3D_SUB_ANIME_WAIT, "Object3DSubAnimeWait", 1, 1, 1, 0, 0},
    {SCMD_OBJECT3D_NOP164, "Object3DNop164", 0, 0, 1, 0, 0},
    {SCMD_OBJECT3D_NOP165, "Object3DNop165", 0, 0, 1, 0, 0},
    {SCMD_OBJECT3D_SUB_ANIME_END, "Object3DSubAnimeEnd", 0, 0, 1, 0, 0},
    {SCMD_UNIMPLEMENTED114, "Unimplemented114", 0, 0, 1, 0, 0},
    // [0] any value: read, no effect.
    {SCMD_VALUE, "Value", 1, 1, 1, 0, 0},
    {SCMD_TEXT_FEED_MODE, "TextFeedMode", 1, 1, 1, 0, 0},
    {SCMD_AUTO_PLAY_SUSPEND, "AutoPlaySuspend", 1, 1, 1, 0, 0},
    // [0] result variable, [1] value of answer 0, [2] value of answer 1.
    {SCMD_INQUIRY, "Inquiry", 3, 3, 1, 0, 0},
    // [0] question number, [1] result variable, [2] [3] the answers' values, [4] correct answer.
    {SCMD_INQUIRY_NUMBERED, "InquiryNumbered", 5, 5, 1, 0, 0},
    // [0] pass-on: auto, skip and held fast-forward may pass.
    {SCMD_CLICK_WAIT, "ClickWait", 1, 1, 1, 0, 0},
    // [0] text, [1] [2] button labels (absent: the dialog's own).
    {SCMD_QUERY, "Query", 1, 3, 1, 0, 0},
    {SCMD_QUERY_CONFIRM, "QueryConfirm", 1, 3, 1, 0, 0},
    {SCMD_MESSAGE, "Message", 1, 1, 1, 0, 0},
    // [0] button set, [1] format, then its arguments; the compiler writes the word, bit i set
    // when argument i is a number.
    {SCMD_MESSAGE_FORMAT, "MessageFormat", 2, SCRIPT_PARAMS_ANY, 1, 0, 0},
    // [0] movie number, [1] skippable.
    {SCMD_MOVIE, "Movie", 2, 2, 1, 0, 0},
    // [0] field, [1] enemy preset, [2] kind value (BattleStartEx: [3] resume value).
    {SCMD_BATTLE_START, "BattleStart", 3, 3, 1, 0, 0},
    {SCMD_BATTLE_START_EX, "BattleStartEx", 4, 4, 1, 0, 0},
    // [0] field, [1] value.
    {SCMD_BATTLE_RANKING, "BattleRanking", 2, 2, 1, 0, 0},
    {SCMD_BATTLE_SETUP, "BattleSetup", 17, 17, 1, 0, 0},
    // [0] menu mode (1: the scene is cleared when the menu closes); GameMenuCharacter: [1] preset.
    {SCMD_GAME_MENU, "GameMenu", 1, 1, 1, 0, 0},
    {SCMD_GAME_MENU_CHARACTER, "GameMenuCharacter", 2, 2, 1, 0, 0},
    // Characters, party and items; names are the definition, preset, skill, deck or item names.
    {SCMD_CHAR_NOP, "CharNop", 0, 0, 1, 0, 0},
    // [0] character, [1] skill, [2] keep the skill's marks.
    {SCMD_SKILL_GIVE, "SkillGive", 3, 3, 1, 0, 0},
    {SCMD_CHAR_FROM_PRESET, "CharFromPreset", 1, 1, 1, 0, 0},
    {SCMD_CHAR_DELETE, "CharDelete", 1, 1, 1, 0, 0},
    {SCMD_PARTY_REMOVE, "PartyRemove", 1, 1, 1, 0, 0},
    {SCMD_PARTY_ADD, "PartyAdd", 1, 1, 1, 0, 0},
    {SCMD_ITEM_ADD, "ItemAdd", 1, 1, 1, 0, 0},
    {SCMD_PARTY_RECOVER, "PartyRecover", 0, 0, 1, 0, 0},
    // Eight names ("" for none): the members named go first, in this order.
    {SCMD_PARTY_ORDER, "PartyOrder", 8, 8, 1, 0, 0},
    // [0] character, [1] level.
    {SCMD_CHAR_LEVEL_UP, "CharLevelUp", 2, 2, 1, 0, 0},
    {SCMD_ITEM_GET_NOTICE, "ItemGetNotice", 1, 1, 1, 0, 0},
    // [0] preset, [1] character whose level the guest takes.
    {SCMD_PARTY_ADD_PRESET, "PartyAddPreset", 2, 2, 1, 0, 0},
    {SCMD_PARTY_REMOVE_TEMPORARY, "PartyRemoveTemporary", 0, 0, 1, 0, 0},
    // [0] character, [1] deck.
    {SCMD_CHAR_DECK, "CharDeck", 2, 2, 1, 0, 0},
    // [0] character, [1] the character whose item it takes.
    {SCMD_CHAR_TAKE_EQUIPMENT, "CharTakeEquipment", 2, 2, 1, 0, 0},
    {SCMD_CHAR_UNEQUIP, "CharUnequip", 1, 1, 1, 0, 0},
    // [0] character, [1] the character whose state it takes.
    {SCMD_CHAR_TRANSFER, "CharTransfer", 2, 2, 1, 0, 0},
    // [0] guest definition, [1] character whose level the guests take.
    {SCMD_PARTY_LEVEL_TEMPORARY, "PartyLevelTemporary", 2, 2, 1, 0, 0},
    // [0] slot 0..2, [1] value 0..2.
    {SCMD_PARTY_PLACEMENT, "PartyPlacement", 2, 2, 1, 0, 0},
    // [0] item, [1] count shown.
    {SCMD_ITEM_GET_NOTICE_COUNT, "ItemGetNoticeCount", 2, 2, 1, 0, 0},
    {SCMD_SKILL_CLEAR_NEW_ALL, "SkillClearNewAll", 0, 0, 1, 0, 0},
    // Scene state, flags and settings. [0] title text.
    {SCMD_SCENE_TITLE, "SceneTitle", 1, 1, 1, 0, 0},
    {SCMD_SCENE_TITLE_PUSH, "SceneTitlePush", 0, 0, 1, 0, 0},
    {SCMD_SCENE_TITLE_POP, "SceneTitlePop", 0, 0, 1, 0, 0},
    {SCMD_SCENE_TITLE_CLEAR, "SceneTitleClear", 0, 0, 1, 0, 0},
    {SCMD_SCENE_VALUE, "SceneValue", 1, 1, 1, 0, 0},
    // [0] setting 0 (screen effects) or 1 (confirmation 13): "rv" 1 when on.
    {SCMD_SETTING_QUERY, "SettingQuery", 1, 1, 1, 0, 0},
    {SCMD_RECOLLECTION_OPEN, "RecollectionOpen", 1, 1, 1, 0, 0},
    {SCMD_IS_SUB_ADVENTURE, "IsSubAdventure", 0, 0, 1, 0, 0},
    {SCMD_SAVE_SCENE_KIND, "SaveSceneKind", 1, 1, 1, 0, 0},
    // [0] the variable written.
    {SCMD_SAVE_SCENE_KIND_GET, "SaveSceneKindGet", 1, 1, 1, 0, 0},
    {SCMD_COMPLETION_FLAG, "CompletionFlag", 1, 1, 1, 0, 0},
    // [0] motor 0..1, [1] speed 0..10, [2] duration.
    {SCMD_PAD_VIBRATION, "PadVibration", 3, 3, 1, 0, 0},
    {SCMD_SCRIPT_HALT, "ScriptHalt", 0, 0, 1, 0, 0},
    // [0] item 0..3 (save, quick save, load, quick load), [1] on.
    {SCMD_AVAILABILITY, "Availability", 2, 2, 1, 0, 0},
    {SCMD_ADVENTURE_CHECK, "AdventureCheck", 0, 0, 1, 0, 0},
    // [0] local variable name.
    {SCMD_RESTORE_LOCAL_VARIABLE, "RestoreLocalVariable", 1, 1, 1, 0, 0},
    {SCMD_SONG_OPEN, "SongOpen", 1, 1, 1, 0, 0},
    {SCMD_GLOBAL_FLAG, "GlobalFlag", 1, 1, 1, 0, 0},
    // [0] the variable written, [1] flag number.
    {SCMD_GET_GLOBAL_FLAG, "GetGlobalFlag", 2, 2, 1, 0, 0},
    {SCMD_SAVE_HEADER_FLAG, "SaveHeaderFlag", 1, 1, 1, 0, 0},
    {SCMD_SAVE_HEADER_BYTE, "SaveHeaderByte", 1, 1, 1, 0, 0},
    // Saves, recovery points and the ending. [0] staff-roll kind.
    {SCMD_STAFF_ROLL, "StaffRoll", 1, 1, 1, 0, 0},
    {SCMD_GAME_CLEAR, "GameClear", 0, 0, 1, 0, 0},
    {SCMD_SUB_ADVENTURE_END, "SubAdventureEnd", 0, 0, 1, 0, 0},
    {SCMD_ADVENTURE_END, "AdventureEnd", 0, 0, 1, 0, 0},
    {SCMD_SAVE_SCREEN, "SaveScreen", 0, 0, 1, 0, 0},
    // [0] the label the point restarts at.
    {SCMD_RECOVERY_POINT1, "RecoveryPoint1", 1, 1, 1, 0, 0},
    {SCMD_RECOVERY_POINT2, "RecoveryPoint2", 1, 1, 1, 0, 0},
    {SCMD_RECOVERY_POINT3, "RecoveryPoint3", 1, 1, 1, 0, 0},
    {SCMD_ROLL_BACK, "RollBack", 0, 0, 1, 0, 0},
    {SCMD_RECOVERY_POINT3_RESTORE, "RecoveryPoint3Restore", 0, 0, 1, 0, 0},
    {SCMD_AUTO_SAVE_POINT, "AutoSavePoint", 0, 0, 1, 0, 0},
    {202, "Nop202", 0, 0, 1, 0, 0},
    {203, "Nop203", 0, 0, 1, 0, 0},
    {207, "Nop207", 0, 0, 1, 0, 0},
    {208, "Nop208", 0, 0, 1, 0, 0},
    {209, "Nop209", 0, 0, 1, 0, 0},
    {210, "Nop210", 0, 0, 1, 0, 0},
    {211, "Nop211", 0, 0, 1, 0, 0},
    {216, "Nop216", 0, 0, 1, 0, 0},
    {217, "Nop217", 0, 0, 1, 0, 0},
    {218, "Nop218", 0, 0, 1, 0, 0},
    {225, "Nop225", 0, 0, 1, 0, 0},
    {230, "Nop230", 0, 0, 1, 0, 0},
    {231, "Nop231", 0, 0, 1, 0, 0},
    {232, "Nop232", 0, 0, 1, 0, 0},
    {236, "Nop236", 0, 0, 1, 0, 0},
    // The theater: start, end; [0] any number, [1] the theater script's name; [0] any number;
    // [0] any number, [1] the anchor id the scenario waits at.
    {SCMD_THEATER_START, "TheaterStart", 0, 0, 1, 0, 0},
    {SCMD_THEATER_END, "TheaterEnd", 0, 0, 1, 0, 0},
    {SCMD_THEATER_SCRIPT_LOAD, "TheaterScriptLoad", 2, 2, 1, 0, 0},
    {SCMD_THEATER_SCRIPT_UNLOAD, "TheaterScriptUnload", 1, 1, 1, 0, 0},
    {SCMD_THEATER_ANCHOR_WAIT, "TheaterAnchorWait", 2, 2, 1, 0, 0},
    // The block indicator: [0] on (1) or off (0); [0] any number (read, not used); [0] the
    // number; [0] colour 0xRRGGBB. Each passes its parameter record when its wait ends.
    {SCMD_BLOCK_INDICATOR_SHOW, "BlockIndicatorShow", 1, 1, 1, 0, 0},
    {SCMD_BLOCK_INDICATOR_BLINK, "BlockIndicatorBlink", 1, 1, 1, 0, 0},
    {SCMD_BLOCK_INDICATOR_SET_NUMBER, "BlockIndicatorSetNumber", 1, 1, 1, 0, 0},
    {SCMD_BLOCK_INDICATOR_COUNT_TO, "BlockIndicatorCountTo", 1, 1, 1, 0, 0},
    {SCMD_BLOCK_INDICATOR_SET_COLOUR, "BlockIndicatorSetColour", 1, 1, 1, 0, 0},
    {SCMD_BLOCK_INDICATOR_SHOW_WIDE, "BlockIndicatorShowWide", 1, 1, 1, 0, 0},
    {SCMD_BLOCK_INDICATOR_BLINK2, "BlockIndicatorBlink2", 1, 1, 1, 0, 0},
    {SCMD_BLOCK_INDICATOR_SET_NUMBER2, "BlockIndicatorSetNumber2", 1, 1, 1, 0, 0},
    // [0] kind 0..2: the part sign's display; the script waits until it has ended.
    {SCMD_DEBUG_PART_SIGN, "DebugPartSign", 1, 1, 1, 0, 0},
};

// Whether the command may stand with n parameters as scripts write them.
constexpr bool CommandTakesParams(const SScriptCommandInfo& c, size_t n) {
    if (n < c.minParams) return false;
    if (c.maxParams != SCRIPT_PARAMS_ANY && n > c.maxParams) return false;
    return (n - c.minParams) % c.paramStep == 0;
}

// The parameters a record with that count field stands for: the command word holds the first of
// a word-parameter command (whose record then counts none), and the count leaves out the bias.
constexpr size_t CommandParamsOfRecord(const SScriptCommandInfo& c, WORD recordCount) {
    return c.wordParam ? size_t{1} + recordCount : size_t{recordCount} + c.countBias;
}

// Null when the name or id is not a command of the table (this one, or another of the same
// format such as the theater's).
template <size_t N>
constexpr const SScriptCommandInfo* FindCommandIn(const SScriptCommandInfo (&table)[N], std::string_view name) {
    for (const SScriptCommandInfo& command : table)
        if (name == command.name) return &command;
    return nullptr;
}

template <size_t N>
constexpr const SScriptCommandInfo* FindCommandIn(const SScriptCommandInfo (&table)[N], WORD id) {
    for (const SScriptCommandInfo& command : table)
        if (command.id == id) return &command;
    return nullptr;
}

// Every id fits the slots and no id or name is taken twice. Linear after a sort of each, so that
// a compiler's constexpr step limit is far away even for the largest table.
template <size_t N>
constexpr bool CommandsAreDistinct(const SScriptCommandInfo (&table)[N], WORD slots) {
    std::array<WORD, N> ids{};
    std::array<std::string_view, N> names{};
    for (size_t i = 0; i < N; ++i) {
        const SScriptCommandInfo& c = table[i];
        if (c.id >= slots || c.minParams > c.maxParams || c.paramStep == 0) return false;
        ids[i] = c.id;
        names[i] = c.name;
    }
    std::sort(ids.begin(), ids.end());
    std::sort(names.begin(), names.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end() &&
           std::adjacent_find(names.begin(), names.end()) == names.end();
}

constexpr const SScriptCommandInfo* FindScriptCommand(std::string_view name) {
    return FindCommandIn(SCRIPT_COMMANDS, name);
}

constexpr const SScriptCommandInfo* FindScriptCommand(WORD id) {
    return FindCommandIn(SCRIPT_COMMANDS, id);
}

static_assert(CommandsAreDistinct(SCRIPT_COMMANDS, SCRIPT_COMMAND_SLOTS));
