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
    DWORD values[17];
    BYTE flag;
    BYTE reserved[3];
};
static_assert(sizeof(SAdvWedObjectState) == 72);

class CAdvSaveData {
public:
    CAdvSaveData() { Reset(); }
    virtual ~CAdvSaveData() = default;
    CAdvSaveData(const CAdvSaveData&) = delete;
    CAdvSaveData& operator=(const CAdvSaveData&) = delete;

    // Every field and kept parameter to its default: start mode 1, block-indicator colour
    // 0xFFFFFF, all functions available, the rest 0 or empty.
    void Reset();
    // E_INVALIDARG for null.
    HRESULT CopyFrom(const CAdvSaveData* other);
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
    BYTE startMode;
    BYTE outsideAdv;
    BYTE subAdv;
    BYTE reserved;
    BYTE jumpRestart;
    BYTE waitRestart;
    BYTE vibrateRunning;
    DWORD vibrateDrawPriority;
    BYTE shakeRunning;
    DWORD shakeDrawPriority;
    BYTE focusLineRunning;
    DWORD focusLineDrawPriority;
    BYTE smoothRunning;
    DWORD smoothDrawPriority;
    BYTE esoEffectRunning;
    DWORD esoEffectValue;
    WCHAR esoEffectName1[ADV_NAME_UNITS];
    WCHAR esoEffectName2[ADV_NAME_UNITS];
    BYTE object3DPresent;
    DWORD object3DDrawPriority;
    WCHAR object3DName[ADV_NAME_UNITS];
    BYTE object3DShown;
    WCHAR subAnimName[ADV_NAME_UNITS];
    BYTE subAnimLoop;
    BYTE blockIndicatorShown;
    BYTE blockIndicatorOption;
    DWORD blockIndicatorValue;
    DWORD blockIndicatorColour;
    WCHAR jumpFile[ADV_TEXT_UNITS];
    WCHAR jumpLabel[ADV_TEXT_UNITS];
    WCHAR extraText1[ADV_TEXT_UNITS];
    WCHAR extraText2[ADV_TEXT_UNITS];
    BYTE textMode;
    DWORD availability;

    // Kept in memory, saved as the blocks after the fields.
    SVibrateParam vibrate;
    SShakeParam shake;
    SFocusLineParam focusLine;
    SSmoothParam smooth;
    SEsoEffectParam esoEffect;
    SAdvWedObjectState object3DState;
};
