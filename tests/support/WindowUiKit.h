// A world for the window tests: a fresh data folder (through a registry file) whose window
// archive's pictures the test writes as loose files, the program's device object made headless,
// a task controller on the program's control manager and device, the job worker, and frames of a
// chosen length with scripted input. The calling thread is the main thread. The engine's state
// (ResetEngineState: the settings, the modes, the input, the clock) starts as new and is reset at
// the end.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "Common/TaskSystem/TaskController.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "tests/support/EventWait.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

class CWindowUiWorld {
public:
    CWindowUiWorld();
    ~CWindowUiWorld();
    CWindowUiWorld(const CWindowUiWorld&) = delete;
    CWindowUiWorld& operator=(const CWindowUiWorld&) = delete;

    // "wnd/<name>" in the data folder: a vyk container of one picture of width x height, every
    // pixel argb.
    void WriteWindowPicture(const std::string& name, DWORD width, DWORD height, DWORD argb);
    // The same with pixel (x, y) = argb(x, y).
    void WriteWindowPicture(const std::string& name, DWORD width, DWORD height,
                            const std::function<DWORD(DWORD x, DWORD y)>& argb);

    // The sample's built archive of that name (data/ beside the tests) into the data folder;
    // false when it is not built.
    bool CopySampleArchive(const std::string& name);

    // The input of the next frame: actions pressed (held too), held only, the pointer, wheel notches
    // (positive: away from the player). Actions held in a frame and not in the next are released
    // there; the pointer counts as moved in the frame after Pointer (the clock moves with frames).
    void Press(ULONGLONG actions) { m_Pressed |= actions; }
    void Hold(ULONGLONG actions) { m_Held |= actions; }
    void Pointer(INT x, INT y);
    void Wheel(INT notches) { m_Notches = notches; }
    // One frame as the main loop runs it, with a game delta of ms: the input, the controller's
    // frame (input dispatch, moves, draws into the back buffer), the pressed actions cleared.
    bool Frame(DWORD ms = 16);
    // Frames until the predicate holds, at most limit; false when it never did. For steps the
    // game's own frames time, with nothing left to load.
    template <class F>
    bool FrameUntil(F done, int limit = 200, DWORD ms = 16) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame(ms);
        }
        return done();
    }
    // Frames until the predicate holds, however many: for what the job worker or another thread
    // brings about, bounded by wall time (EventWait.h).
    template <class F>
    bool FrameUntilEvent(F done, DWORD ms = 16, std::chrono::steady_clock::duration bound = kEventBound) {
        return StepUntil(done, [&] { Frame(ms); }, bound);
    }
    // The back buffer, 800 per row, as 0xAARRGGBB.
    std::vector<DWORD> Screen();
    CTaskInfo* Root() const;

    CTempDir dir;
    LogCapture log;

private:
    CScopedEnv m_Registry;

public:
    CGfxTestGraphics gfx;

private:
    ULONGLONG m_Pressed = 0;
    ULONGLONG m_Held = 0;
    ULONGLONG m_LastHeld = 0;
    INT m_Notches = 0;
    DWORD m_Pointer = 0;
    bool m_PointerMoved = false;
    // The job worker reads the clock too.
    std::atomic<DWORD> m_Now{100000};
};

}  // namespace TestSupport
