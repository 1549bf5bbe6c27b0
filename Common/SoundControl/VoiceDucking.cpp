// Voice ducking: while a listed voice is registered or plays, the BGM's bank volume ramps down to
// the settings' "BGM level while a voice plays" over the ramp time, and back up once none is left.
#include <algorithm>

#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "Lib/app/LinkList.h"
#include "Lib/app/Log.h"

namespace {

constexpr DWORD kVoicePool = 10;
// Caps one update's step, so a very long ms still fits the LONG that it is converted to.
constexpr DWORD kMaxStepMs = 100000;
constexpr DWORD kDuckVolumeChannel = 5;

// The ducking position, shared by the functions below. elapsed is a place on the ramp and not a
// running clock: 0 is the undimmed BGM and rampTime the full duck. UpdateVoiceDucking moves it up
// while voices is non-empty and down while it is empty, so a voice that arrives halfway through
// the way back turns the ramp round without a jump.
struct SVoiceDucking {
    CLinkList<DWORD, DWORD> voices;  // voice id -> DUCKING_VOICE_*
    DWORD state = VOICE_DUCK_IDLE;
    LONG elapsed = 0;
    LONG rampTime = 1000;
    LONG level = 0;  // elapsed × 1024 / ramp time, as last applied
};

SVoiceDucking g_ducking;

// The list is circular with Head() as its sentinel, so the walk ends on coming back to it.
CLinkList<DWORD, DWORD>::Node* InrFind(DWORD voiceId) {
    auto& list = g_ducking.voices;
    for (auto* n = list.Head()->Next(); n != list.Head(); n = n->Next()) {
        if (n->Key() == voiceId) return n;
    }
    return nullptr;
}

}  // namespace

HRESULT InitVoiceDucking() {
    g_ducking.state = VOICE_DUCK_IDLE;
    g_ducking.elapsed = 0;
    g_ducking.level = 0;
    if (!g_ducking.voices.ReservePool(kVoicePool)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    RefreshVoiceDuckTime();
    return S_OK;
}

LONG RefreshVoiceDuckTime() {
    g_ducking.rampTime = static_cast<LONG>(g_SystemInf.GetVoiceFadeTime());
    return g_ducking.rampTime;
}

// With voices switched off nothing is listed and the call still succeeds. A duplicate id fails and
// keeps the state it already had. The volume itself does not move here but at the next
// UpdateVoiceDucking.
bool RegisterDuckingVoice(DWORD voiceId) {
    if (!g_SystemInf.IsVoicePlay()) return true;
    if (InrFind(voiceId)) {
        Log(SRC_LOC, LOG_WARNING, u"warning : voice %u is listed already", voiceId);
        return false;
    }
    if (!g_ducking.voices.Insert(voiceId, DUCKING_VOICE_REGISTERED)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    if (g_ducking.state == VOICE_DUCK_IDLE) g_ducking.state = VOICE_DUCK_RAMPING;
    return true;
}

// The state decides who ends the entry: UpdateVoiceDucking drops only started voices that no
// longer play, so a registered one holds the BGM down until it is started or removed.
bool SetDuckingVoiceState(DWORD voiceId, DWORD state) {
    auto* node = InrFind(voiceId);
    if (!node) return false;
    node->Value() = state;
    return true;
}

// Id 0 empties the whole list.
void RemoveDuckingVoice(DWORD voiceId) {
    if (voiceId == 0) {
        g_ducking.voices.RemoveAll();
    } else if (auto* node = InrFind(voiceId)) {
        g_ducking.voices.FreeNode(node);
    }
    // The way back up begins, so a full duck is no longer reported, even before the next update
    // lowers elapsed.
    if (g_ducking.voices.IsEmpty() && g_ducking.state == VOICE_DUCK_FULL)
        g_ducking.state = VOICE_DUCK_RAMPING;
}

DWORD GetVoiceDuckState() {
    if (!IsSoundOn() || !g_SystemInf.IsBgmFadeOnVoice() || !g_SystemInf.IsBgmPlay() || !IsBgmPlaying(0))
        return VOICE_DUCK_OFF;
    return g_ducking.state;
}

DWORD GetDuckingVoiceCount() {
    DWORD count = 0;
    auto& list = g_ducking.voices;
    for (auto* n = list.Head()->Next(); n != list.Head(); n = n->Next())
        ++count;
    return count;
}

// Blends from the given volume towards its ducked value by level, where 1024 is the full duck.
// With volume 200, a setting of 102 and elapsed 500 of 1000, the ducked value is 80, the
// difference -120 and the level 512, which gives 200 - 60 = 140.
LONG ApplyVoiceDucking(LONG volume) {
    if (!g_SystemInf.IsBgmFadeOnVoice() || g_ducking.rampTime <= 0) return volume;
    g_ducking.level = static_cast<LONG>(static_cast<LONGLONG>(g_ducking.elapsed) * 1024 / g_ducking.rampTime);
    const LONGLONG difference =
        static_cast<LONGLONG>(volume) * g_SystemInf.GetVolume(kDuckVolumeChannel) / 255 - volume;
    return static_cast<LONG>(volume + ((g_ducking.level * difference) >> 10));
}

bool UpdateVoiceDucking(DWORD ms) {
    if (!IsSoundOn() || g_ducking.rampTime <= 0) {
        g_ducking.voices.RemoveAll();
        return true;
    }
    ms = std::min(ms, kMaxStepMs);
    const LONG before = g_ducking.elapsed;
    const LONG ramp = static_cast<LONG>(g_SystemInf.GetVoiceFadeTime());
    // elapsed is rescaled with the ramp: 500 of 1000 becomes 1000 of 2000. The old ramp time is
    // above 0 here because of the early return, so the division is defined.
    if (ramp != g_ducking.rampTime) {
        // The same level at the new pace.
        g_ducking.elapsed =
            static_cast<LONG>(static_cast<double>(g_ducking.elapsed) * ramp / g_ducking.rampTime);
        g_ducking.rampTime = ramp;
    }
    auto& list = g_ducking.voices;
    for (auto* n = list.Head()->Next(); n != list.Head();) {
        // Taken before the node may be freed, since a freed node cannot be asked for its
        // successor.
        auto* next = n->Next();
        if (n->Value() == DUCKING_VOICE_STARTED &&
            !IsVoicePlaying(static_cast<LONG>(GetVoiceNumber(n->Key()))))
            list.FreeNode(n);
        n = next;
    }
    const LONG step = static_cast<LONG>(ms);
    if (!list.IsEmpty()) {
        g_ducking.elapsed += step;
        if (g_ducking.elapsed < ramp) {
            g_ducking.state = VOICE_DUCK_RAMPING;
        } else {
            // Clamping here and at 0 below keeps the level within 0 to 1024 and lets the opposite
            // ramp start at once.
            g_ducking.elapsed = ramp;
            g_ducking.state = VOICE_DUCK_FULL;
        }
    } else {
        g_ducking.elapsed -= step;
        if (g_ducking.elapsed > 0) {
            g_ducking.state = VOICE_DUCK_RAMPING;
        } else {
            g_ducking.elapsed = 0;
            g_ducking.state = VOICE_DUCK_IDLE;
        }
    }
    // Volumes are reapplied only when the position moved, so a settled duck or an idle BGM costs
    // nothing.
    if (g_ducking.elapsed != before && !g_SndManager.ApplyAllVolumes()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    return true;
}
