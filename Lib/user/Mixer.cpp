/*
 * Opens a Windows mixer through the mixer functions, gathers its speaker lines into a ring, and
 * reads or sets the volume of the line a user took. Init raises the shared user count and, when
 * that count was 0, first fills the ring through GetDstLine, InrMakeLine and CheckControls; it
 * then unlinks one line for its caller. GetVolume and SetVolume both go through InrDetails, which
 * needs that line's volume control and the shared handle, so they succeed only between Init and
 * Release.
 */
#include "Lib/user/Mixer.h"

#include <iterator>
#include <memory>
#include <new>

#include "Lib/app/Log.h"

constinit CMixerHandy g_MixerHandy;

namespace {

// The users' shared mixer: how many hold it, its handle and the lines no user holds.
struct SSharedMixer {
    // Goes up once for each object whose Init got past the opening and down once in its Release;
    // the handle is open while this is above 0.
    DWORD users = 0;
    HMIXER handle = nullptr;
    CChain lines;
};

// Never destroyed: the global object's exit-time reset may come after static destructors.
SSharedMixer& Shared() {
    static SSharedMixer* shared = new SSharedMixer;
    return *shared;
}

HMIXEROBJ InrObject(HMIXER mixer) {
    return reinterpret_cast<HMIXEROBJ>(mixer);
}

// Copies at most MIXER_LONG_NAME_CHARS - 1 characters, so there is room for the terminator; a
// longer name is cut.
void InrCopyName(WCHAR (&to)[MIXER_LONG_NAME_CHARS], const WCHAR* from) {
    size_t i = 0;
    for (; i + 1 < MIXER_LONG_NAME_CHARS && from[i]; ++i)
        to[i] = from[i];
    to[i] = 0;
}

// Asks for the first node anew on each turn, because the one before it has been deleted. The cast
// holds only as long as nothing but CMixerLine objects is linked into the list.
void InrFreeLines(CChain* list) {
    while (list->IsLinked()) {
        CChain* node = list->Next();
        node->Unlink();
        delete static_cast<CMixerLine*>(node);
    }
}

// A line of the kinds collected, with its controls; null (freed) when it has none.
CMixerLine* InrMakeLine(HMIXER mixer, const MIXERLINEW& info) {
    auto line = std::unique_ptr<CMixerLine>(new (std::nothrow) CMixerLine);
    if (!line) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    line->m_LineId = info.dwLineID;
    line->m_ComponentType = info.dwComponentType;
    InrCopyName(line->m_Name, info.szName);
    // No mute or volume control (0) and a failure (-1) end alike: the unique_ptr deletes the line,
    // and the line's destructor frees the controls already linked to it.
    if (CheckControls(mixer, info.dwLineID, info.cControls, info.cChannels, line.get()) <= 0) return nullptr;
    return line.release();
}

bool InrCollectedSource(DWORD type) {
    return type == MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER ||
           type == MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC || type == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
}

struct SMmText {
    MMRESULT code;
    const WCHAR* text;
};

constexpr SMmText kMmTexts[] = {
    {2, u"hmxobj パラメータで指定したデバイス識別子は無効です。"},
    {4, u"指定されたリソースは、割り当て可能な最大数のクライアントに既に割り当てられています。"},
    {5, u"hmxobj パラメータで指定したハンドルは無効です。"},
    {6, u"hmxobj パラメータで指定したオブジェクトは利用可能なミキサーデバイスがありません。"},
    {7, u"リソースを割り当てることが出来ません。"},
    {10, u"１つ以上のフラグが無効です。"},
    {11, u"１つ以上のパラメータが無効です。"},
    {1024, u"オーディオライン参照は無効です。"},
    {1025, u"コントロール参照は無効です。"},
};

}  // namespace

CMixerLine::~CMixerLine() {
    while (m_Controls.IsLinked()) {
        CChain* node = m_Controls.Next();
        node->Unlink();
        delete static_cast<CMixerControl2*>(node);
    }
}

// The ring ends where it began, at m_Controls itself. That head is a plain CChain, so the loop
// must stop before casting it.
CMixerControl2* CMixerLine::FindControl(DWORD type) {
    for (CChain* node = m_Controls.Next(); node != &m_Controls; node = node->Next()) {
        auto* control = static_cast<CMixerControl2*>(node);
        if (control->m_ControlType == type) return control;
    }
    return nullptr;
}

