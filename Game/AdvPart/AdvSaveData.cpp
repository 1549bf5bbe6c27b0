#include "Game/AdvPart/AdvSaveData.h"

#include <cstring>

#include "Common/SaveControl/SaveSyncName.h"
#include "Lib/app/Log.h"

namespace {

constexpr DWORD kChunkTag = MakeSaveTag("ADVC");
constexpr DWORD kFieldsTag = MakeSaveTag("ADVs");
constexpr DWORD kObjectTag = MakeSaveTag("AdWO");

void InrFields(CSaveSync& s, CAdvSaveData& d) {
    s.Value(d.startMode, u"startMode").Value(d.outsideAdv, u"outsideAdv").Value(d.subAdv, u"subAdv");
    s.Value(d.reserved, u"reserved").Value(d.jumpRestart, u"jumpRestart").Value(d.waitRestart, u"waitRestart");
    s.Value(d.vibrateRunning, u"vibrateRunning").Value(d.vibrateDrawPriority, u"vibrateDrawPriority");
    s.Value(d.shakeRunning, u"shakeRunning").Value(d.shakeDrawPriority, u"shakeDrawPriority");
    s.Value(d.focusLineRunning, u"focusLineRunning").Value(d.focusLineDrawPriority, u"focusLineDrawPriority");
    s.Value(d.smoothRunning, u"smoothRunning").Value(d.smoothDrawPriority, u"smoothDrawPriority");
    s.Value(d.esoEffectRunning, u"esoEffectRunning").Value(d.esoEffectValue, u"esoEffectValue");
    SyncStoredName(s, d.esoEffectName1, ADV_NAME_UNITS, ADV_NAME_UNITS, u"esoEffectName1");
    SyncStoredName(s, d.esoEffectName2, ADV_NAME_UNITS, ADV_NAME_UNITS, u"esoEffectName2");
    s.Value(d.object3DPresent, u"object3DPresent").Value(d.object3DDrawPriority, u"object3DDrawPriority");
    SyncStoredName(s, d.object3DName, ADV_NAME_UNITS, ADV_NAME_UNITS, u"object3DName");
    s.Value(d.object3DShown, u"object3DShown");
    SyncStoredName(s, d.subAnimName, ADV_NAME_UNITS, ADV_NAME_UNITS, u"subAnimName");
    s.Value(d.subAnimLoop, u"subAnimLoop").Value(d.blockIndicatorShown, u"blockIndicatorShown");
    s.Value(d.blockIndicatorOption, u"blockIndicatorOption").Value(d.blockIndicatorValue, u"blockIndicatorValue");
    s.Value(d.blockIndicatorColour, u"blockIndicatorColour");
    SyncStoredName(s, d.jumpFile, ADV_TEXT_UNITS, ADV_TEXT_UNITS, u"jumpFile");
    SyncStoredName(s, d.jumpLabel, ADV_TEXT_UNITS, ADV_TEXT_UNITS, u"jumpLabel");
    SyncStoredName(s, d.extraText1, ADV_TEXT_UNITS, ADV_TEXT_UNITS, u"extraText1");
    SyncStoredName(s, d.extraText2, ADV_TEXT_UNITS, ADV_TEXT_UNITS, u"extraText2");
    s.Value(d.textMode, u"textMode").Value(d.availability, u"availability");
}

HRESULT InrCopyName(WCHAR* field, const WCHAR* name) {
    const size_t length = std::char_traits<WCHAR>::length(name);
    if (length > ADV_TEXT_UNITS)
        return LogHr(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), SRC_LOC, LOG_ERROR,
                     u"error : name of %zu characters, at most %u", length, ADV_TEXT_UNITS);
    // The name may be the field itself (a restore passes the stored name back).
    std::memmove(field, name, length * sizeof(WCHAR));
    std::memset(field + length, 0, (ADV_NAME_UNITS - length) * sizeof(WCHAR));
    return S_OK;
}

