/*
 * Keeps the system settings in one record, g_SystemInf, and guards what goes into it. Setters
 * treat bad input in one of two ways: amounts such as volumes, times and strengths are mostly
 * pulled into range, while indexes and ids are refused and the old value stays. Many switches are
 * single bits of a shared word, so their setters change one bit and keep the others. Some getters
 * answer as if a setting were off while its switch is off, and take a force or raw flag to read
 * the stored value anyway.
 */
#include "Common/SystemOption/SystemInf.h"

#include "Common/GameRes/SpeakerCategory.h"
#include "Lib/app/Log.h"

// Built during static initialisation, and its constructor calls GetSpeakerCategoryColour. That
// function must therefore not depend on another file's globals that are set up by running code.
CSystemInf g_SystemInf;

namespace {

// The top byte of a speaker's colour word marks the colour as switched off, and the low 24 bits
// keep it meanwhile: 0xFF123456 is the colour 0x123456, not in use.
constexpr DWORD kColourOff = 0xFF000000;
constexpr DWORD kColourMask = 0x00FFFFFF;
constexpr DWORD kCursorDelayMask = 0x00FFFFFF;

}  // namespace

CSystemInf::CSystemInf() {
    // Speakers 0 to 2 (the unnamed ones) start without a colour of their own.
    for (DWORD n = 0; n < SYSTEM_SPEAKER_COUNT; ++n)
        m_characterTextColors[n] = (GetSpeakerCategoryColour(n) & kColourMask) | (n < 3 ? kColourOff : 0);
}

// Besides null, the record's own block is refused as a source.
bool CSystemInf::SetBootSetting(const SSystemBootSetting* block) {
    if (!block || block == &m_boot) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    m_boot = *block;
    return true;
}

// Index 4 is accepted by SetFrameRateIndex but has no entry in the table, so the test turns it
// into 1 ms instead of reading past the end.
DWORD CSystemInf::GetFrameInterval() const {
    static constexpr DWORD intervals[] = {66, 33, 16, 1};
    return m_frameRate < 4 ? intervals[m_frameRate] : 1;
}

// The range is tested on the full DWORD, before the cast: 256 cut to a byte would pass as 0.
bool CSystemInf::SetFrameRateIndex(DWORD index) {
    if (index > 4) {
        Log(SRC_LOC, LOG_ERROR, u"bad frame rate : %u", index);
        return false;
    }
    m_frameRate = static_cast<BYTE>(index);
    return true;
}

bool CSystemInf::SetCursorShape(DWORD shape) {
    if (shape > 5) {
        Log(SRC_LOC, LOG_ERROR, u"bad cursor shape : %u", shape);
        return false;
    }
    m_cursorShape = static_cast<BYTE>(shape);
    return true;
}

void CSystemInf::SetWindowOpacity(DWORD opacity) {
    m_windowOpacity = static_cast<WORD>(opacity > 255 ? 255 : opacity);
}

// Bit 0 is the switch for the whole word. A stored 6 is returned as 0, or as 6 with force. The
// condition groups as ((bit 0) || force) ? word : 0.
DWORD CSystemInf::GetScreenEffect(bool force) const {
    return (m_screenEffect & 1) || force ? m_screenEffect : 0;
}

DWORD CSystemInf::GetBlurEffect(bool force) const {
    return (m_blurEffect & 1) || force ? m_blurEffect : 0;
}

// The animations depend on the screen effect switch as well: while that is off they count as off
// unless force is given, though their own bits are kept.
bool CSystemInf::IsEffectAnimation(DWORD i, bool force) const {
    if (i >= 4) {
        Log(SRC_LOC, LOG_ERROR, u"bad effect animation : %u", i);
        return false;
    }
    if (!(m_screenEffect & 1) && !force) return false;
    return (m_animationFlags >> i & 1) != 0;
}

