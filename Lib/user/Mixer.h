// The mixer volume of one kind of line (the speakers, or a source such as wave out), for the
// settings' volume controls. Every CMixerHandy shares one opened mixer device and one list of its
// lines with their volume and mute controls: the first user opens the mixer and collects the
// lines, the last one to leave frees them and closes it. A user takes the line it asked for out
// of the shared list while it holds it, so two users never hold the same line. Main thread only.
//
// Failures of the mixer functions are logged with their texts (MmResultText).
#pragma once

#include "Lib/app/Chain.h"
#include "Platform/snd/MixerApi.h"

// The base of the shared list's nodes.
class CMixerControl : public CChain {
public:
    ~CMixerControl() override = default;
};

// A mute or volume control of a line.
class CMixerControl2 : public CMixerControl {
public:
    DWORD m_ControlId = 0;
    DWORD m_ControlType = 0;
    DWORD m_ItemCount = 0;
    WCHAR m_Name[MIXER_LONG_NAME_CHARS] = {};
    DWORD m_Channels = 0;  // 1 for a mute control, the line's channels for a volume control
    LONG m_Minimum = 0;
    LONG m_Maximum = 0;
};

// A line with its collected controls.
class CMixerLine : public CMixerControl {
public:
    // Frees the controls; the owner unlinks the line first.
    ~CMixerLine() override;

    // The first control of the type, or null.
    CMixerControl2* FindControl(DWORD type);

    DWORD m_LineId = 0;
    DWORD m_ComponentType = 0;
    WCHAR m_Name[MIXER_LONG_NAME_CHARS] = {};
    CChain m_Controls;
};

class CMixerHandy {
public:
    constexpr CMixerHandy() = default;
    ~CMixerHandy() = default;
    CMixerHandy(const CMixerHandy&) = delete;
    CMixerHandy& operator=(const CMixerHandy&) = delete;

    // Joins the mixer device's users and, unless the type is 0, takes the first shared line of
    // that component type with its controls. False (logged) for a device the system does not
    // have, a mixer without lines, or no free line of the type. True when the line has no volume
    // control: GetVolume and SetVolume then fail.
    bool Init(DWORD componentType, UINT device);
    // Gives the line back and leaves; the last user frees the lines and closes the mixer.
    void Release();
    // The first channel's value.
    bool GetVolume(DWORD* value);
    // Every channel takes the value.
    bool SetVolume(DWORD value);
    // What the process-wide exit clean-up runs.
    void Reset() { Release(); }

    bool IsInitialized() const { return m_Initialized; }
    const CMixerLine* GetLine() const { return m_pLine; }

    // Appends to the list every speaker destination with controls and, for each, its synthesizer,
    // compact-disc and wave-out sources with controls; lines without controls are freed.
    static void GetDstLine(HMIXER mixer, DWORD destinations, CChain* list);

private:
    bool InrDetails(bool set);

    bool m_Initialized = false;
    CMixerLine* m_pLine = nullptr;
    CMixerControl2* m_pMute = nullptr;
    CMixerControl2* m_pVolume = nullptr;
    DWORD* m_pDetails = nullptr;  // one value per channel of the volume control
};

// Collects the line's mute and volume controls into its ring; answers how many, -1 on failure.
int CheckControls(HMIXER mixer, DWORD lineId, DWORD controlCount, DWORD channels, CMixerLine* line);
// Logs a failure's text ("%s( %s )\n" with the label, else "MMRESULT( %s )\n"; unknown codes in
// hexadecimal); 0 logs nothing. Answers the code.
MMRESULT MmResultText(MMRESULT result, const WCHAR* label);

// The global mixer object; its reset runs at exit.
extern CMixerHandy g_MixerHandy;