HRESULT InrSyncObjectState(HANDLE file, ESaveSyncDirection direction, SAdvWedObjectState* state) {
    if (!IsValidFileHandle(file) || !state) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync s(file, direction, u"3D object state AdWO");
    s.StartCrc().Tag(kObjectTag, u"tag").Value(state->values, u"values").Value(state->flag, u"flag").Crc(u"CRC");
    if (FAILED(s.Result())) return LogHr(s.Result(), SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

}  // namespace

void CAdvSaveData::Reset() {
    startMode = 1;
    outsideAdv = subAdv = reserved = jumpRestart = waitRestart = 0;
    vibrateRunning = shakeRunning = focusLineRunning = smoothRunning = esoEffectRunning = 0;
    vibrateDrawPriority = shakeDrawPriority = focusLineDrawPriority = smoothDrawPriority = esoEffectValue = 0;
    std::memset(esoEffectName1, 0, sizeof esoEffectName1);
    std::memset(esoEffectName2, 0, sizeof esoEffectName2);
    object3DPresent = object3DShown = subAnimLoop = 0;
    object3DDrawPriority = 0;
    std::memset(object3DName, 0, sizeof object3DName);
    std::memset(subAnimName, 0, sizeof subAnimName);
    blockIndicatorShown = blockIndicatorOption = 0;
    blockIndicatorValue = 0;
    blockIndicatorColour = 0xFFFFFF;
    std::memset(jumpFile, 0, sizeof jumpFile);
    std::memset(jumpLabel, 0, sizeof jumpLabel);
    std::memset(extraText1, 0, sizeof extraText1);
    std::memset(extraText2, 0, sizeof extraText2);
    textMode = 0;
    availability = 0xFFFFFFFF;
    vibrate = {};
    shake = {};
    focusLine = {};
    smooth = {};
    esoEffect = {};
    object3DState = {};
}

HRESULT CAdvSaveData::CopyFrom(const CAdvSaveData* other) {
    if (!other) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (other == this) return S_OK;
    // Every member is plain data: the fields and the kept parameters copy as they are.
    startMode = other->startMode;
    outsideAdv = other->outsideAdv;
    subAdv = other->subAdv;
    reserved = other->reserved;
    jumpRestart = other->jumpRestart;
    waitRestart = other->waitRestart;
    vibrateRunning = other->vibrateRunning;
    vibrateDrawPriority = other->vibrateDrawPriority;
    shakeRunning = other->shakeRunning;
    shakeDrawPriority = other->shakeDrawPriority;
    focusLineRunning = other->focusLineRunning;
    focusLineDrawPriority = other->focusLineDrawPriority;
    smoothRunning = other->smoothRunning;
    smoothDrawPriority = other->smoothDrawPriority;
    esoEffectRunning = other->esoEffectRunning;
    esoEffectValue = other->esoEffectValue;
    std::memcpy(esoEffectName1, other->esoEffectName1, sizeof esoEffectName1);
    std::memcpy(esoEffectName2, other->esoEffectName2, sizeof esoEffectName2);
    object3DPresent = other->object3DPresent;
    object3DDrawPriority = other->object3DDrawPriority;
    std::memcpy(object3DName, other->object3DName, sizeof object3DName);
    object3DShown = other->object3DShown;
    std::memcpy(subAnimName, other->subAnimName, sizeof subAnimName);
    subAnimLoop = other->subAnimLoop;
    blockIndicatorShown = other->blockIndicatorShown;
    blockIndicatorOption = other->blockIndicatorOption;
    blockIndicatorValue = other->blockIndicatorValue;
    blockIndicatorColour = other->blockIndicatorColour;
    std::memcpy(jumpFile, other->jumpFile, sizeof jumpFile);
    std::memcpy(jumpLabel, other->jumpLabel, sizeof jumpLabel);
    std::memcpy(extraText1, other->extraText1, sizeof extraText1);
    std::memcpy(extraText2, other->extraText2, sizeof extraText2);
    textMode = other->textMode;
    availability = other->availability;
    vibrate = other->vibrate;
    shake = other->shake;
    focusLine = other->focusLine;
    smooth = other->smooth;
    esoEffect = other->esoEffect;
    object3DState = other->object3DState;
    return S_OK;
}

HRESULT CAdvSaveData::WriteFields(HANDLE file) const {
    CSaveSync s(file, SAVE_SYNC_WRITE, u"adventure block ADVs");
    s.StartCrc().Tag(kFieldsTag, u"tag");
    // Written, the walk only reads the fields.
    InrFields(s, const_cast<CAdvSaveData&>(*this));
    s.Crc(u"CRC");
    return s.Result();
}

HRESULT CAdvSaveData::ReadFields(HANDLE file) {
    CSaveSync s(file, SAVE_SYNC_READ, u"adventure block ADVs");
    s.StartCrc().Tag(kFieldsTag, u"tag");
    InrFields(s, *this);
    s.Crc(u"CRC");
    // A wrong tag or CRC of the fields is a bad record.
    return s.Result() == E_SAVE_CORRUPT ? E_SAVE_BAD_CHUNK : s.Result();
}

HRESULT CAdvSaveData::Write3DObjectState(HANDLE file, const SAdvWedObjectState* state) {
    SAdvWedObjectState copy = state ? *state : SAdvWedObjectState{};
    return InrSyncObjectState(file, SAVE_SYNC_WRITE, state ? &copy : nullptr);
}

HRESULT CAdvSaveData::Read3DObjectState(HANDLE file, SAdvWedObjectState* state) {
    return InrSyncObjectState(file, SAVE_SYNC_READ, state);
}

HRESULT CAdvSaveData::Write(IRWFile* file) const {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HANDLE h = file->GetHandle();
    CSaveSync chunk(h, SAVE_SYNC_WRITE, u"adventure chunk ADVC");
    chunk.BeginChunk(kChunkTag, 0);
    HRESULT hr = chunk.Result();
    if (SUCCEEDED(hr)) hr = WriteFields(h);
    if (SUCCEEDED(hr) && vibrateRunning) hr = WriteVibrateParam(h, &vibrate);
    if (SUCCEEDED(hr) && shakeRunning) hr = WriteShakeParam(h, &shake);
    if (SUCCEEDED(hr) && focusLineRunning) hr = WriteFocusLineParam(h, &focusLine);
    if (SUCCEEDED(hr) && smoothRunning) hr = WriteSmoothParam(h, &smooth);
    if (SUCCEEDED(hr) && esoEffectRunning) hr = WriteEsoEffectParam(h, &esoEffect);
    if (SUCCEEDED(hr) && object3DPresent) hr = Write3DObjectState(h, &object3DState);
    if (SUCCEEDED(hr)) hr = chunk.EndChunk().Result();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : adventure chunk ADVC not written");
    return S_OK;
}

HRESULT CAdvSaveData::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HANDLE h = file->GetHandle();
    CSaveSync chunk(h, SAVE_SYNC_READ, u"adventure chunk ADVC");
    chunk.BeginChunk(kChunkTag, 0);
    HRESULT hr = chunk.Result();
    if (SUCCEEDED(hr)) hr = ReadFields(h);
    if (SUCCEEDED(hr) && vibrateRunning) hr = ReadVibrateParam(h, &vibrate);
    if (SUCCEEDED(hr) && shakeRunning) hr = ReadShakeParam(h, &shake);
    if (SUCCEEDED(hr) && focusLineRunning) hr = ReadFocusLineParam(h, &focusLine);
    if (SUCCEEDED(hr) && smoothRunning) hr = ReadSmoothParam(h, &smooth);
    if (SUCCEEDED(hr) && esoEffectRunning) hr = ReadEsoEffectParam(h, &esoEffect);
    if (SUCCEEDED(hr) && object3DPresent) hr = Read3DObjectState(h, &object3DState);
    if (SUCCEEDED(hr)) hr = chunk.EndChunk().Result();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : adventure chunk ADVC not read");
    return S_OK;
}