bool CSystemInf::SetEffectAnimation(DWORD i, bool on) {
    if (i >= 4) {
        Log(SRC_LOC, LOG_ERROR, u"bad effect animation : %u", i);
        return false;
    }
    m_animationFlags = on ? m_animationFlags | 1u << i : m_animationFlags & ~(1u << i);
    return true;
}

// Sets or clears bits 0 and 1 together and leaves bits 2 and 3 alone.
void CSystemInf::SetInterfaceAnimation(bool on) {
    m_animationFlags = on ? m_animationFlags | 3u : m_animationFlags & ~3u;
}

// Ids up to CONFIRM_LAST_ID are bits of the flag word. The two special ids have fixed answers and
// no bit, which is why SetConfirm refuses them.
bool CSystemInf::IsConfirm(DWORD id) const {
    if (id <= CONFIRM_LAST_ID) return (m_confirmFlags >> id & 1) != 0;
    if (id == CONFIRM_ALWAYS_OFF) return false;
    if (id == CONFIRM_ALWAYS_ON) return true;
    Log(SRC_LOC, LOG_ERROR, u"bad confirmation id : %u", id);
    return false;
}

bool CSystemInf::SetConfirm(DWORD id, bool on) {
    if (id > CONFIRM_LAST_ID) {
        Log(SRC_LOC, LOG_ERROR, u"bad confirmation id : %u", id);
        return false;
    }
    m_confirmFlags = on ? m_confirmFlags | 1u << id : m_confirmFlags & ~(1u << id);
    return true;
}

// Shifting a 32-bit word by 32 or more is undefined in C++, so the bit number is tested first.
bool CSystemInf::IsSoundPlay(DWORD bit) const {
    if (bit >= 32) {
        Log(SRC_LOC, LOG_ERROR, u"bad sound bit : %u", bit);
        return false;
    }
    return (m_soundPlayFlags >> bit & 1) != 0;
}

void CSystemInf::SetSoundPlay(DWORD bit, bool on) {
    if (bit >= 32) {
        Log(SRC_LOC, LOG_ERROR, u"bad sound bit : %u", bit);
        return;
    }
    m_soundPlayFlags = on ? m_soundPlayFlags | 1u << bit : m_soundPlayFlags & ~(1u << bit);
}

// A channel beyond the last wraps round to a valid one without a log entry, and the value is
// clamped: 300 is stored as 255 and -5 as 0.
void CSystemInf::SetVolume(DWORD channel, LONG value) {
    m_volumes[channel % SYSTEM_VOLUME_CHANNELS] = static_cast<DWORD>(value < 0     ? 0
                                                                     : value > 255 ? 255
                                                                                   : value);
}

// The limit here is the 32 bits of the flag word, not SYSTEM_SPEAKER_COUNT as in the volume
// methods.
bool CSystemInf::IsCharacterVoice(DWORD n) const {
    if (n >= 32) {
        Log(SRC_LOC, LOG_ERROR, u"bad speaker : %u", n);
        return false;
    }
    return (m_characterVoiceFlags >> n & 1) != 0;
}

void CSystemInf::SetCharacterVoice(DWORD n, bool on) {
    if (n >= 32) {
        Log(SRC_LOC, LOG_ERROR, u"bad speaker : %u", n);
        return;
    }
    m_characterVoiceFlags = on ? m_characterVoiceFlags | 1u << n : m_characterVoiceFlags & ~(1u << n);
}

// Going through WORD keeps a negative SHORT from being sign-extended: -1 would read as 65535, not
// 0xFFFFFFFF.
DWORD CSystemInf::GetCharacterVoiceVolume(DWORD n) const {
    return n < SYSTEM_SPEAKER_COUNT ? static_cast<DWORD>(static_cast<WORD>(m_characterVoiceVolumes[n])) : 0;
}

