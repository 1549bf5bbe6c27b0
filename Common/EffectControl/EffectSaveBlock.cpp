/*
 * Writes and reads the effect save blocks through one shared walk, so both directions follow the
 * same field list. Each public function picks a direction and a four-letter tag and calls InrSync,
 * which checks the arguments and then runs tag, body and CRC through a CSaveSync. The InrFields
 * overload for the record type supplies the body. As a block stores neither version nor length,
 * adding, reordering or resizing a field here changes the format that existing saves are read
 * with.
 */
#include "Common/EffectControl/EffectSaveBlock.h"

#include "Common/SaveRecord/SaveSync.h"
#include "Lib/app/Log.h"

namespace {

// Each body's fields in file order, at their own widths.
void InrFields(CSaveSync& s, SVibrateParam& p) {
    s.Value(p.rangeX, u"rangeX").Value(p.rangeYDecay, u"rangeYDecay").Value(p.rangeY, u"rangeY");
    s.Value(p.rangeXDecay, u"rangeXDecay").Value(p.scaleX, u"scaleX").Value(p.scaleXDecay, u"scaleXDecay");
    s.Value(p.scaleY, u"scaleY").Value(p.scaleYDecay, u"scaleYDecay").Value(p.angle, u"angle");
    s.Value(p.angleDecay, u"angleDecay").Value(p.speed, u"speed").Value(p.time, u"time");
    s.Value(p.segments, u"segments");
}

void InrFields(CSaveSync& s, SShakeParam& p) {
    s.Value(p.rangeX, u"rangeX").Value(p.rangeY, u"rangeY").Value(p.period, u"period");
    s.Value(p.cycles, u"cycles").Value(p.wave, u"wave").Value(p.damping, u"damping");
}

void InrFields(CSaveSync& s, SFocusLineParam& p) {
    // lineAlpha and blurStrength take one byte each in the file: 11 x 4 + 2 = 46 bytes of body,
    // plus 4 for the tag and 2 for the CRC, gives the 52 of FOCUS_LINE_BLOCK_SIZE. Writing the
    // struct whole would add its padding.
    s.Value(p.options, u"options").Value(p.centreX, u"centreX").Value(p.centreY, u"centreY");
    s.Value(p.emitInterval, u"emitInterval").Value(p.linesPerBurst, u"linesPerBurst");
    s.Value(p.lifetime, u"lifetime").Value(p.lengthMin, u"lengthMin").Value(p.lengthMax, u"lengthMax");
    s.Value(p.widthMin, u"widthMin").Value(p.widthMax, u"widthMax").Value(p.lineAlpha, u"lineAlpha");
    s.Value(p.colour, u"colour").Value(p.blurStrength, u"blurStrength");
}

void InrFields(CSaveSync& s, SSmoothParam& p) {
    s.Value(p.steps, u"steps").Value(p.offset, u"offset").Value(p.opacity, u"opacity");
}

void InrFields(CSaveSync& s, SEsoEffectParam& p) {
    // The names and the view rectangle are not part of the walk, so a read leaves them as they
    // were; fileName has to be set separately before StartEsoEffect, which refuses null.
    s.Value(p.reserved0, u"reserved0").Value(p.reserved1, u"reserved1").Value(p.loop, u"loop");
    s.Value(p.endWhenDone, u"endWhenDone");
}

template <class T>
HRESULT InrSync(HANDLE file, ESaveSyncDirection direction, T* param, const char (&tag)[5], const WCHAR* record) {
    if (!IsValidFileHandle(file) || !param)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save record \"%s\": no file or no record", record);
    // A writer walks a copy: the walk takes its fields by reference.
    T copy = *param;
    CSaveSync s(file, direction, record);
    // The CRC starts before the tag so that it covers the tag as well as the body.
    s.StartCrc().Tag(MakeSaveTag(tag), u"tag");
    // Both arms are lvalues of the same type, so a read fills the caller's record directly and no
    // temporary is made.
    InrFields(s, direction == SAVE_SYNC_READ ? *param : copy);
    s.Crc(u"CRC");
    return s.Result();
}

}  // namespace

HRESULT WriteVibrateParam(HANDLE file, const SVibrateParam* param) {
    // Casting const away is tolerable only because InrSync does no more than copy the record when
    // the direction is write.
    return InrSync(file, SAVE_SYNC_WRITE, const_cast<SVibrateParam*>(param), "VIBB", u"vibrate block VIBB");
}
HRESULT ReadVibrateParam(HANDLE file, SVibrateParam* param) {
    return InrSync(file, SAVE_SYNC_READ, param, "VIBB", u"vibrate block VIBB");
}
HRESULT WriteShakeParam(HANDLE file, const SShakeParam* param) {
    return InrSync(file, SAVE_SYNC_WRITE, const_cast<SShakeParam*>(param), "SHAK", u"shake block SHAK");
}
HRESULT ReadShakeParam(HANDLE file, SShakeParam* param) {
    return InrSync(file, SAVE_SYNC_READ, param, "SHAK", u"shake block SHAK");
}
HRESULT WriteFocusLineParam(HANDLE file, const SFocusLineParam* param) {
    return InrSync(file, SAVE_SYNC_WRITE, const_cast<SFocusLineParam*>(param), "FCSL", u"focus line block FCSL");
}
HRESULT ReadFocusLineParam(HANDLE file, SFocusLineParam* param) {
    return InrSync(file, SAVE_SYNC_READ, param, "FCSL", u"focus line block FCSL");
}
HRESULT WriteSmoothParam(HANDLE file, const SSmoothParam* param) {
    return InrSync(file, SAVE_SYNC_WRITE, const_cast<SSmoothParam*>(param), "SMTH", u"smooth block SMTH");
}
HRESULT ReadSmoothParam(HANDLE file, SSmoothParam* param) {
    return InrSync(file, SAVE_SYNC_READ, param, "SMTH", u"smooth block SMTH");
}
HRESULT WriteEsoEffectParam(HANDLE file, const SEsoEffectParam* param) {
    return InrSync(file, SAVE_SYNC_WRITE, const_cast<SEsoEffectParam*>(param), "EFCT", u"effect block EFCT");
}
HRESULT ReadEsoEffectParam(HANDLE file, SEsoEffectParam* param) {
    return InrSync(file, SAVE_SYNC_READ, param, "EFCT", u"effect block EFCT");
}
