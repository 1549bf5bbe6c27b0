// The system-settings record that every subsystem reads through accessors. Main thread only;
// accessors neither clamp nor check unless they say so. Boolean setters store 1 for any true
// argument. A new record holds the defaults (SetSystemInfDefault).
#pragma once

#include <array>

#include "Platform/win/WinTypes.h"

// The graphics start-up choices of the boot dialog: the record's first 32 bytes.
struct SSystemBootSetting {
    DWORD adapter;
    DWORD deviceType;     // 1 hardware
    DWORD screenMode;     // 0 windowed, else the full-screen format
    DWORD textureFormat;  // a Direct3D format number
    DWORD imageFilter;
    DWORD antialias;
    BYTE hardwareTnL;
    BYTE vsync;
    BYTE pixelShader;
    BYTE vertexShader;
    BYTE mipmap;
    BYTE padding[3];
};
static_assert(sizeof(SSystemBootSetting) == 32);

// Confirmation ids: the bits of the confirmation flags that the code names.
constexpr DWORD CONFIRM_QUIT = 8;
constexpr DWORD CONFIRM_LAST_ID = 24;
constexpr DWORD CONFIRM_ALWAYS_OFF = 26;
constexpr DWORD CONFIRM_ALWAYS_ON = 27;

// Sound channels of the volumes.
constexpr DWORD SYSTEM_VOLUME_CHANNELS = 6;
constexpr DWORD SYSTEM_SPEAKER_COUNT = 16;

class CSystemInf {
public:
    CSystemInf();

    // The boot block.
    const SSystemBootSetting* GetBootSetting() const { return &m_boot; }
    // Copies the block; refuses (logged) null and the record's own block.
    bool SetBootSetting(const SSystemBootSetting* block);

    // Window and display.
    LONG GetWindowX() const { return m_windowX; }
    LONG GetWindowY() const { return m_windowY; }
    void SetWindowPos(LONG x, LONG y) {
        m_windowX = x;
        m_windowY = y;
    }
    bool IsWindowed() const { return m_windowed != 0; }
    void SetWindowed(bool windowed) { m_windowed = windowed ? 1 : 0; }
    // 66, 33, 16 or 1 ms for the choices 0 to 3; 1 ms for any higher choice.
    DWORD GetFrameInterval() const;
    DWORD GetFrameRateIndex() const { return m_frameRate; }
    // Accepts 0 to 4; another value is logged and leaves the choice unchanged.
    bool SetFrameRateIndex(DWORD index);
    DWORD GetCursorShape() const { return m_cursorShape; }
    // Accepts 0 to 5.
    bool SetCursorShape(DWORD shape);
    DWORD GetWindowOpacity() const { return m_windowOpacity; }
    // Clamped to 255.
    void SetWindowOpacity(DWORD opacity);
    // The field when its bit 0 is set or force is true, else 0.
    DWORD GetScreenEffect(bool force) const;
    // Bit 0 of the field.
    void SetScreenEffect(bool on) { m_screenEffect = on ? (m_screenEffect | 1) : (m_screenEffect & ~1u); }
    DWORD GetBlurEffect(bool force) const;
    // Bit 0 of the field.
    void SetBlurEffect(bool on) { m_blurEffect = on ? (m_blurEffect | 1) : (m_blurEffect & ~1u); }
    // Bit i (0..3) of the animation flags when the screen effects are on or force is true.
    bool IsEffectAnimation(DWORD i, bool force) const;
    bool SetEffectAnimation(DWORD i, bool on);
    // Bits 0 and 1 together.
    bool IsInterfaceAnimation() const { return (m_animationFlags & 3) != 0; }
    void SetInterfaceAnimation(bool on);
    bool IsStopWhenInactive() const { return m_stopWhenInactive != 0; }
    void SetStopWhenInactive(bool on) { m_stopWhenInactive = on ? 1 : 0; }
    bool IsKeepDisplayOn() const { return m_keepDisplayOn != 0; }
    bool IsDenySuspend() const { return m_denySuspend != 0; }
    bool IsShowBootDialog() const { return m_showBootDialog != 0; }
    void SetShowBootDialog(bool on) { m_showBootDialog = on ? 1 : 0; }
    bool IsSystemTrayAutoHide() const { return m_systemTrayAutoHide != 0; }
    void SetSystemTrayAutoHide(bool on) { m_systemTrayAutoHide = on ? 1 : 0; }

    // Confirmations: ids 0 to 24 are bits; 26 is always off and 27 always on; other ids are
    // logged and answer false.
    bool IsConfirm(DWORD id) const;
    // Ids 0 to 24 only.
    bool SetConfirm(DWORD id, bool on);

