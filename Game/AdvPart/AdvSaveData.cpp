/*
 * Keeps the adventure's state in a saved game and moves it between memory and a file. Write and
 * Read both go through InrSyncChunk, which opens the chunk, passes the fixed fields through
 * InrFields and then handles the optional blocks whose running flags are set. Because one walk
 * serves both directions, the order of the calls is the file format. On a read the flags have to
 * arrive first, since they decide which blocks follow. The setters below the file code check
 * index, pointer and length before they change anything, so a refused call leaves the record as it
 * was.
 */
#include "Game/AdvPart/AdvSaveData.h"

#include <cstring>

#include "Common/SaveRecord/SaveSyncName.h"
#include "Lib/app/Log.h"

namespace {

constexpr DWORD kChunkTag = MakeSaveTag("ADVC");
constexpr DWORD kFieldsTag = MakeSaveTag("ADVs");
constexpr DWORD kObjectTag = MakeSaveTag("AdWO");

// The order and width of these calls are the stored layout, so moving, adding or retyping one
// makes existing saves unreadable. The sum is 4 names of 522 bytes, 4 texts of 520, 17 single
// bytes and 9 DWORDs: 2088 + 2080 + 17 + 36 = 4221 bytes.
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

HRESULT InrSyncFields(HANDLE file, ESaveSyncDirection direction, CAdvSaveData& d) {
    CSaveSync s(file, direction, u"adventure block ADVs");
    // The checksum starts before the tag, so the tag is covered by it as well as the fields.
    s.StartCrc().Tag(kFieldsTag, u"tag");
    InrFields(s, d);
    return s.Crc(u"CRC").Result();
}

// The field must hold ADV_NAME_UNITS (261) units. The limit of 260 leaves one for the terminator,
// and the length is tested before the first write.
HRESULT InrCopyName(WCHAR* field, const WCHAR* name) {
    const size_t length = std::char_traits<WCHAR>::length(name);
    if (length > ADV_TEXT_UNITS)
        return LogHr(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), SRC_LOC, LOG_ERROR,
                     u"error : name of %zu characters, at most %u", length, ADV_TEXT_UNITS);
    // The name may be the field itself (a restore passes the stored name back).
    std::memmove(field, name, length * sizeof(WCHAR));
    // The tail is cleared because the field is saved at full width; a shorter name would otherwise
    // carry the end of the previous one into the file. A name of 3 characters clears 258 units,
    // one of 260 clears just the terminator.
    std::memset(field + length, 0, (ADV_NAME_UNITS - length) * sizeof(WCHAR));
    return S_OK;
}

HRESULT InrSyncObjectState(HANDLE file, ESaveSyncDirection direction, SAdvWedObjectState* state) {
    if (!IsValidFileHandle(file) || !state) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync s(file, direction, u"3D object state AdWO");
    // The record's three reserved bytes are not stored: tag 4, values 68, flag 1 and CRC 2 make
    // the 75 bytes of the block.
    s.StartCrc().Tag(kObjectTag, u"tag").Value(state->values, u"values").Value(state->flag, u"flag").Crc(u"CRC");
    if (FAILED(s.Result())) return LogHr(s.Result(), SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

}  // namespace

// A fresh object supplies the values, so the member initialisers in the class are the one place
// where defaults are kept.
void CAdvSaveData::Reset() {
    *this = CAdvSaveData();
}

HRESULT CAdvSaveData::WriteFields(HANDLE file) const {
    // Written, the walk only reads the fields.
    return InrSyncFields(file, SAVE_SYNC_WRITE, const_cast<CAdvSaveData&>(*this));
}

HRESULT CAdvSaveData::ReadFields(HANDLE file) {
    // A wrong tag or CRC of the fields is a bad record.
    const HRESULT hr = InrSyncFields(file, SAVE_SYNC_READ, *this);
    // Other errors pass unchanged. The translation lets a caller tell damaged fields from a wrong
    // chunk tag, which InrSyncChunk reports untranslated.
    return hr == E_SAVE_CORRUPT ? E_SAVE_BAD_CHUNK : hr;
}

HRESULT CAdvSaveData::Write3DObjectState(HANDLE file, const SAdvWedObjectState* state) {
    // The shared walk wants a writable record, hence the copy. Null is passed on as null so that
    // InrSyncObjectState refuses it.
    SAdvWedObjectState copy = state ? *state : SAdvWedObjectState{};
    return InrSyncObjectState(file, SAVE_SYNC_WRITE, state ? &copy : nullptr);
}

HRESULT CAdvSaveData::Read3DObjectState(HANDLE file, SAdvWedObjectState* state) {
    return InrSyncObjectState(file, SAVE_SYNC_READ, state);
}

HRESULT CAdvSaveData::Write(IRWFile* file) const {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Written, the walk only reads the record.
    const HRESULT hr = const_cast<CAdvSaveData*>(this)->InrSyncChunk(file->GetHandle(), SAVE_SYNC_WRITE);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : adventure chunk ADVC not written");
    return S_OK;
}

HRESULT CAdvSaveData::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HRESULT hr = InrSyncChunk(file->GetHandle(), SAVE_SYNC_READ);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : adventure chunk ADVC not read");
    return S_OK;
}

