// The focus lines: thin wedges that shoot from outside the screen towards a focus point, grow,
// then fade at full length; optionally the screen drawn so far is drawn behind them several times
// zoomed in and out about the focus point (a zoom blur), which may flicker. CFocusLine emits and
// draws the lines; the focus-line task runs one, for a time or until it is stopped, after which
// the lines in flight live out their lifetime. Its start record is the "FCSL" save block.
// Main thread only.
#pragma once

#include <list>
#include <vector>

#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/EffectControl/EffectSaveBlock.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Platform/gfx/D3DX.h"

constexpr DWORD FOCUS_LINE_OPTION_BLUR = 0x1;
constexpr DWORD FOCUS_LINE_OPTION_FLICKER = 0x2;  // only together with the blur
constexpr DWORD FOCUS_LINE_PRESETS = 12;
constexpr DWORD FOCUS_LINE_CAPACITY = 1000;      // the most lines the task keeps alive
constexpr DWORD FOCUS_LINE_CAPACITY_MAX = 4000;
constexpr DWORD FOCUS_LINE_FLICKER_MS = 30;      // half a flicker period
constexpr DWORD FOCUS_LINE_BLUR_COPIES = 6;

// The built-in start records; options, centre and colour are 0 (MakeFocusLineParam fills them).
extern const SFocusLineParam FocusLinePresets[FOCUS_LINE_PRESETS];

// One live line.
struct SFocusLineItem {
    float length;  // fraction of the distance from the start point to the focus point
    float width;   // base in pixels
    float angle;   // radians
    float startX, startY;
    float tipX, tipY;  // from the start point to the line's full-grown tip
    float sidePlusX, sidePlusY;
    float sideMinusX, sideMinusY;
    DWORD elapsed;  // ms
    BYTE red, green, blue;
    float progress;  // 0..1 of the lifetime
    bool finished;
};

class CFocusLine {
public:
    CFocusLine();
    virtual ~CFocusLine();
    CFocusLine(const CFocusLine&) = delete;
    CFocusLine& operator=(const CFocusLine&) = delete;

    // Setters that refuse an out-of-range value with E_INVALIDARG (logged) and keep the old one.
    HRESULT SetEmitInterval(DWORD ms);     // 1..1000
    HRESULT SetLinesPerEmit(DWORD count);  // 1..100
    HRESULT SetLifetime(DWORD ms);         // 1..1000
    // 1..FOCUS_LINE_CAPACITY_MAX: room for that many lines (six vertices each). The new vertex array
    // is made before the old one goes, so a failed allocation (E_OUTOFMEMORY, logged) keeps the old
    // array and capacity; shrinking drops the oldest lines beyond the new capacity.
    HRESULT SetCapacity(DWORD count);
    // Null is refused; the live lines move to a new point in the next update.
    HRESULT SetCentre(const D3DXVECTOR2* point);
    // Fractions of the start-to-focus distance, kept in thousandths; never fails.
    HRESULT SetLengthRange(float lengthMin, float lengthMax);
    void SetWidthRange(INT widthMin, INT widthMax);
    void SetLineAlpha(BYTE alpha) { m_LineAlpha = alpha; }
    // COLORREF: red in the low byte.
    void SetColour(DWORD colour);
    void SetBlurStrength(DWORD strength) { m_BlurStrength = strength; }
    void SetOptions(DWORD options) { m_Options = options; }
    // The screen the lines surround; the live lines follow it in the next update.
    void SetScreenRect(float x0, float y0, float x1, float y1);
    // A change of state restarts the time to the next burst.
    void SetEmitting(bool on);

    // Ages the lines by ms (removing those whose life ends), emits the bursts due and runs the
    // flicker.
    HRESULT Update(DWORD ms);
    // The zoom blur (when on) and the lines, inside a scene. 0x80040203 (logged) before SetCapacity.
    HRESULT Draw();