    // Sound.
    bool IsSoundPlay(DWORD bit) const;
    void SetSoundPlay(DWORD bit, bool on);
    bool IsBgmPlay() const { return IsSoundPlay(0); }
    void SetBgmPlay(bool on) { SetSoundPlay(0, on); }
    bool IsSePlay() const { return IsSoundPlay(1); }
    void SetSePlay(bool on) { SetSoundPlay(1, on); }
    bool IsVoicePlay() const { return IsSoundPlay(2); }
    void SetVoicePlay(bool on) { SetSoundPlay(2, on); }
    bool IsMoviePlay() const { return IsSoundPlay(3); }
    void SetMoviePlay(bool on) { SetSoundPlay(3, on); }
    bool IsSystemSePlay() const { return IsSoundPlay(4); }
    void SetSystemSePlay(bool on) { SetSoundPlay(4, on); }
    bool IsBgmFadeOnVoice() const { return IsSoundPlay(5); }
    void SetBgmFadeOnVoice(bool on) { SetSoundPlay(5, on); }
    // The channel is taken modulo 6; the value is clamped to 0..255.
    DWORD GetVolume(DWORD channel) const { return m_volumes[channel % SYSTEM_VOLUME_CHANNELS]; }
    void SetVolume(DWORD channel, LONG value);
    // Voices of speaker category n (bits 0..31).
    bool IsCharacterVoice(DWORD n) const;
    void SetCharacterVoice(DWORD n, bool on);
    // 0 for n of 16 or more.
    DWORD GetCharacterVoiceVolume(DWORD n) const;
    // False for n of 16 or more (not logged) or a value outside 0..255 (logged).
    bool SetCharacterVoiceVolume(DWORD n, LONG value);
    DWORD GetVoiceFadeTime() const { return m_voiceFadeTime; }
    // Clamped to 500..5000 ms.
    void SetVoiceFadeTime(DWORD ms);
    bool IsVoiceWaitForFade() const { return m_voiceWaitForFade != 0; }
    void SetVoiceWaitForFade(bool on) { m_voiceWaitForFade = on ? 1 : 0; }
    DWORD GetVoiceKeepMode() const { return m_voiceKeepMode; }
    void SetVoiceKeepMode(DWORD mode) { m_voiceKeepMode = static_cast<BYTE>(mode); }

    // Text.
    DWORD GetTextSpeed() const { return m_textSpeed; }
    void SetTextSpeed(DWORD speed) { m_textSpeed = speed; }
    DWORD GetAutoWaitBase() const { return m_autoWaitBase; }
    void SetAutoWaitBase(DWORD ms) { m_autoWaitBase = ms; }
    DWORD GetAutoWaitPerChar() const { return m_autoWaitPerChar; }
    void SetAutoWaitPerChar(DWORD ms) { m_autoWaitPerChar = ms; }
    // The stored choice is kept for the file; text is always drawn anti-aliased.
    DWORD GetTextQuality() const { return 6; }
    void SetTextQuality(DWORD quality) { m_textQuality = static_cast<BYTE>(quality); }
    bool IsTextDecoration() const { return m_textDecoration != 0; }
    void SetTextDecoration(bool on) { m_textDecoration = on ? 1 : 0; }
    bool IsCharacterTextColor() const { return m_characterTextColorMode != 0; }
    void SetCharacterTextColorMode(bool on) { m_characterTextColorMode = on ? 1 : 0; }
    bool IsFastForwardSimpleText() const { return m_fastForwardSimpleText != 0; }
    void SetFastForwardSimpleText(bool on) { m_fastForwardSimpleText = on ? 1 : 0; }
    bool IsChoiceStopsSkip() const { return m_choiceStopsSkip != 0; }
    void SetChoiceStopsSkip(bool on) { m_choiceStopsSkip = on ? 1 : 0; }
    bool IsChoiceStopsAuto() const { return m_choiceStopsAuto != 0; }
    void SetChoiceStopsAuto(bool on) { m_choiceStopsAuto = on ? 1 : 0; }
    bool IsClickStopsSkip() const { return m_clickStopsSkip != 0; }
    void SetClickStopsSkip(bool on) { m_clickStopsSkip = on ? 1 : 0; }
    bool IsClickStopsAuto() const { return m_clickStopsAuto != 0; }
    void SetClickStopsAuto(bool on) { m_clickStopsAuto = on ? 1 : 0; }
    bool IsSkipUnread() const { return m_skipUnread != 0; }
    void SetSkipUnread(bool on) { m_skipUnread = on ? 1 : 0; }
    // Speaker colours: the word's low 24 bits are the colour (0xBBGGRR), its top byte 0 on and
    // 0xFF off. Unraw, a colour that is off answers 0xFFFFFFFF; n of 16 or more 0xFFFFFFFF.
    DWORD GetCharacterTextColor(DWORD n, bool raw) const;
    bool SetCharacterTextColor(DWORD n, DWORD rgb);
    bool SetCharacterTextColorEnabled(DWORD n, bool on);
    bool IsCharacterTextColorEnabled(DWORD n) const;

