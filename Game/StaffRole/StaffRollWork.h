// The staff roll's work: credit lines scrolling up over cross-fading picture layers, with the
// variant's music, an optional false ending that runs back to the start, and a closing fade.
// Timing follows timeGetTime (the real time between moves), the fades the task's frame time.
// Main thread.
#pragma once

#include <vector>

#include "Common/AnimationControl/KeyFrameSequence.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Game/StaffRole/RaudomHoneycomb.h"
#include "Game/StaffRole/StaffRollImage.h"
#include "Game/StaffRole/StaffRollResources.h"

// Phases of the staff roll; 0 once it has ended.
enum EStaffRollPhase : DWORD {
    SR_PHASE_ENDED = 0,
    SR_PHASE_START = 1,
    SR_PHASE_ROLL = 2,
    SR_PHASE_SLOW = 3,
    SR_PHASE_TURN = 4,
    SR_PHASE_RUN_BACK = 5,
    SR_PHASE_FADE_START = 6,
    SR_PHASE_FADE = 7,
    SR_PHASE_COUNT = 8,
};

class CTWork_StaffRole : public ITaskWork {
public:
    CTWork_StaffRole() = default;
    ~CTWork_StaffRole() override;

    // Priorities, functions, resources, placement, image requests and the picture sequence;
    // E_INVALIDARG (logged) for a variant of 6 or more. The task stays hidden until phase 1.
    HRESULT Setup(CTaskInfo* task, DWORD variant);
    HRESULT Move(DWORD ms);
    HRESULT Draw();

    // 89 is the variant's default picture; 87, 88 and above 89 are no image (0).
    HRESULT RequestImage(DWORD number, bool background);
    void ReleaseImages();

    // A credit line's placement: where it is drawn (before the variant's offset) and its cut-out.
    struct SPlacement {
        float x;
        float y;
        RECT source;
    };

    DWORD Variant() const { return m_Variant; }
    DWORD Phase() const { return m_Phase; }
    DWORD Elapsed() const { return m_Elapsed; }
    DWORD FadeTimer() const { return m_FadeTimer; }
    const std::vector<SPlacement>& Placements() const { return m_Placements; }
    const SStaffRollKeyFrame& CurrentFrame() const { return m_Frame; }
    CSRImage& Image(DWORD number) { return m_Images[number]; }
    CRaudomHoneycomb& Honeycomb() { return m_Honeycomb; }

private:
    using PhaseFunc = HRESULT (CTWork_StaffRole::*)(DWORD ms);
    static const PhaseFunc kPhases[SR_PHASE_COUNT];

    HRESULT PhaseEnded(DWORD ms);
    HRESULT PhaseStart(DWORD ms);
    HRESULT PhaseRoll(DWORD ms);
    HRESULT PhaseSlow(DWORD ms);
    HRESULT PhaseTurn(DWORD ms);
    HRESULT PhaseRunBack(DWORD ms);
    HRESULT PhaseFadeStart(DWORD ms);
    HRESULT PhaseFade(DWORD ms);

    void AlignCredits();
    void PlaceCredits();
    HRESULT LoadImages();
    HRESULT CreateSequence(const SStaffRollKeyFrame* frames, DWORD count);
    void Evaluate();
    bool IsSkipRequested() const;
    // The timeGetTime difference since the last phase step.
    DWORD RealStep();
    void ReleaseUndrawnTextures();
    // Waits for the image, makes its video texture: null when it can't be drawn (logged).
    CVTexture* PrepareImage(DWORD number);
    HRESULT DrawLayers();
    HRESULT DrawCredits();

    CTaskInfo* m_pTask = nullptr;
    DWORD m_Variant = 0;
    const SStaffRollResources* m_pRes = nullptr;
    CSRImage m_Images[SR_IMAGE_COUNT];
    std::vector<SPlacement> m_Placements;
    double m_ScrollDistance = 0.0;
    INT m_StartY = 0;
    SStaffRollKeyFrame m_Frame{};
    DWORD m_Phase = SR_PHASE_START;
    DWORD m_LastTime = 0;
    DWORD m_BaseHeight = 600;
    CKeyFrameSequence m_Sequence;
    CKeyFrameSequencer m_Sequencer;
    DWORD m_Elapsed = 0;
    DWORD m_PhaseTimer = 0;
    DWORD m_FadeTimer = 0;
    BYTE m_Skip = 0;
    double m_RunBackRate = 0.0;
    CRaudomHoneycomb m_Honeycomb;
};
