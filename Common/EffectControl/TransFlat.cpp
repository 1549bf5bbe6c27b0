/*
 * Carries the picture from a stored previous screen to the new scene in five styles. Each start
 * function gives StartTransition a move step, a draw step and, where needed, a set-up for the
 * work. The move step advances the clock and, except in the scroll, turns the elapsed time into
 * levels, block sizes or offsets for the draw step. The new scene is already on the screen when a
 * draw step runs, so a style that shifts or adds it must capture it into g_SharedScreenTexture
 * before covering it.
 */
#include "Common/EffectControl/TransFlat.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"

namespace {

// Screen-unit steps of the eight slide directions, 0 up and then clockwise.
constexpr INT kSlideDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// Read at the same index as kSlideDx, with y growing downward: direction 3 is (1, 1), down and to
// the right.
constexpr INT kSlideDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Every draw step runs between BeginScene and EndScene after the default states; a failed
// BeginScene skips the drawing.
template <class TWork, class Draw>
STaskResult InrDrawStep(CTaskInfo* task, Draw draw) {
    auto* work = TransitionStepWork<TWork>(task);
    if (!work) return TASK_ERROR;
    // A scene that can't begin costs only this frame: the answer is TASK_DONE, unlike the error
    // for missing work.
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    g_Graphics.ResetViewport();
    g_Graphics.ApplyDefaultStates();
    // The result is kept until EndScene has run. A return inside the callback leaves only the
    // callback, so its error paths still close the scene.
    const STaskResult result = draw(work);
    g_Graphics.EndScene();
    return result;
}

// ---- cross-fade

STaskResult InrCrossFadeMove(CTaskInfo* task) {
    auto* work = TransitionStepWork<CTWork_Trans_CrossFade>(task);
    if (!work) return TASK_ERROR;
    AdvanceTransition(task, work);
    // The start function passes 1 as the least duration, which keeps the divisor above 0. At 250
    // of 1000 ms this is 64, and the previous screen is drawn at 256 - 64 = 192.
    work->m_Progress = work->m_Elapsed * 256 / work->m_Duration;
    return TASK_DONE;
}

STaskResult InrCrossFadeDraw(CTaskInfo* task) {
    return InrDrawStep<CTWork_Trans_CrossFade>(task, [](CTWork_Trans_CrossFade* work) {
        // The new scene needs no capture, since it lies unmoved underneath. The subtraction relies
        // on a progress of at most 256.
        DrawTransitionTexture(work->GetPrevScreenTexture(), 0, 0, static_cast<WORD>(256 - work->m_Progress),
                              GS_BLEND_NORMAL);
        return TASK_DONE;
    });
}

// ---- dissolve

STaskResult InrDissolveMove(CTaskInfo* task) {
    auto* work = TransitionStepWork<CTWork_Trans_Dissolve>(task);
    if (!work) return TASK_ERROR;
    AdvanceTransition(task, work);
    const DWORD e = work->m_Elapsed, half = work->m_Half;
    // A duration of 1 ms gives a half of 0; no elapsed time is below that, so the division by half
    // is never reached with 0.
    work->m_FirstHalf = e < half;
    // Up and then down again. With 1000 ms, 250 gives 128, 499 and 500 both give 255, 750 gives
    // 128 and 1000 gives 0. The strict comparison above keeps the rising side from reaching 256.
    work->m_Level = work->m_FirstHalf ? e * 256 / half : 255 - (e - half) * 255 / (work->m_Duration - half);
    return TASK_DONE;
}

STaskResult InrDissolveDraw(CTaskInfo* task) {
    return InrDrawStep<CTWork_Trans_Dissolve>(task, [](CTWork_Trans_Dissolve* work) {
        // Has to come before the opaque previous screen, which would otherwise be what gets
        // captured.
        CaptureNewScene();
        const WORD level = static_cast<WORD>(work->m_Level);
        if (work->m_FirstHalf) {
            // The previous screen hides the new scene, which is then added back with rising
            // strength. At half time the sum is both pictures in full.
            DrawTransitionTexture(work->GetPrevScreenTexture(), 0, 0, 255, GS_BLEND_NORMAL);
            DrawTransitionTexture(g_SharedScreenTexture, 0, 0, level, GS_BLEND_ADD);
        } else {
            // Now the uncovered new scene is the base and the previous screen is added with
            // falling strength. It begins at 255, the same sum the first half ended on, so the
            // change of base does not show as a jump.
            DrawTransitionTexture(work->GetPrevScreenTexture(), 0, 0, level, GS_BLEND_ADD);
        }
        return TASK_DONE;
    });
}

// ---- mosaic

STaskResult InrMosaicMove(CTaskInfo* task) {
    auto* work = TransitionStepWork<CTWork_Trans_Mosaic>(task);
    if (!work) return TASK_ERROR;
    AdvanceTransition(task, work);
    const float t = TransitionProgress(work);
    // Rises from 0 to 1 at half time and falls back, so the blocks are largest just when the
    // picture changes.
    const float u = 2.0f * (work->m_Elapsed < work->m_Half ? t : 1.0f - t);
    // The cube keeps the blocks small for much of the time and lets them grow quickly near the
    // middle: at a quarter of the duration u is 0.5 and the block 100 x 0.125 = 12 pixels, at half
    // time it is 100.
    const DWORD block = static_cast<DWORD>(static_cast<float>(work->m_LargestBlock) * u * u * u);
    // At least 1, because the draw step divides by the block size.
    work->m_Block = block < 1 ? 1 : block;
    return TASK_DONE;
}

STaskResult InrMosaicDraw(CTaskInfo* task) {
    return InrDrawStep<CTWork_Trans_Mosaic>(task, [](CTWork_Trans_Mosaic* work) {
        // Before half time the previous screen is laid over the new scene, so the capture below
        // picks it up; afterwards the new scene itself is captured. Without a previous screen the
        // new scene is left as it is for this frame.
        if (work->m_Elapsed < work->m_Half) {
            CVTexture* previous = work->GetPrevScreenTexture();
            if (!previous) {
                Log(SRC_LOC, LOG_ERROR, u"transition \"%s\": no previous screen", work->m_pName);
                return TASK_DONE;
            }
            DrawTransitionTexture(previous, 0, 0, 255, GS_BLEND_NORMAL);
        }
        // Shrunk into the top-left corner, then that small copy enlarged back over the screen:
        // blocks, which only nearest sampling keeps sharp.
        g_Graphics.SetPointFilter(0);
        const LONG width = TransScreenWidth(), height = TransScreenHeight();
        const auto block = static_cast<LONG>(work->m_Block);
        const float shrink = 1.0f / static_cast<float>(block);
        const RECT whole{0, 0, width, height};
        CaptureNewScene();
        DrawTexture(&g_Graphics, nullptr, 0, 0, g_SharedScreenTexture, &whole, 0.0f, 0.0f, shrink, shrink, 0.0f,
                    0xFFFFFF, 255, GS_BLEND_NORMAL);
        // The second capture takes the shrunken picture now in the corner. It must be made before
        // the enlarged copy overwrites that corner.
        CaptureNewScene();
        // The extra cell covers the remainder of the division. At a width of 1280 and blocks of
        // 100, 12 cells would fill only 1200 pixels; 13 reach past the edge.
        const RECT small{0, 0, width / block + 1, height / block + 1};
        DrawTexture(&g_Graphics, nullptr, 0, 0, g_SharedScreenTexture, &small, 0.0f, 0.0f, static_cast<float>(block),
                    static_cast<float>(block), 0.0f, 0xFFFFFF, 255, GS_BLEND_NORMAL);
        return TASK_DONE;
    });
}

// ---- scroll

STaskResult InrScrollMove(CTaskInfo* task) {
    auto* work = TransitionStepWork<CTWork_Trans_Scroll>(task);
    if (!work) return TASK_ERROR;
    // Only the clock moves here; the draw step works out the positions from the elapsed time
    // itself.
    AdvanceTransition(task, work);
    return TASK_DONE;
}

STaskResult InrScrollDraw(CTaskInfo* task) {
    return InrDrawStep<CTWork_Trans_Scroll>(task, [](CTWork_Trans_Scroll* work) {
        const LONG width = TransScreenWidth(), height = TransScreenHeight();
        // The elapsed share as a 16.16 fixed-point number: 250 of 1000 ms is 16384, which moves a
        // distance of 1080 by 270 pixels.
        const LONGLONG f = static_cast<LONGLONG>(work->m_Elapsed) * 65536 / work->m_Duration;
        const auto a = static_cast<INT>((f * work->m_Distance) >> 16);
        POINT scene{}, previous{};
        // In every case the two pictures lie exactly one screen apart, so their edges meet. As the
        // distance is no more than the screen's extent, together they cover the whole screen. The
        // default case is direction 3.
        switch (work->m_Direction) {
        case 0: scene = {0, height - a}; previous = {0, -a}; break;
        case 1: scene = {a - width, 0}; previous = {a, 0}; break;
        case 2: scene = {0, a - height}; previous = {0, a}; break;
        default: scene = {width - a, 0}; previous = {-a, 0}; break;
        }
        // Captured first, because both draws below overwrite the scene in its resting place.
        CaptureNewScene();
        DrawTransitionTexture(g_SharedScreenTexture, scene.x, scene.y, 255, GS_BLEND_NORMAL);
        DrawTransitionTexture(work->GetPrevScreenTexture(), previous.x, previous.y, 255, GS_BLEND_NORMAL);
        return TASK_DONE;
    });
}

// ---- slide

STaskResult InrSlideMove(CTaskInfo* task) {
    auto* work = TransitionStepWork<CTWork_Trans_Slide>(task);
    if (!work) return TASK_ERROR;
    if (AdvanceTransition(task, work)) {
        // The last step takes the target itself, so the slide ends exactly in place whatever the
        // rounding or the length of the final frame.
        work->m_OffsetX = work->m_TargetX;
        work->m_OffsetY = work->m_TargetY;
        return TASK_DONE;
    }
    const LONGLONG f = static_cast<LONGLONG>(work->m_Elapsed) * 65536 / work->m_Duration;
    // The shift rounds down, not toward 0: at 1 of 1000 ms a target of 1280 gives 1, but -1280
    // gives -2.
    work->m_OffsetX = static_cast<INT>((f * work->m_TargetX) >> 16);
    work->m_OffsetY = static_cast<INT>((f * work->m_TargetY) >> 16);
    return TASK_DONE;
}

// The previous screen of a slide; missing, it is logged and the step answers error.
CVTexture* InrSlidePrevious(CTWork_Trans_Slide* work) {
    CVTexture* previous = work->GetPrevScreenTexture();
    if (!previous) Log(SRC_LOC, LOG_ERROR, u"transition \"%s\": no previous screen", work->m_pName);
    return previous;
}

STaskResult InrSlideInDraw(CTaskInfo* task) {
    return InrDrawStep<CTWork_Trans_Slide>(task, [](CTWork_Trans_Slide* work) {
        CVTexture* previous = InrSlidePrevious(work);
        if (!previous) return TASK_ERROR;
        // The new scene must be saved before the previous screen is drawn over it.
        CaptureNewScene();
        DrawTransitionTexture(previous, 0, 0, 255, GS_BLEND_NORMAL);
        // Starts a whole target away and arrives at 0 as the offset reaches the target. For
        // direction 2 on a screen 1280 wide, x goes from 1280 through 640 at half time to 0.
        DrawTransitionTexture(g_SharedScreenTexture, work->m_TargetX - work->m_OffsetX,
                              work->m_TargetY - work->m_OffsetY, 255, GS_BLEND_NORMAL);
        return TASK_DONE;
    });
}

STaskResult InrSlideOutDraw(CTaskInfo* task) {
    return InrDrawStep<CTWork_Trans_Slide>(task, [](CTWork_Trans_Slide* work) {
        CVTexture* previous = InrSlidePrevious(work);
        if (!previous) return TASK_ERROR;
        // No capture is needed: the new scene stays where it was drawn and is uncovered as the
        // previous screen moves off.
        DrawTransitionTexture(previous, work->m_OffsetX, work->m_OffsetY, 255, GS_BLEND_NORMAL);
        return TASK_DONE;
    });
}

HRESULT InrStartSlide(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD direction, DWORD drawPriority,
                      const WCHAR* name, TaskFunc draw) {
    return StartTransition<CTWork_Trans_Slide>(
        SRC_LOC, slot, parent, {name, InrSlideMove, draw, duration, 1, drawPriority},
        [&](CTWork_Trans_Slide* work) {
            // The target is a full screen along each axis used, so a diagonal slide covers the
            // width and the height in the same time. The remainder keeps the table index in range:
            // direction 9 acts as 1.
            work->m_TargetX = kSlideDx[direction % 8] * TransScreenWidth();
            work->m_TargetY = kSlideDy[direction % 8] * TransScreenHeight();
        });
}

}  // namespace

