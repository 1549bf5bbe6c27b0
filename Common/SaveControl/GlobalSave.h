// The global save "Talvonex000.bin": what belongs to the player across all games. It lives in
// memory for the whole run (the block, two already-read flag stores, the global scenario
// variables and the game's own global data) and is written to the save folder.
//
//   0    "VELL" "Talvonex"                            no CRC
//   12   "GLBL", u32 0x10000 version, u32 0x10000, CRC-16 of those 12 bytes
//   26   seven chunks {tag, u32 length, data, CRC-16 of all}: "CG\0\0" CG opened (48 bytes),
//        "CG\0\0" CG viewed (48), "RMSN" recollections opened (8), "RMSN" viewed (8), "SONG"
//        songs (8), "SONG" second song set (8), "RMSN" speakers known (4)
//   228  "SWTC" read flags, "SWTC" second store, "SVAR" global variables
//   then "OTHR", name 1, name 2 (7 UTF-16 units each), completion flags, global flags, boot-logo
//        state (2 x i32), CRC-16 of those 48 bytes
//   then the game's global data (IGlobalSaveData::Write)
//
// Failures are logged with their source line. Main thread only.
#pragma once

#include "Common/SaveControl/SaveDataInterface.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Lib/user/BitSwitchDynamic.h"

constexpr const WCHAR* GLOBAL_SAVE_FILE_NAME = u"Talvonex000.bin";
constexpr DWORD GLOBAL_SAVE_VERSION = 0x10000;
constexpr DWORD GLOBAL_SAVE_CG_COUNT = 384;
constexpr DWORD GLOBAL_SAVE_RECOLLECTION_COUNT = 64;
constexpr DWORD GLOBAL_SAVE_SONG_COUNT = 64;
constexpr DWORD GLOBAL_SAVE_SPEAKER_COUNT = 16;
constexpr DWORD GLOBAL_SAVE_NAME_UNITS = 7;
constexpr DWORD GLOBAL_VARIABLE_COUNT = 50;

// Bit n of a set lies in word n / 32, bit n % 32.
struct SGlobalSaveBlock {
    DWORD cgOpened[12];
    DWORD cgViewed[12];  // opened but not viewed shows as new in the gallery
    DWORD recollectionOpened[2];
    DWORD recollectionViewed[2];
    DWORD songOpened[2];
    DWORD songSet2[2];  // kept, read by nothing
    DWORD speakerKnown;
    DWORD completionFlags;
    DWORD globalFlags;
    WCHAR name1[GLOBAL_SAVE_NAME_UNITS];
    WCHAR name2[GLOBAL_SAVE_NAME_UNITS];
    LONG bootLogoState[2];
};
static_assert(sizeof(SGlobalSaveBlock) == 176);

// The one block of the process.
extern SGlobalSaveBlock g_GlobalSaveBlock;

// The game's global data object; null until the game installs it (before start-up).
void SetGlobalSaveData(IGlobalSaveData* data);
IGlobalSaveData* GetGlobalSaveData();

// The global scenario variables kept in the global save: InitGlobalVariables sizes the set with
// the global name list, AddGlobalVariableName fills that list, FindGlobalVariable finds a value,
// ReleaseGlobalVariables frees the values and empties the name list.
HRESULT InitGlobalVariables(DWORD count);
HRESULT AddGlobalVariableName(const WCHAR* name, int index);
DWORD* FindGlobalVariable(const WCHAR* name);
void ReleaseGlobalVariables();

// The file in the save folder with the globals. A failed load leaves them as far as they were
// read; the caller resets them.
HRESULT SaveGlobalSave();
HRESULT LoadGlobalSave();
// Zero block, names "--", speakers 0..15 known, global variables 0, and the game data object's
// Reset (a failure only logged). The read flags are kept.
void ResetGlobalSave();

// The file at a path: Write replaces it whole or not at all (WritePlayerDataFile), Read opens an
// existing one with read sharing. The game data object may be null (nothing follows "OTHR"
// then). Open failures are the Win32 error as an HRESULT.
HRESULT WriteGlobalSaveFile(const WCHAR* path, const SGlobalSaveBlock* block,
                            const CBitSwitchDynamic* readFlags, const CBitSwitchDynamic* readFlags2,
                            const CScenarioVariable* variables, IGlobalSaveData* data);
HRESULT ReadGlobalSaveFile(const WCHAR* path, SGlobalSaveBlock* block, CBitSwitchDynamic* readFlags,
                           CBitSwitchDynamic* readFlags2, CScenarioVariable* variables,
                           IGlobalSaveData* data);
// At the handle's position. Read: 0x8007049C for a wrong signature, "GLBL", version, chunk tag
// or length, "OTHR" tag or any CRC; the flag stores, variables and game data answer their own
// codes; short reads ERROR_HANDLE_EOF's HRESULT.
HRESULT WriteGlobalSaveStream(HANDLE file, const SGlobalSaveBlock* block, const CBitSwitchDynamic* readFlags,
                              const CBitSwitchDynamic* readFlags2, const CScenarioVariable* variables,
                              IGlobalSaveData* data);
HRESULT ReadGlobalSaveStream(HANDLE file, SGlobalSaveBlock* block, CBitSwitchDynamic* readFlags,
                             CBitSwitchDynamic* readFlags2, CScenarioVariable* variables,
                             IGlobalSaveData* data);

// The block's accessors. An index outside its range is logged: getters answer false, setters
// change nothing. Bits are only ever set, except by ResetGlobalSave.
bool IsCgOpened(DWORD n);
void SetCgOpened(DWORD n);
bool IsCgViewed(DWORD n);
void SetCgViewed(DWORD n);
bool IsRecollectionOpened(DWORD n);
void SetRecollectionOpened(DWORD n);
bool IsRecollectionViewed(DWORD n);
void SetRecollectionViewed(DWORD n);
bool IsSongOpened(DWORD n);
void SetSongOpened(DWORD n);
bool IsSpeakerKnown(DWORD n);
void SetSpeakerKnown(DWORD n);
bool IsGlobalSaveFlag(DWORD n);  // 0..1
void SetGlobalSaveFlag(DWORD n);
DWORD GetCompletionFlags();
void SetCompletionFlags(DWORD flags);
// Bit 2 of the completion flags, whatever the argument.
bool IsCompletionFlag(DWORD n);
// Copy at most 3 characters and terminate; false for null.
bool SetGlobalSaveName1(const WCHAR* name);
bool SetGlobalSaveName2(const WCHAR* name);
// Two values; false (logged) for null.
bool GetBootLogoState(LONG* values);
bool SetBootLogoState(const LONG* values);