    bool IsEmitting() const { return m_Emitting; }
    DWORD GetCapacity() const { return m_Capacity; }
    const std::list<SFocusLineItem>& GetLines() const { return m_Lines; }
    // Six vertices a line in list order, as the last Draw built them.
    const SColorVertex* GetVertices() const { return m_Vertices.data(); }
    float GetZoomStep() const { return m_ZoomStep; }
    DWORD GetFlickerTimer() const { return m_FlickerTimer; }

private:
    void InrAddLine();
    void InrLineGeometry(SFocusLineItem* line) const;
    void InrBuildLineVertices(const SFocusLineItem& line, SColorVertex* out) const;
    HRESULT InrDrawZoomBlur();

    DWORD m_Options = 0;
    float m_X0 = 0, m_Y0 = 0, m_X1 = 800, m_Y1 = 600;
    D3DXVECTOR2 m_Centre{0, 0};
    DWORD m_EmitInterval = 1;
    DWORD m_LinesPerEmit = 1;
    DWORD m_Capacity = 0;
    BYTE m_LineAlpha = 0;
    BYTE m_Red = 0, m_Green = 0, m_Blue = 0;
    INT m_LengthBase = 0;   // thousandths
    INT m_LengthRange = 0;
    INT m_WidthBase = 0;    // pixels
    INT m_WidthRange = 0;
    DWORD m_Lifetime = 1;
    DWORD m_BlurStrength = 0;
    float m_ZoomStep = 1.0f;
    DWORD m_FlickerTimer = 0;
    bool m_FlickerOn = false;
    std::list<SFocusLineItem> m_Lines;  // oldest first
    bool m_GeometryDirty = false;
    bool m_Emitting = true;
    DWORD m_EmitTime = 0;
    std::vector<SColorVertex> m_Vertices;
    CGsSprite m_Sprite;
};

// The opacity of zoom-blur copy k (1..6) for the blur strength: S - trunc(S x (k / 8)^0.38).
DWORD FocusLineBlurOpacity(DWORD strength, DWORD k);

// The record's values in the emitter in the order the record gives them, with the capacity
// FOCUS_LINE_CAPACITY and the back buffer as the screen; the first refusal is answered.
// E_INVALIDARG (logged) for a null argument.
HRESULT SetupFocusLine(CFocusLine* lines, const SFocusLineParam* param);

class CTWork_FocusLine : public ITaskWork {
public:
    // SetupFocusLine, then the task's move and draw functions. E_INVALIDARG (logged) for a null
    // task or record.
    HRESULT Setup(CTaskInfo* task, const SFocusLineParam* param);

    CTaskInfo* m_pTask = nullptr;
    CFocusLine m_Lines;
    DWORD m_Remaining = 0;  // ms
    bool m_HasDuration = false;
    bool m_DrawOnlyWithOption = false;
};

// Preset row n into the record; the focus point is the given one or the screen's centre (integer
// halves); the colour is the given COLORREF; the blur flag sets the blur option and the flicker
// flag the flicker, only with the blur. E_INVALIDARG (logged) for a null record or a preset of
// FOCUS_LINE_PRESETS or more.
HRESULT MakeFocusLineParam(SFocusLineParam* param, DWORD preset, const POINT* centre, DWORD colour, bool blur,
                           bool flicker);
// A focus-line task under the parent (null: the current scene's top level) in the slot, for a
// duration in ms (0: until StopFocusLine). A null record: E_INVALIDARG (logged); a task or work not
// made: logged, task destroyed, E_FAIL; a refused value: task destroyed, the refusal's code.
HRESULT StartFocusLine(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, const SFocusLineParam* param,
                       DWORD movePriority, DWORD drawPriority, bool drawOnlyWithOption);
// No new lines; the task ends once the lines in flight are gone. A failed cast of the work is
// logged and answered.
HRESULT StopFocusLine(CTaskInfo* task);

STaskResult FocusLineMoveProc(CTaskInfo* task);
STaskResult FocusLineDrawProc(CTaskInfo* task);
