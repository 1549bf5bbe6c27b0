// The slots of local saves: the header of the game in progress, its play time, the slot files
// "Talvonex%03u.bin" of the save folder and saving, verifying and deleting them by slot number.
// Slots 1 to 100 are the player's, 101 to 110 the automatic rotation, 111 to 120 the quick one;
// slot 0 is no slot. Main thread only.
#pragma once

#include "Common/SaveControl/LocalSaveFile.h"

class CSSurface;

constexpr ULONGLONG PLAY_TIME_MAX = 35999999999ull;  // 9999 h 59 min 59.999 s
constexpr DWORD SAVE_SCENE_KIND_MAX = 3;

// The header of the game in progress.
extern SLocalSaveHeader g_LocalSaveHeader;

// Adds ms to the play time, which stops at PLAY_TIME_MAX.
void AddPlayTime(ULONGLONG ms);
// A kind of 4 or more is stored as 3.
void SetSaveSceneKind(DWORD kind);
DWORD GetSaveSceneKind();
// The scene title of the installed scene parameters into the header; without them nothing changes
// (logged).
void UpdateSaveSceneTitle();

// The save folder and "Talvonex%03u.bin"; false (logged) for a null buffer or a path too long.
bool MakeLocalSavePath(WCHAR (&buffer)[MAX_PATH], DWORD slot);
DWORD GetLocalSaveFileAttributes(DWORD slot);
// A file of the slot's name (a folder of that name is no save).
bool LocalSaveFileExists(DWORD slot);
// The digest check of the slot's file.
HRESULT VerifyLocalSaveFile(DWORD slot);
// The slot's file opened read-only on the caller's file; E_INVALIDARG for null, an open failure
// answered (logged).
HRESULT OpenLocalSaveFile(CRWFile* file, DWORD slot);
// The game in progress into the slot with the thumbnail (null: the save data's own): the save
// time stamped, every task told, the header stored in the save data, then the slot file written
// whole or not at all (a failure keeps the slot's previous save). Slot 0 is E_INVALIDARG and writes
// nothing; 0x80040203 without installed save data.
HRESULT SaveLocalSave(DWORD slot, CSSurface* thumbnail);
// The game in progress into the save history (every task told, the header stored, the thumbnail,
// when given, handed to the save data). 0x80040203 without save data or task controller; a
// history that refuses the entry is shown to the player and the answer is still 0.
HRESULT AddLocalSaveHistory(CSSurface* thumbnail);
// The system settings' slot saved last becomes -1 when it is this one, even when the file can't be
// deleted; then the file is deleted. False for slot 0 or a file not deleted.
bool DeleteLocalSave(DWORD slot);
// The cause of a failed write as the save screen names it (access denied, sharing violation, disk
// full, read-only), without a line end; empty for any other.
const WCHAR* SaveWriteReason(HRESULT hr);
// The error text for a failed write (a reason line for access denied, sharing violation, disk full
// and read-only), with "file=%u" when a slot is given (not 0).
std::u16string FormatSaveWriteError(HRESULT hr, DWORD slot);
// Logs it and shows it in an error box.
void ShowSaveWriteError(HRESULT hr, DWORD slot);
