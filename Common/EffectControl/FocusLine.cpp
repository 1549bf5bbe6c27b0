/*
 * Emits wedge-shaped lines around the screen, ages them frame by frame and draws them as
 * alpha-faded triangles, over an optional zoom blur of the picture drawn so far. A start record,
 * often made from a preset row, goes through SetupFocusLine into a CFocusLine held by the task's
 * work. The move function then calls Update, which removes expired lines before it adds new ones,
 * and the draw function calls Draw, which rebuilds the vertices from the line list. SetCapacity
 * has to come first, since it makes both the vertex array and the blur's sprite. The list never
 * outgrows that array: InrAddLine stops at the capacity and SetCapacity trims.
 */
#include "Common/EffectControl/FocusLine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Normal.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/EffectControl/EffectTask.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Platform/win/Random.h"

// options, centre x, centre y, emit interval, lines per burst, lifetime, length min, length max,
// width min, width max, line alpha, colour, blur strength.
const SFocusLineParam FocusLinePresets[FOCUS_LINE_PRESETS] = {
    {0, 0, 0, 2, 2, 200, 0.3f, 0.6f, 4, 10, 128, 0, 128},   {0, 0, 0, 2, 3, 200, 0.5f, 0.7f, 4, 10, 148, 0, 200},
    {0, 0, 0, 2, 4, 200, 0.7f, 0.9f, 4, 10, 158, 0, 255},   {0, 0, 0, 2, 2, 200, 0.3f, 0.6f, 8, 20, 128, 0, 128},
    {0, 0, 0, 2, 4, 200, 0.7f, 0.9f, 8, 20, 158, 0, 200},   {0, 0, 0, 2, 3, 200, 0.5f, 0.7f, 8, 20, 148, 0, 255},
    {0, 0, 0, 2, 2, 200, 0.3f, 0.6f, 16, 40, 128, 0, 128},  {0, 0, 0, 2, 3, 200, 0.5f, 0.7f, 16, 40, 148, 0, 200},
    {0, 0, 0, 2, 4, 200, 0.7f, 0.9f, 16, 40, 158, 0, 255},  {0, 0, 0, 2, 6, 200, 0.2f, 0.5f, 4, 40, 128, 0, 128},
    {0, 0, 0, 2, 6, 200, 0.2f, 0.7f, 4, 40, 148, 0, 200},   {0, 0, 0, 2, 6, 200, 0.2f, 1.0f, 4, 40, 158, 0, 255},
};

namespace {

// The blur adds 6 quads a frame, so 10 leave some room.
constexpr UINT kBlurSpriteQuads = 10;
// Zoom step of one flicker half: the copies are scaled by 0.8, 1.6 and 2.4 per cent instead of 1,
// 2 and 3.
constexpr float kZoomStepDim = 0.8f;
// Where every line starts from: the circle about the logical screen's centre, whatever the focus.
constexpr float kStartCentreX = 400.0f, kStartCentreY = 300.0f;

// A record restored from a save may hold any float: out of the int range (or NaN) would be
// undefined to convert, so it saturates.
INT InrTruncToInt(float value) {
    // NaN is the one value that differs from itself; it becomes 0.
    if (!(value == value)) return 0;
    // As a float this constant is exactly 2^31, the first value too large for an INT, so the test
    // has to be >= and not >.
    if (value >= 2147483647.0f) return std::numeric_limits<INT>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<INT>::min();
    return static_cast<INT>(value);
}

// base + (rand mod range), the draw skipped for a range of 0; 64-bit so that no restored range
// overflows.
LONGLONG InrRandomIn(INT base, INT range) {
    // The upper end is exclusive: base 4 with range 6 gives at most 9, so a width range of 4 to 10
    // never yields 10.
    return static_cast<LONGLONG>(base) + (range != 0 ? Platform::rand() % range : 0);
}

// The value into the field when it lies in lo..hi; else E_INVALIDARG, logged, the field kept.
HRESULT InrSetInRange(const WCHAR* what, DWORD value, DWORD lo, DWORD hi, DWORD* field) {
    if (value < lo || value > hi)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"focus lines: %s %u is not %u to %u", what, value, lo, hi);
    *field = value;
    return S_OK;
}

}  // namespace

