// The multimedia library's mixer functions, in the shape the settings' volume controls call
// them. There is one mixer device, emulated here: it never touches the system's mixer.
//
// What a caller may rely on:
// - mixerGetNumDevs answers 1 while an output device exists (waveOutGetNumDevs), else 0.
// - The device has one destination, the speakers (MIXERLINE_COMPONENTTYPE_DST_SPEAKERS), and
//   that destination one source, wave out (MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT). Both lines
//   have two channels and two controls: a volume (0..65535 for each channel) and a mute.
// - The device's volume is the gain of everything the program plays: the mean of the speakers'
//   channels times the mean of wave out's, each line silent while muted. A change is heard at
//   once, and the test clock's output carries it too. Values start at full volume, unmuted,
//   and last for the process; another program's volume is never changed.
// - Results keep the multimedia library's numbers because they reach logs.
#pragma once

#include "Platform/snd/DSound.h"

constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;

struct HMIXER__;
using HMIXER = HMIXER__*;
struct HMIXEROBJ__;
using HMIXEROBJ = HMIXEROBJ__*;

constexpr DWORD MIXER_SHORT_NAME_CHARS = 16;
constexpr DWORD MIXER_LONG_NAME_CHARS = 64;
constexpr DWORD MAXPNAMELEN = 32;

constexpr DWORD MIXER_OBJECTF_HMIXER = 0x80000000;
constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0x0;
constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 0x1;
constexpr DWORD MIXER_GETLINEINFOF_QUERYMASK = 0xF;
constexpr DWORD MIXER_GETLINECONTROLSF_ALL = 0x0;
constexpr DWORD MIXER_GETLINECONTROLSF_QUERYMASK = 0xF;
constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0x0;
constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0x0;

constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 0x4;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;

constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;

struct MIXERCAPSW {
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    WCHAR szPname[MAXPNAMELEN];
    DWORD fdwSupport;
    DWORD cDestinations;
};

struct MIXERLINEW {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD_PTR dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    WCHAR szShortName[MIXER_SHORT_NAME_CHARS];
    WCHAR szName[MIXER_LONG_NAME_CHARS];
    struct {
        DWORD dwType;
        DWORD dwDeviceID;
        WORD wMid;
        WORD wPid;
        DWORD vDriverVersion;
        WCHAR szPname[MAXPNAMELEN];
    } Target;
};

struct MIXERCONTROLW {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    WCHAR szShortName[MIXER_SHORT_NAME_CHARS];
    WCHAR szName[MIXER_LONG_NAME_CHARS];
    union {
        struct {
            LONG lMinimum;
            LONG lMaximum;
        };
        struct {
            DWORD dwMinimum;
            DWORD dwMaximum;
        };
        DWORD dwReserved[6];
    } Bounds;
    union {
        DWORD cSteps;
        DWORD cbCustomData;
        DWORD dwReserved[6];
    } Metrics;
};

struct MIXERLINECONTROLSW {
    DWORD cbStruct;
    DWORD dwLineID;
    union {
        DWORD dwControlID;
        DWORD dwControlType;
    };
    DWORD cControls;
    DWORD cbmxctrl;
    MIXERCONTROLW* pamxctrl;
};

struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    union {
        HWND hwndOwner;
        DWORD cMultipleItems;
    };
    DWORD cbDetails;
    void* paDetails;
};

// One value per channel: volumes take MIXERCONTROLDETAILS_UNSIGNED, mutes MIXERCONTROLDETAILS_BOOLEAN.
struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
};
struct MIXERCONTROLDETAILS_BOOLEAN {
    LONG fValue;
};

UINT mixerGetNumDevs();
MMRESULT mixerGetDevCapsW(UINT_PTR device, MIXERCAPSW* caps, UINT size);
// No callback is offered: callback and instance must be 0, and so must the flags.
MMRESULT mixerOpen(HMIXER* out, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
// Lines by destination index, or by destination and source index; other queries are refused.
MMRESULT mixerGetLineInfoW(HMIXEROBJ mixer, MIXERLINEW* line, DWORD flags);
// All controls of a line.
MMRESULT mixerGetLineControlsW(HMIXEROBJ mixer, MIXERLINECONTROLSW* controls, DWORD flags);
// One value for each channel asked for (1, or the line's channel count); no multiple items.
MMRESULT mixerGetControlDetailsW(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

namespace Platform {
// Back to full volume, unmuted (tests that change the mixer put it back).
void SndResetMixer();
}  // namespace Platform
