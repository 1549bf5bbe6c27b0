/*
 * Keeps the dead zones of the pads as plain numbers, moves them to and from a save file and hands
 * them to the input devices. A single setting holds two values for each axis and reads or writes
 * itself as one checksummed chunk. The pack runs the same operation over its settings in a fixed
 * order, which is also the chunk order in the file, so reading and writing must keep to it.
 * Changed values reach the pads only when ApplyAnalogKeySettings is called; neither loading nor
 * resetting does that.
 */
#include "Common/SystemOption/AnalogKeySetting.h"

#include "Common/SaveRecord/SaveDataChunk.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Lib/dx/360Controller.h"
#include "Lib/dx/DirectInput.h"

namespace {

constexpr DWORD kTag = MakeSaveTag("AKSt");
constexpr DWORD kVersion = 0;

}  // namespace

CAnalogKeySettingPack g_AnalogKeySettingPack;

CAnalogKeySetting::CAnalogKeySetting(int kind) : m_kind(kind) {
    Reset();
}

// The defaults depend on m_kind, so the constructor sets the kind before it calls this.
void CAnalogKeySetting::Reset() {
    const LONG value = m_kind == ANALOG_KIND_DIRECTINPUT ? 819 : m_kind == ANALOG_KIND_XINPUT ? 6553 : 0;
    m_values.fill(value);
}

HRESULT CAnalogKeySetting::SetValue(DWORD axis, bool half0, LONG value) {
    if (axis >= ANALOG_AXIS_COUNT) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"bad axis : %u", axis);
    // Two slots for each axis, half 0 first: axis 3 uses slot 6 for half 0 and slot 7 for the
    // other half. GetValue uses the same formula, and the saved chunk has this layout too, so a
    // change here would misread existing files.
    m_values[axis * 2 + (half0 ? 0 : 1)] = value;
    return S_OK;
}

LONG CAnalogKeySetting::GetValue(DWORD axis, bool half0) const {
    if (axis >= ANALOG_AXIS_COUNT) {
        Log(SRC_LOC, LOG_ERROR, u"bad axis : %u", axis);
        return 0;
    }
    return m_values[axis * 2 + (half0 ? 0 : 1)];
}

// Checks run from the outside in: header, tag, version, then the values with their CRC. The kind
// is not in the chunk, so this object keeps its own.
HRESULT CAnalogKeySetting::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    DWORD tag = 0, version = 0, size = 0;
    HRESULT hr = ReadSaveDataChunkHeader(file, &tag, &version, &size);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (tag != kTag) return LogHr(E_SAVE_BAD_CHUNK, SRC_LOC, LOG_ERROR, u"AKSt tag error");
    if (version != kVersion) return LogHr(E_SAVE_VERSION, SRC_LOC, LOG_ERROR, u"AKSt version %u", version);
    // Read into a local array first, so that a short read or a CRC error leaves m_values
    // untouched.
    std::array<LONG, ANALOG_AXIS_COUNT * 2> values;
    BYTE stored[2];
    WORD crc = Crc16Init();
    hr = file->ReadCrc(values.data(), sizeof values, &crc);
    // The stored CRC is run through the same calculation as the values. With its high byte first,
    // as Write puts it, an intact chunk brings the result to 0, which is what the check below
    // expects.
    if (SUCCEEDED(hr)) hr = file->ReadCrc(stored, sizeof stored, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (crc != 0) return LogHr(E_SAVE_BAD_CHUNK, SRC_LOC, LOG_ERROR, u"AKSt crc error");
    m_values = values;
    return S_OK;
}

