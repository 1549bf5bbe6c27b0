/*
 * Draws and times three transitions between the captured previous screen and the new scene: a
 * picture turning in perspective, a soft-edged front, and scaled pictures. Each start function
 * fills its work in a callback; a move step then turns elapsed time into an angle, distance or
 * scale, and a draw step works from those values. The previous screen comes from the manager's
 * capture texture, while the new scene either stays in the back buffer or is copied into
 * g_SharedScreenTexture. That copy has to be taken before the transition draws, or it would
 * contain the old picture.
 */
#include "Common/EffectControl/TransGeometric.h"

#include <cmath>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// The fixed-function states of a textured draw with the Normal blend, without lighting, depth,
// culling or wrapping.
void InrFlatTextureStates(IDirect3DDevice9* device) {
    GsBlendFunc::IBlendFuncBase* normal = GetBlendFunc(GS_BLEND_NORMAL);
    normal->SetRenderStates(device, 0);
    normal->SetStageStates(device, 0);
    SetCommon2DStates(device);
}

// ---- roll-flip

// A vertex of the turning picture: world position, colour, one texture coordinate.
struct SRollFlipVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};
// These flags describe SRollFlipVertex: 12 bytes of position, 4 of colour and 8 of texture
// coordinates, 24 in all. A change to the struct has to be matched here.
constexpr DWORD ROLLFLIP_VERTEX_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

void InrRollFlipAngle(CTWork_Trans_RollFlip* work) {
    work->m_Angle = TransitionProgress(work) * kQuarterTurn;
}

// The screen-sized top-left of the texture as a quad turned by the angle about the screen's
// vertical or horizontal axis, seen in perspective: at angle 0 it covers the screen texel for
// texel, at pi/2 it is edge-on.
void InrDrawTurnedScreen(CVTexture* texture, float angle, bool verticalAxis) {
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    const auto width = static_cast<float>(TransScreenWidth()),
               height = static_cast<float>(TransScreenHeight());
    // Negative view sizes mirror both axes, so that world y runs down the screen; a plane at
    // z = 0 seen from 1000 away is then one pixel to a unit.
    D3DXMATRIX projection, view, turn, shift, world;
    // The near plane is at 500 and the picture at 1000, where the view is twice as large, so half
    // the screen width becomes the full width. Moving only the eye or the near plane would change
    // the picture's size.
    D3DXMatrixPerspectiveLH(&projection, -width / 2.0f, -height / 2.0f, 500.0f, 1500.0f);
    const D3DXVECTOR3 eye(0.0f, 0.0f, -1000.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    if (verticalAxis)
        D3DXMatrixRotationY(&turn, angle);
    else
        D3DXMatrixRotationX(&turn, angle);
    // Half a pixel, so that texel centres fall on pixel centres.
    D3DXMatrixTranslation(&shift, 0.5f, -0.5f, 0.0f);
    // The turn applies first and the shift after it; the other way round the half pixel would turn
    // with the picture. With both axes mirrored, +0.5 in x moves left on the screen and -0.5 in y
    // moves up.
    D3DXMatrixMultiply(&world, &turn, &shift);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_WORLD, &world);

    const float side = static_cast<float>(texture->GetSize());
    // Only the part of the square texture that holds the screen is used: 1280 x 720 in a side of
    // 2048 gives u = 0.625 and v of about 0.352.
    const float u = width / side, v = height / side, x = width / 2.0f, y = height / 2.0f;
    // Since the view mirrors x, the vertices at +x form the left edge of the screen and take u =
    // 0. +y is the lower edge and takes the larger v.
    const SRollFlipVertex vertices[6] = {
        {x, y, 0.0f, 0xFFFFFFFF, 0.0f, v},     {-x, y, 0.0f, 0xFFFFFFFF, u, v},
        {x, -y, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f}, {-x, y, 0.0f, 0xFFFFFFFF, u, v},
        {-x, -y, 0.0f, 0xFFFFFFFF, u, 0.0f},   {x, -y, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f},
    };
    device->SetVertexShader(nullptr);
    device->SetFVF(ROLLFLIP_VERTEX_FVF);
    device->SetTexture(0, texture->GetTexture());
    InrFlatTextureStates(device);
    const HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices, sizeof(SRollFlipVertex));
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    device->SetTexture(0, nullptr);
}