// Unlike SetVolume, this refuses a value outside 0 to 255 and keeps the old one. An unknown
// speaker is refused without a log entry.
bool CSystemInf::SetCharacterVoiceVolume(DWORD n, LONG value) {
    if (n >= SYSTEM_SPEAKER_COUNT) return false;
    if (value < 0 || value > 255) {
        Log(SRC_LOC, LOG_ERROR, u"bad voice volume : %d", value);
        return false;
    }
    m_characterVoiceVolumes[n] = static_cast<SHORT>(value);
    return true;
}

void CSystemInf::SetVoiceFadeTime(DWORD ms) {
    m_voiceFadeTime = ms < 500 ? 500 : ms > 5000 ? 5000 : ms;
}

// 0xFFFFFFFF means that no colour is in use. It cannot be mistaken for white, which is 0x00FFFFFF,
// because a colour in use has a zero top byte.
DWORD CSystemInf::GetCharacterTextColor(DWORD n, bool raw) const {
    if (n >= SYSTEM_SPEAKER_COUNT) return 0xFFFFFFFF;
    const DWORD word = m_characterTextColors[n];
    if (raw) return word & kColourMask;
    return (word & kColourOff) == 0 ? word : 0xFFFFFFFF;
}

// Keeps the top byte, so giving a speaker a new colour does not switch a disabled one on.
bool CSystemInf::SetCharacterTextColor(DWORD n, DWORD rgb) {
    if (n >= SYSTEM_SPEAKER_COUNT) return false;
    m_characterTextColors[n] = (m_characterTextColors[n] & ~kColourMask) | (rgb & kColourMask);
    return true;
}

bool CSystemInf::SetCharacterTextColorEnabled(DWORD n, bool on) {
    if (n >= SYSTEM_SPEAKER_COUNT) return false;
    m_characterTextColors[n] = (m_characterTextColors[n] & kColourMask) | (on ? 0 : kColourOff);
    return true;
}

bool CSystemInf::IsCharacterTextColorEnabled(DWORD n) const {
    return n < SYSTEM_SPEAKER_COUNT && (m_characterTextColors[n] & kColourOff) == 0;
}

void CSystemInf::SetCursorMoveTime(DWORD ms) {
    m_cursorMoveTime = static_cast<WORD>(ms == 0 ? 1 : ms > 30000 ? 30000 : ms);
}

// With auto-hide off the result is 0xFFFFFFFF, not the stored delay; force reads the delay in
// either case.
DWORD CSystemInf::GetCursorHideDelay(bool force) const {
    return IsCursorAutoHide() || force ? m_cursorHide & ~kCursorAutoHideBit : 0xFFFFFFFF;
}

// The delay fills only the low 24 bits, so a change of time keeps the switch stored in the same
// word.
void CSystemInf::SetCursorHideDelay(DWORD ms) {
    const DWORD delay = ms < 1000 ? 1000 : ms > 10000 ? 10000 : ms;
    m_cursorHide = (m_cursorHide & ~kCursorDelayMask) | delay;
}

void CSystemInf::SetCursorAutoHide(bool on) {
    m_cursorHide = on ? m_cursorHide | kCursorAutoHideBit : m_cursorHide & ~kCursorAutoHideBit;
}

// The pad type decides which setting counts: type 1 looks at the force feedback device, where 0
// means none, and type 2 at the XInput switch. Other types report no vibration.
bool CSystemInf::IsPadVibration() const {
    if (m_padType == 1) return m_forceFeedbackDevice != 0;
    if (m_padType == 2) return m_xinputVibration != 0;
    return false;
}

void CSystemInf::SetForceFeedbackDevice(DWORD pad) {
    m_forceFeedbackDevice = static_cast<BYTE>(pad > 16 ? 16 : pad);
}

void CSystemInf::SetHighFreqEffect(DWORD effect) {
    if (effect >= 3) {
        Log(SRC_LOC, LOG_ERROR, u"bad force effect : %u", effect);
        return;
    }
    m_highFreqEffect = static_cast<BYTE>(effect);
}

