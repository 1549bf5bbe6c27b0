// The adventure's own part of a saved game: how the next start of the adventure begins, which
// screen effects, 3D object and block indicator were running, a jump target, the text mode and
// which save and load functions are available. One lives in every private save block.
//
// Saved as the chunk "ADVC" version 0: "ADVs", the 34 fields packed at their widths (strings as
// their whole fields), the CRC-16 of tag and fields; then, each only when its flag is set, the
// blocks "VIBB", "SHAK", "FCSL", "SMTH", "EFCT" and "AdWO" (the 3D object state: "AdWO", 17 u32,
// one byte, CRC-16: 75 bytes). Names read back are zeroed first and end at their last unit.
#pragma once

#include "Common/EffectControl/EffectSaveBlock.h"
#include "Common/SaveRecord/SaveSync.h"
#include "Lib/app/File.h"

constexpr DWORD ADV_NAME_UNITS = 261;
constexpr DWORD ADV_TEXT_UNITS = 260;
constexpr DWORD ADV_FUNCTION_COUNT = 5;
constexpr DWORD ADV_SAVE_CHUNK_SIZE_IDLE = 4241;  // nothing running
constexpr DWORD ADV_OBJECT_STATE_BLOCK_SIZE = 75;

// Functions whose availability the block keeps (bit i of `availability`).
enum EAdvFunction : DWORD { ADV_FUNCTION_SAVE, ADV_FUNCTION_QUICK_SAVE, ADV_FUNCTION_LOAD, ADV_FUNCTION_QUICK_LOAD };

// The state record of the adventure's 3D object: 17 values (the first a plain value, then the
// camera and scene values) and a flag byte.
struct SAdvWedObjectState {
    DWORD values[17] = {};
    BYTE flag = 0;
    BYTE reserved[3] = {};
};
static_assert(sizeof(SAdvWedObjectState) == 72);

// Plain data: it copies by assignment, and a new one holds the defaults.
class CAdvSaveData {
public:
    // Every field and kept parameter to its default: start mode 1, block-indicator colour
    // 0xFFFFFF, all functions available, the rest 0 or empty.
    void Reset();
    // The chunk at the file's position; the first failure is logged and returned.
    HRESULT Write(IRWFile* file) const;
    // Another chunk tag 0x8007049C, a version other than 0 0x8004020A, a wrong "ADVs" tag or CRC
    // 0x80040205; each effect block answers its reader's code. Fields read before a failure stay.
    HRESULT Read(IRFile* file);
    HRESULT WriteFields(HANDLE file) const;
    HRESULT ReadFields(HANDLE file);
    // The "AdWO" block; E_INVALIDARG for null, a wrong tag or CRC 0x8007049C.
    static HRESULT Write3DObjectState(HANDLE file, const SAdvWedObjectState* state);
    static HRESULT Read3DObjectState(HANDLE file, SAdvWedObjectState* state);

    // Function i (0..4); another index logs "error" (false; nothing changes).
    bool IsFunctionAvailable(DWORD i) const;
    void SetFunctionAvailable(DWORD i, bool on);
    // A running effect animation: names of at most 260 characters (a longer one 0x8007007A,
    // nothing changed), E_INVALIDARG for a null argument.
    HRESULT SetEsoEffect(DWORD drawPriority, const WCHAR* fileName, const WCHAR* componentName,
                         const SEsoEffectParam* loop);
    void ClearEsoEffect();
    // The 3D object's scene and sub-animation names: at most 260 characters (a longer one
    // 0x8007007A, nothing changed), E_INVALIDARG for null.
    HRESULT Set3DObjectName(const WCHAR* name);
    HRESULT SetSubAnimName(const WCHAR* name);

    // The fields, in stored order.
    BYTE startMode = 1;
    BYTE outsideAdv = 0;
    BYTE subAdv = 0;
    BYTE reserved = 0;
    BYTE jumpRestart = 0;
    BYTE waitRestart = 0;
    BYTE vibrateRunning = 0;
    DWORD vibrateDrawPriority = 0;
    BYTE shakeRunning = 0;
    DWORD shakeDrawPriority = 0;
    BYTE focusLineRunning = 0;
    DWORD focusLineDrawPriority = 0;
    BYTE smoothRunning = 0;
    DWORD smoothDrawPriority = 0;
    BYTE esoEffectRunning = 0;
    DWORD esoEffectValue = 0;
    WCHAR esoEffectName1[ADV_NAME_UNITS] = {};
    WCHAR esoEffectName2[ADV_NAME_UNITS] = {};
    BYTE object3DPresent = 0;
    DWORD object3DDrawPriority = 0;
    WCHAR object3DName[ADV_NAME_UNITS] = {};
    BYTE object3DShown = 0;
    WCHAR subAnimName[ADV_NAME_UNITS] = {};
    BYTE subAnimLoop = 0;
    BYTE blockIndicatorShown = 0;
    BYTE blockIndicatorOption = 0;
    DWORD blockIndicatorValue = 0;
    DWORD blockIndicatorColour = 0xFFFFFF;
    WCHAR jumpFile[ADV_TEXT_UNITS] = {};
    WCHAR jumpLabel[ADV_TEXT_UNITS] = {};
    WCHAR extraText1[ADV_TEXT_UNITS] = {};
    WCHAR extraText2[ADV_TEXT_UNITS] = {};
    BYTE textMode = 0;
    DWORD availability = 0xFFFFFFFF;

    // Kept in memory, saved as the blocks after the fields.
    SVibrateParam vibrate{};
    SShakeParam shake{};
    SFocusLineParam focusLine{};
    SSmoothParam smooth{};
    SEsoEffectParam esoEffect{};
    SAdvWedObjectState object3DState{};

private:
    // The chunk in either direction: the fields, then each running effect's block.
    HRESULT InrSyncChunk(HANDLE file, ESaveSyncDirection direction);
};