STaskResult InrRollFlipDraw(CTaskInfo* task) {
    auto* work = TransitionStepWork<CTWork_Trans_RollFlip>(task);
    if (!work) return TASK_ERROR;
    // A failed BeginScene skips only this frame's drawing, as the move step goes on counting time.
    // Once it succeeds, each way out has to pass EndScene.
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    g_Graphics.ResetViewport();
    g_Graphics.ApplyDefaultStates();
    g_Graphics.SetDefaultFilter(0);
    // Only the turn-in uses this copy; the turn-away draws over the scene standing in the back
    // buffer.
    CaptureNewScene();
    CVTexture* previous = work->GetPrevScreenTexture();
    if (!previous) {
        Log(SRC_LOC, LOG_ERROR, u"transition \"%s\": no previous screen", work->m_pName);
        g_Graphics.EndScene();
        return TASK_DONE;
    }
    CVTexture* turning = previous;
    float angle = work->m_Angle;
    if (work->m_TurnIn) {
        // The previous screen hides the new scene, which turns in over it.
        DrawTransitionTexture(previous, 0, 0, 255, GS_BLEND_NORMAL);
        turning = g_SharedScreenTexture;
        // The stored angle grows from 0 to pi/2, so the new scene takes its complement: at a
        // quarter of the time 0.393 is stored and 1.178 drawn, and at the end the picture lies
        // flat at 0.
        angle = kQuarterTurn - angle;
    }
    if (turning) InrDrawTurnedScreen(turning, angle, work->m_VerticalAxis);
    g_Graphics.EndScene();
    return TASK_DONE;
}

// ---- wipe

STaskResult InrWipeMove(CTaskInfo* task) {
    auto* work = TransitionStepWork<CTWork_Trans_Wipe>(task);
    if (!work) return TASK_ERROR;
    // Time advances first, so in the ending step m_Elapsed equals m_Duration and the progress is
    // the whole travel, with the front at the far edge.
    AdvanceTransition(task, work);
    work->m_Progress = work->m_Travel * static_cast<float>(work->m_Elapsed) / static_cast<float>(work->m_Duration);
    return TASK_DONE;
}

STaskResult InrWipeDraw(CTaskInfo* task) {
    auto* work = TransitionStepWork<CTWork_Trans_Wipe>(task);
    if (!work) return TASK_ERROR;
    // Fetched before BeginScene, so a missing picture can return without an EndScene.
    CVTexture* previous = work->GetPrevScreenTexture();
    if (!previous || !previous->GetTexture()) {
        Log(SRC_LOC, LOG_ERROR, u"transition \"%s\": no previous screen", work->m_pName);
        return TASK_DONE;
    }
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    g_Graphics.ResetViewport();
    g_Graphics.ApplyDefaultStates();
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    const float side = static_cast<float>(work->m_Picture.GetSize() ? work->m_Picture.GetSize() : previous->GetSize());
    const float s1 = work->m_Progress + work->m_Soft;
    // Distances of the front, the end of the soft band and the end of the picture. With travel
    // 1380, soft width 100 and progress 1300, s1 is 1400; taking the larger value gives the last
    // strip zero width instead of folding it back.
    const float steps[3] = {work->m_Progress, s1, work->m_Travel > s1 ? work->m_Travel : s1};
    // A0 A1 A2 along the front's path, B0 B1 B2 across the screen from them.
    SSpriteVertex vertices[6]{};
    for (int k = 0; k < 3; ++k) {
        const float ax = work->m_StartX + steps[k] * work->m_DirX;
        const float ay = work->m_StartY + steps[k] * work->m_DirY;
        const float bx = ax + work->m_EdgeX, by = ay + work->m_EdgeY;
        // Alpha is 0 at the front and 255 from the second step on, and is interpolated across the
        // soft band between them. A soft width of 0 puts both steps in one place, which leaves a
        // hard edge.
        const D3DCOLOR colour = k == 0 ? 0x00FFFFFF : 0xFFFFFFFF;
        // The picture lies texel for texel at the texture's top-left, so a pixel position divided
        // by the side is its texture coordinate. Only the position takes the half-pixel offset.
        vertices[k] = {ax - 0.5f, ay - 0.5f, 0.0f, 1.0f, colour, ax / side, ay / side};
        vertices[k + 3] = {bx - 0.5f, by - 0.5f, 0.0f, 1.0f, colour, bx / side, by / side};
    }
    // Two strips of two triangles each: the soft band, then the opaque rest. The triangles
    // alternate in winding, so the draw depends on culling being off.
    static constexpr WORD kIndices[12] = {0, 1, 3, 1, 3, 4, 1, 2, 4, 2, 4, 5};
    device->SetFVF(SPRITE_VERTEX_FVF);
    device->SetTexture(0, previous->GetTexture());
    InrFlatTextureStates(device);
    const HRESULT hr = device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 4, kIndices, D3DFMT_INDEX16,
                                                      vertices, sizeof(SSpriteVertex));
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    device->SetTexture(0, nullptr);
    g_Graphics.EndScene();
    return TASK_DONE;
}