void CSystemInf::SetHighFreqStrength(DWORD percent) {
    m_highFreqStrength = static_cast<BYTE>(percent > 100 ? 100 : percent);
}

void CSystemInf::SetLowFreqEffect(DWORD effect) {
    if (effect >= 3) {
        Log(SRC_LOC, LOG_ERROR, u"bad force effect : %u", effect);
        return;
    }
    m_lowFreqEffect = static_cast<BYTE>(effect);
}

void CSystemInf::SetLowFreqStrength(DWORD percent) {
    m_lowFreqStrength = static_cast<BYTE>(percent > 100 ? 100 : percent);
}

void CSystemInf::SetXInputVibrationStrength(DWORD percent) {
    m_xinputVibrationStrength = static_cast<BYTE>(percent > 100 ? 100 : percent);
}

// Replaces the whole record with a newly built one, so the boot settings and reserved fields are
// reset too.
void SetSystemInfDefault(CSystemInf* record) {
    if (!record) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return;
    }
    *record = CSystemInf();
}

// The result says whether the id is valid, not whether anything changed. It can only turn a
// confirmation off; with disable false it merely checks the id.
bool DisableConfirmation(DWORD id, bool disable) {
    if (id <= CONFIRM_LAST_ID) {
        if (disable && g_SystemInf.IsConfirm(id)) g_SystemInf.SetConfirm(id, false);
        return true;
    }
    if (id == CONFIRM_ALWAYS_OFF || id == CONFIRM_ALWAYS_ON) return true;
    Log(SRC_LOC, LOG_ERROR, u"bad confirmation id : %u", id);
    return false;
}

DWORD CSystemInf::GetReserved(DWORD n) const {
    switch (n) {
        case 1: return m_reserved1;
        case 2: return m_reserved2;
        case 3: return m_reserved3;
        case 4: return m_reserved4;
        case 5: return m_reserved5;
        case 6: return m_reserved6;
        case 7: return m_reserved7;
        case 8: return m_reserved8;
        case 9: return m_reserved9;
        case 10: return m_reserved10;
        case 11: return m_reserved11;
        case 12: return m_reserved12;
        case 13: return m_reserved13;
        case 14: return m_reserved14;
        case 15: return m_reserved15;
        case 16: return m_reserved16;
        default:
            // Fields 17 to 28 share an array that starts at 0: field 17 is element 0 and field 28
            // is element 11.
            if (n >= 17 && n <= 28) return m_reserved17to28[n - 17];
            Log(SRC_LOC, LOG_ERROR, u"system setting : no reserved field %u", n);
            return 0;
    }
}

void CSystemInf::SetReserved(DWORD n, DWORD value) {
    // Every field but 7 takes only the low byte, so 0x1FF is stored as 0xFF; field 7 is given the
    // whole value.
    const BYTE low = static_cast<BYTE>(value);
    switch (n) {
        case 1: m_reserved1 = low; break;
        case 2: m_reserved2 = low; break;
        case 3: m_reserved3 = low; break;
        case 4: m_reserved4 = low; break;
        case 5: m_reserved5 = low; break;
        case 6: m_reserved6 = low; break;
        case 7: m_reserved7 = value; break;
        case 8: m_reserved8 = low; break;
        case 9: m_reserved9 = low; break;
        case 10: m_reserved10 = low; break;
        case 11: m_reserved11 = low; break;
        case 12: m_reserved12 = low; break;
        case 13: m_reserved13 = low; break;
        case 14: m_reserved14 = low; break;
        case 15: m_reserved15 = low; break;
        case 16: m_reserved16 = low; break;
        default:
            if (n >= 17 && n <= 28) {
                m_reserved17to28[n - 17] = low;
                return;
            }
            Log(SRC_LOC, LOG_ERROR, u"system setting : no reserved field %u", n);
    }
}