HRESULT StartTransCrossFade(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD drawPriority) {
    // No set-up is passed: a new work has a progress of 0, which already means the previous screen
    // at full strength.
    return StartTransition<CTWork_Trans_CrossFade>(
        SRC_LOC, slot, parent, {u"CrossFade", InrCrossFadeMove, InrCrossFadeDraw, duration, 1, drawPriority},
        nullptr);
}

HRESULT StartTransDissolve(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD drawPriority) {
    // The half is taken from the work's own duration, not from the argument, so it follows the
    // clamped value. The mosaic does the same.
    return StartTransition<CTWork_Trans_Dissolve>(
        SRC_LOC, slot, parent, {u"Dissolve", InrDissolveMove, InrDissolveDraw, duration, 1, drawPriority},
        [](CTWork_Trans_Dissolve* work) { work->m_Half = work->m_Duration / 2; });
}

HRESULT StartTransMosaic(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD drawPriority) {
    return StartTransition<CTWork_Trans_Mosaic>(
        SRC_LOC, slot, parent,
        {u"Mosaic", InrMosaicMove, InrMosaicDraw, duration, MOSAIC_DURATION_MIN, drawPriority},
        [](CTWork_Trans_Mosaic* work) { work->m_Half = work->m_Duration / 2; });
}

HRESULT StartTransScroll(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD direction, DWORD distance,
                         DWORD drawPriority) {
    return StartTransition<CTWork_Trans_Scroll>(
        SRC_LOC, slot, parent, {u"Scroll", InrScrollMove, InrScrollDraw, duration, 1, drawPriority},
        [&](CTWork_Trans_Scroll* work) {
            work->m_Direction = direction % 4;
            // Odd directions run sideways and are measured by the width, even ones by the height.
            const auto extent =
                static_cast<DWORD>(work->m_Direction % 2 ? TransScreenWidth() : TransScreenHeight());
            work->m_Distance = distance < extent ? distance : extent;
        });
}

HRESULT StartTransSlideIn(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD direction,
                          DWORD drawPriority) {
    // Both slides share the move step and the targets and differ only in the draw step, which
    // decides whether the new scene or the previous screen moves.
    return InrStartSlide(slot, parent, duration, direction, drawPriority, u"SlideIn", InrSlideInDraw);
}

HRESULT StartTransSlideOut(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD direction,
                           DWORD drawPriority) {
    return InrStartSlide(slot, parent, duration, direction, drawPriority, u"SlideOut", InrSlideOutDraw);
}