// Subtracting the truncated part makes the opacity fall quickly at first and then slowly. For
// strength 128, copy 1 gets 128 - 58 = 70 and copy 6 gets 128 - 114 = 14; k = 8 would reach 0.
DWORD FocusLineBlurOpacity(DWORD strength, DWORD k) {
    const float s = static_cast<float>(strength);
    return strength - static_cast<DWORD>(s * std::pow(static_cast<float>(k) * 0.125f, 0.38f));
}

CFocusLine::CFocusLine() = default;
CFocusLine::~CFocusLine() = default;

HRESULT CFocusLine::SetEmitInterval(DWORD ms) {
    return InrSetInRange(u"emit interval (ms)", ms, 1, 1000, &m_EmitInterval);
}

HRESULT CFocusLine::SetLinesPerEmit(DWORD count) {
    return InrSetInRange(u"lines a burst", count, 1, 100, &m_LinesPerEmit);
}

HRESULT CFocusLine::SetLifetime(DWORD ms) {
    return InrSetInRange(u"lifetime (ms)", ms, 1, 1000, &m_Lifetime);
}

HRESULT CFocusLine::SetCapacity(DWORD count) {
    // The checked value goes into a local, so m_Capacity still holds the old count if the sprite
    // or the array can't be made.
    DWORD checked = 0;
    if (HRESULT hr = InrSetInRange(u"capacity", count, 1, FOCUS_LINE_CAPACITY_MAX, &checked); FAILED(hr)) return hr;
    // The sprite is made once, on the first call, and kept through later capacity changes.
    if (m_Sprite.GetCapacity() == 0) {
        const HRESULT hr = m_Sprite.Create(kBlurSpriteQuads);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"focus lines: no sprite for the zoom blur");
    }
    if (count != m_Capacity) {
        // The third and fourth members of each vertex are set here once; InrBuildLineVertices
        // later writes only the position and the colour. The same count again keeps the present
        // array.
        std::vector<SColorVertex> fresh;
        try {
            fresh.resize(static_cast<size_t>(count) * 6, SColorVertex{0, 0, 0.5f, 1.0f, 0});
        } catch (const std::exception&) {
            return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"focus lines: no memory for the vertices of %u lines",
                         count);
        }
        m_Vertices.swap(fresh);
        // Every live line needs a slot in the array.
        while (m_Lines.size() > count)
            m_Lines.pop_front();
        for (SFocusLineItem& line : m_Lines)
            InrLineGeometry(&line);
    }
    m_Capacity = count;
    return S_OK;
}

HRESULT CFocusLine::SetCentre(const D3DXVECTOR2* point) {
    if (!point) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"focus lines: no focus point");
    if (point->x != m_Centre.x || point->y != m_Centre.y) {
        m_Centre = *point;
        // Only marks the geometry as stale; Update recomputes each live line once, however many
        // setters ran in between.
        m_GeometryDirty = true;
    }
    return S_OK;
}

// InrAddLine draws whole thousandths from these two values. 0.3 and 0.6 give base 300 and range
// 300, so lengths run from 0.300 to 0.599.
HRESULT CFocusLine::SetLengthRange(float lengthMin, float lengthMax) {
    m_LengthBase = InrTruncToInt(lengthMin * 1000.0f);
    m_LengthRange = InrTruncToInt((lengthMax - lengthMin) * 1000.0f);
    return S_OK;
}

void CFocusLine::SetWidthRange(INT widthMin, INT widthMax) {
    m_WidthBase = widthMin;
    // Wraps rather than overflows for a restored pair far apart.
    m_WidthRange = static_cast<INT>(static_cast<DWORD>(widthMax) - static_cast<DWORD>(widthMin));
}

// Lines copy the colour when they are made, so a change shows only in new ones. The line alpha, in
// contrast, is read at drawing time and affects the live lines too.
void CFocusLine::SetColour(DWORD colour) {
    m_Red = GetRValue(colour);
    m_Green = GetGValue(colour);
    m_Blue = GetBValue(colour);
}

void CFocusLine::SetScreenRect(float x0, float y0, float x1, float y1) {
    m_X0 = x0;
    m_Y0 = y0;
    m_X1 = x1;
    m_Y1 = y1;
    m_GeometryDirty = true;
}

