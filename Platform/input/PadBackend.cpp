/*
 * Starts and stops SDL's pad interfaces for several users, records device changes for buffered
 * readers and limits how often rumble is sent. The first StartPads installs InrWatch, through
 * which SDL reports each change; InrRecord stamps it and appends it to the queue of every reader
 * of that device. Readers open a queue with StartRecording, empty it with TakeRecorded and close
 * it with StopRecording. The start count and the recordings have separate mutexes.
 */
#include "Platform/input/PadBackend.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/WinTime.h"

namespace {

// SDL ends a rumble after this long; requests renew it well before.
constexpr Uint32 RUMBLE_DURATION_MS = 0xFFFF;
// Less than half of the 65535 ms that SDL is asked for, so a caller that sends regularly renews in
// time.
constexpr DWORD RUMBLE_RENEW_MS = 30000;

// One reader's queue, oldest change first.
struct SRecording {
    SDL_JoystickID id = -1;
    DWORD capacity = 0;
    std::deque<Platform::Inr::SPadEvent> events;
    bool dropped = false;
};

// Guards g_users and g_haptic.
std::mutex g_startMutex;
int g_users = 0;
bool g_haptic = false;
// Atomic because PadVisible reads it without a lock.
std::atomic<bool> g_virtualOnly{false};

// Guards the sequence, the last key and every recording.
std::mutex g_recordMutex;
DWORD g_sequence = 0;
DWORD g_lastKey = 0;
std::map<DWORD, SRecording>& Recordings() {
    static auto* recordings = new std::map<DWORD, SRecording>;
    return *recordings;
}

// Stamps a change once and copies it to each reader of the device, so they all see the same time
// and sequence. The sequence also advances when nobody is reading, so a reader may find gaps in
// it.
void InrRecord(SDL_JoystickID id, Platform::Inr::EPadEventKind kind, Uint8 index, LONG value) {
    const BYTE limit = kind == Platform::Inr::PAD_EVENT_AXIS  ? Platform::Inr::PAD_RECORDED_AXES
                       : kind == Platform::Inr::PAD_EVENT_HAT ? Platform::Inr::PAD_RECORDED_HATS
                                                              : Platform::Inr::PAD_RECORDED_BUTTONS;
    if (index >= limit) return;
    std::lock_guard lock(g_recordMutex);
    const Platform::Inr::SPadEvent event{kind, index, value, timeGetTime(), ++g_sequence};
    for (auto& [key, recording] : Recordings()) {
        if (recording.id != id || recording.capacity == 0) continue;
        // Makes room by forgetting the oldest: with capacity 2, changes 1, 2, 3 leave 2 and 3, and
        // dropped is set.
        if (recording.events.size() >= recording.capacity) {
            recording.events.pop_front();
            recording.dropped = true;
        }
        recording.events.push_back(event);
    }
}

// Runs on the thread that made SDL read the devices, under SDL's joystick lock.
int InrWatch(void*, SDL_Event* event) {
    switch (event->type) {
        case SDL_JOYAXISMOTION:
            InrRecord(event->jaxis.which, Platform::Inr::PAD_EVENT_AXIS, event->jaxis.axis,
                      event->jaxis.value);
            break;
        case SDL_JOYHATMOTION:
            InrRecord(event->jhat.which, Platform::Inr::PAD_EVENT_HAT, event->jhat.hat, event->jhat.value);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            InrRecord(event->jbutton.which, Platform::Inr::PAD_EVENT_BUTTON, event->jbutton.button,
                      event->jbutton.state == SDL_PRESSED ? 1 : 0);
            break;
        default:
            break;
    }
    // SDL ignores the result of an event watch; the event goes on to the queue either way.
    return 1;
}

}  // namespace

namespace Platform::Inr {

bool StartPads() {
    std::lock_guard lock(g_startMutex);
    if (g_users == 0) {
        // Pads are read only while the window is active, which the engine decides itself; SDL
        // would otherwise drop changes whenever no window has the keyboard focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
            OutputDebugStringW(
                Platform::Format(u"pads: SDL joysticks failed: %s\n", Platform::Utf8ToUtf16(SDL_GetError()))
                    .c_str());
            // The count is still 0, so the next StartPads tries again.
            return false;
        }
        // Haptics are optional: a failure is only remembered, so that StopPads does not quit what
        // never started.
        g_haptic = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
        SDL_AddEventWatch(InrWatch, nullptr);
    }
    ++g_users;
    return true;
}

void StopPads() {
    std::lock_guard lock(g_startMutex);
    // A call without a matching start does nothing, and only the last user goes on to shut down.
    if (g_users == 0 || --g_users > 0) return;
    // Removed first, so that nothing is recorded while the subsystems close.
    SDL_DelEventWatch(InrWatch, nullptr);
    if (g_haptic) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    g_haptic = false;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

bool PadVisible(int deviceIndex) {
    return !g_virtualOnly.load() || SDL_JoystickIsVirtual(deviceIndex);
}

void SetVirtualPadsOnly(bool only) {
    g_virtualOnly.store(only);
}

DWORD StartRecording(SDL_JoystickID id, DWORD capacity) {
    std::lock_guard lock(g_recordMutex);
    // Skips 0 and keys still in use, which matters once the counter has wrapped round.
    do {
        ++g_lastKey;
    } while (g_lastKey == 0 || Recordings().count(g_lastKey));
    Recordings()[g_lastKey] = SRecording{id, capacity, {}, false};
    return g_lastKey;
}

void StopRecording(DWORD key) {
    std::lock_guard lock(g_recordMutex);
    Recordings().erase(key);
}

bool TakeRecorded(DWORD key, SPadEvent* out, DWORD* count, bool peek) {
    std::lock_guard lock(g_recordMutex);
    const auto found = Recordings().find(key);
    if (found == Recordings().end()) {
        *count = 0;
        return false;
    }
    SRecording& recording = found->second;
    // The smaller of the room in out and what is waiting: room for 10 with 3 waiting takes 3.
    const DWORD taken = std::min<DWORD>(*count, static_cast<DWORD>(recording.events.size()));
    for (DWORD i = 0; i < taken; ++i)
        out[i] = recording.events[i];
    *count = taken;
    const bool dropped = recording.dropped;
    if (!peek) {
        // Only what was copied goes; the rest waits for the next call. A count of 0 without peek
        // therefore just clears the dropped flag.
        recording.events.erase(recording.events.begin(), recording.events.begin() + taken);
        recording.dropped = false;
    }
    return dropped;
}

// Has no lock of its own, so calls on one object must be serialised by the caller.
int CRumble::Send(SDL_Joystick* joystick, WORD low, WORD high) {
    const DWORD now = timeGetTime();
    const bool changed = !m_sent || low != m_low || high != m_high;
    // Unsigned subtraction stays right when timeGetTime wraps. Motors at rest need no renewal, and
    // a running rumble is renewed only if Send is called again.
    const bool renew = (low != 0 || high != 0) && now - m_sentAt >= RUMBLE_RENEW_MS;
    if (!changed && !renew) return 0;
    const int result = SDL_JoystickRumble(joystick, low, high, RUMBLE_DURATION_MS);
    // A failed request counts as not sent, so the same speeds are tried again at the next call.
    m_sent = result == 0;
    m_low = low;
    m_high = high;
    m_sentAt = now;
    return result;
}

}  // namespace Platform::Inr
