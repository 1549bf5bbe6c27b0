// What ties the sound manager to the game's files and settings:
// - the four banks (BGM, SE, voice, CG voice: Lumavi sound packs of the data and voice folders)
//   and their state interfaces (volume and playback switch from the system settings), which the
//   start-up job registers on the live manager;
// - the eighteen system sounds, loaded at device start and played by name on every screen, and
//   effects played from the SE packs into a caller's buffer;
// - voice ducking: the BGM is lowered while a voice plays, stepped every frame.
// Main thread only, except the two registrations, which run on the start-up job before the
// manager is used.
//
// A sound that fails to play mutes its bank (or all system sounds) for the rest of the run; the
// saved settings are not changed by a failure. Switching a bank on again (SetBankMute(bank,
// false)) or a new registration ends the mute.
#pragma once

#include "Platform/win/WinError.h"

class CDsBaseBuffer;

namespace AdvSound {
class CSndManager;
}

constexpr DWORD STATIC_SE_COUNT = 18;
// The system sounds, by what the screens play them for.
enum ESystemSe : DWORD {
    SYSTEM_SE_FOCUS = 0,      // the focus moved, a member switched or a list scrolled
    SYSTEM_SE_DECIDE = 1,     // a decision, an activation or an opening
    SYSTEM_SE_CANCEL = 2,     // a cancel, or leaving a selection
    SYSTEM_SE_POPUP = 3,      // a dialog or a battle menu opens or closes
    SYSTEM_SE_CLOSE = 4,      // a screen is cancelled and closes
    SYSTEM_SE_REFUSED = 5,    // a disabled control or a greyed command
    SYSTEM_SE_NOTICE = 6,     // a notice opens
    SYSTEM_SE_SAVED = 7,      // a save was written
    SYSTEM_SE_LOADED = 8,     // a save is loaded
    SYSTEM_SE_ARRIVAL = 9,    // a question panel arrives, a deck was loaded into the set
    SYSTEM_SE_FLASH = 10,     // the block number flashes
    SYSTEM_SE_COUNTING = 11,  // the block number counts to its new value
    SYSTEM_SE_PLACED = 12,    // a skill placed, a memory equipped, the enemy's warning
    SYSTEM_SE_SPARE_13 = 13,  // played by no screen
    SYSTEM_SE_VICTORY = 14,   // a battle won
    SYSTEM_SE_BATTLE_START = 15,
    SYSTEM_SE_DEFEAT = 16,    // a battle lost or drawn
    SYSTEM_SE_SPARE_17 = 17,  // played by no screen
};
static_assert(SYSTEM_SE_SPARE_17 + 1 == STATIC_SE_COUNT);
constexpr DWORD STATIC_SE_COPIES = 3;
// StopStaticSe: every system sound.
constexpr LONG STATIC_SE_ALL = -1;
// PlayStaticSe flag: the other system sounds stop first.
constexpr DWORD STATIC_SE_STOP_OTHERS = 0x1;

// Voice ids: character × 100000 + voice number (below 100000).
constexpr DWORD VOICE_ID_BASE = 100000;
inline DWORD GetVoiceCharacter(DWORD id) {
    return id / VOICE_ID_BASE;
}
inline DWORD GetVoiceNumber(DWORD id) {
    return id % VOICE_ID_BASE;
}
inline DWORD MakeVoiceId(DWORD number, DWORD character) {
    return number % VOICE_ID_BASE + character * VOICE_ID_BASE;
}

// Voice ducking states.
constexpr DWORD VOICE_DUCK_OFF = 0;
constexpr DWORD VOICE_DUCK_IDLE = 1;
constexpr DWORD VOICE_DUCK_RAMPING = 2;
constexpr DWORD VOICE_DUCK_FULL = 3;
// A listed voice: registered, or its playback has started.
constexpr DWORD DUCKING_VOICE_REGISTERED = 1;
constexpr DWORD DUCKING_VOICE_STARTED = 2;

// Registrations on the manager, in bank order; false (logged) for a null manager or a refusal.
// Registering the state interfaces also ends the mutes of an earlier run.
bool RegisterSoundStateInterfaces(AdvSound::CSndManager* manager);
bool RegisterSoundBanks(AdvSound::CSndManager* manager);