void CFocusLine::SetEmitting(bool on) {
    // Switching on what is already on keeps the time gathered so far, so repeated calls don't hold
    // back the next burst.
    if (on != m_Emitting) m_EmitTime = 0;
    m_Emitting = on;
}

// Works out the full-grown wedge from the line's length, width and angle and the current screen
// and focus. Growth isn't included: InrBuildLineVertices scales these vectors, so this need only
// run again when the screen or focus changes.
void CFocusLine::InrLineGeometry(SFocusLineItem* line) const {
    const float a = (m_X1 - m_X0) / 2 + line->width;
    const float b = (m_Y1 - m_Y0) / 2 + line->width;
    // Half the diagonal of the screen widened by the line's width on every side, which puts the
    // start beyond the corners. For 800 x 600 and width 8 it is sqrt(408² + 308²), about 511,
    // against 500 to a corner.
    const float r = std::sqrt(a * a + b * b);
    // Sine goes to x and cosine to y, so angle 0 starts straight below the centre and a quarter
    // turn starts to its right.
    line->startX = std::sin(line->angle) * r + kStartCentreX;
    line->startY = std::cos(line->angle) * r + kStartCentreY;
    line->tipX = line->length * (m_Centre.x - line->startX);
    line->tipY = line->length * (m_Centre.y - line->startY);
    const float norm = std::sqrt(line->tipX * line->tipX + line->tipY * line->tipY);
    // A zero-length tip, from a length of 0 or a focus on the start point, has no direction; zero
    // sides avoid the division and leave an empty wedge.
    const float nx = norm > 0 ? line->tipX / norm : 0.0f;
    const float ny = norm > 0 ? line->tipY / norm : 0.0f;
    const float half = line->width * 0.5f;
    // The tip's direction turned by 90 degrees and scaled to half the width, so the two sides
    // together span the full base.
    line->sidePlusX = -ny * half;
    line->sidePlusY = nx * half;
    line->sideMinusX = -line->sidePlusX;
    line->sideMinusY = -line->sidePlusY;
}

void CFocusLine::InrAddLine() {
    if (m_Lines.size() >= m_Capacity) return;
    SFocusLineItem line{};
    line.length = static_cast<float>(InrRandomIn(m_LengthBase, m_LengthRange)) * 0.001f;
    line.width = static_cast<float>(InrRandomIn(m_WidthBase, m_WidthRange));
    // Angles come in tenths of a degree: a draw of 900 gives 90 degrees.
    line.angle = static_cast<float>(Platform::rand() % 3600) * (2.0f * std::numbers::pi_v<float>) / 3600.0f;
    line.red = m_Red;
    line.green = m_Green;
    line.blue = m_Blue;
    InrLineGeometry(&line);
    m_Lines.push_back(line);
}

// Lines are aged before bursts are added, so a new line is first drawn with progress 0. The
// stale-geometry flag is cleared last, when every older line has been recomputed; new ones already
// used the current values.
HRESULT CFocusLine::Update(DWORD ms) {
    for (auto it = m_Lines.begin(); it != m_Lines.end();) {
        if (m_GeometryDirty) InrLineGeometry(&*it);
        // Comparing with the time left avoids unsigned wrap-around. With lifetime 200 and elapsed
        // 190, a 16 ms frame isn't below 10, so the line goes. The min covers a lifetime shortened
        // below a line's age: nothing is left and the line goes at once.
        if (ms < m_Lifetime - std::min(it->elapsed, m_Lifetime)) {
            it->elapsed += ms;
            it->progress = static_cast<float>(it->elapsed) / static_cast<float>(m_Lifetime);
            ++it;
        } else {
            it->elapsed = m_Lifetime;
            it->finished = true;
            it = m_Lines.erase(it);
        }
    }
    if (m_Emitting) {
        m_EmitTime += ms;
        // A frame can owe several bursts: 16 ms at an interval of 2 ms makes eight, all starting
        // at age 0. The remainder carries over to the next frame.
        while (m_EmitTime >= m_EmitInterval) {
            // Full: the bursts due add nothing, however many.
            if (m_Lines.size() >= m_Capacity) {
                // Keeps only the part below one interval, so time spent at full capacity doesn't
                // pile up into a flood of bursts later.
                m_EmitTime %= m_EmitInterval;
                break;
            }
            for (DWORD i = 0; i < m_LinesPerEmit; ++i)
                InrAddLine();
            m_EmitTime -= m_EmitInterval;
        }
    }
    if ((m_Options & FOCUS_LINE_OPTION_FLICKER) && m_BlurStrength != 0) {
        m_FlickerTimer += ms;
        if (m_FlickerTimer >= FOCUS_LINE_FLICKER_MS) {
            // The excess is dropped, so with 16 ms frames the step flips every second frame, after
            // 32 ms. The first flip sets 1.0, which is already the starting value; the picture
            // first changes at the second.
            m_FlickerTimer = 0;
            m_FlickerOn = !m_FlickerOn;
            m_ZoomStep = m_FlickerOn ? 1.0f : kZoomStepDim;
        }
    } else {
        m_ZoomStep = 1.0f;
    }
    m_GeometryDirty = false;
    return S_OK;
}