    // Screens shown last.
    LONG GetSettingPage() const { return m_settingPage; }
    void SetSettingPage(LONG page) { m_settingPage = page; }
    DWORD GetSaveWindowPage() const { return m_saveWindowPage; }
    void SetSaveWindowPage(DWORD page) { m_saveWindowPage = page; }
    LONG GetLastUsedSlot() const { return m_lastUsedSlot; }
    void SetLastUsedSlot(LONG slot) { m_lastUsedSlot = slot; }
    LONG GetLastSavedSlot() const { return m_lastSavedSlot; }
    void SetLastSavedSlot(LONG slot) { m_lastSavedSlot = slot; }
    bool IsSaveCommentInput() const { return m_saveCommentInput != 0; }
    void SetSaveCommentInput(bool on) { m_saveCommentInput = on ? 1 : 0; }

    // Mouse.
    bool IsWheelOpensBackLog() const { return m_wheelOpensBackLog != 0; }
    void SetWheelOpensBackLog(bool on) { m_wheelOpensBackLog = on ? 1 : 0; }
    bool IsWheelClosesBackLog() const { return m_wheelClosesBackLog != 0; }
    void SetWheelClosesBackLog(bool on) { m_wheelClosesBackLog = on ? 1 : 0; }
    bool IsWheelAdvancesText() const { return m_wheelAdvancesText != 0; }
    void SetWheelAdvancesText(bool on) { m_wheelAdvancesText = on ? 1 : 0; }
    bool IsCursorAutoMove() const { return m_cursorAutoMove != 0; }
    void SetCursorAutoMove(bool on) { m_cursorAutoMove = on ? 1 : 0; }
    bool IsCursorAutoMoveCancel() const { return m_cursorAutoMoveCancel != 0; }
    void SetCursorAutoMoveCancel(bool on) { m_cursorAutoMoveCancel = on ? 1 : 0; }
    DWORD GetCursorMoveTime() const { return m_cursorMoveTime; }
    // 0 stores 1; above 30000 stores 30000.
    void SetCursorMoveTime(DWORD ms);
    // The idle time before the cursor hides when auto-hide is on or force is true, else
    // 0xFFFFFFFF (never).
    DWORD GetCursorHideDelay(bool force) const;
    // Clamped to 1000..10000 ms; the auto-hide switch is kept.
    void SetCursorHideDelay(DWORD ms);
    bool IsCursorAutoHide() const { return (m_cursorHide & kCursorAutoHideBit) != 0; }
    void SetCursorAutoHide(bool on);
    // The settings sheet stores the choice; the default button always takes the focus.
    bool IsAutoFocusDefault() const { return true; }
    void SetAutoFocusDefault(bool on) { m_autoFocusDefault = on ? 1 : 0; }

    // Pads.
    DWORD GetPadType() const { return m_padType; }  // 0 none, 1 DirectInput, 2 XInput
    void SetPadType(DWORD type) { m_padType = static_cast<BYTE>(type); }
    // DirectInput: whether a force-feedback pad is chosen; XInput: the vibration switch.
    bool IsPadVibration() const;
    bool IsPadFocusVibration() const { return m_padFocusVibration != 0; }
    void SetPadFocusVibration(bool on) { m_padFocusVibration = on ? 1 : 0; }
    bool IsPadSliderInput() const { return m_padSliderInput != 0; }
    void SetPadSliderInput(bool on) { m_padSliderInput = on ? 1 : 0; }
    // 1-based DirectInput pad, 0 none; clamped to 16.
    DWORD GetForceFeedbackDevice() const { return m_forceFeedbackDevice; }
    void SetForceFeedbackDevice(DWORD pad);
    // Effects 0..2 (3 or more is logged and ignored); strengths in percent, clamped to 100.
    DWORD GetHighFreqEffect() const { return m_highFreqEffect; }
    void SetHighFreqEffect(DWORD effect);
    DWORD GetHighFreqStrength() const { return m_highFreqStrength; }
    void SetHighFreqStrength(DWORD percent);
    DWORD GetLowFreqEffect() const { return m_lowFreqEffect; }
    void SetLowFreqEffect(DWORD effect);
    DWORD GetLowFreqStrength() const { return m_lowFreqStrength; }
    void SetLowFreqStrength(DWORD percent);
    bool IsXInputVibration() const { return m_xinputVibration != 0; }
    void SetXInputVibration(bool on) { m_xinputVibration = on ? 1 : 0; }
    DWORD GetXInputVibrationStrength() const { return m_xinputVibrationStrength; }
    void SetXInputVibrationStrength(DWORD percent);

