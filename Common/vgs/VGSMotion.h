// Motion scripts of scenes: looping lists of timed commands that materials (texture coordinates
// and vertex alpha of a mesh subset) and placed objects (position, rotation, scale) carry. One
// runner plays one script against a command table; commands time themselves with the two ramps
// below, evaluated in closed form from the elapsed time so that long runs do not drift.
#pragma once

#include "Platform/win/WinTypes.h"

// One stored command (40 bytes): its index in the table of the script kind, its duration in
// seconds and its parameter slots (0 and 1 integers, 2 to 5 floats, 6 and 7 unused).
struct SMotionRecord {
    DWORD command = 0;
    float time = 0;
    INT param0 = 0;
    INT param1 = 0;
    float param2 = 0;
    float param3 = 0;
    float param4 = 0;
    float param5 = 0;
    DWORD param6 = 0;
    DWORD param7 = 0;
};
static_assert(sizeof(SMotionRecord) == 40);

// 16.16 fixed-point linear ramp over a number of steps (milliseconds here).
struct SFixedRamp {
    INT remaining = 0;
    INT increment = 0;
    INT value = 0;
    SHORT target = 0;

    void Set(INT steps, INT from, INT to);
    // True while running; a finished step overran the end by n - (remaining before the step).
    bool Step(INT n);
};

// Eased float ramp in milliseconds: mode 0 linear, 1 accelerating from rest, -1 decelerating to
// rest.
struct SFloatRamp {
    INT duration = 0;
    INT elapsed = 0;
    float velocity = 0;
    float accel = 0;
    float current = 0;
    float previous = 0;
    float from = 0;
    float to = 0;
    float shift = 0;

    void Setup(INT durationMs, float rampFrom, float rampTo, INT mode);
    // True while running.
    bool Step(INT ms);
};

// Step and start functions answer one of these.
constexpr DWORD MOTION_RUNNING = 0;
constexpr DWORD MOTION_IDLE = 1;
constexpr DWORD MOTION_FINISHED = 3;

struct SMotionRunner;
using MotionStepFunc = DWORD (*)(void* owner, INT ms, SMotionRunner* runner);

// A row of a command table: the name scripts use, the start function and the help texts (one
// per parameter slot, then the description; null where there is none).
struct SMotionCommand {
    const WCHAR* name;
    MotionStepFunc start;
    const WCHAR* help[9];
};

struct SMotionTable {
    const SMotionCommand* rows;
    DWORD count;
};

// The material commands (8) and the object commands (10).
const SMotionTable& MaterialMotionTable();
const SMotionTable& ObjectMotionTable();
// The index of a command name in a table, or -1.
INT FindMotionCommand(const SMotionTable& table, const WCHAR* name);

// Working state of the command in progress.
struct SMotionWork {
    SFixedRamp fixedTimer;  // material commands
    SFloatRamp timer;       // object commands
    SFloatRamp a, b, c;     // A and B of material commands; X, Y and Z of object commands
    DWORD subset = 0;       // material scripts: the subset and stage animated
    DWORD stage = 0;
};

struct SMotionRunner {
    DWORD count = 0;
    DWORD index = 0;
    INT carry = 0;
    const SMotionRecord* records = nullptr;  // not owned
    MotionStepFunc step = nullptr;
    void* owner = nullptr;
    SMotionWork work;

    void SetScript(DWORD recordCount, const SMotionRecord* list);
    void Start(void* scriptOwner, const SMotionTable& table);
    DWORD Step(INT ms);
    // True when the script wrapped to its first record.
    bool Advance(void* scriptOwner, const SMotionTable& table);
    // Steps by ms and hands the time a finished command left over to the next ones in the same
    // update; commands that finish without using any time run at most once through the script
    // per update.
    void Update(INT ms, void* scriptOwner, const SMotionTable& table);
    const SMotionRecord* Current() const { return index < count ? &records[index] : nullptr; }
};

// The command's duration in milliseconds (time x 1000, truncated) and acceleration mode (param0:
// 1 accelerate, 2 decelerate, else linear).
INT MotionDurationMs(const SMotionRecord& record);
INT MotionAccelMode(INT param0);
// The command in progress, or an empty record past the script's end.
const SMotionRecord& MotionRecordOf(const SMotionRunner* runner);
// A step command's step time in milliseconds (param0, kept within 0..0x3FFFFFFF).
INT MotionStepMs(const SMotionRecord& record);
// Steps ramp A of a step command; true when a step falls due. A then starts again, stepped by
// the time it overran (at most one step an update).
bool MotionStepDue(SFloatRamp* ramp, INT stepMs, INT ms);

// Help texts shared by the material and object commands.
inline constexpr const WCHAR* MOTION_ACCEL_HELP = u"0 : 等速　1 : 加速 0→指定速度　2 : 減速 指定速度→0";
inline constexpr const WCHAR* MOTION_STEP_TIMING_HELP = u"ステップタイミング。（ミリ秒）";
