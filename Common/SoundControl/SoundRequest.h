// Sound requests: what the scripts, the battle, the menus and the back log ask of the sound
// manager. They name a sound by bank and 1-based number (MakeSoundId) and act on the global
// manager, except the object-level functions, which take a manager. Fades are in milliseconds,
// volumes 0..256 with 256 full. Every failure is logged and returned; nothing throws or ends the
// program. Main thread only.
#pragma once

#include "Common/SoundControl/SndManager.h"

// Request operations.
constexpr LONG SOUND_OP_STOP = 0;
constexpr LONG SOUND_OP_PLAY = 1;
constexpr LONG SOUND_OP_VOLUME = 2;

// GetSoundState answers.
constexpr LONG SOUND_STATE_NONE = 0;
constexpr LONG SOUND_STATE_IDLE = 1;
constexpr LONG SOUND_STATE_PLAYING = 2;
constexpr LONG SOUND_STATE_FADING = 3;

// One request as the request functions take it.
struct SSoundRequest {
    LONG op;
    LONG number;
    DWORD bank;
    DWORD category;
    bool loop;
    LONG fade;
    LONG volume;
};

// What stands behind the requests and the state queries: the live manager, or a recording stand-in
// that tests install (null puts the live manager back).
class ISoundRequestSink {
public:
    virtual ~ISoundRequestSink() = default;
    virtual HRESULT Request(const SSoundRequest& request) = 0;
    virtual LONG State(LONG number, DWORD bank) = 0;
};
void SetSoundRequestSink(ISoundRequestSink* sink);

// Stop: number > 0 that sound (1 when it has no object), else every sound of the bank; with a
// fade the sound fades out and then stops. Play: number > 0 (E_INVALIDARG otherwise). Change the
// volume: number > 0; a fade > 0 ramps to the volume, else it is set; 1 when the sound has no
// object. Other operations: E_INVALIDARG.
HRESULT ControlSound(LONG op, LONG number, DWORD category, bool loop, LONG fade, LONG volume, DWORD bank);
HRESULT ControlBgm(LONG op, LONG number, bool loop, LONG fade, LONG volume);
HRESULT ControlSe(LONG op, LONG number, bool loop, LONG fade, LONG volume);
// At full volume; the category is the speaker's character index.
HRESULT ControlVoice(LONG op, LONG number, DWORD category, bool loop, LONG fade);

// number < 0: 0. number 0: 2 when any sound of the bank has its playing flag, else 1.
// number > 0: 0 no object, 3 fading, 2 playing flag set, 1 otherwise.
LONG GetSoundState(LONG number, DWORD bank);
// Playing or fading; number 0 asks for any sound of the bank.
bool IsBgmPlaying(LONG number);
bool IsSePlaying(LONG number);
bool IsVoicePlaying(LONG number);
// Stops BGM numbers 1 to 39 except the one kept (0 keeps none); false at the first failure.
bool StopOtherBgm(LONG keep, LONG fade);
// Fades out and stops every voice except the number kept (0 keeps none).
bool StopAllVoices(LONG keep, LONG fade);

// Plays the sound of the source id under the id. An object with the id that plays already with
// the same source, category and loop flag goes on; a restart, or another loop flag, starts it
// again from the beginning (with the loop flag it had). A new object is named after its bank.
// Volume: clamped to 0..256. Fade 0 sets the volume and drops a running fade.
HRESULT PlaySoundObject(AdvSound::CSndManager* manager, DWORD id, LONG sourceId, DWORD category, DWORD fade,
                        LONG volume, bool loop, bool restart);
// 1 without an object or after stopping it (at once with fade 0, else at the fade's end).
HRESULT StopSoundObject(AdvSound::CSndManager* manager, DWORD id, DWORD fade);
HRESULT StopBankSounds(AdvSound::CSndManager* manager, DWORD bank, DWORD fade);
// Replaces the object's running fade with one from its volume to the target over the fade time
// (E_INVALIDARG for 0), stopping the sound at the end when asked.
HRESULT StartSoundFade(AdvSound::CSndManager* manager, AdvSound::CSndObject* object, DWORD fade, LONG target,
                       bool stopAtEnd);
bool HasFadeModule(AdvSound::CSndManager* manager, AdvSound::CSndObject* object);