// Hands the code back unchanged, so that a mixer call can be wrapped in it and compared in one
// expression. With the label mixerOpen, code 2 logs the label and its text from the table, while
// 9, which the table lacks, logs 0x00000009.
MMRESULT MmResultText(MMRESULT result, const WCHAR* label) {
    if (result == MMSYSERR_NOERROR) return result;
    for (const SMmText& known : kMmTexts) {
        if (known.code != result) continue;
        if (label) {
            Log(SRC_LOC, LOG_ERROR, u"%s( %s )\n", label, known.text);
        } else {
            Log(SRC_LOC, LOG_ERROR, u"MMRESULT( %s )\n", known.text);
        }
        return result;
    }
    if (label) {
        Log(SRC_LOC, LOG_ERROR, u"%s( 0x%08x )\n", label, result);
    } else {
        Log(SRC_LOC, LOG_ERROR, u"MMRESULT = 0x%08x\n", result);
    }
    return result;
}

// Fetches all controls of the line in one query and keeps the mute and volume ones as objects
// owned by the line. The array must hold controlCount entries, since the query writes that many; a
// count of 0 returns before asking the mixer.
int CheckControls(HMIXER mixer, DWORD lineId, DWORD controlCount, DWORD channels, CMixerLine* line) {
    if (!line) return -1;
    if (controlCount == 0) return 0;
    auto controls = std::unique_ptr<MIXERCONTROLW[]>(new (std::nothrow) MIXERCONTROLW[controlCount]);
    if (!controls) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return -1;
    }
    MIXERLINECONTROLSW query{};
    query.cbStruct = sizeof query;
    query.dwLineID = lineId;
    query.cControls = controlCount;
    query.cbmxctrl = sizeof(MIXERCONTROLW);
    query.pamxctrl = controls.get();
    if (MmResultText(mixerGetLineControlsW(InrObject(mixer), &query,
                                           MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL),
                     u"mixerGetLineControls") != MMSYSERR_NOERROR)
        return -1;
    int collected = 0;
    for (DWORD i = 0; i < controlCount; ++i) {
        const MIXERCONTROLW& c = controls[i];
        const bool mute = c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE;
        if (!mute && c.dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) continue;
        auto* control = new (std::nothrow) CMixerControl2;
        if (!control) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            // The controls linked so far stay in the line, and its destructor frees them.
            return -1;
        }
        control->m_ControlId = c.dwControlID;
        control->m_ControlType = c.dwControlType;
        control->m_ItemCount = c.cMultipleItems;
        InrCopyName(control->m_Name, c.szName);
        control->m_Channels = mute ? 1 : channels;
        control->m_Minimum = c.Bounds.lMinimum;
        control->m_Maximum = c.Bounds.lMaximum;
        line->m_Controls.Link(control, true);
        ++collected;
    }
    return collected;
}

// A line that fails to answer or is of another kind is skipped, and the loop goes on with the next
// one. A speaker line that InrMakeLine turns down takes its sources with it, as they are only
// asked for after it was linked.
void CMixerHandy::GetDstLine(HMIXER mixer, DWORD destinations, CChain* list) {
    for (DWORD d = 0; d < destinations; ++d) {
        MIXERLINEW info{};
        info.cbStruct = sizeof info;
        info.dwDestination = d;
        if (MmResultText(mixerGetLineInfoW(InrObject(mixer), &info,
                                           MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION),
                         u"mixerGetLineInfo") != MMSYSERR_NOERROR ||
            info.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS)
            continue;
        CMixerLine* destination = InrMakeLine(mixer, info);
        if (!destination) continue;
        list->Link(destination, true);
        const DWORD connections = info.cConnections;
        // Sources are numbered from 0 within their destination, so both indexes are needed to name
        // one: d = 0 with 3 connections asks for (0,0), (0,1) and (0,2).
        for (DWORD s = 0; s < connections; ++s) {
            MIXERLINEW source{};
            source.cbStruct = sizeof source;
            source.dwDestination = d;
            source.dwSource = s;
            if (MmResultText(mixerGetLineInfoW(InrObject(mixer), &source,
                                               MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE),
                             u"mixerGetLineInfo") != MMSYSERR_NOERROR ||
                source.cControls == 0 || !InrCollectedSource(source.dwComponentType))
                continue;
            if (CMixerLine* line = InrMakeLine(mixer, source)) list->Link(line, true);
        }
    }
}

