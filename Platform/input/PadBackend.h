// What the DirectInput and XInput stand-ins share on SDL: starting SDL's pad interfaces, which
// joysticks they may see, the recording of device changes for buffered data, and rumble.
// Not for callers outside Platform/input.
//
// Locks: the recording lock is taken inside SDL's event watch, which runs under SDL's joystick
// lock; so no code holds the recording lock while it calls SDL. StartPads and StopPads start and
// stop SDL's interfaces under a lock of their own: they are never called under SDL's joystick lock.
#pragma once

#include <SDL.h>

#include "Platform/win/WinTypes.h"

namespace Platform::Inr {

// SDL's joystick and game-controller interfaces (haptics where they start), counted: every
// StartPads that answered true needs one StopPads.
bool StartPads();
void StopPads();

// Whether the pad stand-ins may see the joystick at this device index.
bool PadVisible(int deviceIndex);
void SetVirtualPadsOnly(bool only);

enum EPadEventKind : BYTE { PAD_EVENT_AXIS, PAD_EVENT_HAT, PAD_EVENT_BUTTON };
struct SPadEvent {
    EPadEventKind kind;
    BYTE index;
    LONG value;  // SDL's axis value, hat bits, or 1 / 0 for a button
    DWORD time;
    DWORD sequence;  // one count over every recorded change
};
// Changes of objects beyond these are not recorded.
constexpr BYTE PAD_RECORDED_AXES = 8;
constexpr BYTE PAD_RECORDED_HATS = 4;
constexpr BYTE PAD_RECORDED_BUTTONS = 32;

// Starts keeping a device's changes for one reader (at most capacity, the oldest dropped
// beyond; capacity 0 keeps none) and answers the reader's key, never 0. Readers of one device
// each get every change. StopRecording forgets the reader.
DWORD StartRecording(SDL_JoystickID id, DWORD capacity);
void StopRecording(DWORD key);
// Copies at most *count of the reader's oldest changes and answers how many in *count; they are
// forgotten unless peek. Answers whether changes were dropped since the last take that was not
// a peek.
bool TakeRecorded(DWORD key, SPadEvent* out, DWORD* count, bool peek);

// Motor speeds of one device. SDL stops a rumble after at most about a minute, so a running
// rumble is sent again well before that; otherwise only a change is sent.
class CRumble {
public:
    // SDL's answer to the request, or 0 when nothing needed sending.
    int Send(SDL_Joystick* joystick, WORD low, WORD high);
    // The device changed: the next request is sent.
    void Reset() { m_sent = false; }

private:
    bool m_sent = false;
    WORD m_low = 0;
    WORD m_high = 0;
    DWORD m_sentAt = 0;
};

}  // namespace Platform::Inr