// Builds two triangles that share the edge from start to tip. In the first half of the life the
// wedge grows, length and base alike; in the second it stays full size while its opacity falls to
// 0.
void CFocusLine::InrBuildLineVertices(const SFocusLineItem& line, SColorVertex* out) const {
    const float p = line.progress;
    float t = 1.0f;
    DWORD fade = 0;
    if (p < 0.5f) {
        t = 2 * p;
        fade = 255;
    } else if (p < 1.0f) {
        // At progress 0.75 this is 127; with a line alpha of 128 the start vertex then gets 127 *
        // 128 / 255 = 63.
        fade = static_cast<DWORD>(2 * (1 - p) * 255);
    }
    const D3DCOLOR rgb = static_cast<D3DCOLOR>(line.red) << 16 | static_cast<D3DCOLOR>(line.green) << 8 | line.blue;
    // Only the start vertex has opacity. The tip and sides carry the same colour with alpha 0, so
    // the wedge fades out towards its point and edges without changing hue.
    const D3DCOLOR start = (fade * m_LineAlpha / 255) << 24 | rgb;
    const float tipX = line.startX + t * line.tipX, tipY = line.startY + t * line.tipY;
    const float plusX = line.startX + t * line.sidePlusX, plusY = line.startY + t * line.sidePlusY;
    const float minusX = line.startX + t * line.sideMinusX, minusY = line.startY + t * line.sideMinusY;
    const auto put = [](SColorVertex* v, float x, float y, D3DCOLOR colour) {
        v->x = x;
        v->y = y;
        v->diffuse = colour;
    };
    put(out + 0, tipX, tipY, rgb);
    put(out + 1, line.startX, line.startY, start);
    put(out + 2, plusX, plusY, rgb);
    // Listed as tip, minus side, start, so that this triangle winds the same way as the first.
    put(out + 3, tipX, tipY, rgb);
    put(out + 4, minusX, minusY, rgb);
    put(out + 5, line.startX, line.startY, start);
}

HRESULT CFocusLine::InrDrawZoomBlur() {
    g_Graphics.ResetViewport();
    g_Graphics.ApplyDefaultStates();
    g_Graphics.SetDefaultFilter(0);
    // The copy is taken before anything is drawn here, so all six zoomed copies show the same
    // picture.
    HRESULT hr = CopyScreenToEffectTexture(g_SharedScreenTexture, u"focus lines");
    if (FAILED(hr)) return hr;
    m_Sprite.Clear();
    m_Sprite.SetBlendMode(GS_BLEND_NORMAL);
    m_Sprite.SetTexture(g_SharedScreenTexture);
    const RECT source = GetEffectScreenRect();
    const INT x = InrTruncToInt(m_Centre.x), y = InrTruncToInt(m_Centre.y);
    for (DWORD j = 1; j <= 3; ++j) {
        const float step = static_cast<float>(j) * m_ZoomStep;
        // One shrunk and one enlarged copy per round: 99 and 101 per cent, then 98 and 102, then
        // 97 and 103 at step 1.
        const float scales[2] = {(100 - step) / 100, (100 + step) / 100};
        for (DWORD i = 0; i < 2; ++i) {
            // Numbers the copies 1 to 6 in drawing order, so the stronger zooms are also the
            // fainter ones.
            const DWORD k = 2 * j - 1 + i;
            m_Sprite.AddTransformed(x, y, &source, m_Centre.x, m_Centre.y, scales[i], scales[i], 0.0f, 0xFFFFFF,
                                    static_cast<WORD>(FocusLineBlurOpacity(m_BlurStrength, k)));
        }
    }
    hr = m_Sprite.Draw(&g_Graphics, nullptr);
    // Done before the result is checked, so the shared texture is detached after a failed draw as
    // well.
    m_Sprite.SetTexture(nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"focus lines: the zoom blur could not be drawn");
    return S_OK;
}