// ---- zoom

void InrZoomValues(CTWork_Trans_Zoom* work) {
    const float t = TransitionProgress(work);
    // For this kind the alpha is a switch that the draw step reads: 255 picks the previous screen
    // up to half time, 0 the new scene after it. Folding u about 0.5 makes the scale match on both
    // sides: an amount of 10 gives 1.3125 at t = 0.25 and at 0.75, and 11 at 0.5.
    if (work->m_Kind == 2) {
        float u = t;
        work->m_Alpha = 255;
        if (u > 0.5f) {
            work->m_Alpha = 0;
            u = 1.0f - u;
        }
        const float grow = 2.0f * u;
        work->m_Scale = grow * grow * grow * grow * grow * work->m_Amount + 1.0f;
        return;
    }
    const float linear = work->m_Kind == 1 ? t : 1.0f - t;
    float v = linear;
    // Easing bends scale and alpha together. At v = 0.5, ease-in gives 0.031 and ease-out 0.871,
    // so an amount of 4 yields scales of 1.125 and about 4.48. Other easing bits leave v linear.
    if (work->m_Easing == ZOOM_EASE_IN) v = v * v * v * v * v;
    else if (work->m_Easing == ZOOM_EASE_OUT) v = std::pow(v, 0.2f);
    work->m_Scale = v * work->m_Amount + 1.0f;
    work->m_Alpha = static_cast<INT>(v * 255.0f);
    // Uses the time before easing and in the opposite direction, so the previous screen grows
    // evenly from 1 to amount + 1 while the new scene follows the curve.
    if (work->m_Kind == 3) work->m_SecondScale = work->m_Amount * (1.0f - linear) + 1.0f;
}

// The texture scaled about the screen centre, still filling the screen.
void InrZoomDraw(CVTexture* texture, float scale, INT alpha) {
    const LONG width = TransScreenWidth(), height = TransScreenHeight();
    RECT source{};
    if (!ZoomSourceRect(scale, width, height, &source)) return;
    const LONG halfW = (source.right - source.left) / 2, halfH = (source.bottom - source.top) / 2;
    DrawTexture(&g_Graphics, nullptr, width / 2, height / 2, texture, &source, static_cast<float>(halfW),
                static_cast<float>(halfH), scale, scale, 0.0f, 0xFFFFFF, static_cast<WORD>(alpha), GS_BLEND_NORMAL);
}

STaskResult InrZoomDrawStep(CTaskInfo* task) {
    auto* work = TransitionStepWork<CTWork_Trans_Zoom>(task);
    if (!work) return TASK_ERROR;
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    if (work->m_Kind == 0) {
        g_Graphics.ResetViewport();
        g_Graphics.ApplyDefaultStates();
    }
    g_Graphics.SetDefaultFilter(0);
    CVTexture* previous = work->GetPrevScreenTexture();
    if (!previous) {
        Log(SRC_LOC, LOG_ERROR, u"transition \"%s\": no previous screen", work->m_pName);
        g_Graphics.EndScene();
        return TASK_DONE;
    }
    // Kinds that scale the new scene copy it first and draw it back over the buffer. Kind 1 leaves
    // it standing and lays the fading previous screen on top.
    switch (work->m_Kind) {
    case 0:
        CaptureNewScene();
        InrZoomDraw(g_SharedScreenTexture, work->m_Scale, 255);
        DrawTransitionTexture(previous, 0, 0, static_cast<WORD>(work->m_Alpha), GS_BLEND_NORMAL);
        break;
    case 1:
        // The stored alpha rises with the scale here, so its complement fades the picture as it
        // grows: 64 stored is drawn as 191.
        InrZoomDraw(previous, work->m_Scale, 255 - work->m_Alpha);
        break;
    case 2:
        CaptureNewScene();
        InrZoomDraw(work->m_Alpha == 255 ? previous : g_SharedScreenTexture, work->m_Scale, 255);
        break;
    default:
        CaptureNewScene();
        InrZoomDraw(g_SharedScreenTexture, work->m_Scale, 255);
        InrZoomDraw(previous, work->m_SecondScale, work->m_Alpha);
        break;
    }
    g_Graphics.EndScene();
    return TASK_DONE;
}

}  // namespace