// After a failure each later step is skipped and the first code is returned. When reading, a block
// whose flag is clear is not touched, so its parameter member keeps what it held before.
HRESULT CAdvSaveData::InrSyncChunk(HANDLE h, ESaveSyncDirection direction) {
    const bool read = direction == SAVE_SYNC_READ;
    CSaveSync chunk(h, direction, u"adventure chunk ADVC");
    HRESULT hr = chunk.BeginChunk(kChunkTag, 0).Result();
    if (SUCCEEDED(hr)) hr = read ? ReadFields(h) : WriteFields(h);
    // The blocks of what was running, each while its flag is set.
    if (SUCCEEDED(hr) && vibrateRunning) hr = read ? ReadVibrateParam(h, &vibrate) : WriteVibrateParam(h, &vibrate);
    if (SUCCEEDED(hr) && shakeRunning) hr = read ? ReadShakeParam(h, &shake) : WriteShakeParam(h, &shake);
    if (SUCCEEDED(hr) && focusLineRunning)
        hr = read ? ReadFocusLineParam(h, &focusLine) : WriteFocusLineParam(h, &focusLine);
    if (SUCCEEDED(hr) && smoothRunning) hr = read ? ReadSmoothParam(h, &smooth) : WriteSmoothParam(h, &smooth);
    if (SUCCEEDED(hr) && esoEffectRunning)
        hr = read ? ReadEsoEffectParam(h, &esoEffect) : WriteEsoEffectParam(h, &esoEffect);
    if (SUCCEEDED(hr) && object3DPresent)
        hr = read ? Read3DObjectState(h, &object3DState) : Write3DObjectState(h, &object3DState);
    // The chunk is closed only after the fields and all flagged blocks went through.
    if (SUCCEEDED(hr)) hr = chunk.EndChunk().Result();
    return hr;
}

bool CAdvSaveData::IsFunctionAvailable(DWORD i) const {
    if (i >= ADV_FUNCTION_COUNT) {
        LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : function %u", i);
        return false;
    }
    // The shift binds tighter than the mask: with availability 0xFFFFFFFD, index 1 gives 0 and
    // index 2 gives 1.
    return (availability >> i & 1) != 0;
}

void CAdvSaveData::SetFunctionAvailable(DWORD i, bool on) {
    if (i >= ADV_FUNCTION_COUNT) {
        LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : function %u", i);
        return;
    }
    // Only the one bit changes: switching index 2 off turns 0xFFFFFFFF into 0xFFFFFFFB.
    if (on)
        availability |= 1u << i;
    else
        availability &= ~(1u << i);
}

HRESULT CAdvSaveData::SetEsoEffect(DWORD drawPriority, const WCHAR* fileName, const WCHAR* componentName,
                                   const SEsoEffectParam* loop) {
    if (!fileName || !componentName || !loop) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Both names are checked and copied into locals first, so a second name that is too long
    // cannot leave the first already replaced. It also lets a caller pass the stored fields
    // themselves.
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
    // Only the name is set. Whether the object's state block is saved depends on object3DPresent,
    // which the caller keeps.
    return InrCopyName(object3DName, name);
}

HRESULT CAdvSaveData::SetSubAnimName(const WCHAR* name) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return InrCopyName(subAnimName, name);
}

void CAdvSaveData::ClearEsoEffect() {
    // Clearing the flag drops the effect's block from the next save; value and names are cleared
    // too because they are written with the fields in any case.
    esoEffectRunning = 0;
    esoEffectValue = 0;
    std::memset(esoEffectName1, 0, sizeof esoEffectName1);
    std::memset(esoEffectName2, 0, sizeof esoEffectName2);
    esoEffect = {};
}