HRESULT CFocusLine::Draw() {
    if (m_Capacity == 0) return LogHr(E_TASK_NO_WORK, SRC_LOC, LOG_ERROR, u"focus lines: drawn before set-up");
    g_Graphics.ResetViewport();
    g_Graphics.SetDefaultTransforms();
    // The blur comes first so that the lines lie on top of it and aren't in the screen copy it
    // takes. It is drawn even when no line is alive.
    if (m_Options & FOCUS_LINE_OPTION_BLUR) {
        const HRESULT hr = InrDrawZoomBlur();
        if (FAILED(hr)) return hr;
    }
    if (m_Lines.empty()) return S_OK;
    SColorVertex* out = m_Vertices.data();
    for (const SFocusLineItem& line : m_Lines) {
        InrBuildLineVertices(line, out);
        out += 6;
    }
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    if (!device) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"focus lines: no device");
    using Normal = GsBlendFunc::SBlendFuncOps<GsBlendFunc::Normal>;
    // The blur and other drawing may have left a shader, texture or vertex format set; these
    // vertices carry only a position and a colour.
    device->SetVertexShader(nullptr);
    device->SetFVF(COLOR_VERTEX_FVF);
    device->SetTexture(0, nullptr);
    Normal::SetRenderStatesNoTex(device, 0);
    Normal::SetStageStatesNoTex(device, 0);
    SetCommon2DStates(device);
    const HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(m_Lines.size() * 2),
                                               m_Vertices.data(), sizeof(SColorVertex));
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"focus lines: %u lines could not be drawn",
                                 static_cast<DWORD>(m_Lines.size()));
    return S_OK;
}

HRESULT SetupFocusLine(CFocusLine* lines, const SFocusLineParam* param) {
    if (!lines || !param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"focus lines: no emitter or no record");
    // Capacity goes first because Draw refuses to work without it. The densest presets emit 6
    // lines every 2 ms for 200 ms, about 600 alive at a steady frame rate, which fits. A later
    // refusal leaves the values already set in place, and lines already alive are kept.
    HRESULT hr = lines->SetCapacity(FOCUS_LINE_CAPACITY);
    if (SUCCEEDED(hr)) hr = lines->SetLinesPerEmit(param->linesPerBurst);
    if (SUCCEEDED(hr)) hr = lines->SetEmitInterval(param->emitInterval);
    if (FAILED(hr)) return hr;
    const RECT screen = GetEffectScreenRect();
    lines->SetScreenRect(0, 0, static_cast<float>(screen.right), static_cast<float>(screen.bottom));
    const D3DXVECTOR2 centre(static_cast<float>(param->centreX), static_cast<float>(param->centreY));
    hr = lines->SetCentre(&centre);
    if (SUCCEEDED(hr)) hr = lines->SetLifetime(param->lifetime);
    if (SUCCEEDED(hr)) hr = lines->SetLengthRange(param->lengthMin, param->lengthMax);
    if (FAILED(hr)) return hr;
    lines->SetWidthRange(param->widthMin, param->widthMax);
    lines->SetLineAlpha(param->lineAlpha);
    lines->SetColour(param->colour);
    lines->SetBlurStrength(param->blurStrength);
    lines->SetOptions(param->options);
    return S_OK;
}