bool CAdvSaveData::IsFunctionAvailable(DWORD i) const {
    if (i >= ADV_FUNCTION_COUNT) {
        LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : function %u", i);
        return false;
    }
    return (availability >> i & 1) != 0;
}

void CAdvSaveData::SetFunctionAvailable(DWORD i, bool on) {
    if (i >= ADV_FUNCTION_COUNT) {
        LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : function %u", i);
        return;
    }
    if (on)
        availability |= 1u << i;
    else
        availability &= ~(1u << i);
}

HRESULT CAdvSaveData::SetEsoEffect(DWORD drawPriority, const WCHAR* fileName, const WCHAR* componentName,
                                   const SEsoEffectParam* loop) {
    if (!fileName || !componentName || !loop) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    WCHAR name1[ADV_NAME_UNITS];
    WCHAR name2[ADV_NAME_UNITS];
    HRESULT hr = InrCopyName(name1, fileName);
    if (SUCCEEDED(hr)) hr = InrCopyName(name2, componentName);
    if (FAILED(hr)) return hr;
    esoEffectRunning = 1;
    esoEffectValue = drawPriority;
    std::memcpy(esoEffectName1, name1, sizeof name1);
    std::memcpy(esoEffectName2, name2, sizeof name2);
    esoEffect = *loop;
    return S_OK;
}

HRESULT CAdvSaveData::Set3DObjectName(const WCHAR* name) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return InrCopyName(object3DName, name);
}

HRESULT CAdvSaveData::SetSubAnimName(const WCHAR* name) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return InrCopyName(subAnimName, name);
}

void CAdvSaveData::ClearEsoEffect() {
    esoEffectRunning = 0;
    esoEffectValue = 0;
    std::memset(esoEffectName1, 0, sizeof esoEffectName1);
    std::memset(esoEffectName2, 0, sizeof esoEffectName2);
    esoEffect = {};
}