// The bank loaders: entry index of "bgm0000.bin"; entry index & 0xFF of "se%04d.bin" and of
// "v%04d" (voice folder) with index >> 8; entry index of "cgv.bin". A display name "%s(%u)" goes
// to the name buffer. E_INVALIDARG for a null buffer; a load failure is logged and answers 1,
// with the buffer empty, so that the play fails and tells why.
HRESULT LoadBgmFromBank(DWORD index, CDsBaseBuffer* buffer, WCHAR* name);
HRESULT LoadSeFromBank(DWORD index, CDsBaseBuffer* buffer, WCHAR* name);
HRESULT LoadVoiceFromBank(DWORD index, CDsBaseBuffer* buffer, WCHAR* name);
HRESULT LoadCgVoiceFromBank(DWORD index, CDsBaseBuffer* buffer, WCHAR* name);

// Loads entries 0 to 17 of "se0000.bin" (3 copies each); an entry that fails stays silent. True,
// loading nothing, while the sound device is off; false only when out of memory.
bool LoadStaticSe();
// The same load as a job of the job worker (on this thread when the worker takes no job), posted by
// the next StepStaticSeLoad, so that the decoding starts behind the first frame. Until
// StepStaticSeLoad has seen the job finish, a system sound asked for is kept (a stop drops it) and
// plays then; IsStaticSePlaying answers false meanwhile.
bool StartStaticSeLoad();
// Every frame after it is presented, on the main thread: posts the load job started, and once it
// has finished, plays the sounds kept.
void StepStaticSeLoad();
// Cancels a load that is still running and waits for it.
void ReleaseStaticSe();
// The players exist and no load job runs.
bool IsStaticSeLoaded();
// False (logged) for an index above 17. Plays nothing and succeeds while the device is off or the
// system sounds are switched off. A play that fails switches the system sounds off for the run,
// tells the player once and answers false.
bool PlayStaticSe(DWORD index, DWORD flags);
// The click and cursor sound of every screen: PlayStaticSe(se, 0). False (logged) for a value
// outside the bank.
bool PlaySystemSe(ESystemSe se);
// Whether any copy of the system sound plays.
bool IsStaticSePlaying(DWORD index);
// STATIC_SE_ALL stops every system sound; another index outside 0..17 is logged.
void StopStaticSe(LONG index);

// An effect of the SE packs (pack index / 256, entry index % 256) into the caller's player
// (a CLumaviAudioPlayer), static or streamed, at volume × the system sound volume / 255.
// 0; 1 when it cannot be loaded or played (logged, the player closed); E_INVALIDARG for null.
HRESULT PlaySeFromArchiveStatic(CDsBaseBuffer* buffer, DWORD index, bool loop, LONG volume);
HRESULT PlaySeFromArchiveStream(CDsBaseBuffer* buffer, DWORD index, bool loop, LONG volume);

// "\"%s\" (%d) を%sできません。" (and the mute line when muting) in an information box over the
// main window. Kinds: 1 open, 2 play.
void ShowSoundError(DWORD kind, const WCHAR* name, LONG number, const WCHAR* category, bool muting);

// A volume 0..255 as hundredths of a decibel: -10000 at 0 or below, 0 at 255 or above,
// else 4000 × log10(v / 255) truncated toward zero.
LONG VolumeToDecibels(LONG volume);

namespace Platform::Ui {
class CDialogState;
}
// A volume trackbar of a dialog: range 0..255, page size 51, a tick every 43. False (logged by the
// dialog) when the dialog holds no such trackbar.
constexpr int VOLUME_TRACKBAR_MAX = 255;
constexpr int VOLUME_TRACKBAR_PAGE = 51;
constexpr int VOLUME_TRACKBAR_TICKS = 43;
bool InitVolumeTrackbar(Platform::Ui::CDialogState& dialog, WORD id);

// Voice ducking.
HRESULT InitVoiceDucking();
// Caches the ramp time of the settings; answers it.
LONG RefreshVoiceDuckTime();
// While voice playback is on, lists the voice (refusing one listed already, with a warning) and
// starts the ramp down. True otherwise.
bool RegisterDuckingVoice(DWORD voiceId);
bool SetDuckingVoiceState(DWORD voiceId, DWORD state);
// One voice, or every voice for 0; an empty list ramps back up.
void RemoveDuckingVoice(DWORD voiceId);
// The state while the device runs, ducking and BGM playback are on and a BGM plays; else 0.
DWORD GetVoiceDuckState();
// The BGM volume lowered by the ramp's level.
LONG ApplyVoiceDucking(LONG volume);
// The frame's step: drops voices that ended, moves the ramp and re-applies the volumes when it
// moved. False when that fails.
bool UpdateVoiceDucking(DWORD ms);
// The list's voices and their states, for tests and diagnostics.
DWORD GetDuckingVoiceCount();