HRESULT CTWork_FocusLine::Setup(CTaskInfo* task, const SFocusLineParam* param) {
    if (!task || !param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"focus lines: no task or no record");
    m_pTask = task;
    const HRESULT hr = SetupFocusLine(&m_Lines, param);
    if (FAILED(hr)) return hr;
    // Runs until stopped unless the caller sets a duration afterwards.
    m_HasDuration = false;
    task->SetMoveFunc(FocusLineMoveProc, nullptr);
    task->SetDrawFunc(FocusLineDrawProc, nullptr);
    return S_OK;
}

HRESULT MakeFocusLineParam(SFocusLineParam* param, DWORD preset, const POINT* centre, DWORD colour, bool blur,
                           bool flicker) {
    if (!param || preset >= FOCUS_LINE_PRESETS)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"focus lines: no record or preset %u is not 0 to %u", preset,
                     FOCUS_LINE_PRESETS - 1);
    *param = FocusLinePresets[preset];
    if (centre) {
        param->centreX = centre->x;
        param->centreY = centre->y;
    } else {
        const RECT screen = GetEffectScreenRect();
        param->centreX = screen.right / 2;
        param->centreY = screen.bottom / 2;
    }
    param->colour = colour;
    // Flicker without blur is dropped. The preset rows have no options set, so these flags are the
    // only ones in the record.
    if (blur) param->options |= FOCUS_LINE_OPTION_BLUR | (flicker ? FOCUS_LINE_OPTION_FLICKER : 0);
    return S_OK;
}

HRESULT StartFocusLine(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, const SFocusLineParam* param,
                       DWORD movePriority, DWORD drawPriority, bool drawOnlyWithOption) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"focus lines: no record");
    const SChildTaskDesc desc{.what = u"focus lines",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = FocusLineMoveProc,
                              .draw = FocusLineDrawProc,
                              .shown = true};
    SChildTask<CTWork_FocusLine> child;
    return CreateChildTask(SRC_LOC, slot, desc, &child, [&](CTaskInfo* task, CTWork_FocusLine* work) {
        const HRESULT hr = work->Setup(task, param);
        if (FAILED(hr)) return hr;
        // Must follow Setup, which clears m_HasDuration.
        work->m_HasDuration = duration != 0;
        work->m_Remaining = duration;
        work->m_DrawOnlyWithOption = drawOnlyWithOption;
        return S_OK;
    });
}

HRESULT StopFocusLine(CTaskInfo* task) {
    CTWork_FocusLine* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    // S_FALSE counts as success in a FAILED test, so it is turned into a real error before the
    // work is used.
    if (hr == S_FALSE) hr = E_TASK_NO_WORK;
    if (hr != S_OK) return LogHr(hr, SRC_LOC, LOG_ERROR, u"focus lines: not stopped, no focus-line work");
    // An expired duration makes the next move take the same path as a run that timed out: it waits
    // for the list to empty and then ends the task.
    work->m_HasDuration = true;
    work->m_Remaining = 0;
    work->m_Lines.SetEmitting(false);
    return S_OK;
}

STaskResult FocusLineMoveProc(CTaskInfo* task) {
    CTWork_FocusLine* work = GetEffectWork<CTWork_FocusLine>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    const DWORD ms = GetFrameInput().gameDelta;
    // Runs before the duration is counted, so the frame in which time runs out still emits its
    // bursts. With 100 ms and 16 ms frames, emission stops in the seventh frame.
    work->m_Lines.Update(ms);
    if (work->m_HasDuration) {
        if (ms < work->m_Remaining) {
            work->m_Remaining -= ms;
        } else {
            work->m_Remaining = 0;
            if (work->m_Lines.IsEmitting()) work->m_Lines.SetEmitting(false);
            // Checked on every frame after the time is up; the task ends in the same move that
            // removes the last line.
            if (work->m_Lines.GetLines().empty()) task->End();
        }
    }
    return TASK_DONE;
}

STaskResult FocusLineDrawProc(CTaskInfo* task) {
    CTWork_FocusLine* work = GetEffectWork<CTWork_FocusLine>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // The option only hides the picture; the move function keeps ageing the lines and counting
    // down.
    if (IsEffectDrawn(work->m_DrawOnlyWithOption)) DrawEffectScene([work] { return work->m_Lines.Draw(); });
    return TASK_DONE;
}