// Divides the half extents by the scale and rounds up so the scaled source covers the screen: 1280
// x 720 at scale 3 gives n = 214 and m = 120, the rectangle 426, 240, 854, 480, drawn as 1284 x
// 720. Below scale 1 it reaches past the screen: at 0.5 it begins at -640, -360. On false the
// output is left as it was.
bool ZoomSourceRect(float scale, LONG width, LONG height, RECT* out) {
    // At or below one pixel's worth the picture is gone; a scale through 0 has no rectangle.
    if (!(scale > 1.0f / static_cast<float>(width))) return false;
    const auto n = static_cast<LONG>(std::ceil(static_cast<float>(width / 2) / scale));
    const auto m = static_cast<LONG>(std::ceil(static_cast<float>(height / 2) / scale));
    *out = {width / 2 - n, height / 2 - m, width / 2 + n, height / 2 + m};
    return true;
}

HRESULT StartTransRollFlip(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD mode,
                           DWORD drawPriority) {
    return StartTransition<CTWork_Trans_RollFlip>(
        SRC_LOC, slot, parent,
        {u"RollFlip", TransitionMoveStep<CTWork_Trans_RollFlip, InrRollFlipAngle>, InrRollFlipDraw, duration,
         1, drawPriority},
        [&](CTWork_Trans_RollFlip* work) {
            // The low bit picks the axis and the next one the direction: 3 turns the previous
            // screen away about the horizontal axis, while 7 is out of range and becomes 0.
            const DWORD kind = mode < ROLLFLIP_MODES ? mode : 0;
            work->m_VerticalAxis = kind % 2 == 0;
            work->m_TurnIn = kind < 2;
            InrRollFlipAngle(work);
        });
}

HRESULT StartTransWipe(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, float angle, DWORD softWidth,
                       DWORD drawPriority) {
    return StartTransition<CTWork_Trans_Wipe>(
        SRC_LOC, slot, parent, {u"Wipe", InrWipeMove, InrWipeDraw, duration, 1, drawPriority},
        [&](CTWork_Trans_Wipe* work) {
            const float soft = static_cast<float>(softWidth < WIPE_SOFT_WIDTH_MAX ? softWidth : WIPE_SOFT_WIDTH_MAX);
            const float hw = static_cast<float>(TransScreenWidth()) / 2.0f;
            const float hh = static_cast<float>(TransScreenHeight()) / 2.0f;
            const float c = std::cos(angle), s = std::sin(angle);
            // The screen's half extents along the wipe (l) and across it (o): its two upper
            // corners turned by -angle.
            float l = 0.0f, o = 0.0f;
            // The lower corners mirror the upper ones through the centre, so their distances are
            // the same and need no test. At angle 0 on 1280 x 720, l is 640 and o is 360.
            for (const float x : {-hw, hw}) {
                l = std::fmax(l, std::fabs(x * c - hh * s));
                o = std::fmax(o, std::fabs(-x * s - hh * c));
            }
            // Starting a soft width before the near edge keeps the band off the screen at progress
            // 0. At angle 0 with a soft width of 100 the start is (-100, 0), the edge vector (0,
            // 720) and the travel 1380, which ends at the right edge, x = 1280.
            const float sx = -l - soft, sy = -o;
            work->m_Angle = angle;
            work->m_Soft = soft;
            work->m_StartX = sx * c - sy * s + hw;
            work->m_StartY = sx * s + sy * c + hh;
            work->m_DirX = c;
            work->m_DirY = s;
            work->m_EdgeX = -2.0f * o * s;
            work->m_EdgeY = 2.0f * o * c;
            work->m_Travel = 2.0f * l + soft;
            work->m_Progress = 0.0f;
        });
}

HRESULT StartTransZoom(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD mode, float amount,
                       DWORD drawPriority) {
    return StartTransition<CTWork_Trans_Zoom>(
        SRC_LOC, slot, parent,
        {u"Zoom", TransitionMoveStep<CTWork_Trans_Zoom, InrZoomValues>, InrZoomDrawStep, duration,
         ZOOM_DURATION_MIN, drawPriority},
        [&](CTWork_Trans_Zoom* work) {
            // A negative amount shrinks the picture: -0.5 leads to a scale of 0.5, and -1 to 0,
            // where ZoomSourceRect refuses to draw.
            work->m_Amount = std::fmax(-ZOOM_AMOUNT_LIMIT, std::fmin(ZOOM_AMOUNT_LIMIT, amount));
            const DWORD kind = mode & ZOOM_KIND_MASK;
            work->m_Kind = kind < 4 ? kind : 0;
            work->m_Easing = mode & ZOOM_EASING_MASK;
            // Reads the amount, kind and easing, so it has to follow them. Kind 0 begins at scale
            // amount + 1 with alpha 255.
            InrZoomValues(work);
        });
}
