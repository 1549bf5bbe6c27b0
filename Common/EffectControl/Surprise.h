// The surprise: a short zoom burst. For its duration the screen drawn so far is drawn several times
// over itself, each copy a little larger about the screen centre and fainter than the one before,
// the zoom swelling and shrinking along half a sine wave; a coloured rectangle may pulse over the
// screen with it. It draws whether or not the screen-effect option is on (its command decides
// whether to start it) and is not kept in saves. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class CVTexture;

constexpr DWORD SURPRISE_DURATION_MAX = 32767;
constexpr DWORD SURPRISE_STEPS_MAX = 16;  // 17 copies
constexpr DWORD SURPRISE_PRESETS = 9;

// One row of the command's presets (the zoom is the same on both axes).
struct SSurprisePreset {
    float zoom;
    DWORD opacity;
    DWORD blend;
    DWORD steps;
    DWORD overlayColour;  // COLORREF
    DWORD overlayOpacity;  // 0: no overlay
    DWORD overlayBlend;
};
extern const SSurprisePreset SurprisePresets[SURPRISE_PRESETS];

class CTaskWork_Surprise : public ITaskWork {
public:
    INT m_Remaining = 0;  // ms
    DWORD m_Duration = 1;
    float m_ZoomX = 0, m_ZoomY = 0;  // per copy at the swell's peak
    DWORD m_Opacity = 0;             // A
    DWORD m_Blend = 0;
    DWORD m_Count = 1;  // copies
    DWORD m_OverlayColour = 0;
    DWORD m_OverlayOpacity = 0;
    DWORD m_OverlayBlend = 0;
    INT m_Envelope = 0;  // E: the swell scaled by A
    float m_CurrentZoomX = 0, m_CurrentZoomY = 0;
    CVTexture* m_pTexture = nullptr;
};

// Copy i (0 .. count - 1): scaled by 1 + (i + 1) x the current zoom about the centre, with opacity
// A - (i + 1) x A / count.
struct SSurpriseCopy {
    float scaleX, scaleY;
    DWORD opacity;
};
SSurpriseCopy SurpriseCopyAt(const CTaskWork_Surprise& work, DWORD i);
// The overlay's opacity: E x overlay opacity / 255.
DWORD SurpriseOverlayOpacity(const CTaskWork_Surprise& work);

// The move function a surprise starts with: the battle's SkipFirstMoveFrame, which the game
// installs before the message loop starts. Without it no surprise starts.
void SetSurpriseFirstMoveFunc(TaskFunc skipFirstMoveFrame);

// A surprise task under the parent (null: the current scene's top level) in the slot. The duration
// is taken as 1 to SURPRISE_DURATION_MAX ms and the steps as at most SURPRISE_STEPS_MAX (steps + 1
// copies). It is drawn unzoomed in its first frame and moves from its second. A task or work not
// made, or no first-frame function installed: logged, task destroyed, E_FAIL.
HRESULT StartSurprise(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority, DWORD duration,
                      float zoomX, float zoomY, DWORD opacity, DWORD blend, DWORD steps, DWORD overlayColour,
                      DWORD overlayOpacity, DWORD overlayBlend);

// The capture, the copies and the overlay (inside a scene).
HRESULT SurpriseDraw(CTaskWork_Surprise* work);
STaskResult SurpriseMoveProc(CTaskInfo* task);
STaskResult SurpriseDrawProc(CTaskInfo* task);
