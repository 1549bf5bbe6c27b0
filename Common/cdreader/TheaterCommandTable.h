// The theater script's commands by id: the table the theater's handlers and the script compiler
// share (the compiled format is the scenario's; only the ids and names are the theater's own).
// Ids 0 to 9 have no name: a script reaches them as "#N", and they hold the script there.
#pragma once

#include <string_view>

#include "Common/cdreader/ScriptCommandTable.h"

constexpr WORD THEATER_COMMAND_SLOTS = 40;

enum ETheaterCommandId : WORD {
    TCMD_ESO_CREATE = 10,
    TCMD_NOP = 11,
    TCMD_ESO_DELETE = 12,
    TCMD_ESO_SHOW = 13,
    TCMD_ESO_PLAY = 14,
    TCMD_ESO_STOP = 15,
    TCMD_ESO_WAIT = 16,
    TCMD_ESO_TEXTURE_RELEASE = 17,
    TCMD_ESO_MESSAGE_WAIT = 18,
    TCMD_ESO_MOVE = 19,
    TCMD_ESO_SCALE = 20,
    TCMD_ESO_ROTATE = 21,
    TCMD_ESO_OPACITY = 22,
    TCMD_ESO_WALK = 23,
    TCMD_ESO_SWING = 24,
    TCMD_ESO_SWING_STOP = 25,
    TCMD_ESO_RANDOM_SWING = 26,
    TCMD_ESO_RANDOM_SWING_STOP = 27,
    TCMD_ESO_ROLLING_SWAP = 28,
    TCMD_UNIMPLEMENTED29 = 29,
    TCMD_UNIMPLEMENTED30 = 30,
    TCMD_UNIMPLEMENTED31 = 31,
    TCMD_UNIMPLEMENTED32 = 32,
    TCMD_ESO_CAM_PRESET_MOVE = 33,
    TCMD_SCENE_LOAD = 34,
    TCMD_SCENE_LOAD_WAIT = 35,
    TCMD_SCENE_SHOW = 36,
    TCMD_SCENE_UNLOAD = 37,
    TCMD_ANCHOR = 38,
    TCMD_WAIT = 39,
};

constexpr SScriptCommandInfo THEATER_COMMANDS[] = {
    // [0] id, [1] eso file, [2] component, [3] picture or "" / 0, [4] loop, [5] [6] flags kept.
    {TCMD_ESO_CREATE, "EsoCreate", 7, 7, 1, 0, 0},
    {TCMD_NOP, "Nop", 1, 1, 1, 0, 0},
    {TCMD_ESO_DELETE, "EsoDelete", 1, 1, 1, 0, 0},
    // [0] id, [1] shown.
    {TCMD_ESO_SHOW, "EsoShow", 2, 2, 1, 0, 0},
    {TCMD_ESO_PLAY, "EsoPlay", 1, 1, 1, 0, 0},
    {TCMD_ESO_STOP, "EsoStop", 1, 1, 1, 0, 0},
    {TCMD_ESO_WAIT, "EsoWait", 1, 1, 1, 0, 0},
    // [0] owner tag (the actor id); 0 releases nothing.
    {TCMD_ESO_TEXTURE_RELEASE, "EsoTextureRelease", 1, 1, 1, 0, 0},
    {TCMD_ESO_MESSAGE_WAIT, "EsoMessageWait", 1, 1, 1, 0, 0},
    // [0] id, x, y, z, ms.
    {TCMD_ESO_MOVE, "EsoMove", 5, 5, 1, 0, 0},
    // [0] id, sx, sy in hundredths, ms.
    {TCMD_ESO_SCALE, "EsoScale", 4, 4, 1, 0, 0},
    // [0] id, rx, ry, rz in hundredths of a degree, ms.
    {TCMD_ESO_ROTATE, "EsoRotate", 5, 5, 1, 0, 0},
    // [0] id, opacity 0..255, ms.
    {TCMD_ESO_OPACITY, "EsoOpacity", 3, 3, 1, 0, 0},
    // [0] id, bob height, step ms, x, y, z, ms.
    {TCMD_ESO_WALK, "EsoWalk", 7, 7, 1, 0, 0},
    // [0] id, then amplitude (hundredths of a degree) and period (ms) of z, x and y.
    {TCMD_ESO_SWING, "EsoSwing", 7, 7, 1, 0, 0},
    {TCMD_ESO_SWING_STOP, "EsoSwingStop", 1, 1, 1, 0, 0},
    // [0] id, smallest and largest amplitude (hundredths of a degree), shortest and longest period.
    {TCMD_ESO_RANDOM_SWING, "EsoRandomSwing", 5, 5, 1, 0, 0},
    {TCMD_ESO_RANDOM_SWING_STOP, "EsoRandomSwingStop", 1, 1, 1, 0, 0},
    // [0] outgoing id, [1] incoming id, [2] turn +180 (else -180), [3] copy place and scale, [4] ms.
    {TCMD_ESO_ROLLING_SWAP, "EsoRollingSwap", 5, 5, 1, 0, 0},
    {TCMD_UNIMPLEMENTED29, "Unimplemented29", 4, 4, 1, 0, 0},
    {TCMD_UNIMPLEMENTED30, "Unimplemented30", 4, 4, 1, 0, 0},
    {TCMD_UNIMPLEMENTED31, "Unimplemented31", 2, 2, 1, 0, 0},
    {TCMD_UNIMPLEMENTED32, "Unimplemented32", 4, 4, 1, 0, 0},
    // [0] id, [1] preset, [2] keep the preset selected at the end, [3] eased, [4] ms.
    {TCMD_ESO_CAM_PRESET_MOVE, "EsoCamPresetMove", 5, 5, 1, 0, 0},
    // [0] scene name ("btf.arc" entry without ".vgs"), [1] flag (not used).
    {TCMD_SCENE_LOAD, "SceneLoad", 2, 2, 1, 0, 0},
    {TCMD_SCENE_LOAD_WAIT, "SceneLoadWait", 0, 0, 1, 0, 0},
    {TCMD_SCENE_SHOW, "SceneShow", 1, 1, 1, 0, 0},
    {TCMD_SCENE_UNLOAD, "SceneUnload", 0, 0, 1, 0, 0},
    // [0] anchor id (not 0): waits until the scenario sets it.
    {TCMD_ANCHOR, "Anchor", 1, 1, 1, 0, 0},
    {TCMD_WAIT, "Wait", 1, 1, 1, 0, 0},
};

// Null when the name or id is not a named theater command.
constexpr const SScriptCommandInfo* FindTheaterCommand(std::string_view name) {
    return FindCommandIn(THEATER_COMMANDS, name);
}

constexpr const SScriptCommandInfo* FindTheaterCommand(WORD id) {
    return FindCommandIn(THEATER_COMMANDS, id);
}

static_assert(CommandsAreDistinct(THEATER_COMMANDS, THEATER_COMMAND_SLOTS));
