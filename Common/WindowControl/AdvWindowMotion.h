// The show and hide motions of the message window: the window owns one and steps it once a frame.
// The fade ramps the opacity of the message, name and face window renderers and of the name and
// message texts together. Main thread only.
#pragma once

#include "Platform/win/WinError.h"

class CAdvText;

namespace AdvWindow {
class CWindowRender;
}

class IAdvWindowMotionBase {
public:
    virtual ~IAdvWindowMotionBase() = default;
    // Jumps to the end.
    virtual HRESULT Finish() = 0;
    virtual bool IsFinished() = 0;
    virtual HRESULT Update(DWORD elapsed) = 0;
};

struct SAdvWindowFadeStart {
    BYTE fadeIn;     // 1 in, 0 out
    DWORD duration;  // ms, not 0
    AdvWindow::CWindowRender* face;
    AdvWindow::CWindowRender* name;
    AdvWindow::CWindowRender* message;
    CAdvText* nameText;
    CAdvText* messageText;
};

// Opacity elapsed x 256 / duration (256 minus that for a fade out); the renderers take 256 as
// 255. The texts' links are usable only once a fade in has ended.
class CAdvWindowMotion_Fade : public IAdvWindowMotionBase {
public:
    // E_INVALIDARG (logged) for a null record, a null target or a duration of 0; else the start
    // opacity (0 in, 256 out) on all five targets.
    HRESULT Start(const SAdvWindowFadeStart* start);
    HRESULT Finish() override;
    bool IsFinished() override { return !m_Running; }
    HRESULT Update(DWORD elapsed) override;

    INT GetOpacity() const { return m_Opacity; }

private:
    HRESULT InrApply(INT opacity);

    SAdvWindowFadeStart m_Start{};
    DWORD m_Elapsed = 0;
    bool m_Running = false;
    INT m_Opacity = -1;
};
