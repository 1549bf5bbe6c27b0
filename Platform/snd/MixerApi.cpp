/*
 * Implements the Windows mixer calls over a small mixer held in memory: a speakers line fed by a
 * wave-out line, each with a volume and a mute. A caller opens a handle, asks for a line, lists
 * its controls and then reads or sets them by control id. Handles and line settings sit in one
 * shared state behind a mutex. Each change multiplies the settings into a single gain, which
 * MixerGain returns and the current output device is told to apply after the mutex is released.
 */
#include "Platform/snd/MixerApi.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "Platform/snd/SndDevice.h"

namespace Platform::Snd {

namespace {

// Full scale of a channel's volume: the upper bound reported to callers, the limit for values set,
// and the divisor that turns a volume into a gain.
constexpr DWORD kVolumeMax = 65535;
constexpr DWORD kChannels = 2;
constexpr DWORD kLineCount = 2;  // the speakers, then wave out
constexpr DWORD kControlsPerLine = 2;
constexpr DWORD kSpeakersLineId = 0xFFFF0000;
constexpr DWORD kWaveOutLineId = 0x00000000;

// The defaults, full volume and no mute, give a gain of 1; SndResetMixer relies on them when it
// assigns an empty value.
struct SLineState {
    DWORD volume[kChannels] = {kVolumeMax, kVolumeMax};
    bool mute = false;
};

struct SLineInfo {
    DWORD id;
    DWORD componentType;
    const WCHAR* shortName;
    const WCHAR* name;
};

// The order matters: an entry's index is also its index in SMixerState::lines and the base of its
// control ids, and mixerGetLineInfoW takes index 1 for the source line.
constexpr SLineInfo kLines[kLineCount] = {
    {kSpeakersLineId, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, u"Speakers", u"Speakers"},
    {kWaveOutLineId, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, u"Wave", u"Wave Out"},
};

// Control ids: line index × 2 + 1 for the volume, + 2 for the mute.
DWORD InrVolumeId(DWORD line) {
    return line * kControlsPerLine + 1;
}

// The mutex guards the lines, the open handles and the next handle. The gain is atomic so that
// MixerGain can read it without the mutex.
struct SMixerState {
    std::mutex lock;
    SLineState lines[kLineCount];
    std::set<std::uintptr_t> open;
    // Counts up at each open and isn't turned back by a close, so a closed handle isn't handed out
    // again and is recognised as stale. Starting above 0 keeps a null handle from matching an open
    // one.
    std::uintptr_t nextHandle = 0x4D00;
    std::atomic<float> gain{1.0f};
};

SMixerState& Mixer() {
    // The static's initialisation runs once, even when several threads make the first call
    // together.
    static SMixerState* state = new SMixerState;  // outlives every buffer released at exit
    return *state;
}

// Copies at most count - 1 characters and always ends the text, so count must be at least 1. With
// a count of 4, "Wave" becomes "Wav".
void InrCopyName(WCHAR* to, size_t count, const WCHAR* from) {
    size_t i = 0;
    for (; i + 1 < count && from[i]; ++i)
        to[i] = from[i];
    to[i] = 0;
}

// Under the lock.
bool InrIsOpen(SMixerState& m, HMIXEROBJ mixer) {
    return m.open.count(reinterpret_cast<std::uintptr_t>(mixer)) != 0;
}

// Under the lock.
void InrUpdateGain(SMixerState& m) {
    float gain = 1.0f;
    for (const SLineState& line : m.lines) {
        // Both channels fold into their mean, so balance doesn't survive in the gain. With the
        // speakers at full volume and wave out at 65535 and 0, the means are 1.0 and 0.5 and the
        // gain is 0.5. A mute on either line makes the product 0.
        const float mean = static_cast<float>(line.volume[0] + line.volume[1]) / (2.0f * kVolumeMax);
        gain *= line.mute ? 0.0f : mean;
    }
    m.gain = gain;
}

void InrApplyGain() {
    // The returned pointer is held during the call. Without a current device there is nothing to
    // tell, but the new gain stays in the state.
    if (auto device = CDevice::Current()) device->ApplyMixerGain();
}

// The line and control kind of a control id; false for an unknown id.
bool InrFindControl(DWORD id, DWORD* line, bool* volume) {
    // Ids run from 1 to 4. Id 3 gives line (3 - 1) / 2 = 1 and, as 2 % 2 is 0, its volume; id 4
    // gives the same line's mute. Zero has to be refused first, since id - 1 would wrap.
    if (id == 0 || id > kLineCount * kControlsPerLine) return false;
    *line = (id - 1) / kControlsPerLine;
    *volume = (id - 1) % kControlsPerLine == 0;
    return true;
}

// The caller must hold the mixer's mutex, because the handle lookup reads the set of open handles.
// The line and kind are written once the control id is found, so they mean something only when the
// result is MMSYSERR_NOERROR.
MMRESULT InrCheckDetails(HMIXEROBJ mixer, const MIXERCONTROLDETAILS* d, DWORD flags, DWORD* line,
                         bool* volume) {
    if (!d || d->cbStruct < sizeof(MIXERCONTROLDETAILS) || !d->paDetails) return MMSYSERR_INVALPARAM;
    if ((flags & ~MIXER_OBJECTF_HMIXER) != MIXER_GETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
    if (!(flags & MIXER_OBJECTF_HMIXER) || !InrIsOpen(Mixer(), mixer)) return MMSYSERR_INVALHANDLE;
    if (!InrFindControl(d->dwControlID, line, volume)) return MIXERR_INVALCONTROL;
    // Values are DWORDs, hence 4 bytes each, given for one channel or for both. The callbacks
    // index paDetails by this count without a further check.
    if ((d->cChannels != 1 && d->cChannels != kChannels) || d->cMultipleItems != 0 || d->cbDetails != 4)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

// Under the lock, the checked control's line and kind go to the function; when it answers that
// it changed them, the gain follows once the lock is left.
template <class F>
MMRESULT InrWithControl(HMIXEROBJ mixer, const MIXERCONTROLDETAILS* details, DWORD flags, F function) {
    // Carries the callback's answer out of the locked block. The callback itself runs under the
    // mutex, which isn't recursive, so it must not call a mixer function that locks it.
    bool changed = false;
    {
        SMixerState& m = Mixer();
        std::lock_guard lock(m.lock);
        DWORD line = 0;
        bool volume = false;
        const MMRESULT result = InrCheckDetails(mixer, details, flags, &line, &volume);
        if (result != MMSYSERR_NOERROR) return result;
        changed = function(m.lines[line], volume);
        if (changed) InrUpdateGain(m);
    }
    // Runs after the block has released the mutex, so no lock the device may take is nested inside
    // the mixer's.
    if (changed) InrApplyGain();
    return MMSYSERR_NOERROR;
}

}  // namespace

float MixerGain() {
    return Mixer().gain;
}

}  // namespace Platform::Snd

using Platform::Snd::Mixer;
using Platform::Snd::SMixerState;

// The mixer exists exactly when there is a wave output, a forced device count included.
UINT mixerGetNumDevs() {
    return waveOutGetNumDevs() > 0 ? 1 : 0;
}

MMRESULT mixerGetDevCapsW(UINT_PTR device, MIXERCAPSW* caps, UINT size) {
    // Without a device the count is 0, so even device 0 is refused here.
    if (device >= mixerGetNumDevs()) return MMSYSERR_BADDEVICEID;
    if (!caps || size < sizeof(MIXERCAPSW)) return MMSYSERR_INVALPARAM;
    *caps = {};
    caps->vDriverVersion = 0x0100;
    Platform::Snd::InrCopyName(caps->szPname, MAXPNAMELEN, u"Talvonex Mixer");
    caps->cDestinations = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(HMIXER* out, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
    if (!out) return MMSYSERR_INVALPARAM;
    *out = nullptr;
    if (device >= mixerGetNumDevs()) return MMSYSERR_BADDEVICEID;
    // Change notifications aren't offered, so a callback is refused rather than silently ignored.
    if (callback || instance) return MMSYSERR_INVALPARAM;
    if (flags) return MMSYSERR_INVALFLAG;
    SMixerState& m = Mixer();
    std::lock_guard lock(m.lock);
    const std::uintptr_t handle = m.nextHandle++;
    m.open.insert(handle);
    *out = reinterpret_cast<HMIXER>(handle);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
    SMixerState& m = Mixer();
    std::lock_guard lock(m.lock);
    // erase answers how many entries it removed, so an unknown handle or a second close gives
    // MMSYSERR_INVALHANDLE.
    return m.open.erase(reinterpret_cast<std::uintptr_t>(mixer)) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetLineInfoW(HMIXEROBJ mixer, MIXERLINEW* line, DWORD flags) {
    using namespace Platform::Snd;
    if (!line || line->cbStruct < sizeof(MIXERLINEW)) return MMSYSERR_INVALPARAM;
    const DWORD query = flags & MIXER_GETLINEINFOF_QUERYMASK;
    // Lines are looked up by destination or by source index; other query kinds and unknown flag
    // bits are refused.
    if ((flags & ~(MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_QUERYMASK)) != 0 ||
        (query != MIXER_GETLINEINFOF_DESTINATION && query != MIXER_GETLINEINFOF_SOURCE))
        return MMSYSERR_INVALFLAG;
    SMixerState& m = Mixer();
    std::lock_guard lock(m.lock);
    if (!(flags & MIXER_OBJECTF_HMIXER) || !InrIsOpen(m, mixer)) return MMSYSERR_INVALHANDLE;
    // There is one destination with one source, so 0 is the valid index for both.
    if (line->dwDestination != 0) return MIXERR_INVALLINE;
    if (query == MIXER_GETLINEINFOF_SOURCE && line->dwSource != 0) return MIXERR_INVALLINE;
    const DWORD index = query == MIXER_GETLINEINFOF_SOURCE ? 1 : 0;
    const SLineInfo& info = kLines[index];
    // Read before the structure is cleared, which wipes the caller's input.
    const DWORD source = line->dwSource;
    *line = {};
    line->cbStruct = sizeof(MIXERLINEW);
    line->dwSource = index == 1 ? source : 0;
    line->dwLineID = info.id;
    line->dwComponentType = info.componentType;
    line->cChannels = kChannels;
    // Counts the sources that feed the line: wave out feeds the speakers, and nothing feeds wave
    // out.
    line->cConnections = index == 0 ? 1 : 0;
    line->cControls = kControlsPerLine;
    InrCopyName(line->szShortName, MIXER_SHORT_NAME_CHARS, info.shortName);
    InrCopyName(line->szName, MIXER_LONG_NAME_CHARS, info.name);
    InrCopyName(line->Target.szPname, MAXPNAMELEN, u"Talvonex Mixer");
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsW(HMIXEROBJ mixer, MIXERLINECONTROLSW* controls, DWORD flags) {
    using namespace Platform::Snd;
    if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLSW)) return MMSYSERR_INVALPARAM;
    // Only the query for all controls of a line is answered, which is why the array must have room
    // for exactly both of them.
    if ((flags & ~MIXER_OBJECTF_HMIXER) != MIXER_GETLINECONTROLSF_ALL) return MMSYSERR_INVALFLAG;
    SMixerState& m = Mixer();
    std::lock_guard lock(m.lock);
    if (!(flags & MIXER_OBJECTF_HMIXER) || !InrIsOpen(m, mixer)) return MMSYSERR_INVALHANDLE;
    const SLineInfo* info = std::find_if(std::begin(kLines), std::end(kLines),
                                         [&](const SLineInfo& l) { return l.id == controls->dwLineID; });
    if (info == std::end(kLines)) return MIXERR_INVALLINE;
    // The element size must match exactly, since the loop below steps through the caller's array
    // as MIXERCONTROLW.
    if (controls->cControls != kControlsPerLine || controls->cbmxctrl != sizeof(MIXERCONTROLW) ||
        !controls->pamxctrl)
        return MMSYSERR_INVALPARAM;
    const DWORD line = static_cast<DWORD>(info - kLines);
    for (DWORD i = 0; i < kControlsPerLine; ++i) {
        MIXERCONTROLW& c = controls->pamxctrl[i];
        c = {};
        c.cbStruct = sizeof(MIXERCONTROLW);
        // Must stay the inverse of InrFindControl: the speakers get ids 1 and 2, wave out 3 and 4,
        // with the volume first.
        c.dwControlID = InrVolumeId(line) + i;
        const bool volume = i == 0;
        c.dwControlType = volume ? MIXERCONTROL_CONTROLTYPE_VOLUME : MIXERCONTROL_CONTROLTYPE_MUTE;
        InrCopyName(c.szShortName, MIXER_SHORT_NAME_CHARS, volume ? u"Volume" : u"Mute");
        InrCopyName(c.szName, MIXER_LONG_NAME_CHARS, volume ? u"Volume" : u"Mute");
        c.Bounds.dwMinimum = 0;
        c.Bounds.dwMaximum = volume ? kVolumeMax : 1;
        c.Metrics.cSteps = volume ? 256 : 0;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsW(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
    return Platform::Snd::InrWithControl(mixer, details, flags,
                                         [&](Platform::Snd::SLineState& state, bool volume) {
                                             // A mute belongs to the whole line, so each requested
                                             // channel gets the same 0 or 1. Asking for one
                                             // channel of a volume gives the first. Answering
                                             // false leaves the gain alone.
                                             auto* values = static_cast<DWORD*>(details->paDetails);
                                             for (DWORD c = 0; c < details->cChannels; ++c)
                                                 values[c] = volume ? state.volume[c] : (state.mute ? 1 : 0);
                                             return false;
                                         });
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
    using namespace Platform::Snd;
    return InrWithControl(mixer, details, flags, [&](SLineState& state, bool volume) {
        const auto* values = static_cast<const DWORD*>(details->paDetails);
        // Volumes are clamped to full scale, so 70000 is stored as 65535 and the gain can't rise
        // above 1.
        if (volume) {
            // One value given is every channel's.
            for (DWORD c = 0; c < kChannels; ++c)
                state.volume[c] = std::min(values[details->cChannels == 1 ? 0 : c], kVolumeMax);
        } else {
            // There is one mute per line, so the first value decides and any nonzero value mutes.
            state.mute = values[0] != 0;
        }
        // Reported as a change even when the values are the same, so each successful set
        // recomputes and reapplies the gain.
        return true;
    });
}

namespace Platform {

// Puts both lines back to full volume without mute. Open handles stay valid and the handle counter
// keeps its value. The gain is applied after the mutex is released, as in InrWithControl.
void SndResetMixer() {
    {
        SMixerState& m = Mixer();
        std::lock_guard lock(m.lock);
        for (Snd::SLineState& line : m.lines)
            line = {};
        Snd::InrUpdateGain(m);
    }
    Snd::InrApplyGain();
}

}  // namespace Platform