    // The reserved fields 1 to 28, which the settings sheet carries unchanged; another number is
    // logged and answers 0 (or is ignored). Byte fields keep the low byte.
    DWORD GetReserved(DWORD n) const;
    void SetReserved(DWORD n, DWORD value);

private:
    friend class CSystemInfFields;
    static constexpr DWORD kCursorAutoHideBit = 0x1000000;

    // Declaration order; the file has an order of its own.
    SSystemBootSetting m_boot{0, 1, 0, 21, 1, 0, 1, 0, 1, 1, 0, {}};
    LONG m_windowX = 0;
    LONG m_windowY = 0;
    BYTE m_cursorShape = 0;
    BYTE m_windowed = 1;
    BYTE m_frameRate = 2;
    WORD m_windowOpacity = 200;
    DWORD m_screenEffect = 1;
    DWORD m_blurEffect = 1;
    DWORD m_animationFlags = 0xFFFFFFFF;
    DWORD m_confirmFlags = 0xFFFFFFFF;
    DWORD m_soundPlayFlags = 63;
    std::array<DWORD, SYSTEM_VOLUME_CHANNELS> m_volumes{127, 153, 191, 229, 153, 153};
    DWORD m_characterVoiceFlags = 0xFFFFFFFF;
    std::array<SHORT, SYSTEM_SPEAKER_COUNT> m_characterVoiceVolumes{255, 255, 255, 255, 255, 255, 255, 255,
                                                                    255, 255, 255, 255, 255, 255, 255, 255};
    DWORD m_voiceFadeTime = 1000;
    BYTE m_voiceWaitForFade = 0;
    BYTE m_reserved1 = 1;
    DWORD m_textSpeed = 20;
    DWORD m_autoWaitBase = 2000;
    DWORD m_autoWaitPerChar = 80;
    BYTE m_textQuality = 6;
    BYTE m_textDecoration = 1;
    BYTE m_characterTextColorMode = 1;
    BYTE m_fastForwardSimpleText = 0;
    BYTE m_choiceStopsSkip = 1;
    BYTE m_choiceStopsAuto = 1;
    BYTE m_clickStopsSkip = 1;
    BYTE m_clickStopsAuto = 1;
    BYTE m_skipUnread = 0;
    std::array<DWORD, SYSTEM_SPEAKER_COUNT> m_characterTextColors{};  // filled by the constructor
    BYTE m_reserved2 = 7;
    BYTE m_reserved3 = 1;
    LONG m_settingPage = -1;
    DWORD m_saveWindowPage = 0;
    LONG m_lastUsedSlot = -1;
    LONG m_lastSavedSlot = -1;
    BYTE m_saveCommentInput = 1;
    BYTE m_reserved4 = 1;
    BYTE m_reserved5 = 0;
    BYTE m_reserved6 = 0;
    DWORD m_reserved7 = 500;
    BYTE m_reserved8 = 1;
    BYTE m_wheelOpensBackLog = 1;
    BYTE m_wheelClosesBackLog = 1;
    BYTE m_wheelAdvancesText = 1;
    BYTE m_cursorAutoMove = 0;
    BYTE m_cursorAutoMoveCancel = 0;
    WORD m_cursorMoveTime = 300;
    DWORD m_cursorHide = 5000;  // low 24 bits the delay, bit 24 auto-hide
    BYTE m_stopWhenInactive = 1;
    BYTE m_autoFocusDefault = 0;
    BYTE m_reserved9 = 0;
    BYTE m_keepDisplayOn = 0;
    BYTE m_denySuspend = 0;
    BYTE m_reserved10 = 0;
    BYTE m_padType = 0;
    BYTE m_padFocusVibration = 1;
    BYTE m_padSliderInput = 0;
    BYTE m_forceFeedbackDevice = 0;
    BYTE m_highFreqEffect = 1;
    BYTE m_highFreqStrength = 100;
    BYTE m_lowFreqEffect = 2;
    BYTE m_lowFreqStrength = 100;
    BYTE m_xinputVibration = 0;
    BYTE m_xinputVibrationStrength = 100;
    BYTE m_showBootDialog = 1;
    BYTE m_reserved11 = 1;
    BYTE m_reserved12 = 0;
    BYTE m_voiceKeepMode = 0;
    BYTE m_reserved13 = 0;
    BYTE m_reserved14 = 1;
    BYTE m_reserved15 = 0;
    BYTE m_systemTrayAutoHide = 1;
    BYTE m_reserved16 = 0;
    std::array<BYTE, 12> m_reserved17to28{1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0};
};

// Every field to its default; a null record is logged.
void SetSystemInfDefault(CSystemInf* record);
// The do-not-ask-again box of a dialog: clears confirmation id 0..24 of the global record when
// disable is asked. Ids 26 and 27 are accepted and change nothing; other ids are logged, false.
bool DisableConfirmation(DWORD id, bool disable);

// The one record of the process.
extern CSystemInf g_SystemInf;
