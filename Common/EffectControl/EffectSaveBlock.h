// The save blocks of the screen effects that run without end (vibrate, shake, focus lines, smooth,
// effect animation): a loaded game starts them again from these. Each block is its tag, the body's
// fields packed at their own widths (little-endian) and a CRC-16 over both, high byte first; there
// is no length or version, the tag says the body.
//
// Writers: E_INVALIDARG (logged) without a file or a record; a write failure is logged and
// answered. Readers: a tag of another block is refused with 0x8007049C before any field is read,
// a short file answers the file's error, a CRC that differs 0x8007049C; every failure is logged.
// A reader that fails part-way has overwritten the fields it read: the caller drops the record.
#pragma once

#include "Lib/app/File.h"

// "VIBB": 13 u32, 58 bytes in all.
struct SVibrateParam {
    DWORD rangeX;       // horizontal amplitude, pixels in 16.16
    DWORD rangeYDecay;  // shrink of rangeY per second while fading out (16.16)
    DWORD rangeY;
    DWORD rangeXDecay;
    DWORD scaleX;  // extra scale at the peak (16.16)
    DWORD scaleXDecay;
    DWORD scaleY;
    DWORD scaleYDecay;
    DWORD angle;  // rotation at the peak, radians in 16.16
    DWORD angleDecay;
    DWORD speed;     // path segments per second (16.16)
    DWORD time;      // least running time in ms, at most 0xFFFFF; 0 endless
    DWORD segments;  // segments still to run; 0xFFFFFFFF endless
};

// "SHAK": 27 bytes.
struct SShakeParam {
    INT rangeX;    // amplitude in pixels
    INT rangeY;
    DWORD period;  // one swing there and back, ms
    DWORD cycles;  // half swings until the end; 0 endless
    DWORD wave;    // 0 triangle, 1 sine
    BYTE damping;  // the amplitude shrinks as the half swings are used up
};

// "FCSL": 52 bytes.
struct SFocusLineParam {
    DWORD options;
    INT centreX;
    INT centreY;
    DWORD emitInterval;
    DWORD linesPerBurst;
    DWORD lifetime;
    float lengthMin;
    float lengthMax;
    INT widthMin;
    INT widthMax;
    BYTE lineAlpha;
    DWORD colour;
    BYTE blurStrength;
};

// "SMTH": 18 bytes.
struct SSmoothParam {
    DWORD steps;
    DWORD offset;
    DWORD opacity;
};

// What starts an effect animation (EsoAnimation.h). "EFCT": 16 bytes, its loop part: the first four
// fields (its names and draw priority are stored by the adventure block around it).
struct SEsoEffectParam {
    DWORD reserved0 = 0;
    DWORD reserved1 = 0;
    BYTE loop = 0;         // start again when the animation reaches its end
    BYTE endWhenDone = 0;  // end the task when it reaches its end (without loop)
    const WCHAR* fileName = nullptr;       // without extension; required
    const WCHAR* componentName = nullptr;  // null or empty: "出力"
    BYTE hasViewRect = 0;
    // Animation pixels mapped onto the 800 x 600 screen.
    INT viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
};

constexpr DWORD VIBRATE_BLOCK_SIZE = 58;
constexpr DWORD SHAKE_BLOCK_SIZE = 27;
constexpr DWORD FOCUS_LINE_BLOCK_SIZE = 52;
constexpr DWORD SMOOTH_BLOCK_SIZE = 18;
constexpr DWORD ESO_EFFECT_BLOCK_SIZE = 16;

HRESULT WriteVibrateParam(HANDLE file, const SVibrateParam* param);
HRESULT ReadVibrateParam(HANDLE file, SVibrateParam* param);
HRESULT WriteShakeParam(HANDLE file, const SShakeParam* param);
HRESULT ReadShakeParam(HANDLE file, SShakeParam* param);
HRESULT WriteFocusLineParam(HANDLE file, const SFocusLineParam* param);
HRESULT ReadFocusLineParam(HANDLE file, SFocusLineParam* param);
HRESULT WriteSmoothParam(HANDLE file, const SSmoothParam* param);
HRESULT ReadSmoothParam(HANDLE file, SSmoothParam* param);
HRESULT WriteEsoEffectParam(HANDLE file, const SEsoEffectParam* param);
HRESULT ReadEsoEffectParam(HANDLE file, SEsoEffectParam* param);