HRESULT CAnalogKeySetting::Write(IRWFile* file) const {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveDataChunk chunk;
    HRESULT hr = chunk.Begin(file, kTag, kVersion);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    WORD crc = Crc16Init();
    hr = file->WriteCrc(m_values.data(), sizeof m_values, &crc);
    // High byte first, which the zero check in Read depends on. These two bytes go out through
    // plain Write because they are not part of the sum.
    const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    if (SUCCEEDED(hr)) hr = file->Write(stored, sizeof stored);
    // The chunk is ended even after a failed write, but the earlier error is the one reported.
    const HRESULT end = chunk.End();
    if (SUCCEEDED(hr)) hr = end;
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

CAnalogKeySettingPack::CAnalogKeySettingPack() {
    // The DirectInput pads are constructed with their kind; the last setting is XInput's.
    m_settings[ANALOG_DIRECTINPUT_PADS] = CAnalogKeySetting(ANALOG_KIND_XINPUT);
}

CAnalogKeySetting* CAnalogKeySettingPack::GetSetting(DWORD index) {
    return index < m_settings.size() ? &m_settings[index] : nullptr;
}

const CAnalogKeySetting* CAnalogKeySettingPack::GetSetting(DWORD index) const {
    return index < m_settings.size() ? &m_settings[index] : nullptr;
}

void CAnalogKeySettingPack::Reset() {
    for (CAnalogKeySetting& setting : m_settings)
        setting.Reset();
}

// Goes through the accessors because assigning whole settings would overwrite m_kind as well, and
// a later Reset would then pick its defaults by the copied kind.
HRESULT CAnalogKeySettingPack::CopyFrom(const CAnalogKeySettingPack* other) {
    if (!other) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"analog settings : copy from null");
    // Each setting keeps its own kind; the values are what is copied.
    for (size_t i = 0; i < m_settings.size(); ++i) {
        for (DWORD axis = 0; axis < ANALOG_AXIS_COUNT; ++axis) {
            for (bool half0 : {true, false})
                m_settings[i].SetValue(axis, half0, other->m_settings[i].GetValue(axis, half0));
        }
    }
    return S_OK;
}

// Stops at the first failure without rolling back: if the fifth chunk is bad, the first four
// settings already hold the values from the file and the rest keep their old ones. A caller that
// needs all or nothing should read into a separate pack and then use CopyFrom.
HRESULT CAnalogKeySettingPack::Read(IRFile* file) {
    for (CAnalogKeySetting& setting : m_settings) {
        const HRESULT hr = setting.Read(file);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT CAnalogKeySettingPack::Write(IRWFile* file) const {
    for (const CAnalogKeySetting& setting : m_settings) {
        const HRESULT hr = setting.Write(file);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// Wraps a raw handle in the file object that Read needs.
HRESULT CAnalogKeySettingPack::ReadFromHandle(HANDLE file) {
    CRWFile duplicate;
    const HRESULT hr = duplicate.DuplicateFrom(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return Read(&duplicate);
}

HRESULT CAnalogKeySettingPack::WriteToHandle(HANDLE file) const {
    CRWFile duplicate;
    const HRESULT hr = duplicate.DuplicateFrom(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return Write(&duplicate);
}

HRESULT ResetAnalogKeySettings(CAnalogKeySettingPack* pack) {
    if (!pack) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    pack->Reset();
    return S_OK;
}

// pads must point to an array of at least ANALOG_DIRECTINPUT_PADS elements, as the loop indexes
// all of them. The GetSetting results need no null check, because the indexes used are all within
// the pack.
HRESULT ApplyAnalogKeySettings(CJoyStick* pads, C360Controller* controller,
                               const CAnalogKeySettingPack* pack) {
    if (!pads || !controller || !pack) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    for (DWORD pad = 0; pad < ANALOG_DIRECTINPUT_PADS; ++pad) {
        const CAnalogKeySetting* setting = pack->GetSetting(pad);
        for (DWORD axis = 0; axis < ANALOG_AXIS_COUNT; ++axis) {
            pads[pad].SetAxisZone(axis, true, setting->GetValue(axis, true));
            pads[pad].SetAxisZone(axis, false, setting->GetValue(axis, false));
        }
    }
    const CAnalogKeySetting* xinput = pack->GetSetting(ANALOG_DIRECTINPUT_PADS);
    // Maps a slot of the XInput setting to a controller dead zone. A stick axis fills two zones,
    // one per direction, while a trigger moves one way only and takes just half 0.
    const struct {
        DWORD axis;
        bool half0;
        DWORD deadZone;
    } zones[] = {
        {0, true, XINPUT_LEFT_STICK_LEFT},  {0, false, XINPUT_LEFT_STICK_RIGHT},
        {1, true, XINPUT_LEFT_STICK_UP},    {1, false, XINPUT_LEFT_STICK_DOWN},
        {3, true, XINPUT_RIGHT_STICK_LEFT}, {3, false, XINPUT_RIGHT_STICK_RIGHT},
        {4, true, XINPUT_RIGHT_STICK_UP},   {4, false, XINPUT_RIGHT_STICK_DOWN},
        {6, true, XINPUT_LEFT_TRIGGER},     {7, true, XINPUT_RIGHT_TRIGGER},
    };
    for (const auto& zone : zones)
        controller->SetDeadZone(zone.deadZone, xinput->GetValue(zone.axis, zone.half0));
    return S_OK;
}