bool CMixerHandy::Init(DWORD componentType, UINT device) {
    if (device >= mixerGetNumDevs()) {
        Log(SRC_LOC, LOG_ERROR, u"error : device=%u", device);
        return false;
    }
    // An object that already joined keeps the line it has, whatever type is asked for now; Release
    // must come first to change it. This also keeps one object from being counted twice.
    if (m_Initialized) return true;
    SSharedMixer& shared = Shared();
    // Only the first user opens a device. For a later one the device number is checked against the
    // range, but the mixer already open is used.
    if (shared.users == 0) {
        MIXERCAPSW caps{};
        if (MmResultText(mixerGetDevCapsW(device, &caps, sizeof caps), u"mixerGetDevCaps") !=
            MMSYSERR_NOERROR)
            return false;
        HMIXER mixer = nullptr;
        if (MmResultText(mixerOpen(&mixer, device, 0, 0, 0), u"mixerOpen") != MMSYSERR_NOERROR) return false;
        GetDstLine(mixer, caps.cDestinations, &shared.lines);
        // The count is still 0 here, so the mixer is closed directly and the next Init starts
        // afresh.
        if (!shared.lines.IsLinked()) {
            mixerClose(mixer);
            Log(SRC_LOC, LOG_ERROR, u"CMixerHandy::Init( ラインがありません )\n");
            return false;
        }
        shared.handle = mixer;
    }
    ++shared.users;
    m_Initialized = true;
    if (componentType == 0) return true;

    CMixerLine* found = nullptr;
    for (CChain* node = shared.lines.Next(); node != &shared.lines; node = node->Next()) {
        auto* line = static_cast<CMixerLine*>(node);
        if (line->m_ComponentType == componentType) {
            found = line;
            break;
        }
    }
    if (!found) {
        // The user was counted above, so Release takes that back and, if this was the only user,
        // also frees the lines and closes the mixer. With a single wave-out line, a second user
        // asking for wave out ends here while the first holds it.
        Release();
        Log(SRC_LOC, LOG_ERROR, u"CMixerHandy::Init( 目的のタイプがありません )\n");
        return false;
    }
    // Taking the line out of the ring is what reserves it: the search of the next user no longer
    // meets it.
    found->Unlink();
    m_pLine = found;
    m_pMute = found->FindControl(MIXERCONTROL_CONTROLTYPE_MUTE);
    m_pVolume = found->FindControl(MIXERCONTROL_CONTROLTYPE_VOLUME);
    if (!m_pVolume) return true;
    // At least one zeroed element, so that GetVolume has an element 0 to read even if the line
    // reported no channels.
    m_pDetails = new (std::nothrow) DWORD[m_pVolume->m_Channels ? m_pVolume->m_Channels : 1]();
    if (!m_pDetails) {
        // Init still succeeds and the line stays held; without m_pVolume the volume calls just
        // answer false.
        m_pVolume = nullptr;
        Log(SRC_LOC, LOG_ERROR, u"CMixerHandy::Init( ヴォリューム用にメモリを確保できませんでした )\n");
    }
    return true;
}

void CMixerHandy::Release() {
    if (!m_Initialized) return;
    SSharedMixer& shared = Shared();
    // The line must be back in the ring before the count drops, because the last user frees only
    // what the ring holds. The control pointers cleared next belong to that line and would dangle
    // after it is freed.
    if (m_pLine) shared.lines.Link(m_pLine, true);
    m_pLine = nullptr;
    m_pMute = nullptr;
    m_pVolume = nullptr;
    delete[] m_pDetails;
    m_pDetails = nullptr;
    m_Initialized = false;
    if (shared.users > 0 && --shared.users == 0) {
        InrFreeLines(&shared.lines);
        MmResultText(mixerClose(shared.handle), u"mixerClose");
        shared.handle = nullptr;
    }
}

// Moves the values of all channels between m_pDetails and the mixer, in the direction set chooses.
// The array must have m_Channels elements, as the mixer handles one DWORD per channel.
bool CMixerHandy::InrDetails(bool set) {
    if (!m_pVolume || !m_pDetails) return false;
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = m_pVolume->m_ControlId;
    details.cChannels = m_pVolume->m_Channels;
    details.cMultipleItems = m_pVolume->m_ItemCount;
    details.cbDetails = sizeof(DWORD);
    details.paDetails = m_pDetails;
    const HMIXEROBJ mixer = InrObject(Shared().handle);
    if (set) {
        return MmResultText(mixerSetControlDetails(mixer, &details,
                                                   MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE),
                            u"mixerSetControlDetails") == MMSYSERR_NOERROR;
    }
    return MmResultText(mixerGetControlDetailsW(mixer, &details,
                                                MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE),
                        u"mixerGetControlDetails") == MMSYSERR_NOERROR;
}

// Refreshes every channel in m_pDetails from the mixer but answers only channel 0. On failure the
// caller's value is left untouched.
bool CMixerHandy::GetVolume(DWORD* value) {
    if (!value || !InrDetails(false)) return false;
    *value = m_pDetails[0];
    return true;
}

// Fills the array first, then sends it whole; the value is not compared with the control's minimum
// and maximum here.
bool CMixerHandy::SetVolume(DWORD value) {
    if (!m_pVolume || !m_pDetails) return false;
    for (DWORD c = 0; c < m_pVolume->m_Channels; ++c)
        m_pDetails[c] = value;
    return InrDetails(true);
}
